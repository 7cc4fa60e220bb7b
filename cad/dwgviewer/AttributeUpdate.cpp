/*
 * Reads a hand-over file into key and value pairs and writes the values into the attributes of an
 * open drawing. readHandOverFile supplies the list, updateAttributes walks the entities, and
 * handOverValue looks up each tag from the top, so the first of several equal keys wins.
 */
#include "AttributeUpdate.h"

#include <platform/drawing/DWGinfo.h>
#include <platform/text/Encoding.h>

#include <QFile>

namespace zk::cad::viewer {

std::optional<HandOverValues> readHandOverFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Die Übergabedatei %1 kann nicht gelesen werden: %2").arg(path, f.errorString());
        return std::nullopt;
    }
    // The hand-over file is written in the Windows code page for CAD add-ins.
    QString text = text::decodeWindows1252(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves one empty piece after the split: "A\n1\n" gives "A", "1", "".
    // Without removing it, a pair with an empty key would be added. Just one piece goes, so an
    // empty last value survives.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    HandOverValues values;
    for (int i = 0; i < lines.size(); i += 2)
        values.append({lines[i], i + 1 < lines.size() ? lines[i + 1] : QString()});
    return values;
}

QString handOverValue(const HandOverValues &values, const QString &tag)
{
    // The lookup list is made of "key=value" entries: a key containing "=" is
    // found by its part before the first "=".
    for (const auto &[key, value] : values) {
        // Key "A=B" with value "1" becomes "A=B=1"; tag "A" then finds it and gets "B=1".
        const QString entry = key + QLatin1Char('=') + value;
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (entry.left(eq).compare(tag, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return {};
}

int updateAttributes(drawing::DWGinfo &control, const HandOverValues &values)
{
    int n = 0;
    QString handle;
    control.GetFirstEntityHandle(1, handle);
    while (!handle.isEmpty()) {
        QString type, value, tag;
        control.GetEntityTypeByHandle(handle, type);
        control.GetAttribValueByHandle(value, tag, handle);
        if (!tag.isEmpty() && (type == QLatin1String("ATTRIB") || type == QLatin1String("INSERT"))) {
            // A tag without a matching key gets an empty value, which clears the attribute, and it
            // still counts in the result.
            control.SetAttribValueByHandle(handOverValue(values, tag), handle);
            ++n;
        }
        QString next;
        control.GetNextEntityHandle(handle, next);
        handle = next;
    }
    return n;
}

} // namespace zk::cad::viewer
