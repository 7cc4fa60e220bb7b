#pragma once
// "Email senden" (TfrmEmail): the files of records, ticked for sending and
// for the ZIP archive, copied under readable names into a fresh send folder
// and handed to the desktop's mail program. Anyone with a list of files (the
// record tools, the NC program window) shows it:
//
//   zk::mail::TfrmEmail dialog(zk::mail::recordFiles(stem, article), parent);
//   dialog.exec();

#include "records/mail/MailFiles.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zk::mail {

class TfrmEmail : public QDialog
{
    Q_OBJECT
public:
    enum Column { NumberColumn, NameColumn, ArticleColumn, SizeColumn, SendColumn, ZipColumn };
    // What closing with "Speichern &unter..." gives.
    static constexpr int ResultNo = 7;

    explicit TfrmEmail(const QList<MailFile> &files, QWidget *parent = nullptr);

    // Hands the attachments on (xdg-email unless set); the error text or empty.
    using MailHandOff = std::function<QString(const QStringList &attachments, const QString &subject, const QString &body)>;
    void setMailHandOff(MailHandOff handOff) { m_handOff = std::move(handOff); }
    // The folder send folders are made in (the private temporary folder unless set).
    void setSendRoot(const QString &root) { m_root = root; }

    QList<MailFile> files() const { return m_files; }
    void setSend(int row, bool on);
    void setZip(int row, bool on);

    QTableWidget *FileGrid;
    QLineEdit *edZipName;
    QLabel *lbStatus;
    QPushButton *BtnMark;
    QPushButton *BtnZip;
    QPushButton *SendBtn;
    QPushButton *SaveAsBtn;
    QPushButton *Cancelbtn;

    void BtnMarkClick();
    void BtnZipClick();
    // A double click on a file name: every file of that extension ticked, the
    // others unticked unless `keepOthers` (Ctrl held).
    void markExtension(int row, bool keepOthers);
    // False (after the message) when nothing was handed on.
    bool SendBtnClick();

private:
    void FileGridCheckBoxChange(int row, int column);
    void FileGridDblClickCell(int row, int column);
    void afterMarking();
    void showRow(int row);

    QList<MailFile> m_files;
    MailHandOff m_handOff;
    QString m_root;
    bool m_updating = false;
};

} // namespace zk::mail
