/*
 * Shows the progress of the start-up in a small fixed-size window that the caller drives by calls.
 * The first show centres the splash set with setSplash and puts this window at its lower edge, so
 * the splash has to be set before. Step texts go through setStatus, which draws them without
 * waiting for the event loop. Closing the window also schedules its deletion.
 */
#include "core/widgets/IntroDlg.h"


#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>


const QString IntroConnectingText = QStringLiteral("Verbindung zum Datenbankserver...");
const QString IntroConnectedText = QStringLiteral("Verbunden...");
const QString IntroNotConnectedText = QStringLiteral("Keine Verbindung zum Datenbankserver!");

namespace {

QLabel *boldLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// With CustomizeWindowHint only the listed decorations remain, so there is a title but no close
// button.
TfrmIntro::TfrmIntro(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , BuiltNr(boldLabel(this, "BuiltNr"))
    , NXNr(new QLabel(this))
    , ServerLabel(boldLabel(this, "ServerLabel"))
    , StatusLabel(boldLabel(this, "StatusLabel"))
    , ProgressBar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmIntro"));
    setWindowTitle(QStringLiteral("....wird geladen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFixedSize(484, 96);

    BuiltNr->setGeometry(8, 6, 300, 18);
    NXNr->setObjectName(QStringLiteral("NXNr"));
    NXNr->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    NXNr->setGeometry(220, 6, 256, 18);
    ServerLabel->setGeometry(8, 30, 468, 18);
    ServerLabel->hide();
    StatusLabel->setGeometry(8, 54, 468, 18);
    StatusLabel->hide();

    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(0, 80, 484, 16);
    ProgressBar->setTextVisible(false);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
}

TfrmIntro::~TfrmIntro() = default;

void TfrmIntro::setSplash(QWidget *splash)
{
    m_splash = splash;
}

void TfrmIntro::StepIt()
{
    // QProgressBar ignores a value above its maximum, so without the limit a step from 90 would
    // stay at 90 instead of reaching 100.
    ProgressBar->setValue(qMin(ProgressBar->maximum(), ProgressBar->value() + ProgressStep));
}

void TfrmIntro::setStatus(const QString &text)
{
    StatusLabel->setText(text);
    StatusLabel->show();
    // Paints immediately, since the start-up code may keep the event loop from running for a
    // while.
    StatusLabel->repaint();
}

void TfrmIntro::showConnectionOutcome(const ConnectionOutcome &outcome)
{
    ServerLabel->setText(QStringLiteral("Server: ") + outcome.serverName);
    if (outcome.open) {
        setStatus(IntroConnectedText);
        NXNr->setText(outcome.serverVersion);
    } else {
        setStatus(IntroNotConnectedText);
        NXNr->clear();
    }
    ServerLabel->show();
}

// On a 1920 x 1080 screen at (0, 0), a 599 x 399 splash goes to (660, 340) and the intro to (680,
// 724), which is 340 + 399 - 15.
TfrmIntro::Placement TfrmIntro::place(const QRect &screen, const QSize &splash)
{
    Placement p;
    p.splash = QPoint(screen.left() + (screen.width() - splash.width()) / 2,
                      screen.top() + (screen.height() - splash.height()) / 2);
    p.intro = QPoint(p.splash.x() + 20, p.splash.y() + splash.height() - 15);
    return p;
}

void TfrmIntro::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example after minimising; the
    // windows then stay where they are.
    if (event->spontaneous())
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // m_splash turns null by itself when the splash is deleted, and the fixed size takes over.
    const QSize splashSize = m_splash ? m_splash->size() : QSize(599, 399);
    const Placement p = place(area, splashSize);
    if (m_splash)
        m_splash->move(p.splash);
    move(p.intro);
    StatusLabel->setText(QStringLiteral("Lade Zalkor"));
    // Handles waiting events such as painting, but holds back clicks and keys during the start-up.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    StatusLabel->show();
}

void TfrmIntro::closeEvent(QCloseEvent *event)
{
    // Closing the intro frees it.
    event->accept();
    // Deferred because the dialog is still inside its own close handling. It must have been
    // created with new.
    deleteLater();
}
