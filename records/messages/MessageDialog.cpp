/*
 * Edits a record message as rich text and stores it with trigger, option, author and time. The
 * caller sets folder, file name, FUser and FReader first; SmartRead then loads an existing file
 * and locks the dialog if the reader is not its author. Without a read the dialog stands for a new
 * message. The tool bars change the text through applyFormat, and showCurrentFormat carries the
 * format at the cursor back to them without setting off another change. BtnSaveClick writes the
 * file and accepts the dialog only when that has worked.
 */
#include "records/messages/MessageDialog.h"

#include "platform/rtf/Rtf.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace zk::records::messages {

namespace {

// The position in this list is the trigger number stored in the message file, so reordering the
// entries would change the meaning of saved messages.
const QStringList kTriggers = {
    QStringLiteral("Zeichnung startet"),        QStringLiteral("Programm startet"),
    QStringLiteral("Zeichnung/Programm startet"), QStringLiteral("Datensatz angezeigt wird"),
    QStringLiteral("Datensatz gelöscht wird"),   QStringLiteral("Datensatz geändert wird"),
    QStringLiteral("Datensatz gelöschen/geändern wird"),
};
// The position is stored as the option and tested by number elsewhere: 0 deletes after reading, 2
// leaves deleting to the author.
const QStringList kOptions = {
    QStringLiteral("nach dem Lesen automatisch löschen"),
    QStringLiteral("nach dem Lesen auf Aufforderung löschen"),
    QStringLiteral("Nachricht kann nur vom Ersteller gelöscht werden"),
    QStringLiteral("Nachricht kann von jeden gelöscht werden"),
};
// Index into kTriggers: 3 selects "Datensatz angezeigt wird" for a new message.
constexpr int kPresetTrigger = 3;
constexpr int kPresetSize = 12;

} // namespace

TfrmDataMSG::TfrmDataMSG(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmDataMSG"));
    setWindowTitle(QStringLiteral("Nachricht erstellen:"));
    resize(620, 440);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bars = new QWidget(this);
    // Runs before the editor exists. That works because the actions reach DataRichEdit through
    // `this`, and only once they are triggered.
    buildBars(bars);
    layout->addWidget(bars);

    DataRichEdit = new QTextEdit(this);
    DataRichEdit->setObjectName(QStringLiteral("DataRichEdit"));
    DataRichEdit->setAcceptRichText(true);
    DataRichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = DataRichEdit->font();
    font.setPointSize(kPresetSize);
    // Set on the document, not on the text, so it applies wherever the text names no font of its
    // own.
    DataRichEdit->document()->setDefaultFont(font);
    layout->addWidget(DataRichEdit, 1);
    // Has to come after buildBars, since showCurrentFormat uses the font boxes and actions created
    // there.
    connect(DataRichEdit, &QTextEdit::currentCharFormatChanged, this, [this] { showCurrentFormat(); });

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("Panel1"));
    m_footer->setFixedHeight(72);
    auto *grid = new QHBoxLayout(m_footer);
    auto *lists = new QVBoxLayout;
    auto *row1 = new QHBoxLayout;
    // The labels are kept as members, like the boxes, because SmartRead hides them from a reader
    // who is not the author.
    m_actionLabel = new QLabel(QStringLiteral("Anzeigen wenn:"), m_footer);
    CBAction = new QComboBox(m_footer);
    CBAction->setObjectName(QStringLiteral("CBAction"));
    CBAction->addItems(kTriggers);
    CBAction->setCurrentIndex(kPresetTrigger);
    row1->addWidget(m_actionLabel);
    row1->addWidget(CBAction, 1);
    auto *row2 = new QHBoxLayout;
    m_optionLabel = new QLabel(QStringLiteral("Option setzten:"), m_footer);
    CBOption = new QComboBox(m_footer);
    CBOption->setObjectName(QStringLiteral("CBOption"));
    CBOption->addItems(kOptions);
    CBOption->setCurrentIndex(0);
    row2->addWidget(m_optionLabel);
    row2->addWidget(CBOption, 1);
    m_actionLabel->setMinimumWidth(100);
    m_optionLabel->setMinimumWidth(100);
    lists->addLayout(row1);
    lists->addLayout(row2);
    grid->addLayout(lists, 1);
    BtnSave = new QPushButton(QStringLiteral("Ok"), m_footer);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Abbruch"), m_footer);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    grid->addWidget(BtnSave, 0, Qt::AlignTop);
    grid->addWidget(CancelBtn, 0, Qt::AlignTop);
    layout->addWidget(m_footer);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    // Plain text keeps the label from interpreting its content as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_status);

    // "Ok" is not tied to accept directly: BtnSaveClick accepts by itself after writing, so a
    // refused or failed save leaves the dialog open with its text.
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Creates the bars and ties each action to the editor. Formatting actions build a QTextCharFormat
// holding just the property they change, so that merging it leaves the rest of the text's format
// as it is.
void TfrmDataMSG::buildBars(QWidget *host)
{
    // editing and paragraph bars above, the font bar below: all of each in view
    auto *rows = new QVBoxLayout(host);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    // Returns the action so that it can be passed straight to connect. The object name matters,
    // because command() finds the action by it.
    const auto add = [this](QToolBar *bar, const QString &name, const QString &icon, const QString &text,
                            bool checkable = false) {
        QAction *a = bar->addAction(QIcon::fromTheme(icon), text);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    auto *edit = new QToolBar(host);
    connect(add(edit, QStringLiteral("undo"), QStringLiteral("edit-undo"), QStringLiteral("Rückgängig")),
            &QAction::triggered, this, [this] { DataRichEdit->undo(); });
    connect(add(edit, QStringLiteral("cut"), QStringLiteral("edit-cut"), QStringLiteral("Ausschneiden")),
            &QAction::triggered, this, [this] { DataRichEdit->cut(); });
    connect(add(edit, QStringLiteral("copy"), QStringLiteral("edit-copy"), QStringLiteral("Kopieren")),
            &QAction::triggered, this, [this] { DataRichEdit->copy(); });
    connect(add(edit, QStringLiteral("paste"), QStringLiteral("edit-paste"), QStringLiteral("Einfügen")),
            &QAction::triggered, this, [this] { DataRichEdit->paste(); });
    row->addWidget(edit);

    auto *para = new QToolBar(host);
    // the alignment buttons' tags: left 0, right 1, centre 2
    const struct
    {
        const char *name, *icon, *text;
        Qt::Alignment align;
    } aligns[] = {{"left", "format-justify-left", "Linksbündig", Qt::AlignLeft},
                  {"center", "format-justify-center", "Zentriert", Qt::AlignHCenter},
                  {"right", "format-justify-right", "Rechtsbündig", Qt::AlignRight}};
    for (const auto &a : aligns) {
        // Copied into a local so that the lambda holds the value itself; the table is gone when
        // the button is pressed.
        const Qt::Alignment align = a.align;
        connect(add(para, QLatin1String(a.name), QLatin1String(a.icon), QString::fromUtf8(a.text)), &QAction::triggered,
                this, [this, align] {
                    DataRichEdit->setAlignment(align);
                    DataRichEdit->setFocus();
                });
    }
    // Uses toggled where bold, italic and underline use triggered. toggled is also emitted by
    // setChecked, which is why showCurrentFormat blocks this action's signals and not those of the
    // other three.
    connect(add(para, QStringLiteral("bullets"), QStringLiteral("format-list-unordered"), QStringLiteral("Aufzählung"), true),
            &QAction::toggled, this, [this](bool on) {
                QTextCursor c = DataRichEdit->textCursor();
                if (on) {
                    // A line that is already in a list keeps that list and its style.
                    if (!c.currentList())
                        c.createList(QTextListFormat::ListDisc);
                } else if (QTextList *list = c.currentList()) {
                    // Takes only the cursor's line out of the list; the other lines keep their
                    // bullets.
                    list->remove(c.block());
                    QTextBlockFormat f = c.blockFormat();
                    // A block removed from a list keeps the list's indent, so without this the
                    // line would stay shifted to the right. The block format is read after the
                    // removal so that it no longer refers to the list.
                    f.setIndent(0);
                    c.setBlockFormat(f);
                }
            });
    row->addWidget(para);
    row->addStretch(1);

    auto *fontBar = new QToolBar(host);
    connect(add(fontBar, QStringLiteral("font"), QStringLiteral("preferences-desktop-font"), QStringLiteral("Schriftart...")),
            &QAction::triggered, this, &TfrmDataMSG::chooseFont);
    m_fontName = new QFontComboBox(fontBar);
    m_fontName->setObjectName(QStringLiteral("FontName"));
    fontBar->addWidget(m_fontName);
    // textActivated reports only a choice made by the user, not a font set by the program.
    connect(m_fontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        QTextCharFormat f;
        f.setFontFamilies({family});
        applyFormat(f);
    });
    connect(add(fontBar, QStringLiteral("colour"), QStringLiteral("format-text-color"), QStringLiteral("Farbe")),
            &QAction::triggered, this, &TfrmDataMSG::chooseColour);
    m_fontSize = new QSpinBox(fontBar);
    m_fontSize->setObjectName(QStringLiteral("FontSize"));
    m_fontSize->setRange(6, 72);
    // Set before the connect below: valueChanged would otherwise call applyFormat while the editor
    // is still null.
    m_fontSize->setValue(kPresetSize);
    fontBar->addWidget(m_fontSize);
    connect(m_fontSize, &QSpinBox::valueChanged, this, [this](int size) {
        QTextCharFormat f;
        f.setFontPointSize(size);
        applyFormat(f);
    });
    connect(add(fontBar, QStringLiteral("bold"), QStringLiteral("format-text-bold"), QStringLiteral("Fett"), true),
            &QAction::triggered, this, [this](bool on) {
                QTextCharFormat f;
                f.setFontWeight(on ? QFont::Bold : QFont::Normal);
                applyFormat(f);
            });
    connect(add(fontBar, QStringLiteral("italic"), QStringLiteral("format-text-italic"), QStringLiteral("Kursiv"), true),
            &QAction::triggered, this, [this](bool on) {
                QTextCharFormat f;
                f.setFontItalic(on);
                applyFormat(f);
            });
    connect(add(fontBar, QStringLiteral("underline"), QStringLiteral("format-text-underline"), QStringLiteral("Unterstrichen"), true),
            &QAction::triggered, this, [this](bool on) {
                QTextCharFormat f;
                f.setFontUnderline(on);
                applyFormat(f);
            });
    rows->addWidget(fontBar);
}

QAction *TfrmDataMSG::command(const QString &name) const
{
    // Searches all levels below the dialog, as the actions belong to the tool bars. An unknown
    // name gives null.
    return findChild<QAction *>(name);
}

QString TfrmDataMSG::statusText() const
{
    return m_status->text();
}

void TfrmDataMSG::applyFormat(const QTextCharFormat &format)
{
    QTextCursor c = DataRichEdit->textCursor();
    // With a selection the marked text changes. Without one, only the format for the text typed
    // next does.
    if (c.hasSelection())
        c.mergeCharFormat(format);
    DataRichEdit->mergeCurrentCharFormat(format);
    // Gives the keyboard back to the editor after a click in a bar, so that typing goes on there.
    DataRichEdit->setFocus();
}

// Runs when the format at the cursor changes and sets the bars to match it.
void TfrmDataMSG::showCurrentFormat()
{
    const QTextCharFormat f = DataRichEdit->currentCharFormat();
    // Setting the size would emit valueChanged and write the shown value back into the text as if
    // the user had chosen it.
    const QSignalBlocker blockName(m_fontName), blockSize(m_fontSize);
    // A format that names no family or size leaves the box as it was; an unset point size reads as
    // 0.
    if (!f.fontFamilies().toStringList().isEmpty())
        m_fontName->setCurrentFont(QFont(f.fontFamilies().toStringList().first()));
    if (f.fontPointSize() > 0)
        m_fontSize->setValue(qRound(f.fontPointSize()));
    // setChecked does not emit triggered, so these three need no blocker. Weights below
    // QFont::Bold, such as DemiBold, show as not bold.
    command(QStringLiteral("bold"))->setChecked(f.fontWeight() >= QFont::Bold);
    command(QStringLiteral("italic"))->setChecked(f.fontItalic());
    command(QStringLiteral("underline"))->setChecked(f.fontUnderline());
    const QSignalBlocker blockBullets(command(QStringLiteral("bullets")));
    command(QStringLiteral("bullets"))->setChecked(DataRichEdit->textCursor().currentList() != nullptr);
}

void TfrmDataMSG::chooseFont()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, DataRichEdit->currentCharFormat().font(), this);
    if (ok) {
        QTextCharFormat f;
        // Carries over all properties of the chosen font, so bold, italic and underline are
        // replaced along with family and size.
        f.setFont(chosen);
        applyFormat(f);
    }
    // Also reached after a cancel, when applyFormat has not returned the focus.
    DataRichEdit->setFocus();
}

void TfrmDataMSG::chooseColour()
{
    const QColor c = QColorDialog::getColor(DataRichEdit->textColor(), this);
    // A cancelled colour dialog returns an invalid colour.
    if (!c.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(c);
    applyFormat(f);
}

// Fills the dialog from the file at path(). If that fails, only the status line has been cleared:
// fields, text and m_read stay as they were, and the dialog can still be used for a new message.
int TfrmDataMSG::SmartRead(QString *error)
{
    m_status->clear();
    const auto message = readMessageFile(path(), error);
    if (!message)
        return -1;
    CBAction->setCurrentIndex(message->trigger);
    CBOption->setCurrentIndex(message->option);
    Datum = message->saved;
    FUser = message->author;
    // FUser must hold the stored author by now, and FReader must have been set before the call.
    // The comparison is exact, including case.
    Autor = FUser == FReader;
    setWindowTitle(messageCaption(*message));
    DataRichEdit->clear();
    DataRichEdit->setAcceptRichText(true);
    // Text that cannot be read as RTF is shown as it is stored, so the reader still sees the
    // content.
    if (!zk::rtf::readRtf(message->rtf, DataRichEdit->document()))
        DataRichEdit->setPlainText(message->rtf);
    if (!Autor) {
        m_actionLabel->hide();
        m_optionLabel->hide();
        CBAction->hide();
        CBOption->hide();
        BtnSave->hide();
        DataRichEdit->setReadOnly(true);
        // Covers the actions of every bar at once. The font and size boxes are widgets, not named
        // actions, and are disabled separately.
        for (QAction *a : findChildren<QAction *>())
            a->setEnabled(false);
        m_fontName->setEnabled(false);
        m_fontSize->setEnabled(false);
        CancelBtn->setText(QStringLiteral("&Schliessen"));
        CancelBtn->setFixedWidth(CancelBtn->sizeHint().width() + 24);
        // The button's parent is the footer, so these are the margins of the row that held lists
        // and buttons. With both lists hidden a single button is left, and the height drops from
        // 72 to 48.
        CancelBtn->parentWidget()->layout()->setContentsMargins(9, 15, 9, 0);
        m_footer->setFixedHeight(48);
    }
    // Applies to the author as well. Options 1 and 3 leave the line empty, as it was cleared at
    // the start.
    if (message->option == 0)
        m_status->setText(QStringLiteral("Nachricht wird automatisch nach dem lesen gelöscht!"));
    else if (message->option == 2)
        m_status->setText(QStringLiteral("Nachricht kann nur vom Ersteller gelöscht werden!"));
    // Set only after a complete read. It spares the author the replace question on saving and
    // keeps showEvent from wiping the status text.
    m_read = true;
    return message->trigger;
}

bool TfrmDataMSG::BtnSaveClick()
{
    // The button is hidden from other readers, but the method is public, so the check is repeated
    // here.
    if (!Autor)
        return false;
    // a message the dialog did not read is another user's: replaced only on the user's word
    if (!m_read && QFileInfo::exists(path())
        && zk::ui::question(this, QStringLiteral("Zu diesem Datensatz gibt es bereits eine Nachricht. Soll sie ersetzt werden?"),
                            {}, zk::ui::Button::No)
               != zk::ui::Button::Yes)
        return false;
    RecordMessage m;
    // The list positions are stored as they are and become the indexes of the same boxes in
    // SmartRead.
    m.trigger = CBAction->currentIndex();
    m.option = CBOption->currentIndex();
    m.saved = QDateTime::currentDateTime();
    m.author = FUser;
    m.rtf = zk::rtf::writeRtf(*DataRichEdit->document());
    QString error;
    // On failure the reason is shown and the dialog stays open, so the text is not lost.
    if (!writeMessageFile(path(), m, &error)) {
        zk::ui::error(this, error);
        return false;
    }
    // Updated only once the file is written, so Datum does not name a save that failed.
    Datum = m.saved;
    accept();
    return true;
}

void TfrmDataMSG::showEvent(QShowEvent *event)
{
    // SmartRead runs before the dialog is shown, so its status text must survive this; a dialog
    // without a read message starts with an empty line.
    if (!m_read)
        m_status->clear();
    QDialog::showEvent(event);
}

void TfrmDataMSG::closeEvent(QCloseEvent *event)
{
    // The author is gone after a close event, so FUser is of use to a caller only before that.
    FUser.clear();
    QDialog::closeEvent(event);
}

} // namespace zk::records::messages
