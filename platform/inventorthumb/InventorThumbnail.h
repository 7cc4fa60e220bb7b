#pragma once
// The preview picture of a part: Inventor's thumbnail component renders the
// part file (the row's file name plus ".IPT") into a picture. The component
// only exists where Inventor is installed; without it there is no picture.

#include <QImage>
#include <QString>

namespace zk::inventorthumb {

// Class and interface of the component; the provider is registered under
// the class identifier.
inline constexpr const char *kClassId = "{48F58AFF-B7A9-4C8E-8E80-F9C57DDC66F8}";
inline constexpr const char *kInterface = "{A4081B9D-BCA1-4910-8BEA-1A771D1ABACF}";

struct Thumbnail
{
    // True when the part file exists, so the component was asked.
    bool asked = false;
    // The picture; null when there is none.
    QImage image;
    // Why there is no picture although the file exists (component missing
    // or refusing), for the dialogs that report it.
    QString error;
};

// The picture of `fileName` + ".IPT" (the extension's case as found on disk).
Thumbnail partThumbnail(const QString &fileName);

} // namespace zk::inventorthumb
