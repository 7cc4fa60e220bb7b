#pragma once
// File and folder names as the settings and records give them.

#include <QString>

// The path with "/" added unless it already ends in "/" or "\"; empty stays empty.
QString AddPathDelimiter(const QString &path);
// Trimmed; empty stays empty; otherwise a "." in front unless it begins with one.
QString EnsureLeadingDot(const QString &extension);
// Removes / \ : * ? " < > | and control characters: the name of
// zk::fs::stripInvalidFileChars the program's routines call it by.
QString StripInvalidFileChars(const QString &text);
// Transliterates to A-Z, a-z, 0-9 and "_" (umlauts spelled out, accents dropped,
// "__" collapsed); characters outside Latin-1 and the Windows-1252 extras vanish.
QString MakeAsciiFileName(const QString &text);
