// The main window's first show, which finishes the start-up, and its close.

#include "core/mainwindow/Morrin.h"

#include "core/context/Busy.h"
#include "core/settings/SettingsStore.h"
#include "core/data/DM1.h"
#include "core/chat/ServerMessageDlg.h"
#include "core/widgets/IntroDlg.h"
#include "core/context/AppContext.h"
#include "core/widgets/SplashDlg.h"

#include "platform/dde/Client.h"
#include "platform/dde/Server.h"
#include "platform/shell/WindowFinder.h"

#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace {

// The splash and the intro go when the start-up is over.
void freeStartupWindows(AppContext &context)
{
    delete context.intro.data();
    delete context.splash.data();
}

} // namespace

void TMorrin::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_firstShowDone && !event->spontaneous()) {
        m_firstShowDone = true;
        // The first show runs from the message loop, once the window is up.
        QTimer::singleShot(0, this, &TMorrin::FormShow);
    }
}

void TMorrin::FormShow()
{
    // Programs started from here know the database user.
    const QString dbUser = m_settings->settings().databaseUser;
    qputenv("ZalkorUser", dbUser.toLocal8Bit());

    // Rights and password of the signed-in user. In server mode the
    // server's login decides who that is, not a name typed into the settings.
    Rights = AccessRights();
    Rights.setRightsFile(AccessRights::RightsFilePath(m_databaseFolder));
    if (!m_databaseFolder.isEmpty() && Rights.rightsFileExists()) {
        const bool server = m_dataModule && m_dataModule->isServer();
        const QString user =
            RightsUserName(server, m_dataModule ? m_dataModule->authenticatedLogin() : QString(), dbUser);
        if (!Rights.ReadAtSignIn(user, this)) {
            ExitTimer->setProperty("Tag", 0);
            ExitTimer->start();
            m_context.startFailed = true;
        }
    }

    // A failed start restores nothing.
    if (m_context.startFailed) {
        freeStartupWindows(m_context);
        UpdateMenuItems();
        return;
    }

    // The masks of the last run.
    int activeTab = -1;
    if (m_lastRun) {
        try {
            const QPointer<TfrmIntro> intro = m_context.intro;
            activeTab = m_lastRun->restore([intro](const QString &status) {
                if (intro) {
                    intro->setStatus(status);
                    intro->StepIt();
                }
            });
        } catch (...) {
            activeTab = -1;
        }
    }

    // Whatever the restore did (it ends its busy guard also when it throws):
    // maximised, start-up windows gone.
    // Without a window manager (a bare X server) maximising does nothing;
    // the screen's size is taken then.
    if (const QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
    freeStartupWindows(m_context);
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    if (activeTab >= 0 && activeTab < windows.size())
        MainAdvOfficeMDITabSet->setActiveSubWindow(windows.at(activeTab));

    // The active mask gets the focus.
    if (MaskChild *mask = activeMaskChild())
        mask->maskWidget()->setFocus();

    // DDE "OPEN" commands that came in meanwhile, and the one of the command line.
    runKeptOpenCommands();

    Refresh1Click();
    UpdateMenuItems();
}

void TMorrin::closeEvent(QCloseEvent *event)
{
    FormClose();
    event->accept();
}

void TMorrin::FormClose()
{
    m_closing = true;
    // The order table goes with the program.
    if (m_dataModule && m_dataModule->isConnected())
        m_dataModule->ClearAndCloseZKOrder();

    // No more DDE commands.
    delete ZKSystem;
    ZKSystem = nullptr;

    Rights.GroupAccess.clear();

    // A completed start replaces the last run's files; a failed one keeps them.
    if (!m_context.startFailed) {
        QFile::remove(m_context.userFolder + QStringLiteral("LastSets.ini"));
        QFile::remove(m_context.userFolder + QStringLiteral("Runtime.ini"));
    }

    // Open masks are written to LastSets.ini and closed, last to first.
    if (!maskChildren().isEmpty()) {
        if (m_lastRun)
            m_lastRun->save();
        const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
        for (auto it = windows.crbegin(); it != windows.crend(); ++it)
            (*it)->close();
    }
    if (m_dataModule)
        m_dataModule->CloseDatabase();

    saveBarLayout();

    // The ERP connector ends with Zalkor.
    if (zk::shell::findTopLevelWindow(QStringLiteral("Quorlink")) != 0) {
        zk::dde::Client erp;
        if (erp.connectTo(QStringLiteral("Quorlink"), QStringLiteral("QuorSystem")))
            (void)erp.execute(QByteArrayLiteral("CLOSE"));
        erp.close();
    }

    // The chat window saves its log as it goes.
    if (m_chat)
        m_chat->free();
}
