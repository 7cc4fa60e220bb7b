#pragma once

#include <QString>

// The registry of the program is QSettings in native format: a key
// "Software\<Organisation>\<Application>[\sub\keys]" is the settings file of that
// organisation and application (CurrentUser: $XDG_CONFIG_HOME, LocalMachine: the
// system folders), sub keys are groups. Names are matched without regard to case.
enum class RegRoot { CurrentUser, LocalMachine };
QString ReadRegString(RegRoot root, const QString &keyPath, const QString &valueName);
