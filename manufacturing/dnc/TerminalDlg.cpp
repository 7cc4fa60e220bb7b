/*
 * Shows a program's text in an editable window and sends it over a serial port once the machine
 * control is ready. The caller sets the port setup and required lines, opens the port, loads the
 * file and shows the window; from then on a timer reads the modem lines, colours the lamps and
 * starts the transfer when the required lines are on. The send button starts it by hand.
 * StartSending keeps the automatic start from repeating, Abort tells a stop by the user from a
 * port failure, and the text is locked while it goes out.
 */
#include "manufacturing/dnc/TerminalDlg.h"

#include "manufacturing/textfind/TextFind.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kWaiting = QStringLiteral("Warte auf Steuerung! Transfer an der Maschine starten.");
const QString kSent = QStringLiteral("Programm gesendet.");

QLabel *lamp(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumSize(60, 24);
    // setLamp() colours the Window role, which the label fills only with this switched on.
    l->setAutoFillBackground(true);
    return l;
}

// Override cursors are stacked, so each one set must be restored once; the destructor does so on
// every way out of the block.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfrmTerminal::TfrmTerminal(QWidget *parent)
    : QDialog(parent)
    , Memo1(new QPlainTextEdit(this))
    , Comport1(new QSerialPort(this))
    , Panel1(lamp(QStringLiteral("CTS"), this))
    , Panel2(lamp(QStringLiteral("DSR"), this))
    , Panel3(lamp(QStringLiteral("RING"), this))
    , Panel4(lamp(QStringLiteral("RLSD"), this))
    , ProgressBar(new QProgressBar(this))
    , StatusBar1(new QStatusBar(this))
    , Transfer(new QPushButton(QStringLiteral("&Senden ->"), this))
    , BitBtn1(new QPushButton(QStringLiteral("&Abbruch"), this))
    , Button2(new QPushButton(QStringLiteral("Suchen"), this))
    , Button1(new QPushButton(QStringLiteral("Ersetzen"), this))
    , m_portLines(std::make_unique<zk::serial::PortLineSource>(*Comport1))
    , m_linePoll(new QTimer(this))
{
    setObjectName(QStringLiteral("frmTerminal"));
    setWindowTitle(QStringLiteral("frmTerminal"));
    m_lines = m_portLines.get();
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(mono);
    StatusBar1->setSizeGripEnabled(false);
    Transfer->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    auto *lamps = new QHBoxLayout;
    for (QLabel *l : {Panel1, Panel2, Panel3, Panel4})
        lamps->addWidget(l);
    lamps->addSpacing(20);
    lamps->addWidget(ProgressBar, 1);
    layout->addLayout(lamps);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    buttons->addStretch(1);
    buttons->addWidget(Transfer);
    buttons->addWidget(BitBtn1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(760, 560);
    for (QLabel *l : {Panel1, Panel2, Panel3, Panel4})
        setLamp(l, false);

    // Qt tells no change of a modem line: the lamps and the automatic start
    // look at the lines a few times a second.
    m_linePoll->setInterval(100);
    // Only connected here; the timer runs from showEvent() on.
    connect(m_linePoll, &QTimer::timeout, this, &TfrmTerminal::ModemLineChange);
    connect(Transfer, &QPushButton::clicked, this, &TfrmTerminal::TransferClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmTerminal::BitBtn1Click);
    connect(Button2, &QPushButton::clicked, this, [this] {
        findDialog()->show();
        findDialog()->raise();
    });
    connect(Button1, &QPushButton::clicked, this, [this] {
        replaceDialog()->show();
        replaceDialog()->raise();
    });
}

// The transfer's signals lead to handlers that use the window's widgets, so they are cut before
// the members are destroyed.
TfrmTerminal::~TfrmTerminal()
{
    if (m_transfer)
        m_transfer->disconnect(this);
}

// Only stores the values. Call it before openPort(): a port already open is not set up again.
void TfrmTerminal::SetComProbs(const zk::serial::PortSetup &setup, const zk::dnc::RequiredLines &required)
{
    m_setup = setup;
    m_required = required;
}

bool TfrmTerminal::openPort(QString *error)
{
    if (Comport1->isOpen())
        return true;
    return zk::serial::openPort(*Comport1, m_setup, error);
}

bool TfrmTerminal::isPortOpen() const
{
    return Comport1->isOpen();
}

// A running transfer is ended before the port it writes to closes.
void TfrmTerminal::closePort()
{
    if (m_transfer)
        m_transfer->abort();
    if (Comport1->isOpen())
        Comport1->close();
}

// Null goes back to the port's own lines. The source is not owned and must outlive its use. A
// running transfer keeps the source it was built with; the lamps follow at the next poll.
void TfrmTerminal::setLineSource(zk::serial::LineSource *source)
{
    m_lines = source ? source : m_portLines.get();
}

// On failure the text already shown stays untouched.
bool TfrmTerminal::loadFile(const QString &file, QString *error)
{
    QString why;
    const std::optional<QString> text = zk::text::readTextFile(file, std::nullopt, nullptr, &why);
    if (!text) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(file, why);
        return false;
    }
    // The text box works with LF alone. DncTransfer makes every break CR LF on sending, so the
    // file's own line ends do not matter.
    Memo1->setPlainText(zk::text::convertLineEnds(*text, zk::text::LineEnd::Lf));
    return true;
}

void TfrmTerminal::setLamp(QLabel *lamp, bool on)
{
    QPalette p = lamp->palette();
    // palette() is the dialog's, not the lamp's, so a lamp going off finds its neutral colours
    // again after having been red.
    p.setColor(QPalette::Window, on ? QColor(Qt::red) : palette().color(QPalette::Button));
    p.setColor(QPalette::WindowText, on ? QColor(Qt::white) : palette().color(QPalette::ButtonText));
    lamp->setPalette(p);
}

void TfrmTerminal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    StartSending = false;
    StatusBar1->showMessage(kWaiting);
    m_linePoll->start();
    // The first look does not wait for the timer: the lamps are right at once, and a control that
    // is ready starts the transfer from here.
    ModemLineChange();
}

void TfrmTerminal::ModemLineChange()
{
    if (!Comport1->isOpen())
        return;
    const zk::serial::ModemLines lines = m_lines->lines();
    setLamp(Panel1, lines.cts);
    setLamp(Panel2, lines.dsr);
    setLamp(Panel3, lines.ring);
    setLamp(Panel4, lines.rlsd);
    // This is passed ten times a second, so without StartSending a transfer that failed would
    // start again while the lines stay on. With no line required, linesReady() is true and the
    // first look starts sending.
    if (!StartSending && zk::dnc::linesReady(lines, m_required))
        TransferClick();
}

void TfrmTerminal::setSending(bool sending)
{
    // The text that goes out is the text shown: it stays as it is meanwhile.
    Transfer->setEnabled(!sending);
    Button1->setEnabled(!sending);
    Memo1->setReadOnly(sending);
    // The replace dialog is built on first use and may not exist yet; Button1, which opens it, is
    // off meanwhile. The find dialog stays usable, as it changes no text.
    if (m_replace)
        m_replace->setEnabled(!sending);
}

void TfrmTerminal::TransferClick()
{
    // A second start would replace, and so delete, the transfer that is still writing.
    if (m_transfer && m_transfer->running())
        return;
    Abort = false;
    StartSending = true;
    StatusBar1->clearMessage();
    StatusBar1->repaint();
    const QString text = Memo1->toPlainText();
    // One step per line sent on a scale of the line count less one, as the
    // lines of the text count them (a final line break adds no line).
    int lines = int(text.count(QLatin1Char('\n')));
    // "G0\nG1\nM30" has two breaks and three lines: the range is 0 to 2, and the two carriage
    // returns sent fill it. With a final break there are still three lines but three signals; the
    // third would set 3, which QProgressBar ignores as out of range.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        ++lines;
    // An empty text would give -1, hence the lower bound. A range of 0 to 0 makes QProgressBar
    // show its busy state.
    ProgressBar->setRange(0, std::max(0, lines - 1));
    ProgressBar->setValue(0);
    m_transfer = std::make_unique<zk::dnc::DncTransfer>(*Comport1, *m_lines, m_required);
    connect(m_transfer.get(), &zk::dnc::DncTransfer::lineSent, this, [this] {
        ProgressBar->setValue(ProgressBar->value() + 1);
    });
    // Queued, because finished() can be emitted from within start(), deep in the transfer's own
    // loop. The handler may open a message or close the dialog, and does so after that loop has
    // returned.
    connect(m_transfer.get(), &zk::dnc::DncTransfer::finished, this, &TfrmTerminal::transferFinished,
            Qt::QueuedConnection);
    setSending(true);
    m_transfer->start(text);
}

// After a port failure the window stays open with the text unlocked. StartSending is still true
// then, so a new attempt needs the send button.
void TfrmTerminal::transferFinished(bool complete)
{
    setSending(false);
    // A port that refused a character ends the transfer: the user hears how far it came.
    if (!complete && !Abort)
        zk::ui::error(this, QStringLiteral("Übertragung abgebrochen: %1 von %2 Zeichen gesendet. %3")
                                .arg(m_transfer->sent())
                                .arg(m_transfer->total())
                                .arg(Comport1->errorString()));
    if (complete) {
        StatusBar1->showMessage(kSent);
        StatusBar1->repaint();
        accept();
    }
}

void TfrmTerminal::BitBtn1Click()
{
    reject();
}

void TfrmTerminal::reject()
{
    // Closing stops a running transfer after the character on its way and
    // says how far it came.
    if (m_transfer && m_transfer->running()) {
        // Set before abort(), as the queued transferFinished() reads it later and would otherwise
        // report a port failure on top of the message below.
        Abort = true;
        m_transfer->abort();
        zk::ui::information(this, QStringLiteral("Übertragung abgebrochen: %1 von %2 Zeichen gesendet.")
                                      .arg(m_transfer->sent())
                                      .arg(m_transfer->total()));
    }
    // Cleared after the message, not before: a poll tick while the message stands must not start a
    // new transfer.
    StartSending = false;
    m_linePoll->stop();
    QDialog::reject();
}

void TfrmTerminal::closeEvent(QCloseEvent *event)
{
    if (m_transfer && m_transfer->running()) {
        // reject() hides the dialog itself after stopping the transfer, so closing by the title
        // bar ends with the same message and result as the cancel button.
        event->ignore();
        reject();
        return;
    }
    StartSending = false;
    m_linePoll->stop();
    QDialog::closeEvent(event);
}

// Built on the first call and the same one from then on; the window is its parent and frees it.
zk::textfind::FindDialog *TfrmTerminal::findDialog()
{
    if (!m_find) {
        m_find = new zk::textfind::FindDialog(false, this);
        connect(m_find, &zk::textfind::FindDialog::findRequested, this, &TfrmTerminal::FindNext);
    }
    return m_find;
}

zk::textfind::FindDialog *TfrmTerminal::replaceDialog()
{
    if (!m_replace) {
        m_replace = new zk::textfind::FindDialog(true, this);
        // A search asked for here takes this dialog's options, whereas FindNext() reads those of
        // the find dialog.
        connect(m_replace, &zk::textfind::FindDialog::findRequested, this, [this] {
            findFrom(m_replace->options(), false);
        });
        connect(m_replace, &zk::textfind::FindDialog::replaceRequested, this, &TfrmTerminal::ReplaceOne);
        connect(m_replace, &zk::textfind::FindDialog::replaceAllRequested, this, &TfrmTerminal::ReplaceAll);
    }
    return m_replace;
}

// Searches from the text cursor and makes the match the new cursor. The wait cursor's block ends
// before a message can appear. Without a match the cursor stays where it was.
bool TfrmTerminal::findFrom(const zk::textfind::FindOptions &options, bool quiet)
{
    QTextCursor found;
    {
        WaitCursor wait;
        found = zk::textfind::findNext(*Memo1->document(), Memo1->textCursor(), options);
    }
    if (found.isNull()) {
        if (!quiet)
            zk::ui::error(this, QStringLiteral("Der Suchtext %1 konnte nicht gefunden werden.").arg(options.text));
        return false;
    }
    Memo1->setTextCursor(found);
    Memo1->setFocus();
    // Keep the match visible beside the dialog that asked for it.
    QWidget *dialog = m_replace && m_replace->isVisible() ? static_cast<QWidget *>(m_replace)
                                                          : static_cast<QWidget *>(m_find);
    if (dialog && dialog->isVisible()) {
        const QRect caret = Memo1->cursorRect(found);
        const QPoint at = Memo1->viewport()->mapToGlobal(caret.topLeft());
        // The dialog moves only when the start of the match lies beneath it. With the screen's
        // middle at 540, a match at 300 puts the dialog's top at 340. A match at 800 with a dialog
        // 200 high puts its top at 580, so it ends 20 above the match.
        if (dialog->frameGeometry().contains(at)) {
            const int screenMiddle = screen() ? screen()->availableGeometry().center().y() : at.y();
            if (at.y() < screenMiddle)
                dialog->move(dialog->x(), at.y() + 40);
            else
                dialog->move(dialog->x(), at.y() - 20 - dialog->frameGeometry().height());
        }
    }
    return true;
}

void TfrmTerminal::FindNext()
{
    findFrom(findDialog()->options(), false);
}

// Replaces only when the current selection is itself a match, then looks for the next one. So a
// first press may merely find, and the second replaces that match and moves on.
void TfrmTerminal::ReplaceOne()
{
    if (m_transfer && m_transfer->running())
        return;
    const zk::textfind::FindOptions options = replaceDialog()->options();
    QTextCursor selection = Memo1->textCursor();
    if (zk::textfind::selectionMatches(selection, options)) {
        selection.insertText(replaceDialog()->replacement());
        Memo1->setTextCursor(selection);
    }
    findFrom(options, false);
}

void TfrmTerminal::ReplaceAll()
{
    if (m_transfer && m_transfer->running())
        return;
    const zk::textfind::FindOptions options = replaceDialog()->options();
    // Kept as a plain number, since the replacements may move or remove the text around it.
    const int caret = Memo1->textCursor().position();
    int count = 0;
    {
        WaitCursor wait;
        count = zk::textfind::replaceAll(*Memo1->document(), Memo1->textCursor(), options, replaceDialog()->replacement());
    }
    if (count > 0) {
        QTextCursor back = Memo1->textCursor();
        // characterCount() includes the final paragraph mark, so the last valid position is one
        // less: "abc" counts 4 and ends at 3. A caret at 10 in a text shrunk to "abc" therefore
        // lands on 3.
        back.setPosition(std::min(caret, int(Memo1->document()->characterCount()) - 1));
        Memo1->setTextCursor(back);
    }
    zk::ui::information(this, count > 0 ? QStringLiteral("Alle ersetzen") : QStringLiteral("Text nicht gefunden"),
                        QStringLiteral("Information"));
}
