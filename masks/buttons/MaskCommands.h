#pragma once
// The commands of the mask buttons and their dispatcher `BtnClick`: a
// button's tag names the command (0 search, 1 drawing, 100 drawing in a new
// program window, 2 NC program, 3 assign, 4 linked mask, 5 insert drawing,
// 6 run a program, 7 web address, 8 e-mail, 9 report, 10 presets). The main
// window's search, drawing, NC and new-window commands go through the same
// dispatcher with their own tag and no button.
//
// Commands of later subsystems reach them through what the program hands in
// (the CAD link, the search dialog, ...); a command whose part is not there
// is not served, and its buttons stay disabled.

#include <QString>
#include <Qt>

#include <functional>

class TfrmMaske;
class TMaskBtn;

namespace zk::masks {

class CadLink;
class MaskLinks;
class NcLink;

// A DDE command from a template with the file and the record put in: what
// the file or the record puts in never ends the command or starts another.
QString ddeCommand(const QString &templ, const QString &file, TfrmMaske &mask);

class MaskCommands
{
public:
    enum Tag : int {
        Search = 0,
        Drawing = 1,
        NcProgram = 2,
        Assign = 3,
        LinkedMask = 4,
        InsertDrawing = 5,
        RunProgram = 6,
        WebAddress = 7,
        EMail = 8,
        Report = 9,
        Presets = 10,
        DrawingNewWindow = 100,
    };

    MaskCommands();
    ~MaskCommands();

    // --- what the program hands in ---------------------------------------------
    // The CAD link of commands 1 and 100; the caller keeps ownership.
    void setCadLink(CadLink *link) { m_cad = link; }
    // The search dialog of command 0: fills its field list from the mask,
    // preselects the field (empty: none; `adjust` lets it turn its operator
    // page to that field) and shows it modally.
    using SearchDialog = std::function<void(TfrmMaske &mask, const QString &preselect, bool adjust)>;
    void setSearchDialog(SearchDialog dialog) { m_search = std::move(dialog); }
    // The main window's "Zeichnung einfügen" for command 5, and whether it
    // can run at all.
    void setInsertDrawing(std::function<void()> insert, std::function<bool()> available)
    {
        m_insert = std::move(insert);
        m_insertAvailable = std::move(available);
    }
    // `ExecwithPrgExt`: opens a file with the program of its extension.
    using OpenWithExtension = std::function<void(const QString &ext, const QString &section, const QString &file)>;
    void setOpenWithExtension(OpenWithExtension open) { m_openWithExt = std::move(open); }
    // Commands 9 (report) and 8 (e-mail), each with the button's extension setting.
    using ReportCommand = std::function<void(TfrmMaske &mask, const QString &ext)>;
    void setReportCommands(ReportCommand report, ReportCommand mail)
    {
        m_report = std::move(report);
        m_mail = std::move(mail);
    }
    // `OpenDataSetMessage`: shows the current record's message before the
    // drawing opens (its trigger 0 or 2) or a program starts (1 or 2).
    void setRecordMessage(std::function<void(TfrmMaske &mask)> show) { m_recordMessage = std::move(show); }
    // Commands 3 and 4; the caller keeps ownership.
    void setLinks(MaskLinks *links) { m_links = links; }
    // Command 2, the NC programs; the caller keeps ownership.
    void setNcLink(NcLink *link) { m_nc = link; }

    // The command of the tag can run: its part is there.
    bool serves(int tag) const;
    // Hands the mask's buttons to the dispatcher (those of commands it does
    // not serve stay disabled) and gives them their glyphs: the drawing
    // button's follows its record's drawing file.
    void wire(TfrmMaske &mask);
    // The drawing button's glyph for the state of the current record's
    // drawing file; unchanged for a record without index value.
    static void updateDrawingGlyph(TfrmMaske &mask);

    // `BtnClick`: runs the command of `tag` on the mask; `button` gives the
    // settings of a mask button (nullptr for the main window's commands, whose
    // settings are then empty). `modifiers`: the keys held with the click.
    void BtnClick(TfrmMaske &mask, int tag, const TMaskBtn *button, Qt::KeyboardModifiers modifiers);

    // --- the commands, after the dispatcher's checks ------------------------------
    void searchRecords(TfrmMaske &mask, Qt::KeyboardModifiers modifiers);
    void openDrawing(TfrmMaske &mask, bool newWindow, const QString &sectionExt);
    void insertDrawing(TfrmMaske &mask);
    void runProgram(TfrmMaske &mask, const TMaskBtn &button);
    void openWebAddress(TfrmMaske &mask, const QString &progExt);
    void fillPresets(TfrmMaske &mask, const QString &progExt);
    void loadNcProgram(TfrmMaske &mask);

private:
    CadLink *m_cad = nullptr;
    MaskLinks *m_links = nullptr;
    NcLink *m_nc = nullptr;
    SearchDialog m_search;
    std::function<void()> m_insert;
    std::function<bool()> m_insertAvailable;
    OpenWithExtension m_openWithExt;
    ReportCommand m_report;
    ReportCommand m_mail;
    std::function<void(TfrmMaske &)> m_recordMessage;

    // The record's message when its trigger is one of these.
    void showRecordMessage(TfrmMaske &mask, std::initializer_list<int> triggers);
};

} // namespace zk::masks
