/*
 * Two dialogs collect the choices for copying files; neither copies anything itself. The first
 * takes a target folder, one action each for associated files and NC programs, and a set of
 * extensions, which options() packs into one value. The second lists files with check marks, and
 * files() returns the checked ones with their folder. Both results are read from the widgets at
 * the time of the call, so the dialog must still exist then.
 */
#include "records/filecopy/CopyFileDlg.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zk::filecopy {

namespace {

// Adding the buttons to the box's layout makes the box their parent. Radio buttons exclude each
// other among siblings, so this move separates the two groups of three.
QGroupBox *group(const QString &title, QRadioButton *a, QRadioButton *b, QRadioButton *c, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    for (QRadioButton *r : {a, b, c})
        layout->addWidget(r);
    return box;
}

} // namespace

TfrmCopyFile::TfrmCopyFile(const QStringList &extensions, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bitte Verzeichnis auswählen"));
    ExportDir = new QLineEdit(this);
    ExportDirButton = new QToolButton(this);
    ExportDirButton->setText(QStringLiteral("..."));
    Pages = new QTabWidget(this);
    auto *choice = new QWidget(Pages);
    CadCopy = new QRadioButton(QStringLiteral("&Kopieren"), choice);
    CadMove = new QRadioButton(QStringLiteral("&Umbewegen"), choice);
    CadNo = new QRadioButton(QStringLiteral("&Ignorieren"), choice);
    PrgCopy = new QRadioButton(QStringLiteral("Ko&pieren"), choice);
    PrgMove = new QRadioButton(QStringLiteral("U&mbewegen"), choice);
    PrgNo = new QRadioButton(QStringLiteral("Ig&norieren"), choice);
    auto *choiceLayout = new QHBoxLayout(choice);
    choiceLayout->addWidget(group(QStringLiteral("assoziierte Dateien: "), CadCopy, CadMove, CadNo, choice));
    choiceLayout->addWidget(group(QStringLiteral("NC-Programme: "), PrgCopy, PrgMove, PrgNo, choice));
    // Checked once each group holds its own buttons, which exclude only each other.
    CadCopy->setChecked(true);
    PrgNo->setChecked(true);
    Pages->addTab(choice, QStringLiteral("Auswahl"));
    CLBoxExt = new QListWidget(Pages);
    CLBoxExt->setFlow(QListView::TopToBottom);
    CLBoxExt->setWrapping(true);
    CLBoxExt->setResizeMode(QListView::Adjust);
    // Sorting ignores case but removeDuplicates() does not: of ".dxf", ".NC", ".nc" and ".dxf"
    // only the second ".dxf" goes. ".*" is put in front after sorting because CLBoxExtClickCheck
    // takes row 0 for it.
    QStringList sorted = extensions;
    sorted.sort(Qt::CaseInsensitive);
    sorted.removeDuplicates();
    sorted.prepend(QStringLiteral(".*"));
    for (const QString &ext : std::as_const(sorted)) {
        auto *item = new QListWidgetItem(ext, CLBoxExt);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ext == QLatin1String(".*") ? Qt::Checked : Qt::Unchecked);
    }
    Pages->addTab(CLBoxExt, QStringLiteral("Erweiterung"));
    lbStatus = new QLabel(this);
    OkBtn = new QPushButton(QStringLiteral("OK"), this);
    OkBtn->setDefault(true);
    Cancelbtn = new QPushButton(QStringLiteral("Abbruch"), this);

    auto *folder = new QHBoxLayout;
    auto *folderLabel = new QLabel(QStringLiteral("&Verzeichnis:"), this);
    folderLabel->setBuddy(ExportDir);
    folder->addWidget(folderLabel);
    folder->addWidget(ExportDir, 1);
    folder->addWidget(ExportDirButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lbStatus, 1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(Cancelbtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(folder);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    resize(520, 300);

    connect(ExportDir, &QLineEdit::textChanged, this, &TfrmCopyFile::ExportDirChange);
    connect(ExportDirButton, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Exportverzeichnis auswählen"),
                                                                 ExportDir->text());
        // A cancelled chooser returns an empty string and keeps the old path. setText() triggers
        // ExportDirChange, which updates OK.
        if (!folder.isEmpty())
            ExportDir->setText(folder);
    });
    connect(CLBoxExt, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) { CLBoxExtClickCheck(CLBoxExt->row(item)); });
    for (QRadioButton *r : {CadCopy, CadMove, CadNo, PrgCopy, PrgMove, PrgNo})
        connect(r, &QRadioButton::toggled, this, &TfrmCopyFile::CadCopyClick);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    // The signals were connected after the widgets were filled, so both handlers run once by hand:
    // OK starts disabled for the empty folder, and the two checked buttons turn bold.
    ExportDirChange();
    CadCopyClick();
}

void TfrmCopyFile::ExportDirChange() { OkBtn->setEnabled(!ExportDir->text().trimmed().isEmpty()); }

void TfrmCopyFile::CLBoxExtClickCheck(int row)
{
    // setCheckState() below fires itemChanged again and re-enters this method; the flag makes
    // those nested calls return at once.
    if (m_checking || row < 0)
        return;
    m_checking = true;
    QListWidgetItem *changed = CLBoxExt->item(row);
    if (changed->checkState() == Qt::Checked) {
        // ".*" stands for all; a single extension replaces it.
        for (int i = 0; i < CLBoxExt->count(); ++i) {
            // True when exactly one of the two is row 0. Checking row 0 clears every other row;
            // checking row 3 clears row 0 alone, so several extensions can stay checked together.
            if ((row == 0) != (i == 0))
                CLBoxExt->item(i)->setCheckState(Qt::Unchecked);
        }
    } else if (row != 0) {
        CLBoxExt->item(0)->setCheckState(Qt::Unchecked);
    }
    m_checking = false;
}

// A change fires toggled for the button switched off and for the one switched on. Each call
// restyles all six from their checked state, so the order does not matter.
void TfrmCopyFile::CadCopyClick()
{
    for (QRadioButton *r : {CadCopy, CadMove, CadNo, PrgCopy, PrgMove, PrgNo}) {
        QFont f = r->font();
        f.setBold(r->isChecked());
        r->setFont(f);
    }
}

CopyOptions TfrmCopyFile::options() const
{
    CopyOptions o;
    // cleanPath() drops a trailing slash, so exactly one is added: "/daten/alt/../neu/" becomes
    // "/daten/neu/", and the root stays "/". A blank text would also give "/", but OK is disabled
    // for it.
    QString target = QDir::cleanPath(ExportDir->text().trimmed());
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    o.target = target;
    // With no other button checked, the files fall back to Copy and the programs to Ignore, the
    // same as the dialog's starting choice.
    o.files = CadMove->isChecked() ? FileAction::Move : CadNo->isChecked() ? FileAction::Ignore : FileAction::Copy;
    o.programs = PrgCopy->isChecked() ? FileAction::Copy : PrgMove->isChecked() ? FileAction::Move : FileAction::Ignore;
    o.extensions.clear();
    for (int i = 0; i < CLBoxExt->count(); ++i) {
        if (CLBoxExt->item(i)->checkState() == Qt::Checked)
            o.extensions << CLBoxExt->item(i)->text();
    }
    return o;
}

// --- Dateiliste -----------------------------------------------------------------------------

TfrmDBFileCopyDlg::TfrmDBFileCopyDlg(const QStringList &files, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dateiliste"));
    CopyListBox = new QListWidget(this);
    CopyListBox->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *all = new QAction(QStringLiteral("Alle markieren"), CopyListBox);
    auto *remove = new QAction(QStringLiteral("Markierte Dateien löschen"), CopyListBox);
    CopyListBox->addAction(all);
    CopyListBox->addAction(remove);
    // The list shows names without their folder, so all files must lie in the same one:
    // "/daten/teil.nc" sets the path to "/daten/" and shows "teil.nc", and files() joins the two
    // again.
    if (!files.isEmpty())
        DateiPfad = QFileInfo(files.first()).path() + QLatin1Char('/');
    for (const QString &file : files) {
        auto *item = new QListWidgetItem(QFileInfo(file).fileName(), CopyListBox);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Dateien zum Kopieren auswählen:"), this));
    layout->addWidget(CopyListBox, 1);
    layout->addLayout(buttons);
    resize(420, 320);
    connect(all, &QAction::triggered, this, &TfrmDBFileCopyDlg::Allemarkieren1Click);
    connect(remove, &QAction::triggered, this, &TfrmDBFileCopyDlg::MarkierteDateienlschen1Click);
    connect(CopyListBox, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { CopyListBoxDblClick(CopyListBox->row(item)); });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TfrmDBFileCopyDlg::files() const
{
    QStringList out;
    for (int i = 0; i < CopyListBox->count(); ++i) {
        if (CopyListBox->item(i)->checkState() == Qt::Checked)
            out << DateiPfad + CopyListBox->item(i)->text();
    }
    return out;
}

void TfrmDBFileCopyDlg::CopyListBoxDblClick(int row)
{
    if (row < 0)
        return;
    // suffix() is the part after the last dot, and the comparison is case-sensitive: a double
    // click on "a.dxf" checks "b.dxf" and unchecks "c.DXF" and "d.dxf.bak". Earlier check marks
    // are replaced.
    const QString ext = QFileInfo(CopyListBox->item(row)->text()).suffix();
    for (int i = 0; i < CopyListBox->count(); ++i)
        CopyListBox->item(i)->setCheckState(QFileInfo(CopyListBox->item(i)->text()).suffix() == ext ? Qt::Checked : Qt::Unchecked);
}

void TfrmDBFileCopyDlg::Allemarkieren1Click()
{
    for (int i = 0; i < CopyListBox->count(); ++i)
        CopyListBox->item(i)->setCheckState(Qt::Checked);
}

void TfrmDBFileCopyDlg::MarkierteDateienlschen1Click()
{
    // Runs from the end because takeItem() moves later rows up; going forward would skip the row
    // after each removed one. takeItem() gives up ownership, hence the delete. Only list entries
    // go, not files on disk, and the remaining ones are unchecked, so files() is empty until
    // something is checked again.
    for (int i = CopyListBox->count() - 1; i >= 0; --i) {
        if (CopyListBox->item(i)->checkState() == Qt::Checked)
            delete CopyListBox->takeItem(i);
    }
}

} // namespace zk::filecopy
