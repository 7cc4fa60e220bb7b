#pragma once
// "Programm starten": the NC programs of one drawing for every NC machine,
// one button per existing variant, with the previews of a program's side
// files and a page of drawing thumbnails. The caller fills the drawing,
// shows the window modally and, on OK, reads the chosen program and machine.

#include "core/rights/Rights.h"
#include "manufacturing/ncprograms/NcPrograms.h"

#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPdfDocument;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QTextEdit;
class QPlainTextEdit;
class QThread;
class QTimer;
class QToolButton;
class SettingsStore;

namespace zk::drawing {
class DWGinfo;
}
namespace zk::pdf {
class PdfPageView;
}

// What the window needs of the program around it.
struct ProgrammHost
{
    // The user's right on the active mask's table.
    std::function<bool(AccessRight)> hasRight;
    // `TMorrin.Parameter` for folder templates.
    zk::nc::FolderExpander expand;
    // "Programm einfügen" through the NC system's DDE service; empty: not offered.
    std::function<void(const zk::nc::Machine &machine, const QString &file)> insert;
    // "Senden &an ... (E-mail)"; empty: not offered.
    std::function<void(const QString &file)> mail;
    // Closes the mask's CAD DDE link when a choice needs a new connection.
    std::function<void(bool newWindow)> closeCadLink;
    // Opens a file in its extension's program.
    std::function<void(const QString &ext, const QString &file)> openFile;
    // The viewer windows a click on a preview opens, walking no records; an
    // empty one leaves the file to its extension's program. The CAD editor
    // has no such stand-in: without it its button is disabled.
    std::function<void(const QString &file)> openPdf;             // without its "Dias" bar
    std::function<void(const QString &ext, const QString &file)> openPicture; // pictures and ".WMF"
    std::function<void(const QString &file)> openDrawing;         // DWG and DXF
    std::function<void(const QString &file)> openCadEditor;
    // Shows the information box of a file (`MSGFileInfo`); empty: not offered.
    std::function<void(const QString &file)> fileInfo;
    // Opens a side file in the text editor with the preview's font (rich
    // text when asked); true when it was saved there.
    std::function<bool(const QString &file, const QFont &font, bool richText)> editText;
};

class TfrmProgramm : public QDialog
{
    Q_OBJECT
public:
    TfrmProgramm(const SettingsStore &store, ProgrammHost host, QWidget *parent = nullptr);
    ~TfrmProgramm() override;

    // Set by the caller before showing.
    QString PrgDWG;
    QString PrgPfad;
    QString CadDatei;

    // The machines, in list order (`NcPrg`).
    QList<zk::nc::Machine> NcPrg;
    // The result: the chosen (or hovered) program and its machine.
    QString ProgrammDatei;
    int PrgIndex = -1;

    QComboBox *cbPMasch;
    QList<QToolButton *> Die_PButton;
    int PAnzahl = 0;
    int PTop = 4;
    QList<QFrame *> BtnLine;
    bool Geladen = false;
    int DiaRecs = -1;

    // Controls the tests and the caller use.
    QWidget *ProgramBox;
    QLabel *lbFile, *lbSize, *lbCreated, *lbChanged, *lbAccessed;
    QStackedWidget *View;
    QTabBar *Tab;
    QCheckBox *cbPreview;
    QTimer *ViewDia;
    QTextEdit *RTFBetrachter;
    QPlainTextEdit *GeoView = nullptr;
    QLabel *PixelImage;
    zk::pdf::PdfPageView *PdfView = nullptr;
    QPointer<zk::drawing::DWGinfo> DwgInfo;
    QTabBar *TabSet;
    QStackedWidget *Pages;
    QScrollArea *DiaBox;
    QList<QLabel *> DwgImage;
    QPushButton *OKBtn;
    QPushButton *AbbruchBtn;
    QMenu *PopPrg;

    // The handlers.
    void ListPrograms(); // FormShow and after every change of files
    void ButtonEnter(QToolButton *button);
    void ButtonLeave(QToolButton *button);
    void ButtonClick(QToolButton *button);
    void OKBtnClick();
    void ChooseThumbnail(int index);
    void ChooseFromMenu();
    void CopyProgram();
    void InsertProgram();
    void DeleteProgram();
    void DeleteAllPrograms();
    void MailProgram();
    void BuildSideFileTabs(); // ViewDia
    void TabClick(int index);
    void DeleteSideFile();
    void SideFileInfo();
    void DeletePreviewText();
    void PrintPreviewText();
    void PreviewFont();
    void OpenPreviewText();
    void TabSetChange(int index);
    // A click on the PDF, picture or drawing preview: its viewer window.
    void openPreviewWindow();

    // The file of the side-file tab on view.
    QString previewFile() const { return m_previewFile; }
    // The thumbnail page is being built.
    bool thumbnailsRunning() const { return m_thumbsPending > 0; }
    // The texts of the program menu's last item, as it reads now.
    QString deleteAllCaption() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Warns with the refusal text when the user lacks the right.
    bool permitted(AccessRight right);
    // The right, a file not in use and the user's yes before a side file goes.
    bool mayDeletePreview(AccessRight right);
    // Deletes the previewed side file, saying so when it cannot.
    bool deletePreviewFile();
    void addProgramButton(const zk::nc::Program &program);
    void choose(const QString &file, bool fromMenu);
    QToolButton *buttonOfMenu() const;
    zk::nc::Drawing drawing() const;
    const zk::nc::Machine *machineAt(int index) const;
    void clearPreview();
    void showPage(int page);
    void buildThumbnails();
    void thumbnailReady(int index, const QImage &image);
    bool canClose();
    void buildPreviewPages();
    void waitForThumbnails();

    const SettingsStore &m_store;
    ProgrammHost m_host;
    QString m_previewBase;
    QString m_previewFile;
    QString m_oldCaption;
    QToolButton *m_menuButton = nullptr;
    QPdfDocument *m_pdf = nullptr;
    QStringList m_thumbFiles;
    QList<int> m_thumbMachines;
    int m_thumbsPending = 0;
    QList<QThread *> m_threads;
    QFont m_previewFont;
    QDateTime m_cadTime; // the drawing's last change; invalid without one
    QDateTime m_iptTime; // the same for its 3D model
};
