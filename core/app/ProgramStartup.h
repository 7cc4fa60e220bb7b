#pragma once

#include "core/context/AppContext.h"

#include <QStringList>

#include <functional>

class DdeCommandHandler;
class LastRunHandler;
class MaskHost;
class TfrmConfig;
class TfrmIntro;
class TMorrin;

// The program's main block: creates the long-lived windows in their fixed
// order while the splash and the intro report progress, then hands over to
// the message loop. The single-instance guard has run before.
class ProgramStartup
{
public:
    // What later parts of the program plug into the main window.
    struct Wiring
    {
        MaskHost *masks = nullptr;
        LastRunHandler *lastRun = nullptr;
        DdeCommandHandler *dde = nullptr;
        // Creates the search dialog (one instance for the whole run).
        std::function<void()> createSearchDialog;
    };

    // `arguments`: the command line without the program.
    ProgramStartup(const QStringList &arguments, Wiring wiring);
    explicit ProgramStartup(const QStringList &arguments);

    // Version, last-run count, main window, settings store (which connects to
    // the database).
    void createWindows();
    // Splash (faded in when `fade`), intro with the version,
    // the connection attempt's outcome and the progress bar.
    void presentIntro(bool fade = true);
    // The search dialog, then the main window shown; its first show ends the start-up.
    void finish();

    TMorrin *mainWindow() const { return m_main; }
    TfrmConfig *settings() const { return m_config; }
    int lastSetsCount() const { return m_count; }
    // The values of this start, handed to the main window.
    AppContext &context() { return m_context; }

private:
    AppContext m_context;
    QStringList m_arguments;
    Wiring m_wiring;
    TMorrin *m_main = nullptr;
    TfrmConfig *m_config = nullptr;
    int m_count = 0;
};
