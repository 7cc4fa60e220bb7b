#pragma once
// The open-table dialog "Tabelle öffnen": the tables of the database to pick
// one for the active mask window, optionally only those the table list file
// ZKMask.Ini names for the active mask's definition file, and the tables
// ZKMask.Ini hides never. Created once and kept; its caption keeps the
// database folder of its first use.

#include <QDialog>
#include <QStringList>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// The entries of every section of the table list file whose line, upper-cased,
// begins with "[" and the upper-cased name (a prefix: "[ARTIKEL.DBM2]" is read
// for "artikel.dbm"), merged without duplicates (compared without case). A
// section runs up to the next line that holds "[" anywhere; entries are
// trimmed and empty lines skipped. An unreadable file gives nothing.
void ReadMaskSection(const QString &maskIniFile, const QString &name, QStringList &list);

class TfrmOpenDB : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpenDB(const QString &databaseFolder, QWidget *parent = nullptr);

    // What the dialog shows at its next show.
    struct Source
    {
        QStringList tables;       // all tables of the main database
        QString maskIniFile;      // ZKMask.Ini of the database folder (may be missing)
        QString activeMaskFile;   // the active mask's definition file; empty: no mask window
        // The mask file last used with a table (per-user section "Maske"); empty when none.
        std::function<QString(const QString &table)> rememberedMask;
        // Builds a new mask window from a mask file ("in neue Maske").
        std::function<void(const QString &maskFile)> newMask;
    };
    void setSource(const Source &source) { m_source = source; }

    // The chosen table, read by the caller after OK.
    QString OpenFileName;
    QStringList SList; // all offered tables
    QStringList MList; // the tables of the active mask
    QChar LastChar;

    QLabel *TableLabel;
    QListWidget *TableListBox;
    QLabel *Eingabe; // the type-ahead
    QGroupBox *MaskGroup;
    QRadioButton *MaskGroupAll;    // "Alle"
    QRadioButton *MaskGroupByMask; // "nach Maskentyp"
    QPushButton *dxBarNewMask;     // "in neue Maske"
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

    // The handlers of the dialog.
    void FormShow();
    void MaskGroupClick();
    void TableListBoxClick();
    void TableListBoxDblClick();
    void dxBarNewMaskClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Source m_source;
};
