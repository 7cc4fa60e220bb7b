#pragma once
// The main window's report commands over the active mask: preview ("&Druck-
// vorschau"), print ("Drucken"), design ("Designer") and the report picker
// ("Öffnen"). One report serves all masks: when a mask becomes active, its
// query becomes the report's data set "DB" and its last report is loaded.

#include <platform/report/Report.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class MorrinMasks;
class QMdiSubWindow;
class QPrinter;
class TfrmMaske;
class TfrmOpenReport;
class TMorrin;

namespace zk::masks {
class MaskDataSet;
}
namespace zk::records {
struct ReportFacts;
}

class MorrinReports : public QObject
{
    Q_OBJECT
public:
    MorrinReports(TMorrin &main, MorrinMasks &masks);
    ~MorrinReports() override;

    // The main window's report component (frxReport).
    zk::report::Report &frxReport() { return m_report; }

    void DruckVorschauClick();
    void Drucken1Click();
    void dxBarFR3Click();
    void dxBarOpenReportClick();
    // Sets the report variables and functions for the active mask.
    void FillReportSystemVariables();

    // What shows the prepared report, the designer and the picker; the
    // modal windows unless set (tests set their own).
    void setPreviewRunner(std::function<void(zk::report::Report &)> runner) { m_preview = std::move(runner); }
    void setDesignerRunner(std::function<void(zk::report::Report &)> runner) { m_designer = std::move(runner); }
    void setPrinterFactory(std::function<std::unique_ptr<QPrinter>()> factory) { m_printer = std::move(factory); }
    // The report folder (the settings' ReportsPfad unless set).
    void setReportsFolderSource(std::function<QString()> source) { m_reportsFolder = std::move(source); }
    // Runs the report picker; true for OK.
    void setPickerRunner(std::function<bool(TfrmOpenReport &)> runner) { m_picker = std::move(runner); }

    // The facts the variables are made of, for a mask window.
    zk::records::ReportFacts factsOf(TfrmMaske &mask) const;

private:
    void maskActivated(QMdiSubWindow *window);
    void bindMaskData(TfrmMaske *mask);
    bool allowed(TfrmMaske &mask, int right);
    // Runs `work` with the busy flag set and the mask's dataset held still,
    // restoring both on every path.
    void runHeld(TfrmMaske &mask, const std::function<void()> &work);
    void design(TfrmMaske *mask);
    // Loads the report's file for a preview or print run; false after the error box.
    bool loadForRun(TfrmMaske &mask);

    TMorrin &m_main;
    MorrinMasks &m_masks;
    zk::report::Report m_report;
    std::unique_ptr<zk::report::DataSet> m_db;
    std::vector<std::unique_ptr<zk::report::DataSet>> m_linked; // "DB_" + link name
    QStringList m_linkedNames;
    QPointer<TfrmMaske> m_activeMask;
    QPointer<zk::masks::MaskDataSet> m_dbSet;
    bool m_designing = false;
    std::function<void(zk::report::Report &)> m_preview;
    std::function<void(zk::report::Report &)> m_designer;
    std::function<std::unique_ptr<QPrinter>()> m_printer;
    std::function<bool(TfrmOpenReport &)> m_picker;
    std::function<QString()> m_reportsFolder;
};
