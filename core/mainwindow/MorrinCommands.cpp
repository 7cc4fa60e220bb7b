// The main window's own commands: batch run, reconnect, settings, macros,
// about, help, homepage, remote support, window arrangement, tab renaming,
// refresh, select-all, preview switch, messages and program end.

#include "core/mainwindow/Morrin.h"

#include "core/widgets/AboutDlg.h"
#include "core/mainwindow/BatchRun.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/data/DM1.h"
#include "core/macros/MacroDlg.h"
#include "core/context/AppContext.h"
#include "core/widgets/MakerInfo.h"
#include "core/chat/ServerMessageDlg.h"

#include "platform/shell/ChildProcess.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

using namespace zk::mainwindow;

// Carries out the clicks on the main window's menus and bars. Handlers that work on a mask ask
// activeMaskChild() for it at the moment of the click, and without one they return quietly or show
// an error. The window arrangements share MainAdvOfficeMDITabSet and its view mode, and those that
// go back to tabs call setupTabBar() after the switch. The data module, the chat and the settings
// window may be absent, so their pointers are tested before use.
void TMorrin::dxBarBatchListClick(const QString &name)
{
    MaskChild *mask = activeMaskChild();
    // The lookup also accepts a missing mask, for which nullptr goes in as the table settings.
    // RunBatch takes the mask by reference, so the test below must stay ahead of it.
    const QString command = BatchCommand(name, settingsFile(), mask ? mask->tableSettings() : nullptr);
    if (command.isEmpty() || !mask)
        return;
    RunBatch(this, command, *mask);
}

void TMorrin::dxBarDBConnectClick()
{
    if (!m_dataModule)
        return;
    // The connection is started before the masks reopen their queries, which would otherwise run
    // against the old state. The masks are taken from last to first, and the menu is updated once
    // they are done.
    m_dataModule->StartConnection();
    const QList<MaskChild *> masks = maskChildren();
    for (auto it = masks.crbegin(); it != masks.crend(); ++it)
        (*it)->reopenQuery();
    UpdateMenuItems();
}

void TMorrin::Einstellungen2Click()
{
    // The right is tested before the window, so a user without it gets the message even when no
    // settings window exists.
    if (!Rights.StartSetup) {
        zk::ui::warning(this, AccessDeniedText);
        return;
    }
    if (m_settingsWindow)
        m_settingsWindow->exec();
}

void TMorrin::Makrosndern1Click()
{
    // The dialog is built at the first click and reused afterwards. If the macro table cannot be
    // had, m_frmMacro stays null and the next click tries again.
    if (!m_frmMacro) {
        zk::macros::MacroTable *table = m_macros.macroTable();
        if (!table) {
            zk::ui::error(this, QStringLiteral("Die Makrotabelle konnte nicht geöffnet werden."));
            return;
        }
        m_frmMacro = new TfrmMacro(table, this);
    }
    m_frmMacro->exec();
}

void TMorrin::HelpAboutClick()
{
    TfrmAbout about(m_context.version, m_dataModule ? m_dataModule->serverVersion() : QString(), this);
    about.exec();
}

void TMorrin::HelpItemClick()
{
    HelpHandler(0, HelpContextNumber);
}

void TMorrin::ZalkorHomepage1Click()
{
    zk::shell::openAddress(MakerInfo::Homepage);
}

void TMorrin::dxBarSupportClick()
{
    // Lies beside Zalkor; whether it started is not looked at.
    const QString program = QCoreApplication::applicationDirPath() + QLatin1Char('/') + MakerInfo::RemoteSupportProgram;
    zk::shell::startDetached(program, {}, m_context.userFolder, zk::shell::ShowMode::Show);
}

// The arrangements of the frame need the windows out of their tabs; the tab
// view returns with "&Anordnen" and "Alle &vergrößern".
void TMorrin::WindowArrangeClick()
{
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::TabbedView);
    setupTabBar();
}

void TMorrin::WindowCascadeClick()
{
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::SubWindowView);
    // Minimised and maximised windows are restored first, so that the cascade places them at
    // normal size.
    for (QMdiSubWindow *w : MainAdvOfficeMDITabSet->subWindowList())
        w->showNormal();
    MainAdvOfficeMDITabSet->cascadeSubWindows();
}

void TMorrin::WindowTileHorizontalClick()
{
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::SubWindowView);
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    const QRect area = MainAdvOfficeMDITabSet->viewport()->rect();
    // The whole-number division needs at least one window, which the return above ensures. Three
    // windows in an area 1000 high get 333 each, at 0, 333 and 666, and one pixel row stays free
    // at the bottom.
    const int height = area.height() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        // Restoring comes before setGeometry, so that the strip is applied to a normal window and
        // not to a maximised or minimised one.
        windows.at(i)->showNormal();
        windows.at(i)->setGeometry(0, i * height, area.width(), height);
    }
}

void TMorrin::WindowTileVerticalClick()
{
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::SubWindowView);
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return;
    const QRect area = MainAdvOfficeMDITabSet->viewport()->rect();
    // Same split as in the horizontal case, but along the width: four windows in an area 1000 wide
    // become columns of 250, starting at 0, 250, 500 and 750.
    const int width = area.width() / int(windows.size());
    for (int i = 0; i < windows.size(); ++i) {
        windows.at(i)->showNormal();
        windows.at(i)->setGeometry(i * width, 0, width, area.height());
    }
}

void TMorrin::WindowCloseClick()
{
    MainAdvOfficeMDITabSet->closeActiveSubWindow();
}

void TMorrin::WindowMinimizeItemClick()
{
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::SubWindowView);
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->showMinimized();
}

void TMorrin::Allevergrern1Click()
{
    for (QMdiSubWindow *w : MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder)) {
        // Going through the normal state first brings minimised windows back before they are
        // maximised.
        w->showNormal();
        w->showMaximized();
    }
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::TabbedView);
    setupTabBar();
}

void TMorrin::Reiterumbenennen1Click()
{
    MaskChild *mask = activeMaskChild();
    QMdiSubWindow *window = MainAdvOfficeMDITabSet->currentSubWindow();
    if (!mask || !window)
        return;
    const std::optional<QString> text = zk::ui::inputBox(this, QStringLiteral("Reiter umbenennen"),
                                                         QStringLiteral("neue Bezeichnung:"), QString());
    // An unset result means that the dialog was cancelled and the old caption stays. An empty text
    // is a valid answer and is handled below.
    if (!text)
        return;
    const QString table = mask->tableName();
    // Blank input puts the plain table name back. Otherwise the table stays visible behind the new
    // text: "Pumpen" on table "Teile" gives "Pumpen (Teile)". Trimming serves only the test; the
    // text itself goes in as typed.
    const QString caption = text->trimmed().isEmpty() ? table : *text + QStringLiteral(" (") + table + QLatin1Char(')');
    window->setWindowTitle(caption);
    mask->setTabCaption(caption);
    // The hint title stays the upper-cased table name the tab search uses.
    setTabHint(mask, table.toUpper());
}

void TMorrin::Refresh1Click()
{
    if (MaskChild *mask = activeMaskChild()) {
        mask->refreshRecordState();
        mask->maskWidget()->update();
    }
}

void TMorrin::Allemarkieren1Click()
{
    MaskChild *mask = activeMaskChild();
    if (mask && mask->dataState() != MaskChild::DataState::Inactive)
        mask->selectAll();
}

void TMorrin::FileExitItemClick()
{
    // The timer is stopped first so that it cannot fire again while the window closes. Its "Tag"
    // property can still be read afterwards and tells a shutdown order from an ordinary exit.
    ExitTimer->stop();
    // After a shutdown order the administrator learns that this Zalkor is gone.
    if (ExitTimer->property("Tag").toInt() == ShutdownOrderTag && m_dataModule)
        m_dataModule->SendClosingNotice();
    close();
}

void TMorrin::FormClick()
{
    if (maskChildren().isEmpty())
        UpdateMenuItems();
}

void TMorrin::dxBarSendMSGClick()
{
    if (m_chat)
        ShowChatWindow(*m_chat);
}

void TMorrin::dxBarBtnSendSQLClick()
{
    const QString condition = dxBarSQL_List->currentText();
    MaskChild *mask = activeMaskChild();
    // The condition and the mask are checked before the chat, so this message appears even when
    // there is no chat to send through.
    if (condition.isEmpty() || !mask) {
        zk::ui::error(this, QStringLiteral("Keine SQL-Suche Aktiv.\nFunktion wird abgebrochen."));
        return;
    }
    if (m_chat)
        ShowShareSearchWindow(*m_chat, condition, mask->maskFile(), mask->tableName(), this);
}
