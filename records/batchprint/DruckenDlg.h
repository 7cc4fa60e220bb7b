#pragma once
// "Seriendruck" (TfrmDrucken): the names of the drawings to print, typed or
// taken from the marked records, and how each is handed to the CAD program.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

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

    QStringList names() const;
    void addName(const QString &name);
    // Enter in the name box: the name without its extension is added.
    void EingabeReturn();
    void IncludeBtnClick();
    void ExcludeBtnClick();
    void updateButtons();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
