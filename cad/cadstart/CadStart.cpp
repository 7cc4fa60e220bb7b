/*
 * Opens a record's CAD file in Inventor, SolidWorks or Solid Edge and hands the record's values
 * over through a file that the opened document is then filled from. The start methods share one
 * Start: begin() checks right, dataset, program entry and file name, then reads the access code
 * once, and that code decides whether the file is opened, first made from a template, or refused.
 * The hand-over file has to be written before a document is opened or filled. A second class opens
 * given files by extension and fills them from the same hand-over path without writing it. The
 * menu handlers bring neutral formats such as STEP into Inventor directly, or into Solid Edge by
 * converting them with a template.
 */
#include "cad/cadstart/CadStart.h"

#include "cad/handover/HandOver.h"
#include "cad/inventor/ZKInventor.h"
#include "cad/solidedge/ZKSolidEdge.h"
#include "cad/solidworks/RADududidoze.h"
#include "core/placeholders/Placeholders.h"
#include "core/rights/Rights.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "platform/automation/Automation.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/Folders.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/ShellExecute.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QStackedWidget>

#include <optional>

namespace zk::cad {

namespace {

constexpr int kRightOpenInCad = 5;
constexpr int kShowNormal = 5; // the shell's show mode "shown"

const QString kNoDatabase = QStringLiteral("Keine Datenbank aktiv.");
const QString kNoTemplate = QStringLiteral("Keine Zeichnungsvorlage definiert.");

// The scope of the mask's preview being switched off; it comes back however
// the start ends.
class PreviewOff
{
public:
    // The old state is read before the preview is switched off. This relies on m_was being
    // initialised in the member list, ahead of the constructor body.
    explicit PreviewOff(TfrmMaske &mask) : m_mask(mask), m_was(mask.hasPreview()) { m_mask.setPreview(false); }
    ~PreviewOff() { restore(); }
    // May be called early to end the scope before the object dies; the flag turns the destructor's
    // later call into a no-op, so a preview state set in between is not overwritten.
    void restore()
    {
        if (!m_restored)
            m_mask.setPreview(m_was);
        m_restored = true;
    }

private:
    TfrmMaske &m_mask;
    bool m_was;
    bool m_restored = false;
};

// Position of the first extension equal to ext, ignoring case, or -1. The extensions and their
// programs are parallel lists: with three extensions and two programs, a match at index 2 gives
// -1, so a result of 0 or more can index extPrograms directly.
int entryIndexOf(const zk::masks::MaskSettings &settings, const QString &ext)
{
    for (int i = 0; i < settings.extensions.size(); ++i)
        if (settings.extensions.at(i).compare(ext, Qt::CaseInsensitive) == 0)
            return i < settings.extPrograms.size() ? i : -1;
    return -1;
}

// The program part of the command line exists (or cannot be told apart from
// an existing one): codes other than "not found".
bool programExists(const QString &commandLine)
{
    if (commandLine.trimmed().isEmpty())
        return false;
    const int code = ProgramFileAccessCode(commandLine);
    return code != zk::fs::FileNotFound && code != zk::fs::PathNotFound;
}

// QFile::copy refuses to write over an existing file, so the target is removed first. The result
// of the removal is not needed: if the old file is still there, the copy fails and reports it.
bool copyOver(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

// Builds the name by plain joining, so folder must end with its separator and ext must start with
// its dot. With index "4711" and ".ipt": no key gives "4711.ipt"; key "A" gives the extended name
// if the record has one, for example "4711-A.ipt", and otherwise "4711_A.ipt".
QString recordCadFile(const QString &folder, const QString &indexDatei, const QString &erwIndexDatei,
                      const QString &key, const QString &ext)
{
    if (key.isEmpty())
        return folder + indexDatei + ext;
    if (!erwIndexDatei.isEmpty())
        return folder + erwIndexDatei + ext;
    return folder + indexDatei + QLatin1Char('_') + key + ext;
}

// State of one start, filled in stages: the caller sets the first four members, begin() the entry,
// paths, access code and preview, and writeHandOver() the two variant values. It lives on the
// stack of the command, so leaving by any return also brings the preview back.
struct CadStart::Start
{
    TfrmMaske &mask;
    QString program; // "Inventor", "Solidworks", "SolidEdge": the prefix of its texts
    QString ext;
    QString key;
    zk::masks::MaskSettings settings;
    int entryIndex = -1;
    PExtList entry;
    QString file;      // as the record names it
    QString localFile; // through the path map
    QString folder;    // local record folder
    // Read once in begin() and not refreshed when a file is made later; the branches below depend
    // on it describing the state before the start.
    int code = 0;
    QString properties;      // the user-property list of the extended-index section
    QString variantTemplate; // its template of a new variant file
    std::optional<PreviewOff> preview; // off from the file check to the program's start
};

CadStart::CadStart(zk::masks::CadLink &link) : m_link(link) {}

namespace {

// The mask's table is open (a pending edit posted) and the user may open its
// files in CAD; Inventor asks for the right first, the other starts for the
// table. False after the refusal was shown.
bool mayOpenInCad(TfrmMaske &mask, bool rightFirst)
{
    // Shows its own refusal, so callers just leave on false.
    auto right = [&] {
        if (mask.host().checkForAccess(mask.tableName(), kRightOpenInCad))
            return true;
        zk::ui::warning(&mask, AccessDeniedText);
        return false;
    };
    auto dataset = [&] {
        zk::masks::DataSource *data = mask.MainDataSource();
        if (!data || !data->isOpen()) {
            zk::ui::error(&mask, kNoDatabase);
            return false;
        }
        // A pending edit is posted so that the values handed over are the stored ones. If the
        // dataset is still editing afterwards, the post did not go through and the start ends.
        if (data->isEditing()) {
            data->post();
            if (data->isEditing())
                return false; // the dataset told why
        }
        return true;
    };
    // Both orders stop at the first failure, so the user sees one message, and with the right
    // checked first a refused user's edit is not posted.
    return rightFirst ? right() && dataset() : dataset() && right();
}

} // namespace

// Common preparation of the three starts. After true, the entry, both file paths, the folder, the
// access code and the preview scope are set, and callers may use s.preview without testing it.
// After false the caller must stop; the preview has not been touched then.
bool CadStart::begin(Start &s, bool rightFirst)
{
    TfrmMaske &mask = s.mask;
    if (!mayOpenInCad(mask, rightFirst))
        return false;
    if (mask.messageTrigger() == 0 || mask.messageTrigger() == 2)
        mask.OpenDataSetMessage();

    s.settings = mask.host().settings();
    s.entryIndex = entryIndexOf(s.settings, s.ext);
    if (s.entryIndex < 0) {
        zk::ui::error(&mask, s.program + QStringLiteral(" Erweiterung \"") + s.ext
                                 + QStringLiteral("\" wurde nicht definiert"));
        return false;
    }
    s.entry = s.settings.extPrograms.at(s.entryIndex);
    if (!programExists(s.entry.PrgFile)) {
        zk::ui::error(&mask, s.program + QStringLiteral(" wurde nicht gefunden."));
        return false;
    }

    const zk::masks::MaskRecordFiles &files = mask.recordFiles();
    const QString cadPath = mask.cadFolder();
    // Besides an empty path, the text "ERROR" also means that there is no usable folder. A record
    // without an index value has no file name to build, so it ends here too.
    if (cadPath.isEmpty() || cadPath == QLatin1String("ERROR") || files.IndexDatei.isEmpty())
        return false;
    s.file = recordCadFile(cadPath, files.IndexDatei, files.ErwIndexDatei, s.key, s.ext);
    // The name comes from the record and the key: it names a file in the
    // record's folder, never another folder.
    const QString name = s.file.mid(cadPath.size());
    if (!zk::fs::isSafeFileNameComponent(name)) {
        zk::ui::error(&mask, QStringLiteral("Der Dateiname \"%1\" des Datensatzes ist ungültig.").arg(name));
        return false;
    }
    s.folder = zk::fs::localPath(cadPath);
    s.localFile = zk::fs::localPath(s.file);
    // The preview goes off only after the last check that can fail, and before the access code is
    // read, so the code is taken with the preview already off.
    s.preview.emplace(mask);
    // The folder is made before the access check, so for a new record the code is about the file
    // itself and a template can be copied straight in.
    QDir().mkpath(s.folder);
    s.code = zk::fs::fileAccessCode(s.localFile);
    return true;
}

// Returns the template's name as configured, not mapped to a local path, and it may be non-empty
// although the file does not exist. Callers must go by *missing, which is set exactly when an
// error was shown.
QString CadStart::lookUpTemplate(Start &s, const QString &section, const QString &key, bool *missing)
{
    const QString templ = GetTemplate(s.ext, section, s.mask.tableSettings(), key, &s.entry);
    *missing = false;
    if (templ.isEmpty()) {
        zk::ui::error(&s.mask, kNoTemplate);
        *missing = true;
    } else if (!QFileInfo(zk::fs::localPath(templ)).isFile()) {
        zk::ui::error(&s.mask, QStringLiteral("Zeichnungsvorlage \"") + templ + QStringLiteral("\" nicht gefunden!"));
        *missing = true;
    }
    return templ;
}

// Works on local paths, while the message names the file as the record knows it. An existing file
// at the target is replaced, so callers come here only for a file that was not found.
bool CadStart::copyTemplate(Start &s, const QString &templ)
{
    if (copyOver(zk::fs::localPath(templ), s.localFile))
        return true;
    zk::ui::error(&s.mask, QStringLiteral("Datei \"%1\" konnte nicht erstellt werden!").arg(s.file));
    return false;
}

namespace {

// The extended-index section of the record: its user-property list for the
// extension, and the template of a new variant file (default: the entry's
// first template).
void readExtendedIndex(TfrmMaske &mask, const QString &ext, const PExtList &entry, QString *properties,
                       QString *variantTemplate)
{
    // The entry may list several templates separated by semicolons: "a.ipt; b.ipt" gives "a.ipt".
    QString fallback = entry.PrgTemplate.section(QLatin1Char(';'), 0, 0).trimmed();
    *variantTemplate = fallback;
    // ErwIndex names a field, and the value of that field in the current record names the INI
    // section. Without the field, its value or the INI file, the properties stay as the caller set
    // them and the entry's first template remains.
    const QString field = mask.recordFiles().ErwIndex;
    const zk::ini::IniFile *ini = mask.tableSettings();
    zk::masks::DataSource *data = mask.MainDataSource();
    if (field.isEmpty() || !ini || !data || data->fieldIndex(field) < 0)
        return;
    const QString section = data->text(field);
    // For ".ipt" the section is asked for the keys ".ipt-Properties" and ".ipt"; the second falls
    // back to the entry's first template.
    if (section.isEmpty())
        return;
    *properties = ini->readString(section, ext + QStringLiteral("-Properties")).trimmed();
    *variantTemplate = ini->readString(section, ext, fallback).trimmed();
}

} // namespace

void CadStart::StartInventor(TfrmMaske &mask, const QString &InvExt, const QString &ExtKey)
{
    // The lambdas here capture locals by reference, so the command has to be finished when
    // runCommand returns.
    zk::automation::runCommand(&mask, [&] {
        Start s{mask, QStringLiteral("Inventor"), InvExt, ExtKey};
        if (!begin(s, true))
            return;
        const CadStartSettings settings = m_settings ? m_settings() : CadStartSettings{};

        const QStringList command = BuildCommand(s.entry.PrgFile, s.file, &mask);
        bool created = false;
        // Comes before the program is looked at, because it may already create the variant file
        // and because the values must be on disk when a document is filled. created then keeps
        // later steps from copying a template over that variant.
        if (!writeHandOver(s, true, &created))
            return;
        const QString handOver = handOverPath(s.settings.userFolder, s.settings.databaseUser);

        // A new assembly gets no second copy beside it: what that copy would
        // be for is not known.
        auto makeFromTemplate = [&] { return this->makeFromTemplate(s, s.key, &created); };

        if (IsInventorRunning()) {
            ChangetoInvSldWindow(1);
        } else {
            // The program is started with the file it is to open: a missing
            // file is made first, and without a template nothing is started.
            if (s.code == zk::fs::FileNotFound && !makeFromTemplate())
                return;
            ExecCommand(command, s.folder, false, kShowNormal, &mask);
            // Only the record's own document takes its values: the one
            // Inventor shows first may belong to another record.
            InvApplyPropertyFileIfActive(s.localFile, handOver);
        }
        // Ends the preview scope as soon as the program has been started or brought forward, not
        // at the end of the command, so the preview is back while the document is opened and
        // filled.
        s.preview->restore();

        const QString ext = s.ext.toUpper();
        const bool throughShell = s.entry.PrgFile.toUpper().contains(QLatin1String("INVRO.EXE"));
        // Asks again whether Inventor runs, since the program started above may not be reachable
        // yet, or may be another program altogether. Values go only into the document this call
        // returned, and only for parts, assemblies and drawings; a neutral file such as ".STP" is
        // opened without them.
        auto openAndFill = [&] {
            if (!IsInventorRunning())
                return;
            const zk::automation::ObjectPtr opened = InvOpenDocument(s.localFile, false, throughShell);
            if (opened && settings.fillAttributes
                && (ext == QLatin1String(".IPT") || ext == QLatin1String(".IAM") || ext == QLatin1String(".IDW")))
                InvApplyPropertyFileTo(opened, handOver);
        };
        // The code still describes the file before the start. If Inventor was not running, a
        // missing file has been made above and created is true, so makeFromTemplate succeeds at
        // once without a second copy and the new file is opened.
        switch (s.code) {
        case zk::fs::FileNotFound:
            if (makeFromTemplate())
                openAndFill();
            break;
        case zk::fs::FileInUse:
            // The status hint holds the index of the record last started. If it is this record's,
            // the file is taken to be in use by this user and its window is brought forward;
            // otherwise another user is named as the holder.
            if (mask.frame().statusHint() != mask.recordFiles().IndexDatei)
                zk::ui::warning(&mask, QStringLiteral("Datei ") + QFileInfo(s.file).fileName()
                                           + QStringLiteral(" ist von einem anderen User gespeert"));
            else
                m_link.ChangeWindow(mask, s.entryIndex);
            return;
        case zk::fs::AccessOk:
            openAndFill();
            break;
        default:
            break;
        }

        if (IsInventorRunning()) {
            QString value;
            zk::masks::DataSource *data = mask.MainDataSource();
            if (!settings.iptField.isEmpty() && data && data->fieldIndex(settings.iptField) >= 0)
                value = data->text(settings.iptField);
            try {
                // For "4711.ipt" and a field value "Shaft" the title becomes "4711 - Shaft";
                // without a configured or existing field it ends after the dash.
                InvSetDisplayName(QFileInfo(s.file).completeBaseName() + QStringLiteral(" - ") + value);
            } catch (const zk::automation::Error &) {
                // The display name is a courtesy; the document is open.
            }
        }
        // Marks this record as started from here, which is what the in-use branch compares with on
        // the next start.
        mask.frame().setStatusHint(mask.recordFiles().IndexDatei);
    });
}

// The variant file comes first: if its template is missing or cannot be copied, no hand-over file
// is written and the start ends. Without variants the property list stays empty.
bool CadStart::writeHandOver(Start &s, bool variants, bool *created)
{
    *created = false;
    if (variants) {
        readExtendedIndex(s.mask, s.ext, s.entry, &s.properties, &s.variantTemplate);
        if (!makeVariant(s, created))
            return false;
    }
    return m_link.WriteCADFile(s.mask, s.properties, s.file);
}

// True means that the start may go on, not that a file was made; *created tells that. A variant is
// made only if a key is given, the record has an extended file name, the file was not found and a
// template is known. With any of these missing, the later general template applies.
bool CadStart::makeVariant(Start &s, bool *created)
{
    *created = false;
    const bool variant = !s.key.isEmpty() && !s.mask.recordFiles().ErwIndexDatei.isEmpty()
                         && s.code == zk::fs::FileNotFound && !s.variantTemplate.isEmpty();
    if (!variant)
        return true;
    if (!QFileInfo(zk::fs::localPath(s.variantTemplate)).isFile()) {
        zk::ui::error(&s.mask,
                      QStringLiteral("Zeichnungsvorlage \"") + s.variantTemplate + QStringLiteral("\" nicht gefunden!"));
        return false;
    }
    if (!copyTemplate(s, s.variantTemplate))
        return false;
    *created = true;
    return true;
}

// Can be called more than once in a start: after the first success it returns true without copying
// again. On failure *created stays false and the message has already been shown.
bool CadStart::makeFromTemplate(Start &s, const QString &key, bool *created)
{
    // A variant file is made from its own template; the general one is not
    // copied over it afterwards.
    if (*created)
        return true;
    bool missing = false;
    const QString templ = lookUpTemplate(s, QString(), key, &missing);
    if (missing || !copyTemplate(s, templ))
        return false;
    *created = true;
    return true;
}

namespace {

// SolidWorks' and Solid Edge's refusal of a file in use; the user's own file
// (named in the status-bar hint) is not brought forward.
void warnInUse(TfrmMaske &mask, const QString &ext)
{
    const QString index = mask.recordFiles().IndexDatei;
    if (mask.frame().statusHint() == index)
        return;
    QString text = QStringLiteral("Datei %S ist von einem anderen User gesperrt oder von Ihnen in Bearbeitung.");
    text.replace(QLatin1String("%S"), index + ext);
    zk::ui::warning(&mask, text);
}

} // namespace

void CadStart::StartSolidworks(TfrmMaske &mask, const QString &SLDExt, const QString &ExtKey)
{
    zk::automation::runCommand(&mask, [&] {
        Start s{mask, QStringLiteral("Solidworks"), SLDExt, ExtKey};
        if (!begin(s, false))
            return;
        bool created = false;
        if (!writeHandOver(s, true, &created))
            return;
        const QString handOver = handOverPath(s.settings.userFolder, s.settings.databaseUser);
        const QString ext = s.ext.toUpper();
        // The type follows from the extension regardless of case, for example 2 for ".sldasm"; an
        // extension outside the three gives 0.
        const int type = ext == QLatin1String(".SLDPRT")   ? 1
                         : ext == QLatin1String(".SLDASM") ? 2
                         : ext == QLatin1String(".SLDDRW") ? 3
                                                           : 0;
        zk::automation::ObjectPtr app;
        // The held application object is dropped before asking again, so that an instance that has
        // ended since the last start is not used.
        ReleaseSolidWorksApp();
        GetSolidWorksApp(false, app);
        // Where the companion program is installed it fills the properties.
        const bool companion = QFileInfo::exists(zk::fs::commonFolder() + QStringLiteral("RADududidoze.exe"));
        // Uses app by reference, so it works with whatever was fetched last. With no application
        // object the file goes to the general opener by extension, if one is set, and no
        // properties are applied here.
        auto open = [&] {
            if (app) {
                SwOpenDocument(s.localFile, type);
                if (!companion)
                    SwApplyPropertyFile(s.file, handOver);
            } else if (m_openWithExtension) {
                m_openWithExtension(s.ext, QString(), s.file);
            }
        };
        switch (s.code) {
        case zk::fs::AccessOk:
            open();
            break;
        case zk::fs::FileNotFound:
            if (makeFromTemplate(s, QString(), &created)) {
                // Fetched once more after the file was made; open() sees the new object through
                // its reference.
                GetSolidWorksApp(false, app);
                open();
            }
            break;
        case zk::fs::FileInUse:
            warnInUse(mask, s.ext);
            // Leaves without touching the status hint, so a refused record does not become the one
            // last started. The preview comes back when s is destroyed.
            return;
        default:
            break;
        }
        s.preview->restore();
        mask.frame().setStatusHint(mask.recordFiles().IndexDatei);
    });
}

// Takes no key, so there are no variants: the file is always the record's plain index name, and
// the property list handed over is empty.
void CadStart::StartSolidEdge(TfrmMaske &mask, const QString &SEExt)
{
    zk::automation::runCommand(&mask, [&] {
        Start s{mask, QStringLiteral("SolidEdge"), SEExt, QString()};
        if (!begin(s, false))
            return;
        bool created = false;
        if (!writeHandOver(s, false, &created))
            return;
        const QString handOver = handOverPath(s.settings.userFolder, s.settings.databaseUser);
        ReleaseSolidEdgeApp();
        // Both ways end in applying the hand-over file, so Solid Edge must have the record's
        // document open by then. That is why a fresh start waits for the program instead of just
        // launching it.
        auto open = [&] {
            zk::automation::ObjectPtr app;
            GetSolidEdgeApp(false, app);
            if (app) {
                SeOpenDocument(s.localFile);
            } else {
                // Solid Edge is started with the record's file (the one
                // checked and made above) and is waited for until it is ready.
                const QStringList command = BuildCommand(s.entry.PrgFile, QString(), &mask);
                // Only the program part of the command line is used, as the file is passed
                // separately; with no program there is nothing to start and no values are applied.
                if (command.isEmpty())
                    return;
                StartProgramAndWaitIdle(zk::fs::localPath(command.first()), s.localFile, s.folder);
            }
            SeApplyPropertyFile(handOver);
        };
        switch (s.code) {
        case zk::fs::AccessOk:
            open();
            break;
        case zk::fs::FileNotFound:
            if (makeFromTemplate(s, QString(), &created))
                open();
            break;
        case zk::fs::FileInUse:
            warnInUse(mask, s.ext);
            break;
        default:
            break;
        }
    });
}

// Converts the file shown in the viewer into a Solid Edge file beside it. The button carries the
// target extension in its "KeyTip" property and the viewer pages carry the source path in "hint";
// if either is empty, nothing happens and no message is shown.
void CadStart::dxBarPar_STPClick(TfrmMaske &mask, const QAction *button)
{
    if (!button)
        return;
    zk::automation::runCommand(&mask, [&] {
        if (!mayOpenInCad(mask, false))
            return;
        const QString targetExt = button->property("KeyTip").toString();
        const QString source = mask.viewerPages() ? mask.viewerPages()->property("hint").toString() : QString();
        if (source.isEmpty() || targetExt.isEmpty())
            return;
        const QFileInfo info(source);
        // Only the last suffix is replaced: "4711.a.stp" with ".par" gives "4711.a.par".
        const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + targetExt;
        if (QFileInfo::exists(zk::fs::localPath(target))
            && zk::ui::question(&mask, QStringLiteral("Achtung!\nDie Datei \"") + QFileInfo(target).fileName()
                                           + QStringLiteral("\" ist bereits vorhanden.\nSoll die Datei überschrieben werden?"))
                   != zk::ui::Button::Yes)
            return;
        if (mask.messageTrigger() == 0 || mask.messageTrigger() == 2)
            mask.OpenDataSetMessage();
        const zk::masks::MaskSettings settings = mask.host().settings();
        const int index = entryIndexOf(settings, targetExt);
        // Unlike in begin(), an extension without an entry is no error here: an empty entry is
        // passed on, and the mask's table settings may still supply a template.
        const PExtList entry = index >= 0 ? settings.extPrograms.at(index) : PExtList{};
        const QString templ = GetTemplate(targetExt, QString(), mask.tableSettings(), QString(), &entry);
        if (templ.isEmpty()) {
            zk::ui::error(&mask, kNoTemplate);
            return;
        }
        if (!QFileInfo(zk::fs::localPath(templ)).isFile()) {
            zk::ui::error(&mask, QStringLiteral("Zeichnungsvorlage \"") + templ + QStringLiteral("\" nicht gefunden!"));
            return;
        }
        // The hand-over file is written for the target, not for the source, and before the
        // conversion, because the converted document is filled from it below.
        if (!m_link.WriteCADFile(mask, QString(), target))
            return;
        // The conversion starts Solid Edge when it does not run; an instance
        // found earlier may have ended since.
        zk::automation::ObjectPtr app;
        ReleaseSolidEdgeApp();
        GetSolidEdgeApp(false, app);
        if (!app && !zk::automation::checkAvailable(&mask, QString::fromLatin1(zk::automation::kSolidEdge)))
            return;
        SeOpenWithTemplate(zk::fs::localPath(source), zk::fs::localPath(target), zk::fs::localPath(templ), targetExt);
        SeApplyPropertyFile(handOverPath(settings.userFolder, settings.databaseUser));
    });
}

CadLinksOpener::CadLinksOpener(std::function<TfrmMaske *()> activeMask, std::function<CadStartSettings()> settings)
    : m_activeMask(std::move(activeMask)), m_settings(std::move(settings))
{
}

// True means that the extension belongs to a module that is switched on and was handled here, even
// if the program turned out to be unavailable. False leaves the file to the caller, which is also
// the case for a known extension whose module is off. Without an active mask the file is still
// opened, but no record values are applied.
bool CadLinksOpener::openDocument(const QString &ext, const QString &file, const PExtList &entry)
{
    const CadStartSettings settings = m_settings ? m_settings() : CadStartSettings{};
    const QString upper = ext.toUpper();
    TfrmMaske *mask = m_activeMask ? m_activeMask() : nullptr;
    if (settings.inventorModule
        && (upper == QLatin1String(".IPT") || upper == QLatin1String(".IAM") || upper == QLatin1String(".IDW"))) {
        zk::automation::runCommand(mask, [&] { openInInventor(mask, file, entry, settings); });
        return true;
    }
    if (settings.solidworksModule
        && (upper == QLatin1String(".SLDPRT") || upper == QLatin1String(".SLDASM")
            || upper == QLatin1String(".SLDDRW"))) {
        zk::automation::runCommand(mask, [&] { openInSolidWorks(mask, file); });
        return true;
    }
    if (settings.solidEdgeModule
        && (upper == QLatin1String(".PAR") || upper == QLatin1String(".PSM") || upper == QLatin1String(".ASM")
            || upper == QLatin1String(".DFT"))) {
        zk::automation::runCommand(mask, [&] { openInSolidEdge(mask, file); });
        return true;
    }
    return false;
}

namespace {

// The hand-over file the mask's record was written to; empty without a mask.
QString handOverOf(TfrmMaske *mask)
{
    if (!mask)
        return {};
    const zk::masks::MaskSettings settings = mask->host().settings();
    return handOverPath(settings.userFolder, settings.databaseUser);
}

} // namespace

void CadLinksOpener::openInInventor(TfrmMaske *mask, const QString &file, const PExtList &entry,
                                    const CadStartSettings &settings)
{
    // The read-only viewer opens its files through the desktop; Inventor
    // itself is started when it does not run, which needs the program here.
    const bool throughShell = entry.PrgFile.toUpper().contains(QLatin1String("INVRO.EXE"));
    // The availability check is skipped for the viewer, which needs no running Inventor, and for
    // an instance already running.
    if (!throughShell && !IsInventorRunning()
        && !zk::automation::checkAvailable(mask, QString::fromLatin1(zk::automation::kInventor)))
        return;
    const QString handOver = handOverOf(mask);
    const bool fill = settings.fillAttributes && !handOver.isEmpty();
    // The values go into the document just opened, never into the one
    // active before (another record's, whose tie they would overwrite), nor
    // into Inventor's when the file went to the desktop's viewer.
    const zk::automation::ObjectPtr opened = InvOpenDocument(zk::fs::localPath(file), true, throughShell);
    QString value;
    zk::masks::DataSource *data = mask ? mask->MainDataSource() : nullptr;
    if (!settings.iptField.isEmpty() && data && data->fieldIndex(settings.iptField) >= 0)
        value = data->text(settings.iptField);
    if (fill && opened)
        InvApplyPropertyFileTo(opened, handOver);
    InvSetDisplayName(FileBaseName(file) + QStringLiteral(" - ") + value);
}

void CadLinksOpener::openInSolidWorks(TfrmMaske *mask, const QString &file)
{
    zk::automation::ObjectPtr app;
    ReleaseSolidWorksApp();
    GetSolidWorksApp(false, app);
    if (!app && !zk::automation::checkAvailable(mask, QString::fromLatin1(zk::automation::kSolidWorks)))
        return;
    // Fetched again after the check, since the first call may have found no application although
    // SolidWorks is available.
    GetSolidWorksApp(true, app);
    const QString handOver = handOverOf(mask);
    // Where the companion program is installed it fills the properties.
    const QString companion = zk::fs::commonFolder() + QStringLiteral("RADududidoze.exe");
    const bool hasCompanion = QFileInfo::exists(companion);
    // The values take one of two ways: the companion gets them before the document is opened, or
    // SwApplyPropertyFile applies them after it. Without a mask the hand-over path is empty and
    // neither runs.
    if (hasCompanion && !handOver.isEmpty()) {
        QString cad = handOver;
        // Only an ending ".cad" in any case is rewritten: "user.CAD" becomes "user.Cad", while a
        // ".cad" inside a folder name stays.
        cad.replace(QRegularExpression(QStringLiteral("\\.cad$"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral(".Cad"));
        ExecPrgWait(companion, QStringLiteral("/P \"%1\" \"%2\"").arg(file, cad), kShowNormal, 5000, mask);
    }
    if (app)
        SwOpenDocument(zk::fs::localPath(file), 0);
    if (!hasCompanion && !handOver.isEmpty())
        SwApplyPropertyFile(file, handOver);
}

void CadLinksOpener::openInSolidEdge(TfrmMaske *mask, const QString &file)
{
    zk::automation::ObjectPtr app;
    ReleaseSolidEdgeApp();
    GetSolidEdgeApp(false, app);
    if (!app && !zk::automation::checkAvailable(mask, QString::fromLatin1(zk::automation::kSolidEdge)))
        return;
    SeOpenDocument(zk::fs::localPath(file));
    // Fetched and applied after opening, so the values go to the document just opened. Without a
    // mask the document is left as it is.
    const QString handOver = handOverOf(mask);
    if (!handOver.isEmpty())
        SeApplyPropertyFile(handOver);
}

// The action's data is the neutral extension itself, so ".STP" starts the record's own STP file
// and needs a program entry for that extension in the mask's settings.
void CadStart::dxBarIPT_STPClick(TfrmMaske &mask, const QAction *button)
{
    if (button)
        StartInventor(mask, button->data().toString());
}

// Can be called again for the same mask: a menu that already has entries is skipped, as is one the
// mask does not have, so no entry appears twice.
void CadStart::fillNeutralMenus(TfrmMaske &mask)
{
    TfrmMaske *window = &mask;
    struct Family
    {
        const char *menu;
        const char *prefix;
        QStringList sources;
        QString target; // the KeyTip; empty: Inventor
    };
    const QStringList six = {QStringLiteral(".stp"), QStringLiteral(".step"), QStringLiteral(".sat"),
                             QStringLiteral(".igs"), QStringLiteral(".iges"), QStringLiteral(".jt")};
    const Family families[] = {
        {"PopupMenuIPT", "dxBarIPT_",
         {QStringLiteral(".STP"), QStringLiteral(".STEP"), QStringLiteral(".STL"), QStringLiteral(".IGS"),
          QStringLiteral(".IGES"), QStringLiteral(".SAT")},
         QString()},
        {"PopupMenuPAR", "dxBarPar_", six, QStringLiteral(".par")},
        {"PopupMenuPSM", "dxBarPsm_", six, QStringLiteral(".psm")},
        {"PopupMenuASM", "dxBarASM_", {QStringLiteral(".stp"), QStringLiteral(".step"), QStringLiteral(".jt")},
         QStringLiteral(".asm")},
    };
    for (const Family &family : families) {
        auto *menu = qobject_cast<QMenu *>(mask.FindComponent(QString::fromLatin1(family.menu)));
        if (!menu || !menu->actions().isEmpty())
            continue;
        for (const QString &description : family.sources) {
            QAction *action = menu->addAction(description.toLower() + QStringLiteral(" öffnen"));
            // For ".STP" in the Inventor menu this gives the name "dxBarIPT_STP" and the text
            // ".stp öffnen".
            action->setObjectName(QString::fromLatin1(family.prefix) + description.mid(1).toUpper());
            action->setData(description);
            if (family.target.isEmpty()) {
                // The mask is the context object, so the connection ends with it. The handler also
                // uses this object, which must therefore outlive every mask whose menus it filled.
                QObject::connect(action, &QAction::triggered, window,
                                 [this, window, action] { dxBarIPT_STPClick(*window, action); });
            } else {
                // Has to be set for these families, because the handler reads its target extension
                // from here and does nothing without it.
                action->setProperty("KeyTip", family.target);
                QObject::connect(action, &QAction::triggered, window,
                                 [this, window, action] { dxBarPar_STPClick(*window, action); });
            }
        }
    }
}

} // namespace zk::cad
