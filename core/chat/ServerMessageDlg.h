#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDataM1;

// The chat window "Nachricht senden": the log of messages sent and received, the
// input, the recipient list of connected users ("Alle" first) and the send
// buttons. Created once by its ChatLink and kept; closing it only hides it.
// The log is kept in the chat log file of the user folder.
class TfrmMsgDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMsgDlg(TDataM1 &dataModule, QWidget *parent = nullptr);
    // Trims the log to the chat line setting + 1 lines and saves it.
    ~TfrmMsgDlg() override;

    // Reads the connected clients from the relay: ClientsList gets "name=GUID"
    // for each, own client included; the recipient list gets "Alle" and every
    // client whose name is not the own database user name. Each recipient entry
    // keeps its client's GUID, so two connections of one user stay two entries.
    void LoadUsers();
    // The name part of the first ClientsList line holding the GUID; empty when none.
    QString FindMailUser(const QUuid &id) const;
    // Whether the GUID is among the relay's current clients.
    bool UserOnline(const QUuid &id);
    // Shows a received message in the log under the data module's name for its
    // sender and selects the sender as recipient (reloading the users when the
    // sender is not among them).
    void DisplayReceivedMessage(const QUuid &sender, const QString &senderLogin, const QString &message);

    // "Senden": true when something was sent.
    bool btnSendChatClick();
    // "Senden und schliessen".
    bool btnSendClick();
    void btnReloadClick() { LoadUsers(); }

    // The chat log file: user folder + "Chat_" + database user + ".dat" (characters
    // that cannot be part of a file name left out).
    QString chatLogFile() const;
    // Trims the log to the chat line setting + 1 lines and writes the file.
    bool saveLog();
    // The client GUID of a recipient entry (index in cbxUsers); null for "Alle".
    QUuid recipientId(int index) const;

    QStringList ClientsList;
    // Kind of the next message sent; 0 means chat.
    quint8 MessageID = 0;
    QString MsgSQL;
    QString MsgMask;
    QString MsgTable;

    QPlainTextEdit *ReceivedMemo;
    QLabel *lbMessage;
    QPlainTextEdit *cxChatMemo;
    QLabel *lbUsers;
    QComboBox *cbxUsers;
    QPushButton *btnReload;
    QPushButton *btnSendChat;
    QPushButton *btnSend;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendLog(const QString &text);
    void selectRecipient(const QUuid &id);
    bool send();

    TDataM1 &m_dm;
};

// The chat window of one data module: created on first need, and shown with
// every chat message the data module receives. Whoever builds the program makes
// one and frees it before the data module; freeing saves the log.
class ChatLink : public QObject
{
    Q_OBJECT
public:
    ChatLink(TDataM1 &dataModule, QWidget *parent);
    ~ChatLink() override;

    // The chat window, created when none exists and `create` is set.
    TfrmMsgDlg *window(bool create = true);
    // Frees the chat window (its log is saved).
    void free();

private:
    TDataM1 &m_dm;
    QWidget *m_parent;
    QPointer<TfrmMsgDlg> m_chat;
};

// The main window's command "Nachricht senden": the chat window, ready for chat.
void ShowChatWindow(ChatLink &link);
// The main window's command "SQL Senden an...": the chat window, ready to share
// the current search of the active mask. With no search, says so and gives false.
bool ShowShareSearchWindow(ChatLink &link, const QString &condition, const QString &maskFile,
                           const QString &table, QWidget *parent);
