#pragma once
// How the attributes of a report object read as fonts, colours, frames and
// texts; shared by the layout and the designer.

#include <platform/report/Page.h>

#include <QColor>
#include <QFont>
#include <QString>

namespace zk::report {
struct Node;
}

namespace zk::report::detail {

// A colour of the definition files (a Windows colour number, blue in the high
// byte; clNone gives an invalid colour); `fallback` for an empty or system one.
QColor colorOf(const QString &value, const QColor &fallback);
// The object's font (Font.Name, Font.Height in pixels at 96 dpi, Font.Style).
QFont fontOf(const Node &node);
// The object's frame (Frame.Typ, Frame.Width, Frame.Color, Frame.Style).
Frame frameOf(const Node &node);
// A memo's text, from whichever attribute the file's version keeps it in.
QString memoText(const Node &node);
// The attribute the memo's text is kept in ("Text" unless the file uses another).
QString memoTextAttribute(const Node &node);
// DataSetName, else DataSet.
QString dataSetNameOf(const Node &node);

} // namespace zk::report::detail
