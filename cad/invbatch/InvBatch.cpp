/*
 * Walks the marked records and takes each matching file through the chosen steps: properties by
 * way of the hand-over file, drawing references, then print, picture, save and PDF in Inventor.
 * runInvBatch drives this: it focuses a record in the host, lets batchFiles pick from that
 * record's files and ends each file with inventorSteps. The host answers for its current record,
 * so focusRecord has to come before the file list and the hand-over file are asked for. An Error
 * or Told thrown in a step ends the whole batch, not just the file at hand.
 */
#include "cad/invbatch/InvBatch.h"

#include "cad/inventor/InventorOutput.h"
#include "cad/inventor/InventorMembers.h"
#include "cad/inventor/ZKInventor.h"
#include "core/widgets/StatusDlg.h"
#include "platform/automation/Automation.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/ChildProcess.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QSize>
#include <QThread>

namespace zk::cad::invbatch {

using zk::automation::Error;
using zk::automation::ObjectPtr;

namespace {

const QString kSection = QStringLiteral("INVBatch");

// Restores the cursor and the mask's preview flag on every way out.
class RunGuard
{
public:
    // The preview flag is taken before the batch makes its first step, so the destructor puts back
    // the value from the start whatever happened in between.
    explicit RunGuard(InvBatchHost &host) : m_host(host), m_preview(host.preview())
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~RunGuard()
    {
        QApplication::restoreOverrideCursor();
        m_host.setPreview(m_preview);
    }
    // Qt keeps override cursors on a stack; a copied guard would pop twice for one push and take
    // off a cursor set by someone else.
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    InvBatchHost &m_host;
    bool m_preview;
};

// Ends the batch without a message of its own (the user has been told).
struct Told
{
};

// Runs the companion for one file and waits at most 5 s for it while window
// messages go on; one that runs longer is left running.
void runCompanion(const QString &program, const QString &file, const QString &handOver)
{
    zk::shell::ChildProcess process;
    if (process.start(program, companionArguments(file, handOver), QFileInfo(program).absolutePath(),
                      zk::shell::ShowMode::ShowNormal)
        != zk::shell::Started)
        throw Error(QStringLiteral("Das Programm \"%1\" konnte nicht gestartet werden: %2")
                        .arg(program, process.errorString()));
    const QDeadlineTimer deadline(5000);
    // Each turn handles events for up to 20 ms and then sleeps 10 ms, so "Abbruch" can be clicked
    // during the wait. The click is not looked at here but when runInvBatch next asks for it.
    while (process.isRunning() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    process.detach();
}

// The steps of one file after its properties and references.
void inventorSteps(const InvBatchOptions &options, const QString &file)
{
    const ObjectPtr app = GetInventorApp(true);
    // Thrown errors are caught in runInvBatch, so a missing Inventor stops the remaining files and
    // records too.
    if (!app)
        throw Error(zk::automation::unavailableText(QString::fromLatin1(zk::automation::kInventor)));
    app->put(inv::AppVisible, true);
    const ObjectPtr docs = app->get(inv::AppDocuments).toObject();
    if (!docs)
        throw Error(QStringLiteral("Objektvariable nicht festgelegt."));
    // The second argument opens the document visibly. The type checks below ask for the active
    // document, not for `doc`, so they rely on the opened file having become the active one.
    const ObjectPtr doc = docs->call(inv::DocumentsOpen, {file, true}).toObject();
    if (!doc)
        throw Error(QStringLiteral("Datei \"%1\" konnte nicht geöffnet werden.").arg(file));

    if (options.inventorPrint && IsInventorRunning())
        printDocument(doc);
    if (options.thumbnail) {
        const QSize size = previewSize(options.resolution);
        PreviewLook look;
        look.orientation = viewOrientation(options.align);
        look.fit = true;
        look.removeBackground = options.removeBackground;
        look.width = size.width();
        look.height = size.height();
        // completeBaseName cuts only the last extension: "D:/t/W10.2.iam" gives "D:/t/W10.2.png",
        // where baseName would give "W10.png". The picture lands beside the file.
        const QFileInfo info(file);
        writePreviewPicture(app, doc, InvActiveDocumentType() == inv::kDrawingDocument, file, info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".png"),
                            look);
    }
    if (options.inventorSave)
        doc->call(inv::DocSave);
    // Only drawings are exported; with ".ipt" or ".iam" chosen, a checked PDF option passes
    // without effect and without an error.
    if (options.pdfSave && InvActiveDocumentType() == inv::kDrawingDocument) {
        const QFileInfo info(file);
        savePdfThroughTranslator(app, doc, info.path() + QLatin1Char('/') + info.completeBaseName()
                                               + QStringLiteral(".pdf"), true);
    }
    // In Inventor's Close, true means skip saving: changes made since opening are dropped without
    // a question unless the save step above has run.
    doc->call(inv::DocClose, {true});
}

} // namespace

InvBatchHost::~InvBatchHost() = default;

QString InvBatchOptions::extension() const
{
    switch (ext) {
    case 0:
        return QStringLiteral(".ipt");
    case 1:
        return QStringLiteral(".iam");
    default:
        return QStringLiteral(".idw");
    }
}

InvBatchOptions InvBatchOptions::read(const zk::ini::IniFile &ini)
{
    // Each field's initial value is also the default of its read, so a missing key leaves the
    // choice as the struct declares it.
    InvBatchOptions o;
    o.ext = ini.readInteger(kSection, QStringLiteral("rgExt"), o.ext);
    o.propertiesExt = ini.readBool(kSection, QStringLiteral("cbPropertiesExt"), o.propertiesExt);
    o.idwReferenz = ini.readBool(kSection, QStringLiteral("cbIDWReferenz"), o.idwReferenz);
    o.inventorPrint = ini.readBool(kSection, QStringLiteral("cbInventorPrint"), o.inventorPrint);
    o.thumbnail = ini.readBool(kSection, QStringLiteral("cbThumbnail"), o.thumbnail);
    o.align = ini.readInteger(kSection, QStringLiteral("rbAlign"), o.align);
    o.resolution = ini.readInteger(kSection, QStringLiteral("cmbResolution"), o.resolution);
    o.removeBackground = ini.readBool(kSection, QStringLiteral("cbRemoveBackground"), o.removeBackground);
    o.inventorSave = ini.readBool(kSection, QStringLiteral("cbInventorSave"), o.inventorSave);
    o.pdfSave = ini.readBool(kSection, QStringLiteral("cbInvPDFSave"), o.pdfSave);
    // An index no control offers (a file edited by hand) counts as unset.
    const InvBatchOptions initial;
    // For example rgExt=7 becomes 2 (".idw") and cmbResolution=4 becomes 1 (1024x768), so the
    // dialog gets only indexes its controls have.
    if (o.ext < 0 || o.ext > 2)
        o.ext = initial.ext;
    if (o.align < 0 || o.align > 4)
        o.align = initial.align;
    if (o.resolution < 0 || o.resolution > 3)
        o.resolution = initial.resolution;
    return o;
}

// The caller still has to call save() on the ini object afterwards, as OKClick does.
void InvBatchOptions::write(zk::ini::IniFile &ini) const
{
    ini.writeInteger(kSection, QStringLiteral("rgExt"), ext);
    ini.writeBool(kSection, QStringLiteral("cbPropertiesExt"), propertiesExt);
    ini.writeBool(kSection, QStringLiteral("cbIDWReferenz"), idwReferenz);
    ini.writeBool(kSection, QStringLiteral("cbInventorPrint"), inventorPrint);
    ini.writeBool(kSection, QStringLiteral("cbThumbnail"), thumbnail);
    ini.writeInteger(kSection, QStringLiteral("rbAlign"), align);
    ini.writeInteger(kSection, QStringLiteral("cmbResolution"), resolution);
    ini.writeBool(kSection, QStringLiteral("cbRemoveBackground"), removeBackground);
    ini.writeBool(kSection, QStringLiteral("cbInventorSave"), inventorSave);
    ini.writeBool(kSection, QStringLiteral("cbInvPDFSave"), pdfSave);
}

QSize previewSize(int resolution)
{
    switch (resolution) {
    case 0:
        return {800, 600};
    case 2:
        return {1920, 1200};
    case 3:
        return {3840, 2400};
    default:
        return {1024, 768};
    }
}

int viewOrientation(int align)
{
    // Alignment 1 takes element 0 (10759) and 4 takes element 3 (10762). The range check keeps the
    // index inside the four-element array.
    return align >= 1 && align <= 4 ? inv::kViewOrientations[align - 1] : 0;
}

QStringList batchFiles(const QList<zk::masks::recordfiles::FileNode> &nodes, const QString &extension)
{
    // The tree in its order: each node followed by its variants.
    QList<const zk::masks::recordfiles::FileNode *> order;
    // Holds pointers into `nodes`, so no node is copied. Only one level is flattened: variants of
    // a variant would not be visited.
    for (const auto &node : nodes) {
        order << &node;
        for (const auto &variant : node.variants)
            order << &variant;
    }
    const QString wanted = extension.toUpper();
    QStringList files;
    bool started = false;
    // With ".ipt" wanted and the order a.idw, b.ipt, c.IPT, d.iam, e.ipt, the result is b and c: a
    // is passed over before the start, and d ends the run before e is reached. The extension in
    // the node must carry its dot to match.
    for (const auto *node : std::as_const(order)) {
        const bool match = node->extension.toUpper() == wanted;
        if (!started && !match)
            continue;
        if (started && !match)
            break;
        started = true;
        files << node->path;
    }
    return files;
}

QString companionProgram(const QString &commonFolder)
{
    // The name is appended directly, so the folder has to end with a separator.
    return QFileInfo(commonFolder + QStringLiteral("ZKInventor.exe")).absoluteFilePath();
}

QStringList companionArguments(const QString &file, const QString &handOverFile)
{
    return {QStringLiteral("/P"), file, handOverFile};
}

bool runInvBatch(QWidget *parent, InvBatchHost &host, const InvBatchOptions &options, const QString &companion)
{
    // Every file is opened in Inventor: without it the batch cannot start.
    if (!zk::automation::checkAvailable(parent, QString::fromLatin1(zk::automation::kInventor)))
        return false;
    // Decided once for the whole batch. Without the companion the properties step still writes the
    // hand-over file but starts no program.
    const bool useCompanion = !companion.isEmpty() && QFileInfo(companion).isFile();
    const QList<qint64> keys = host.markedKeys();
    QString error;
    bool failed = false;
    {
        // Declared before the progress run and therefore destroyed after it, also when an
        // exception leaves the block.
        RunGuard guard(host);
        // The end value is the last index: three keys give 2, matching steps 0 to 2. With no keys
        // the loop is not entered and the batch counts as successful.
        StatusRun run(parent, int(keys.size()) - 1, QStringLiteral("Inventor Batchbearbeitung..."));
        try {
            bool stop = false;
            for (int i = 0; i < keys.size() && !stop; ++i) {
                if (!run.step(i, QString()))
                    break;
                if (!host.focusRecord(keys.at(i)))
                    continue;
                // The file list is built once, right after the focus, so later changes to the
                // record's files do not disturb the loop.
                for (const QString &file : batchFiles(host.recordFiles(), options.extension())) {
                    // A linked file that is not on disk is skipped, not treated as an error.
                    if (!QFileInfo(file).isFile())
                        continue;
                    if (TfrmStatus *window = run.window()) {
                        window->lbStatus->setText(QFileInfo(file).fileName());
                        window->lbStatus->repaint();
                    }
                    // Lets a waiting click on "Abbruch" be handled before the check below. `stop`
                    // is needed because the break leaves only the file loop; the record loop ends
                    // through its own condition.
                    QCoreApplication::processEvents();
                    if (run.aborted()) {
                        stop = true;
                        break;
                    }
                    if (options.propertiesExt) {
                        if (!host.writeHandOver())
                            throw Told{};
                        if (useCompanion)
                            runCompanion(companion, file, host.handOverFile());
                    }
                    if (options.referenceStep()) {
                        // The drawing is opened first, so that the command
                        // re-points this file's references and no other's;
                        // the hand-over file is this record's.
                        if (!options.propertiesExt && !host.writeHandOver())
                            throw Told{};
                        InvOpenDocument(file, true, false);
                        host.replaceDrawingReferences();
                    }
                    inventorSteps(options, file);
                }
            }
        } catch (const Error &e) {
            failed = true;
            error = e.text();
        } catch (const Told &) {
            // `error` stays empty here, which is what keeps the message below from being shown a
            // second time.
            failed = true;
        }
    }
    // Shown after the guard's block has ended, so the message does not appear under the batch's
    // wait cursor.
    if (failed && !error.isEmpty())
        zk::automation::showError(parent, Error(error));
    return !failed;
}

} // namespace zk::cad::invbatch
