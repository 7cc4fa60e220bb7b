#pragma once

#include <QString>
#include <QStringView>

namespace zk::ini {

// Font styles written as letters: B bold, I italic, U underline, S strike-out,
// each found anywhere in the text, in either case.
struct FontStyle
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    friend bool operator==(const FontStyle &, const FontStyle &) = default;
};
FontStyle parseFontStyle(QStringView text);
QString formatFontStyle(const FontStyle &style); // e.g. "BU"

} // namespace zk::ini
