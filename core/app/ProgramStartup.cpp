#include "core/app/ProgramStartup.h"

#include "core/context/Busy.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/data/DM1.h"
#include "core/widgets/IntroDlg.h"
#include "core/mainwindow/Morrin.h"
#include "core/widgets/SplashDlg.h"
#include "core/settings/SettingsStore.h"

#include "platform/fs/Folders.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>

ProgramStartup::ProgramStartup(const QStringList &arguments, Wiring wiring)
    : m_arguments(arguments)
    , m_wiring(std::move(wiring))
{
}

ProgramStartup::ProgramStartup(const QStringList &arguments)
    : ProgramStartup(arguments, Wiring())
{
}

void ProgramStartup::createWindows()
{
    // The number of masks of the last run (the context holds the version).
    m_count = LastSetsCount(zk::fs::userFolder());

    // The flag is set from the main window's creation until the settings are
    // loaded; the guard clears it also when a step throws.
    BusyGuard busy(m_context.busy);
    // The main window (folders, settings file, data module).
    m_main = new TMorrin(m_context, m_arguments);
    m_main->setMaskHost(m_wiring.masks);
    m_main->setLastRunHandler(m_wiring.lastRun);
    m_main->setDdeCommandHandler(m_wiring.dde);
    // Started by the desktop for a link file ("OPEN <path>"): the path is run
    // like a DDE "OPEN" once the masks of the last run stand.
    if (m_arguments.size() > 1 && m_arguments.first() == QLatin1String("OPEN")) {
        const QString line = QStringLiteral("OPEN ") + m_arguments.mid(1).join(QLatin1Char(' '));
        if (!m_main->DDEBefehl)
            m_main->DDEBefehl.emplace();
        m_main->DDEBefehl->append(line);
        m_main->keepOpenCommand(line, false);
    }

    // The settings store loads every setting and opens the connection.
    ConfigContext context;
    context.userFolder = m_context.userFolder;
    context.commonFolder = m_context.commonFolder;
    context.settingsIniFile = m_context.settingsIniFile;
    context.buildNumber = m_context.version.buildNumber;
    context.host = m_main;
    context.store = &m_main->settings();
    m_config = new TfrmConfig(context, m_main);
    m_main->setSettingsWindow(m_config);
    m_main->UpdateMenuItems();
}

void ProgramStartup::presentIntro(bool fade)
{
    // Splash and intro; the version line and the bar's end.
    auto *splash = new TfrmSplash;
    auto *intro = new TfrmIntro;
    intro->setSplash(splash);
    m_context.splash = splash;
    m_context.intro = intro;
    intro->BuiltNr->setText(QStringLiteral("Version:") + m_context.version.text + QStringLiteral(" Built:")
                          + m_context.version.buildNumber);
    intro->ProgressBar->setMaximum(IntroProgressMaximum(m_count));

    // The splash fades in; the intro shows below it.
    if (fade)
        splash->Execute();
    else
        splash->show();
    intro->show();
    intro->repaint();
    intro->StepIt();

    // The connection was tried by the settings store; the intro says
    // how it went. Only an open connection is reported as connected.
    intro->setStatus(IntroConnectingText);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TfrmIntro::ConnectionOutcome outcome;
    TDataM1 *dm = m_main ? m_main->dataModule() : nullptr;
    outcome.open = dm && dm->isConnected();
    const Settings settings = m_main ? m_main->settings().settings() : Settings();
    outcome.serverName = settings.localDatabase ? QStringLiteral("LOCAL") : settings.serverName;
    outcome.serverVersion = outcome.open ? dm->serverVersion() : QString();
    intro->showConnectionOutcome(outcome);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    intro->StepIt();
}

void ProgramStartup::finish()
{
    // The search dialog lives for the whole run.
    if (m_wiring.createSearchDialog)
        m_wiring.createSearchDialog();
    if (m_context.intro)
        m_context.intro->StepIt();
    // The first show finishes the start-up from the message loop. The
    // splash and the intro stay above the main window until it is done.
    m_main->show();
    if (m_context.splash)
        m_context.splash->raise();
    if (m_context.intro)
        m_context.intro->raise();
}
