#pragma once
#include <QString>

class QWidget;

// What the data module asks of the main window: the connection panels of the
// status bar, the start-failure flag, the two message buttons, the exit timer and
// the notice panel. The main window implements it and hands it to TDataM1 at
// start; tests use a recording fake.
class MainWindowHost
{
public:
    virtual ~MainWindowHost() = default;

    // Status-bar panel 1 ("LOCAL", "server (alias)", "OFFLINE") and the indicator
    // of panel 0: green when connected, red when not.
    virtual void setConnectionPanel(const QString &text, bool connected) = 0;
    // The start did not complete: nothing of the last run is restored.
    virtual void setStartFailed() = 0;
    // "Nachricht senden" and "SQL Senden an...": shown only while connected to a server.
    virtual void setMessageButtonsVisible(bool visible) = 0;
    // Starts the one-shot exit timer (10 s) with this tag; tag 120 means a
    // shutdown order, after which the program sends its closing notice.
    virtual void startExitTimer(int tag) = 0;
    // Status-bar panel 5, the short notices.
    virtual void setStatusNotice(const QString &text) = 0;
    // Parent of the data module's message boxes and of the chat window.
    virtual QWidget *dialogParent() const = 0;
};
