/*
 * Builds the table that describes the book settings: each entry holds a group name, a key, a value
 * type, a help text and a function that reads the value from a TBookSettings as text. MakeKeys
 * lists the fixed keys first, then appends the numbered button captions and search texts in loops.
 * ReaderSettingsKeys builds the table on its first call and returns the same one afterwards.
 */
#include "pack/SettingsKeys.h"

#include <string>

namespace pack {

namespace {

using Book = settings::TBookSettings;

// Gives the 1 and 0 that the help texts of the Boolean keys speak of.
std::string Flag(bool value) { return value ? "1" : "0"; }

// The functions take the book as an argument and hold none themselves, so one table serves
// different books. Each returns a string whatever the key's type: numbers go through
// std::to_string, flags through Flag, and strings and colours are passed on as the book holds
// them.
std::vector<SettingsKey> MakeKeys() {
  std::vector<SettingsKey> keys = {
      {"cSettings", "DATA", KeyType::String,
       "feature string, one flag a position from 1: 1-9 buttons Back Next Reload Home Stop Search Print About "
       "Exit, 11 no context menu, 16 logo from --logo (2: none), 17 stretch it, 18 folder mode, 19 no toolbar, "
       "20 list mode (0: history), 27 slideshow; empty skips the whole book set-up",
       [](const Book& b) { return b.DATA; }},
      {"cSettings", "home", KeyType::String, "home entry: the first page (in list mode the page list's first line)",
       [](const Book& b) { return b.home; }},
      {"cNav", "interval", KeyType::Integer, "slideshow period in seconds (feature position 27)",
       [](const Book& b) { return std::to_string(b.interval); }},
      {"cEve", "start", KeyType::String, "message shown once at start, when not empty",
       [](const Book& b) { return b.start; }},
      {"cEve", "close", KeyType::String, "message shown at close, when not empty",
       [](const Book& b) { return b.close; }},
      {"cEve", "max", KeyType::Boolean, "1 opens the window maximised (width, height and resize then unused)",
       [](const Book& b) { return Flag(b.max); }},
      {"cEve", "width", KeyType::Integer, "outer width of the window in pixels",
       [](const Book& b) { return std::to_string(b.width); }},
      {"cEve", "height", KeyType::Integer, "outer height of the window in pixels",
       [](const Book& b) { return std::to_string(b.height); }},
      {"cEve", "resize", KeyType::Boolean, "1 gives a sizeable border, 0 a fixed one",
       [](const Book& b) { return Flag(b.resize); }},
      {"cEve", "bookmark", KeyType::Boolean, "1 reopens the last page read and stores it at close",
       [](const Book& b) { return Flag(b.bookmark); }},
      {"cInfo", "title", KeyType::String, "book title: window caption, About text, bookmark key",
       [](const Book& b) { return b.title; }},
      {"cInfo", "enumber", KeyType::String, "book number: About text and bookmark key",
       [](const Book& b) { return b.enumber; }},
      {"cInfo", "author", KeyType::String, "author, in the About text", [](const Book& b) { return b.author; }},
      {"cInfo", "email", KeyType::String, "e-mail address, in the About text", [](const Book& b) { return b.email; }},
      {"cInfo", "web", KeyType::String, "web address, in the About text", [](const Book& b) { return b.web; }},
      {"cInfo", "about", KeyType::String, "description, in the About text", [](const Book& b) { return b.about; }},
      {"cTool", "logoURL", KeyType::String, "address opened when the logo is clicked",
       [](const Book& b) { return b.logoURL; }},
      {"cTool", "bgColor", KeyType::Colour, "toolbar background: a cl... name or $00BBGGRR; empty keeps the default",
       [](const Book& b) { return b.bgColor; }},
      {"cTool", "txColor", KeyType::Colour, "button caption colour: a cl... name or $00BBGGRR; empty keeps the default",
       [](const Book& b) { return b.txColor; }},
  };
  // Must keep nine names, in the order of positions 1 to 9 in the help text of DATA, because the
  // loop below pairs them by number.
  static const char* const kButtons[] = {"Back", "Next", "Reload", "Home", "Stop", "Search", "Print", "About", "Exit"};
  for (int n = 1; n <= 9; ++n) {
    // Numbers start at 1 and the array at 0: n = 3 gives the key "BL3" with the help text "caption
    // of button 3 (Reload)". n is captured by value because the function is called long after the
    // loop has ended.
    keys.push_back({"cTool", "BL" + std::to_string(n), KeyType::String,
                    std::string("caption of button ") + std::to_string(n) + " (" + kButtons[n - 1] + ")",
                    [n](const Book& b) { return b.ButtonCaption(n); }});
  }
  // One text for each n from 1 to 5, in order; the loop bound and this array must change together.
  static const char* const kSearchTexts[] = {"label above the current-page search", "current-page search button",
                                             "label above the all-pages search", "label above the results",
                                             "hint of the panel's close button, and the About dialog's close button"};
  for (int n = 1; n <= 5; ++n) {
    // The key is the bare number: n = 2 gives "2", described as "current-page search button".
    keys.push_back({"search", std::to_string(n), KeyType::String, kSearchTexts[n - 1],
                    [n](const Book& b) { return b.SearchText(n); }});
  }
  return keys;
}

}  // namespace

const std::vector<SettingsKey>& ReaderSettingsKeys() {
  // A local static is built once, even when threads make the first call together, and the
  // reference stays valid until the program ends.
  static const std::vector<SettingsKey> keys = MakeKeys();
  return keys;
}

}  // namespace pack
