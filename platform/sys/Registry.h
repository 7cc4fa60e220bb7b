#pragma once

#include <QString>

// The registry of the program is QSettings in native format: a key
// "Software\<Organisation>\<Application>[\sub\keys]" is the settings file of that
// organisation and application (CurrentUser: $XDG_CONFIG_HOME, LocalMachine: the
// system folders), sub keys are groups. Names are matched without regard to case.
enum class RegRoot { CurrentUser, LocalMachine };
// An empty value name stands for the key's default (unnamed) value.
QString ReadRegString(RegRoot root, const QString &keyPath, const QString &valueName);
// Writes a string value, creating the key when it is missing. False when the
// key path names no organisation and application or the file cannot be written.
[[nodiscard]] bool WriteRegString(RegRoot root, const QString &keyPath, const QString &valueName, const QString &value);
