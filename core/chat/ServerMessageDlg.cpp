/*
 * Builds the chat window and moves text between it and the relay. Received text arrives through
 * ChatLink, which passes the data module's signal on to DisplayReceivedMessage; both send buttons
 * end in send(). Connected users are held twice: in ClientsList as "name=GUID" text and in the
 * combo box with the GUID as item data, where index 0 stands for all. MessageID and the Msg
 * fields, set by the two Show functions at the end, decide what the next send carries. The log
 * lives in ReceivedMemo from the constructor, which reads the file, to the destructor, which
 * writes it.
 */
#include "core/chat/ServerMessageDlg.h"

#include "core/data/DM1.h"
#include "platform/fs/FileNames.h"
#include "core/data/RelayMessage.h"

#include "platform/db/Relay.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kAll = QStringLiteral("Alle");

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

} // namespace

TfrmMsgDlg::TfrmMsgDlg(TDataM1 &dataModule, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_dm(dataModule)
{
    setObjectName(QStringLiteral("frmMsgDlg"));
    setWindowTitle(QStringLiteral("Nachricht senden"));

    ReceivedMemo = new QPlainTextEdit(this);
    ReceivedMemo->setObjectName(QStringLiteral("ReceivedMemo"));
    ReceivedMemo->setReadOnly(true);
    ReceivedMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lets eventFilter see keys pressed in the read-only log before the log handles them.
    ReceivedMemo->installEventFilter(this);

    lbMessage = new QLabel(QStringLiteral("Nachricht:"), this);
    cxChatMemo = new QPlainTextEdit(this);
    cxChatMemo->setObjectName(QStringLiteral("cxChatMemo"));
    // Four text lines plus 12 pixels: a line spacing of 15 gives a height of 72.
    cxChatMemo->setFixedHeight(cxChatMemo->fontMetrics().lineSpacing() * 4 + 12);
    lbMessage->setBuddy(cxChatMemo);

    lbUsers = new QLabel(QStringLiteral("An:"), this);
    cbxUsers = new QComboBox(this);
    cbxUsers->setObjectName(QStringLiteral("cbxUsers"));
    cbxUsers->setEditable(false);
    cbxUsers->setMinimumContentsLength(20);
    lbUsers->setBuddy(cbxUsers);
    btnReload = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), this);
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnReload->setToolTip(QStringLiteral("Aktive Benutzer neu einlesen"));
    btnSendChat = new QPushButton(QStringLiteral("Senden"), this);
    btnSendChat->setObjectName(QStringLiteral("btnSendChat"));
    btnSend = new QPushButton(QStringLiteral("Senden und schliessen"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));

    auto *users = new QHBoxLayout;
    users->addWidget(lbUsers);
    users->addWidget(cbxUsers, 1);
    users->addWidget(btnReload);
    users->addSpacing(12);
    users->addWidget(btnSendChat);
    users->addWidget(btnSend);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ReceivedMemo, 1);
    layout->addWidget(lbMessage);
    layout->addWidget(cxChatMemo);
    layout->addLayout(users);
    resize(560, 420);

    connect(btnSendChat, &QPushButton::clicked, this, [this] { btnSendChatClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnReload, &QPushButton::clicked, this, [this] { btnReloadClick(); });

    // Needs cbxUsers to exist already. Without a relay the list holds just "Alle".
    LoadUsers();
    if (const auto lines = zk::text::readTextLines(chatLogFile())) {
        ReceivedMemo->setPlainText(lines->join(QLatin1Char('\n')));
        ReceivedMemo->verticalScrollBar()->setValue(ReceivedMemo->verticalScrollBar()->maximum());
    }
}

TfrmMsgDlg::~TfrmMsgDlg()
{
    // Works here because the child widgets are deleted later, by the base class destructor. The
    // data module must still exist, since the path and the line limit come from its settings.
    saveLog();
}

QString TfrmMsgDlg::chatLogFile() const
{
    const DatabaseSettings &s = m_dm.settings();
    // The empty name tells saveLog to write nothing.
    if (s.userFolder.isEmpty())
        return {};
    // The database user is typed in the settings; without separators the file
    // stays in the user folder.
    return QDir(s.userFolder).filePath(QLatin1String("Chat_") + StripInvalidFileChars(s.databaseUser)
                                       + QLatin1String(".dat"));
}

bool TfrmMsgDlg::saveLog()
{
    const QString file = chatLogFile();
    // The folder is not created here; when it is missing the log is not saved.
    if (file.isEmpty() || !QFileInfo(QFileInfo(file).path()).isDir())
        return false;
    const QString text = ReceivedMemo->toPlainText();
    // Splitting an empty string would give one empty line, so an empty log is turned into an empty
    // list by hand.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    // A setting of 100 with 250 lines in the log keeps the last 101 and drops the first 149. A
    // negative setting counts as 0 and keeps one line.
    const int keep = qMax(0, m_dm.settings().chatLineCount) + 1;
    if (lines.size() > keep)
        lines = lines.mid(lines.size() - keep);
    return zk::text::writeTextLines(file, lines, zk::text::Encoding::Utf8, zk::text::LineEnd::CrLf);
}

void TfrmMsgDlg::LoadUsers()
{
    ClientsList.clear();
    cbxUsers->clear();
    // Adding to an emptied combo box selects its first entry, so after a reload "Alle" is selected
    // until the caller chooses another entry.
    cbxUsers->addItem(kAll);
    zk::db::Relay *relay = m_dm.relay();
    if (!relay)
        return;
    const QString own = m_dm.settings().databaseUser;
    for (const zk::db::RelayClient &client : relay->clients()) {
        const QString name = RelayClientName(client);
        ClientsList << name + QLatin1Char('=') + client.clientId.toString();
        if (name != own)
            cbxUsers->addItem(name, client.clientId);
    }
}

QString TfrmMsgDlg::FindMailUser(const QUuid &id) const
{
    // LoadUsers stored the GUID in this same toString form, braces included, so plain text search
    // finds it.
    const QString key = id.toString();
    for (const QString &line : ClientsList) {
        // Cuts at the last "=" because a name may contain one itself: "a=b={...}" gives "a=b".
        if (line.contains(key))
            return line.left(line.lastIndexOf(QLatin1Char('=')));
    }
    return {};
}

bool TfrmMsgDlg::UserOnline(const QUuid &id)
{
    zk::db::Relay *relay = m_dm.relay();
    if (!relay || id.isNull())
        return false;
    // Asks the relay afresh instead of searching ClientsList, which is as old as the last
    // LoadUsers.
    const QList<zk::db::RelayClient> clients = relay->clients();
    return std::any_of(clients.cbegin(), clients.cend(), [&](const zk::db::RelayClient &c) { return c.clientId == id; });
}

QUuid TfrmMsgDlg::recipientId(int index) const
{
    // "Alle" (0), no selection (-1) and an index past the end give a null GUID, which send()
    // treats as an unreachable recipient.
    if (index <= 0 || index >= cbxUsers->count())
        return {};
    return cbxUsers->itemData(index).toUuid();
}

void TfrmMsgDlg::appendLog(const QString &text)
{
    QString t = text;
    // The pair goes first; replacing single "\r" first would turn "a\r\nb" into "a\n\nb" with an
    // extra blank line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ReceivedMemo->appendPlainText(t);
    ReceivedMemo->verticalScrollBar()->setValue(ReceivedMemo->verticalScrollBar()->maximum());
}

void TfrmMsgDlg::selectRecipient(const QUuid &id)
{
    // An unknown or null GUID gives -1 and clears the selection. send() then refuses to send, so a
    // reply cannot go to whoever was selected before.
    const int index = id.isNull() ? -1 : cbxUsers->findData(id);
    cbxUsers->setCurrentIndex(index);
}

void TfrmMsgDlg::DisplayReceivedMessage(const QUuid &sender, const QString &senderLogin, const QString &message)
{
    const QString time = nowText();
    // A sender that connected since the list was read becomes a recipient.
    if (FindMailUser(sender).isEmpty())
        LoadUsers();
    const QString name = m_dm.senderName(sender, senderLogin);
    setWindowTitle(QLatin1String("**** Nachricht von ") + name + QLatin1String(" ****"));
    appendLog(QLatin1String("     *** ") + time + QLatin1Char(' ') + name + QLatin1String(" ***"));
    appendLog(message);
    // Comes last because LoadUsers above rebuilds the list and loses the selection.
    selectRecipient(sender);
}

bool TfrmMsgDlg::send()
{
    const QString input = cxChatMemo->toPlainText();
    if (input.trimmed().isEmpty() || cbxUsers->currentIndex() < 0)
        return false;
    const bool all = cbxUsers->currentIndex() == 0;
    const QString recipient = cbxUsers->currentText();

    // A recipient who reconnected has a new GUID. The list is reloaded and the same name looked up
    // again; with several connections of that name the first one is taken.
    if (!all && !UserOnline(recipientId(cbxUsers->currentIndex()))) {
        LoadUsers();
        int found = -1;
        for (int i = 1; i < cbxUsers->count() && found < 0; ++i) {
            if (cbxUsers->itemText(i) == recipient)
                found = i;
        }
        if (found < 0) {
            zk::ui::error(this, QStringLiteral("Die Person ist nicht mehr Online oder hat sich neu angemeldet!\n"
                                               "Bitte wählen Sie die Person neu aus."));
            return false;
        }
        cbxUsers->setCurrentIndex(found);
    }

    quint8 kind = MessageID ? MessageID : quint8(RelayKind::Chat);
    QString text = input;
    // The typed text travels beside condition, mask and table; the receiving data module parses
    // the four apart again in receiveSharedSearch.
    if (kind == quint8(RelayKind::SharedSearch))
        text = SharedSearchText{MsgSQL, MsgMask, MsgTable, input}.compose();

    appendLog(QLatin1String("     *** ") + nowText() + QLatin1Char(' ') + m_dm.settings().databaseUser
              + QLatin1String(" an ") + recipient + QLatin1String(" ***"));

    const QString command = input.trimmed().toUpper();
    // The command is recognised in any case and with blanks around it, so " /close " counts. It
    // replaces the kind chosen above; the receiver checks the sender's login again for itself.
    if (command == QLatin1String("/CLOSE") || command == QLatin1String("/BEENDEN")) {
        if (!m_dm.isAdministrator())
            return false;
        kind = quint8(RelayKind::Shutdown);
        text = input.trimmed();
        appendLog(QStringLiteral("Bitte warten Sie 10 Sekunden..."));
        // Emptying the input here makes the next block skip, so the command is not logged as a
        // message.
        cxChatMemo->clear();
    }
    if (!cxChatMemo->toPlainText().isEmpty()) {
        appendLog(input);
        cxChatMemo->clear();
        cxChatMemo->setFocus();
    }

    QList<QUuid> targets;
    if (all) {
        // Starts at 1 because "Alle" has a null GUID and would trip the check below.
        for (int i = 1; i < cbxUsers->count(); ++i)
            targets << recipientId(i);
    } else {
        targets << recipientId(cbxUsers->currentIndex());
    }
    // An empty target list passes this check: with nobody else connected, "Alle" sends nothing and
    // the result is false without a message.
    if (std::any_of(targets.cbegin(), targets.cend(), [](const QUuid &id) { return id.isNull(); })) {
        zk::ui::error(this, QStringLiteral("Benutzer nicht mehr erreichbar!\nBitte aktualisieren Sie die Benutzerliste."));
        return false;
    }
    zk::db::Relay *relay = m_dm.relay();
    if (!relay) {
        zk::ui::error(this, QStringLiteral("Der Nachrichtendienst ist nicht gestartet."));
        return false;
    }
    // One message per connection; a recipient that left meanwhile does not stop
    // the others.
    QString failure;
    int sent = 0;
    // With three targets of which one fails, sent ends at 2, the last error is shown and the
    // result is still true.
    for (const QUuid &target : std::as_const(targets)) {
        if (relay->send(target, kind, text))
            ++sent;
        else
            failure = relay->lastError();
    }
    if (!failure.isEmpty())
        zk::ui::error(this, failure);
    if (kind == quint8(RelayKind::SharedSearch))
        hide();
    return sent > 0;
}

bool TfrmMsgDlg::btnSendChatClick()
{
    return send();
}

bool TfrmMsgDlg::btnSendClick()
{
    if (cxChatMemo->toPlainText().isEmpty() || cbxUsers->currentText().isEmpty())
        return false;
    // Once there is input and a recipient, the window closes whatever send() returns; the result
    // still tells the caller whether something went out.
    const bool sent = send();
    hide();
    return sent;
}

bool TfrmMsgDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A key typed while the log has the focus goes to the input.
    if (watched == ReceivedMemo && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Keys without printable text, such as the arrows, stay with the log so that it can still
        // be scrolled.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            cxChatMemo->setFocus();
            cxChatMemo->moveCursor(QTextCursor::End);
            cxChatMemo->insertPlainText(text);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

ChatLink::ChatLink(TDataM1 &dataModule, QWidget *parent) : m_dm(dataModule), m_parent(parent)
{
    connect(&dataModule, &TDataM1::chatMessageReceived, this,
            [this](const QUuid &sender, const QString &senderLogin, const QString &text) {
                // Creates the window if this is the first message, so a chat can start without the
                // user having opened it.
                TfrmMsgDlg *chat = window();
                chat->DisplayReceivedMessage(sender, senderLogin, text);
                chat->show();
                chat->raise();
                chat->activateWindow();
            });
}

ChatLink::~ChatLink()
{
    free();
}

TfrmMsgDlg *ChatLink::window(bool create)
{
    if (!m_chat && create)
        m_chat = new TfrmMsgDlg(m_dm, m_parent);
    return m_chat;
}

void ChatLink::free()
{
    // The parent widget may have deleted the window already; the QPointer is then null and the
    // delete does nothing. Otherwise the window's destructor saves the log, for which the data
    // module must still be alive.
    delete m_chat.data();
    m_chat = nullptr;
}

void ShowChatWindow(ChatLink &link)
{
    TfrmMsgDlg *chat = link.window();
    // Ends a search share prepared earlier, which would otherwise go out with the next text.
    chat->MessageID = quint8(RelayKind::Chat);
    chat->show();
    chat->raise();
    chat->activateWindow();
}

bool ShowShareSearchWindow(ChatLink &link, const QString &condition, const QString &maskFile,
                           const QString &table, QWidget *parent)
{
    // Tested before link.window(), so a refused command neither creates the window nor changes its
    // pending kind.
    if (condition.isEmpty()) {
        zk::ui::error(parent, QStringLiteral("Keine SQL-Suche Aktiv.\nFunktion wird abgebrochen."));
        return false;
    }
    TfrmMsgDlg *chat = link.window();
    chat->MessageID = quint8(RelayKind::SharedSearch);
    chat->MsgSQL = condition;
    chat->MsgMask = maskFile;
    chat->MsgTable = table;
    chat->show();
    chat->raise();
    chat->activateWindow();
    return true;
}
