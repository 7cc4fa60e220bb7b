#pragma once
// The transfer window: shows a program's text (which can be searched and
// edited), the four modem lamps, progress and status, and sends the text to
// the machine control when the user presses "&Senden ->" or, without a click,
// as soon as the required lines come on.

#include "manufacturing/dnc/DncTransfer.h"
#include "platform/serial/PortSetup.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSerialPort;
class QStatusBar;
class QTimer;
struct Settings;

namespace zk::textfind {
class FindDialog;
struct FindOptions;
}

class TfrmTerminal : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTerminal(QWidget *parent = nullptr);
    ~TfrmTerminal() override;

    // `SetComProbs`: the port parameters and the required lines. The caller
    // then opens the port.
    void SetComProbs(const zk::serial::PortSetup &setup, const zk::dnc::RequiredLines &required);
    bool openPort(QString *error = nullptr);
    bool isPortOpen() const;
    void closePort();
    // Where the lines are read from; the port's own unless replaced (the
    // source must outlive the window).
    void setLineSource(zk::serial::LineSource *source);
    // Loads the program's text; false with a German sentence naming the file.
    bool loadFile(const QString &file, QString *error = nullptr);

    QPlainTextEdit *Memo1;
    QSerialPort *Comport1;
    QLabel *Panel1; // CTS
    QLabel *Panel2; // DSR
    QLabel *Panel3; // RING
    QLabel *Panel4; // RLSD
    QProgressBar *ProgressBar;
    QStatusBar *StatusBar1;
    QPushButton *Transfer;
    QPushButton *BitBtn1;
    QPushButton *Button2; // Suchen
    QPushButton *Button1; // Ersetzen

    bool StartSending = false;
    bool Abort = false;

    // The handlers.
    void ModemLineChange();
    void TransferClick();
    void BitBtn1Click();
    void FindNext();
    void ReplaceOne();
    void ReplaceAll();

    zk::dnc::DncTransfer *transfer() const { return m_transfer.get(); }
    zk::textfind::FindDialog *findDialog();
    zk::textfind::FindDialog *replaceDialog();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void transferFinished(bool complete);
    void setLamp(QLabel *lamp, bool on);
    void setSending(bool sending);
    bool findFrom(const zk::textfind::FindOptions &options, bool quiet);

    zk::serial::PortSetup m_setup;
    zk::dnc::RequiredLines m_required;
    std::unique_ptr<zk::serial::LineSource> m_portLines;
    zk::serial::LineSource *m_lines = nullptr;
    std::unique_ptr<zk::dnc::DncTransfer> m_transfer;
    QTimer *m_linePoll;
    zk::textfind::FindDialog *m_find = nullptr;
    zk::textfind::FindDialog *m_replace = nullptr;
};
