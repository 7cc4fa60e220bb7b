/*
 * Runs the commands behind the mask buttons, each chosen by its tag number. wire() ties a window's
 * buttons to BtnClick, which insists on open data, asks serves(), posts a pending edit and then
 * dispatches. Search, mail, report, linked masks and CAD links are done by callbacks and parts
 * handed in from outside; serves() tells whether they are there, and the code behind it calls them
 * without testing again. Drawings and program starts combine the record's file name with the
 * program entry that the settings hold for an extension.
 */
#include "masks/buttons/MaskCommands.h"

#include "core/launch/Launch.h"
#include "core/placeholders/Placeholders.h"
#include "core/rights/Rights.h"
#include "masks/data/DataSource.h"
#include "masks/controls/MaskBtn.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/buttons/CadLink.h"
#include "masks/buttons/MaskLinks.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/Desktop.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>

namespace zk::masks {

CadLink::~CadLink() = default;

namespace {

const QString kNoDatabase = QStringLiteral("Keine Datenbank aktiv.");
const QString kDrawingLocked = QStringLiteral("Datensatz ist gesperrt! Aufruf der Zeichnung nicht möglich.");
const QString kFunctionLocked = QStringLiteral("Datensatz ist gesperrt! Funktion nicht möglich.");
const QString kNoCadProgram = QStringLiteral("Es wurde keine CAD-Programm Konfiguriert");
const QString kFileInUse =
    QStringLiteral("Datei %S ist von einem anderen User gesperrt oder von Ihnen in Bearbeitung.");

constexpr int kRightOpenInCad = 5;
constexpr int kRightRunProgram = 11;
// openDrawing sends it alone ahead of the real command when the entry asks for that; ddeCommand
// removes it from the commands built from templates.
constexpr char16_t kEscape = 27;

// The extension entry of the settings' external-program list at `index`; an
// empty entry (no program, no DDE) when the index names none.
PExtList entryAt(const MaskSettings &settings, int index)
{
    return index >= 0 && index < settings.extPrograms.size() ? settings.extPrograms.at(index) : PExtList{};
}

// Finds the extension without regard to case; the first match decides. The result is valid in both
// lists: with three extensions but two programs, a match at 2 gives -1, so callers may index
// extPrograms after testing for a negative value only.
int entryIndexOf(const MaskSettings &settings, const QString &ext)
{
    for (int i = 0; i < settings.extensions.size(); ++i)
        if (settings.extensions.at(i).compare(ext, Qt::CaseInsensitive) == 0)
            return i < settings.extPrograms.size() ? i : -1;
    return -1;
}

// The program of a command line exists: the first element of the line, found
// as a file or, without a folder, on the search path.
bool programExists(const QString &commandLine, RecordContext *context, const QString &file)
{
    const QStringList command = BuildCommand(commandLine, file, context);
    if (command.isEmpty())
        return false;
    int code = 0;
    zk::shell::resolveProgram(zk::fs::localPath(command.first()), &code);
    // Only the two "not found" codes mean a missing program; with another code, such as a file in
    // use, it still counts as present.
    return code != zk::fs::FileNotFound && code != zk::fs::PathNotFound;
}

// The variant file chosen in the linked-files tree: the focused node when it
// holds a file of the CAD extension, else the first node of the tree that
// does. Column 0 holds the file name, column 2 its extension.
QTreeWidgetItem *variantNode(QTreeWidget *tree, const QString &cadExt)
{
    // Without keyboard focus in the tree its selection does not count, and openDrawing stays with
    // the record's own file name.
    if (!tree || !tree->hasFocus() || !tree->currentItem())
        return nullptr;
    QTreeWidgetItem *node = tree->currentItem();
    // The extension is upper-cased and compared exactly, so a CAD extension ".dwg" finds a node
    // holding ".DWG" but not one holding ".dwg".
    if (node->text(2).compare(cadExt.toUpper(), Qt::CaseSensitive) == 0)
        return node;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(2) == cadExt.toUpper())
            return *it;
    return nullptr;
}

// The glyph of a program-start button: the icon of the program that the
// command line of the extension's entry names.
QIcon programGlyph(TfrmMaske &mask, const QString &ext)
{
    const MaskSettings settings = mask.host().settings();
    const int index = entryIndexOf(settings, ext);
    if (index < 0)
        return {};
    // Only the first element, the program, is of interest here, so the file is left empty.
    const QStringList command = BuildCommand(settings.extPrograms.at(index).PrgFile, QString(), &mask);
    if (command.isEmpty())
        return {};
    int code = 0;
    const QString program = zk::shell::resolveProgram(zk::fs::localPath(command.first()), &code);
    // Stricter than programExists: an icon is taken only from a program whose access code is
    // AccessOk.
    if (code != zk::fs::AccessOk)
        return {};
    // A program of the desktop has its icon in the theme under its own name.
    const QIcon themed = QIcon::fromTheme(QFileInfo(program).baseName());
    return themed.isNull() ? QFileIconProvider().icon(QFileInfo(program)) : themed;
}

QIcon square(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The drawing file's state: readable, missing, in use, anything else (a
// plain olive square). Without the icon theme the states keep their colours.
QIcon drawingGlyph(int code)
{
    switch (code) {
    case zk::fs::AccessOk:
        return QIcon::fromTheme(QStringLiteral("document-open"), square(Qt::darkGreen));
    case zk::fs::FileNotFound:
        return QIcon::fromTheme(QStringLiteral("document-new"), square(Qt::lightGray));
    case zk::fs::FileInUse:
        return QIcon::fromTheme(QStringLiteral("object-locked"), square(Qt::red));
    default:
        return square(QColor(128, 128, 0));
    }
}

// An empty folder stays empty; adding a slash would turn a relative file name into one at the
// root. Both kinds of slash count as an ending, so "D:\x\" is kept and "/prog" becomes "/prog/".
QString withSeparator(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder;
}

} // namespace

MaskCommands::MaskCommands() = default;
MaskCommands::~MaskCommands() = default;

bool MaskCommands::serves(int tag) const
{
    switch (tag) {
    case Search:
        return bool(m_search);
    case Drawing:
    case DrawingNewWindow:
        return m_cad != nullptr;
    case InsertDrawing:
        // Without an availability callback the insert function alone is enough; with one, the
        // answer can change from call to call.
        return m_insert && (!m_insertAvailable || m_insertAvailable());
    case Assign:
    case LinkedMask:
        return m_links != nullptr;
    case RunProgram:
    case WebAddress:
    case Presets:
        return true;
    case EMail:
        return bool(m_mail);
    case Report:
        return bool(m_report);
    case NcProgram:
        return m_nc != nullptr;
    default:
        // A number without a command: the button only posts a pending edit.
        return true;
    }
}

// May run more than once for a window: the handler is set each time, while the icons and the
// recordChanged connection are made only the first time, guarded by a property on the window.
void MaskCommands::wire(TfrmMaske &mask)
{
    TfrmMaske *window = &mask;
    mask.setButtonHandler(
        [this, window](TMaskBtn &button) {
            // The tag and the modifier keys are read at the moment of the click, not when the
            // window is wired.
            BtnClick(*window, button.Tag, &button, QGuiApplication::keyboardModifiers());
        },
        [this](int tag) { return serves(tag); });
    if (mask.property("zkButtonGlyphs").toBool())
        return;
    mask.setProperty("zkButtonGlyphs", true);
    // The pictures the main window shows for the same commands.
    for (TMaskBtn *button : mask.findChildren<TMaskBtn *>()) {
        switch (button->Tag) {
        case Search:
            button->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
            break;
        case EMail:
            button->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
            break;
        case Report:
            button->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
            break;
        case RunProgram:
            if (!button->ProgExt.isEmpty())
                button->setIcon(programGlyph(mask, button->ProgExt));
            break;
        default:
            break;
        }
    }
    QObject::connect(&mask, &TfrmMaske::recordChanged, &mask, [window] { updateDrawingGlyph(*window); });
    // The signal reports later changes only, so the record already shown needs this first call.
    updateDrawingGlyph(mask);
}

void MaskCommands::updateDrawingGlyph(TfrmMaske &mask)
{
    TMaskBtn *button = mask.drawingButton();
    const QString index = mask.recordFiles().IndexDatei;
    if (!button || index.isEmpty() || mask.cadFolder().isEmpty())
        return;
    // The path is plain joining, so folder "/cad/", name "A100" and extension ".dwg" give
    // "/cad/A100.dwg"; the folder has to bring its own separator.
    const int code = zk::fs::fileAccessCode(zk::fs::localPath(mask.cadFolder() + index + mask.cadExtension()));
    button->setProperty("zkDrawingState", code);
    button->setIcon(drawingGlyph(code));
}

// Entry point for buttons and for main window commands, which pass a null button. Commands that
// live on button settings (Assign, LinkedMask, RunProgram) then do nothing, and the others see
// empty extensions.
void MaskCommands::BtnClick(TfrmMaske &mask, int tag, const TMaskBtn *button, Qt::KeyboardModifiers modifiers)
{
    DataSource *data = mask.MainDataSource();
    if (!data || !data->isOpen()) {
        zk::ui::information(&mask, kNoDatabase);
        return;
    }
    // Asked again although the buttons already use serves(): the cases below use the callbacks and
    // part pointers without a test of their own, and a part may have been absent when the command
    // was triggered.
    if (!serves(tag))
        return;
    // Every command but the program start works on the posted record; a post
    // that fails (its reason shown by the dataset) ends the command.
    if (tag != RunProgram && data->isEditing()) {
        data->post();
        // Still editing after post() is the sign that it failed.
        if (data->isEditing())
            return;
    }
    // The main window's commands carry no button settings.
    const QString sectionExt = button ? button->SectionExt : QString();
    const QString progExt = button ? button->ProgExt : QString();
    switch (tag) {
    case Search:
        searchRecords(mask, modifiers);
        break;
    case Drawing:
    case DrawingNewWindow:
        openDrawing(mask, tag == DrawingNewWindow, sectionExt);
        break;
    case Assign:
        if (button)
            m_links->assign(mask, *button);
        break;
    case LinkedMask:
        if (button)
            m_links->openLinkedMask(mask, *button, modifiers);
        break;
    case InsertDrawing:
        insertDrawing(mask);
        break;
    case RunProgram:
        if (button)
            runProgram(mask, *button);
        break;
    case WebAddress:
        openWebAddress(mask, progExt);
        break;
    case EMail:
        m_mail(mask, progExt);
        break;
    case Report:
        m_report(mask, progExt);
        break;
    case Presets:
        // A button without an extension takes the presets of the section DEFAULT.
        fillPresets(mask, progExt.isEmpty() ? QStringLiteral("DEFAULT") : progExt);
        break;
    case NcProgram:
        loadNcProgram(mask);
        break;
    default:
        break;
    }
}

void MaskCommands::searchRecords(TfrmMaske &mask, Qt::KeyboardModifiers modifiers)
{
    QString preselect;
    // Only Ctrl held alone picks the focused field. Ctrl+Shift, for example, goes the other way
    // and takes the field of the grid's current column.
    bool adjust = false;
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        == Qt::ControlModifier) {
        preselect = mask.focusedField();
    } else {
        const QTableView *grid = mask.recordGrid();
        const DataSource *data = mask.MainDataSource();
        // The grid column is used directly as the field index, so the grid's columns must keep the
        // order of the data fields. With no current cell the column is -1 and nothing is
        // preselected.
        const int column = grid ? grid->currentIndex().column() : -1;
        if (data && column >= 0 && column < data->fieldCount())
            preselect = data->field(column).name;
        adjust = true;
    }
    m_search(mask, preselect, adjust);
    mask.frame().refresh();
}

// Checks come first (folder, lock, right, program, file name), then the file is written, then the
// CAD program is reached over DDE, or by its command line when DDE did not carry the command.
void MaskCommands::openDrawing(TfrmMaske &mask, bool newWindow, const QString &sectionExt)
{
    const QString cadPath = mask.cadFolder();
    if (cadPath.isEmpty() || cadPath == QLatin1String("ERROR") || mask.recordFiles().IndexDatei.isEmpty())
        return;
    if (mask.isRecordLocked()) {
        zk::ui::information(&mask, kDrawingLocked);
        return;
    }
    MaskServices &host = mask.host();
    if (!host.checkForAccess(mask.tableName(), kRightOpenInCad)) {
        zk::ui::warning(&mask, AccessDeniedText);
        return;
    }
    showRecordMessage(mask, {0, 2});
    const MaskSettings settings = host.settings();
    const int entryIndex = mask.extensionEntry();
    const PExtList entry = entryAt(settings, entryIndex);
    const QString cadExt = mask.cadExtension();
    // The program is looked for before anything is written.
    const QString plannedFile = cadPath + mask.recordFiles().IndexDatei + cadExt;
    if (!programExists(entry.PrgFile, &mask, plannedFile)) {
        zk::ui::warning(&mask, kNoCadProgram);
        return;
    }
    const bool preview = mask.hasPreview();
    // From here on each way out has to put the preview back to the remembered state.
    mask.setPreview(false);
    QDir().mkpath(zk::fs::localPath(cadPath));

    if (QTreeWidgetItem *node = variantNode(mask.filesTree(), cadExt))
        mask.setIndexDatei(FileBaseName(node->text(0)));
    const QString indexDatei = mask.recordFiles().IndexDatei;
    // The base name comes from the record: it names a file in the record's
    // folder, never another folder.
    if (!zk::fs::isSafeFileNameComponent(indexDatei + cadExt)) {
        mask.setPreview(preview);
        zk::ui::error(&mask, QStringLiteral("Der Dateiname \"%1\" des Datensatzes ist ungültig.").arg(indexDatei));
        return;
    }
    const QString file = cadPath + indexDatei + cadExt;
    if (!m_cad->WriteCADFile(mask, QString(), file)) {
        mask.setPreview(preview);
        return;
    }

    if (entry.PrgDDEESC)
        mask.CallDDE(QString(kEscape), entry.PrgDDEItem, false);
    // An entry that does not keep to one program instance, or a request for a new window, drops
    // the existing link and makes no new one. Otherwise a link is reused, or set up if there is
    // none.
    if (!entry.PrgOpenOnes || newWindow)
        m_cad->closeLink(mask);
    else if (!mask.ddeConnected())
        m_cad->DDEVerbinden(mask, entry.PrgDDEService, entry.PrgDDETopic, entry.PrgDDEItem, entry.PrgDDEESC);

    const QString localFile = zk::fs::localPath(file);
    // Taken after WriteCADFile, so the code reflects what that call left on disk.
    const int code = zk::fs::fileAccessCode(localFile);
    mask.setPreview(preview);

    bool carried = false;
    // Records whether DDE took the command. When no command is sent, carried stays false and the
    // program is started by its command line further down.
    auto send = [&](const QString &templ) {
        carried = mask.CallDDE(ddeCommand(templ, file, mask), entry.PrgDDEItem, entry.PrgDDEReturn);
    };
    switch (code) {
    case zk::fs::AccessOk:
        send(entry.PrgDDEOpen);
        break;
    case zk::fs::FileNotFound: {
        const QString templ = GetTemplate(cadExt, sectionExt, mask.tableSettings(), QString(), &entry);
        const QString localTemplate = zk::fs::localPath(templ);
        if (templ.isEmpty() || !QFileInfo(localTemplate).isFile()) {
            zk::ui::error(&mask, QStringLiteral("Zeichnungsvorlage \"") + templ + QStringLiteral("\" nicht gefunden!"));
            // Without a template the program is asked for a new drawing instead; the method then
            // carries on as after an open.
            send(entry.PrgDDENew);
        } else {
            // QFile::copy refuses to overwrite, so a target that exists after all has to go first.
            QFile::remove(localFile);
            QFile::copy(localTemplate, localFile);
            send(entry.PrgDDEOpen);
        }
        break;
    }
    case zk::fs::FileInUse:
        // The hint holds the name of the drawing last opened through this frame. If "A100" was
        // opened here and the CAD program still holds it, a second click switches to that program;
        // a file in use under another name brings the warning. Either way nothing is started.
        if (mask.frame().statusHint() == indexDatei) {
            m_cad->ChangeWindow(mask, entryIndex);
        } else {
            QString text = kFileInUse;
            text.replace(QLatin1String("%S"), indexDatei + cadExt);
            zk::ui::warning(&mask, text);
        }
        return;
    default:
        break;
    }

    if (carried) {
        m_cad->ChangeWindow(mask, entryIndex);
    } else {
        const QStringList command = BuildCommand(entry.PrgFile, file, &mask);
        ExecCommand(command, zk::fs::localPath(cadPath), false, entry.PrgShow, &mask);
    }
    // Set only after the command was sent or the program start was tried; the file-in-use case
    // above compares against it next time.
    mask.frame().setStatusHint(indexDatei);
}

// The callers' lists divide the trigger values: 0 shows the message for drawings only, 1 for
// program starts only, 2 for both. Without a callback nothing is shown.
void MaskCommands::showRecordMessage(TfrmMaske &mask, std::initializer_list<int> triggers)
{
    if (m_recordMessage && std::find(triggers.begin(), triggers.end(), mask.messageTrigger()) != triggers.end())
        m_recordMessage(mask);
}

void MaskCommands::insertDrawing(TfrmMaske &mask)
{
    if (mask.isRecordLocked()) {
        zk::ui::error(&mask, kFunctionLocked);
        return;
    }
    // Called without a test because BtnClick has already had serves() confirm the function.
    m_insert();
}

// Tries three sources in order: the button's own command line in ZuweisMaske, the "Open" command
// in the table settings' section for the extension, and last the launcher that opens by extension.
// BtnClick leaves the pending edit alone for this command, so it is posted here, after the access
// check and the message.
void MaskCommands::runProgram(TfrmMaske &mask, const TMaskBtn &button)
{
    MaskServices &host = mask.host();
    if (!host.checkForAccess(mask.tableName(), kRightRunProgram)) {
        zk::ui::warning(&mask, AccessDeniedText);
        return;
    }
    showRecordMessage(mask, {1, 2});
    // A pending edit is kept: posted before the program sees the record. A
    // post that fails leaves the record being edited and starts nothing.
    DataSource *data = mask.MainDataSource();
    if (data->isEditing()) {
        data->post();
        if (data->isEditing())
            return;
    }
    if (!button.ZuweisMaske.isEmpty()) {
        // The record's values become whole arguments; they never add one.
        const QStringList command = BuildCommand(button.ZuweisMaske, button.ZuweisMaske, &mask, mask.currentRecord());
        ExecCommand(command, QString(), button.RunAs, 5, &mask);
        return;
    }
    if (button.ProgExt.isEmpty())
        return;
    const MaskSettings settings = host.settings();
    const int index = entryIndexOf(settings, button.ProgExt);
    const QString indexDatei = mask.recordFiles().IndexDatei;
    QString file;
    // An entry with its own folder decides where the file lies: a folder resolving to "/prog" with
    // name "A100" and extension ".txt" gives "/prog/A100.txt". Otherwise the file shown in the
    // viewer, read from the page widget's "hint" property, lends its folder and base name.
    if (index >= 0 && !settings.extPrograms.at(index).PrgPfad.isEmpty()) {
        if (!zk::fs::isSafeFileNameComponent(indexDatei + button.ProgExt))
            return;
        file = withSeparator(Parameter(settings.extPrograms.at(index).PrgPfad, mask.cadFolder(), &mask)) + indexDatei
            + button.ProgExt;
    } else {
        const QString shown = mask.viewerPages() ? mask.viewerPages()->property("hint").toString() : QString();
        if (shown.isEmpty())
            return;
        file = FileFolder(shown) + FileBaseName(shown) + button.ProgExt;
    }
    const zk::ini::IniFile *ini = mask.tableSettings();
    const QString open = ini ? ini->readString(button.ProgExt, QStringLiteral("Open")) : QString();
    const QStringList command = BuildCommand(open, file, &mask, mask.currentRecord());
    if (!command.isEmpty()) {
        // The window mode is read from the same section as the command, with 3 as the default.
        const int show = ini->readInteger(button.ProgExt, QStringLiteral("Typ"), 3);
        ExecCommand(command, zk::fs::localPath(FileFolder(file)), button.RunAs, show, &mask);
    } else if (m_openWithExt) {
        m_openWithExt(button.ProgExt, button.SectionExt, file);
    }
}

void MaskCommands::openWebAddress(TfrmMaske &mask, const QString &progExt)
{
    const zk::ini::IniFile *ini = mask.tableSettings();
    if (!ini)
        return;
    // The section name is "onUrl" plus the button's extension, so "1" reads from "onUrl1". Fields
    // are replaced before the address is checked, so the check sees the final text with the
    // record's values in it.
    const QString url =
        mask.replaceField(ini->readString(QStringLiteral("onUrl") + progExt, QStringLiteral("Url")))
            .trimmed();
    if (url.isEmpty())
        return;
    // Only web and mail addresses leave the program this way.
    if (const std::optional<QString> address = zk::shell::UrlToOpen(url))
        mask.host().openUrl(*address);
    else
        zk::ui::warning(&mask, QStringLiteral("Die Adresse \"%1\" ist keine Web- oder E-Mail-Adresse und wird nicht "
                                              "geöffnet.")
                                   .arg(url));
}

// Each key of the section is taken as a field name. The record is put into editing if it is not
// already and is left that way, so the user can still change or discard the values.
void MaskCommands::fillPresets(TfrmMaske &mask, const QString &progExt)
{
    const zk::ini::IniFile *ini = mask.tableSettings();
    if (!ini || !ini->sectionExists(progExt))
        return;
    DataSource *data = mask.MainDataSource();
    if (!data->isEditing() && !data->edit())
        return;
    for (const auto &[key, raw] : ini->readSectionValues(progExt)) {
        QString value = raw;
        // An empty preset skips this call and clears its field. For the others checkForEnter
        // supplies the value, and no result from it also clears the field.
        if (!value.isEmpty())
            value = mask.checkForEnter(key, progExt).value_or(QString());
        // Keys that match no field are passed over, though checkForEnter has run for them by then.
        if (data->hasField(key))
            data->setText(key, value);
    }
}

// Control characters are removed after the placeholders are filled, so a line break or escape
// brought in by a filled-in value goes as well; stripping the template first would let those
// through.
QString ddeCommand(const QString &templ, const QString &file, TfrmMaske &mask)
{
    QString command = Parameter(templ, file, &mask);
    command.remove(u'\r');
    command.remove(u'\n');
    command.remove(QChar(kEscape));
    return command;
}

} // namespace zk::masks
