#pragma once
// Small text routines the settings, command lines and placeholders share.

#include <QString>

QString StripDoubleQuotes(const QString &text);
// Every occurrence replaced, case-sensitively, left to right; inserted text is not
// scanned again; an empty search text leaves the text unchanged.
QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement);
// True for "True", "t", "y", "yes", "1", "Ja", "Wahr" in any case.
bool TextToBool(const QString &text);
