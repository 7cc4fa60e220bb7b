#pragma once
// The dialog "Nachricht erstellen:": writes or edits the record message. Its
// author edits trigger, option and text; any other reader gets the message
// read-only with "&Schliessen".

#include "records/messages/RecordMessage.h"

#include <QDateTime>
#include <QDialog>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextCharFormat;
class QTextEdit;
class QWidget;

namespace zk::records::messages {

class TfrmDataMSG : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmDataMSG(QWidget *parent = nullptr);

    // Set by the caller or by reading.
    QString FFiledir;   // the record folder, with trailing "/"
    QString FFile;      // the message file's name
    QString FUser;      // the author: the caller's login, after reading the writer's
    QString FReader;    // who reads: the login the dialog compares the author with
    QDateTime Datum;    // time of saving
    bool Autor = true;  // the reader is the author

    // Reads the file into the dialog; the trigger, or -1 (and the German
    // reason in *error) when the file cannot be read or is no message.
    int SmartRead(QString *error = nullptr);
    // "Ok": writes the file and ends the dialog with OK. A message file that
    // the dialog did not read (another user wrote one meanwhile) is replaced
    // only when the user agrees. False when nothing was written.
    bool BtnSaveClick();

    QString path() const { return FFiledir + FFile; }
    QTextEdit *editor() const { return DataRichEdit; }
    QComboBox *actionBox() const { return CBAction; }
    QComboBox *optionBox() const { return CBOption; }
    QPushButton *saveButton() const { return BtnSave; }
    QPushButton *cancelButton() const { return CancelBtn; }
    QWidget *footer() const { return m_footer; }
    QString statusText() const;
    // The editing commands by name ("undo", "cut", "left", "bullets", "bold" ...).
    QAction *command(const QString &name) const;
    // Applies the format to the selection, or to what is typed next.
    void applyFormat(const QTextCharFormat &format);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QTextEdit *DataRichEdit = nullptr;
    QComboBox *CBAction = nullptr;
    QComboBox *CBOption = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *CancelBtn = nullptr;
    QLabel *m_actionLabel = nullptr;
    QLabel *m_optionLabel = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_footer = nullptr;
    QFontComboBox *m_fontName = nullptr;
    QSpinBox *m_fontSize = nullptr;
    bool m_read = false; // the file on disk is the one SmartRead read

    void buildBars(QWidget *host);
    void showCurrentFormat();
    void chooseFont();
    void chooseColour();
};

} // namespace zk::records::messages
