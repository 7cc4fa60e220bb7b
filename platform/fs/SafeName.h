#pragma once
#include <QString>

namespace zk::fs {

// True when `name` can be used as one component of a file name built from record
// data or user input without leaving the folder it is put in or naming more than one
// file: not empty, not "." or "..", no "/", "\", NUL or other control character, no
// wildcard "*" or "?" (a file mask built from it would match other files), and not a
// Windows drive ("C:..."), which the path map would make absolute.
bool isSafeFileNameComponent(const QString &name);

// folder + "/" + name when the name is a safe component (see above), else an empty
// text. The folder may end in "/" or not.
QString safeChildPath(const QString &folder, const QString &name);

// The text with every character that a Windows file name cannot hold removed
// (/ \ : * ? " < > | and control characters). The one sanitizer for names made from
// free text; a result of "", "." or ".." is still no safe component.
QString stripInvalidFileChars(const QString &text);

} // namespace zk::fs
