/*
 * Pixels are copied row by row between the two libraries' pictures, row y on one side matching row
 * height - 1 - y on the other. Both directions first convert to four bytes per pixel, so the copy
 * loops deal with a single source layout. Neither function frees its argument; fromFreeImage()
 * unloads only the intermediate bitmaps it makes itself.
 */
#include "platform/picture/FreeImageBridge.h"

#include <FreeImage.h>

#include <cstring>

namespace zk::picture::detail {

FIBITMAP *toFreeImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    const bool alpha = image.hasAlphaChannel();
    const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int bpp = alpha ? 32 : 24;
    FIBITMAP *bitmap = FreeImage_Allocate(src.width(), src.height(), bpp,
                                          FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap)
        return nullptr;
    // FreeImage keeps its rows bottom-up; on little-endian machines its pixel
    // order is B, G, R(, A), the same bytes as Qt's (A)RGB32 words.
    for (int y = 0; y < src.height(); ++y) {
        const uchar *from = src.constScanLine(y);
        BYTE *to = FreeImage_GetScanLine(bitmap, src.height() - 1 - y);
        if (alpha) {
            std::memcpy(to, from, size_t(src.width()) * 4);
        } else {
            // Leaves out the unused fourth byte: pixel 2 moves from bytes 8 to 10 to bytes 6 to 8.
            for (int x = 0; x < src.width(); ++x) {
                to[3 * x + 0] = from[4 * x + 0];
                to[3 * x + 1] = from[4 * x + 1];
                to[3 * x + 2] = from[4 * x + 2];
            }
        }
    }
    return bitmap;
}

QImage fromFreeImage(FIBITMAP *bitmap)
{
    if (!bitmap)
        return {};
    FIBITMAP *converted = nullptr;
    // Asked of the original bitmap, since this decides the format of the QImage whatever the
    // conversions below yield.
    const bool alpha = FreeImage_IsTransparent(bitmap);
    // Other sample types, such as 16-bit greyscale, are first scaled linearly (TRUE) to 8 bits; a
    // type that cannot be converted gives a null image.
    if (FreeImage_GetImageType(bitmap) != FIT_BITMAP) {
        converted = FreeImage_ConvertToStandardType(bitmap, TRUE);
        if (!converted)
            return {};
        FIBITMAP *c32 = FreeImage_ConvertTo32Bits(converted);
        FreeImage_Unload(converted);
        converted = c32;
    } else {
        converted = FreeImage_ConvertTo32Bits(bitmap);
    }
    if (!converted)
        return {};
    const int w = int(FreeImage_GetWidth(converted));
    const int h = int(FreeImage_GetHeight(converted));
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) {
        FreeImage_Unload(converted);
        return {};
    }
    for (int y = 0; y < h; ++y) {
        const BYTE *from = FreeImage_GetScanLine(converted, h - 1 - y);
        uchar *to = image.scanLine(y);
        std::memcpy(to, from, size_t(w) * 4);
        if (!alpha) {
            // Format_RGB32 expects 0xff in the byte that holds no colour.
            for (int x = 0; x < w; ++x)
                to[4 * x + 3] = 0xff;
        }
    }
    FreeImage_Unload(converted);
    return image;
}

} // namespace zk::picture::detail
