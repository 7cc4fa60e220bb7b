#pragma once
// Lists kept in one INI value, such as the arguments of a configured command.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace zk::ini {

// Splits a list held in one value: items are separated by blanks (any
// character below 33), commas or semicolons; an item in double quotes keeps
// its blanks, commas and semicolons, and a doubled quote inside stands for
// one (an unclosed quote runs to the end). A comma or semicolon followed,
// after any blanks, by another one gives an empty item between them; blanks
// around a single separator and a separator at the very end give none.
// "a, b;c  d" -> a b c d; "\"x y\";z" -> "x y" z; "a;;b" -> a "" b.
QStringList splitList(QStringView text);
// The reverse for writing: items joined by the separator, an item quoted
// when it is empty or holds a blank, ',', ';' or '"' (quotes doubled).
QString joinList(const QStringList &items, QChar separator = u';');

} // namespace zk::ini
