#pragma once
// The six colour formats Tellavo converts between (black and white, 16 and
// 256 grey levels, 16 and 256 colours, true colour), in the order of its
// dialogs, and the conversion.

#include "platform/picture/PictureFile.h"

#include <QImage>
#include <QStringList>

namespace zk::tellavo {

enum class ColourFormat { BlackWhite = 0, Grey16 = 1, Grey256 = 2, Colour16 = 3, Colour256 = 4, TrueColour = 5 };

// The names of the resize dialog's target-format list, index = format.
QStringList resizeFormatNames();

// The format a picture is held in now.
ColourFormat colourFormatOf(const QImage &image);

// The picture in `format`. `quantize` picks the palette of the 16 or 256
// colours from the picture itself (else a fixed palette); `dither` spreads
// the error Floyd-Steinberg fashion (for black and white and the palettes).
QImage convertedTo(const QImage &image, ColourFormat format, bool quantize, bool dither);

// TIFF files are compressed by the kind of picture: black and white with
// CCITT Group 4, true colour with JPEG, every other kind with PackBits.
picture::TiffCompression tiffCompressionFor(const QImage &image);

} // namespace zk::tellavo
