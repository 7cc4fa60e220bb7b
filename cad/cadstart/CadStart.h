#pragma once
// Opening the current record's CAD file in Autodesk Inventor, SolidWorks or
// Solid Edge from a mask window: the file made from a template when it does
// not exist yet, the hand-over file written first and the document's
// properties filled from it. Also the mask's neutral-format buttons, and the
// program start by extension for the three programs' documents (CadOpener).

#include "core/launch/Launch.h"

#include <QString>

#include <functional>

class QAction;
class QMenu;
class TfrmMaske;
class QWidget;

namespace zk::masks {
class CadLink;
}

namespace zk::cad {

// The settings the starts read besides the mask's.
struct CadStartSettings
{
    QString iptField;           // IPTField: the record field shown beside the file in Inventor
    bool fillAttributes = true; // INVAttrib ("Attribute Aktualisieren")
    bool inventorModule = true;
    bool solidworksModule = true;
    bool solidEdgeModule = true;
};

// The record's CAD file for an extension and a key (folder and extension
// joined as given): without key the index value; with a key the extended
// index value when the record has one, else the index value, "_" and the key.
QString recordCadFile(const QString &folder, const QString &indexDatei, const QString &erwIndexDatei,
                      const QString &key, const QString &ext);

class CadStart
{
public:
    // The link must outlive the object.
    explicit CadStart(zk::masks::CadLink &link);

    void setSettings(std::function<CadStartSettings()> settings) { m_settings = std::move(settings); }
    // `ExecwithPrgExt`: the program start by extension, where SolidWorks does
    // not run.
    void setOpenWithExtension(std::function<void(const QString &ext, const QString &section, const QString &file)> open)
    {
        m_openWithExtension = std::move(open);
    }

    // `StartInventor`: the record's file with extension `InvExt` (and
    // variant key `ExtKey`) in Inventor; every refusal is a message box.
    void StartInventor(TfrmMaske &mask, const QString &InvExt, const QString &ExtKey = QString());

    // `StartSolidworks`: the record's file with extension `SLDExt` (and
    // variant key `ExtKey`) in SolidWorks.
    void StartSolidworks(TfrmMaske &mask, const QString &SLDExt, const QString &ExtKey = QString());
    // `StartSolidEdge`: the record's file with extension `SEExt` in Solid Edge.
    void StartSolidEdge(TfrmMaske &mask, const QString &SEExt);

    // `dxBarPar_STPClick`: the neutral file shown in the mask's viewer made
    // into a Solid Edge document of the button's target extension (its
    // "KeyTip" property) from that extension's template.
    void dxBarPar_STPClick(TfrmMaske &mask, const QAction *button);

    // `dxBarIPT_STPClick`: the record's neutral file of the button's
    // extension (its data) in Inventor.
    void dxBarIPT_STPClick(TfrmMaske &mask, const QAction *button);
    // Fills the mask's menus of neutral files for Inventor and Solid Edge with
    // their buttons.
    void fillNeutralMenus(TfrmMaske &mask);

private:
    struct Start;
    bool begin(Start &s, bool rightFirst);
    bool copyTemplate(Start &s, const QString &templ);
    QString lookUpTemplate(Start &s, const QString &section, const QString &key, bool *missing);
    // The variant file of the extended-index section made when it applies
    // (`variants`), then the hand-over file written; false when either failed.
    bool writeHandOver(Start &s, bool variants, bool *created);
    bool makeVariant(Start &s, bool *created);
    bool makeFromTemplate(Start &s, const QString &key, bool *created);

    zk::masks::CadLink &m_link;
    std::function<CadStartSettings()> m_settings;
    std::function<void(const QString &, const QString &, const QString &)> m_openWithExtension;
};

// The program start by extension for the three programs' documents (the
// generic start's CadOpener), each when its module is on: Inventor's open in
// Inventor, filled from the hand-over file and named after the record;
// SolidWorks' in SolidWorks, filled by its companion program or from the
// hand-over file; Solid Edge's in Solid Edge, filled from the hand-over file.
// A program that would have to be started and cannot be here is said so.
// Errors of the server are shown; the file counts as handled.
class CadLinksOpener : public CadOpener
{
public:
    // `activeMask` gives the active mask window (nullptr when none).
    CadLinksOpener(std::function<TfrmMaske *()> activeMask, std::function<CadStartSettings()> settings);

    bool openDocument(const QString &ext, const QString &file, const PExtList &entry) override;

private:
    void openInInventor(TfrmMaske *mask, const QString &file, const PExtList &entry,
                        const CadStartSettings &settings);
    void openInSolidWorks(TfrmMaske *mask, const QString &file);
    void openInSolidEdge(TfrmMaske *mask, const QString &file);

    std::function<TfrmMaske *()> m_activeMask;
    std::function<CadStartSettings()> m_settings;
};

} // namespace zk::cad
