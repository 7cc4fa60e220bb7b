#pragma once
// The preview picture a DWG file carries in its header (the picture the
// drawing program saved with it): a BMP or, from release 2013, a PNG.

#include <QImage>
#include <QString>

namespace zk::masks::viewerpages {

// The file's preview picture; a null image when the file is no DWG of
// release 13 or later, carries no picture or is cut short.
QImage dwgPreview(const QString &path);

} // namespace zk::masks::viewerpages
