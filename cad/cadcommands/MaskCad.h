#pragma once
// The mask window's CAD commands on a running CAD program: insert the
// record's part or assembly into the open assembly (Inventor, SolidWorks,
// Solid Edge), replace the selected occurrences of the open Inventor
// assembly, the Inventor commands on its active document, and print the
// drawings of all marked records (or make PDF files of them through
// Inventor) with the progress window.
//
// Each command shows its refusals; an error of the automation server ends
// the command and is shown with the server's text.

#include "cad/solidedge/ZKSolidEdge.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TfrmMaske;

namespace zk::masks {
class CadLink;
}

namespace zk::cadcommands {

// The settings the commands read.
struct MaskCadSettings
{
    bool fillAttributes = true;                     // "Attribute Aktualisieren"
    QString weightField = QStringLiteral("Gewicht"); // the record field of the weight
};

class MaskCad
{
public:
    // `link` writes the hand-over file; it must outlive the commands.
    explicit MaskCad(zk::masks::CadLink &link);

    void setSettings(std::function<MaskCadSettings()> settings) { m_settings = std::move(settings); }
    // Brings a top-level window forward by its title (the window finder unless set).
    void setWindowFinder(std::function<bool(const QString &title)> bringForward)
    {
        m_bringForward = std::move(bringForward);
    }
    // The print dialog of the Solid Edge print (the system's unless set): the
    // printer chosen, nullopt for Cancel.
    void setPrinterChoice(std::function<std::optional<zk::cad::SePrinter>(QWidget *parent)> choose)
    {
        m_choosePrinter = std::move(choose);
    }
    // Asks for the weight of the active Inventor document (InvSetWeight unless
    // set); an empty text when cancelled.
    void setWeightAsker(std::function<QString(QWidget *parent, const QString &fileName)> ask)
    {
        m_askWeight = std::move(ask);
    }
    // Hands the program's own command server the lines "FINDREC", "ZKID",
    // key, table, to run after the command (nothing unless set).
    void setFindRecord(std::function<void(const QStringList &lines)> find) { m_findRecord = std::move(find); }

    // The record's file of the extension: record folder, index value, extension.
    static QString recordFile(const TfrmMaske &mask, const QString &ext);
    // The file of the linked-files tree for the extension (the focused node,
    // else the first from the top), else the record's file.
    static QString treeFile(const TfrmMaske &mask, const QString &ext);

    void InsertToInventor(TfrmMaske &mask, const QString &invExt);
    void InsertToSolidworks(TfrmMaske &mask, const QString &sldExt, int fileTyp);
    void InsertToSolidEdge(TfrmMaske &mask, const QString &seExt);
    void ReplaceInventorIPT(TfrmMaske &mask);
    void ReplaceInventorIAM(TfrmMaske &mask);
    // With 1 the Inventor window comes forward; other values do nothing.
    void ChangetoInvSldWindow(int cadTyp);

    void INV_Abwickeln(TfrmMaske &mask);
    void INV_SaveStl(TfrmMaske &mask);
    void INV_SaveAll(TfrmMaske &mask);
    void INV_SaveDWG(TfrmMaske &mask);
    void INV_KundenName(TfrmMaske &mask);
    void INV_SetiProperties(TfrmMaske &mask);
    void INV_Setgewicht(TfrmMaske &mask);
    void INV_FindDataSet(TfrmMaske &mask);

    void PrintSolidWorksDraw(TfrmMaske &mask);
    void PrintSolidEdgeDraw(TfrmMaske &mask);
    void PrintInventorDraw(TfrmMaske &mask);
    void MakePDFInventorDraw(TfrmMaske &mask);

    // The hand-over file of the mask's user.
    static QString handOverFile(const TfrmMaske &mask);

private:
    enum class Preview { On, Off, Unchanged };
    struct PrintRun
    {
        QString caption;
        bool refuseWithoutMarks = false;
        Preview preview = Preview::Unchanged;
        QString drawingExt;
        QString missingPrefix; // "Keine IDW in "
        // Acts on one existing drawing; false ends the run.
        std::function<bool(const QString &drawing)> act;
    };
    void printMarked(TfrmMaske &mask, const PrintRun &run);
    void replaceInventor(TfrmMaske &mask, const QString &ext, const QString &missing);
    MaskCadSettings settings() const { return m_settings ? m_settings() : MaskCadSettings{}; }

    zk::masks::CadLink &m_link;
    std::function<MaskCadSettings()> m_settings;
    std::function<bool(const QString &)> m_bringForward;
    std::function<std::optional<zk::cad::SePrinter>(QWidget *)> m_choosePrinter;
    std::function<void(const QStringList &)> m_findRecord;
    std::function<QString(QWidget *, const QString &)> m_askWeight;
};

} // namespace zk::cadcommands
