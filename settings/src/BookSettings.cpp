/*
 * Turns the text of a settings entry into a settings record. The text is cut into lines, the lines
 * become an IniText, and each field is then looked up by section and key, with the field's own
 * initial value passed as the default. Nothing here rejects bad input: a missing key or unusable
 * number leaves the field as it was.
 */
#include "settings/BookSettings.h"

#include <string>

#include "settings/EntryToLines.h"
#include "settings/FeatureAt.h"
#include "settings/IniText.h"

namespace settings {

std::optional<char> TBookSettings::FeatureAt(int position) const {
  // The qualified name is needed, since inside the class the member hides the free function and
  // takes one argument.
  return settings::FeatureAt(DATA, position);
}

TBookSettings ParseBookSettings(std::string_view text) {
  const IniText ini(EntryToLines(text));
  // The defaults are the record's own initial values.
  TBookSettings s;

  s.DATA = ini.ReadString("cSettings", "DATA", s.DATA);
  s.home = ini.ReadString("cSettings", "home", s.home);

  s.interval = ini.ReadInteger("cNav", "interval", s.interval);

  s.start = ini.ReadString("cEve", "start", s.start);
  s.close = ini.ReadString("cEve", "close", s.close);
  s.max = ini.ReadBool("cEve", "max", s.max);
  s.width = ini.ReadInteger("cEve", "width", s.width);
  s.height = ini.ReadInteger("cEve", "height", s.height);
  s.resize = ini.ReadBool("cEve", "resize", s.resize);
  s.bookmark = ini.ReadBool("cEve", "bookmark", s.bookmark);

  s.title = ini.ReadString("cInfo", "title", s.title);
  s.enumber = ini.ReadString("cInfo", "enumber", s.enumber);
  s.author = ini.ReadString("cInfo", "author", s.author);
  s.email = ini.ReadString("cInfo", "email", s.email);
  s.web = ini.ReadString("cInfo", "web", s.web);
  s.about = ini.ReadString("cInfo", "about", s.about);

  s.logoURL = ini.ReadString("cTool", "logoURL", s.logoURL);
  s.bgColor = ini.ReadString("cTool", "bgColor", s.bgColor);
  s.txColor = ini.ReadString("cTool", "txColor", s.txColor);
  // Keys count from 1 and the array from 0, so BL[0] is read from "BL1".
  for (std::size_t i = 0; i < s.BL.size(); ++i) {
    s.BL[i] = ini.ReadString("cTool", "BL" + std::to_string(i + 1), s.BL[i]);
  }

  for (std::size_t i = 0; i < s.search.size(); ++i) {
    s.search[i] = ini.ReadString("search", std::to_string(i + 1), s.search[i]);
  }
  return s;
}

}  // namespace settings
