#pragma once
// "Bitte Verzeichnis auswählen" (TfrmCopyFile): the folder the files of the
// marked records go to, whether linked files and NC programs are copied,
// moved or left, and which extensions.

#include "records/filecopy/FileCopy.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace zk::filecopy {

class TfrmCopyFile : public QDialog
{
    Q_OBJECT
public:
    // `extensions`: the settings' external-program extensions; ".*" goes on top.
    TfrmCopyFile(const QStringList &extensions, QWidget *parent = nullptr);

    QLineEdit *ExportDir;
    QToolButton *ExportDirButton;
    QTabWidget *Pages;
    QRadioButton *CadCopy;
    QRadioButton *CadMove;
    QRadioButton *CadNo;
    QRadioButton *PrgCopy;
    QRadioButton *PrgMove;
    QRadioButton *PrgNo;
    QListWidget *CLBoxExt;
    QLabel *lbStatus;
    QPushButton *OkBtn;
    QPushButton *Cancelbtn;

    // The choices as the run takes them (target with trailing "/").
    CopyOptions options() const;

    void ExportDirChange();
    void CLBoxExtClickCheck(int row);
    void CadCopyClick();

private:
    bool m_checking = false;
};

// "Dateiliste" (TfrmDBFileCopyDlg): the files of a record copy, all ticked;
// the result holds the full paths of the ticked ones.
class TfrmDBFileCopyDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDBFileCopyDlg(const QStringList &files, QWidget *parent = nullptr);

    QListWidget *CopyListBox;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QString DateiPfad;

    // The full paths of the ticked entries.
    QStringList files() const;
    void CopyListBoxDblClick(int row);
    void Allemarkieren1Click();
    void MarkierteDateienlschen1Click();
};

} // namespace zk::filecopy
