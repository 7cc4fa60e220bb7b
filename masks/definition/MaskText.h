#pragma once
// Small text rules of mask definition files.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace zk::masks {

// The table name of a `Tabelle` value: a file extension (the text after the
// last full stop of the last path component, with the full stop) is dropped.
// "Teile.db" -> "Teile"; "Teile" stays.
QString withoutExtension(const QString &fileName);

// The buttons of a radio group's `Items` value, split as delimited text with
// the separator þ (U+00FE) and the quote character ÿ (U+00FF): blanks also
// separate entries; an entry enclosed in ÿ keeps its blanks and þ characters
// (a doubled ÿ inside stands for one); a separator at the very end adds an
// empty entry.
QStringList splitRadioItems(QStringView text);

// A name a component can bear: empty, or a letter or "_" followed by letters,
// digits and "_" (ASCII), as the user-interface library demands.
bool isValidComponentName(QStringView name);

} // namespace zk::masks

namespace zk::masks {

// A caption as labels and panels show it: "&&" is one "&", a single "&"
// (which marks a shortcut letter) is not shown.
QString withoutAccelerators(const QString &caption);

} // namespace zk::masks
