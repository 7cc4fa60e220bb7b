#pragma once
// "Attribute aktualisieren...": the block attributes of the drawing take the
// values of the CAD hand-over file (key line, value line, in pairs).

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace zk::drawing {
class DWGinfo;
}

namespace zk::cad::viewer {

using HandOverValues = QList<QPair<QString, QString>>;

// The pairs in file order; a missing last value line gives an empty value.
// nullopt (and a German message) when the file cannot be read.
std::optional<HandOverValues> readHandOverFile(const QString &path, QString *error);

// The value of the first key equal to the tag (case ignored); empty when none.
QString handOverValue(const HandOverValues &values, const QString &tag);

// Walks the drawing's entities; each ATTRIB or INSERT entity with a non-empty
// tag gets the value of its tag. Returns the number of attributes set.
int updateAttributes(drawing::DWGinfo &control, const HandOverValues &values);

} // namespace zk::cad::viewer
