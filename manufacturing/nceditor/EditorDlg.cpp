/*
 * Provides the text and RTF editor window together with the ruler that shows and changes paragraph
 * indents. Buttons, boxes and ruler write formats into the text, while each cursor or selection
 * change runs SelectionChange(), which copies the format at the cursor back into them; m_updating
 * keeps that refresh from being applied to the text again. FFileName is the target of saving and
 * deleting, and the plain text mode decides how files are read and written, so it has to be set
 * before loading. Closing passes through done(), which asks about unsaved changes and then stores
 * the font and bar layout.
 */
#include "manufacturing/nceditor/EditorDlg.h"

#include "core/widgets/BarLayout.h"
#include "manufacturing/textfind/TextFind.h"
#include "platform/ini/IniFile.h"
#include "platform/rtf/Rtf.h"
#include "platform/text/TextFile.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zk::nceditor {

namespace {
// At 96 pixels and 72 points to the inch, 9 points make 12 pixels.
constexpr double kPixelsPerPoint = 4.0 / 3.0;
}

Ruler::Ruler(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(24);
    // Without tracking, move events arrive only while a mouse button is held, which is all that
    // dragging needs.
    setMouseTracking(false);
}

// Takes points and stores the left edge of each 12 pixel wide marker; `left` counts from the
// first-line indent, not from the margin. With first 9, left 18, right 0 and a width of 600, the
// markers stand at 14, 38 and 586.
void Ruler::setIndents(double first, double left, double right)
{
    m_first = first;
    m_left = left;
    m_right = right;
    m_pos[FirstInd] = int(first * kPixelsPerPoint) + 2;
    m_pos[LeftInd] = int((left + first) * kPixelsPerPoint) + 2;
    m_pos[RightInd] = width() - int((right + 6) * kPixelsPerPoint) - 6;
    update();
}

void Ruler::resizeEvent(QResizeEvent *)
{
    // The right marker is measured from the widget's right edge, so a new width moves it although
    // the indents stay the same.
    setIndents(m_first, m_left, m_right);
}

Ruler::Marker Ruler::markerAt(int x) const
{
    // A marker is hit up to 6 pixels either side of its centre. Where markers overlap the order
    // decides: with the first two both at 2, a press at 8 takes FirstInd.
    for (Marker m : {FirstInd, LeftInd, RightInd})
        if (std::abs(x - (m_pos[m] + 6)) <= 6)
            return m;
    return None;
}

void Ruler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    // The ticks start at 8, the centre of a marker with indent zero (2 + 6), and stand 48 pixels,
    // or 36 points, apart.
    for (int x = 8; x < width(); x += 48)
        p.drawLine(x, height() - 8, x, height() - 2);
    p.setPen(Qt::black);
    p.setBrush(palette().color(QPalette::Button));
    // `down` hangs the triangle from the top edge for the first-line indent; the other two markers
    // stand on the bottom edge and point up.
    auto triangle = [&](int x, bool down) {
        const int y = down ? 0 : height() - 9;
        const QPolygon shape = down ? QPolygon({QPoint(x, y), QPoint(x + 12, y), QPoint(x + 6, y + 8)})
                                    : QPolygon({QPoint(x, y + 8), QPoint(x + 12, y + 8), QPoint(x + 6, y)});
        p.drawPolygon(shape);
    };
    triangle(m_pos[FirstInd], true);
    triangle(m_pos[LeftInd], false);
    triangle(m_pos[RightInd], false);
}

void Ruler::mousePressEvent(QMouseEvent *event)
{
    m_drag = markerAt(int(event->position().x()));
    if (m_drag == None)
        return;
    // The marker's centre follows the mouse.
    m_dragOffset = 6;
    m_pos[m_drag] = int(event->position().x()) - m_dragOffset;
    update();
}

void Ruler::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == None)
        return;
    m_pos[m_drag] = int(event->position().x()) - m_dragOffset;
    update();
}

// Turns the marker positions back into points and reports them; the ruler does not change the text
// itself. The connected editor answers through setIndents(), which puts the markers where the
// stored format says.
void Ruler::mouseReleaseEvent(QMouseEvent *)
{
    if (m_drag == None)
        return;
    double first = m_first, left = m_left, right = m_right;
    if (m_drag == FirstInd)
        first = (m_pos[FirstInd] + m_dragOffset - 6) / kPixelsPerPoint;
    // Moving the first-line marker leaves the left marker where it is, so `left` is worked out
    // again. With the first marker dropped at 26 and the left one at 38, first is 19.5 and left is
    // 28.5 - 19.5 = 9.
    if (m_drag == FirstInd || m_drag == LeftInd)
        left = (m_pos[LeftInd] + m_dragOffset - 6) / kPixelsPerPoint - first;
    if (m_drag == RightInd)
        right = (width() + m_dragOffset - m_pos[RightInd] - 2) / kPixelsPerPoint - 12;
    m_drag = None;
    // `left` may be negative, which puts the following lines further left than the first one; the
    // other two stop at zero.
    emit indentsChanged(std::max(0.0, first), left, std::max(0.0, right));
}

} // namespace zk::nceditor

namespace {

const QString kCaption = QStringLiteral("Zalkor Editor");
const QString kSection = QStringLiteral("RTFEditor");
// The editor's section of Menu.ini.
const QString kLayoutSection = QStringLiteral("Editor");

QToolButton *toolButton(const QString &text, bool checkable, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    b->setCheckable(checkable);
    return b;
}

} // namespace

// Widgets get their starting values before the signals are connected, so filling the boxes does
// not format the text. The closing SelectionChange() then brings the bars in line with the empty
// document.
TfrmEditor::TfrmEditor(const QString &userIni, QWidget *parent)
    : QDialog(parent)
    , RichEdit1(new QTextEdit(this))
    , Ruler(new zk::nceditor::Ruler(this))
    , FontName(new QFontComboBox(this))
    , FontColor(toolButton(QStringLiteral("Farbe:"), false, this))
    , FontSize(new QComboBox(this))
    , BoldButton(toolButton(QStringLiteral("Bold"), true, this))
    , ItalicButton(toolButton(QStringLiteral("Italic"), true, this))
    , UnderlineButton(toolButton(QStringLiteral("Underline"), true, this))
    , LeftAlign(toolButton(QStringLiteral("Links Ausrichten"), true, this))
    , CenterAlign(toolButton(QStringLiteral("Zentral Ausrichten "), true, this))
    , RightAlign(toolButton(QStringLiteral("Rechts Ausrichten"), true, this))
    , BulletsButton(toolButton(QStringLiteral("Bullets"), true, this))
    , m_userIni(userIni)
    , m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("frmEditor"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    RichEdit1->setTabChangesFocus(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Plain text is the default; a caller that wants RTF switches it off before loading.
    setPlainText(true);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(QStringLiteral("&Datei"));
    QAction *newAct = file->addAction(QStringLiteral("&Neu"), this, &TfrmEditor::FileNew);
    newAct->setStatusTip(QStringLiteral("Erstellt eine neue Datei"));
    QAction *openAct = file->addAction(QStringLiteral("Ö&ffnen"), this, &TfrmEditor::FileOpen);
    openAct->setStatusTip(QStringLiteral("Öffnet eine Datei"));
    file->addAction(QStringLiteral("&Löschen"), this, &TfrmEditor::FileDelete);
    QAction *saveAct = file->addAction(QStringLiteral("&Speichern"), this, [this] { FileSave(); });
    saveAct->setStatusTip(QStringLiteral("Datei speichern"));
    QAction *pageSetup = file->addAction(QStringLiteral("Seite einrichten"), this, &TfrmEditor::PageSetup);
    QAction *printAct = file->addAction(QStringLiteral("&Drucken"), this, &TfrmEditor::FilePrint);
    printAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QAction *quit = file->addAction(QStringLiteral("&Beenden"), this, &QDialog::close);
    quit->setStatusTip(QStringLiteral("Beendet dem Editor"));
    QMenu *edit = menuBar->addMenu(QStringLiteral("&Bearbeiten"));
    edit->addAction(QStringLiteral("&Rückgängig"), RichEdit1, &QTextEdit::undo);
    edit->addAction(QStringLiteral("&Ausschneiden"), RichEdit1, &QTextEdit::cut);
    edit->addAction(QStringLiteral("&Kopieren"), RichEdit1, &QTextEdit::copy);
    edit->addAction(QStringLiteral("&Einfügen"), RichEdit1, &QTextEdit::paste);
    edit->addAction(QStringLiteral("&Schriftart"), this, &TfrmEditor::EditFont);
    QMenu *search = menuBar->addMenu(QStringLiteral("&Suchen"));
    QAction *findAct = search->addAction(QStringLiteral("&Suchen nach"), this, [this] {
        findDialog()->show();
        findDialog()->raise();
    });
    findAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));

    // The bars sit in a frame that can keep their layout in Menu.ini.
    m_frame = new QMainWindow(this);
    // A QMainWindow is a top-level window by default; as a plain widget it can sit in the dialog's
    // layout.
    m_frame->setWindowFlags(Qt::Widget);
    auto *fileBar = new QToolBar(QStringLiteral("Datei"), m_frame);
    fileBar->setObjectName(QStringLiteral("FileBar"));
    fileBar->addAction(openAct);
    fileBar->addAction(saveAct);
    fileBar->addAction(printAct);
    fileBar->addAction(pageSetup);
    fileBar->addSeparator();
    fileBar->addAction(QStringLiteral("Rückgängig"), RichEdit1, &QTextEdit::undo);
    fileBar->addSeparator();
    fileBar->addAction(QStringLiteral("Ausschneiden"), RichEdit1, &QTextEdit::cut);
    fileBar->addAction(QStringLiteral("Kopieren"), RichEdit1, &QTextEdit::copy);
    fileBar->addAction(QStringLiteral("Einfügen"), RichEdit1, &QTextEdit::paste);

    auto *formatBar = new QToolBar(QStringLiteral("Format"), m_frame);
    formatBar->setObjectName(QStringLiteral("FormatBar"));
    FontName->setCurrentFont(QFont(QStringLiteral("Arial")));
    FontName->setToolTip(QStringLiteral("Schriftart:"));
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        FontSize->addItem(QString::number(size));
    FontSize->setEditable(true);
    FontSize->setCurrentText(QStringLiteral("12"));
    FontSize->setToolTip(QStringLiteral("Font Size"));
    formatBar->addWidget(FontName);
    formatBar->addWidget(FontColor);
    formatBar->addWidget(FontSize);
    formatBar->addSeparator();
    for (QToolButton *b : {BoldButton, ItalicButton, UnderlineButton})
        formatBar->addWidget(b);
    formatBar->addSeparator();
    for (QToolButton *b : {LeftAlign, CenterAlign, RightAlign})
        formatBar->addWidget(b);
    formatBar->addSeparator();
    formatBar->addWidget(BulletsButton);
    formatBar->addSeparator();
    formatBar->addAction(QStringLiteral("Beenden"), this, &QDialog::close);

    m_frame->addToolBar(fileBar);
    m_frame->addToolBarBreak();
    m_frame->addToolBar(formatBar);
    auto *page = new QWidget(m_frame);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(Ruler);
    pageLayout->addWidget(RichEdit1, 1);
    m_frame->setCentralWidget(page);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(m_frame, 1);
    // The layout can be loaded only now that both bars are in the frame.
    zk::widgets::loadBarLayout(*m_frame, menuIniFile(), kLayoutSection);

    connect(FontName, &QFontComboBox::currentFontChanged, this, [this](const QFont &font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        applyCharFormat(f);
    });
    connect(FontSize, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        bool ok = false;
        const int size = text.toInt(&ok);
        // The box is editable and reports each keystroke, so an empty or half-typed entry is
        // ignored. Typing "14" applies 1 first and then 14.
        if (!ok || size <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        applyCharFormat(f);
    });
    connect(FontColor, &QToolButton::clicked, this, [this] {
        const QColor colour = QColorDialog::getColor(RichEdit1->textColor(), this);
        if (!colour.isValid())
            return;
        QTextCharFormat f;
        f.setForeground(colour);
        applyCharFormat(f);
    });
    // toggled() also fires when SelectionChange() sets the button; applyCharFormat() ignores that
    // case through m_updating.
    connect(BoldButton, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        applyCharFormat(f);
    });
    connect(ItalicButton, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        applyCharFormat(f);
    });
    connect(UnderlineButton, &QToolButton::toggled, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        applyCharFormat(f);
    });
    // The alignment buttons use clicked(), which setChecked() does not emit.
    connect(LeftAlign, &QToolButton::clicked, this, [this] { applyAlignment(Qt::AlignLeft); });
    connect(CenterAlign, &QToolButton::clicked, this, [this] { applyAlignment(Qt::AlignHCenter); });
    connect(RightAlign, &QToolButton::clicked, this, [this] { applyAlignment(Qt::AlignRight); });
    connect(BulletsButton, &QToolButton::toggled, this, [this](bool on) {
        // Without this check, moving the cursor into a list would check the button and so create
        // another list.
        if (m_updating)
            return;
        QTextCursor c = RichEdit1->textCursor();
        if (on) {
            c.createList(QTextListFormat::ListDisc);
        } else if (QTextList *list = c.currentList()) {
            // Only the cursor's block leaves the list. Its format is read after the removal, as an
            // earlier copy would still belong to the list.
            list->remove(c.block());
            QTextBlockFormat b = c.blockFormat();
            b.setIndent(0);
            c.setBlockFormat(b);
        }
    });
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, &TfrmEditor::SelectionChange);
    connect(RichEdit1, &QTextEdit::selectionChanged, this, &TfrmEditor::SelectionChange);
    connect(Ruler, &zk::nceditor::Ruler::indentsChanged, this, [this](double first, double left, double right) {
        QTextCursor c = RichEdit1->textCursor();
        QTextBlockFormat b = c.blockFormat();
        // The ruler's points become pixels, with a hanging indent expressed as a negative text
        // indent. First 9 and left 18 give a left margin of 36 and a text indent of -24, so the
        // first line starts at 12 pixels, which is 9 points.
        b.setLeftMargin((first + left) * 4.0 / 3.0);
        b.setTextIndent(-left * 4.0 / 3.0);
        b.setRightMargin(right * 4.0 / 3.0);
        c.setBlockFormat(b);
        // A new block format does not move the cursor, so the ruler has to be refreshed by hand.
        SelectionChange();
    });
    SelectionChange();
    setMargins();
}

TfrmEditor::~TfrmEditor() = default;

// Sets how DateiOeffnen() reads and FileSave() writes, and whether formatted text may be pasted.
// Text already in the editor is not converted.
void TfrmEditor::setPlainText(bool plain)
{
    m_plain = plain;
    RichEdit1->setAcceptRichText(!plain);
}

// Changes the save and delete target and the title; nothing is loaded or renamed on disk.
void TfrmEditor::SetFileName(const QString &name)
{
    FFileName = name;
    setWindowTitle(QStringLiteral("%1 - %2").arg(kCaption, name));
}

// Replaces the text with the file's content. If reading fails, text and file name stay as they
// were and `error`, which may be nullptr, gets the reason.
bool TfrmEditor::DateiOeffnen(const QString &file, QString *error)
{
    QString why;
    const std::optional<QString> text = zk::text::readTextFile(file, std::nullopt, nullptr, &why);
    if (!text) {
        if (error)
            *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(file, why);
        return false;
    }
    // In RTF mode, content that readRtf() rejects is shown as plain text instead.
    if (m_plain || !zk::rtf::readRtf(*text, RichEdit1->document()))
        RichEdit1->setPlainText(zk::text::convertLineEnds(*text, zk::text::LineEnd::Lf));
    const QFileInfo fi(file);
    // The name always gets the extension ".RTF", so "a.b.txt" becomes "a.b.RTF". Callers that must
    // save under another name call SetFileName() afterwards.
    SetFileName(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".RTF"));
    return true;
}

void TfrmEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    RichEdit1->setFocus();
    const zk::ini::IniFile ini(m_userIni);
    const QString name = ini.readString(kSection, QStringLiteral("FontName"), FontName->currentText());
    const QString size = ini.readString(kSection, QStringLiteral("FontSize"), FontSize->currentText());
    // Changing the boxes fires their signals, so the stored font reaches the text through
    // applyCharFormat(). That can mark the document as changed, hence the reset at the end.
    FontName->setCurrentFont(QFont(name));
    FontSize->setCurrentText(size);
    RichEdit1->document()->setModified(false);
}

// Merges only the properties set in `format`, so making a selection bold keeps its font and
// colour. Calls made during SelectionChange() are ignored.
void TfrmEditor::applyCharFormat(const QTextCharFormat &format)
{
    if (m_updating)
        return;
    QTextCursor c = RichEdit1->textCursor();
    if (c.hasSelection())
        c.mergeCharFormat(format);
    else {
        // Nothing selected: the control's default attributes change.
        QTextCharFormat current = RichEdit1->currentCharFormat();
        current.merge(format);
        RichEdit1->setCurrentCharFormat(current);
        QFont base = RichEdit1->document()->defaultFont();
        // Only size and family pass to the document's default font; bold, italic, underline and
        // colour affect just the text typed next.
        if (format.hasProperty(QTextFormat::FontPointSize))
            base.setPointSizeF(format.fontPointSize());
        if (format.hasProperty(QTextFormat::FontFamilies))
            base.setFamilies(format.fontFamilies().toStringList());
        RichEdit1->document()->setDefaultFont(base);
    }
}

void TfrmEditor::applyAlignment(Qt::Alignment alignment)
{
    if (m_updating)
        return;
    RichEdit1->setAlignment(alignment);
    // The three buttons are not in an exclusive group. The refresh unchecks the other two, and
    // checks a button again that was clicked while already active.
    SelectionChange();
}

// Shows the format at the cursor in the bars and the ruler. m_updating must be cleared on every
// way out, or the format controls would stay without effect, so an early return has no place here.
void TfrmEditor::SelectionChange()
{
    m_updating = true;
    const QTextCharFormat f = RichEdit1->currentCharFormat();
    const QFont font = f.font();
    BoldButton->setChecked(font.bold());
    ItalicButton->setChecked(font.italic());
    UnderlineButton->setChecked(font.underline());
    const QTextCursor c = RichEdit1->textCursor();
    BulletsButton->setChecked(c.currentList() != nullptr);
    // A font sized in pixels reports -1 points and is shown as 12; fractions are cut, so 10.5
    // shows as 10.
    FontSize->setCurrentText(QString::number(int(font.pointSizeF() > 0 ? font.pointSizeF() : 12)));
    FontName->setCurrentFont(font);
    const Qt::Alignment a = RichEdit1->alignment();
    LeftAlign->setChecked(a & Qt::AlignLeft);
    CenterAlign->setChecked(a & Qt::AlignHCenter);
    RightAlign->setChecked(a & Qt::AlignRight);
    const QTextBlockFormat b = c.blockFormat();
    // Reverses the ruler's conversion: margin 36 and text indent -24 give left 18 and first 27 -
    // 18 = 9.
    const double left = -b.textIndent() * 3.0 / 4.0;
    const double first = b.leftMargin() * 3.0 / 4.0 - left;
    Ruler->setIndents(first, left, b.rightMargin() * 3.0 / 4.0);
    m_updating = false;
}

void TfrmEditor::setMargins()
{
    RichEdit1->document()->setDocumentMargin(6);
}

void TfrmEditor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    setMargins();
    SelectionChange();
}

// Empties the text but keeps FFileName, so the next save goes to the same file. With the mark
// cleared, closing right away asks nothing.
void TfrmEditor::FileNew()
{
    RichEdit1->clear();
    RichEdit1->document()->setModified(false);
}

// True means the caller may go on, not that something was saved: "No" also returns true.
// Cancelling or a failed save returns false, so the text stays open.
bool TfrmEditor::askToSave()
{
    if (!RichEdit1->document()->isModified())
        return true;
    switch (zk::ui::ask(this, zk::ui::Icon::Question, QStringLiteral("Änderungen speichern in %1?").arg(FFileName),
                        QString(), zk::ui::Button::Yes | zk::ui::Button::No | zk::ui::Button::Cancel,
                        zk::ui::Button::Yes)) {
    case zk::ui::Button::Yes:
        return FileSave();
    case zk::ui::Button::No:
        return true;
    default:
        return false;
    }
}

void TfrmEditor::FileOpen()
{
    if (!askToSave())
        return;
    const QString file = QFileDialog::getOpenFileName(this, QString(), m_openFolder,
                                                      QStringLiteral("Rich Text Files (*.RTF *.rtf);;Text Files (*.TXT *.txt)"));
    if (file.isEmpty())
        return;
    // DateiOeffnen() replaces the file name, so the document's own is kept aside for after
    // loading.
    const QString own = FFileName;
    QString error;
    if (!DateiOeffnen(file, &error)) {
        zk::ui::error(this, error);
        return;
    }
    // The loaded content becomes this document's: "Speichern" writes it
    // under the document's own name.
    SetFileName(own);
    // The text now differs from what is stored under the document's own name, so closing has to
    // ask.
    RichEdit1->document()->setModified(true);
}

void TfrmEditor::FileDelete()
{
    // Without a callback deleting is allowed. A callback that refuses has to tell the user itself,
    // as nothing is shown here.
    if (m_deleteAllowed && !m_deleteAllowed())
        return;
    if (zk::ui::question(this, QStringLiteral("Dokument wirklich löschen?")) != zk::ui::Button::Yes)
        return;
    // remove() also fails for a document that was never saved; only a file that still exists
    // counts as an error.
    if (!QFile::remove(FFileName) && QFile::exists(FFileName)) {
        zk::ui::error(this, QStringLiteral("Die Datei %1 konnte nicht gelöscht werden.").arg(FFileName));
        return;
    }
    // Cleared before close(), otherwise done() would offer to save and could create the deleted
    // file again.
    RichEdit1->document()->setModified(false);
    close();
}

// Plain text is written as Windows-1252 with CRLF line ends, without any formatting. On failure
// the document stays marked as changed, so askToSave() keeps the window from closing.
bool TfrmEditor::FileSave()
{
    QString error;
    const bool ok = m_plain
        ? zk::text::writeTextFile(FFileName, RichEdit1->toPlainText(), zk::text::Encoding::Windows1252,
                                  zk::text::LineEnd::CrLf, &error)
        : zk::text::writeFileAtomic(FFileName, zk::rtf::writeRtf(*RichEdit1->document()).toLatin1(), &error);
    if (!ok) {
        zk::ui::error(this, error.isEmpty() ? QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(FFileName)
                                            : error);
        return false;
    }
    RichEdit1->document()->setModified(false);
    // Tells the caller after exec() that the file was written; closing without saving later does
    // not take it back.
    Filegespeichert = true;
    return true;
}

void TfrmEditor::FilePrint()
{
    // The printer object is shared with PageSetup() and lives as long as the window, so its
    // settings carry over from one print to the next.
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        RichEdit1->print(m_printer.get());
}

void TfrmEditor::PageSetup()
{
    // Paper, orientation and margins chosen here are what "&Drucken" prints on.
    if (pageSetupDialog)
        pageSetupDialog(*m_printer, this);
    else
        QPageSetupDialog(m_printer.get(), this).exec();
}

QString TfrmEditor::menuIniFile() const
{
    // Menu.ini lies beside the user's ini file: "C:/ini/user.Ini" gives "C:/ini/Menu.ini". Without
    // a user ini the name stays empty.
    return m_userIni.isEmpty() ? QString() : QFileInfo(m_userIni).absolutePath() + QStringLiteral("/Menu.ini");
}

void TfrmEditor::EditFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, RichEdit1->currentFont(), this);
    if (!ok)
        return;
    QTextCharFormat f;
    // The dialog's whole font is applied, so a selection with mixed fonts becomes uniform.
    f.setFont(font);
    applyCharFormat(f);
    RichEdit1->setFocus();
}

// Created on first use and then reused, so search text and options last as long as the editor,
// which owns the dialog as its parent.
zk::textfind::FindDialog *TfrmEditor::findDialog()
{
    if (!m_find) {
        m_find = new zk::textfind::FindDialog(false, this);
        m_find->setOptions({QString(), true, false, true});
        connect(m_find, &zk::textfind::FindDialog::findRequested, this, &TfrmEditor::FindNext);
    }
    return m_find;
}

void TfrmEditor::FindNext()
{
    zk::textfind::FindOptions options = findDialog()->options();
    // Searching here goes downwards whatever direction the options hold. A hit becomes the
    // selection, and the next search starts from it.
    options.down = true;
    const QTextCursor found = zk::textfind::findNext(*RichEdit1->document(), RichEdit1->textCursor(), options);
    if (found.isNull()) {
        zk::ui::error(this, QStringLiteral("Der Suchtext ") + options.text + QStringLiteral(" konnte nicht gefunden werden."));
        return;
    }
    RichEdit1->setTextCursor(found);
    RichEdit1->setFocus();
}

// Stores what the boxes show, which is the font at the last cursor position; showEvent() reads it
// back for the next window. A failed write is only logged.
void TfrmEditor::saveFont()
{
    zk::ini::IniFile ini(m_userIni);
    ini.writeString(kSection, QStringLiteral("FontName"), FontName->currentText());
    ini.writeString(kSection, QStringLiteral("FontSize"), FontSize->currentText());
    if (!ini.save())
        qWarning("Zalkor: the editor font could not be kept in %s", qPrintable(m_userIni));
}

// QDialog's accept() and reject() both end here. Returning without calling the base keeps the
// window open and exec() running.
void TfrmEditor::done(int result)
{
    // Every way out (close box, Escape, "&Beenden") asks about unsaved changes.
    if (!askToSave())
        return;
    // Font and bar layout are stored only once it is certain that the window closes.
    saveFont();
    zk::widgets::saveBarLayout(*m_frame, menuIniFile(), kLayoutSection);
    QDialog::done(result);
}
