/*
 * Builds a rich text dialog around one QTextEdit, with ribbon pages whose buttons act on it. Text
 * comes in through loadText or openFile and leaves as RTF through rtfText or saveFile. Signals
 * from the editor flow back into the format controls and the status bar. The document's modified
 * flag decides at closing whether FormClose asks; its answer becomes the dialog result, and done
 * lets no other result through.
 */
#include "masks/controls/RTFEditor.h"

#include "platform/rtf/Rtf.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text doubles as tooltip when no tip is given. The button is returned so that the caller can
// connect it or make it checkable.
QToolButton *commandButton(QWidget *parent, QLayout *layout, const QString &text, const QString &tip = QString())
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setAutoRaise(true);
    layout->addWidget(b);
    return b;
}

} // namespace

TfrmRTFEditor::TfrmRTFEditor(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("RTF Editor"));
    setWindowState(Qt::WindowMaximized);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created before the pages, because their builders connect buttons to this editor and
    // buildHomePage copies the pointer into its lambdas.
    RichEditControl = new QTextEdit(this);
    RichEditControl->setObjectName(QStringLiteral("RichEditControl"));
    RichEditControl->setAcceptRichText(true);

    Ribbon = new QTabWidget(this);
    Ribbon->setObjectName(QStringLiteral("Ribbon"));
    Ribbon->addTab(buildFilePage(), QStringLiteral("Datei"));
    Ribbon->addTab(buildHomePage(), QStringLiteral("Home"));
    Ribbon->addTab(buildViewPage(), QStringLiteral("View"));
    Ribbon->setCurrentIndex(1);
    // Measured once the pages are in, so the ribbon stays as low as its buttons allow and the
    // editor, with stretch 1, takes the remaining height.
    Ribbon->setMaximumHeight(Ribbon->sizeHint().height());

    StatusBar = new QStatusBar(this);
    layout->addWidget(Ribbon);
    layout->addWidget(RichEditControl, 1);
    layout->addWidget(StatusBar);

    // Connected after the pages are built: updateFormatControls uses the font and size boxes that
    // buildHomePage creates.
    connect(RichEditControl, &QTextEdit::currentCharFormatChanged, this, [this] { updateFormatControls(); });
    connect(RichEditControl, &QTextEdit::cursorPositionChanged, this, [this] { updateStatus(); });
    updateStatus();
}

QWidget *TfrmRTFEditor::buildFilePage()
{
    auto *page = new QWidget(this);
    auto *l = new QHBoxLayout(page);
    connect(commandButton(page, l, QStringLiteral("Neu")), &QToolButton::clicked, this, [this] {
        RichEditControl->clear();
        // Without a name the next save asks for one instead of overwriting the file opened before.
        m_fileName.clear();
    });
    connect(commandButton(page, l, QStringLiteral("Öffnen...")), &QToolButton::clicked, this, [this] { openFile(); });
    connect(commandButton(page, l, QStringLiteral("Speichern")), &QToolButton::clicked, this, [this] { saveFile(false); });
    connect(commandButton(page, l, QStringLiteral("Speichern unter...")), &QToolButton::clicked, this,
            [this] { saveFile(true); });
    connect(commandButton(page, l, QStringLiteral("Drucken...")), &QToolButton::clicked, this,
            [this] { printDocument(); });
    connect(commandButton(page, l, QStringLiteral("Seitenansicht")), &QToolButton::clicked, this,
            [this] { previewDocument(); });
    l->addStretch(1);
    return page;
}

QWidget *TfrmRTFEditor::buildHomePage()
{
    auto *page = new QWidget(this);
    auto *l = new QHBoxLayout(page);
    QTextEdit *ed = RichEditControl;
    connect(commandButton(page, l, QStringLiteral("↶"), QStringLiteral("Rückgängig")), &QToolButton::clicked, ed,
            &QTextEdit::undo);
    connect(commandButton(page, l, QStringLiteral("↷"), QStringLiteral("Wiederholen")), &QToolButton::clicked, ed,
            &QTextEdit::redo);
    connect(commandButton(page, l, QStringLiteral("Ausschneiden")), &QToolButton::clicked, ed, &QTextEdit::cut);
    connect(commandButton(page, l, QStringLiteral("Kopieren")), &QToolButton::clicked, ed, &QTextEdit::copy);
    connect(commandButton(page, l, QStringLiteral("Einfügen")), &QToolButton::clicked, ed, &QTextEdit::paste);

    m_fontBox = new QFontComboBox(page);
    l->addWidget(m_fontBox);
    connect(m_fontBox, &QFontComboBox::currentFontChanged, this, [ed](const QFont &f) {
        // The format holds the family alone, so merging it keeps size, weight and colour of the
        // selected text.
        QTextCharFormat fmt;
        fmt.setFontFamilies({f.family()});
        ed->mergeCurrentCharFormat(fmt);
    });
    m_sizeBox = new QComboBox(page);
    m_sizeBox->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72})
        m_sizeBox->addItem(QString::number(s));
    l->addWidget(m_sizeBox);
    // textActivated comes from the user's choice or Enter, not from setEditText, so showing the
    // size at the cursor does not apply it. Input that is no number, or not above zero, leaves the
    // text unchanged.
    connect(m_sizeBox, &QComboBox::textActivated, this, [ed](const QString &t) {
        bool ok = false;
        const double size = t.toDouble(&ok);
        if (ok && size > 0) {
            QTextCharFormat fmt;
            fmt.setFontPointSize(size);
            ed->mergeCurrentCharFormat(fmt);
        }
    });

    // Builds a checkable button whose apply function sets one property in an empty format, so bold
    // and italic can be switched independently. The outer lambda may capture by reference because
    // it runs only inside this method; the connected one outlives it and therefore copies ed and
    // apply.
    const auto toggle = [&](const QString &text, const QString &tip, auto apply) {
        auto *b = commandButton(page, l, text, tip);
        b->setCheckable(true);
        connect(b, &QToolButton::toggled, this, [ed, apply](bool on) {
            QTextCharFormat fmt;
            apply(fmt, on);
            ed->mergeCurrentCharFormat(fmt);
        });
        return b;
    };
    // The object names given here are the keys by which updateFormatControls finds the buttons
    // again; rename them in both places.
    toggle(QStringLiteral("F"), QStringLiteral("Fett"), [](QTextCharFormat &f, bool on) {
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    })->setObjectName(QStringLiteral("BoldButton"));
    toggle(QStringLiteral("K"), QStringLiteral("Kursiv"), [](QTextCharFormat &f, bool on) { f.setFontItalic(on); })
        ->setObjectName(QStringLiteral("ItalicButton"));
    toggle(QStringLiteral("U"), QStringLiteral("Unterstrichen"),
           [](QTextCharFormat &f, bool on) { f.setFontUnderline(on); })
        ->setObjectName(QStringLiteral("UnderlineButton"));
    toggle(QStringLiteral("S"), QStringLiteral("Durchgestrichen"),
           [](QTextCharFormat &f, bool on) { f.setFontStrikeOut(on); })
        ->setObjectName(QStringLiteral("StrikeButton"));
    connect(commandButton(page, l, QStringLiteral("Farbe...")), &QToolButton::clicked, this, [this, ed] {
        const QColor c = QColorDialog::getColor(ed->textColor(), this);
        // A cancelled colour dialog returns an invalid colour, which leaves the text as it was.
        if (c.isValid())
            ed->setTextColor(c);
    });
    const auto align = [&](const QString &text, Qt::Alignment a) {
        connect(commandButton(page, l, text), &QToolButton::clicked, ed, [ed, a] { ed->setAlignment(a); });
    };
    align(QStringLiteral("Links"), Qt::AlignLeft);
    align(QStringLiteral("Zentriert"), Qt::AlignHCenter);
    align(QStringLiteral("Rechts"), Qt::AlignRight);
    align(QStringLiteral("Blocksatz"), Qt::AlignJustify);
    const auto list = [&](const QString &text, QTextListFormat::Style style) {
        connect(commandButton(page, l, text), &QToolButton::clicked, ed, [ed, style] {
            QTextCursor c = ed->textCursor();
            // A paragraph in a list of the other style falls through to createList, so pressing
            // the numbering button in a bulleted paragraph puts it in a numbered list.
            if (QTextList *current = c.currentList()) {
                // The same command again ends the list for this paragraph.
                if (current->format().style() == style) {
                    current->remove(c.block());
                    QTextBlockFormat bf = c.blockFormat();
                    // Leaving the list passes its indent on to the paragraph, which would stay
                    // indented without this reset.
                    bf.setIndent(0);
                    c.setBlockFormat(bf);
                    return;
                }
            }
            QTextListFormat lf;
            lf.setStyle(style);
            lf.setIndent(1);
            c.createList(lf);
        });
    };
    list(QStringLiteral("Aufzählung"), QTextListFormat::ListDisc);
    list(QStringLiteral("Nummerierung"), QTextListFormat::ListDecimal);
    l->addStretch(1);
    return page;
}

QWidget *TfrmRTFEditor::buildViewPage()
{
    auto *page = new QWidget(this);
    auto *l = new QHBoxLayout(page);
    connect(commandButton(page, l, QStringLiteral("Vergrößern")), &QToolButton::clicked, RichEditControl,
            [this] { RichEditControl->zoomIn(2); });
    connect(commandButton(page, l, QStringLiteral("Verkleinern")), &QToolButton::clicked, RichEditControl,
            [this] { RichEditControl->zoomOut(2); });
    l->addStretch(1);
    return page;
}

// Replaces the content and marks it unmodified, so closing without an edit ends as rejected and
// asks nothing.
void TfrmRTFEditor::loadText(const QString &text)
{
    zk::rtf::loadMemo(text, RichEditControl->document());
    RichEditControl->document()->setModified(false);
    updateStatus();
}

// Written afresh from the document at each call, so the result includes every edit so far;
// saveFile writes the same text.
QString TfrmRTFEditor::rtfText() const { return zk::rtf::writeRtf(*RichEditControl->document()); }

void TfrmRTFEditor::updateFormatControls()
{
    const QTextCharFormat f = RichEditControl->currentCharFormat();
    // Setting the boxes must not look like a user's choice: currentFontChanged would merge the
    // shown family back into the selection merely because the cursor moved.
    const QSignalBlocker b1(m_fontBox);
    const QSignalBlocker b2(m_sizeBox);
    // Text without a family or point size of its own leaves the boxes showing their previous
    // values.
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    if (!families.isEmpty())
        m_fontBox->setCurrentFont(QFont(families.first()));
    if (f.fontPointSize() > 0)
        m_sizeBox->setEditText(QString::number(f.fontPointSize()));
    // setChecked emits toggled, which would write the format back into the text, so each button is
    // silenced while it is set. Bold counts from QFont::DemiBold upwards, although the button
    // itself applies QFont::Bold.
    const auto set = [this](const char *name, bool on) {
        if (auto *b = findChild<QToolButton *>(QString::fromLatin1(name))) {
            const QSignalBlocker blocker(b);
            b->setChecked(on);
        }
    };
    set("BoldButton", f.fontWeight() >= QFont::DemiBold);
    set("ItalicButton", f.fontItalic());
    set("UnderlineButton", f.fontUnderline());
    set("StrikeButton", f.fontStrikeOut());
}

void TfrmRTFEditor::updateStatus()
{
    const QTextCursor c = RichEditControl->textCursor();
    StatusBar->showMessage(QStringLiteral("Zeile %1, Spalte %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
}

// Reads and checks the chosen file before it touches the editor; a cancelled dialog, an unreadable
// file or a failed load leaves the text and the remembered name as they were.
void TfrmRTFEditor::openFile()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Öffnen"), QString(),
                                                      QStringLiteral("Rich Text (*.rtf);;Text (*.txt);;Alle Dateien (*)"));
    if (name.isEmpty())
        return;
    const auto text = zk::text::readTextFile(name);
    if (!text) {
        zk::ui::error(this, QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(name));
        return;
    }
    // A trial load into a throwaway document, since a load that fails halfway could otherwise cost
    // the user the current text.
    QTextDocument probe;
    QString failure;
    if (!zk::rtf::loadMemo(*text, &probe, &failure)) {
        zk::ui::error(this, QStringLiteral("Die Datei %1 kann nicht geladen werden: %2").arg(name, failure));
        return;
    }
    zk::rtf::loadMemo(*text, RichEditControl->document());
    // Unlike in loadText, the content now differs from what the dialog was given, so closing asks
    // whether to keep it.
    RichEditControl->document()->setModified(true);
    m_fileName = name;
}

// Asks for a name when told to or when none is known yet, and returns false if the user cancels or
// the write fails. The modified flag is not touched, so an edited text still brings up the
// question at closing.
bool TfrmRTFEditor::saveFile(bool askName)
{
    QString name = m_fileName;
    if (askName || name.isEmpty()) {
        name = QFileDialog::getSaveFileName(this, QStringLiteral("Speichern unter"), name,
                                            QStringLiteral("Rich Text (*.rtf)"));
        if (name.isEmpty())
            return false;
    }
    QString error;
    if (!zk::text::writeTextFile(name, rtfText(), zk::text::Encoding::Windows1252, zk::text::LineEnd::CrLf, &error)) {
        zk::ui::error(this, QStringLiteral("Die Datei %1 kann nicht geschrieben werden.\n%2").arg(name, error));
        return false;
    }
    // Remembered only after a successful write, so a failed attempt under a new name does not
    // redirect the next save.
    m_fileName = name;
    return true;
}

void TfrmRTFEditor::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        RichEditControl->document()->print(&printer);
}

void TfrmRTFEditor::previewDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview emits this whenever it has to lay out its pages, such as after a change of paper
    // or orientation, and the document is printed anew into the printer it passes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *p) { RichEditControl->document()->print(p); });
    preview.exec();
}

// Ends the dialog through QDialog::done, because the overridden done would return at once while
// m_deciding is set. Unmodified text is rejected without a question, and so is any answer other
// than Yes.
void TfrmRTFEditor::FormClose()
{
    if (!RichEditControl->document()->isModified()) {
        QDialog::done(QDialog::Rejected);
        return;
    }
    const zk::ui::Button answer = zk::ui::question(this, QStringLiteral("Änderungen speichern?"));
    QDialog::done(answer == zk::ui::Button::Yes ? QDialog::Accepted : QDialog::Rejected);
}

// Every way of closing (the window's close button, Escape, code) ends in
// done() and so goes through the close handler.
void TfrmRTFEditor::done(int)
{
    // The question runs its own event loop, so a second close request can arrive while it is open;
    // it is dropped here rather than asking twice. The result passed by the caller is ignored, so
    // even accept() ends as rejected when nothing was modified.
    if (m_deciding)
        return;
    m_deciding = true;
    FormClose();
    m_deciding = false;
}
