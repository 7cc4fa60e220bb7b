/*
 * Shows the files of an assembly as a tree and packs them into a ZIP the user names. The first
 * show runs buildList, which fills m_rows; the tree, the position label and the export all work
 * from that list. Column 0 of an item holds the row's AutoID as text, and the label finds the row
 * again through it. ExportClick packs in a worker thread while a local event loop keeps the window
 * painting, and closes the dialog only after success.
 */
#include "cad/assemblyexport/ExportAsmDlg.h"

#include "cad/assemblyexport/AssemblyArchive.h"
#include "platform/fs/SpecialFolders.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>

using namespace zk::cad::asmexport;

namespace {

const QString kSection = QStringLiteral("ExportAsm");
const QString kDestPath = QStringLiteral("DestPath");

// The theme icon is used where the desktop has one, otherwise the style's standard icon.
// Assemblies and unknown image numbers share the default branch.
QIcon rowIcon(int img)
{
    QStyle *style = QApplication::style();
    switch (img) {
    case ImgPart:
        return QIcon::fromTheme(QStringLiteral("application-x-object"), style->standardIcon(QStyle::SP_FileIcon));
    case ImgDrawing:
        return QIcon::fromTheme(QStringLiteral("image-x-generic"), style->standardIcon(QStyle::SP_FileIcon));
    default:
        return QIcon::fromTheme(QStringLiteral("package-x-generic"), style->standardIcon(QStyle::SP_DirIcon));
    }
}

// Restores the cursor when the scope ends, also by an error.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The connection and the reader are held by reference, so both must outlive the dialog.
TfrmExportAsm::TfrmExportAsm(zk::db::Connection &db, StructureReader &reader, Input input, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_reader(reader)
    , m_input(std::move(input))
{
    setObjectName(QStringLiteral("frmExportAsm"));
    setWindowTitle(QStringLiteral("Baugruppe exportieren"));
    resize(900, 600);

    ASMTreeList = new QTreeWidget(this);
    ASMTreeList->setObjectName(QStringLiteral("ASMTreeList"));
    ASMTreeList->setHeaderLabels({QStringLiteral("*"), QStringLiteral("Bezeichnung"), QStringLiteral("Datei")});
    // The items must stay in the order of m_rows, because updateNavigator() shows the position in
    // that list.
    ASMTreeList->setSortingEnabled(false);
    ASMTreeList->setExpandsOnDoubleClick(false);
    ASMTreeList->setUniformRowHeights(true);
    connect(ASMTreeList, &QTreeWidget::currentItemChanged, this, [this] { updateNavigator(); });

    lbNavigator = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setVisible(false);
    ProgressBar->setTextVisible(true);

    btnExport = new QPushButton(QStringLiteral("Exportieren"), this);
    btnCancel = new QPushButton(QStringLiteral("Abbruch"), this);
    btnCollapse = new QPushButton(QStringLiteral("zuklappen"), this);
    btnExpand = new QPushButton(QStringLiteral("aufklappen"), this);
    btnExport->setDefault(true);
    connect(btnExport, &QPushButton::clicked, this, &TfrmExportAsm::ExportClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCollapse, &QPushButton::clicked, ASMTreeList, &QTreeWidget::collapseAll);
    connect(btnExpand, &QPushButton::clicked, ASMTreeList, &QTreeWidget::expandAll);

    auto *top = new QHBoxLayout;
    top->addWidget(btnExpand);
    top->addWidget(btnCollapse);
    top->addStretch();
    top->addWidget(lbNavigator);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ProgressBar, 1);
    bottom->addStretch();
    bottom->addWidget(btnExport);
    bottom->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ASMTreeList, 1);
    layout->addLayout(bottom);

    askArchive = [](QWidget *parent, const QString &folder, const QString &file) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Baugruppe exportieren nach"),
                                            QDir(folder).filePath(file), QStringLiteral("Zipdatei (*.zip)"));
    };
}

TfrmExportAsm::~TfrmExportAsm() = default;

void TfrmExportAsm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window gets a show event each time it is shown again, but the list is read only once. The
    // flag is set before the call because buildList() may open an error box, whose event loop
    // could deliver another show event.
    if (!m_built) {
        m_built = true;
        buildList();
    }
}

void TfrmExportAsm::buildList()
{
    // The inner block ends the wait cursor before an error box can open. The tree is filled before
    // the error is reported, so the rows read so far are already in place behind the box.
    AsmListResult result;
    {
        WaitCursor wait;
        result = buildAssemblyList(m_db, m_reader, m_input.assemblyFile);
    }
    m_rows = result.rows;
    m_displayName = result.displayName;
    if (!m_displayName.isEmpty())
        setWindowTitle(QStringLiteral("Baugruppe \"%1\" exportieren").arg(m_displayName));
    fillTree();
    if (!result.ok)
        zk::ui::error(this, result.error);
}

void TfrmExportAsm::fillTree()
{
    ASMTreeList->setUpdatesEnabled(false);
    ASMTreeList->clear();
    // The rows come in tree order: the last item one level up is the parent.
    QList<QTreeWidgetItem *> lastAtDepth;
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const AsmRow &row : std::as_const(m_rows)) {
        QTreeWidgetItem *above = row.depth > 0 ? lastAtDepth.value(row.depth - 1) : nullptr;
        auto *item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(ASMTreeList);
        // Cuts off the deeper levels of the branch just left, so no later row can attach to them.
        // With depths 0, 1, 2, 1 the fourth row shortens the list to two, takes the place of the
        // second and hangs below the first.
        lastAtDepth.resize(row.depth + 1);
        lastAtDepth[row.depth] = item;
        item->setText(0, QString::number(row.autoId));
        item->setIcon(0, rowIcon(row.imgIndex));
        item->setText(1, row.displayName);
        if (asmFileExists(row.filename)) {
            item->setText(2, row.filename);
        } else {
            item->setText(2, QStringLiteral("Datei nicht gefunden!"));
            item->setIcon(2, warning);
        }
        // The tooltip carries the path in both cases; for a missing file it is the only place in
        // the tree that shows it.
        item->setToolTip(2, row.filename);
    }
    ASMTreeList->expandAll();
    ASMTreeList->resizeColumnToContents(0);
    ASMTreeList->resizeColumnToContents(1);
    if (ASMTreeList->topLevelItemCount() > 0)
        ASMTreeList->setCurrentItem(ASMTreeList->topLevelItem(0));
    ASMTreeList->setUpdatesEnabled(true);
    // Needed for an empty list, where no item becomes current to trigger the update.
    updateNavigator();
}

// Shows the place in m_rows counted from 1, so the fifth of twelve rows reads "5 von 12". Without
// a current item it stays 0.
void TfrmExportAsm::updateNavigator()
{
    int index = 0;
    if (QTreeWidgetItem *current = ASMTreeList->currentItem()) {
        const qint64 id = current->text(0).toLongLong();
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows.at(i).autoId == id)
                index = i + 1;
        }
    }
    lbNavigator->setText(QStringLiteral("%1 von %2").arg(index).arg(m_rows.size()));
}

// The folder of the last export, or the desktop as long as none is stored.
QString TfrmExportAsm::destPath() const
{
    const zk::ini::IniFile ini(m_input.settingsFile);
    const QString folder = ini.readString(kSection, kDestPath);
    return folder.isEmpty() ? GetSpecialFolderPath(nullptr, CSIDL_DESKTOPDIRECTORY) : folder;
}

void TfrmExportAsm::ExportClick()
{
    const QString archive = askArchive(this, destPath(), m_input.indexValue + QStringLiteral(".zip"));
    if (archive.isEmpty())
        return;
    {
        // The folder is stored before packing, so it is remembered even if the export fails. A
        // settings file that cannot be written is reported but does not stop the export.
        zk::ini::IniFile ini(m_input.settingsFile);
        ini.writeString(kSection, kDestPath, QDir::toNativeSeparators(QFileInfo(archive).absolutePath()));
        if (!ini.save())
            zk::ui::error(this, QStringLiteral("Datei \"%1\" konnte nicht gespeichert werden.").arg(m_input.settingsFile));
    }

    const ArchivePlan plan = planArchive(m_rows);
    // Title and rows are copied here because the worker must not call into widgets and should not
    // depend on m_rows while the window's events go on.
    const QString title = windowTitle();
    const QList<AsmRow> rows = m_rows;
    for (QPushButton *b : {btnExport, btnCancel, btnCollapse, btnExpand})
        b->setEnabled(false);
    // At least 1, because a QProgressBar with the range 0 to 0 turns into a busy indicator.
    ProgressBar->setRange(0, std::max<int>(1, plan.files.size()));
    ProgressBar->setValue(0);
    ProgressBar->setFormat(QStringLiteral("%p%"));
    ProgressBar->setVisible(true);

    // Packing runs beside the window, which keeps painting its progress.
    bool ok = false;
    QString error;
    std::atomic<int> done{0};
    {
        WaitCursor wait;
        QEventLoop loop;
        QThread *worker = QThread::create([&] {
            ok = writeAssemblyArchive(archive, rows, plan, title, [&](int n) { done = n; }, &error);
        });
        // The signal comes from the worker's thread and is queued to this one. Even a worker that
        // finishes before exec() is reached therefore still ends the loop, where a direct quit()
        // would be lost.
        connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer timer;
        // Widgets may be touched only in this thread, so the worker just stores its count and the
        // timer fetches it every 50 ms. Once the count reaches the number of files, closing the
        // ZIP and replacing the old archive are still to come, hence the changed text.
        connect(&timer, &QTimer::timeout, this, [&] {
            const int n = done;
            ProgressBar->setValue(n);
            if (n >= plan.files.size())
                ProgressBar->setFormat(QStringLiteral("das Archiv wird erzeugt..."));
        });
        timer.start(50);
        worker->start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // finished() is emitted shortly before the thread really ends, and deleting a QThread that
        // still runs aborts the program. The wait also keeps the locals captured by reference
        // alive until the worker is done with them.
        worker->wait();
        delete worker;
    }
    ProgressBar->setVisible(false);
    for (QPushButton *b : {btnExport, btnCancel, btnCollapse, btnExpand})
        b->setEnabled(true);
    // After a failure the dialog stays open with its buttons enabled again, so the user can try
    // another target.
    if (!ok) {
        zk::ui::error(this, error);
        return;
    }
    accept();
}
