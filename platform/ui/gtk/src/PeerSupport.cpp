/*
 * Converts model values into the forms GTK, GdkPixbuf and Pango expect, and supplies a shared draw
 * handler for backgrounds.
 */
#include "PeerSupport.h"

namespace platform::ui::gtk {

GdkPixbuf* PixbufFromBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty()) return nullptr;
  // The bytes are copied here, so the pixbuf does not depend on the bitmap's lifetime.
  GBytes* bytes = g_bytes_new(bitmap.Pixels().data(), bitmap.Pixels().size());
  // Pixels are 8-bit RGBA without row padding, so a bitmap 10 wide has rows of 40 bytes.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, bitmap.Width(), bitmap.Height(),
                                                bitmap.Width() * 4);
  // The pixbuf holds its own reference to the bytes.
  g_bytes_unref(bytes);
  return pixbuf;
}

std::string DisplayText(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* utf8 = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1", nullptr, nullptr,
                          nullptr);
  // A failed conversion gives null, which must not reach std::string; the result is then empty.
  std::string converted = utf8 ? utf8 : "";
  g_free(utf8);
  return converted;
}

PangoFontDescription* FontDescription(const TFont& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, (font.Name + ",DejaVu Sans,sans-serif").c_str());
  // Pango counts in units of 1/1024, so a height of 16 is passed as 16384.
  pango_font_description_set_absolute_size(description, font.Height * PANGO_SCALE);
  pango_font_description_set_weight(description, font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  return description;
}

gboolean DrawBackground(GtkWidget* widget, cairo_t* cr, gpointer) {
  gtk_render_background(gtk_widget_get_style_context(widget), cr, 0, 0, gtk_widget_get_allocated_width(widget),
                        gtk_widget_get_allocated_height(widget));
  return FALSE;
}

}  // namespace platform::ui::gtk
