// Closing a mask window: a record still being edited is offered for saving,
// the window's per-user settings are written, the table is closed and the
// CAD program of the mask's extension gets its quit command when its entry
// asks for it.
#include "masks/window/MaskDlg.h"

#include "core/settings/ExtPrg.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskFrame.h"
#include "masks/definition/UserMaskIni.h"
#include "platform/dde/Client.h"
#include "platform/text/Encoding.h"
#include "platform/ui/Dialogs.h"

#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QTimer>

using namespace zk::masks;

void TfrmMaske::closeEvent(QCloseEvent *event)
{
    // A record with changes is not dropped without asking.
    if (!m_closing && m_dataSource && m_dataSource->isEditing()) {
        const zk::ui::Button answer =
            zk::ui::question(this, QStringLiteral("Änderungen speichern?"), QString(), zk::ui::Button::Yes);
        if (answer == zk::ui::Button::Yes && !m_dataSource->post()) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmMaske::FormClose()
{
    if (m_formClosed)
        return;
    m_formClosed = true;
    ReloadDataSetTimer->stop();
    ZKMessageTimer->stop();
    const bool open = m_dataSet && m_dataSet->isOpen();
    if (m_dataSource && m_dataSource->isEditing())
        m_dataSource->cancel();
    TableIni.reset();
    const MaskSettings settings = m_host.settings();
    if (open && !settings.userFolder.isEmpty())
        QDir().mkpath(QDir(settings.userFolder).filePath(QStringLiteral("Grid")));
    if (open)
        saveGridLayouts();
    m_files.LinkList.clear();
    FRulsList.clear();
    m_numbering.ZaehlerFelder.clear();
    frxDataSources.clear();
    m_files.CopyFieldListe.clear();
    // the window's per-user values
    if (DBMainTableView && !m_table.Tabelle.isEmpty()) {
        UserMaskIni ini = userIni();
        ini.setTreeListWidth(m_table.Tabelle, TreelistPanel ? TreelistPanel->width() : 1);
        ini.setLastReport(m_table.Tabelle, LastReport);
        ini.setFindPanel(m_table.Tabelle, FindPanel && !FindPanel->isHidden());
        if (m_search.SQLActive && open && hasSearch())
            ini.setSearch(m_table.Tabelle, m_search.SQLFelder, queryLine(1));
    }
    if (m_dataSet)
        m_dataSet->close();
    TempField.clear();
    // the CAD program of the mask's extension ends with it
    if (APrg >= 0 && APrg < settings.extPrograms.size()) {
        const PExtList &entry = settings.extPrograms.at(APrg);
        if (entry.PrgClose && !entry.PrgDDEQuit.isEmpty())
            CallDDE(entry.PrgDDEQuit, entry.PrgDDEItem, entry.PrgDDEReturn);
    }
}

bool TfrmMaske::CallDDE(const QString &befehl, const QString &fDDEItem, bool CR)
{
    bool ok = false;
    if (DDE && DDE->isConnected()) {
        QByteArray command = zk::text::encodeWindows1252(befehl);
        if (CR)
            command += '\n';
        ok = fDDEItem.isEmpty() ? DDE->execute(command) : DDE->poke(fDDEItem, command);
    }
    setDdeConnected(ok);
    return ok;
}

void TfrmMaske::setDdeConnected(bool connected)
{
    DDEVerbindung = connected;
    if (frame().isActive(*this))
        frame().setPanelVisible(7, connected);
}
