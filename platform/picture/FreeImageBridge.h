#pragma once
// Conversions between QImage and FreeImage bitmaps. Internal to the picture
// and PDF rooms; nothing outside them sees a FreeImage type.

#include <QImage>

struct FIBITMAP;

namespace zk::picture::detail {

// A new 32-bit (or 24-bit when the image has no alpha) bitmap; the caller
// frees it with FreeImage_Unload. Null for a null image.
FIBITMAP *toFreeImage(const QImage &image);
// The bitmap as a QImage (ARGB32 or RGB32); null when it cannot be converted.
QImage fromFreeImage(FIBITMAP *bitmap);

} // namespace zk::picture::detail
