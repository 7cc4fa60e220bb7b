/*
 * Loads the program's settings file into a Settings value and writes changes back, driven mostly
 * by tables that tie INI keys to struct members. load() fills m_settings and holds its own
 * corrections to the file (build number, seeded extensions, resealed passwords) in m_loadedIni
 * until finishLoad() or an earlier write puts them on disk. Methods that change the file edit an
 * IniFile, save it, and update m_settings once the save has succeeded. m_passwords remembers the
 * stored and the clear form of the passwords read, so that an unchanged or unopenable one keeps
 * its stored text.
 */
#include "core/settings/SettingsStore.h"

#include "core/settings/Secrets.h"
#include "core/settings/SettingsPaths.h"

#include <platform/fs/CaseLookup.h>
#include <platform/fs/FileNames.h>
#include <platform/fs/Folders.h>
#include <platform/fs/PathMap.h>
#include <platform/ini/IniFile.h>
#include <platform/sys/System.h>
#include <platform/text/Encoding.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <climits>
#include <variant>

using namespace zk::settings;

// These key names also serve as the names the passwords are sealed under. Renaming one here would
// leave the value already in a file unopenable, even if its text were moved to the new key.
const QString SettingsStore::LoginPasswordKey = QStringLiteral("Userpasswort");
const QString SettingsStore::ErpPasswordKey = QStringLiteral("QuorPw");
const QString SettingsStore::BoostPasswordKey = QStringLiteral("TCBoostSQLPassword");

// Machine sections share one file with these and are named freely by the user. A new section of
// the program's own belongs in this list, or taking an NC machine of the same name off the list
// would erase it.
const QStringList SettingsStore::ReservedSections = {
    QStringLiteral("Configuration"), QStringLiteral("Inventor"), QStringLiteral("PrgExt"),
    QStringLiteral("PrgMasch"),      QStringLiteral("TCMasch"),  QStringLiteral("SuchDlg"),
    QStringLiteral("MemoDlg"),       QStringLiteral("Batch"),    QStringLiteral("ExportAsm"),
    QStringLiteral("INVBatch"),      QStringLiteral("PathMap"),  QStringLiteral("DWG"),
};

namespace {

const QString kConfiguration = QStringLiteral("Configuration");
const QString kInventor = QStringLiteral("Inventor");
// Distinct from the section ".DWG" (with the dot), which holds the external-program entry of that
// extension.
const QString kDwg = QStringLiteral("DWG");
// Drive letters and shares of the Windows paths in the settings and records,
// each key a Windows prefix ("T:", "\\server\share") and its value the local
// folder it is mounted on.
const QString kPathMap = QStringLiteral("PathMap");
const QString kPrgExt = QStringLiteral("PrgExt");
const QString kPrgMasch = QStringLiteral("PrgMasch");
const QString kTCMasch = QStringLiteral("TCMasch");
// Holds the highest index, not the count: three machines give 2 and an empty list gives -1. Used
// in both machine lists.
const QString kMaxMasch = QStringLiteral("MaxMasch");

// How a key's text becomes the value: as it stands, a folder or file in local
// form, upper case (the dialog's field shows it so), a number or a switch.
enum class Kind { Text, Upper, Folder, File, Int, Bool };

// Ties one INI key to one member of the settings group G. The type of the member pointer decides
// how the value is read and written; the kind tells apart the different string forms, and
// readKeys() does not look at it for numbers and switches.
template<typename G>
struct Key
{
    // A reference, so it must name one of the section constants above, which live as long as the
    // tables do. A temporary string here would dangle.
    const QString &section;
    const char *name;
    Kind kind;
    // A new member type needs its own branch in readKeys() and writeKeys(), since their last
    // branch takes whatever is neither bool nor int for a string.
    std::variant<QString G::*, int G::*, bool G::*> member;
    // Applied when a number is read, not when it is written. The defaults span all of int, so a
    // key without a range passes unchanged.
    int min = INT_MIN; // the range the dialog's field allows
    int max = INT_MAX;
    // Longest text kept when a string is read; -1 means no limit.
    int maxLength = -1;
};

using S = Settings;

// The keys of section "Configuration" (and "Inventor") in the order they are
// written, so a new file gets them in a fixed order.
const QList<Key<S>> &generalKeys()
{
    // The values after the member are minimum, maximum and length, in that order, which is why
    // DatenbankUser spells out the full int range to reach its 12. The login password is left out
    // because it must pass through Secrets, and AutoVue and the extension table are read and
    // written by their own code in load() and save().
    static const QList<Key<S>> keys = {
        {kConfiguration, "MaskenPfad", Kind::Folder, &S::maskFolder},
        {kConfiguration, "AutocadSHX", Kind::Folder, &S::autoCadShx},
        {kConfiguration, "ReportsPfad", Kind::Folder, &S::reportsFolder},
        {kConfiguration, "BarSyle", Kind::Int, &S::barStyle},
        {kConfiguration, "LargeIcons", Kind::Bool, &S::largeIcons},
        {kConfiguration, "NativeStyle", Kind::Bool, &S::nativeStyle},
        {kConfiguration, "ScrollBars", Kind::Int, &S::scrollBars},
        {kConfiguration, "SkinItem", Kind::Int, &S::skinItem},
        {kConfiguration, "FieldBold", Kind::Bool, &S::fieldBold},
        {kConfiguration, "FieldColor", Kind::Int, &S::fieldColor},
        {kConfiguration, "GridEvenColor", Kind::Int, &S::gridEvenColor},
        {kConfiguration, "FocusColor", Kind::Int, &S::focusColor},
        {kConfiguration, "PrgSupport", Kind::Bool, &S::ncModule},
        {kConfiguration, "DNC", Kind::Bool, &S::dncModule},
        {kConfiguration, "SolidworksSupport", Kind::Bool, &S::solidworksModule},
        {kConfiguration, "InventorSupport", Kind::Bool, &S::inventorModule},
        {kConfiguration, "SolidEdgeSupport", Kind::Bool, &S::solidEdgeModule},
        {kConfiguration, "TCBoost", Kind::Bool, &S::boostModule},
        {kConfiguration, "QuorCom", Kind::Bool, &S::erpModule},
        {kConfiguration, "TruTops", Kind::Bool, &S::truTopsModule},
        {kConfiguration, "Wicam", Kind::Bool, &S::wicamModule},
        {kConfiguration, "DWG2002", Kind::Bool, &S::dwg2002},
        {kConfiguration, "Macros", Kind::Bool, &S::useMacros},
        {kConfiguration, "DBuffer", Kind::Bool, &S::partialLoad},
        {kConfiguration, "DWGBack", Kind::Bool, &S::dwgPreviewBlack},
        {kConfiguration, "EditPreview", Kind::Bool, &S::noPreviewOnEdit},
        {kConfiguration, "ShowCheckBoxes", Kind::Bool, &S::showCheckBoxes},
        {kConfiguration, "InfoInterval", Kind::Int, &S::infoInterval, 500, 100000},
        {kConfiguration, "AutoVervoll", Kind::Bool, &S::autoComplete},
        {kConfiguration, "AutoVvCount", Kind::Int, &S::autoCompleteLines, 10, 100000},
        {kConfiguration, "ChatZeilen", Kind::Int, &S::chatLines, 0, 1000000},
        {kConfiguration, "FastDWG", Kind::Bool, &S::fastDwg},
        {kConfiguration, "TreelistExpand", Kind::Int, &S::treeListExpand},
        {kConfiguration, "SQLNewSet", Kind::Bool, &S::sqlNewSet},
        {kDwg, "DWGLesen", Kind::Text, &S::dwgReadCommand},
        {kDwg, "DWGSchreiben", Kind::Text, &S::dwgWriteCommand},
        {kDwg, "DWFSchreiben", Kind::Text, &S::dwfWriteCommand},
        {kConfiguration, "DatenbankUser", Kind::Upper, &S::databaseUser, INT_MIN, INT_MAX, 12},
        {kConfiguration, "DatenbankPfad", Kind::Folder, &S::databaseFolder},
        {kConfiguration, "DBConnect", Kind::Bool, &S::localDatabase},
        {kConfiguration, "Server_Protocol", Kind::Int, &S::serverProtocol},
        {kConfiguration, "DBServer", Kind::Text, &S::serverName},
        {kConfiguration, "DBSAlias", Kind::Text, &S::alias},
        {kConfiguration, "DBBackupAlias", Kind::Text, &S::backupAlias},
        {kConfiguration, "ServerTimeOut", Kind::Int, &S::serverTimeout, 0, 3600000},
        {kConfiguration, "SQLTimOut", Kind::Int, &S::sqlTimeout, 0, 3600000},
        {kConfiguration, "Userlogin", Kind::Text, &S::login},
        {kConfiguration, "UserName", Kind::Text, &S::userName},
        {kConfiguration, "UserNameKurz", Kind::Text, &S::userShortName},
        {kConfiguration, "UserPosition", Kind::Text, &S::userPosition},
        {kConfiguration, "UserEMail", Kind::Text, &S::userEmail},
        {kConfiguration, "UserTelefon", Kind::Text, &S::userPhone},
        {kConfiguration, "UserFAX", Kind::Text, &S::userFax},
        {kConfiguration, "SaveSearch", Kind::Bool, &S::saveSearch},
        {kConfiguration, "CadExt", Kind::Upper, &S::cadExtension},
        {kConfiguration, "Interval", Kind::Int, &S::programDialogInterval, 10, 10000},
    };
    // The table is built at the first call and then shared; callers get a reference to the same
    // list.
    return keys;
}

const QList<Key<S::TruTops>> &truTopsKeys()
{
    using T = S::TruTops;
    // The drive and the converter path have no key here: readEnvironment() derives them at each
    // load, and a save does not write them.
    static const QList<Key<T>> keys = {
        {kConfiguration, "TCFormat", Kind::Text, &T::format},
        {kConfiguration, "TCLayer", Kind::Text, &T::layer},
        {kConfiguration, "TCParam", Kind::Text, &T::parameters},
        {kConfiguration, "TCLog", Kind::Text, &T::log},
        {kConfiguration, "TCAntahl", Kind::Text, &T::quantityField},
        {kConfiguration, "TCMatDB", Kind::Text, &T::materialTable},
        {kConfiguration, "TCMatDBField", Kind::Text, &T::materialField},
        {kConfiguration, "TCMachData", Kind::Bool, &T::machineData},
        {kConfiguration, "TCMachKurz", Kind::Bool, &T::materialShort},
        {kConfiguration, "TCLaengeBreite", Kind::Bool, &T::lengthWidth},
    };
    return keys;
}

const QList<Key<S::Boost>> &boostKeys()
{
    using B = S::Boost;
    // TCBoostSQLPassword is missing on purpose. A row for it would write the clear password into
    // the file; readPassword() and sealFor() handle it instead.
    static const QList<Key<B>> keys = {
        {kConfiguration, "TCBoostPartsImportPath", Kind::Folder, &B::partsImportFolder},
        {kConfiguration, "TCBoostPartsImportName", Kind::Text, &B::partsImportName},
        {kConfiguration, "TCBoostPartsServerPath", Kind::Folder, &B::partsServerFolder},
        {kConfiguration, "TCBoostSQLServer", Kind::Text, &B::sqlServer},
        {kConfiguration, "TCBoostSQLDataBase", Kind::Text, &B::sqlDatabase},
        {kConfiguration, "TCBoostSQLUser", Kind::Text, &B::sqlUser},
        {kConfiguration, "TCBoost_UseDatabase", Kind::Bool, &B::useDatabase},
        {kConfiguration, "TCBoostParts_CheckMaterial", Kind::Bool, &B::checkMaterial},
        {kConfiguration, "TCBoostParts_PartNoExt", Kind::Text, &B::partNoExt},
        {kConfiguration, "TCBoostParts_DrawingNo", Kind::Text, &B::drawingNo},
        {kConfiguration, "TCBoostParts_Description", Kind::Text, &B::description},
        {kConfiguration, "TCBoostParts_Material", Kind::Text, &B::material},
        {kConfiguration, "TCBoostParts_CustomerName", Kind::Text, &B::customerName},
        {kConfiguration, "TCBoostParts_CustomerNo", Kind::Text, &B::customerNo},
        {kConfiguration, "TCBoostParts_Note", Kind::Text, &B::note},
        {kConfiguration, "TCBoostParts_Version", Kind::Text, &B::version},
        {kConfiguration, "TCBoostParts_CadFileUNC", Kind::Bool, &B::cadFileUnc},
        {kConfiguration, "TCBoostParts_PExt", Kind::Text, &B::extensionOrder},
        {kConfiguration, "TCBoostParts_BendToolList", Kind::Text, &B::bendToolList},
        {kConfiguration, "TCBoostParts_isAutoRemoveable", Kind::Bool, &B::autoRemoveable},
        {kConfiguration, "TCBoostOrderImportPath", Kind::Folder, &B::orderImportFolder},
        {kConfiguration, "TCBoostOrderImportName", Kind::Text, &B::orderImportName},
        {kConfiguration, "TCBoostOrderHArtikel", Kind::Text, &B::orderMainArticle},
        {kConfiguration, "TCBoostOrderNo", Kind::Text, &B::orderNo},
    };
    return keys;
}

const QList<Key<S::Wicam>> &wicamKeys()
{
    using W = S::Wicam;
    // PNBin is the one key here whose default can come from the environment, so readEnvironment()
    // has to run before this table is read. The drives, the home folder and the archive list come
    // from the environment and the drive alone and are not written back.
    static const QList<Key<W>> keys = {
        {kConfiguration, "PNArchiv", Kind::Text, &W::archive},
        {kConfiguration, "PNArchivTag", Kind::Int, &W::archiveNumber},
        {kConfiguration, "PNLayer", Kind::Text, &W::layer},
        {kConfiguration, "PNExtFormat", Kind::Int, &W::extFormat},
        {kConfiguration, "PNPartMasch", Kind::Int, &W::partMachine},
        {kConfiguration, "PNInputFormat", Kind::Text, &W::inputFormat},
        {kConfiguration, "PNAnzahl", Kind::Text, &W::quantityField},
        {kConfiguration, "PNHArtikel", Kind::Text, &W::mainArticle},
        {kConfiguration, "PNMatDB", Kind::Text, &W::materialTable},
        {kConfiguration, "PNBin", Kind::Text, &W::pnBin},
    };
    return keys;
}

const QList<Key<S::Serial>> &serialKeys()
{
    using C = S::Serial;
    // The device names CNCDevice1 to CNCDevice8 are not here, because a row points to a single
    // member and they are entries of one list. load() and save() loop over them.
    static const QList<Key<C>> keys = {
        {kConfiguration, "CNCEinlesen", Kind::Bool, &C::readIn},
        {kConfiguration, "CNCPfad", Kind::Folder, &C::folder},
        {kConfiguration, "NCProg", Kind::Bool, &C::program},
        {kConfiguration, "CNCProg", Kind::Text, &C::programFile},
        {kConfiguration, "CNCPort", Kind::Bool, &C::port},
        {kConfiguration, "CNCComport", Kind::Int, &C::comPort},
        {kConfiguration, "CNCBaudrate", Kind::Int, &C::baudRate},
        {kConfiguration, "CNCStopbits", Kind::Int, &C::stopBits},
        {kConfiguration, "CNCDataBits", Kind::Int, &C::dataBits},
        {kConfiguration, "CNCParity", Kind::Int, &C::parity},
        {kConfiguration, "CNCRTS", Kind::Int, &C::rts},
        {kConfiguration, "CNCDTR", Kind::Int, &C::dtr},
        {kConfiguration, "DSRSensitivity", Kind::Bool, &C::dsrSensitivity},
        {kConfiguration, "OutCTSFlow", Kind::Bool, &C::outCtsFlow},
        {kConfiguration, "OutDSRFlow", Kind::Bool, &C::outDsrFlow},
        {kConfiguration, "TxContinueOnXOff", Kind::Bool, &C::txContinueOnXoff},
        {kConfiguration, "XonXoffIn", Kind::Bool, &C::xonXoffIn},
        {kConfiguration, "XonXoffOut", Kind::Bool, &C::xonXoffOut},
        {kConfiguration, "CTSState", Kind::Bool, &C::ctsState},
        {kConfiguration, "DSRState", Kind::Bool, &C::dsrState},
        {kConfiguration, "RLSDState", Kind::Bool, &C::rlsdState},
    };
    return keys;
}

const QList<Key<S::Inventor>> &inventorKeys()
{
    using I = S::Inventor;
    // Defaults are the member initialisers of Settings::Inventor. Most keys are plain text or
    // switches; ExportDWGIni is converted as a file, so it gets no trailing "/".
    static const QList<Key<I>> keys = {
        {kInventor, "KeyField", Kind::Upper, &I::keyField},
        {kInventor, "KeyFieldisInt", Kind::Bool, &I::keyIsInt},
        {kInventor, "IPTField", Kind::Text, &I::iptField},
        {kInventor, "IAMField", Kind::Text, &I::iamField},
        {kInventor, "INVAttrib", Kind::Bool, &I::fillAttributes},
        {kInventor, "Funktion1", Kind::Bool, &I::op1},
        {kInventor, "F1_Gewicht", Kind::Bool, &I::op1Weight},
        {kInventor, "Funktion2", Kind::Bool, &I::op2},
        {kInventor, "F2_Gewicht", Kind::Bool, &I::op2Weight},
        {kInventor, "F2_LBF", Kind::Bool, &I::op2Lbf},
        {kInventor, "F2_Unfold", Kind::Bool, &I::op2Unfold},
        {kInventor, "Funktion3", Kind::Bool, &I::op3},
        {kInventor, "Funktion4", Kind::Bool, &I::op4},
        {kInventor, "Funktion5", Kind::Bool, &I::op5},
        {kInventor, "Funktion7", Kind::Bool, &I::op7},
        {kInventor, "Funktion8", Kind::Bool, &I::op8},
        {kInventor, "Funktion9", Kind::Bool, &I::op9},
        {kInventor, "ExportDWF", Kind::Bool, &I::exportDwf},
        {kInventor, "ExportPDF", Kind::Bool, &I::exportPdf},
        {kInventor, "ExportJPG", Kind::Bool, &I::exportJpg},
        {kInventor, "ExportGIF", Kind::Bool, &I::exportGif},
        {kInventor, "ExportPNG", Kind::Bool, &I::exportPng},
        {kInventor, "ExportStl", Kind::Bool, &I::exportStl},
        {kInventor, "SVersion", Kind::Int, &I::saveVersion},
        {kInventor, "SExt", Kind::Int, &I::saveExt},
        {kInventor, "LayerKont", Kind::Text, &I::layerContour},
        {kInventor, "LayerBGLO", Kind::Text, &I::layerBglo},
        {kInventor, "LayerBGLU", Kind::Text, &I::layerBglu},
        {kInventor, "LayerToolCenter", Kind::Text, &I::layerToolCenter},
        {kInventor, "FDLaenge", Kind::Text, &I::lengthField},
        {kInventor, "FDBreite", Kind::Text, &I::widthField},
        {kInventor, "FDFlaeche", Kind::Text, &I::areaField},
        {kInventor, "FDGewicht", Kind::Text, &I::weightField},
        {kInventor, "ExportDWGName", Kind::Text, &I::exportDwgName},
        {kInventor, "ExportDWGIni", Kind::File, &I::exportDwgIni},
        {kInventor, "INV_IndexProp", Kind::Text, &I::indexProperty},
        {kInventor, "INV_IndexHint", Kind::Text, &I::indexHint},
        {kInventor, "INV_AutoRemoveHint", Kind::Bool, &I::autoRemoveHint},
        {kInventor, "INV_AddIn_Zalkor_zurueck", Kind::Bool, &I::addInBack},
        {kInventor, "INV_Addin_Abwicklung_erzeugen", Kind::Bool, &I::addInUnfold},
        {kInventor, "INV_Addin_Gewicht_aendern", Kind::Bool, &I::addInWeight},
        {kInventor, "INV_Addin_iProperties_updaten", Kind::Bool, &I::addInProperties},
        {kInventor, "INV_Addin_STL_erstellen", Kind::Bool, &I::addInStl},
        {kInventor, "INV_Addin_Fertingungs_DWG_erstellen", Kind::Bool, &I::addInDwg},
        {kInventor, "INV_Addin_Kundenname_entfernen", Kind::Bool, &I::addInCustomer},
        {kInventor, "INV_Addin_Datensatz_suchen", Kind::Bool, &I::addInFindRecord},
        {kInventor, "STLFormat", Kind::Int, &I::stlFormat},
        {kInventor, "STLEinheit", Kind::Text, &I::stlUnit},
        {kInventor, "STLAufloesung", Kind::Text, &I::stlResolution},
        {kInventor, "STLColor", Kind::Bool, &I::stlColor},
        {kInventor, "STLOberflaechenabweichung", Kind::Text, &I::stlSurfaceDeviation},
        {kInventor, "STLNormaleAbweichung", Kind::Text, &I::stlNormalDeviation},
        {kInventor, "STLMinimaleKantenlaenge", Kind::Text, &I::stlMinEdgeLength},
        {kInventor, "STLSeitenverhaeltnis", Kind::Text, &I::stlAspectRatio},
    };
    return keys;
}

// The ERP keys; its password is handled on its own.
const QList<Key<S::Erp>> &erpKeys()
{
    using E = S::Erp;
    // Kept apart from the general keys because load() and save() may have to skip the whole group
    // while the module is off.
    static const QList<Key<E>> keys = {
        {kConfiguration, "QuorUser", Kind::Text, &E::user},
        {kConfiguration, "QuorDatabase", Kind::Upper, &E::database},
        {kConfiguration, "QuorPfad", Kind::Folder, &E::folder},
        {kConfiguration, "QuorSys", Kind::Text, &E::system},
        {kConfiguration, "QuorPersonalnr", Kind::Text, &E::personalNo},
        {kConfiguration, "QuorActive", Kind::Bool, &E::active},
    };
    return keys;
}

// Reads every key of a group; the value the group holds is the default.
template<typename G>
void readKeys(const zk::ini::IniFile &ini, const QList<Key<G>> &keys, G &group)
{
    // The group must hold its defaults before the call, because each member is passed as the
    // fallback for its own key. That is why load() starts from defaults() and why the order of the
    // reading steps counts where one value is the default of another.
    for (const Key<G> &k : keys) {
        const QString key = QLatin1String(k.name);
        // The lambda is compiled once for each of the three member pointer types. The branches
        // have to be "if constexpr", since readBool() on a QString member, for instance, would not
        // fit.
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(group.*member)>;
                // A reference into the group: it supplies the default and receives the result.
                T &value = group.*member;
                if constexpr (std::is_same_v<T, bool>) {
                    value = ini.readBool(k.section, key, value);
                } else if constexpr (std::is_same_v<T, int>) {
                    // An out-of-range number is pulled to the nearest limit instead of being
                    // rejected: InfoInterval=100 is read as 500, and AutoVvCount=200000 as 100000.
                    value = qBound(k.min, ini.readInteger(k.section, key, value), k.max);
                } else {
                    // A default goes through the same conversion as a value from the file. The
                    // default mask folder, which ends in "Masken", gets its trailing "/" here.
                    const QString raw = ini.readString(k.section, key, value);
                    switch (k.kind) {
                    case Kind::Folder:
                        // Folders are translated by the path map, so the [PathMap] section must
                        // have been added to it before this runs.
                        value = ConfigLocalFolder(raw);
                        break;
                    case Kind::File:
                        value = ConfigLocalFile(raw);
                        break;
                    case Kind::Upper:
                        value = raw.toUpper();
                        break;
                    default:
                        value = raw;
                    }
                    // Cut after the conversion to upper case, so the limit applies to the final
                    // text. A default computer name "WORKSTATION-12" becomes the 12 characters
                    // "WORKSTATION-".
                    if (k.maxLength >= 0)
                        value.truncate(k.maxLength);
                }
            },
            k.member);
    }
}

// The counterpart of readKeys(), but without its conversions: numbers are not limited and texts
// are neither upper-cased nor cut. A value outside its range is therefore stored as given and
// limited at the next load. Folders go out in the local form they are held in, so a Windows path
// in the file is replaced by its local path at the first save.
template<typename G>
void writeKeys(zk::ini::IniFile &ini, const QList<Key<G>> &keys, const G &group)
{
    for (const Key<G> &k : keys) {
        const QString key = QLatin1String(k.name);
        std::visit(
            [&](auto member) {
                const auto &value = group.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                // The same three-way choice as in readKeys(); both must agree on the type or a
                // saved value would not read back.
                if constexpr (std::is_same_v<T, bool>)
                    ini.writeBool(k.section, key, value);
                else if constexpr (std::is_same_v<T, int>)
                    ini.writeInteger(k.section, key, value);
                else
                    ini.writeString(k.section, key, value);
            },
            k.member);
    }
}

// Supplies the default database user. The result may be longer than that field allows and, from
// the variable, in mixed case; readKeys() adjusts both.
QString computerName()
{
    // The Windows variable when someone set it, else the host name as Windows
    // would give it (upper case, NetBIOS length).
    const QString env = qEnvironmentVariable("COMPUTERNAME");
    if (!env.isEmpty())
        return env;
    return GetComputerNameText();
}

// The serial device of port position i ("COM 1" is 0).
QString deviceKey(int i)
{
    // The file counts the devices from 1 while the list counts from 0: position 0 is "CNCDevice1"
    // and position 7 is "CNCDevice8".
    return QStringLiteral("CNCDevice%1").arg(i + 1);
}

// Machine keys count from 0, unlike the device keys: the first machine is "Maschine-0".
QString itemKey(int i)
{
    return QStringLiteral("Maschine-%1").arg(i);
}

// Numbered keys at or past the list's end are left-overs of a longer list.
void removeStaleItems(zk::ini::IniFile &ini, const QString &section, const QString &prefix, int count)
{
    // Keys that do not end in a plain number are left alone. With prefix "Maschine-" and count 2,
    // "Maschine-2" and "Maschine-7" are deleted, while "Maschine-1", "Maschine-alt" and "MaxMasch"
    // stay.
    for (const QString &key : ini.readSection(section)) {
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const int n = key.mid(prefix.size()).toInt(&ok);
        if (ok && n >= count)
            ini.deleteKey(section, key);
    }
}

// Returns the non-empty names in key order. Gaps are closed, so after an empty entry a position in
// this list is lower than the number in the machine's key.
QStringList readMachineList(const zk::ini::IniFile &ini, const QString &section)
{
    QStringList out;
    const int max = ini.readInteger(section, kMaxMasch, -1);
    const int keys = int(ini.readSection(section).size());
    // The number of keys in the section is a second limit, so a damaged MaxMasch cannot cause a
    // huge loop: with MaxMasch=1000000 and four keys in the section the loop ends after index 4. A
    // missing MaxMasch gives -1 and no pass at all.
    for (int i = 0; i <= max && i <= keys; ++i) {
        const QString name = ini.readString(section, itemKey(i)).trimmed();
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

// Replaces the list in the IniFile without saving it. An empty list still writes MaxMasch=-1,
// which is how ncMachineList() tells an emptied list from one that never existed.
void writeMachineList(zk::ini::IniFile &ini, const QString &section, const QStringList &list)
{
    const int count = int(list.size());
    ini.writeInteger(section, kMaxMasch, count - 1);
    for (int i = 0; i < count; ++i)
        ini.writeString(section, itemKey(i), list.at(i));
    // Without this, a shortened list would leave old names behind, and they would come back as
    // soon as MaxMasch grew again.
    removeStaleItems(ini, section, QStringLiteral("Maschine-"), count);
}

// Writes the names and switches of the extension table, numbered from 0 without gaps. The
// extensions' own sections are not touched, so an extension dropped from the list keeps its
// section unless the caller erases it.
void writeExtListKeys(zk::ini::IniFile &ini, const QList<SettingsStore::ExtListItem> &list)
{
    const int count = int(list.size());
    ini.writeInteger(kPrgExt, QStringLiteral("MaxExt"), count - 1);
    for (int i = 0; i < count; ++i) {
        ini.writeString(kPrgExt, QStringLiteral("Ext-%1").arg(i), list.at(i).extension);
        ini.writeBool(kPrgExt, QStringLiteral("On-%1").arg(i), list.at(i).active);
    }
    // Both key families must be trimmed to the same length; a left-over "On-" key would otherwise
    // set the switch of an extension added later at that position.
    removeStaleItems(ini, kPrgExt, QStringLiteral("Ext-"), count);
    removeStaleItems(ini, kPrgExt, QStringLiteral("On-"), count);
}

// Reduces the table to what the "PrgExt" section holds. The entries are dropped here because they
// live in sections of their own.
QList<SettingsStore::ExtListItem> extListOf(const Settings &s)
{
    QList<SettingsStore::ExtListItem> list;
    for (const Settings::ExtProgram &p : s.extPrograms)
        list.append({p.extension, p.active});
    return list;
}

// Template files of an entry, each through the path map.
QString mapTemplates(const QString &raw)
{
    // An empty text would otherwise go through split and join for nothing; it means the entry has
    // no template.
    if (raw.isEmpty())
        return raw;
    // Blank parts are kept, so the files stay at their positions: "T:\a.dwt;;T:\b.dwt" still has
    // three parts afterwards, with the two outer ones mapped.
    QStringList parts = raw.split(QLatin1Char(';'));
    for (QString &p : parts)
        if (!p.trimmed().isEmpty())
            p = zk::fs::pathMap().toLocal(p.trimmed());
    return parts.join(QLatin1Char(';'));
}

// Fills in what the environment says about TruTops and WiCAM. An unset or empty variable leaves
// the member as it was. Must run after the path map is filled and before the WiCAM keys are read.
void readEnvironment(Settings &s)
{
    if (const QString drive = qEnvironmentVariable("TOPS_DRIVE"); !drive.isEmpty()) {
        // The folder form ends in "/", which the converter path below relies on when it appends
        // its relative part.
        s.truTops.drive = ConfigLocalFolder(drive);
        s.truTops.converter = s.truTops.drive + QStringLiteral("TRUMPF.NET/Applications/ToPsCADConverter/Bin/tc_conv.exe");
    }
    Settings::Wicam &w = s.wicam;
    if (const QString v = qEnvironmentVariable("PNDRIVE"); !v.isEmpty())
        w.drive = ConfigLocalFolder(v);
    // Must come before PNHOMEPATH: home() joins the two, and without the drive the folder below
    // would be created in the wrong place.
    if (const QString v = qEnvironmentVariable("PNHOMEDRIVE"); !v.isEmpty())
        w.homeDrive = ConfigLocalFolder(v);
    if (const QString v = qEnvironmentVariable("ARDRIVE"); !v.isEmpty())
        w.archiveDrive = ConfigLocalFolder(v);
    if (const QString v = qEnvironmentVariable("PNHOMEPATH"); !v.isEmpty()) {
        w.homeFolder = ConfigLocalFolder(v);
        // The path lies on the home drive: created there, not at the root.
        QDir().mkpath(w.home());
    }
    // Only a default. The WiCAM keys are read afterwards, so a PNBin in the file replaces it.
    if (!w.drive.isEmpty())
        w.pnBin = w.drive + QStringLiteral("u/pn/bin/pn.bat -s %FILE");
    if (!w.archiveDrive.isEmpty()) {
        // Both archive lists lie under the WiCAM drive, whatever ARDRIVE holds.
        for (const QString &rel : {QStringLiteral("u/pn/config/abasis/ABASDF"), QStringLiteral("u/ar/abasis/ABASDF")}) {
            // The local file system may tell upper from lower case where Windows does not, so the
            // path is looked up without regard to case.
            QFile f(zk::fs::resolveCase(w.drive + rel));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QStringList lines = zk::text::decodeDetected(f.readAll()).split(QLatin1Char('\n'));
            // The first two lines of each list are skipped; entries start at the third.
            for (int i = 2; i < lines.size(); ++i) {
                const QString line = lines.at(i).trimmed();
                // Blank lines between entries are kept so that the positions of later entries do
                // not shift. Only a blank last line, which a final line break produces, is
                // dropped: "a\nb\nX\n\nY\n" gives "X", "" and "Y".
                if (!line.isEmpty() || i < lines.size() - 1)
                    w.archives << line;
            }
        }
    }
}

// The values a missing key gives, where they are not fixed.
Settings defaults(const SettingsLocation &where)
{
    // Starts from the member initialisers in Settings and adds what depends on the location, the
    // computer or a longer text. The result is raw: folders have not been through the path map and
    // may lack their final "/" until readKeys() has converted them.
    Settings s;
    const QString user = where.userFolder;
    s.maskFolder = user + QStringLiteral("Masken");
    s.reportsFolder = user + QStringLiteral("Reports/");
    // Cut to 12 characters and upper-cased when the keys are read, like a name from the file.
    s.databaseUser = computerName();
    s.databaseFolder = user + QStringLiteral("DB");
    s.truTops.parameters = QStringLiteral(
        "-idwg -force -t 0.005 -s deu -j c_yes -U auto -d -a 1 -g 0.5 -h 0.1 -c ( CONTOUR ) -M 3 -W 0.35 "
        "-ogeo -x %GEODIR @%FILELIST");
    Settings::Boost &b = s.boost;
    // Windows share paths that readKeys() later translates. They already end in a backslash, which
    // ConfigLocalFolder() accepts as a folder's end.
    b.partsImportFolder = QStringLiteral("\\\\BOOST\\pps\\masterdata\\import\\");
    b.partsImportName = QStringLiteral("MasterDataImp.xml");
    b.partsServerFolder = QStringLiteral("\\\\BOOST\\c$\\ProgramData\\TRUMPF\\TruTops\\Server\\Archiv\\");
    b.sqlServer = QStringLiteral("BOOST\\TRUMPF");
    b.sqlDatabase = QStringLiteral("T1000_V01_V001");
    b.partNoExt = QStringLiteral("<ArtikelStammNr>");
    b.drawingNo = QStringLiteral("<Zeichnungs_Nr>");
    b.description = QStringLiteral("<Bez_Artikel>");
    b.material = QStringLiteral("<Werkstoff>");
    b.customerName = QStringLiteral("<Kunde>");
    b.customerNo = QStringLiteral("<Kunde>");
    b.note = QStringLiteral("<Bemerkung>");
    b.version = QStringLiteral("<CadIndex:Zustand>");
    b.extensionOrder = QStringLiteral(".ipt;.dwg;.dxf;.iam;.stp;.sldprt");
    b.orderImportFolder = QStringLiteral("\\\\BOOST\\pps\\prodAuftrag\\import\\");
    b.orderImportName = QStringLiteral("ProdOrderImp.xml");
    b.orderMainArticle = QStringLiteral("ArtikelStammNr");
    b.orderNo = QStringLiteral("RMN");
    s.erp.folder = QStringLiteral("\\\\ERP\\prod\\");
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

QString Settings::Serial::device(int port) const
{
    // The port number comes from the settings as a plain int without limits, so it is checked
    // here.
    if (port < 0 || port > 7)
        return QString();
    // The list is a public member and may be shorter than eight entries; a missing entry counts as
    // an empty one. Port 2 without a device of its own gives "/dev/ttyS2".
    const QString chosen = port < devices.size() ? devices.at(port).trimmed() : QString();
    return chosen.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(port) : chosen;
}

// Returns the first match; load() has removed repeated extensions, so there the first is also the
// only one.
int Settings::extIndex(const QString &extension) const
{
    for (int i = 0; i < extPrograms.size(); ++i)
        if (extPrograms.at(i).extension.compare(extension, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const PExtList *Settings::extEntry(const QString &extension) const
{
    // The pointer leads into extPrograms and is valid only while that list stays unchanged. Saving
    // through the store rebuilds its list, so look the entry up again afterwards.
    const int i = extIndex(extension);
    return i >= 0 ? &extPrograms.at(i).entry : nullptr;
}

// ---------------------------------------------------------------------------

SettingsStore::SettingsStore(SettingsLocation location)
    : m_location(std::move(location))
{
    // Empty fields of the location get the platform's folders. All three folders end in a
    // delimiter from here on, which filePath() and defaults() rely on when they append names
    // directly.
    SettingsLocation &l = m_location;
    l.userFolder = AddPathDelimiter(l.userFolder.isEmpty() ? zk::fs::userFolder() : l.userFolder);
    l.commonFolder = AddPathDelimiter(l.commonFolder.isEmpty() ? zk::fs::commonFolder() : l.commonFolder);
    l.programFolder = AddPathDelimiter(l.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : l.programFolder);
    if (l.settingsIniFile.isEmpty())
        l.settingsIniFile = QStringLiteral("Zalkor.ini");
    if (l.buildNumber.isEmpty())
        l.buildNumber = QStringLiteral(ZALKOR_SETTINGS_BUILD);
    // Gives readers usable values before load() has run. Needs the completed location, since the
    // default folders lie below the user folder.
    m_settings = defaults(m_location);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::filePath() const
{
    return m_location.userFolder + m_location.settingsIniFile;
}

std::unique_ptr<zk::ini::IniFile> SettingsStore::open() const
{
    // A new object read from disk at each call, so the caller sees the file's present state but
    // none of the changes still waiting in m_loadedIni. The load result is not passed on; load()
    // asks the object for its error text.
    auto ini = std::make_unique<zk::ini::IniFile>();
    ini->load(filePath());
    return ini;
}

std::unique_ptr<zk::ini::IniFile> SettingsStore::openForWrite()
{
    // A write before finishLoad() takes the load's write-back along, so that
    // finishLoad() cannot later put the file back as it was at the load.
    if (m_loadedIni)
        return std::move(m_loadedIni);
    return open();
}

// Brings all changes in the IniFile to disk at once. Until this call they exist in memory only, so
// a caller that returns earlier leaves the file untouched.
bool SettingsStore::write(zk::ini::IniFile &ini, QString *error) const
{
    if (ini.save())
        return true;
    if (error)
        *error = QStringLiteral("Die Einstellungsdatei %1 konnte nicht geschrieben werden.\n%2")
                     .arg(QDir::toNativeSeparators(filePath()), ini.errorString());
    return false;
}

// Reads a sealed or clear password and notes both forms. The key doubles as the name it was sealed
// under.
void SettingsStore::readPassword(const zk::ini::IniFile &ini, const QString &key, QString &clear)
{
    const QString stored = ini.readString(kConfiguration, key);
    // A value sealed with another user's key cannot be shown; it is kept as it
    // is until the user types a new password.
    clear = Secrets::reveal(stored, key).value_or(QString());
    // The pair is what sealFor() compares with. For a value that could not be opened the clear
    // half is empty, which lets an untouched password field be recognised at the next save.
    m_passwords.insert(key, {stored, clear});
}

// Reads the whole file anew and drops what an earlier load remembered. The settings file itself is
// not written here: corrections collect in m_loadedIni and reach the disk through finishLoad() or
// the first writing call.
void SettingsStore::load()
{
    m_loaded = true;
    m_finished = false;
    m_erpRead = false;
    m_passwords.clear();
    m_loadedIni = open();
    zk::ini::IniFile &ini = *m_loadedIni;
    // A missing file is normal at the first start and counts as no error; one that exists but
    // cannot be read does.
    m_loadError = QFileInfo::exists(filePath()) ? ini.errorString() : QString();

    // Comes before everything that converts a folder or file, since those conversions use this
    // map.
    for (const auto &[prefix, folder] : ini.readSectionValues(kPathMap))
        zk::fs::pathMap().add(prefix, folder);

    Settings s = defaults(m_location);
    // Read before the next line overwrites it with the running build. Without the key the running
    // build is taken, so a new file does not look like one from another build.
    s.storedBuild = ini.readString(kConfiguration, QStringLiteral("Built"), m_location.buildNumber);
    ini.writeString(kConfiguration, QStringLiteral("Built"), m_location.buildNumber);

    readKeys(ini, generalKeys(), s);
    // The name defaults to the database user just read.
    s.userName = ini.readString(kConfiguration, QStringLiteral("UserName"), s.databaseUser);
    // A password is read into m_passwords as well, so that save() can tell whether it changed.
    readPassword(ini, LoginPasswordKey, s.loginPassword);
    if (s.autoCadShx.isEmpty())
        s.autoCadShx = m_location.programFolder + QStringLiteral("Fonts/");

    // Before the WiCAM keys, because it sets the default of PNBin.
    readEnvironment(s);
    readKeys(ini, truTopsKeys(), s.truTops);
    readKeys(ini, boostKeys(), s.boost);
    readPassword(ini, BoostPasswordKey, s.boost.sqlPassword);
    readKeys(ini, wicamKeys(), s.wicam);
    readKeys(ini, serialKeys(), s.serial);
    // An empty entry stays empty here; Serial::device() turns it into the standard device when
    // asked.
    for (int i = 0; i < s.serial.devices.size(); ++i)
        s.serial.devices[i] = ini.readString(kConfiguration, deviceKey(i)).trimmed();
    readKeys(ini, inventorKeys(), s.inventor);
    s.autoVue = ConfigLocalFile(ini.readString(kConfiguration, QStringLiteral("AutoVue")));
    s.ncMachines = readMachineList(ini, kPrgMasch);
    s.truTopsMachines = readMachineList(ini, kTCMasch);

    // A new file gets the seeded table; an empty or repeated entry would shift
    // every later position against its keys, so the list is renumbered without it.
    if (!ini.valueExists(kPrgExt, QStringLiteral("MaxExt"))) {
        // MaxExt is the highest index, hence one less than the size. Its presence marks the table
        // as created, so an emptied table (-1) is not seeded again.
        ini.writeInteger(kPrgExt, QStringLiteral("MaxExt"), int(SeededExtensions.size()) - 1);
        for (int i = 0; i < SeededExtensions.size(); ++i) {
            const QString &ext = SeededExtensions.at(i);
            ini.writeString(kPrgExt, QStringLiteral("Ext-%1").arg(i), ext);
            ini.writeBool(kPrgExt, QStringLiteral("On-%1").arg(i), true);
            // These go to the extension's own section, which readExtPrograms() reads further below
            // from this same IniFile, although nothing has been saved yet.
            ini.writeBool(ext, QStringLiteral("UseIntern"), true);
            ini.writeBool(ext, QStringLiteral("UseAutoVue"), false);
            ini.writeBool(ext, QStringLiteral("NoViewer"), false);
            ini.writeBool(ext, QStringLiteral("Nothing"), false);
            ini.writeBool(ext, QStringLiteral("UseBtn"), false);
            ini.writeBool(ext, QStringLiteral("UseShell"), false);
            ini.writeBool(ext, QStringLiteral("AlwaysOn"), false);
        }
    }
    QList<ExtListItem> list;
    const int max = ini.readInteger(kPrgExt, QStringLiteral("MaxExt"), -1);
    // Limits the loop in the same way as in readMachineList(), against a MaxExt far beyond the
    // keys that exist.
    const int keys = int(ini.readSection(kPrgExt).size());
    bool gaps = false;
    for (int i = 0; i <= max && i <= keys; ++i) {
        const QString ext = ini.readString(kPrgExt, QStringLiteral("Ext-%1").arg(i)).trimmed();
        // Upper and lower case count as equal, as in extIndex(); of two entries the first one and
        // its switch win.
        const bool repeated = std::any_of(list.cbegin(), list.cend(), [&ext](const ExtListItem &item) {
            return item.extension.compare(ext, Qt::CaseInsensitive) == 0;
        });
        if (ext.isEmpty() || repeated) {
            gaps = true;
            continue;
        }
        list.append({ext, ini.readBool(kPrgExt, QStringLiteral("On-%1").arg(i), true)});
    }
    // Example: MaxExt=3 with ".DWG", "", ".dwg" and ".PDF" leaves ".DWG" and ".PDF". The list is
    // rewritten as Ext-0 and Ext-1 with MaxExt=1, and the keys numbered 2 and 3 are deleted. The
    // second condition also catches a MaxExt larger than the entries found.
    if (gaps || max + 1 != list.size())
        writeExtListKeys(ini, list);
    s.extPrograms.clear();
    for (const ExtListItem &item : list)
        s.extPrograms.append({item.extension, item.active, {}});
    // Has to precede readExtPrograms(), which fills the entries in m_settings and not in the local
    // copy.
    m_settings = s;
    readExtPrograms(ini);

    // The ERP keys are the module's: read while it is on.
    if (m_settings.erpModule) {
        readKeys(ini, erpKeys(), m_settings.erp);
        readPassword(ini, ErpPasswordKey, m_settings.erp.password);
        // Allows save() to write the ERP group. While it is false, s.erp holds defaults that must
        // not replace the values in the file.
        m_erpRead = true;
    }

    // Old clear-text passwords and values in the older sealed form are sealed
    // anew by the first write-back, the ERP one too while its module is off
    // (its value stays the same password). A value that cannot be opened stays
    // as it is.
    for (const QString &key : {LoginPasswordKey, ErpPasswordKey, BoostPasswordKey}) {
        // Taken from the IniFile and not from m_passwords, because the ERP password is not in
        // there while its module is off.
        const QString stored = ini.readString(kConfiguration, key);
        if (stored.isEmpty() || Secrets::isCurrent(stored))
            continue;
        const std::optional<QString> clear = Secrets::reveal(stored, key);
        if (!clear)
            continue;
        QString error;
        const std::optional<QString> sealed = Secrets::protect(*clear, key, &error);
        if (!sealed) {
            // Not being able to seal does not stop the load: the old value stays in place and the
            // next load tries again.
            qWarning("Zalkor: a clear-text password stays unsealed: %s", qPrintable(error));
            continue;
        }
        ini.writeString(kConfiguration, key, *sealed);
        // Keeps the remembered text equal to the one in the IniFile; otherwise the next save would
        // seal the unchanged password once more. A password that was not read stays out of the
        // map.
        if (m_passwords.contains(key))
            m_passwords.insert(key, {*sealed, *clear});
    }
}

// Second half of the start: creates the standard folders and writes what load() corrected. Loads
// first if that has not happened; after the first call it does nothing until the next load().
bool SettingsStore::finishLoad(QString *error)
{
    if (!m_loaded)
        load();
    if (m_finished)
        return true;
    // Set before the write, so a failed write-back is reported once and not attempted again by a
    // further call.
    m_finished = true;
    QDir().mkpath(m_location.userFolder + QStringLiteral("DB"));
    QDir().mkpath(m_location.userFolder + QStringLiteral("Reports"));
    // Empty when a save took the object over in the meantime. The corrections are then no longer
    // this method's to write, and the result is true.
    std::unique_ptr<zk::ini::IniFile> ini = std::move(m_loadedIni);
    return !ini || write(*ini, error);
}

// Fills the entry of each extension already listed in m_settings from its own section. The callers
// must therefore set the list first, and pass the IniFile that holds their latest changes.
void SettingsStore::readExtPrograms(const zk::ini::IniFile &ini)
{
    if (!ini.valueExists(kPrgExt, QStringLiteral("MaxExt"))) {
        for (Settings::ExtProgram &p : m_settings.extPrograms)
            p.entry = PExtList();
        return;
    }
    for (Settings::ExtProgram &p : m_settings.extPrograms) {
        PExtList entry = ReadExtEntry(ini, p.extension);
        // An empty path means that no program is set, so it is not handed to the path map.
        entry.PrgPfad = entry.PrgPfad.isEmpty() ? QString() : zk::fs::pathMap().toLocal(entry.PrgPfad);
        entry.PrgTemplate = mapTemplates(entry.PrgTemplate);
        p.entry = entry;
    }
}

QString SettingsStore::sealFor(const QString &key, const QString &clear, QString *error) const
{
    // Three cases: a password that could not be opened and was left empty keeps its stored text;
    // one that is unchanged and in the current form keeps its bytes; all others are sealed anew.
    // Clearing a known password "abc" is a change, so it ends up as an empty value.
    const auto it = m_passwords.constFind(key);
    // Unchanged: the same sealed bytes, no new nonce.
    if (it != m_passwords.cend() && it->second == clear && (Secrets::isCurrent(it->first) || clear.isEmpty()))
        return it->first;
    // A failure and an empty password both give an empty text here. The caller tells them apart by
    // whether the clear value was empty.
    return Secrets::protect(clear, key, error).value_or(QString());
}

// Writes all settings in one go and adopts them after success. On failure m_settings and
// m_passwords stay as they were. The IniFile starts from the existing content, so keys and
// sections unknown to this code survive.
bool SettingsStore::save(const Settings &s, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    writeKeys(*ini, generalKeys(), s);
    writeKeys(*ini, truTopsKeys(), s.truTops);
    writeKeys(*ini, boostKeys(), s.boost);
    writeKeys(*ini, wicamKeys(), s.wicam);
    writeKeys(*ini, serialKeys(), s.serial);
    // A port left at its default keeps no key.
    for (int i = 0; i < s.serial.devices.size(); ++i) {
        const QString device = s.serial.devices.at(i).trimmed();
        if (device.isEmpty())
            ini->deleteKey(kConfiguration, deviceKey(i));
        else
            ini->writeString(kConfiguration, deviceKey(i), device);
    }
    writeKeys(*ini, inventorKeys(), s.inventor);
    ini->writeString(kConfiguration, QStringLiteral("AutoVue"), s.autoVue);
    // The same switch is also written as QuorCom by the general keys; load() reads that one and
    // not this.
    ini->writeBool(kConfiguration, QStringLiteral("QuorModul"), s.erpModule);
    // ERP keys that were never read (module off at load) stay as the file has them.
    if (m_erpRead)
        writeKeys(*ini, erpKeys(), s.erp);

    QList<std::pair<QString, QString>> passwords = {{LoginPasswordKey, s.loginPassword},
                                                    {BoostPasswordKey, s.boost.sqlPassword}};
    if (m_erpRead)
        passwords.append({ErpPasswordKey, s.erp.password});
    // Collected separately and taken into m_passwords only after the write, so the map does not
    // describe a file that was never written.
    QHash<QString, std::pair<QString, QString>> sealed;
    for (const auto &[key, clear] : passwords) {
        QString why;
        const QString stored = sealFor(key, clear, &why);
        // An empty result for a non-empty password means that sealing failed. Returning here comes
        // before the write, so none of the changes made above reach the file.
        if (stored.isEmpty() && !clear.isEmpty()) {
            // Never fall back to clear text.
            if (error)
                *error = QStringLiteral("Die Einstellungen wurden nicht gespeichert: %1").arg(why);
            return false;
        }
        ini->writeString(kConfiguration, key, stored);
        sealed.insert(key, {stored, clear});
    }
    writeExtListKeys(*ini, extListOf(s));
    if (!write(*ini, error))
        return false;
    for (auto it = sealed.cbegin(); it != sealed.cend(); ++it)
        m_passwords.insert(it.key(), it.value());
    // Must follow the write and precede readExtPrograms(), which works on the list in m_settings.
    m_settings = s;
    // The entries are the file's; a value's own entries are written when applied.
    readExtPrograms(*ini);
    return true;
}

// For switching the module on after a load that skipped its keys. Reads them from disk and returns
// them without touching m_settings.
Settings::Erp SettingsStore::readErp()
{
    std::unique_ptr<zk::ini::IniFile> ini = open();
    Settings::Erp erp = defaults(m_location).erp;
    readKeys(*ini, erpKeys(), erp);
    readPassword(*ini, ErpPasswordKey, erp.password);
    // From now on save() writes the ERP group, so the caller has to put the returned values into
    // the Settings it saves; otherwise the defaults there would replace the file's values.
    m_erpRead = true;
    return erp;
}

// Leaves a copy of the user and connection data in the platform's native settings store. The file
// and m_settings are not changed.
bool SettingsStore::writeRegistryCopy(const Settings &s, QString *error) const
{
    QSettings reg(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Ostrand"), QStringLiteral("Zalkor"));
    reg.setValue(QStringLiteral("User"), s.databaseUser);
    reg.setValue(QStringLiteral("UserName"), s.userName);
    reg.setValue(QStringLiteral("Installdir"), m_location.userFolder);
    reg.setValue(QStringLiteral("DBPfad"), s.databaseFolder);
    // The number runs opposite to the switch: a local database is 0, a server is 1.
    reg.setValue(QStringLiteral("NXConnection"), s.localDatabase ? 0 : 1);
    reg.setValue(QStringLiteral("NXProtocol"), s.serverProtocol);
    reg.setValue(QStringLiteral("NXServer"), s.serverName);
    reg.setValue(QStringLiteral("NXAlias"), s.alias);
    reg.setValue(QStringLiteral("NXBackupAlias"), s.backupAlias);
    reg.setValue(QStringLiteral("HeardBeat"), s.serverTimeout);
    reg.setValue(QStringLiteral("SQLTimOut"), s.sqlTimeout);
    reg.setValue(QStringLiteral("LoginName"), s.login);
    // Sealed for its own place, so the registry's value opens only there.
    reg.setValue(QStringLiteral("LoginPass"),
                 Secrets::protect(s.loginPassword, QStringLiteral("LoginPass")).value_or(QString()));
    // QSettings writes late; without this call the status below would not yet show a failed write.
    reg.sync();
    if (reg.status() != QSettings::NoError) {
        if (error)
            *error = QStringLiteral("Die Registrierungsdaten %1 konnten nicht geschrieben werden.")
                         .arg(QDir::toNativeSeparators(reg.fileName()));
        return false;
    }
    return true;
}

void SettingsStore::copyToStandardFolder() const
{
    // The standard user folder is what the Windows program calls
    // "APPDATA\Zalkor\"; a settings file kept elsewhere is copied there.
    const QString appData = AddPathDelimiter(zk::fs::userFolder());
    // Cleaned first, so a trailing "/" makes no difference. When both are the same folder the file
    // would be copied onto itself.
    if (QDir::cleanPath(appData).compare(QDir::cleanPath(m_location.userFolder), Qt::CaseInsensitive) == 0)
        return;
    QFile source(filePath());
    if (!source.open(QIODevice::ReadOnly))
        return;
    // Writes to a temporary file that replaces the old copy at commit(), so an interrupted copy
    // leaves the previous one whole.
    QSaveFile target(appData + m_location.settingsIniFile);
    if (!target.open(QIODevice::WriteOnly))
        return; // a missing folder there is no error
    target.write(source.readAll());
    target.commit();
}

// Stores this one value without a full save, so other settings in the file stay as they are. The
// value in memory follows only after a successful write.
bool SettingsStore::saveSkinItem(int index, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    ini->writeInteger(kConfiguration, QStringLiteral("SkinItem"), index);
    if (!write(*ini, error))
        return false;
    m_settings.skinItem = index;
    return true;
}

// ---------------------------------------------------------------------------
// External-program table

bool SettingsStore::isReservedSection(const QString &name)
{
    // Case is ignored, so a machine called "dwg" or "PATHMAP" counts as reserved too.
    return ReservedSections.contains(name, Qt::CaseInsensitive);
}

// Saves order and switches only. The sections of extensions that are no longer listed remain, and
// their entries return if the extension is added again.
bool SettingsStore::saveExtList(const QList<ExtListItem> &list, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    writeExtListKeys(*ini, list);
    if (!write(*ini, error))
        return false;
    m_settings.extPrograms.clear();
    for (const ExtListItem &item : list)
        m_settings.extPrograms.append({item.extension, item.active, {}});
    // The entries were just set to empty ones and are filled again from their sections.
    readExtPrograms(*ini);
    return true;
}

// Saves the list and one entry in a single write, so the file never holds one without the other.
// The extension has to be in the list as well, or its section is written but does not appear in
// m_settings.
bool SettingsStore::saveExtProgram(const QList<ExtListItem> &list, const QString &extension, const PExtList &entry,
                                   QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    writeExtListKeys(*ini, list);
    WriteExtEntry(*ini, extension, entry);
    if (!write(*ini, error))
        return false;
    m_settings.extPrograms.clear();
    for (const ExtListItem &item : list)
        m_settings.extPrograms.append({item.extension, item.active, {}});
    // Reads the new entry back instead of copying it, so the paths in memory have been through the
    // path map like those after a load.
    readExtPrograms(*ini);
    return true;
}

// The caller passes the list without the extension; this method does not remove it from the list
// itself.
bool SettingsStore::removeExtProgram(const QList<ExtListItem> &remaining, const QString &extension, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    ini->eraseSection(extension);
    writeExtListKeys(*ini, remaining);
    if (!write(*ini, error))
        return false;
    m_settings.extPrograms.clear();
    for (const ExtListItem &item : remaining)
        m_settings.extPrograms.append({item.extension, item.active, {}});
    readExtPrograms(*ini);
    return true;
}

// ---------------------------------------------------------------------------
// Machines

std::optional<QStringList> SettingsStore::ncMachineList() const
{
    std::unique_ptr<zk::ini::IniFile> ini = open();
    // No MaxMasch key means that the list was never set up and gives no value; MaxMasch=-1 gives
    // an empty list.
    if (!ini->valueExists(kPrgMasch, kMaxMasch))
        return std::nullopt;
    return readMachineList(*ini, kPrgMasch);
}

// The index is the number in the key "Maschine-n", read straight from the file. A negative index
// or a missing key gives an empty name with default values.
std::pair<QString, NcMachine> SettingsStore::ncMachineAt(int index) const
{
    std::unique_ptr<zk::ini::IniFile> ini = open();
    const QString name = index >= 0 ? ini->readString(kPrgMasch, itemKey(index)).trimmed() : QString();
    if (name.isEmpty())
        return {name, NcMachine{}};
    return {name, ncMachine(name)};
}

// Reads the machine's section from disk. Missing keys give empty texts or the defaults shown, so a
// machine without a section is no error. The escapeDefault argument matters only when NCEsc is
// absent.
NcMachine SettingsStore::ncMachine(const QString &name, bool escapeDefault) const
{
    std::unique_ptr<zk::ini::IniFile> ini = open();
    NcMachine m;
    // The section is named by the machine itself, so the name must be exactly as listed.
    auto str = [&](const char *key) { return ini->readString(name, QLatin1String(key)); };
    auto flag = [&](const char *key, bool def) { return ini->readBool(name, QLatin1String(key), def); };
    m.program = str("Programm");
    m.startFolder = ConfigLocalFolder(str("StartDir"));
    m.templateFile = ConfigLocalFile(str("Vorlage"));
    m.programExt = str("PrgExt");
    m.erpExt = str("ErpExt");
    m.listExt = str("LstExt");
    m.ncFolder = ConfigLocalFolder(str("NCPfad"));
    m.autoFolder = flag("AutoPfad", true);
    m.copyCad = flag("CopyCad", true);
    m.warn = flag("WarnMsg", false);
    m.show = ini->readInteger(name, QStringLiteral("Show"), 1);
    m.ddeService = str("NCService");
    m.ddeTopic = str("NCTopic");
    m.ddeTitle = str("NCTitel");
    m.ddeItem = str("NCItem");
    m.ddeOpen = str("NCOpen");
    m.ddeInsert = str("NCInsert");
    m.ddeNew = str("NCNew");
    m.ddeReturn = flag("NCReturn", false);
    m.ddeEsc = flag("NCEsc", escapeDefault);
    return m;
}

bool SettingsStore::saveNcMachine(const QStringList &list, const QString &section, const NcMachine &m, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    writeMachineList(*ini, kPrgMasch, list);
    // Comes before the writes below. It clears keys that NcMachine does not know, so the section
    // then holds just what is written here.
    ini->eraseSection(section);
    auto str = [&](const char *key, const QString &v) { ini->writeString(section, QLatin1String(key), v); };
    auto flag = [&](const char *key, bool v) { ini->writeBool(section, QLatin1String(key), v); };
    str("Programm", m.program);
    str("StartDir", m.startFolder);
    str("Vorlage", m.templateFile);
    str("PrgExt", m.programExt);
    str("ErpExt", m.erpExt);
    str("LstExt", m.listExt);
    str("NCPfad", m.ncFolder);
    flag("AutoPfad", m.autoFolder);
    flag("CopyCad", m.copyCad);
    flag("WarnMsg", m.warn);
    ini->writeInteger(section, QStringLiteral("Show"), m.show);
    str("NCService", m.ddeService);
    str("NCTopic", m.ddeTopic);
    str("NCTitel", m.ddeTitle);
    str("NCItem", m.ddeItem);
    str("NCOpen", m.ddeOpen);
    str("NCInsert", m.ddeInsert);
    str("NCNew", m.ddeNew);
    flag("NCReturn", m.ddeReturn);
    flag("NCEsc", m.ddeEsc);
    if (!write(*ini, error))
        return false;
    m_settings.ncMachines = list;
    return true;
}

// Names starting with "." are spared as well as the reserved ones, because such sections belong to
// the extension table. The caller passes the list without the machine.
bool SettingsStore::removeNcMachine(const QStringList &remaining, const QString &name, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    // A list entry that names one of the program's own sections is only
    // taken off the list; the section it would erase stays.
    if (!isReservedSection(name) && !name.startsWith(QLatin1Char('.')))
        ini->eraseSection(name);
    writeMachineList(*ini, kPrgMasch, remaining);
    if (!write(*ini, error))
        return false;
    m_settings.ncMachines = remaining;
    return true;
}

// Changes the list alone; the section of a machine left out of it stays in the file.
bool SettingsStore::saveNcMachineList(const QStringList &list, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    writeMachineList(*ini, kPrgMasch, list);
    if (!write(*ini, error))
        return false;
    m_settings.ncMachines = list;
    return true;
}

// Reads one key by its number, with the same rule for a negative index or a missing key as
// ncMachineAt().
QString SettingsStore::truTopsMachineNameAt(int index) const
{
    return index >= 0 ? open()->readString(kTCMasch, itemKey(index)).trimmed() : QString();
}

TruTopsMachine SettingsStore::truTopsMachine(const QString &listedName) const
{
    std::unique_ptr<zk::ini::IniFile> ini = open();
    TruTopsMachine m;
    // The lookup takes two steps: the listed section names the machine in its key TCMasch, and the
    // remaining values come from the section of that name.
    m.name = ini->readString(listedName, QStringLiteral("TCMasch"));
    auto str = [&](const char *key) { return ini->readString(m.name, QLatin1String(key)); };
    m.type = str("TCTyp");
    m.control = str("TCControl");
    m.machineName = str("TCMaschname");
    m.controlName = str("TCControlName");
    m.machineType = str("TCMachineType");
    // Converted as a file, so it gets no trailing "/", unlike the three folders below.
    m.geoDir = ConfigLocalFile(str("TCGeoDir"));
    m.gmtDir = ConfigLocalFolder(str("TCGmtDir"));
    m.jobDir = ConfigLocalFolder(str("TCJobDir"));
    m.lccDir = ConfigLocalFolder(str("TCLCCDir"));
    return m;
}

// TCMasch is written into the given section along with the rest. For truTopsMachine() to find the
// values again, the section and m.name have to be the same.
bool SettingsStore::saveTruTopsMachine(const QStringList &list, const QString &section, const TruTopsMachine &m,
                                       QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    writeMachineList(*ini, kTCMasch, list);
    ini->eraseSection(section);
    auto str = [&](const char *key, const QString &v) { ini->writeString(section, QLatin1String(key), v); };
    str("TCMasch", m.name);
    str("TCTyp", m.type);
    str("TCControl", m.control);
    str("TCMaschname", m.machineName);
    str("TCControlName", m.controlName);
    str("TCMachineType", m.machineType);
    str("TCGeoDir", m.geoDir);
    str("TCGmtDir", m.gmtDir);
    str("TCJobDir", m.jobDir);
    str("TCLCCDir", m.lccDir);
    if (!write(*ini, error))
        return false;
    m_settings.truTopsMachines = list;
    return true;
}

// Like removeNcMachine(), it keeps reserved and extension sections, and it also skips an empty
// name.
bool SettingsStore::removeTruTopsMachine(const QStringList &remaining, const QString &name, QString *error)
{
    std::unique_ptr<zk::ini::IniFile> ini = openForWrite();
    if (!name.isEmpty() && !isReservedSection(name) && !name.startsWith(QLatin1Char('.')))
        ini->eraseSection(name);
    // The list section is emptied and rebuilt here, so keys in it other than the list's own are
    // lost; the NC list is trimmed in place instead.
    ini->eraseSection(kTCMasch);
    writeMachineList(*ini, kTCMasch, remaining);
    if (!write(*ini, error))
        return false;
    m_settings.truTopsMachines = remaining;
    return true;
}
