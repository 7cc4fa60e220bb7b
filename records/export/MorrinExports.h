#pragma once
// The main window's exports of the active mask's record grid: "als Text
// speichern", "als HTML speichern", "als XLS speichern", "als XLSX
// speichern", "als XML speichern", and "in Excel schreiben" (F11), the
// field-wise Excel export of the marked records.

#include "records/export/GridExport.h"

#include <QObject>

#include <functional>
#include <memory>

class MorrinMasks;
class TfrmExportExcel;
class TfrmMaske;
class TMorrin;

namespace zk::profiles {
class TfrmProfile;
}
namespace zk::records {
class GridSource;
}

class MorrinExports : public QObject
{
    Q_OBJECT
public:
    MorrinExports(TMorrin &main, MorrinMasks &masks);

    void exportGridClick(zk::records::GridExportKind kind);
    void DatensatzinExcelClick();

    // The grid of a mask window as the exports read it; nullptr without a grid.
    static std::unique_ptr<zk::records::GridSource> gridOf(TfrmMaske &mask);

    // The save dialog (title, proposed path) unless set; empty: cancelled.
    void setSaveFileChooser(std::function<QString(const QString &title, const QString &proposed)> chooser)
    {
        m_chooseFile = std::move(chooser);
    }
    // Opens a written file (the desktop's program unless set).
    void setOpener(std::function<void(const QString &file)> opener) { m_open = std::move(opener); }
    // Runs the profile dialog of the Excel export (modal unless set).
    void setProfileDialogRunner(std::function<void(zk::profiles::TfrmProfile &)> runner)
    {
        m_runProfile = std::move(runner);
    }
    // Runs the Excel export dialog (modal unless set).
    void setExcelDialogRunner(std::function<void(TfrmExportExcel &)> runner) { m_runExcel = std::move(runner); }

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<QString(const QString &, const QString &)> m_chooseFile;
    std::function<void(const QString &)> m_open;
    std::function<void(TfrmExportExcel &)> m_runExcel;
    std::function<void(zk::profiles::TfrmProfile &)> m_runProfile;
};
