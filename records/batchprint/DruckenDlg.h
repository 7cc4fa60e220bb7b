#pragma once
// "Seriendruck" (TfrmDrucken): the names of the drawings to print, typed or
// taken from the marked records, and how each is handed to the CAD program.

#include <QDialog>

class QCheckBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zk::drawing {
class DWGinfo;
}

class TfrmDrucken : public QDialog
{
    Q_OBJECT
public:
    // "Alle Drucken" ends the dialog with this result.
    static constexpr int mrAll = 4;

    explicit TfrmDrucken(QWidget *parent = nullptr);

    QLineEdit *Eingabe;
    QListWidget *ListBox1;
    QPushButton *IncludeBtn;
    QPushButton *ExcludeBtn;
    QCheckBox *DDEDrucken;
    QCheckBox *DDEUtil;
    QCheckBox *GoFirst;
    QPushButton *OkBtn;
    QPushButton *AlleBtn;
    QPushButton *AbbruchBtn;
    // The preview right of the separator, on a black panel; hidden (the
    // dialog narrow) until a clicked entry has a drawing to show.
    QFrame *Splitter1;
    QFrame *PreviewPanel;
    zk::drawing::DWGinfo *DWGinfo;

    // The record folder the entries' drawings lie in (the mask's CadPath).
    void setFileFolder(const QString &folder) { m_folder = folder; }
    // Clicking an entry: its drawing (folder + entry + ".DWG") in the
    // preview, the dialog widened the first time.
    void ListBox1Click(const QString &entry);
    // The width the dialog has without the preview.
    int narrowWidth() const { return m_narrowWidth; }

    QStringList names() const;
    void addName(const QString &name);
    // Enter in the name box: the name without its extension is added.
    void EingabeReturn();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void updateButtons();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_folder;
    int m_narrowWidth = 0;
};
