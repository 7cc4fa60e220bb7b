/*
 * Lets the user copy one NC program, or the drawing's CAD file, to a variant name that is still
 * free on the same or another machine. fill() must come first: it stores the machines and the
 * drawing, lists the existing variants as sources and the others as targets. Picking a machine
 * rebuilds only the targets, for that machine's folder. OkBtnClick then turns the two selected
 * buttons back into paths and copies the file with its ".TOL" companion. The radio groups are
 * replaced with each new list, so pointers to them do not outlast setSources() or setTargets().
 */
#include "manufacturing/ncprograms/ProgrammCopyDlg.h"

#include "core/widgets/RadioGroup.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// fill() puts this entry first, and OkBtnClick recognises it by index 0, not by its text.
const QString kOriginalCad = QStringLiteral("Original CAD");

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Ties the override cursor to a scope, so each set is matched by one restore on every way out.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfrmPrgCopy::TfrmPrgCopy(QWidget *parent)
    : QDialog(parent)
    , lbSourceMasch(new QLabel(QStringLiteral("Quellmaschine: "), this))
    , ProgrammDir(new QLabel(this))
    , DestPMasch(new QComboBox(this))
    , OkBtn(new QPushButton(QStringLiteral("&OK"), this))
    , CancelBtn(new QPushButton(QStringLiteral("&Abbruch"), this))
{
    setWindowTitle(QStringLiteral("Programm kopieren"));
    setObjectName(QStringLiteral("frmPrgCopy"));
    ProgrammDir->setObjectName(QStringLiteral("ProgrammDir"));
    DestPMasch->setObjectName(QStringLiteral("DestPMasch"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbSourceMasch);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("Programmverzeichnis:"), this));
    dirRow->addWidget(ProgrammDir, 1);
    layout->addLayout(dirRow);
    // An inner layout keeps the place of the source group between the fixed rows; a rebuilt group
    // would otherwise land below the buttons.
    m_sourceBox = new QVBoxLayout;
    layout->addLayout(m_sourceBox);
    auto *machineRow = new QHBoxLayout;
    machineRow->addWidget(new QLabel(QStringLiteral("Zielmaschine:"), this));
    machineRow->addWidget(DestPMasch, 1);
    layout->addLayout(machineRow);
    m_targetBox = new QVBoxLayout;
    layout->addLayout(m_targetBox);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    OkBtn->setDefault(true);
    // Both groups exist, empty, before fill() runs, and the empty target list disables OK.
    setSources({}, -1);
    setTargets({});
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex() in fill()
    // neither sets m_targetChosen nor creates a folder.
    connect(DestPMasch, &QComboBox::activated, this, [this] {
        m_targetChosen = true;
        DestPMaschCloseUp();
    });
    connect(OkBtn, &QPushButton::clicked, this, &TfrmPrgCopy::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPrgCopy::setSources(const QStringList &items, int selected)
{
    delete Quelldatei;
    Quelldatei = new RadioGroup(QStringLiteral("Quelldatei: "), items, this, 2);
    Quelldatei->setObjectName(QStringLiteral("Quelldatei"));
    Quelldatei->setItemIndex(selected);
    m_sourceBox->addWidget(Quelldatei);
}

void TfrmPrgCopy::setTargets(const QStringList &items)
{
    // The old group is destroyed at once, so this must not run from one of that group's own
    // signals.
    delete ZielDatei;
    ZielDatei = new RadioGroup(QStringLiteral("Zieldatei: "), items, this, 2);
    ZielDatei->setObjectName(QStringLiteral("ZielDatei"));
    m_targetBox->addWidget(ZielDatei);
    // The first free name is preselected. The signal is connected only afterwards, hence the
    // direct call of ZielDateiClick() to bring OK up to date.
    ZielDatei->setItemIndex(items.isEmpty() ? -1 : 0);
    connect(ZielDatei, &RadioGroup::itemIndexChanged, this, &TfrmPrgCopy::ZielDateiClick);
    ZielDateiClick();
}

void TfrmPrgCopy::fill(const QList<zk::nc::Machine> &machines, int machine, const QString &program,
                       const zk::nc::Drawing &drawing, const zk::nc::FolderExpander &expand, const QString &cadExt)
{
    m_machines = machines;
    m_drawing = drawing;
    m_expand = expand;
    m_cadExt = cadExt;
    m_targetChosen = false;
    m_programFolder = program.left(program.lastIndexOf(QLatin1Char('/')) + 1);
    DestPMasch->clear();
    for (const zk::nc::Machine &m : machines)
        DestPMasch->addItem(m.name);
    DestPMasch->setCurrentIndex(machine);
    if (machine < 0 || machine >= machines.size())
        return;
    lbSourceMasch->setText(QStringLiteral("Quellmaschine: ") + machines.at(machine).name);
    ProgrammDir->setText(QDir::toNativeSeparators(m_programFolder));
    QStringList sources{kOriginalCad};
    QStringList targets;
    int selected = -1;
    for (const zk::nc::Variant &v : zk::nc::scanVariants(m_programFolder, drawing, machines.at(machine))) {
        const QString name = fileNameOf(v.file);
        if (v.exists()) {
            // The size before the append is the index this entry will get: with "Original CAD" and
            // "4711.nc" already listed, "4711a.nc" gets 2.
            if (v.file.compare(program, Qt::CaseInsensitive) == 0)
                selected = int(sources.size());
            sources << name.toLower();
        } else {
            targets << name;
        }
    }
    // Without any existing program the CAD file is the only source and is preselected. If programs
    // exist but none matches, nothing is selected and OK asks for a source.
    if (sources.size() == 1)
        selected = 0;
    setSources(sources, selected);
    DestPrgPfad = m_programFolder;
    DestPrgFile = m_programFolder + zk::nc::programFileName(drawing, QString(), machines.at(machine));
    setTargets(targets);
}

void TfrmPrgCopy::DestPMaschCloseUp()
{
    const int m = DestPMasch->currentIndex();
    if (m < 0 || m >= m_machines.size())
        return;
    const zk::nc::Machine &machine = m_machines.at(m);
    DestPrgPfad = zk::nc::programFolder(machine, m_drawing, m_expand);
    DestPrgFile = DestPrgPfad + zk::nc::programFileName(m_drawing, QString(), machine);
    // scanVariants() reports PathNotFound for a missing folder and only FileNotFound counts as
    // free below, so without this step a machine with no folder yet would offer no target.
    if (!DestPrgPfad.isEmpty())
        QDir().mkpath(DestPrgPfad);
    QStringList targets;
    for (const zk::nc::Variant &v : zk::nc::scanVariants(DestPrgPfad, m_drawing, machine))
        if (v.access == zk::fs::FileNotFound)
            targets << fileNameOf(v.file);
    setTargets(targets);
}

void TfrmPrgCopy::ZielDateiClick()
{
    OkBtn->setEnabled(ZielDatei && ZielDatei->itemIndex() >= 0);
}

void TfrmPrgCopy::OkBtnClick()
{
    const int source = Quelldatei->itemIndex();
    const int target = ZielDatei->itemIndex();
    // OK is enabled by the target alone, so a missing source has to be caught here.
    if (source < 0) {
        zk::ui::information(this, QStringLiteral("Bitte wählen Sie eine Quelldatei aus."));
        return;
    }
    if (target < 0) {
        zk::ui::information(this, QStringLiteral("Bitte wählen Sie eine Zieldatei aus."));
        return;
    }
    QStringList failed;
    {
        // The inner block ends before the error messages, so they appear with the normal cursor.
        WaitCursor wait;
        const QString folder = m_targetChosen ? DestPrgPfad : m_programFolder;
        const QString targetName = ZielDatei->button(target)->text();
        QString from;
        if (source == 0) {
            QString cad = m_drawing.recordFolder;
            cad.replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (!cad.isEmpty() && !cad.endsWith(QLatin1Char('/')))
                cad += QLatin1Char('/');
            // The extension is appended as it stands and must bring its own dot: "4711" and ".dwg"
            // give "4711.dwg".
            from = zk::fs::localPath(cad + m_drawing.baseName + m_cadExt);
        } else {
            from = zk::fs::localPath(m_programFolder + Quelldatei->button(source)->text());
        }
        const QString to = folder + targetName;
        // The companion goes only with its program: a refused program leaves
        // no stray ".TOL" beside another one.
        const QString tol = zk::fs::localPath(zk::nc::companionFile(from));
        // The target list may be out of date by now; the copy fails if the name has been taken
        // since, and the existing file stays untouched. A program without a companion is no
        // failure.
        if (!zk::nc::copyToNewFile(from, to))
            failed << fileNameOf(from);
        else if (zk::fs::fileAccessCode(tol) == zk::fs::AccessOk && !zk::nc::copyToNewFile(tol, zk::nc::companionFile(to)))
            failed << fileNameOf(tol);
    }
    for (const QString &name : std::as_const(failed))
        zk::ui::error(this, QStringLiteral("Programm %1 konnte nicht kopiert werden.").arg(name));
    // The dialog closes after a failed copy too, so an accepted result does not prove that a file
    // was written.
    accept();
}
