/*
 * Converts colour texts to colour values, by a table of names first and by the integer rules
 * second. ColorNames hands out the same table that ColorFromString searches, so a name listed
 * there is also one that converts.
 */
#include "settings/Color.h"

#include <array>
#include <bit>

#include "settings/EConvertError.h"
#include "settings/IntegerText.h"
#include "settings/Trim.h"

namespace settings {

namespace {

// The size must match the number of rows. A row too many does not compile, while a row too few
// leaves an entry with an empty name, which an empty text would then match.
constexpr std::array<ColorName, 52> kColorNames{{
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clHotLight},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuBar", clMenuBar},
    {"clNone", clNone},
    {"clDefault", clDefault},
}};

}  // namespace

std::span<const ColorName> ColorNames() { return kColorNames; }

// Scans from the top and returns at the first match, ignoring the case of ASCII letters. The text
// is not trimmed before it is compared with the names.
TColor ColorFromString(std::string_view text) {
  for (const auto& entry : kColorNames) {
    if (SameTextAscii(entry.name, text)) return entry.value;
  }
  // The bits are kept and not the number: "$FFFFFFFF" converts to -1 and becomes the colour with
  // all 32 bits set.
  if (const auto value = TryStrToInt(text)) return std::bit_cast<TColor>(*value);
  throw EConvertError(text);
}

}  // namespace settings
