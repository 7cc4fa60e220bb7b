/*
 * Lets the user pick one table from a list and leaves its name in OpenFileName. Each show rebuilds
 * the state: FormShow derives SList (everything on offer) and MList (the active mask's tables)
 * from m_source, and MaskGroupClick puts one of them into the list box. Selecting a row stores its
 * name and enables OK. Accepting and rejecting both pass through done, which empties the two lists
 * again. The source has to be set before the dialog is shown, because FormShow is where its tables
 * are copied.
 */
#include "masks/wiring/OpenDbDlg.h"

#include "platform/fs/CaseLookup.h"
#include "platform/text/TextFile.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

bool containsText(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

void removeText(QStringList &list, const QString &text)
{
    list.removeIf([&text](const QString &s) { return s.compare(text, Qt::CaseInsensitive) == 0; });
}

} // namespace

// Scans the file once, with inSection telling whether the current line belongs to a wanted
// section. Duplicates are checked against everything gathered so far, so the first spelling wins:
// "Artikel" followed by "ARTIKEL" leaves "Artikel".
void ReadMaskSection(const QString &maskIniFile, const QString &name, QStringList &list)
{
    // Cleared before the read, so an unreadable file leaves an empty list and a list filled by an
    // earlier call can be passed again, as FormShow does with MList.
    list.clear();
    const std::optional<QStringList> lines = zk::text::readTextLines(zk::fs::resolveCase(maskIniFile));
    if (!lines)
        return;
    // No closing bracket is appended, which makes the match a prefix: the name Hide gives "[HIDE",
    // and both "[Hide]" and "[HideOld]" open the section.
    const QString head = QLatin1Char('[') + name.toUpper();
    bool inSection = false;
    for (const QString &line : *lines) {
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.toUpper().startsWith(head);
            continue;
        }
        // A bracket further into the line ends a section but cannot open one, so an indented "
        // [Hide]" closes the section before it and the lines below it are skipped.
        if (line.contains(QLatin1Char('['))) {
            inSection = false;
            continue;
        }
        if (!inSection)
            continue;
        const QString entry = line.trimmed();
        if (!entry.isEmpty() && !containsText(list, entry))
            list << entry;
    }
}

TfrmOpenDB::TfrmOpenDB(const QString &databaseFolder, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpenDB"));
    // The caption keeps the folder of the dialog's creation.
    setWindowTitle(QStringLiteral("Tabelle öffnen \"") + databaseFolder + QLatin1Char('"'));
    setToolTip(databaseFolder);
    resize(330, 460);

    TableLabel = new QLabel(QStringLiteral("Tabelle:"), this);
    TableListBox = new QListWidget(this);
    TableListBox->setObjectName(QStringLiteral("TableListBox"));
    TableListBox->setSortingEnabled(true);
    TableListBox->installEventFilter(this);
    Eingabe = new QLabel(this);
    Eingabe->setObjectName(QStringLiteral("Eingabe"));

    MaskGroup = new QGroupBox(QStringLiteral(" Anzeige "), this);
    MaskGroup->setObjectName(QStringLiteral("MaskGroup"));
    MaskGroupAll = new QRadioButton(QStringLiteral("Alle"), MaskGroup);
    MaskGroupByMask = new QRadioButton(QStringLiteral("nach Maskentyp"), MaskGroup);
    // Checked before the signals are connected, so MaskGroupClick does not run while the dialog is
    // still being built.
    MaskGroupAll->setChecked(true);
    MaskGroupByMask->setEnabled(false);
    auto *groupLayout = new QHBoxLayout(MaskGroup);
    groupLayout->addWidget(MaskGroupAll);
    groupLayout->addWidget(MaskGroupByMask);

    dxBarNewMask = new QPushButton(QStringLiteral("in neue Maske"), this);
    dxBarNewMask->setObjectName(QStringLiteral("dxBarNewMask"));
    dxBarNewMask->setEnabled(false);
    OKBtn = new QPushButton(QStringLiteral(" &OK       "), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("&Abbruch"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // nothing chosen yet
    OKBtn->setEnabled(false);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them. With this off, Enter in the list box is decided by eventFilter alone.
    OKBtn->setAutoDefault(false);
    CancelBtn->setAutoDefault(false);
    dxBarNewMask->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(TableLabel);
    top->addStretch(1);
    top->addWidget(Eingabe);
    layout->addLayout(top);
    layout->addWidget(TableListBox, 1);
    layout->addWidget(MaskGroup);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(dxBarNewMask);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    // The two radio buttons share a parent and exclude each other, so choosing either one toggles
    // MaskGroupAll, and this single connection covers both directions.
    connect(MaskGroupAll, &QRadioButton::toggled, this, [this] { MaskGroupClick(); });
    connect(TableListBox, &QListWidget::itemSelectionChanged, this, &TfrmOpenDB::TableListBoxClick);
    connect(TableListBox, &QListWidget::itemDoubleClicked, this, &TfrmOpenDB::TableListBoxDblClick);
    connect(dxBarNewMask, &QPushButton::clicked, this, &TfrmOpenDB::dxBarNewMaskClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmOpenDB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmOpenDB::FormShow()
{
    Eingabe->clear();
    TableListBox->clear();
    OpenFileName.clear();
    MList.clear();
    SList = m_source.tables;
    OKBtn->setEnabled(false);
    dxBarNewMask->setEnabled(false);
    // The tooltip doubles as the store for the remembered mask file, which dxBarNewMaskClick reads
    // back. Emptying it drops the file left from the last show.
    dxBarNewMask->setToolTip(QString());
    // the engine's own tables
    SList.removeIf([](const QString &t) { return t.contains(QLatin1Char('$')); });
    // tables hidden from every mask, and those of the active mask
    MaskGroupByMask->setEnabled(false);
    if (!m_source.activeMaskFile.isEmpty() && !m_source.maskIniFile.isEmpty()
        && QFileInfo::exists(zk::fs::resolveCase(m_source.maskIniFile))) {
        // MList is only scratch space here; the second ReadMaskSection call clears it and refills
        // it with the mask's tables.
        ReadMaskSection(m_source.maskIniFile, QStringLiteral("Hide"), MList);
        for (const QString &hidden : std::as_const(MList))
            removeText(SList, hidden);
        // The section is looked up by file name without the folder: an active mask
        // masks/Artikel.dbm matches lines beginning with "[ARTIKEL.DBM".
        ReadMaskSection(m_source.maskIniFile, QFileInfo(m_source.activeMaskFile).fileName(), MList);
        // A hidden table is never offered, not even for its mask.
        QStringList hidden;
        ReadMaskSection(m_source.maskIniFile, QStringLiteral("Hide"), hidden);
        for (const QString &h : std::as_const(hidden))
            removeText(MList, h);
        MaskGroupByMask->setEnabled(!MList.isEmpty());
    }
    for (QString &t : SList)
        t = t.toUpper();
    if (MaskGroupByMask->isEnabled())
        MaskGroupByMask->setChecked(true);
    else
        MaskGroupAll->setChecked(true);
    // setChecked emits toggled only when the state changes. If the right button is still checked
    // from the last show no signal comes, and without this call the list box would stay empty.
    MaskGroupClick();
    TableListBox->setFocus();
}

// Refilling the list box loses the selection, so OpenFileName and the OK button are reset with it.
// Otherwise OK could return a table that is no longer selected.
void TfrmOpenDB::MaskGroupClick()
{
    TableListBox->clear();
    const QStringList &shown = MaskGroupByMask->isChecked() ? MList : SList;
    // MList still has the spelling of the file, so the upper-casing is done here for either list.
    // OpenFileName is taken from the item text and is therefore upper case too.
    for (const QString &t : shown)
        TableListBox->addItem(t.toUpper());
    OKBtn->setEnabled(false);
    OpenFileName.clear();
}

void TfrmOpenDB::TableListBoxClick()
{
    QListWidgetItem *item = TableListBox->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString table = item->text();
    // The callback is optional; calling an empty std::function would throw.
    const QString mask = m_source.rememberedMask ? m_source.rememberedMask(table) : QString();
    dxBarNewMask->setEnabled(!mask.isEmpty());
    dxBarNewMask->setToolTip(mask);
    OpenFileName = table;
    OKBtn->setEnabled(true);
}

void TfrmOpenDB::TableListBoxDblClick()
{
    QListWidgetItem *item = TableListBox->currentItem();
    if (!item)
        return;
    // Takes the name from the item itself, so the result does not depend on TableListBoxClick
    // having run first.
    OpenFileName = item->text();
    accept();
}

void TfrmOpenDB::dxBarNewMaskClick()
{
    const QString mask = dxBarNewMask->toolTip();
    if (mask.isEmpty())
        return;
    // Runs before accept, so the new mask is built while the dialog is still open.
    if (m_source.newMask)
        m_source.newMask(mask);
    accept();
}

// OpenFileName is not cleared here, because the caller reads it after the close. It also survives
// a cancel, so the dialog result has to be checked before the name is used.
void TfrmOpenDB::done(int result)
{
    // the lists go with the dialog's close; the dialog stays
    QDialog::done(result);
    SList.clear();
    MList.clear();
}

bool TfrmOpenDB::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != TableListBox)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is consumed even while OK is disabled, so it does not travel on to the list
            // box.
            if (OKBtn->isEnabled())
                accept();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            Eingabe->clear();
            return false;
        case Qt::Key_Backspace:
            // chopped must not be asked for more characters than the text has, hence 0 for an
            // empty text.
            Eingabe->setText(Eingabe->text().chopped(qMin<qsizetype>(1, Eingabe->text().size())));
            return false;
        default:
            // Control characters, such as those from Ctrl combinations, are not printable and stay
            // out of the text. Returning false afterwards lets the list box run its own keyboard
            // search on the same key.
            if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
                LastChar = key->text().at(0).toUpper();
                Eingabe->setText(Eingabe->text() + LastChar);
            }
            return false;
        }
    }
    if (event->type() == QEvent::KeyRelease) {
        // A typed text the selected table does not hold starts the type-ahead anew.
        QListWidgetItem *item = TableListBox->currentItem();
        // Checked on release because the list box has moved its current item by then. With ARTIKEL
        // current, "AR" stays; a further X makes "ARX", which the item does not contain, so the
        // text restarts as "X".
        if (!LastChar.isNull() && !Eingabe->text().isEmpty()
            && (!item || !item->text().contains(Eingabe->text(), Qt::CaseInsensitive)))
            Eingabe->setText(LastChar);
    }
    return QDialog::eventFilter(watched, event);
}
