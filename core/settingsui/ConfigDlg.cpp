// The settings dialog as a view of the settings store: the value shown in the
// controls and taken back from them on OK, the registry copy, module switches
// and the look.
#include "core/settingsui/ConfigDlg.h"

#include "core/context/Busy.h"
#include "core/widgets/ColorBox.h"
#include "core/widgets/RadioGroup.h"
#include "core/widgets/ReorderList.h"
#include "core/settings/Secrets.h"
#include "core/context/version.h"

#include <platform/fs/CaseLookup.h>
#include <platform/ini/IniFile.h>
#include <platform/shell/ChildProcess.h>
#include <platform/shell/WindowFinder.h>
#include <platform/ui/Dialogs.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>

namespace {

// Radio buttons of the store may all be off (no transfer kind chosen); an
// exclusive group cannot uncheck its checked button directly.
void setRadioChecked(QAbstractButton *button, bool on)
{
    // Leaves early so that an unchanged button neither signals nor has its group's exclusivity
    // switched off and on.
    if (button->isChecked() == on)
        return;
    // While the group is not exclusive, turning this button on does not turn its siblings off.
    // Callers therefore set the other buttons of the group themselves, as restoreSnapshot() does
    // with its two passes.
    if (QButtonGroup *group = button->group()) {
        const bool exclusive = group->exclusive();
        group->setExclusive(false);
        button->setChecked(on);
        group->setExclusive(exclusive);
        return;
    }
    // Without a QButtonGroup, radio buttons of one parent exclude each other through
    // autoExclusive, which blocks unchecking in the same way. Check boxes come through here too;
    // for them the flag is merely put back as it was.
    const bool autoExclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(on);
    button->setAutoExclusive(autoExclusive);
}

void setComboText(QComboBox *combo, const QString &text)
{
    if (combo->isEditable()) {
        combo->setEditText(text);
        return;
    }
    // A fixed list can only show one of its items: for a text it does not contain, findText gives
    // -1 and the combo shows no choice.
    combo->setCurrentIndex(combo->findText(text));
}

using Getter = std::function<QVariant(const Settings &)>;
using Setter = std::function<void(Settings &, const QVariant &)>;

// Reads and writes one member of the value, or of one of its groups.
template<typename T>
std::pair<Getter, Setter> member(T Settings::*m)
{
    // The getter hands out a copy in a QVariant and the setter converts it back to the member's
    // own type T. A variant that cannot be converted yields a default T, so the kind of a binding
    // has to suit the type of its member.
    return {[m](const Settings &s) { return QVariant::fromValue(s.*m); },
            [m](Settings &s, const QVariant &v) { s.*m = v.value<T>(); }};
}

// The same for a member inside a group, reached in two steps: member(&S::wicam, &W::drive) reads
// and writes s.wicam.drive.
template<typename G, typename T>
std::pair<Getter, Setter> member(G Settings::*g, T G::*m)
{
    return {[g, m](const Settings &s) { return QVariant::fromValue((s.*g).*m); },
            [g, m](Settings &s, const QVariant &v) { (s.*g).*m = v.value<T>(); }};
}

} // namespace

bool StandaloneConfigHost::windowExists(const QString &title) const
{
    // Zero stands for no such window.
    return zk::shell::findTopLevelWindow(title) != 0;
}

void StandaloneConfigHost::startProgram(const QString &program, const QString &workingFolder)
{
    // Started detached with an empty argument list and a hidden window, so the dialog does not
    // wait for the program.
    zk::shell::startDetached(program, {}, workingFolder, zk::shell::ShowMode::Hide);
}

// ---------------------------------------------------------------------------

TfrmConfig::TfrmConfig(const ConfigContext &context, QWidget *parent)
    : QDialog(parent)
    , m_ctx(context)
{
    // Every call of the store reaches a host; a dialog without a main window
    // is given a StandaloneConfigHost by whoever builds it.
    if (!m_ctx.host)
        qFatal("TfrmConfig needs a ConfigHost (StandaloneConfigHost without a main window)");
    // A store given in the context comes first, then the host's, and only when both are null does
    // the dialog build its own. A borrowed store is held as a plain pointer and has to outlive the
    // dialog; m_ownStore owns the third kind.
    m_store = m_ctx.store ? m_ctx.store : host().settingsStore();
    if (!m_store) {
        // Only the dialog's own store takes its folders from the context. An empty build number
        // falls back to the number compiled into this program.
        SettingsLocation where;
        where.userFolder = m_ctx.userFolder;
        where.commonFolder = m_ctx.commonFolder;
        where.programFolder = m_ctx.programFolder;
        where.settingsIniFile = m_ctx.settingsIniFile;
        where.buildNumber = m_ctx.buildNumber.isEmpty() ? QString::number(ZALKOR_BUILD_NUMBER) : m_ctx.buildNumber;
        m_ownStore = std::make_unique<SettingsStore>(where);
        m_store = m_ownStore.get();
    }
    // The store decides the folders; the context shows them to the pages.
    const SettingsLocation &where = m_store->location();
    m_ctx.userFolder = where.userFolder;
    m_ctx.commonFolder = where.commonFolder;
    m_ctx.programFolder = where.programFolder;
    m_ctx.settingsIniFile = where.settingsIniFile;
    m_ctx.buildNumber = where.buildNumber;
    m_ctx.store = m_store;

    setObjectName(QStringLiteral("frmConfig"));
    // The order counts: buildUi() creates the controls, bindAll() stores pointers to them, and
    // FormCreate() fills them through those bindings.
    buildUi();
    bindAll();
    connectHandlers();
    FormCreate();
}

TfrmConfig::~TfrmConfig() = default;

ConfigHost &TfrmConfig::host() const
{
    // The constructor has stopped the program on a null host, so the pointer is not tested again.
    return *m_ctx.host;
}

QString TfrmConfig::settingsFilePath() const
{
    return m_store->filePath();
}

bool TfrmConfig::reportStoreError(bool ok, const QString &error)
{
    // Passes the result through unchanged so that callers can return it directly. A failure
    // without a text shows no message but still counts as a failure.
    if (!ok && !error.isEmpty())
        zk::ui::error(this, error);
    return ok;
}

// ---------------------------------------------------------------------------
// The controls and the members of the value they show

void TfrmConfig::bindAll()
{
    using S = Settings;
    // The kind has to match the real class of the control, because showGroup() and takeGroup()
    // cast by the kind with static_cast. Kind::Text on something other than a QLineEdit would be
    // undefined behaviour. A new setting with a plain control needs one line here to be both shown
    // and taken back.
    auto add = [](Group &g, Kind kind, QWidget *w, std::pair<Getter, Setter> access) {
        g.append(Binding{kind, w, std::move(access.first), std::move(access.second)});
    };
    Group &b = m_bindings;

    // Page "Allgemein"
    add(b, Kind::Text, ZKMaskenPfad, member(&S::maskFolder));
    add(b, Kind::Text, AutoCADSHX, member(&S::autoCadShx));
    add(b, Kind::Text, ReportsPfad, member(&S::reportsFolder));
    add(b, Kind::Index, cbBarStyle, member(&S::barStyle));
    add(b, Kind::Bool, cbLargeIcons, member(&S::largeIcons));
    add(b, Kind::Bool, cbNativeStyle, member(&S::nativeStyle));
    add(b, Kind::Index, cbScrollbars, member(&S::scrollBars));
    // The stored value is a position in the list that loadSkinFile() fills, not the name of the
    // skin.
    add(b, Kind::Index, cbSkins, member(&S::skinItem));
    add(b, Kind::Bool, cbFeldHervorheben, member(&S::fieldBold));
    add(b, Kind::Color, cbFeldColor, member(&S::fieldColor));
    add(b, Kind::Color, cbGridEvenColor, member(&S::gridEvenColor));
    add(b, Kind::Color, cbFocusColor, member(&S::focusColor));
    add(b, Kind::Bool, cbNCPrgModul, member(&S::ncModule));
    add(b, Kind::Bool, cbDNCModul, member(&S::dncModule));
    add(b, Kind::Bool, cbSolidworksModul, member(&S::solidworksModule));
    add(b, Kind::Bool, cbInventorModul, member(&S::inventorModule));
    add(b, Kind::Bool, cbSolidEdgeModul, member(&S::solidEdgeModule));
    add(b, Kind::Bool, cbTCBoostModul, member(&S::boostModule));
    add(b, Kind::Bool, cbQuorERPModul, member(&S::erpModule));
    add(b, Kind::Bool, cbTruTops, member(&S::truTopsModule));
    add(b, Kind::Bool, cbWicam, member(&S::wicamModule));
    add(b, Kind::Bool, DwgView2002, member(&S::dwg2002));
    add(b, Kind::Bool, cbUseMakroOption, member(&S::useMacros));
    add(b, Kind::Bool, cbDBPartialLoad, member(&S::partialLoad));
    add(b, Kind::Bool, cbDWGPreviewBlack, member(&S::dwgPreviewBlack));
    add(b, Kind::Bool, cbPreviewOnEditDisabled, member(&S::noPreviewOnEdit));
    add(b, Kind::Bool, cbShowCheckBoxes, member(&S::showCheckBoxes));
    add(b, Kind::Int, speInfoInterval, member(&S::infoInterval));
    add(b, Kind::Bool, cbAutoComplete, member(&S::autoComplete));
    add(b, Kind::Int, speAutoCompleteLines, member(&S::autoCompleteLines));
    add(b, Kind::Int, speChatLineCount, member(&S::chatLines));
    add(b, Kind::Bool, FastDWG, member(&S::fastDwg));
    add(b, Kind::Index, rgTreelist, member(&S::treeListExpand));
    add(b, Kind::Bool, cbSQLNew, member(&S::sqlNewSet));
    add(b, Kind::Text, DWGLesen, member(&S::dwgReadCommand));
    add(b, Kind::Text, DWGSchreiben, member(&S::dwgWriteCommand));
    add(b, Kind::Text, DWFSchreiben, member(&S::dwfWriteCommand));
    // Page "Datenbank"
    add(b, Kind::Text, edDBUser, member(&S::databaseUser));
    add(b, Kind::Text, beDBPfad, member(&S::databaseFolder));
    // The opposite button, cbDBServer, has no binding; showSettings() sets it to the reverse of
    // this value.
    add(b, Kind::Bool, cbDBLocal, member(&S::localDatabase));
    add(b, Kind::Index, rbServerProtokoll, member(&S::serverProtocol));
    add(b, Kind::ComboText, cbNXDBServerName, member(&S::serverName));
    add(b, Kind::ComboText, cbNXDBAlias, member(&S::alias));
    add(b, Kind::ComboText, cbNXDBBackupAlias, member(&S::backupAlias));
    add(b, Kind::Int, spNXServerTimeout, member(&S::serverTimeout));
    add(b, Kind::Int, spNXSQLTimeout, member(&S::sqlTimeout));
    add(b, Kind::Text, edNXUserlogin, member(&S::login));
    // The control and the value hold the clear password; sealing it is the store's work when it
    // saves.
    add(b, Kind::Text, edNXUserPassword, member(&S::loginPassword));
    // Page "Persönliche Daten"
    add(b, Kind::Text, edUserName, member(&S::userName));
    add(b, Kind::Text, edUsernameKurz, member(&S::userShortName));
    add(b, Kind::Text, edUserPosition, member(&S::userPosition));
    add(b, Kind::Text, edUserEmail, member(&S::userEmail));
    add(b, Kind::Text, edUserTelefon, member(&S::userPhone));
    add(b, Kind::Text, edUserFAX, member(&S::userFax));
    add(b, Kind::Bool, cbSaveSearch, member(&S::saveSearch));
    // Single keys of other pages
    add(b, Kind::Text, CADExt, member(&S::cadExtension));
    add(b, Kind::Int, PrgdiaInterval, member(&S::programDialogInterval));
    add(b, Kind::Text, AutoVueFilename, member(&S::autoVue));

    // Page "TruTops"
    using T = S::TruTops;
    add(b, Kind::Text, TCDrive, member(&S::truTops, &T::drive));
    add(b, Kind::Text, TCConverter, member(&S::truTops, &T::converter));
    add(b, Kind::ComboText, TCExt, member(&S::truTops, &T::format));
    add(b, Kind::Text, TCLayer, member(&S::truTops, &T::layer));
    add(b, Kind::Text, TCParam, member(&S::truTops, &T::parameters));
    add(b, Kind::Text, TCLog, member(&S::truTops, &T::log));
    add(b, Kind::Text, TCAnzahl, member(&S::truTops, &T::quantityField));
    add(b, Kind::Text, TCMaterialDB, member(&S::truTops, &T::materialTable));
    add(b, Kind::Text, TCMaterialField, member(&S::truTops, &T::materialField));
    add(b, Kind::Bool, cbTCMachData, member(&S::truTops, &T::machineData));
    add(b, Kind::Bool, cbTCMatKurz, member(&S::truTops, &T::materialShort));
    add(b, Kind::Bool, cbTCLaengeBreite, member(&S::truTops, &T::lengthWidth));

    // Page "Boost"
    using B = S::Boost;
    add(b, Kind::Text, TCBoostPartsImportPath, member(&S::boost, &B::partsImportFolder));
    add(b, Kind::Text, TCBoostPartsImportName, member(&S::boost, &B::partsImportName));
    add(b, Kind::Text, TCBoostPartsServerPath, member(&S::boost, &B::partsServerFolder));
    add(b, Kind::Text, TCBoostSQLServer, member(&S::boost, &B::sqlServer));
    add(b, Kind::Text, TCBoostSQLDataBase, member(&S::boost, &B::sqlDatabase));
    add(b, Kind::Text, TCBoostSQLUser, member(&S::boost, &B::sqlUser));
    add(b, Kind::Text, TCBoostSQLPassword, member(&S::boost, &B::sqlPassword));
    add(b, Kind::Bool, TCBoost_UseDatabase, member(&S::boost, &B::useDatabase));
    add(b, Kind::Bool, TCBoostParts_CheckMaterial, member(&S::boost, &B::checkMaterial));
    add(b, Kind::Text, TCBoostParts_PartNoExt, member(&S::boost, &B::partNoExt));
    add(b, Kind::Text, TCBoostParts_DrawingNo, member(&S::boost, &B::drawingNo));
    add(b, Kind::Text, TCBoostParts_Description, member(&S::boost, &B::description));
    add(b, Kind::Text, TCBoostParts_Material, member(&S::boost, &B::material));
    add(b, Kind::Text, TCBoostParts_CustomerName, member(&S::boost, &B::customerName));
    add(b, Kind::Text, TCBoostParts_CustomerNo, member(&S::boost, &B::customerNo));
    add(b, Kind::Text, TCBoostParts_Note, member(&S::boost, &B::note));
    add(b, Kind::Text, TCBoostParts_Version, member(&S::boost, &B::version));
    add(b, Kind::Bool, TCBoostParts_CadFileUNC, member(&S::boost, &B::cadFileUnc));
    add(b, Kind::Text, TCBoostParts_PExt, member(&S::boost, &B::extensionOrder));
    add(b, Kind::Text, TCBoostParts_BendToolList, member(&S::boost, &B::bendToolList));
    add(b, Kind::Bool, TCBoostParts_isAutoRemoveable, member(&S::boost, &B::autoRemoveable));
    add(b, Kind::Text, TCBoostOrderImportPath, member(&S::boost, &B::orderImportFolder));
    add(b, Kind::Text, TCBoostOrderImportName, member(&S::boost, &B::orderImportName));
    add(b, Kind::Text, TCBoostOrderHArtikel, member(&S::boost, &B::orderMainArticle));
    add(b, Kind::Text, TCBoostOrderNo, member(&S::boost, &B::orderNo));

    // Page "Wicam"
    using W = S::Wicam;
    add(b, Kind::Text, PNDrive, member(&S::wicam, &W::drive));
    add(b, Kind::Text, PnHomeDrive, member(&S::wicam, &W::homeDrive));
    add(b, Kind::Text, ArDrive, member(&S::wicam, &W::archiveDrive));
    add(b, Kind::Text, PNHomeDir, member(&S::wicam, &W::homeFolder));
    add(b, Kind::ComboText, PNArCombo, member(&S::wicam, &W::archive));
    // The second binding of the same combo: the text is one member, the number in its "Tag"
    // property another. It comes after the text, so a "Tag" touched while the text is being set
    // still ends as the stored number.
    add(b, Kind::Tag, PNArCombo, member(&S::wicam, &W::archiveNumber));
    add(b, Kind::Text, PNLayer, member(&S::wicam, &W::layer));
    add(b, Kind::Index, PNExt, member(&S::wicam, &W::extFormat));
    add(b, Kind::Index, PNPart_Menu, member(&S::wicam, &W::partMachine));
    add(b, Kind::Text, PNInputFormat, member(&S::wicam, &W::inputFormat));
    add(b, Kind::Text, PNAnzahl, member(&S::wicam, &W::quantityField));
    add(b, Kind::Text, PNHArtikel, member(&S::wicam, &W::mainArticle));
    add(b, Kind::Text, PNMaterialDB, member(&S::wicam, &W::materialTable));
    add(b, Kind::Text, PNBin, member(&S::wicam, &W::pnBin));

    // Page "CNC Steuerung"
    using C = S::Serial;
    add(b, Kind::Bool, NCEinlesen, member(&S::serial, &C::readIn));
    add(b, Kind::Text, CNCPfad, member(&S::serial, &C::folder));
    add(b, Kind::Bool, NCProg, member(&S::serial, &C::program));
    add(b, Kind::Text, CNCPrg, member(&S::serial, &C::programFile));
    add(b, Kind::Bool, NCPort, member(&S::serial, &C::port));
    // The serial combos from here on store positions, not texts. Reordering their items would
    // change what existing files mean, and unsupportedSerialOptions() and showComDevice() rely on
    // the same positions.
    add(b, Kind::Index, ComPort, member(&S::serial, &C::comPort));
    add(b, Kind::Index, Baudrate, member(&S::serial, &C::baudRate));
    add(b, Kind::Index, StopBits, member(&S::serial, &C::stopBits));
    add(b, Kind::Index, DataBits, member(&S::serial, &C::dataBits));
    add(b, Kind::Index, Parity, member(&S::serial, &C::parity));
    add(b, Kind::Index, RTSInput, member(&S::serial, &C::rts));
    add(b, Kind::Index, DTRInput, member(&S::serial, &C::dtr));
    add(b, Kind::Bool, DSRSensitivity, member(&S::serial, &C::dsrSensitivity));
    add(b, Kind::Bool, OutCTSFlow, member(&S::serial, &C::outCtsFlow));
    add(b, Kind::Bool, OutDSRFlow, member(&S::serial, &C::outDsrFlow));
    add(b, Kind::Bool, TxContinueOnXoff, member(&S::serial, &C::txContinueOnXoff));
    add(b, Kind::Bool, XonXoffIn, member(&S::serial, &C::xonXoffIn));
    add(b, Kind::Bool, XonXoffOut, member(&S::serial, &C::xonXoffOut));
    add(b, Kind::Bool, CTSState, member(&S::serial, &C::ctsState));
    add(b, Kind::Bool, DSRState, member(&S::serial, &C::dsrState));
    add(b, Kind::Bool, RLSDState, member(&S::serial, &C::rlsdState));

    // Page "Inventor"
    using I = S::Inventor;
    add(b, Kind::Text, INV_KeyField, member(&S::inventor, &I::keyField));
    add(b, Kind::Bool, INV_KeyIsInt, member(&S::inventor, &I::keyIsInt));
    add(b, Kind::Text, IPTField, member(&S::inventor, &I::iptField));
    add(b, Kind::Text, IAMField, member(&S::inventor, &I::iamField));
    add(b, Kind::Bool, INV_fillAttrib, member(&S::inventor, &I::fillAttributes));
    add(b, Kind::Bool, INV_Op1, member(&S::inventor, &I::op1));
    add(b, Kind::Bool, INV_Op1_Gewicht, member(&S::inventor, &I::op1Weight));
    add(b, Kind::Bool, INV_Op2, member(&S::inventor, &I::op2));
    add(b, Kind::Bool, INV_Op2_Gewicht, member(&S::inventor, &I::op2Weight));
    add(b, Kind::Bool, INV_Op2_LBF, member(&S::inventor, &I::op2Lbf));
    add(b, Kind::Bool, INV_Op2_Unfold, member(&S::inventor, &I::op2Unfold));
    add(b, Kind::Bool, INV_Op3, member(&S::inventor, &I::op3));
    add(b, Kind::Bool, INV_Op4, member(&S::inventor, &I::op4));
    add(b, Kind::Bool, INV_Op5, member(&S::inventor, &I::op5));
    add(b, Kind::Bool, INV_Op7, member(&S::inventor, &I::op7));
    add(b, Kind::Bool, INV_Op8, member(&S::inventor, &I::op8));
    add(b, Kind::Bool, INV_Op9, member(&S::inventor, &I::op9));
    add(b, Kind::Bool, INV_ExportDWF, member(&S::inventor, &I::exportDwf));
    add(b, Kind::Bool, INV_ExportPDF, member(&S::inventor, &I::exportPdf));
    add(b, Kind::Bool, INV_ExportJPG, member(&S::inventor, &I::exportJpg));
    add(b, Kind::Bool, INV_ExportGif, member(&S::inventor, &I::exportGif));
    add(b, Kind::Bool, INV_ExportPNG, member(&S::inventor, &I::exportPng));
    add(b, Kind::Bool, INV_ExportStl, member(&S::inventor, &I::exportStl));
    add(b, Kind::Index, INV_SaveVersion, member(&S::inventor, &I::saveVersion));
    add(b, Kind::Index, INV_SaveExt, member(&S::inventor, &I::saveExt));
    add(b, Kind::Text, INV_LayerContour, member(&S::inventor, &I::layerContour));
    add(b, Kind::Text, INV_LayerBGLO, member(&S::inventor, &I::layerBglo));
    add(b, Kind::Text, INV_LayerBGLU, member(&S::inventor, &I::layerBglu));
    add(b, Kind::Text, INV_LayerToolCenter, member(&S::inventor, &I::layerToolCenter));
    add(b, Kind::Text, INV_FDLaenge, member(&S::inventor, &I::lengthField));
    add(b, Kind::Text, INV_FDBreite, member(&S::inventor, &I::widthField));
    add(b, Kind::Text, INV_FDFlaeche, member(&S::inventor, &I::areaField));
    add(b, Kind::Text, INV_FDGewicht, member(&S::inventor, &I::weightField));
    add(b, Kind::Text, INV_ExportDWGFileName, member(&S::inventor, &I::exportDwgName));
    add(b, Kind::Text, INV_ExportIni, member(&S::inventor, &I::exportDwgIni));
    add(b, Kind::Text, INV_IndexProp, member(&S::inventor, &I::indexProperty));
    add(b, Kind::Text, INV_IndexHint, member(&S::inventor, &I::indexHint));
    add(b, Kind::Bool, INV_AutoRemoveHint, member(&S::inventor, &I::autoRemoveHint));
    add(b, Kind::Bool, INV_AddIn_Zalkor_zurueck, member(&S::inventor, &I::addInBack));
    add(b, Kind::Bool, INV_Addin_Abwicklung_erzeugen, member(&S::inventor, &I::addInUnfold));
    add(b, Kind::Bool, INV_Addin_Gewicht_aendern, member(&S::inventor, &I::addInWeight));
    add(b, Kind::Bool, INV_Addin_iProperties_updaten, member(&S::inventor, &I::addInProperties));
    add(b, Kind::Bool, INV_Addin_STL_erstellen, member(&S::inventor, &I::addInStl));
    add(b, Kind::Bool, INV_Addin_Fertingungs_DWG_erstellen, member(&S::inventor, &I::addInDwg));
    add(b, Kind::Bool, INV_Addin_Kundenname_entfernen, member(&S::inventor, &I::addInCustomer));
    add(b, Kind::Bool, INV_Addin_Datensatz_suchen, member(&S::inventor, &I::addInFindRecord));
    add(b, Kind::Index, INV_STLFormat, member(&S::inventor, &I::stlFormat));
    add(b, Kind::ComboText, INV_STLEinheit, member(&S::inventor, &I::stlUnit));
    add(b, Kind::ComboText, INV_STLAufloesung, member(&S::inventor, &I::stlResolution));
    add(b, Kind::Bool, INV_STLColor, member(&S::inventor, &I::stlColor));
    add(b, Kind::Text, INV_STLOberflaechenabweichung, member(&S::inventor, &I::stlSurfaceDeviation));
    add(b, Kind::Text, INV_STLNormaleAbweichung, member(&S::inventor, &I::stlNormalDeviation));
    add(b, Kind::Text, INV_STLMinimaleKantenlaenge, member(&S::inventor, &I::stlMinEdgeLength));
    add(b, Kind::Text, INV_STLSeitenverhaeltnis, member(&S::inventor, &I::stlAspectRatio));

    // Page "Externe Datenbank"
    using E = S::Erp;
    // The ERP fields form a group of their own because they are shown and taken back only once the
    // store has read their keys, which can happen later than the rest.
    add(m_erp, Kind::Text, QuorUser, member(&S::erp, &E::user));
    add(m_erp, Kind::Text, QuorPW, member(&S::erp, &E::password));
    add(m_erp, Kind::Text, QuorDatabase, member(&S::erp, &E::database));
    add(m_erp, Kind::Text, QuorPfad, member(&S::erp, &E::folder));
    add(m_erp, Kind::Text, QuorSys, member(&S::erp, &E::system));
    add(m_erp, Kind::Text, QuorPersonalNr, member(&S::erp, &E::personalNo));
    add(m_erp, Kind::Bool, cbQuorlink, member(&S::erp, &E::active));
}

void TfrmConfig::showGroup(const Group &group, const Settings &values)
{
    // Works in the order of bindAll(). Setting a control can fire its change signals, which is why
    // showSettings() raises m_loading around this call.
    for (const Binding &b : group) {
        const QVariant v = b.get(values);
        switch (b.kind) {
        case Kind::Text:
            static_cast<QLineEdit *>(b.control)->setText(v.toString());
            break;
        case Kind::Int:
            static_cast<QSpinBox *>(b.control)->setValue(v.toInt());
            break;
        case Kind::Bool:
            // Serves check boxes and radio buttons alike; a plain setChecked(false) would not turn
            // off the checked button of an exclusive group.
            setRadioChecked(static_cast<QAbstractButton *>(b.control), v.toBool());
            break;
        // An index may belong to a RadioGroup or to a combo box, so the class is asked at run time
        // here instead of being taken from the kind.
        case Kind::Index: {
            const int index = v.toInt();
            if (auto *rg = qobject_cast<RadioGroup *>(b.control))
                rg->setItemIndex(index);
            else {
                auto *c = static_cast<QComboBox *>(b.control);
                // A stored position without an item shows no choice: with three items, 7 becomes
                // -1, as does a negative value.
                c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
            }
            break;
        }
        case Kind::ComboText:
            setComboText(static_cast<QComboBox *>(b.control), v.toString());
            break;
        case Kind::Color:
            static_cast<ColorBox *>(b.control)->setColorValue(v.toInt());
            break;
        case Kind::Tag:
            b.control->setProperty("Tag", v.toInt());
            break;
        }
    }
}

void TfrmConfig::takeGroup(const Group &group, Settings &values) const
{
    // The reverse of showGroup(). It writes only bound members, so whatever else the passed value
    // holds stays as it was.
    for (const Binding &b : group) {
        switch (b.kind) {
        case Kind::Text:
            b.set(values, static_cast<QLineEdit *>(b.control)->text());
            break;
        case Kind::Int:
            b.set(values, static_cast<QSpinBox *>(b.control)->value());
            break;
        case Kind::Bool:
            b.set(values, static_cast<QAbstractButton *>(b.control)->isChecked());
            break;
        case Kind::Index:
            // The RadioGroup is tried first, since the branches after it treat the control as a
            // combo box. The disabled skin combo is empty and would report -1, which would replace
            // the stored choice.
            if (auto *rg = qobject_cast<RadioGroup *>(b.control))
                b.set(values, rg->itemIndex());
            else if (b.control == cbSkins && !cbSkins->isEnabled())
                ; // without the skin file the choice cannot be shown; it stays
            else
                b.set(values, static_cast<QComboBox *>(b.control)->currentIndex());
            break;
        case Kind::ComboText:
            b.set(values, static_cast<QComboBox *>(b.control)->currentText());
            break;
        case Kind::Color:
            b.set(values, static_cast<ColorBox *>(b.control)->colorValue());
            break;
        case Kind::Tag:
            b.set(values, b.control->property("Tag").toInt());
            break;
        }
    }
}

void TfrmConfig::showSettings(const Settings &values)
{
    // The old flag is put back at the end instead of false, because FormCreate() calls this while
    // its own loading phase is still running.
    const bool loading = m_loading;
    m_loading = true;
    // The archive list has to be filled before the bindings are shown: the stored archive is one
    // of them, and clearing the combo afterwards would lose it.
    PNArCombo->clear();
    PNArCombo->addItems(values.wicam.archives);
    showGroup(m_bindings, values);
    setRadioChecked(cbDBServer, !values.localDatabase);
    // Until the keys are read, values.erp does not come from the file, so the fields are left
    // alone.
    if (m_store->erpRead())
        showErpKeys(values.erp);
    fillMachineList(TCMaschList, values.truTopsMachines);
    fillMachineList(PrgList, values.ncMachines);
    // The device names are kept per port outside the controls. showComDevice() picks one by the
    // index of ComPort, so it has to run after showGroup() has set that combo.
    m_comDevices = values.serial.devices;
    showComDevice();
    showExtList(values);
    m_loading = loading;
}

Settings TfrmConfig::editedSettings() const
{
    // Starting from the store's value keeps the members that no control shows. Nothing is changed
    // in the store or the file; the caller gets a separate value.
    Settings values = m_store->settings();
    takeGroup(m_bindings, values);
    values.localDatabase = cbDBLocal->isChecked();
    // ERP fields that never showed the file's keys hold nothing to keep.
    if (m_store->erpRead())
        takeGroup(m_erp, values);
    values.wicam.archives.clear();
    // The combo's items are the list itself, so their order in the control becomes the stored
    // order.
    for (int i = 0; i < PNArCombo->count(); ++i)
        values.wicam.archives << PNArCombo->itemText(i);
    values.ncMachines = machineNames(PrgList);
    values.serial.devices = m_comDevices;
    values.truTopsMachines = machineNames(TCMaschList);
    // The new table is collected on the side because extEntry() still looks up the old one in
    // values. Order and check marks come from the list, the entry from the store's value; an
    // extension without an entry there gets an empty PExtList.
    QList<Settings::ExtProgram> programs;
    for (const SettingsStore::ExtListItem &item : extListItems()) {
        const PExtList *entry = values.extEntry(item.extension);
        programs.append({item.extension, item.active, entry ? *entry : PExtList()});
    }
    values.extPrograms = programs;
    return values;
}

void TfrmConfig::showErpKeys(const Settings::Erp &erp)
{
    // The getters of the bindings take a whole Settings, so the ERP part is placed into a copy of
    // the store's value. Only the controls of m_erp are touched.
    Settings values = m_store->settings();
    values.erp = erp;
    showGroup(m_erp, values);
}

void TfrmConfig::showKeyNotice()
{
    // Opening the passwords may have found a key others could read and replaced it.
    if (const QString notice = Secrets::takeKeyNotice(); !notice.isEmpty())
        zk::ui::warning(this, notice);
}

// ---------------------------------------------------------------------------
// Load

void TfrmConfig::StartErpConnector()
{
    // The connector needs both the switch and a personal number; with either one lacking, nothing
    // is started and nothing reported.
    if (!cbQuorlink->isChecked() || QuorPersonalNr->text().isEmpty())
        return;
    // A top-level window with this title means that the connector is already running, so a second
    // one is not started.
    if (host().windowExists(QStringLiteral("Quorlink")))
        return;
    const QString program = zk::fs::resolveCase(m_ctx.commonFolder + QStringLiteral("Quorlink.exe"));
    if (!QFileInfo::exists(program))
        return;
    host().startProgram(program, m_ctx.commonFolder);
}

void TfrmConfig::loadSkinFile()
{
    // Fills two lists that run in parallel with the items of cbSkins: the shown names and the
    // sections they come from. ApplySkinName() uses one index for both.
    ASkinNameList.clear();
    AResNameList.clear();
    cbSkins->clear();
    const QString path = zk::fs::resolveCase(m_ctx.commonFolder + QStringLiteral("Zalkor.skinres"));
    // The disabled combo is also a mark for other methods: takeGroup() then keeps the stored
    // choice, and ApplySkinName() applies no skin.
    if (!QFileInfo::exists(path)) {
        cbSkins->setEnabled(false);
        return;
    }
    zk::ini::IniFile skins(path);
    for (const QString &res : skins.readSections()) {
        if (res.isEmpty())
            continue;
        // A section without "Name" is shown under its own name. A section "Blue" with Name=Blau
        // puts "Blau" in the combo and "Blue" in AResNameList. Both lists grow together, so blank
        // sections are skipped before either is touched.
        ASkinNameList << skins.readString(res, QStringLiteral("Name"), res);
        AResNameList << res;
    }
    cbSkins->addItems(ASkinNameList);
    // Adding items to an empty combo selects the first one, which would look like a chosen skin.
    cbSkins->setCurrentIndex(-1);
    cbSkins->setEnabled(true);
}

void TfrmConfig::FormCreate()
{
    // Stays set until the controls, the look and the host agree with the store, and is cleared
    // just before the connection starts.
    m_loading = true;
    BusyGuard busy(host().busyState()); // cleared when the load ends, also by an exception
    DLLDwgView = CheckDLLDwgView();
    // Has to come before showSettings(): the stored skin is an index, and in a combo without items
    // it would be shown as no choice.
    loadSkinFile();
    CadEditorVersion = GetActiveCadEditor();
    setWindowTitle(QStringLiteral("Programm Einstellungen  \"%1\"").arg(m_ctx.settingsIniFile));
    setActivePage(0);

    // The main window's store was read when it started; the dialog only
    // finishes that load.
    if (!m_store->isLoaded())
        m_store->load();
    // The dialog is still under construction here, so the message gets no parent. Loading then
    // goes on with the values that the store holds.
    if (!m_store->loadError().isEmpty())
        // The defaults are used for this run; the unread file is never overwritten.
        zk::ui::error(nullptr, QStringLiteral("Die Einstellungsdatei %1 konnte nicht gelesen werden.\n%2")
                                   .arg(QDir::toNativeSeparators(settingsFilePath()), m_store->loadError()));
    const Settings &values = m_store->settings();
    showSettings(values);
    // Comes after the load, as the notice arises when the passwords are opened.
    showKeyNotice();

    // This only turns the menu item on; with the box unchecked the host's state is left as it is.
    if (DwgView2002->isChecked())
        host().setItemVisible(QStringLiteral("ZeichnungImportieren1"), true);
    // Comes before cbBarStyleChange(), because a skin whose style sheet can be read switches the
    // bar style to 5. Otherwise that call would go by the bar style shown before. With no skin
    // selected the text is empty and only the following calls set the look.
    ApplySkinName(cbSkins->currentText());
    cbScrollbarsChange();
    cbBarStyleChange();
    host().setBarVisible(QStringLiteral("Wicam"), !PNDrive->text().isEmpty());
    NCEinlesenClick();
    updateSerialNotice();
    ReadExtArray();
    applyModuleSwitches();
    INV_AddInClick();
    // The connector depends on the fields filled by showSettings(), so it can start only now, and
    // only with the ERP module switched on.
    if (cbQuorERPModul->isChecked())
        StartErpConnector();

    QString error;
    // The write-back that load() left open. A failure goes to the log only and does not stop the
    // start, since the values are already in memory.
    if (!m_store->finishLoad(&error))
        qWarning("Zalkor: the settings file %s could not be written back: %s", qPrintable(settingsFilePath()),
                 qPrintable(error));

    rbUseAutoVue->setEnabled(true);
    cbDBLocalClick();
    // Cleared before the connection starts, so changes that it causes count as ordinary ones. The
    // busy guard, by contrast, lasts until the end of the method and covers the connection as
    // well.
    m_loading = false;
    try {
        host().startConnection();
    } catch (...) {
        // The data module reports its own failures; start-up goes on.
    }
}

// ---------------------------------------------------------------------------
// Save

bool TfrmConfig::writeSettings(const Settings &values)
{
    QString error;
    // The second argument binds to the variable by reference. The text that save() puts into it is
    // therefore seen in reportStoreError(), whichever argument is evaluated first.
    return reportStoreError(m_store->save(values, &error), error);
}

bool TfrmConfig::WriteRegistrySettings(QString *error)
{
    // Copies the store's value, not the controls. It therefore belongs after a successful save,
    // when the store has taken over the edited value.
    return m_store->writeRegistryCopy(m_store->settings(), error);
}

void TfrmConfig::OkBtnClick()
{
    // Comes first so that edits not yet applied are settled before editedSettings() collects the
    // value and the file is written.
    ApplyPendingChanges();
    // A failed save has already shown its message; the dialog stays open with the input intact,
    // and neither copy is made.
    if (!writeSettings(editedSettings()))
        return;
    // Copies the file as just written, so it has to follow the save.
    m_store->copyToStandardFolder();
    ProgFormLoad = false;
    QString error;
    // Unlike the save, a failed registry copy is reported but does not keep the dialog open: the
    // settings file is already complete.
    if (!WriteRegistrySettings(&error))
        zk::ui::error(this, error);
    accept();
}

// ---------------------------------------------------------------------------
// Cancel: everything the dialog changed in its controls goes back

void TfrmConfig::snapshot()
{
    // Collects the state by walking the child widgets instead of the bindings, so controls without
    // a binding are brought back on cancel too.
    m_snapshot.clear();
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Asked before the combo box test, so the colour value is what gets kept, whatever widget
        // class a ColorBox builds on. An editable combo keeps its text, as that need not be one of
        // its items; the others keep their index.
        if (auto *cb = qobject_cast<ColorBox *>(w))
            m_snapshot.insert(cb, cb->colorValue());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            m_snapshot.insert(c, c->isEditable() ? QVariant(c->currentText()) : QVariant(c->currentIndex()));
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            m_snapshot.insert(s, s->value());
        else if (auto *b = qobject_cast<QCheckBox *>(w))
            m_snapshot.insert(b, b->isChecked());
        else if (auto *r = qobject_cast<QRadioButton *>(w))
            m_snapshot.insert(r, r->isChecked());
        else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // Combo and spin boxes contain a line edit of their own. It is left out because the
            // value of the surrounding control already restores it.
            if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                m_snapshot.insert(e, e->text());
        }
    }
    m_snapshot.insert(PNArCombo, PNArCombo->currentText());
    // The dialog is not among its own children, so its pointer is free as the key for what no
    // single widget holds. restoreSnapshot() reads the list by position: 0 the "Tag", 1 the skin
    // name, 2 and 3 the machine rows, 4 the serial devices. Both places have to change together.
    m_snapshot.insert(this, QVariantList{PNArCombo->property("Tag"), m_skinName, TCMaschList->currentRow(),
                                         PrgList->currentRow(), m_comDevices});
    // Kept by the extension's text, not by row, so a check mark finds its item again after the
    // list has been reordered.
    m_extChecksSnapshot.clear();
    for (int i = 0; i < PrgExtBox->count(); ++i)
        m_extChecksSnapshot.insert(PrgExtBox->item(i)->text(), PrgExtBox->item(i)->checkState() == Qt::Checked);
    m_snapshotFlags[0] = CNCChange;
    m_snapshotFlags[1] = ExtChange;
}

void TfrmConfig::restoreSnapshot()
{
    // A dialog that was never shown has no snapshot, and there is nothing to bring back.
    if (m_snapshot.isEmpty())
        return;
    // Keeps the change handlers in their loading mode while the controls jump back one by one.
    m_loading = true;
    // Radio buttons first off, then on, so groups end as they were.
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it)
        if (auto *r = qobject_cast<QRadioButton *>(it.key()); r && !it.value().toBool())
            setRadioChecked(r, false);
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it) {
        QObject *o = it.key();
        const QVariant &v = it.value();
        if (auto *cb = qobject_cast<ColorBox *>(o))
            cb->setColorValue(v.toInt());
        else if (auto *c = qobject_cast<QComboBox *>(o))
            c->isEditable() ? c->setEditText(v.toString()) : c->setCurrentIndex(v.toInt());
        else if (auto *s = qobject_cast<QSpinBox *>(o))
            s->setValue(v.toInt());
        else if (auto *b = qobject_cast<QCheckBox *>(o))
            b->setChecked(v.toBool());
        else if (auto *r = qobject_cast<QRadioButton *>(o)) {
            // Only the checked buttons are left to do. As setRadioChecked() suspends exclusivity,
            // a single pass could leave two buttons of a group on; after the first pass the others
            // are already off.
            if (v.toBool())
                setRadioChecked(r, true);
        } else if (auto *e = qobject_cast<QLineEdit *>(o))
            e->setText(v.toString());
    }
    const QVariantList extra = m_snapshot.value(this).toList();
    PNArCombo->setProperty("Tag", extra.value(0));
    for (int i = 0; i < PrgExtBox->count(); ++i) {
        // An extension that was added after the snapshot has no entry and keeps its present check
        // mark.
        const auto it = m_extChecksSnapshot.constFind(PrgExtBox->item(i)->text());
        if (it != m_extChecksSnapshot.cend())
            PrgExtBox->item(i)->setCheckState(*it ? Qt::Checked : Qt::Unchecked);
    }
    // The list may have become shorter since the snapshot, and a row beyond its end is then not
    // selected. A row of -1, meaning that nothing was selected, passes the test and clears the
    // selection.
    if (extra.value(2).toInt() < TCMaschList->count())
        TCMaschList->setCurrentRow(extra.value(2).toInt());
    if (extra.value(3).toInt() < PrgList->count())
        PrgList->setCurrentRow(extra.value(3).toInt());
    // The loop above has already put ComPort back, so showComDevice() picks the device name of the
    // restored port.
    m_comDevices = extra.value(4).toStringList();
    showComDevice();
    CNCChange = m_snapshotFlags[0];
    ExtChange = m_snapshotFlags[1];
    m_loading = false;

    // The main window follows the restored switches and look again.
    applyModuleSwitches();
    INV_AddInClick();
    const QString skin = extra.value(1).toString();
    // The snapshot holds only the skin's name, so its style sheet is read again from the file.
    // With another bar style cbBarStyleChange() drops a skin tried out in the meantime. For
    // example, a snapshot with style 5 and "Blau" loads "Blau" again, while one with style 2
    // clears the skin.
    if (cbBarStyle->currentIndex() == 5 && !skin.isEmpty())
        ApplySkinName(skin);
    else
        cbBarStyleChange();
    cbScrollbarsChange();
    cbDBLocalClick();
    NCEinlesenClick();
    updateSerialNotice();
}

void TfrmConfig::showEvent(QShowEvent *event)
{
    // A spontaneous show comes from the window system, such as a restored minimised window. Taking
    // a snapshot then would make the edits so far the state that cancelling returns to.
    if (!event->spontaneous())
        snapshot();
    QDialog::showEvent(event);
}

void TfrmConfig::reject()
{
    // Abbruch, Escape and closing the window end up here in a QDialog, so one place undoes them
    // all. The controls go back before the dialog reports its end.
    restoreSnapshot();
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// Module switches, look and skins

void TfrmConfig::applyModuleSwitches()
{
    // Reads the check boxes, not the store, so the host can follow switches that are not saved yet
    // and, after a cancel, the restored ones.
    ConfigHost &h = host();
    h.setItemVisible(QStringLiteral("ProgrammMenu"), cbNCPrgModul->isChecked());
    // The Inventor switch governs two bars, which have to be shown and hidden together.
    h.setBarVisible(QStringLiteral("Inventor"), cbInventorModul->isChecked());
    h.setBarVisible(QStringLiteral("INV_Inventor"), cbInventorModul->isChecked());
    h.setBarVisible(QStringLiteral("Solidworks"), cbSolidworksModul->isChecked());
    h.setBarVisible(QStringLiteral("Solid Edge"), cbSolidEdgeModul->isChecked());
    h.setBarVisible(QStringLiteral("Trumpf Boost"), cbTCBoostModul->isChecked());
    h.setBarVisible(QStringLiteral("Trumpf TruTops"), cbTruTops->isChecked());
    h.setBarVisible(QStringLiteral("Wicam"), cbWicam->isChecked());
    h.setBarVisible(QStringLiteral("QuorCOM"), cbQuorERPModul->isChecked());
}

bool TfrmConfig::CheckDLLDwgView()
{
    // Drawings are shown by the program's own DXF engine, which is always there.
    return true;
}

int TfrmConfig::GetActiveCadEditor()
{
    // No CAD editor control is registered on this platform.
    return 10;
}

LookSettings TfrmConfig::currentLook() const
{
    // Built from the controls, so a look can be tried before it is saved.
    LookSettings look;
    look.barStyle = cbBarStyle->currentIndex();
    look.largeIcons = cbLargeIcons->isChecked();
    look.nativeStyle = cbNativeStyle->isChecked();
    look.scrollBars = cbScrollbars->currentIndex();
    // Bar style 5 is the one that carries a skin. With another style, or without a name, the skin
    // fields keep the defaults of LookSettings even if a style sheet is still in memory.
    if (look.barStyle == 5 && !m_skinName.isEmpty()) {
        look.skinName = m_skinName;
        look.skinStyleSheet = m_skinStyleSheet;
        look.skinBaseStyle = m_skinBaseStyle;
    }
    return look;
}

void TfrmConfig::cbBarStyleChange()
{
    // Leaving style 5 forgets the skin altogether. Going back to 5 brings no skin until
    // ApplySkinName() has loaded one again.
    if (cbBarStyle->currentIndex() != 5) {
        cbSkins->setCurrentIndex(-1);
        m_skinName.clear();
        m_skinStyleSheet.clear();
        m_skinBaseStyle.clear();
    }
    host().applyLook(currentLook());
}

void TfrmConfig::cbScrollbarsChange()
{
    host().applyLook(currentLook());
}

void TfrmConfig::ApplySkinName(const QString &name)
{
    if (!cbSkins->isEnabled() || name == QLatin1String("UserSkin")) {
        cbSkins->setCurrentIndex(-1); // shows "Zalkor Stil"
        return;
    }
    // The name is kept even when the steps below end early, and snapshot() stores it in that case
    // too. Only with a readable style sheet does the method go on to change the bar style and the
    // look.
    m_skinName = name;
    cbSkins->setCurrentIndex(cbSkins->findText(name));
    const int index = cbSkins->currentIndex();
    // An unknown name gives -1. The upper bound protects the access to AResNameList, which is a
    // list separate from the combo's items.
    if (index < 0 || index >= AResNameList.size())
        return;
    const QString skinFile = zk::fs::resolveCase(m_ctx.commonFolder + QStringLiteral("Zalkor.skinres"));
    zk::ini::IniFile skins(skinFile);
    const QString res = AResNameList.at(index);
    const QString sheetName = skins.readString(res, QStringLiteral("StyleSheet"));
    if (sheetName.isEmpty())
        return;
    // The style sheet is named relative to the folder of the skin file, not to the working folder.
    QFile sheet(zk::fs::resolveCase(QFileInfo(skinFile).absolutePath() + QLatin1Char('/') + sheetName));
    if (!sheet.open(QIODevice::ReadOnly))
        return;
    // The sheet and its base style have to be in place before the look is applied, because
    // currentLook() takes both from these members.
    m_skinStyleSheet = QString::fromUtf8(sheet.readAll());
    m_skinBaseStyle = skins.readString(res, QStringLiteral("Style"), QStringLiteral("Fusion"));
    cbNativeStyle->setChecked(false);
    // Index 5 has to be set before the call below: with another index cbBarStyleChange() would
    // clear the name and the sheet just loaded.
    cbBarStyle->setCurrentIndex(5);
    cbBarStyleChange();
}

int TfrmConfig::currentSkin() const
{
    return cbSkins->currentIndex();
}

void TfrmConfig::chooseSkin(int index)
{
    // Ignores positions outside the list. That includes every index while the skin file is absent,
    // as the combo is then empty.
    if (index < 0 || index >= cbSkins->count())
        return;
    cbSkins->setCurrentIndex(index);
    ApplySkinName(cbSkins->itemText(index));
    QString error;
    // The choice goes to the file at once, without waiting for OK. A failure is only logged, and
    // the skin stays applied for this run.
    if (!m_store->saveSkinItem(index, &error))
        qWarning("Zalkor: the skin choice could not be saved: %s", qPrintable(error));
}

// ---------------------------------------------------------------------------
// Serial port

QStringList TfrmConfig::unsupportedSerialOptions() const
{
    // The numbers are positions in the combos: the first entry of DataBits, at index 0, is the one
    // with 4 bits. The texts returned are ready to be shown.
    QStringList out;
    if (DataBits->currentIndex() == 0)
        out << QStringLiteral("4 Datenbits");
    if (StopBits->currentIndex() == 1)
        out << QStringLiteral("1,5 Stoppbits");
    if (RTSInput->currentIndex() == 3)
        out << QStringLiteral("RTS Toggle");
    if (DTRInput->currentIndex() == 2)
        out << QStringLiteral("DTR Handshake");
    if (DSRSensitivity->isChecked())
        out << QStringLiteral("DSR Sensitivity");
    if (OutDSRFlow->isChecked())
        out << QStringLiteral("DSR Ausgangsflusskontrolle");
    if (TxContinueOnXoff->isChecked())
        out << QStringLiteral("Continue on Xoff");
    // Both directions on or both off are fine; only a difference is listed, such as XonXoffIn
    // checked and XonXoffOut unchecked.
    if (XonXoffIn->isChecked() != XonXoffOut->isChecked())
        out << QStringLiteral("XonXoff nur in eine Richtung");
    return out;
}

void TfrmConfig::updateSerialNotice()
{
    QString text = QStringLiteral(
        "Hinweis: 4 Datenbits, 1,5 Stoppbits, DSR Sensitivity, DSR Ausgangsflusskontrolle, Continue on Xoff, "
        "RTS Toggle, DTR Handshake und XonXoff in nur einer Richtung gibt es nur unter Windows. Diese Werte "
        "bleiben in den Einstellungen gespeichert, werden bei der Übertragung auf diesem System aber nicht verwendet.");
    const QStringList chosen = unsupportedSerialOptions();
    // The general notice is there in every case; the red line is added only for options actually
    // chosen. The names are escaped because they are placed inside markup.
    if (!chosen.isEmpty())
        text += QStringLiteral("<br><font color=\"#b00000\"><b>Gewählt, hier nicht verwendbar: %1</b></font>")
                    .arg(chosen.join(QStringLiteral(", ")).toHtmlEscaped());
    lbSerialNotice->setText(text);
}

void TfrmConfig::showComDevice()
{
    // Shows the device stored for the selected port, or a grey suggestion when there is none. With
    // port index 2 and a single stored device the text is empty and the placeholder reads
    // "/dev/ttyS2". Without a selected port both are empty.
    const int port = ComPort->currentIndex();
    ComDevice->setText(port >= 0 && port < m_comDevices.size() ? m_comDevices.at(port) : QString());
    ComDevice->setPlaceholderText(port >= 0 ? QStringLiteral("/dev/ttyS%1").arg(port) : QString());
}

void TfrmConfig::NCEinlesenClick()
{
    // The fields of a transfer kind can be used only while that kind is chosen. FormCreate() and
    // restoreSnapshot() call this as well, since they set the buttons while loading.
    CNCPfad->setEnabled(NCEinlesen->isChecked());
    CNCPrg->setEnabled(NCProg->isChecked());
    const bool port = NCPort->isChecked();
    // The casts give the braced list one element type; from the different widget classes none
    // could be deduced.
    for (QWidget *w : {static_cast<QWidget *>(ComPort), static_cast<QWidget *>(Baudrate), static_cast<QWidget *>(StopBits),
                       static_cast<QWidget *>(DataBits), static_cast<QWidget *>(Parity), static_cast<QWidget *>(RTSInput),
                       static_cast<QWidget *>(DTRInput), static_cast<QWidget *>(ComDevice)})
        w->setEnabled(port);
}

HelperSettings HelperSettingsFromConfig(const TfrmConfig &config)
{
    // Uses the values as they stand in the controls, including those not saved yet; neither the
    // dialog nor the store is changed.
    return HelperSettingsFrom(config.editedSettings(), config.context().userFolder);
}
