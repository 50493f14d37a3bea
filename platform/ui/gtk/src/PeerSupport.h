#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"

namespace platform::ui::gtk {

// Compact widgets: the model's sizes are the sizes, so the theme's padding
// and minimum sizes must not push them out.
inline constexpr const char* kCompact = " padding: 0; min-height: 0; min-width: 0; margin: 0;";

// A new pixbuf holding the bitmap's pixels, or null for an empty bitmap.
GdkPixbuf* PixbufFromBitmap(const TBitmap& bitmap);

// The UTF-8 form GTK shows of a model text: texts are 8-bit, and bytes that
// are not UTF-8 are taken as Latin-1.
std::string DisplayText(const std::string& text);

// A new Pango description of a model font (free it with
// pango_font_description_free): the family with the usual fallbacks, the
// height in pixels, bold or not.
PangoFontDescription* FontDescription(const TFont& font);

// Fills a windowed control with its model colour before its children draw.
gboolean DrawBackground(GtkWidget* widget, cairo_t* cr, gpointer);

}  // namespace platform::ui::gtk
