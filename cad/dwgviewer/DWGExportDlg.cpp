/*
 * Lets the user pick a DXF format, the layers to export and a target file, and keeps these choices
 * in an INI file between runs. The constructor builds the widgets, and prepare() then fills them
 * from the stored choices and the proposed file name. The file name field holds the actual target:
 * the folder list only rewrites its folder part, and OK takes the folder back out of it. The
 * caller reads the format and the layers through version() and tickedLayers() once the dialog is
 * accepted.
 */
#include "DWGExportDlg.h"

#include <core/widgets/RadioGroup.h>
#include <platform/ui/Dialogs.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace zk::cad::viewer {

namespace {
// Returns the folder with a trailing slash, so that a file name can be appended directly:
// "/out/plan.dxf" gives "/out/". A bare name such as "plan.dxf" has the path "." and gives an
// empty string.
QString folderOf(const QString &file)
{
    QString f = QFileInfo(file).path();
    if (f.isEmpty() || f == QLatin1String("."))
        return {};
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}
} // namespace

TfrmDwgExport::TfrmDwgExport(const QString &iniFile, QWidget *parent) : QDialog(parent), m_ini(iniFile)
{
    setObjectName(QStringLiteral("frmDwgExport"));
    setWindowTitle(QStringLiteral("Zeichnung DXF Export"));
    auto *layout = new QGridLayout(this);
    Option = new RadioGroup(QStringLiteral("DXF Format: "),
                            {QStringLiteral("AutoCAD 2.5"), QStringLiteral("AutoCAD 2.6"), QStringLiteral("AutoCAD 9"),
                             QStringLiteral("AutoCAD 10"), QStringLiteral("AutoCAD 11/12"), QStringLiteral("AutoCAD 13"),
                             QStringLiteral("AutoCAD 14"), QStringLiteral("AutoCAD 2000/2002")},
                            this, 3);
    // Index 7 is the last of the eight formats and also the default that readExportChoices() uses.
    Option->setItemIndex(7);
    layout->addWidget(Option, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Nur diese Layer exportieren: "), this), 1, 0, 1, 2);
    LayerListe = new QListWidget(this);
    layout->addWidget(LayerListe, 2, 0, 1, 2);
    Vorlage = new QCheckBox(QStringLiteral("Standart Exportverzeichnis"), this);
    layout->addWidget(Vorlage, 3, 0);
    ExportPath = new QComboBox(this);
    layout->addWidget(ExportPath, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Exportdatei:"), this), 4, 0);
    auto *nameRow = new QHBoxLayout;
    Exportname = new QLineEdit(this);
    auto *browse = new QToolButton(this);
    browse->setText(QStringLiteral("..."));
    nameRow->addWidget(Exportname);
    nameRow->addWidget(browse);
    layout->addLayout(nameRow, 4, 1);
    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn1 = new QPushButton(QStringLiteral("&Abbruch"), this);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons, 5, 0, 1, 2);
    OkBtn->setDefault(true);
    OkBtn->setEnabled(false);
    // activated fires only for a choice made by the user, so the setCurrentIndex() calls in
    // prepare() and OkBtnClick() don't rewrite the file name.
    connect(ExportPath, &QComboBox::activated, this, &TfrmDwgExport::ExportPathChange);
    connect(Exportname, &QLineEdit::textChanged, this, &TfrmDwgExport::ExportnameChange);
    connect(LayerListe, &QListWidget::itemDoubleClicked, this, &TfrmDwgExport::LayerListeDblClick);
    connect(browse, &QToolButton::clicked, this, &TfrmDwgExport::BrowseClick);
    connect(OkBtn, &QPushButton::clicked, this, &TfrmDwgExport::OkBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 460);
}

// Skips empty and already listed folders, ignoring case. prepare() relies on this because it
// clears the layer list but not the folder list, so a repeated call offers the same folders again.
void TfrmDwgExport::addFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    for (int i = 0; i < ExportPath->count(); ++i)
        if (ExportPath->itemText(i).compare(folder, Qt::CaseInsensitive) == 0)
            return;
    ExportPath->addItem(folder);
}

void TfrmDwgExport::prepare(const QStringList &layers, const QString &exportName)
{
    LayerListe->clear();
    const ExportChoices c = readExportChoices(m_ini, layers);
    for (const QString &l : layers) {
        // Passing the list as parent appends the item and hands its ownership to the list.
        auto *item = new QListWidgetItem(l, LayerListe);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.layers.value(l, true) ? Qt::Checked : Qt::Unchecked);
    }
    Option->setItemIndex(c.version);
    // A null name keeps the text already in the field, while an empty but non-null one clears it.
    if (!exportName.isNull())
        Exportname->setText(exportName);
    for (const QString &f : c.folders)
        addFolder(f);
    // Must run before the stored path replaces the name below, otherwise the folder of the
    // proposed file would not be offered.
    addFolder(folderOf(Exportname->text()));
    if (c.profile) {
        // The stored index isn't range-checked on reading, and addFolder() may have dropped
        // duplicates, so an index past the end becomes "nothing selected".
        ExportPath->setCurrentIndex(c.selected < ExportPath->count() ? c.selected : -1);
        // Only the folder is replaced: with the stored path "/out/", "/cad/plan.dxf" becomes
        // "/out/plan.dxf".
        Exportname->setText(c.path + QFileInfo(Exportname->text()).fileName());
        Vorlage->setChecked(true);
    }
    // textChanged stays silent when the text is the same as before, so the OK button is updated
    // explicitly.
    ExportnameChange();
}

// Keeps the result within 0 to 7 even without a selection: an index of -1 gives 0.
int TfrmDwgExport::version() const
{
    return std::clamp(Option->itemIndex(), 0, 7);
}

QSet<QString> TfrmDwgExport::tickedLayers() const
{
    QSet<QString> s;
    for (int i = 0; i < LayerListe->count(); ++i)
        if (LayerListe->item(i)->checkState() == Qt::Checked)
            s.insert(LayerListe->item(i)->text().toUpper());
    return s;
}

QString TfrmDwgExport::selectedFolder() const
{
    return ExportPath->currentIndex() >= 0 ? ExportPath->currentText() : QString();
}

void TfrmDwgExport::ExportPathChange()
{
    // Without the added slash, "/out" and "plan.dxf" would merge into "/outplan.dxf". An empty
    // folder leaves the bare file name, which OkBtnClick() refuses as not absolute.
    QString folder = ExportPath->currentText();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    Exportname->setText(folder + QFileInfo(Exportname->text()).fileName());
}

void TfrmDwgExport::ExportnameChange()
{
    // A text that ends in a slash, such as "/out/", has no file name and keeps OK disabled.
    OkBtn->setEnabled(!QFileInfo(Exportname->text()).fileName().isEmpty());
}

// Ticks the double-clicked layer alone and unticks the others, a shortcut for exporting a single
// layer.
void TfrmDwgExport::LayerListeDblClick()
{
    QListWidgetItem *clicked = LayerListe->currentItem();
    for (int i = 0; i < LayerListe->count(); ++i)
        LayerListe->item(i)->setCheckState(LayerListe->item(i) == clicked ? Qt::Checked : Qt::Unchecked);
}

void TfrmDwgExport::BrowseClick()
{
    const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Exportdatei"), Exportname->text(),
                                                   QStringLiteral("AutoCAD DXF (*.dxf)"));
    if (!f.isEmpty())
        Exportname->setText(f);
}

// Stores the choices first and checks the target afterwards, so they are kept even when the path
// is refused and the dialog stays open. A failed write is reported but doesn't stop the export; a
// relative path or a folder that can't be created does.
void TfrmDwgExport::OkBtnClick()
{
    const QString folder = folderOf(Exportname->text());
    int found = -1;
    for (int i = 0; i < ExportPath->count(); ++i)
        if (ExportPath->itemText(i).compare(folder, Qt::CaseInsensitive) == 0)
            found = i;
    if (found < 0 && !folder.isEmpty()) {
        ExportPath->addItem(folder);
        found = ExportPath->count() - 1;
    }
    // The folder has to be selected before the choices are collected, because c.selected is read
    // from the combo box.
    if (found >= 0)
        ExportPath->setCurrentIndex(found);
    ExportChoices c;
    c.version = version();
    // Unticked layers are stored too, since a layer without an entry counts as ticked on the next
    // read.
    for (int i = 0; i < LayerListe->count(); ++i)
        c.layers.insert(LayerListe->item(i)->text(), LayerListe->item(i)->checkState() == Qt::Checked);
    for (int i = 0; i < ExportPath->count(); ++i)
        c.folders << ExportPath->itemText(i);
    c.selected = ExportPath->currentIndex();
    c.path = folder;
    QString error;
    if (!writeExportChoices(m_ini, c, Vorlage->isChecked(), &error))
        ui::error(this, error);
    // On this system a valid export file is an absolute path.
    if (!QDir::isAbsolutePath(Exportname->text())) {
        ui::error(this, QStringLiteral("Ungültiger Pfad!"));
        return;
    }
    if (!QDir().mkpath(folder)) {
        ui::error(this, QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
        return;
    }
    accept();
}

} // namespace zk::cad::viewer
