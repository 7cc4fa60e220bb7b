#pragma once
// `TMain` ("Zalkor Tellavo"): Tellavo's main window, a small picture
// workbench. It opens, scans, edits, saves and prints one picture at a time
// and offers the hole-pattern commands: the tool settings, the generation of
// the DXF with its simulation, and the simulation window.

#include <QHash>
#include <QImage>
#include <QMainWindow>
#include <QPrinter>

#include <atomic>
#include <functional>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace zk::pictureview {
class PictureView;
}

namespace zk::tellavo {

class TLochDialog;
class TSimultForm;

class TMain : public QMainWindow
{
    Q_OBJECT
public:
    // `arguments` without the program: the first is the picture to open.
    // `settingsFolder` receives Menu.ini and is where the .avo dialogs start.
    TMain(const QStringList &arguments, const QString &settingsFolder, QWidget *parent = nullptr);
    ~TMain() override;

    QString FFileName;
    QString FMultiPageFileName;
    bool FDirty = false;
    QImage FUndoGraphic;
    QString Programmpfad;
    QString DiaExt;
    int Yref = 0;

    pictureview::PictureView *Image1 = nullptr;
    TLochDialog *LochDialog = nullptr;
    TSimultForm *SimultForm = nullptr; // made by the first generation that simulates

    QSpinBox *dxPageUpDown = nullptr;
    QSpinBox *dxBarZoomFaktor = nullptr;
    QToolButton *dxBarImageSize = nullptr;
    QLabel *dxBarStatusFile = nullptr;
    QLabel *dxBarStatusDate = nullptr;
    QProgressBar *dxBarProgress = nullptr;
    QPushButton *m_stop = nullptr; // "Abbruch" while a long command runs

    // The command of a menu item or button by its component name.
    QAction *action(const QString &name) const;

    void LoadFile(const QString &fileName);
    void UpdateMenuState();
    // The picture shown now, and a new one (the view redrawn, the size item refreshed).
    QImage picture() const;
    void setPicture(const QImage &picture);
    // The frames held for a multi-page file whose pages were all loaded.
    int frameCount() const { return int(m_frames.size()); }
    QString menuIniFile() const;

public slots:
    void OpenMenuClick();
    void SaveMenuClick();
    void SaveAsMenuClick();
    void PrintMenuClick();
    void PrintSetupMenuClick();
    void ScanMenuClick();
    void SelectScannerMenuClick();
    void ExitMenuClick();
    void UndoMenuClick();
    void CopyMenuClick();
    void PasteMenuClick();
    void CopySelectionClick();
    void PasteSelectionClick();
    void CropButtonClick();
    void RotateClick(int degrees);
    void RotateAnyClick();
    void GammaClick();
    void CropMarginsClick();
    void FormatConversionClick();
    void ResizeClick();
    void EinstellungClick();
    void CreateHolesClick();
    void AboutMenuClick();
    void ZoomInClick();
    void ZoomOutClick();
    void ZoomFaktorChange();
    void PageChange();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createActions();
    void connectPictureCommands();
    void createMenus();
    void createBars();
    void firstShow();
    // False when the user cancelled; saves first on Yes.
    bool dirtyCheckPassed();
    // Undo copy, the transform off the UI thread, dirty, redraw.
    void transform(const std::function<QImage(const QImage &)> &operation, bool keepUndo = true);
    // Runs `work` off the UI thread; the window takes no commands meanwhile.
    void runBusy(const std::function<void()> &work, bool cancellable = false);
    void setBusy(bool busy);
    void showSize();
    void selectionChanged(const QRect &selection);
    void updateSelectionCommands();
    void quickSelect(QRect selection); // a copy: the view clears its own
    void setMouseMode(const QString &item);
    void writeBarLayout() const;
    // The scan of one page into the view or the multi-page file.
    void scanPages(bool multiPage, const QString &tiffName);

    QHash<QString, QAction *> m_actions;
    QMenu *m_rotateMenu = nullptr;
    QMenu *m_flipMenu = nullptr;
    QMenu *m_brightnessMenu = nullptr;
    QMenu *m_contrastMenu = nullptr;
    QList<QImage> m_frames;
    int m_frame = 0;
    QPrinter m_printer;
    QString m_settingsFolder;
    QString m_argument;
    QString m_scanner;
    bool m_shown = false;
    bool m_busy = false;
    std::atomic<bool> m_cancel{false};
};

} // namespace zk::tellavo
