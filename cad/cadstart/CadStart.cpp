#include "cad/cadstart/CadStart.h"

#include "cad/handover/HandOver.h"
#include "cad/inventor/ZKInventor.h"
#include "core/placeholders/Placeholders.h"
#include "core/rights/Rights.h"
#include "masks/buttons/CadLink.h"
#include "masks/data/DataSource.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/window/MaskServices.h"
#include "platform/automation/Automation.h"
#include "platform/fs/FileAccess.h"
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
    explicit PreviewOff(TfrmMaske &mask) : m_mask(mask), m_was(mask.hasPreview()) { m_mask.setPreview(false); }
    ~PreviewOff() { restore(); }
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

bool copyOver(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

QString recordCadFile(const QString &folder, const QString &indexDatei, const QString &erwIndexDatei,
                      const QString &key, const QString &ext)
{
    if (key.isEmpty())
        return folder + indexDatei + ext;
    if (!erwIndexDatei.isEmpty())
        return folder + erwIndexDatei + ext;
    return folder + indexDatei + QLatin1Char('_') + key + ext;
}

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
    int code = 0;
    QString properties;      // the user-property list of the extended-index section
    QString variantTemplate; // its template of a new variant file
};

CadStart::CadStart(zk::masks::CadLink &link) : m_link(link) {}

bool CadStart::begin(Start &s, bool rightFirst)
{
    TfrmMaske &mask = s.mask;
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
        if (data->isEditing()) {
            data->post();
            if (data->isEditing())
                return false; // the dataset told why
        }
        return true;
    };
    if (rightFirst ? !(right() && dataset()) : !(dataset() && right()))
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
    return true;
}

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
    QString fallback = entry.PrgTemplate.section(QLatin1Char(';'), 0, 0).trimmed();
    *variantTemplate = fallback;
    const QString field = mask.recordFiles().ErwIndex;
    const zk::ini::IniFile *ini = mask.tableSettings();
    zk::masks::DataSource *data = mask.MainDataSource();
    if (field.isEmpty() || !ini || !data || data->fieldIndex(field) < 0)
        return;
    const QString section = data->text(field);
    if (section.isEmpty())
        return;
    *properties = ini->readString(section, ext + QStringLiteral("-Properties")).trimmed();
    *variantTemplate = ini->readString(section, ext, fallback).trimmed();
}

} // namespace

void CadStart::StartInventor(TfrmMaske &mask, const QString &InvExt, const QString &ExtKey)
{
    zk::automation::runCommand(&mask, [&] {
        Start s{mask, QStringLiteral("Inventor"), InvExt, ExtKey};
        if (!begin(s, true))
            return;
        const CadStartSettings settings = m_settings ? m_settings() : CadStartSettings{};
        PreviewOff preview(mask);
        QDir().mkpath(s.folder);
        s.code = zk::fs::fileAccessCode(s.localFile);

        const QStringList command = BuildCommand(s.entry.PrgFile, s.file, &mask);
        readExtendedIndex(mask, s.ext, s.entry, &s.properties, &s.variantTemplate);
        const bool variant = !s.key.isEmpty() && !mask.recordFiles().ErwIndexDatei.isEmpty()
                             && s.code == zk::fs::FileNotFound && !s.variantTemplate.isEmpty();
        // A variant file is made from its own template; the general one is
        // not copied over it afterwards.
        bool created = false;
        if (variant) {
            if (!QFileInfo(zk::fs::localPath(s.variantTemplate)).isFile()) {
                zk::ui::error(&mask, QStringLiteral("Zeichnungsvorlage \"") + s.variantTemplate
                                         + QStringLiteral("\" nicht gefunden!"));
                return;
            }
            if (!copyTemplate(s, s.variantTemplate))
                return;
            created = true;
        }
        if (!m_link.WriteCADFile(mask, s.properties, s.file))
            return;
        const QString handOver = handOverPath(s.settings.userFolder, s.settings.databaseUser);

        auto makeFromTemplate = [&]() -> bool {
            if (created)
                return true;
            bool missing = false;
            const QString templ = lookUpTemplate(s, QString(), s.key, &missing);
            if (missing || !copyTemplate(s, templ))
                return false;
            // A new assembly gets no second copy beside it: what that copy
            // would be for is not known.
            created = true;
            return true;
        };

        if (IsInventorRunning()) {
            ChangetoInvSldWindow(1);
        } else {
            // The program is started with the file it is to open: a missing
            // file is made first, and without a template nothing is started.
            if (s.code == zk::fs::FileNotFound && !makeFromTemplate())
                return;
            ExecCommand(command, s.folder, false, kShowNormal, &mask);
            InvApplyPropertyFile(s.file, handOver);
        }
        preview.restore();

        const QString ext = s.ext.toUpper();
        const bool throughShell = s.entry.PrgFile.toUpper().contains(QLatin1String("INVRO.EXE"));
        auto openAndFill = [&] {
            if (!IsInventorRunning())
                return;
            InvOpenDocument(s.localFile, false, throughShell);
            if (settings.fillAttributes
                && (ext == QLatin1String(".IPT") || ext == QLatin1String(".IAM") || ext == QLatin1String(".IDW")))
                InvApplyPropertyFile(s.file, handOver);
        };
        switch (s.code) {
        case zk::fs::FileNotFound:
            if (makeFromTemplate())
                openAndFill();
            break;
        case zk::fs::FileInUse:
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
                InvSetDisplayName(QFileInfo(s.file).completeBaseName() + QStringLiteral(" - ") + value);
            } catch (const zk::automation::Error &) {
                // The display name is a courtesy; the document is open.
            }
        }
        mask.frame().setStatusHint(mask.recordFiles().IndexDatei);
    });
}

CadLinksOpener::CadLinksOpener(std::function<TfrmMaske *()> activeMask, std::function<CadStartSettings()> settings)
    : m_activeMask(std::move(activeMask)), m_settings(std::move(settings))
{
}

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
    return false;
}

void CadLinksOpener::openInInventor(TfrmMaske *mask, const QString &file, const PExtList &entry,
                                    const CadStartSettings &settings)
{
    // The read-only viewer opens its files through the desktop; Inventor
    // itself is started when it does not run, which needs the program here.
    const bool throughShell = entry.PrgFile.toUpper().contains(QLatin1String("INVRO.EXE"));
    if (!throughShell && !IsInventorRunning()
        && !zk::automation::checkAvailable(mask, QString::fromLatin1(zk::automation::kInventor)))
        return;
    QString handOver;
    if (mask) {
        const zk::masks::MaskSettings maskSettings = mask->host().settings();
        handOver = handOverPath(maskSettings.userFolder, maskSettings.databaseUser);
    }
    const bool fill = settings.fillAttributes && !handOver.isEmpty();
    if (fill)
        InvApplyPropertyFile(file, handOver);
    InvOpenDocument(zk::fs::localPath(file), true, throughShell);
    QString value;
    zk::masks::DataSource *data = mask ? mask->MainDataSource() : nullptr;
    if (!settings.iptField.isEmpty() && data && data->fieldIndex(settings.iptField) >= 0)
        value = data->text(settings.iptField);
    if (fill)
        InvApplyPropertyFile(file, handOver);
    InvSetDisplayName(FileBaseName(file) + QStringLiteral(" - ") + value);
}

void CadStart::dxBarIPT_STPClick(TfrmMaske &mask, const QAction *button)
{
    if (button)
        StartInventor(mask, button->data().toString());
}

void CadStart::fillNeutralMenus(TfrmMaske &mask)
{
    auto *menu = qobject_cast<QMenu *>(mask.FindComponent(QStringLiteral("PopupMenuIPT")));
    if (!menu || !menu->actions().isEmpty())
        return;
    TfrmMaske *window = &mask;
    for (const char *ext : {".STP", ".STEP", ".STL", ".IGS", ".IGES", ".SAT"}) {
        const QString description = QString::fromLatin1(ext);
        QAction *action = menu->addAction(description.toLower() + QStringLiteral(" öffnen"));
        action->setObjectName(QStringLiteral("dxBarIPT_") + description.mid(1));
        action->setData(description);
        QObject::connect(action, &QAction::triggered, window,
                         [this, window, action] { dxBarIPT_STPClick(*window, action); });
    }
}

} // namespace zk::cad
