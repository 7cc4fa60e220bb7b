/*
 * Shows a record's message inside the mask: an extra "INFO" tab is added and selected, and after a
 * set time the previous tab comes back. Each rebuild of the record files calls read, which resets
 * the state, loads the message, builds the viewer page on first need and starts the timer. The
 * mask's message trigger is kept in step, with -1 when there is no message. Deleting asks first
 * and refreshes the mask once the file is gone.
 */
#include "records/messages/MessagePage.h"

#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/fs/FileAccess.h"
#include "platform/rtf/Rtf.h"
#include "platform/ui/Dialogs.h"
#include "records/messages/MessageCommands.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace zk::records::messages {

namespace {
// Index in the mask's stack of viewer pages; buildPage does nothing if the stack has no such page.
constexpr int kMessagePage = 11;
// openRecordMessage looks for this tab text when it removes the tab, so the two must stay the same
// apart from case.
const QString kInfo = QStringLiteral("INFO");

} // namespace

MessagePage::MessagePage(TfrmMaske &mask)
    : QObject(&mask)
    , m_mask(mask)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        QTabBar *tab = m_mask.fileTabs();
        // The tabs may have changed while the timer ran, so the remembered index is checked
        // against the current count.
        if (tab && m_returnTab >= 0 && m_returnTab < tab->count())
            tab->setCurrentIndex(m_returnTab);
        m_returnTab = -1;
    });
    if (QTabBar *tab = mask.fileTabs())
        // the user's own choice of a tab stays
        connect(tab, &QTabBar::currentChanged, this, [this] {
            if (!m_selecting)
                m_timer->stop();
        });
    // Tied to the rebuilt signal because read appends its tab to the finished row.
    if (auto *files = zk::masks::recordfiles::RecordFilesView::of(mask))
        connect(files, &zk::masks::recordfiles::RecordFilesView::rebuilt, this, &MessagePage::read);
}

QTextEdit *MessagePage::view() const
{
    return m_memo;
}

QPushButton *MessagePage::deleteButton() const
{
    return m_delete;
}

int MessagePage::interval() const
{
    return m_timer->interval();
}

bool MessagePage::returnPending() const
{
    return m_timer->isActive();
}

QString MessagePage::messageFile() const
{
    // An empty result stands for "no message possible", when either the index or the folder is
    // missing; callers test for that.
    const QString index = m_mask.recordFiles().IndexDatei;
    return index.isEmpty() || m_mask.cadFolder().isEmpty() ? QString()
                                                           : m_mask.cadFolder() + index + QStringLiteral(".ZKmsg");
}

QString MessagePage::header() const
{
    return m_message ? messageCaption(*m_message) : QString();
}

void MessagePage::buildPage()
{
    QStackedWidget *view = m_mask.viewerPages();
    // m_memo doubles as the mark that the page has been built, so later messages reuse the same
    // widgets.
    if (!view || m_memo || view->count() <= kMessagePage)
        return;
    QWidget *page = view->widget(kMessagePage);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_top = new QLabel(page);
    m_top->setObjectName(QStringLiteral("ZKMsg_TopPanel"));
    m_top->setFixedHeight(18);
    m_top->setAutoFillBackground(true);
    m_top->setStyleSheet(QStringLiteral("background: white; font-family: Tahoma; font-weight: bold;"));
    m_top->setTextFormat(Qt::PlainText);
    layout->addWidget(m_top);
    m_memo = new QTextEdit(page);
    m_memo->setObjectName(QStringLiteral("ZKMsg_Memo"));
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_memo, 1);
    auto *strip = new QWidget(page);
    strip->setObjectName(QStringLiteral("ZKMsg_Panel"));
    strip->setFixedHeight(26);
    strip->setAutoFillBackground(true);
    strip->setStyleSheet(QStringLiteral("background: white;"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 5, 0);
    row->addStretch(1);
    m_delete = new QPushButton(QStringLiteral("Nachricht löschen"), strip);
    m_delete->setObjectName(QStringLiteral("ZKMsg_Btn"));
    row->addWidget(m_delete);
    layout->addWidget(strip);
    connect(m_delete, &QPushButton::clicked, this, &MessagePage::deleteMessage);
}

void MessagePage::read()
{
    // Everything from the previous record is dropped before the first return, so a record without
    // a message inherits neither trigger nor pending tab change.
    m_timer->stop();
    m_message.reset();
    m_mask.setMessageTrigger(-1);
    const QString file = messageFile();
    QTabBar *tab = m_mask.fileTabs();
    if (file.isEmpty() || !tab || zk::fs::fileAccessCode(file) != zk::fs::AccessOk)
        return;
    // an unreadable message counts as none
    m_message = readMessageFile(file);
    if (!m_message)
        return;
    // Set before the page is built, so the trigger holds even in a mask that has no page to show
    // the message on.
    m_mask.setMessageTrigger(m_message->trigger);
    buildPage();
    if (!m_memo)
        return;
    m_top->setText(header());
    if (!zk::rtf::readRtf(m_message->rtf, m_memo->document()))
        m_memo->setPlainText(m_message->rtf);
    const QString user = messageAuthor(m_mask);
    // Option 2 reserves deleting for the author; with any other option the button is open to every
    // user.
    m_delete->setEnabled(m_message->option != 2 || m_message->author == user);
    // Must be read before the new tab is selected. An empty row gives -1, and then there is no way
    // back to take.
    m_returnTab = tab->currentIndex();
    // Marks the change of tab as the program's own, so the currentChanged handler does not take it
    // for the user's choice.
    m_selecting = true;
    const int info = tab->addTab(kInfo);
    tab->setCurrentIndex(info);
    m_selecting = false;
    // the settings may have changed since the last record: read them each time
    m_timer->setInterval(m_mask.host().settings().infoInterval);
    // With "INFO" as the only tab there is nothing to return to, and it stays selected.
    if (tab->count() > 1 && m_returnTab >= 0)
        m_timer->start();
}

bool MessagePage::removeFile(const QString &file)
{
    QFile f(file);
    // On failure the trigger stays set, as the message still counts for the record.
    if (!f.remove()) {
        // said, not swallowed: the message would come back at the next record change
        zk::ui::error(&m_mask, QStringLiteral("Die Nachricht \"%1\" konnte nicht gelöscht werden: %2")
                                   .arg(f.fileName(), f.errorString()));
        return false;
    }
    m_mask.setMessageTrigger(-1);
    return true;
}

void MessagePage::deleteMessage()
{
    // The path is fixed before the question, so the answer applies to the record that was shown
    // when it was asked.
    const QString file = messageFile();
    if (file.isEmpty()
        || zk::ui::question(&m_mask, QStringLiteral("Soll die Nachricht jetzt gelöscht werden?")) != zk::ui::Button::Yes)
        return;
    if (removeFile(file))
        m_mask.refreshRecordState();
}

MessagePage *MessagePage::of(const TfrmMaske &mask)
{
    // Gives null for a mask without such a page; messages of nested widgets are not searched.
    return mask.findChild<MessagePage *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace zk::records::messages
