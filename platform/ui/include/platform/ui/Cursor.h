/*
 * Names the pointer shapes that the application and its controls can ask for.
 */
#pragma once

namespace platform::ui {

enum class TCursor { crDefault, crArrow, crHourGlass, crHandPoint, crHSplit };

}  // namespace platform::ui
