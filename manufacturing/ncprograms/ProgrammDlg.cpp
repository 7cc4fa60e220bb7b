/*
 * Lists the NC programs found for one drawing as buttons and ends the dialog with the chosen one,
 * or copies, mails, inserts or deletes it. ListPrograms builds the buttons and stores machine
 * index and file on them; hover and menu handlers copy these into PrgIndex and ProgrammDatei,
 * which are both the target of the menu actions and the result for the caller. Hovering also
 * starts ViewDia, whose timeout fills the preview tabs. Choices end in choose, which checks the
 * right and accepts; accepting and rejecting both reach done, where canClose may keep the window
 * open.
 */
#include "manufacturing/ncprograms/ProgrammDlg.h"

#include "core/settings/SettingsStore.h"
#include "manufacturing/ncprograms/ProgrammCopyDlg.h"
#include "platform/fs/FileAccess.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kPrgMasch = QStringLiteral("PrgMasch");
constexpr int kBoxWidth = 560;

// Qt keeps override cursors on a stack, so each set needs its own restore; tying the restore to
// the scope keeps the pair complete on early returns.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Cuts at the last forward slash, so "D:/nc/4711.tap" gives "4711.tap". Without one, lastIndexOf
// returns -1 and the whole text comes back.
QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Drops just the last extension: "4711.2.tap" becomes "4711.2". The folder is cut off first, or a
// dot in a folder name could be taken for the extension.
QString baseNameOf(const QString &path)
{
    const QString name = nameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString dateText(const QDateTime &when)
{
    return when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

// The order in here matters: m_host must be in place before the menu entries test its functions,
// buildPreviewPages creates widgets that ListPrograms clears on the first show, and TabSetChange
// is connected after the tabs exist, since adding the first tab already changes the current index.
TfrmProgramm::TfrmProgramm(const SettingsStore &store, ProgrammHost host, QWidget *parent)
    : QDialog(parent)
    , cbPMasch(new QComboBox(this))
    , ProgramBox(new QWidget)
    , lbFile(new QLabel(this))
    , lbSize(new QLabel(this))
    , lbCreated(new QLabel(this))
    , lbChanged(new QLabel(this))
    , lbAccessed(new QLabel(this))
    , View(new QStackedWidget(this))
    , Tab(new QTabBar(this))
    , cbPreview(new QCheckBox(QStringLiteral("Vorschau"), this))
    , ViewDia(new QTimer(this))
    , RTFBetrachter(new QTextEdit(this))
    , PixelImage(new QLabel(this))
    , TabSet(new QTabBar(this))
    , Pages(new QStackedWidget(this))
    , DiaBox(new QScrollArea(this))
    , OKBtn(new QPushButton(QStringLiteral(" &OK       "), this))
    , AbbruchBtn(new QPushButton(QStringLiteral("&Abbruch"), this))
    , PopPrg(new QMenu(this))
    , m_store(store)
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("frmProgramm"));
    setWindowTitle(QStringLiteral("Programm starten"));
    resize(1280, 820);

    // --- the programs page ---------------------------------------------------
    auto *programPage = new QWidget;
    auto *split = new QHBoxLayout(programPage);
    auto *left = new QVBoxLayout;
    auto *machineRow = new QHBoxLayout;
    auto *machineLabel = new QLabel(QStringLiteral("&Starte Programm auf:"), this);
    machineLabel->setBuddy(cbPMasch);
    machineRow->addWidget(machineLabel);
    machineRow->addWidget(cbPMasch, 1);
    left->addLayout(machineRow);
    auto *programScroll = new QScrollArea(this);
    programScroll->setWidget(ProgramBox);
    programScroll->setWidgetResizable(false);
    programScroll->setFixedWidth(kBoxWidth + 24);
    ProgramBox->resize(kBoxWidth, 40);
    left->addWidget(programScroll, 1);
    auto *info = new QGridLayout;
    const QList<std::pair<QString, QLabel *>> labels = {{QStringLiteral("Datei:"), lbFile},
                                                         {QStringLiteral("Größe:"), lbSize},
                                                         {QStringLiteral("Erstellt am:"), lbCreated},
                                                         {QStringLiteral("Geändert am:"), lbChanged},
                                                         {QStringLiteral("Letzter Zugriff:"), lbAccessed}};
    for (int i = 0; i < labels.size(); ++i) {
        info->addWidget(new QLabel(labels.at(i).first, this), i, 0);
        info->addWidget(labels.at(i).second, i, 1);
    }
    info->setColumnStretch(1, 1);
    left->addLayout(info);
    split->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(Tab, 1);
    tabRow->addWidget(cbPreview);
    right->addLayout(tabRow);
    View->setAutoFillBackground(true);
    QPalette black = View->palette();
    black.setColor(QPalette::Window, Qt::black);
    View->setPalette(black);
    right->addWidget(View, 1);
    split->addLayout(right, 1);
    cbPreview->setChecked(true);
    Tab->setContextMenuPolicy(Qt::CustomContextMenu);

    // --- the thumbnail page --------------------------------------------------
    DiaBox->setWidgetResizable(false);
    DiaBox->setWidget(new QWidget);
    DiaBox->setPalette(black);
    DiaBox->setAutoFillBackground(true);
    DiaBox->widget()->setPalette(black);
    DiaBox->widget()->setAutoFillBackground(true);
    // Pages and the tabs of TabSet must keep the same order, 0 for the programs and 1 for the
    // thumbnails: TabSetChange uses the tab index as page index and canClose tests for 1.
    Pages->addWidget(programPage);
    Pages->addWidget(DiaBox);

    // --- the bottom bar ------------------------------------------------------
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    auto *bottom = new QHBoxLayout;
    TabSet->addTab(QStringLiteral("  Programme  "));
    TabSet->addTab(QStringLiteral("  Dia Vorschau  "));
    TabSet->setShape(QTabBar::RoundedSouth);
    bottom->addWidget(TabSet);
    bottom->addStretch(1);
    bottom->addWidget(OKBtn);
    bottom->addWidget(AbbruchBtn);
    layout->addLayout(bottom);
    OKBtn->setAutoDefault(false);
    AbbruchBtn->setAutoDefault(false);

    buildPreviewPages();

    // --- the program menu ----------------------------------------------------
    PopPrg->addAction(QStringLiteral("Programm kopieren"), this, &TfrmProgramm::CopyProgram);
    QAction *insert = PopPrg->addAction(QStringLiteral("Programm einfügen"), this, &TfrmProgramm::InsertProgram);
    insert->setEnabled(bool(m_host.insert));
    PopPrg->addAction(QStringLiteral("In einem neuen Fenster öffnen"), this, &TfrmProgramm::ChooseFromMenu);
    QAction *mail = PopPrg->addAction(QStringLiteral("Senden &an ... (E-mail)"), this, &TfrmProgramm::MailProgram);
    mail->setEnabled(bool(m_host.mail));
    PopPrg->addSeparator();
    PopPrg->addAction(QStringLiteral("Programm löschen"), this, &TfrmProgramm::DeleteProgram);
    // Has to stay the last action: the handler below finds it by that place and fills in its text
    // when the menu opens. PrgDWG, which the text needs, is not yet set during construction.
    PopPrg->addAction(QString(), this, &TfrmProgramm::DeleteAllPrograms);
    connect(PopPrg, &QMenu::aboutToShow, this, [this] {
        ViewDia->stop();
        PopPrg->actions().constLast()->setText(deleteAllCaption());
    });

    // The timer would repeat by itself; BuildSideFileTabs stops it on the way out, so one hover
    // gives one build. ListPrograms sets the interval.
    ViewDia->setSingleShot(false);
    connect(ViewDia, &QTimer::timeout, this, &TfrmProgramm::BuildSideFileTabs);
    connect(OKBtn, &QPushButton::clicked, this, &TfrmProgramm::OKBtnClick);
    connect(AbbruchBtn, &QPushButton::clicked, this, &TfrmProgramm::reject);
    connect(TabSet, &QTabBar::currentChanged, this, &TfrmProgramm::TabSetChange);
    cbPMasch->installEventFilter(this);

    // Creation: the preview font and the machines of the settings file.
    const zk::ini::IniFile ini(m_store.filePath());
    m_previewFont = QFont(ini.readString(kPrgMasch, QStringLiteral("FontName"), QStringLiteral("Courier")),
                          ini.readInteger(kPrgMasch, QStringLiteral("FontSize"), 10));
    RTFBetrachter->setFont(m_previewFont);
    NcPrg = zk::nc::readMachines(m_store);
    for (const zk::nc::Machine &m : std::as_const(NcPrg))
        cbPMasch->addItem(m.name);
    // Adding the first entry makes it current. Going back to -1 leaves no machine selected, so
    // OKBtnClick asks for one instead of taking the first.
    cbPMasch->setCurrentIndex(-1);
}

TfrmProgramm::~TfrmProgramm()
{
    // The workers hold a pointer to this object, so they have to end before it goes, also when the
    // window is destroyed without passing canClose.
    waitForThumbnails();
}

zk::nc::Drawing TfrmProgramm::drawing() const
{
    return {PrgDWG, PrgPfad};
}

// Returns null for an index outside the list, such as the -1 of PrgIndex before a choice or of a
// combo box with nothing selected. The pointer leads into NcPrg and goes stale when that list
// changes.
const zk::nc::Machine *TfrmProgramm::machineAt(int index) const
{
    return index >= 0 && index < NcPrg.size() ? &NcPrg.at(index) : nullptr;
}

void TfrmProgramm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ListPrograms();
}

// Rebuilds the window from the files as they are now, which is why the copy and delete handlers
// call it afterwards. It also returns to the programs page and drops the labels of the old list.
void TfrmProgramm::ListPrograms()
{
    WaitCursor wait;
    for (QToolButton *b : std::as_const(Die_PButton))
        delete b;
    Die_PButton.clear();
    for (QFrame *line : std::as_const(BtnLine))
        delete line;
    BtnLine.clear();
    PAnzahl = 0;
    PTop = 4;
    ViewDia->setInterval(m_store.settings().programDialogInterval);
    for (QLabel *l : {lbFile, lbSize, lbCreated, lbChanged, lbAccessed})
        l->clear();
    clearPreview();
    while (Tab->count() > 0)
        Tab->removeTab(0);
    // With signals on, this could run TabSetChange; the page and the OK button are set directly
    // below instead.
    TabSet->blockSignals(true);
    TabSet->setCurrentIndex(0);
    TabSet->blockSignals(false);
    Pages->setCurrentIndex(0);
    OKBtn->setEnabled(true);
    setWindowTitle(QStringLiteral("Programm %1 starten").arg(PrgDWG));

    // The drawing and its 3D model are looked at once for all buttons.
    const QString cad = CadDatei.isEmpty() ? QString() : zk::fs::localPath(CadDatei);
    const QFileInfo cadInfo(cad);
    // Stays invalid when no drawing is given or its file is missing, and addProgramButton then
    // leaves out the warning.
    m_cadTime = !cad.isEmpty() && cadInfo.exists() ? cadInfo.lastModified() : QDateTime();
    // The model is looked for beside the drawing under the same name: "D4711.dwg" loses its three
    // suffix letters and gets "ipt", giving "D4711.ipt".
    const QFileInfo ipt(cad.isEmpty() ? QString()
                                      : zk::fs::localPath(CadDatei.left(CadDatei.size() - cadInfo.suffix().size())
                                                          + QStringLiteral("ipt")));
    m_iptTime = !cad.isEmpty() && ipt.exists() ? ipt.lastModified() : QDateTime();
    const QList<zk::nc::Program> programs = zk::nc::findPrograms(NcPrg, drawing(), m_host.expand);
    // Starts at -1 so that no line is drawn above the first group; after that a line appears
    // wherever the machine differs from the one before. For machines 0, 0, 1 the buttons sit at 4,
    // 39 and 84 with the line at 76, PTop ends at 119 and the box becomes 123 high.
    int lastMachine = -1;
    for (const zk::nc::Program &p : programs) {
        if (lastMachine >= 0 && p.machine != lastMachine) {
            auto *line = new QFrame(ProgramBox);
            line->setGeometry(15, PTop + 2, kBoxWidth - 35, 2);
            line->setAutoFillBackground(true);
            QPalette navy = line->palette();
            navy.setColor(QPalette::Window, QColor(0, 0, 128));
            line->setPalette(navy);
            line->show();
            BtnLine << line;
            PTop += 10;
        }
        lastMachine = p.machine;
        addProgramButton(p);
    }
    ProgramBox->resize(kBoxWidth, PTop + 4);
}

void TfrmProgramm::addProgramButton(const zk::nc::Program &program)
{
    const zk::nc::Machine &machine = NcPrg.at(program.machine);
    auto *b = new QToolButton(ProgramBox);
    ++PAnzahl;
    b->setObjectName(QStringLiteral("P%1").arg(PAnzahl));
    QString caption = QStringLiteral("%1 Programm \"%2\" vorhanden.").arg(machine.name, baseNameOf(program.file));
    b->setGeometry(10, PTop, kBoxWidth - 20, 30);
    PTop += 35;
    // These properties are the button's data: the hover, click and menu handlers and
    // buildThumbnails read them back, so no separate table has to be kept in step with the
    // buttons.
    b->setProperty("machine", program.machine);
    b->setProperty("file", program.file);
    b->setToolTip(program.file);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setMenu(PopPrg);
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QColor colour = program.inUse ? QColor(128, 0, 128) : QColor(Qt::black);
    bool changed = false;
    // A drawing (or its 3D model) newer than the program: the program may be stale.
    const QDateTime programTime = QFileInfo(program.file).lastModified();
    // A strictly newer time counts, so equal times raise no warning. Both tests may hold, and the
    // caption then carries both notes.
    if (m_cadTime.isValid() && m_cadTime > programTime) {
        caption += QStringLiteral(" CAD geändert!");
        changed = true;
    }
    if (m_iptTime.isValid() && m_iptTime > programTime) {
        caption += QStringLiteral(" 3D CAD geändert!");
        changed = true;
    }
    if (changed) {
        colour = QColor(255, 0, 0);
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
    }
    b->setProperty("changed", changed);
    b->setProperty("inUse", program.inUse);
    b->setText(caption);
    b->setProperty("caption", caption);
    QPalette look = b->palette();
    look.setColor(QPalette::ButtonText, colour);
    b->setPalette(look);
    b->installEventFilter(this);
    connect(b, &QToolButton::clicked, this, [this, b] { ButtonClick(b); });
    connect(b, &QToolButton::customContextMenuRequested, this, [this, b](const QPoint &at) {
        ProgrammDatei = b->property("file").toString();
        PrgIndex = b->property("machine").toInt();
        m_menuButton = b;
        PopPrg->popup(b->mapToGlobal(at));
    });
    // The menu is shared, and its actions know their target just from ProgrammDatei and PrgIndex.
    // When the button's arrow opens it, the button that is pressed or under the pointer enters
    // itself here. With the button as context, the connection ends when ListPrograms deletes it.
    connect(PopPrg, &QMenu::aboutToShow, b, [this, b] {
        if (b->isDown() || b->underMouse()) {
            ProgrammDatei = b->property("file").toString();
            PrgIndex = b->property("machine").toInt();
            m_menuButton = b;
        }
    });
    b->show();
    Die_PButton << b;
}

// Return in the machine list acts as OK and is consumed. Enter and Leave of the program buttons
// are passed on after handling, so the buttons still react to them in their own way.
bool TfrmProgramm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbPMasch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OKBtnClick();
            return true;
        }
    }
    if (auto *b = qobject_cast<QToolButton *>(watched); b && Die_PButton.contains(b)) {
        if (event->type() == QEvent::Enter)
            ButtonEnter(b);
        else if (event->type() == QEvent::Leave)
            ButtonLeave(b);
    }
    return QDialog::eventFilter(watched, event);
}

// Makes the hovered program the current one and shows its file data at once. The side files wait
// for the timer, so a pointer that sweeps across the buttons faster than the interval loads none:
// ButtonLeave stops it.
void TfrmProgramm::ButtonEnter(QToolButton *button)
{
    if (!isVisible())
        return;
    ViewDia->start();
    ProgrammDatei = button->property("file").toString();
    PrgIndex = button->property("machine").toInt();
    const QFileInfo fi(ProgrammDatei);
    lbFile->setText(nameOf(ProgrammDatei));
    lbCreated->setText(dateText(GetFileTimeStamp(1, ProgrammDatei)));
    lbChanged->setText(dateText(GetFileTimeStamp(3, ProgrammDatei)));
    lbAccessed->setText(dateText(GetFileTimeStamp(2, ProgrammDatei)));
    lbSize->setText(fi.exists() ? QStringLiteral("%1 KB ").arg(fi.size() / 1024) : QStringLiteral("Im Zugriff"));
    button->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    // The caption the button was made with: an Enter that repeats (or follows
    // a missed Leave) must not take the hover text for it.
    m_oldCaption = button->property("caption").toString();
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    QString caption;
    // The missing start program is tested first, as its message holds whatever the state of the
    // drawing. The question about a changed drawing also needs the dncModule setting; without it a
    // changed program gets the plain text.
    if (!machine || machine->settings.program.isEmpty())
        caption = QStringLiteral("Programm kann nicht aufgerufen werden!");
    else if (button->property("changed").toBool() && m_store.settings().dncModule)
        caption = QStringLiteral("Achtung CAD geändert! Programm \"%1\" trotzdem starten?").arg(baseNameOf(ProgrammDatei));
    else
        caption = QStringLiteral("Programm \"%1\" starten").arg(baseNameOf(ProgrammDatei));
    button->setText(caption);
}

// Undoes the look given by ButtonEnter but keeps ProgrammDatei and PrgIndex, so the last hovered
// program stays the target. With an empty m_oldCaption there is nothing to put back and the text
// is left alone.
void TfrmProgramm::ButtonLeave(QToolButton *button)
{
    ViewDia->stop();
    if (!m_oldCaption.isEmpty())
        button->setText(m_oldCaption);
    m_oldCaption.clear();
    button->setIcon(QIcon());
}

// The warning informs and does not stop the choice. It needs the machine's warn setting and the
// mark set when the button was made.
void TfrmProgramm::ButtonClick(QToolButton *button)
{
    ViewDia->stop();
    const int machine = button->property("machine").toInt();
    const zk::nc::Machine *m = machineAt(machine);
    if (m && m->settings.warn && button->property("changed").toBool())
        zk::ui::warning(this, QStringLiteral("Die CAD Zeichnung wurde geändert!\nBitte das NC Programm überprüfen"));
    cbPMasch->setCurrentIndex(machine);
    PrgIndex = machine;
    choose(button->property("file").toString(), false);
}

// Common end of the button, OK, thumbnail and menu choices. Without the right nothing changes and
// the window stays; otherwise the file is stored and the host told about the CAD link before
// accept closes the window.
void TfrmProgramm::choose(const QString &file, bool fromMenu)
{
    if (!permitted(AccessRight::UseNcPrograms))
        return;
    ProgrammDatei = file;
    if (m_host.closeCadLink)
        m_host.closeCadLink(fromMenu);
    accept();
}

// Takes the machine from the combo box, because PrgIndex changes as soon as the pointer enters a
// button. The right is tested first, so a user without it is not asked to pick a machine.
void TfrmProgramm::OKBtnClick()
{
    if (!permitted(AccessRight::UseNcPrograms))
        return;
    const zk::nc::Machine *machine = machineAt(cbPMasch->currentIndex());
    if (!machine) {
        zk::ui::information(this, QStringLiteral("Bitte wählen Sie eine Maschine aus."));
        return;
    }
    PrgIndex = cbPMasch->currentIndex();
    // The folder template is expanded as for the list, so the plain program
    // is the one the list would show.
    choose(zk::nc::programFolder(*machine, drawing(), m_host.expand)
               + zk::nc::programFileName(drawing(), QString(), *machine),
           false);
}

void TfrmProgramm::ChooseThumbnail(int index)
{
    if (index < 0 || index >= m_thumbFiles.size())
        return;
    PrgIndex = m_thumbMachines.at(index);
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    if (!machine)
        return;
    const QString file = m_thumbFiles.at(index);
    // Has to come before choose: on the thumbnail page canClose would just turn back to the
    // programs and refuse to close.
    TabSet->setCurrentIndex(0);
    cbPMasch->setCurrentIndex(PrgIndex);
    // Swaps the drawing's extension for the machine's. From "4711.dwg" the suffix and its dot are
    // cut, leaving "4711", so programExt has to bring its own dot.
    choose(file.left(file.size() - QFileInfo(file).suffix().size() - 1) + machine->settings.programExt, false);
}

void TfrmProgramm::ChooseFromMenu()
{
    if (!ProgrammDatei.isEmpty())
        choose(ProgrammDatei, true);
}

QString TfrmProgramm::deleteAllCaption() const
{
    return QStringLiteral("Alle Progamme \"%1\" löschen").arg(PrgDWG + QStringLiteral(".*"));
}

void TfrmProgramm::CopyProgram()
{
    if (!permitted(AccessRight::UseNcPrograms))
        return;
    if (!machineAt(PrgIndex) || ProgrammDatei.isEmpty())
        return;
    TfrmPrgCopy copy(this);
    copy.fill(NcPrg, PrgIndex, ProgrammDatei, drawing(), m_host.expand, m_store.settings().cadExtension);
    if (copy.exec() == QDialog::Accepted)
        ListPrograms();
}

// A host without a hasRight function counts as a refusal. The message is shown here, so callers
// just return.
bool TfrmProgramm::permitted(AccessRight right)
{
    if (m_host.hasRight && m_host.hasRight(right))
        return true;
    zk::ui::warning(this, AccessDeniedText);
    return false;
}

// Ends with reject once the program is handed over, so the caller does not also take it as a
// program to start. A machine without ddeInsert is passed over silently.
void TfrmProgramm::InsertProgram()
{
    if (!permitted(AccessRight::UseNcPrograms))
        return;
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    if (!machine || machine->settings.ddeInsert.isEmpty() || !m_host.insert)
        return;
    m_host.insert(*machine, ProgrammDatei);
    reject();
}

void TfrmProgramm::MailProgram()
{
    if (m_host.mail && !ProgrammDatei.isEmpty())
        m_host.mail(ProgrammDatei);
}

// The question comes after the tests for right, target and use, so the user is not asked about a
// program that is known to be in use.
void TfrmProgramm::DeleteProgram()
{
    if (!permitted(AccessRight::DeleteNcPrograms))
        return;
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    if (!machine || ProgrammDatei.isEmpty())
        return;
    if (zk::fs::fileAccessCode(ProgrammDatei) == zk::fs::FileInUse) {
        zk::ui::error(this, QStringLiteral("NC-Programm ist im Zugriff"));
        return;
    }
    if (zk::ui::ask(this, zk::ui::Icon::Question,
                    QStringLiteral("Programm ") + nameOf(ProgrammDatei) + QStringLiteral(" löschen?"), QString(),
                    zk::ui::Button::Ok | zk::ui::Button::Cancel, zk::ui::Button::Ok)
        != zk::ui::Button::Ok)
        return;
    // One program may have several files. If some could not be removed, one message names the
    // program, and the list is rebuilt either way because others may be gone.
    const QStringList failed = zk::nc::deleteFiles(zk::nc::filesOfProgram(ProgrammDatei, *machine, drawing()));
    if (!failed.isEmpty())
        zk::ui::error(this, QStringLiteral("Programm %1 konnte nicht gelöscht werden.").arg(nameOf(ProgrammDatei)));
    ListPrograms();
}

// Unlike DeleteProgram it does not test for use beforehand: the files that could not be removed
// come back from deleteFiles after the attempt and are reported one by one.
void TfrmProgramm::DeleteAllPrograms()
{
    if (!permitted(AccessRight::DeleteNcPrograms))
        return;
    const zk::nc::Machine *machine = machineAt(PrgIndex);
    if (!machine || ProgrammDatei.isEmpty())
        return;
    if (zk::ui::ask(this, zk::ui::Icon::Question,
                    QStringLiteral("Alle Programme %1 wirklich löschen?").arg(PrgDWG + QStringLiteral(".*")), QString(),
                    zk::ui::Button::Ok | zk::ui::Button::Cancel, zk::ui::Button::Ok)
        != zk::ui::Button::Ok)
        return;
    const QStringList failed = zk::nc::deleteFiles(zk::nc::filesOfAllVariants(ProgrammDatei, *machine, drawing()));
    for (const QString &file : failed)
        zk::ui::error(this, QStringLiteral("Programm %1 konnte nicht gelöscht werden.").arg(nameOf(file)));
    ListPrograms();
}

// Returns false to keep the window open. On the way to true it also waits for the workers and
// saves the preview font, after a cancel as well; a failed save is logged and does not stop the
// closing.
bool TfrmProgramm::canClose()
{
    // On the thumbnail page closing only turns back to the programs.
    if (Pages->currentIndex() == 1) {
        TabSet->setCurrentIndex(0);
        return false;
    }
    waitForThumbnails();
    zk::ini::IniFile ini(m_store.filePath());
    ini.writeString(kPrgMasch, QStringLiteral("FontSize"), QString::number(m_previewFont.pointSize()));
    ini.writeString(kPrgMasch, QStringLiteral("FontName"), m_previewFont.family());
    if (!ini.save())
        qWarning("Zalkor: the preview font could not be kept in %s", qPrintable(m_store.filePath()));
    return true;
}

// QDialog's accept, reject and close button all come through here, so one test covers them. When
// canClose refuses, the base call is left out, no result is set and a modal exec goes on.
void TfrmProgramm::done(int result)
{
    if (canClose())
        QDialog::done(result);
}
