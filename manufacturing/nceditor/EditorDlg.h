#pragma once
// "Zalkor Editor": the program's own editor for NC programs and other text
// or rich-text files of a record. One document, plain or rich text, with a
// ruler for the paragraph indents, a format bar, find, print and the user's
// last font. Callers create it, load the file, name the document, show it
// modally and read `Filegespeichert`.

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QMainWindow;
class QPrinter;
class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;

namespace zk::textfind {
class FindDialog;
}

namespace zk::nceditor {

// The ruler over the text: three markers for the first-line, left and right
// indent of the paragraph, in points (4/3 pixels per point).
class Ruler : public QWidget
{
    Q_OBJECT
public:
    enum Marker { FirstInd, LeftInd, RightInd, None };
    explicit Ruler(QWidget *parent = nullptr);

    // The paragraph's indents in points; the markers follow.
    void setIndents(double first, double left, double right);
    int markerPosition(Marker marker) const { return m_pos[marker]; }

signals:
    // A marker was let go: the new indents in points.
    void indentsChanged(double first, double left, double right);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Marker markerAt(int x) const;
    int m_pos[3] = {2, 2, 0};
    double m_first = 0, m_left = 0, m_right = 0;
    Marker m_drag = None;
    int m_dragOffset = 0;
};

} // namespace zk::nceditor

class TfrmEditor : public QDialog
{
    Q_OBJECT
public:
    // `userIni`: the per-user settings file that keeps the last font.
    explicit TfrmEditor(const QString &userIni, QWidget *parent = nullptr);
    ~TfrmEditor() override;

    // Plain text (the default) or rich text.
    void setPlainText(bool plain);
    bool isPlainText() const { return m_plain; }
    // The folder the open dialog starts in.
    void setOpenFolder(const QString &folder) { m_openFolder = folder; }
    // Who may delete the document ("&Löschen"); empty: everyone.
    void setDeleteAllowed(std::function<bool()> allowed) { m_deleteAllowed = std::move(allowed); }

    void SetFileName(const QString &name);
    // Loads the file as plain or rich text; the document is then named after
    // it with ".RTF". False with a German sentence when it cannot be read.
    bool DateiOeffnen(const QString &file, QString *error = nullptr);
    QString fileName() const { return FFileName; }

    QTextEdit *RichEdit1;
    zk::nceditor::Ruler *Ruler;
    QFontComboBox *FontName;
    QToolButton *FontColor;
    QComboBox *FontSize;
    QToolButton *BoldButton, *ItalicButton, *UnderlineButton;
    QToolButton *LeftAlign, *CenterAlign, *RightAlign, *BulletsButton;
    bool Filegespeichert = false;

    // The commands.
    void FileNew();
    void FileOpen();
    void FileDelete();
    bool FileSave();
    void FilePrint();
    // "Seite einrichten": the page "&Drucken" prints on.
    void PageSetup();
    // The page setup dialog; tests answer it. Unset: Qt's own.
    std::function<void(QPrinter &printer, QWidget *parent)> pageSetupDialog;
    QPrinter &printer() { return *m_printer; }
    // Menu.ini beside the per-user settings file: the bars' layout.
    QString menuIniFile() const;
    QMainWindow *frame() const { return m_frame; }
    void EditFont();
    void FindNext();
    zk::textfind::FindDialog *findDialog();
    // The bar follows the selection.
    void SelectionChange();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool askToSave();
    void applyCharFormat(const QTextCharFormat &format);
    void applyAlignment(Qt::Alignment alignment);
    void setMargins();
    void saveFont();

    QString FFileName;
    QString m_userIni;
    QString m_openFolder;
    bool m_plain = true;
    bool m_updating = false;
    std::function<bool()> m_deleteAllowed;
    zk::textfind::FindDialog *m_find = nullptr;
    QMainWindow *m_frame = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};
