#pragma once
// "Profile erstellen/laden" (TfrmProfile): the lines of a caller's list saved
// under a name and loaded back, in a per-user INI file of the user folder.
// The batch edit keeps its field assignments this way, the Excel export its
// field lists.
//
// File: the user folder, the database user and fProfil. Section fSection +
// "MULTIEDIT" holds "MaxMT" (count - 1) and "MT-0", "MT-1", ... (the names in
// list order); section fSection + "MT-" + name holds "Profile", the lines each
// followed by ";". A line holding ";" cannot be kept and is refused.

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zk::profiles {

class TfrmProfile : public QDialog
{
    Q_OBJECT
public:
    // `userFolder` with trailing separator; `databaseUser` names the file.
    TfrmProfile(const QString &userFolder, const QString &databaseUser, QWidget *parent = nullptr);

    // Set by the caller before showing.
    QString fProfil;            // file suffix: "_profile.ini", "_XLSprofile.ini"
    QString fSection;           // prefix of every section name
    QListWidget *fListbox = nullptr; // the caller's lines; loading replaces them

    QListWidget *ProfileBox;
    QLineEdit *edProfil;
    QPushButton *SaveBtn;
    QPushButton *LoadBtn;
    QPushButton *bbCancel;

    QString profileFile() const;

    void FormShow();
    void ProfileBoxClick();
    void edProfilChange();
    // False (and a German message) when the lines cannot be kept.
    bool SaveBtnClick();
    void LoadBtnClick();
    // Del on a selected profile.
    void deleteProfile();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString listSection() const;
    QString profileSection(const QString &name) const;
    QStringList callerLines() const;

    QString m_userFolder;
    QString m_databaseUser;
};

} // namespace zk::profiles
