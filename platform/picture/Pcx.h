#pragma once
// PCX and DCX written by ourselves: FreeImage reads PCX but writes none, and
// neither it nor Qt knows DCX (a table of page offsets before PCX pages).
// A picture of at most 256 shades of grey or palette colours is written with
// 8 bits and a palette, any other as three 8-bit planes; scanlines are run-
// length encoded.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace zk::picture::detail {

QByteArray encodePcx(const QImage &image);
QByteArray encodeDcx(const QList<QImage> &pages);

// True when the bytes begin like a DCX file.
bool isDcx(const QByteArray &head);
// The PCX bytes of page `page` and the number of pages; empty when the file
// has no such page.
QByteArray dcxPage(const QByteArray &dcx, int page, int *pageCount);

} // namespace zk::picture::detail
