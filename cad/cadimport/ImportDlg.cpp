/*
 * Shows the import window: file choice with preview, two mapping pages and the save step. Choosing
 * a file opens it in the DWGinfo control and fills the layer and attribute lists; the user pairs
 * entries into ImportLayer and ImportList, and OKClick checks the target, runs import() and then
 * hands the mapped values to the record. The list widgets are the working state: mappings are read
 * back from their texts. One control serves both the template and the drawing, so showEvent reads
 * and closes the template before a file is chosen. Record, paths and converter all come from the
 * ImportEnvironment.
 */
#include "ImportDlg.h"

#include "CadImport.h"

#include <platform/fs/FileAccess.h>
#include <platform/ini/IniFile.h>
#include <platform/ui/Dialogs.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace zk::cadimport {

namespace {

const QString kImport = QStringLiteral("Import");

// Mappings and lists are passed on to the CadImport functions in this form, in the order shown.
QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Puts the caption in row 0 and the list in row 1 of the column; the grid's page becomes the
// parent of both.
QListWidget *titled(QGridLayout *grid, int column, const QString &title)
{
    grid->addWidget(new QLabel(title), 0, column);
    auto *list = new QListWidget;
    grid->addWidget(list, 1, column);
    return list;
}

// The filter box's entries and the file masks each stands for.
const struct
{
    const char *caption;
    // Masks are parted by a blank, at which the constructor splits them; the row index is also the
    // index in FilterBox.
    const char *masks;
} kFilters[] = {{"AutoCAD *.dwg,*.bak,*.dxf", "*.dwg *.bak *.dxf"},
                {"AutoCAD *.DWG", "*.dwg"},
                {"AutoCAD *.DXF", "*.dxf"},
                {"AutoCAD Backup *.bak", "*.bak"}};

} // namespace

// Builds all widgets and connects them, but reads neither INI, record nor template; that waits for
// the first showEvent.
TfrmCadImport::TfrmCadImport(ImportEnvironment env, QWidget *parent) : QDialog(parent), m_env(std::move(env))
{
    setWindowTitle(QStringLiteral("Zeichnung Importieren"));
    resize(900, 620);
    auto *layout = new QVBoxLayout(this);
    Pages = new QTabWidget;
    layout->addWidget(Pages);

    // "Dateiname"
    auto *filePage = new QWidget;
    auto *fileGrid = new QGridLayout(filePage);
    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_folders->setRootPath(QDir::rootPath());
    FolderList = new QTreeView;
    FolderList->setModel(m_folders);
    // Keeps only the name column of the folder tree.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        FolderList->hideColumn(c);
    FolderList->setHeaderHidden(true);
    m_files = new QFileSystemModel(this);
    m_files->setFilter(QDir::Files);
    // Files that do not match the filter are hidden instead of shown greyed out.
    m_files->setNameFilterDisables(false);
    m_files->setRootPath(QDir::currentPath());
    FileList = new QListView;
    FileList->setModel(m_files);
    FilterBox = new QComboBox;
    for (const auto &f : kFilters)
        FilterBox->addItem(QString::fromLatin1(f.caption));
    fileGrid->addWidget(FolderList, 0, 0);
    fileGrid->addWidget(FileList, 0, 1);
    fileGrid->addWidget(FilterBox, 1, 1);
    DWGinfo = new drawing::DWGinfo;
    DWGinfo->setMinimumSize(260, 220);
    fileGrid->addWidget(DWGinfo, 0, 2);
    auto *form = new QFormLayout;
    ImportFile = new QLineEdit;
    ImportFile->setReadOnly(true);
    form->addRow(QStringLiteral("Importdatei:"), ImportFile);
    ExportFile = new QLineEdit;
    ExportFile->setToolTip(m_env.basePath);
    ExportBrowse = new QToolButton;
    ExportBrowse->setText(QStringLiteral("..."));
    auto *exportRow = new QHBoxLayout;
    exportRow->addWidget(ExportFile);
    exportRow->addWidget(ExportBrowse);
    form->addRow(QStringLiteral("Speichern als:"), exportRow);
    Dwgkonvert = new QCheckBox(QStringLiteral("In .DWG Konvertieren"));
    form->addRow(Dwgkonvert);
    Option = new QComboBox;
    // The position in this list is the version number given to saveDrawing, in the numbering that
    // versionLabel uses for 0 to 7. Reordering it would save in another format than the one shown.
    Option->addItems({"AutoCAD 2.5", "AutoCAD 2.6", "AutoCAD 9", "AutoCAD 10", "AutoCAD 11 / 12", "AutoCAD 13",
                      "AutoCAD 14", "AutoCAD 15 / 16"});
    Option->setCurrentIndex(-1);
    Option->setEnabled(false);
    form->addRow(QStringLiteral("Format:"), Option);
    VersionLabel = new QLabel;
    VersionLabel->hide();
    form->addRow(VersionLabel);
    fileGrid->addLayout(form, 1, 0, 1, 1);
    fileGrid->setColumnStretch(0, 1);
    fileGrid->setColumnStretch(1, 1);
    fileGrid->setColumnStretch(2, 2);
    Pages->addTab(filePage, QStringLiteral("Dateiname"));

    // The two mapping pages: a left and a right list, the add button and the mapping.
    const auto mappingPage = [this](const QString &caption, const QString &left, const QString &right,
                                    const QString &hint, QListWidget *&leftList, QListWidget *&rightList,
                                    QPushButton *&add, QListWidget *&mapping) {
        // The list and button pointers come in by reference, so this one function fills the
        // members of both pages.
        auto *page = new QWidget;
        auto *grid = new QGridLayout(page);
        leftList = titled(grid, 0, left);
        rightList = titled(grid, 1, right);
        add = new QPushButton(QStringLiteral(">>"));
        grid->addWidget(add, 1, 2);
        mapping = titled(grid, 3, QStringLiteral("Verknüpfung:"));
        // The tooltip is more than a hint: SaveClick passes it to saveProfile as the profile kind.
        // It has to stay "Attrib" or "Layer", the kinds the loading functions look for.
        mapping->setToolTip(hint);
        Pages->addTab(page, caption);
    };
    // The order of the pages matters: SaveClick and LoadClick take index 2 for the layer page, and
    // updateButtons takes index 0 for the file page.
    mappingPage(QStringLiteral("Attributenoption"), QStringLiteral("Zeichnungs Attribute:"),
                QStringLiteral("Masken Felder:"), QStringLiteral("Attrib"), AttribList, FelderList, AddAttrib,
                ImportList);
    mappingPage(QStringLiteral("Layeroption"), QStringLiteral("Layer von Dateivorlage:"),
                QStringLiteral("Zeichnungs Layer"), QStringLiteral("Layer"), VorlageLayer, CADLayer, AddLayer,
                ImportLayer);

    auto *buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Speichern"));
    LoadBtn = new QPushButton(QStringLiteral("Laden"));
    OKBtn = new QPushButton(QStringLiteral("&OK"));
    CancelBtn = new QPushButton(QStringLiteral("A&bbruch"));
    buttons->addWidget(SaveBtn);
    buttons->addWidget(LoadBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    OKBtn->setEnabled(false);

    connect(FolderList, &QTreeView::clicked, this,
            [this](const QModelIndex &i) { setFolder(m_folders->filePath(i)); });
    connect(FileList, &QListView::clicked, this, [this](const QModelIndex &i) { chooseFile(m_files->filePath(i)); });
    connect(FilterBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_files->setNameFilters(QString::fromLatin1(kFilters[i].masks).split(QLatin1Char(' ')));
    });
    // FilterBox has taken its first entry before the signal was connected, so the matching masks
    // are set here by hand.
    m_files->setNameFilters(QString::fromLatin1(kFilters[0].masks).split(QLatin1Char(' ')));
    connect(Dwgkonvert, &QCheckBox::clicked, this, &TfrmCadImport::DwgkonvertClick);
    connect(ExportFile, &QLineEdit::textChanged, this, &TfrmCadImport::exportFileChanged);
    connect(ExportBrowse, &QToolButton::clicked, this, &TfrmCadImport::browseExport);
    connect(AddAttrib, &QPushButton::clicked, this, &TfrmCadImport::AddAttribClick);
    connect(AddLayer, &QPushButton::clicked, this, &TfrmCadImport::AddLayerClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TfrmCadImport::SaveClick);
    connect(LoadBtn, &QPushButton::clicked, this, &TfrmCadImport::LoadClick);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmCadImport::OKClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Pages, &QTabWidget::currentChanged, this, &TfrmCadImport::updateButtons);
    // Selecting a row on either side can complete a pair, so each of the four source lists has the
    // buttons checked again.
    for (QListWidget *l : {AttribList, FelderList, VorlageLayer, CADLayer})
        connect(l, &QListWidget::currentRowChanged, this, &TfrmCadImport::updateButtons);
    // Lets the Delete key remove a mapping; see eventFilter.
    for (QListWidget *l : {ImportList, ImportLayer})
        l->installEventFilter(this);
    // A click on the preview does nothing until a file is chosen or when no viewer was given.
    connect(DWGinfo, &drawing::DWGinfo::OnClick, this, [this] {
        if (m_env.openViewer && !ImportFile->text().isEmpty())
            m_env.openViewer(ImportFile->text());
    });
    DWGinfo->setDwgWriter(m_env.dwgWriter);
    // Brings the buttons to their first state: on the file page the profile buttons are hidden.
    updateButtons();
}

TfrmCadImport::~TfrmCadImport() = default;

// The root of the file model is the one place where the current folder is kept.
QString TfrmCadImport::folder() const
{
    return m_files->rootPath();
}

void TfrmCadImport::setFolder(const QString &folder)
{
    FolderList->setCurrentIndex(m_folders->index(folder));
    // setRootPath makes the model watch the folder and returns its index, which the list needs to
    // show that folder's contents.
    FileList->setRootIndex(m_files->setRootPath(folder));
}

void TfrmCadImport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The setup runs once. A second show would add the fields and template layers to the lists
    // again.
    if (m_shown)
        return;
    m_shown = true;
    Pages->setCurrentIndex(0);
    DWGinfo->setBackgroundBlack(m_env.backgroundBlack);
    const ini::IniFile ini(m_env.userIni);
    const QString last = ini.readString(kImport, QStringLiteral("LastPfad"));
    // A remembered folder that no longer exists is passed over, and the current one stays.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        setFolder(last);
    if (m_env.record) {
        // While the record is being inserted the target name cannot be typed over, as it comes
        // from the record's index value.
        ExportFile->setReadOnly(m_env.record->isInserting());
        FelderList->addItems(m_env.record->emptyFields());
    }
    DWGinfo->setRightMouseMenu(false);
    DWGinfo->Close();
    TemplateLayers t;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // When the template cannot be read VorlageLayer stays empty, so AddLayer is never enabled.
    // Colours and line types are kept for import(), which applies them together with the mapping.
    if (readTemplate(*DWGinfo, m_env.templateFile, t)) {
        VorlageLayer->addItems(t.names);
        LayerColor = t.colors;
        LineTyp = t.lineTypes;
    }
    QGuiApplication::restoreOverrideCursor();
}

// Opens the file in the preview control and rebuilds what depends on it. The order counts:
// ImportFile must hold the new path before DwgkonvertClick works out the target from it.
void TfrmCadImport::chooseFile(const QString &path)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    DWGinfo->setRightMouseMenu(false);
    const bool open = DWGinfo->Open(path, true);
    if (open) {
        CADLayer->clear();
        // The old pairs name layers of the drawing shown before.
        ImportLayer->clear();
        const bool dxf = QFileInfo(path).suffix().toUpper() == QLatin1String("DXF");
        // The version label is for DWG and .bak files; a DXF hides it.
        VersionLabel->setVisible(!dxf);
        if (!dxf)
            VersionLabel->setText(versionLabel(path, DWGinfo->GetDWGVersion(path)));
        CADLayer->addItems(layerNames(*DWGinfo));
    }
    ImportFile->setText(path);
    DwgkonvertClick();
    if (open) {
        ExportFile->setText(targetFile(m_env.basePath, path, Dwgkonvert->isChecked()));
        AttribList->clear();
        // Attribute pairs go with the old attribute list, whose tags they name.
        ImportList->clear();
        AttribList->addItems(attributeEntries(*DWGinfo));
        DWGinfo->DisplayAndWait();
    }
    QGuiApplication::restoreOverrideCursor();
    updateButtons();
}

// Works out the target name anew from the base path, replacing what stood in ExportFile. With base
// "/r/4711" and source "a.dxf", checking the box gives "/r/4711.DWG" and clearing it gives
// "/r/4711.dxf".
void TfrmCadImport::DwgkonvertClick()
{
    Option->setEnabled(Dwgkonvert->isEnabled() && Dwgkonvert->isChecked());
    if (Dwgkonvert->isChecked()) {
        // Entry 6, "AutoCAD 14", is the preset only while nothing is chosen; an earlier choice
        // survives switching the box off and on.
        if (Option->currentIndex() < 0)
            Option->setCurrentIndex(6);
        ExportFile->setText(targetFile(m_env.basePath, ImportFile->text(), true));
    } else if (!ImportFile->text().isEmpty()) {
        ExportFile->setText(targetFile(m_env.basePath, ImportFile->text(), false));
    }
}

// Runs for typed text and for setText alike. Red marks a target that is already there, the case in
// which OKClick asks before overwriting; other names get the window's normal text colour back.
void TfrmCadImport::exportFileChanged()
{
    const QString text = ExportFile->text();
    QPalette p = ExportFile->palette();
    const bool readable = !text.isEmpty() && fs::fileAccessCode(text) == fs::AccessOk;
    p.setColor(QPalette::Text, readable ? QColor(Qt::red) : palette().color(QPalette::Text));
    ExportFile->setPalette(p);
    updateButtons();
}

void TfrmCadImport::browseExport()
{
    // The filter follows the current extension: "/r/4711.dwg" gives "AutoCad *.dwg (*.dwg)", and a
    // name without one gives "*.*".
    const QString ext = QFileInfo(ExportFile->text()).suffix();
    const QString filter = QStringLiteral("AutoCad *.%1 (*.%1)").arg(ext.isEmpty() ? QStringLiteral("*") : ext);
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), ExportFile->text(), filter);
    // A cancelled file dialog returns an empty text, and the old target stays.
    if (!chosen.isEmpty())
        ExportFile->setText(chosen);
}

// The one place that derives button states from the widgets. Safe to call at any time after
// construction, since it only reads the current rows, page and target name.
void TfrmCadImport::updateButtons()
{
    OKBtn->setEnabled(!ExportFile->text().isEmpty());
    const bool profiles = Pages->currentIndex() > 0;
    SaveBtn->setVisible(profiles);
    LoadBtn->setVisible(profiles);
    AddAttrib->setEnabled(FelderList->currentRow() >= 0 && AttribList->currentRow() >= 0);
    AddLayer->setEnabled(VorlageLayer->currentRow() >= 0 && CADLayer->currentRow() >= 0);
}

void TfrmCadImport::AddAttribClick()
{
    // currentItem() is null without a current row, so both sides are checked before they are used.
    if (FelderList->currentRow() < 0 || AttribList->currentRow() < 0)
        return;
    // The attribute list shows "NAME=Bolt"; the mapping keeps only the tag, so with the field
    // "Title" it becomes "Title=NAME". fieldValues finds the value again by that tag.
    const QString tag = AttribList->currentItem()->text().section(QLatin1Char('='), 0, 0);
    ImportList->addItem(FelderList->currentItem()->text() + QLatin1Char('=') + tag);
}

void TfrmCadImport::AddLayerClick()
{
    if (VorlageLayer->currentRow() < 0 || CADLayer->currentRow() < 0)
        return;
    // The template's layer stands on the left and the drawing's on the right, as applyLayerMapping
    // expects.
    ImportLayer->addItem(VorlageLayer->currentItem()->text() + QLatin1Char('=') + CADLayer->currentItem()->text());
}

bool TfrmCadImport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (auto *list = qobject_cast<QListWidget *>(watched); list && list->currentRow() >= 0) {
            // takeItem hands the item over to the caller, so it has to be deleted here.
            delete list->takeItem(list->currentRow());
            // The key is used up and goes no further to the list.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmCadImport::SaveClick()
{
    const bool layers = Pages->currentIndex() == 2;
    const auto name = ui::dialogs().input(this, QStringLiteral("Einstellungen Speichern unter:"),
                                          QStringLiteral("Profilname:"), QString(), ui::Echo::Normal);
    // A cancelled input gives no name at all; that and a blank name both end without a message.
    if (!name || name->trimmed().isEmpty())
        return;
    ini::IniFile ini(m_env.userIni);
    QListWidget *list = layers ? ImportLayer : ImportList;
    // save() is called only when each entry was accepted, so a refused name is reported without
    // writing the file here.
    if (!saveProfile(ini, list->toolTip(), *name, texts(list)) || !ini.save())
        ui::error(this, QStringLiteral("Das Profil \"%1\" konnte nicht in \"%2\" gespeichert werden!")
                            .arg(name->toUpper(), m_env.userIni));
}

void TfrmCadImport::LoadClick()
{
    const bool layers = Pages->currentIndex() == 2;
    const auto name = ui::dialogs().input(this, QStringLiteral("Einstellungen Laden:"), QStringLiteral("Profilname:"),
                                          QString(), ui::Echo::Normal);
    if (!name)
        return;
    const ini::IniFile ini(m_env.userIni);
    // Loaded entries are added to the mapping already there. Only those that fit the lists now
    // shown come back, so a drawing must be chosen first for anything to load.
    if (layers)
        ImportLayer->addItems(loadLayerProfile(ini, *name, texts(CADLayer), texts(VorlageLayer)));
    else
        ImportList->addItems(loadAttribProfile(ini, *name, texts(AttribList), texts(FelderList)));
}

// Settles the target and its state before import() runs, because import() overwrites without
// asking. Record fields are filled last, once the file is written.
void TfrmCadImport::OKClick()
{
    {
        ini::IniFile ini(m_env.userIni);
        // The folder is remembered even if the import is then refused or fails. A failure to store
        // it is ignored, as it costs only the convenience next time.
        if (ini.writeString(kImport, QStringLiteral("LastPfad"), folder()))
            (void)ini.save();
    }
    const bool mapped = ImportLayer->count() > 0;
    // A plain file copy cannot carry renamed layers; they exist only in the open drawing, which
    // has to be saved anew.
    if (mapped)
        Dwgkonvert->setChecked(true);
    const bool converting = Dwgkonvert->isChecked();
    const bool haveWriter = !m_env.dwgWriter.program.isEmpty();
    // Without a DWG writer the converted drawing is written as DXF beside the target.
    const QString target = converting ? savedFileName(ExportFile->text(), haveWriter) : ExportFile->text();
    // The check is made on the file that will really be written: for "/r/4711.DWG" without a
    // writer that is "/r/4711.DXF".
    const int access = fs::fileAccessCode(target);
    if (access == fs::AccessOk) {
        if (ui::dialogs().ask(this, ui::Icon::Warning,
                              QStringLiteral("Datei %1 ist bereits vorhanden. Soll es überschrieben werden?").arg(target),
                              QString(), ui::Button::Yes | ui::Button::No, ui::Button::No)
            != ui::Button::Yes) {
            // Answering No closes the whole window as cancelled; No is also the preset answer.
            reject();
            return;
        }
    } else if (access == fs::FileInUse) {
        ui::error(this, QStringLiteral("Achtung, Datei kann nicht Importiert werden! Zieldatei ist geöffnet"));
        accept();
        return;
    }
    // Values are set only after a successful import and only while the record can take them;
    // setFieldValue reports a refused one by itself.
    if (import() && m_env.record && m_env.record->isEditing()) {
        for (const auto &[field, value] : fieldValues(texts(ImportList), texts(AttribList)))
            m_env.record->setFieldValue(field, value);
    }
    accept();
}

// Either copies the source file as it is or saves the open drawing in a new format. It reports
// success and failure itself, and the result tells OKClick whether to fill the record.
bool TfrmCadImport::import()
{
    const QString target = ExportFile->text();
    const bool converting = Dwgkonvert->isChecked();
    if (!converting) {
        const QString source = ImportFile->text();
        // Source and target may be the same file, for example when the record's own drawing is
        // chosen. Nothing is copied then, as removing the target would remove the source.
        bool ok = QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath();
        if (!ok) {
            // Copied beside the target first, so a failed copy leaves the old file whole.
            const QString part = target + QStringLiteral(".part");
            // QFile::copy does not overwrite, so a part file left from an earlier run would make
            // it fail.
            QFile::remove(part);
            ok = QFile::copy(source, part);
            if (ok) {
                // QFile::rename does not replace an existing file either, so the old target has to
                // go first.
                QFile::remove(target);
                ok = QFile::rename(part, target);
            }
            // Clears the part file after a failed copy or rename; after a successful rename there
            // is none left.
            QFile::remove(part);
        }
        if (ok)
            ui::information(this, QStringLiteral("Datei \"%1\" wurde erfolgreich kopiert.").arg(target));
        else
            ui::error(this, QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!").arg(target));
        return ok;
    }
    QString error;
    // The mapping has to be applied before saving, since the file is written from the open
    // drawing. If it fails, no file is written.
    if (ImportLayer->count() > 0) {
        TemplateLayers t;
        t.names = texts(VorlageLayer);
        t.colors = LayerColor;
        t.lineTypes = LineTyp;
        if (!applyLayerMapping(*DWGinfo, texts(ImportLayer), t, &error)) {
            ui::error(this, error);
            return false;
        }
        LayerColor.clear();
        LineTyp.clear();
    }
    // Takes the name from ExportFile unchanged, because saveDrawing switches to .DXF itself when
    // there is no writer. The message below therefore shows the returned name, not target.
    const QString saved =
        saveDrawing(*DWGinfo, target, std::max(0, Option->currentIndex()), !m_env.dwgWriter.program.isEmpty(), &error);
    if (saved.isEmpty()) {
        ui::error(this, error);
        return false;
    }
    ui::information(this, QStringLiteral("Datei \"%1\" wurde erstellt.").arg(saved));
    return true;
}

} // namespace zk::cadimport
