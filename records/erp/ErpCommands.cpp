/*
 * Three toolbar commands hand data of the active mask to outside programs, two by starting a
 * process and one by a DDE macro. The constructor registers the handlers with the main window and
 * ties the enabled state of "QuorRessource" to mask window activation. Each click looks up the
 * active mask afresh and ends silently when there is no open data set or a needed field is absent.
 * The starter and the connector check are replaceable functions.
 */
#include "records/erp/ErpCommands.h"

#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/dde/Client.h"
#include "platform/shell/ChildProcess.h"
#include "platform/text/Encoding.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace zk::erp {

namespace {

const QString kConnectorService = QStringLiteral("Quorlink");
const QString kConnectorTopic = QStringLiteral("QuorSystem");

// Null stands both for no mask and for a data source that is not open, so callers need a single
// check.
zk::masks::DataSource *openData(TfrmMaske *mask)
{
    zk::masks::DataSource *data = mask ? mask->MainDataSource() : nullptr;
    return data && data->isOpen() ? data : nullptr;
}

} // namespace

QStringList clientArguments(const QString &value, bool productionOrder)
{
    return {value, productionOrder ? QStringLiteral("1") : QStringLiteral("0")};
}

QStringList resourceMacro(TfrmMaske &mask)
{
    zk::masks::DataSource *data = openData(&mask);
    // Without an article number there is nothing to show.
    if (!data || !data->hasField(QStringLiteral("ArtikelNr")))
        return {};
    const QString article = data->text(QStringLiteral("ArtikelNr"));
    const QString master = data->hasField(QStringLiteral("ArtikelStammNr")) ? data->text(QStringLiteral("ArtikelStammNr")) : article;
    // The empty last element gives the joined text a closing line break: "SHOW", "4711", "4700"
    // and "" become "SHOW\r\n4711\r\n4700\r\n".
    return {QStringLiteral("SHOW"), article, master, QString()};
}

ErpCommands::ErpCommands(MorrinMasks &masks)
    : m_masks(masks)
{
    TMorrin &main = masks.main();
    // The registration stays outside the assertion because Q_ASSERT_X does not evaluate its
    // condition in release builds.
    bool known = main.setCommandHandler(QStringLiteral("QuorStueckliste"), [this](QAction *) { QuorStuecklisteClick(); });
    Q_ASSERT_X(known, "ErpCommands", "QuorStueckliste");
    known = main.setCommandHandler(QStringLiteral("QuorFertigungsauftrag"), [this](QAction *) { QuorFertigungsauftragClick(); });
    Q_ASSERT_X(known, "ErpCommands", "QuorFertigungsauftrag");
    known = main.setCommandHandler(QStringLiteral("QuorRessource"), [this](QAction *) { QuorRessourceClick(); });
    Q_ASSERT_X(known, "ErpCommands", "QuorRessource");
    Q_UNUSED(known)
    m_connectorRunning = [&main] {
        // The window lookup comes first; a DDE connection is tried only when no such window is
        // found.
        if (main.windowExists(kConnectorService))
            return true;
        // A connector that hangs must not hold up the window switch.
        zk::dde::Client probe;
        probe.setTimeout(300);
        return probe.connectTo(kConnectorService, kConnectorTopic);
    };
    // The check above holds a plain reference to the main window, so this guarded pointer is
    // tested before the delayed call may reach it.
    m_mainAlive = &main;
    // Checked once the activation is over: the main window may be closing.
    connect(main.MainAdvOfficeMDITabSet, &QMdiArea::subWindowActivated, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (m_mainAlive)
                updateResourceCommand();
        });
    });
}

void ErpCommands::updateResourceCommand()
{
    // An empty check function counts as not running and leaves the command disabled.
    m_masks.main().setCommandEnabled(QStringLiteral("QuorRessource"), m_connectorRunning && m_connectorRunning());
}

void ErpCommands::startClient(bool productionOrder)
{
    TfrmMaske *mask = m_masks.activeMask();
    zk::masks::DataSource *data = openData(mask);
    // The last focused field must be one of the record's fields.
    if (!data || !data->hasField(mask->focusedField()))
        return;
    const QString folder = m_masks.settings().userFolder;
    // The value is one argument: whatever it holds never becomes part of a command line.
    const QStringList arguments = clientArguments(data->text(mask->focusedField()), productionOrder);
    // The name is appended as it stands, so userFolder has to end with a separator.
    const QString program = folder + QStringLiteral("Quorclient.exe");
    if (m_start)
        m_start(program, arguments, folder);
    else
        (void)zk::shell::startDetached(program, arguments, folder);
}

void ErpCommands::QuorRessourceClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!mask)
        return;
    const QStringList lines = resourceMacro(*mask);
    if (lines.isEmpty())
        return;
    zk::dde::Client client;
    if (client.connectTo(kConnectorService, kConnectorTopic))
        (void)client.execute(zk::text::encodeWindows1252(lines.join(QStringLiteral("\r\n"))));
}

} // namespace zk::erp
