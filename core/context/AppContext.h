#pragma once
// What the program sets up once while it starts and hands to the parts that
// need it, in place of process-wide variables: the version, the folders, the
// settings file, whether the start completed, and the busy state. The
// program's start-up owns one and passes it to the main window; a main window
// built on its own (a test) owns its own, so two windows never share state.
// Main thread only.

#include "core/context/Busy.h"
#include "core/context/MainGlobals.h"

#include <QPointer>
#include <QString>

class TfrmIntro;
class TfrmSplash;

class AppContext
{
public:
    // The version compiled in by the build system.
    ProductVersion version = ProductVersionFromBuild();

    // The per-user folder ($XDG_DATA_HOME/Zalkor/) and the common folder (the
    // user folder when the shared one is missing), both ending in "/"; set
    // by the main window's creation.
    QString userFolder;
    QString commonFolder;

    // File name (no folder) of the settings file in the user folder.
    QString settingsIniFile = QStringLiteral("Zalkor.ini");

    // The start did not complete: the database folder was missing, the first
    // connection failed or the password was refused. The first show then
    // restores nothing and the close keeps LastSets.ini.
    bool startFailed = false;

    // Set while a BusyGuard on it lives.
    BusyState busy;

    // The splash and the intro while the program starts: made by the start-up,
    // freed by the main window's first show; null otherwise.
    QPointer<TfrmSplash> splash;
    QPointer<TfrmIntro> intro;
};
