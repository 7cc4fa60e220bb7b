#pragma once

#include <QDialog>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QProgressBar;

// The window below the splash that reports the start-up steps and the restore
// of the last run. It closes with the splash at the end of the first show.
class TfrmIntro : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmIntro(QWidget *parent = nullptr);
    ~TfrmIntro() override;

    static constexpr int ProgressStep = 25;

    QLabel *BuiltNr;     // "Version:" + version + " Built:" + build
    QLabel *NXNr;        // the database server's version text
    QLabel *ServerLabel; // "Server: " + server name
    QLabel *StatusLabel; // the current step
    QProgressBar *ProgressBar;

    // Advances the progress bar by one step (never beyond its maximum).
    void StepIt();
    // The splash the intro is placed below (it is moved along); none: the
    // splash's usual size is assumed.
    void setSplash(QWidget *splash);
    // Shows the step text and repaints at once.
    void setStatus(const QString &text);

    // What the intro tells after the connection attempt. Only an open
    // connection is reported as "Verbunden..." with the server's version.
    struct ConnectionOutcome
    {
        bool open = false;
        QString serverName;    // shown after "Server: "
        QString serverVersion; // the server's own version text
    };
    void showConnectionOutcome(const ConnectionOutcome &outcome);

    // Where the splash and the intro go: the splash in the middle of the
    // screen, the intro 20 pixels in from its left edge, overlapping its
    // bottom by 15 pixels.
    struct Placement
    {
        QPoint splash;
        QPoint intro;
    };
    static Placement place(const QRect &screen, const QSize &splash);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> m_splash;
};


// The texts of the intro.
extern const QString IntroConnectingText;   // "Verbindung zum Datenbankserver..."
extern const QString IntroConnectedText;    // "Verbunden..."
extern const QString IntroNotConnectedText; // after a failed connection
