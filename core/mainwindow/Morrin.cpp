/*
 * Builds the main window around a tabbed area of mask windows and connects it to the settings
 * store, the data module, the macros and the DDE service. The constructor makes the widgets first;
 * FormCreate then loads the settings and creates the services that report back through the host
 * methods further down. Masks are not listed separately: each lookup walks the area's sub windows
 * in creation order and casts their widgets. The busy flag in the application context holds back
 * OPEN commands and the menu and caption updates on activation.
 */
#include "core/mainwindow/Morrin.h"
#include "core/mainwindow/MorrinIcons.h"

#include "core/context/AppContext.h"
#include "core/context/Busy.h"
#include "core/settingsui/ConfigDlg.h"
#include "core/settings/SettingsStore.h"
#include "core/data/DM1.h"
#include "core/settings/HelperSettings.h"
#include "core/settingsui/LookAndFeel.h"
#include "core/context/MainGlobals.h"
#include "core/widgets/MakerInfo.h"
#include "platform/fs/FileNames.h"
#include "platform/sys/System.h"
#include "core/widgets/RadioGroup.h"
#include "core/chat/ServerMessageDlg.h"

#include "platform/dde/Server.h"
#include "platform/fs/Folders.h"
#include "platform/fs/PathMap.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/Desktop.h"
#include "platform/shell/ChildProcess.h"
#include "platform/shell/WindowFinder.h"
#include "platform/text/Encoding.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>

#include <utility>

using namespace zk::mainwindow;

namespace {

// Dynamic property of each sub window: addMaskChild stores the upper-case table name in it, and
// ADVTabIndexOf searches by it.
const QString kTabHintProperty = QStringLiteral("zkTabHint");

// Cuts after the last slash of either kind: "D:\Masks/a.msk" gives "a.msk". Without a slash both
// searches give -1, so the whole text is kept.
QString fileNamePart(const QString &path)
{
    return path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// The data module's settings as the settings store holds them now.
DatabaseSettings databaseSettingsFrom(const Settings &c, const QString &userFolder)
{
    DatabaseSettings s;
    s.local = c.localDatabase;
    s.databaseFolder = c.databaseFolder;
    s.serverName = c.serverName;
    s.alias = c.alias;
    s.protocol = c.serverProtocol;
    s.login = c.login;
    s.loginPassword = c.loginPassword;
    s.databaseUser = c.databaseUser;
    s.sqlTimeoutMs = c.sqlTimeout;
    s.userFolder = userFolder;
    s.windowsUser = UserNameOrEmpty();
    s.maskFolder = c.maskFolder;
    s.chatLineCount = c.chatLines;
    return s;
}

// The width a status panel needs to show each of the texts whole, in its font
// (bold when it is drawn bold).
int panelWidth(const QLabel *panel, const QStringList &texts)
{
    // Measured in bold even for panels drawn plain; bold is normally wider, so plain text just
    // gets some slack.
    QFont f = panel->font();
    f.setBold(true);
    const QFontMetrics metrics(f);
    int width = 0;
    for (const QString &t : texts)
        width = qMax(width, metrics.horizontalAdvance(t));
    // Margin and frame count on both sides, with 12 pixels to spare: a text of 80 with margin 1
    // and frame 1 needs 80 + 4 + 12 = 96.
    return width + 2 * (panel->margin() + panel->frameWidth()) + 12;
}

// The circle is 11 wide and starts at 1.5, which leaves 1.5 on every side of the 14 pixels, so the
// rim is not cut off.
QPixmap indicatorPixmap(const QColor &color)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return pm;
}

} // namespace

// ---------------------------------------------------------------------------
// Free routines

QString BuiltCaptionText(const ProductVersion &version, const QString &maskTitle, const QString &cadPath)
{
    // Version 5.1, build 200, title "Kunden" and folder "D:\Cad" give "Zalkor 5.1  B200
    // Kunden   Ablagepfad: D:\Cad     Tabelle"; without a folder the part from "Ablagepfad" up to
    // "Tabelle" drops out.
    QString caption = QStringLiteral("Zalkor ") + version.text + QStringLiteral("  B") + version.buildNumber
        + QString(6, QLatin1Char(' ')) + maskTitle + QString(3, QLatin1Char(' '));
    if (!cadPath.isEmpty())
        caption += QStringLiteral("Ablagepfad: ") + cadPath + QString(5, QLatin1Char(' '));
    return caption + QStringLiteral("Tabelle");
}

// The settings file wins. The table settings are asked only when its entry is missing or empty,
// and the result is empty when neither has the command.
QString BatchCommand(const QString &name, const QString &settingsFile, const zk::ini::IniFile *tableSettings)
{
    const QString section = QStringLiteral("Batch");
    QString command = zk::ini::IniFile(settingsFile).readString(section, name);
    if (command.isEmpty() && tableSettings)
        command = tableSettings->readString(section, name);
    return command;
}

// The interfaces' destructors are defined in the core, so it links without the masks library that
// implements MaskChild.
MaskChild::~MaskChild() = default;
MaskHost::~MaskHost() = default;
LastRunHandler::~LastRunHandler() = default;
DdeCommandHandler::~DdeCommandHandler() = default;

// ---------------------------------------------------------------------------
// Creation

TMorrin::TMorrin(const QStringList &arguments, QWidget *parent)
    : TMorrin(std::make_unique<AppContext>(), nullptr, arguments, parent)
{
}

// The caller keeps ownership of this context, which must outlive the window.
TMorrin::TMorrin(AppContext &context, const QStringList &arguments, QWidget *parent)
    : TMorrin(nullptr, &context, arguments, parent)
{
}

// Both other constructors end here with exactly one of `own` and `context` set. Members are
// initialised in the order of their declaration, so m_ownContext has to be declared before
// m_context, which may refer to its object.
TMorrin::TMorrin(std::unique_ptr<AppContext> own, AppContext *context, const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent)
    , m_ownContext(std::move(own))
    , m_context(context ? *context : *m_ownContext)
{
    setObjectName(QStringLiteral("Morrin"));
    // The window deletes itself on closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Zalkor"));
    // The program's own icon, which every mask window carries too.
    setWindowIcon(ProgramIcon());
    resize(1024, 768);

    // FormCreate may colour status panel 3, so the status bar has to be built before it runs.
    buildFrame();
    buildStatusBar();
    buildTimers();
    buildActions();
    buildMenus();
    buildBars();
    connectCommands();
    FormCreate(arguments);
    UpdateMenuItems();
}

TMorrin::~TMorrin()
{
    // The mask windows and the data module go while this window is still
    // whole: their last signals must not reach a half-destroyed frame.
    m_closing = true;
    // Signals and event filter are cut before the area is deleted. std::exchange sets the member
    // to null before the deletion starts, so code reached from the dying masks must not use it;
    // m_closing tells them so.
    MainAdvOfficeMDITabSet->disconnect(this);
    MainAdvOfficeMDITabSet->viewport()->removeEventFilter(this);
    delete std::exchange(MainAdvOfficeMDITabSet, nullptr);
    // The chat link was built on a reference to the data module and therefore goes first.
    m_chat.reset();
    delete std::exchange(m_dataModule, nullptr);
}

// The steps depend on each other: the folders tell where the settings lie, the settings give the
// database folder and the stored build, and the data module and macros later read from the loaded
// store.
void TMorrin::FormCreate(const QStringList &arguments)
{
    // Busy until the settings store has loaded the settings: the program's
    // start-up holds the busy guard around the main window's creation.
    m_context.startFailed = false;

    // Folders: a new user folder gets its subfolders "DB" and "Grid".
    m_context.userFolder = AddPathDelimiter(zk::fs::userFolder());
    m_context.commonFolder = AddPathDelimiter(zk::fs::commonFolder());
    const QString &userFolder = m_context.userFolder;
    // mkpath also creates the user folder itself on the way to the subfolders. A folder that
    // exists already is left as it is, even if it lacks them.
    if (!QFileInfo(userFolder).isDir()) {
        QDir().mkpath(userFolder + QStringLiteral("DB"));
        QDir().mkpath(userFolder + QStringLiteral("Grid"));
    }
    // Without a common folder both members name the user folder, so later code can use either
    // path.
    if (!QFileInfo(m_context.commonFolder).isDir())
        m_context.commonFolder = userFolder;

    // Every program started from Zalkor finds the user folder here.
    qputenv("Zalkor", userFolder.toLocal8Bit());

    // The settings file; database folder and stored build.
    m_context.settingsIniFile = SettingsFileFromArguments(arguments, QStringLiteral("Zalkor.ini"));
    {
        // The one reading of the settings file; the settings dialog shows this
        // store and finishes its load.
        SettingsLocation where;
        where.userFolder = userFolder;
        where.commonFolder = m_context.commonFolder;
        where.settingsIniFile = m_context.settingsIniFile;
        where.buildNumber = m_context.version.buildNumber;
        m_settings = std::make_unique<SettingsStore>(where);
        m_settings->load();
        m_databaseFolder = m_settings->settings().databaseFolder;
        m_storedBuild = m_settings->settings().storedBuild;
    }
    // After a change of build Menu.ini is deleted and no layout is loaded, so the bars stay as
    // buildBars arranged them.
    if (m_storedBuild != m_context.version.buildNumber)
        QFile::remove(menuIniFile());
    else
        loadBarLayout();

    // The data module reads its settings from the store when it connects.
    m_dataModule = new TDataM1(this, this);
    m_dataModule->setSettingsSource(
        [this] { return databaseSettingsFrom(m_settings->settings(), m_context.userFolder); });
    m_dataModule->setMaskHost(this);
    m_chat = std::make_unique<ChatLink>(*m_dataModule, this);

    // Settings and active mask are given as callbacks, not values, so a change of either counts at
    // the next expansion without wiring anything again.
    m_macros.setParent(this);
    m_macros.setBusyState(&m_context.busy);
    m_macros.setSettings([this] { return HelperSettingsFrom(m_settings->settings(), m_settings->location().userFolder); });
    m_macros.setContext([this]() -> RecordContext * { return activeMaskChild(); });

    // A missing database folder is said at once; nothing of the last run
    // is restored then.
    if (m_databaseFolder.isEmpty() || !QFileInfo(m_databaseFolder).isDir()) {
        // The start goes on after the message: only the flag is set, and the window and the DDE
        // service are still completed.
        zk::ui::error(this, QStringLiteral("Datenbankpfad ") + m_databaseFolder + QStringLiteral(" nicht gefunden."));
        m_context.startFailed = true;
    }

    // Panel 3 in red for a user without administrator rights.
    if (!IsUserAdmin()) {
        QPalette pal = statusPanel(3)->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        statusPanel(3)->setPalette(pal);
    }

    // Comes last, so that settings, data module and macros exist before a client can reach the
    // window.
    startDdeServer();
}

// Relies on the path delimiter FormCreate puts at the end of userFolder, so the path is right only
// after that step.
QString TMorrin::menuIniFile() const
{
    return m_context.userFolder + QStringLiteral("Menu.ini");
}

QString TMorrin::settingsFile() const
{
    return m_settings->filePath();
}

void TMorrin::setSettingsWindow(TfrmConfig *window)
{
    m_settingsWindow = window;
}

void TMorrin::buildFrame()
{
    MainAdvOfficeMDITabSet = new QMdiArea(this);
    MainAdvOfficeMDITabSet->setObjectName(QStringLiteral("MainAdvOfficeMDITabSet"));
    // Tabbed view makes the area create the QTabBar that setupTabBar looks for below; before this
    // call there is none.
    MainAdvOfficeMDITabSet->setViewMode(QMdiArea::TabbedView);
    MainAdvOfficeMDITabSet->setTabPosition(QTabWidget::South);
    MainAdvOfficeMDITabSet->setTabsClosable(true);
    MainAdvOfficeMDITabSet->setDocumentMode(true);
    MainAdvOfficeMDITabSet->setBackground(QColor(0x8a, 0x9b, 0xab));
    // Mouse presses on the empty background go to the viewport, not to the area, so the filter for
    // FormClick has to sit there.
    MainAdvOfficeMDITabSet->viewport()->installEventFilter(this);
    setCentralWidget(MainAdvOfficeMDITabSet);
    connect(MainAdvOfficeMDITabSet, &QMdiArea::subWindowActivated, this, &TMorrin::maskActivated);

    m_tabPopup = new QMenu(this);
    m_tabPopup->setObjectName(QStringLiteral("MDITabPopup"));
    setupTabBar();
}

// QMdiArea offers no access to its tab bar, so it is looked up among the direct children. A deeper
// search could return a tab bar inside a mask window.
QTabBar *TMorrin::tabBar() const
{
    return MainAdvOfficeMDITabSet->findChild<QTabBar *>(QString(), Qt::FindDirectChildrenOnly);
}

// Can be called at any time: the mark on the bar itself keeps filter and connections from being
// installed twice, and a newly created bar has no mark and is set up afresh.
void TMorrin::setupTabBar()
{
    QTabBar *tabs = tabBar();
    if (!tabs || tabs->property("zkSetUp").toBool())
        return;
    tabs->setProperty("zkSetUp", true);
    tabs->installEventFilter(this);
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tab under the pointer is activated before the menu opens, so its commands meet that
    // mask. Beside the tabs the menu opens for the mask already active.
    connect(tabs, &QWidget::customContextMenuRequested, this, [this, tabs](const QPoint &pos) {
        const int index = tabs->tabAt(pos);
        if (index >= 0) {
            const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
            if (index < windows.size())
                MainAdvOfficeMDITabSet->setActiveSubWindow(windows.at(index));
        }
        m_tabPopup->popup(tabs->mapToGlobal(pos));
    });
    // Closing a tab closes its mask window; the bar items follow once the
    // window is gone.
    connect(tabs, &QTabBar::tabCloseRequested, this, [this] {
        QTimer::singleShot(0, this, &TMorrin::UpdateMenuItems);
    });
}

void TMorrin::buildStatusBar()
{
    dxStatusBar = new QStatusBar(this);
    dxStatusBar->setObjectName(QStringLiteral("dxStatusBar"));
    dxStatusBar->setSizeGripEnabled(true);
    setStatusBar(dxStatusBar);

    // Panels with a known set of texts are as wide as the longest of them, so
    // nothing is clipped and nothing moves when the text changes; the notice
    // panel takes the rest. Hints go to tooltips, never over the panels.
    struct PanelDef
    {
        QStringList longest; // empty: sized by its text (panel 5 takes the rest)
        Qt::Alignment align;
        bool bold;
        const char *text;
    };
    // The position in this table is the index used by setStatusPanelText: 0 is the lamp, 1 the
    // connection, 5 the notices, 7 the DDE mark. The `longest` texts are only measured, never
    // shown.
    const PanelDef defs[8] = {
        {{}, Qt::AlignCenter, false, ""},
        {{QStringLiteral("OFFLINE"), QStringLiteral("LOCAL"), QStringLiteral("localhost:5432 (zalkor)")},
         Qt::AlignLeft | Qt::AlignVCenter, false, ""},
        {{QStringLiteral("99999999 Datensätze")}, Qt::AlignCenter, false, "0 Datensätze"},
        {{QStringLiteral("Zeit 999999 msec")}, Qt::AlignCenter, false, "0 ms"},
        {{QStringLiteral("Tabelle : Geschlossen"), QStringLiteral("Tabelle : Blättern"),
          QStringLiteral("Tabelle : Bearbeiten"), QStringLiteral("Tabelle : Einfügen")},
         Qt::AlignCenter, true, "Status"},
        {{}, Qt::AlignLeft | Qt::AlignVCenter, false, ""},
        {{QStringLiteral("XXXXXXXXXXXXXXXXXXXX")}, Qt::AlignLeft | Qt::AlignVCenter, false, ""},
        {{QStringLiteral("DDE")}, Qt::AlignCenter, true, ""},
    };
    for (int i = 0; i < 8; ++i) {
        auto *label = new QLabel(QString::fromUtf8(defs[i].text), dxStatusBar);
        label->setObjectName(QStringLiteral("dxStatusBarPanel%1").arg(i));
        label->setAlignment(defs[i].align);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMargin(1);
        if (defs[i].bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        // Panel 0 has a fixed 25 pixels for the 14-pixel lamp, the measured panels start at their
        // longest text, and panel 5 gets no minimum.
        if (i == 0)
            label->setFixedWidth(25);
        else if (!defs[i].longest.isEmpty())
            label->setMinimumWidth(panelWidth(label, defs[i].longest));
        // A hidden panel keeps its place: the others do not move.
        QSizePolicy policy = label->sizePolicy();
        // Panel 7 is the exception: hidden, it gives its room to panel 5.
        policy.setRetainSizeWhenHidden(i != 7);
        // Ignored lets panel 5 become narrower than its text, so a long notice cannot force the
        // window wider; the stretch of 1 below gives it the free space.
        policy.setHorizontalPolicy(i == 5 ? QSizePolicy::Ignored : QSizePolicy::Fixed);
        label->setSizePolicy(policy);
        dxStatusBar->addWidget(label, i == 5 ? 1 : 0);
        m_panels.append(label);
    }
    // Grey stands until the first setConnectionPanel call turns the lamp green or red.
    m_panels[0]->setPixmap(indicatorPixmap(QColor(0x9e, 0x9e, 0x9e)));
    QPalette navy = m_panels[7]->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
    m_panels[7]->setPalette(navy);
    m_panels[7]->hide();
}

QLabel *TMorrin::statusPanel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels.at(index) : nullptr;
}

// Widths only grow: a panel at 120 stays there for a text needing 90 and goes to 150 for one
// needing 150. Panel 0 is left out and keeps its fixed width.
void TMorrin::setStatusPanelText(int index, const QString &text)
{
    QLabel *panel = statusPanel(index);
    if (!panel)
        return;
    panel->setText(text);
    // A panel grows to a longer text rather than clipping it (the notices
    // panel shows what fits and the whole text as its tooltip).
    if (index == 5)
        panel->setToolTip(text);
    else if (index > 0)
        panel->setMinimumWidth(qMax(panel->minimumWidth(), panelWidth(panel, {text})));
}

QString TMorrin::statusHint() const
{
    return dxStatusBar->toolTip();
}

void TMorrin::setStatusHint(const QString &hint)
{
    dxStatusBar->setToolTip(hint);
}

void TMorrin::setDdePanelVisible(bool visible)
{
    m_panels[7]->setVisible(visible);
}

void TMorrin::buildTimers()
{
    // The timers are created stopped. Starting one that is running begins its interval again, so
    // several requests in a row lead to one timeout.
    auto oneShot = [this](const char *name, int interval) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setSingleShot(true);
        timer->setInterval(interval);
        return timer;
    };
    MenuTimer1 = oneShot("MenuTimer1", 100);
    MessageTimer = oneShot("MessageTimer", 9000);
    ExitTimer = oneShot("ExitTimer", 10000);
    ExitTimer->setProperty("Tag", 0);
    connect(MenuTimer1, &QTimer::timeout, this, &TMorrin::UpdateMenuItems);
    connect(MessageTimer, &QTimer::timeout, this, [this] { setStatusPanelText(5, QString()); });
    connect(ExitTimer, &QTimer::timeout, this, &TMorrin::FileExitItemClick);
}

namespace {

// "\r\n" stands first in the pattern, so a Windows line end splits once, not twice. Only empty
// lines at the end are dropped: "OPEN a\r\n\r\n" gives one line, a macro of line ends alone gives
// none.
QStringList ddeMacroLines(const QByteArray &macro)
{
    QStringList lines = zk::text::decodeWindows1252(macro).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

// The blank in the second test keeps a word such as "OPENALL" out, while " open a.msk" passes,
// being trimmed and upper-cased first.
bool isDdeOpenCommand(const QString &line)
{
    const QString command = line.trimmed().toUpper();
    return command == QLatin1String("OPEN") || command.startsWith(QLatin1String("OPEN "));
}

void TMorrin::startDdeServer()
{
    ZKSystem = new zk::dde::Server(QStringLiteral("Zalkor"), QStringLiteral("ZKSystem"), this);
    ZKSystem->setObjectName(QStringLiteral("ZKSystem"));
    // Commands the program does not know are taken and ignored; the handler
    // refuses only what it will not run, so the sender learns of it.
    ZKSystem->setExecuteHandler([this](const QByteArray &macro) {
        // This only gives the verdict for the sender; the macro is run from the signal connected
        // below. Empty macros, and everything while no handler is set, count as accepted.
        const QStringList lines = ddeMacroLines(macro);
        return lines.isEmpty() || !m_ddeHandler || m_ddeHandler->accepts(lines);
    });
    connect(ZKSystem, &zk::dde::Server::executeMacro, this, [this](const QByteArray &macro) {
        const QStringList lines = ddeMacroLines(macro);
        if (!lines.isEmpty())
            ZKSystemExecuteMacro(lines);
    });
    // A failed listen is only logged; the program runs on without the service.
    if (!ZKSystem->listen())
        qWarning("Zalkor: the DDE service Zalkor/ZKSystem is not offered: %s", qPrintable(ZKSystem->errorString()));
}

// Each OPEN is noted in DDEBefehl, which is created with the first one, whether it runs now or
// waits. Other commands go straight to the handler, even past waiting OPENs.
void TMorrin::ZKSystemExecuteMacro(const QStringList &Msg)
{
    if (Msg.isEmpty())
        return;
    if (isDdeOpenCommand(Msg.first())) {
        if (!DDEBefehl)
            DDEBefehl.emplace();
        DDEBefehl->append(Msg.first());
        // The second condition keeps the order: while one OPEN still waits, a newer one queues
        // behind it even if the window is no longer busy.
        if (m_context.busy.isBusy() || !m_keptOpens.isEmpty()) {
            keepOpenCommand(Msg.first());
            return;
        }
    }
    if (m_ddeHandler)
        m_ddeHandler->execute(Msg);
}

// The timer is created with the first kept line and tries every 250 ms. With `tryLater` false the
// line is only stored and the timer is not started here, so running it is left to a call of
// runKeptOpenCommands.
void TMorrin::keepOpenCommand(const QString &line, bool tryLater)
{
    m_keptOpens.append(line);
    if (!m_keptOpenTimer) {
        m_keptOpenTimer = new QTimer(this);
        m_keptOpenTimer->setInterval(250);
        connect(m_keptOpenTimer, &QTimer::timeout, this, &TMorrin::runKeptOpenCommands);
    }
    if (tryLater)
        m_keptOpenTimer->start();
}

void TMorrin::runKeptOpenCommands()
{
    // The timer rests during the loop, since a handler that processes events could otherwise be
    // entered again by a tick.
    if (m_keptOpenTimer)
        m_keptOpenTimer->stop();
    // One at a time: an OPEN that leaves the window busy keeps the rest waiting.
    while (!m_keptOpens.isEmpty() && !m_context.busy.isBusy()) {
        // Taken off the list before it runs, so that a nested call cannot run the same line twice.
        const QString line = m_keptOpens.takeFirst();
        if (m_ddeHandler)
            m_ddeHandler->execute({line});
    }
    if (!m_keptOpens.isEmpty() && m_keptOpenTimer)
        m_keptOpenTimer->start();
}

// ---------------------------------------------------------------------------
// Mask windows

MaskChild *TMorrin::maskOf(QMdiSubWindow *window) const
{
    // The mask window is the widget itself; while it is being destroyed the
    // cast finds nothing, so a dying window is never called.
    return window ? dynamic_cast<MaskChild *>(window->widget()) : nullptr;
}

// Puts the mask into a sub window that deletes itself, and the mask with it, on closing. The mask
// ends up active, which brings maskActivated into play.
QMdiSubWindow *TMorrin::addMaskChild(MaskChild *child)
{
    QWidget *widget = child->maskWidget();
    // maskOf casts the sub window's widget back to MaskChild, so the widget has to be the mask
    // object itself; one that merely belongs to it would never be found.
    Q_ASSERT(dynamic_cast<MaskChild *>(widget) == child);
    QMdiSubWindow *window = MainAdvOfficeMDITabSet->addSubWindow(widget);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(child->tabCaption());
    window->setWindowIcon(windowIcon());
    window->setProperty(qPrintable(kTabHintProperty), child->tableName().toUpper());
    // The frame's own window shortcuts (Ctrl+F4 closes) would take keys that
    // belong to the program's commands.
    if (QMenu *system = window->systemMenu())
        for (QAction *a : system->actions())
            a->setShortcuts({});
    // When this signal comes the cast in maskOf no longer finds the dying mask, so an empty list
    // means it was the last. m_closing is tested first because maskChildren uses the area pointer,
    // which the destructor has set to null by then.
    connect(widget, &QObject::destroyed, this, [this] {
        if (!m_closing && maskChildren().isEmpty())
            MenuTimer1->start();
    });
    window->show();
    setupTabBar();
    // The style decides on which side of a tab the close button sits, so both sides are tried.
    if (QTabBar *tabs = tabBar()) {
        for (int i = 0; i < tabs->count(); ++i)
            for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (QWidget *button = tabs->tabButton(i, side))
                    button->setToolTip(QStringLiteral("Maske schliessen"));
    }
    MainAdvOfficeMDITabSet->setActiveSubWindow(window);
    return window;
}

// Sub windows without a living mask are skipped, so a position in this list can differ from a tab
// index. FindChild and activateMask(int) count in this list, while ADVTabIndexOf, tabHint and
// tabText count sub windows.
QList<MaskChild *> TMorrin::maskChildren() const
{
    QList<MaskChild *> list;
    for (QMdiSubWindow *w : MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder))
        if (MaskChild *m = maskOf(w))
            list.append(m);
    return list;
}

// currentSubWindow still names the mask while another window, such as a dialog, has the focus;
// activeSubWindow would give nullptr then.
MaskChild *TMorrin::activeMaskChild() const
{
    return maskOf(MainAdvOfficeMDITabSet->currentSubWindow());
}

void TMorrin::activateMask(MaskChild *child)
{
    for (QMdiSubWindow *w : MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder))
        if (maskOf(w) == child) {
            MainAdvOfficeMDITabSet->setActiveSubWindow(w);
            return;
        }
}

// Replaces the table name stored by addMaskChild, after which ADVTabIndexOf finds the tab only
// under the new hint.
void TMorrin::setTabHint(MaskChild *child, const QString &hintTitle)
{
    for (QMdiSubWindow *w : MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder))
        if (maskOf(w) == child)
            w->setProperty(qPrintable(kTabHintProperty), hintTitle);
}

// In tabbed view a tab shows its sub window's title, so changing the title renames the tab, and
// tabText reads it back from there.
void TMorrin::setTabText(MaskChild *child, const QString &caption)
{
    for (QMdiSubWindow *w : MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder))
        if (maskOf(w) == child)
            w->setWindowTitle(caption);
}

QString TMorrin::tabHint(int tabIndex) const
{
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    return tabIndex >= 0 && tabIndex < windows.size() ? windows.at(tabIndex)->property(qPrintable(kTabHintProperty)).toString()
                                                      : QString();
}

QString TMorrin::tabText(int tabIndex) const
{
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    return tabIndex >= 0 && tabIndex < windows.size() ? windows.at(tabIndex)->windowTitle() : QString();
}

// Compares with exact case: a hint left as addMaskChild set it is found by "KUNDEN" but not by
// "Kunden". Of equal hints the first wins, and -1 means none.
int TMorrin::ADVTabIndexOf(const QString &TabName) const
{
    const QList<QMdiSubWindow *> windows = MainAdvOfficeMDITabSet->subWindowList(QMdiArea::CreationOrder);
    for (int i = 0; i < windows.size(); ++i)
        if (windows.at(i)->property(qPrintable(kTabHintProperty)).toString() == TabName)
            return i;
    return -1;
}

// Searches from the end, so with the same table open at positions 0 and 2 the result is 2.
int TMorrin::FindChild(const QString &Table) const
{
    const QList<MaskChild *> masks = maskChildren();
    for (int i = masks.size() - 1; i >= 0; --i)
        if (masks.at(i)->tableName().compare(Table, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Only the file names are compared, without case, so "D:\Masks\kunden.msk" finds a mask whose file
// is "KUNDEN.MSK" in whatever folder. The table has to match as well.
int TMorrin::FindChild(const QString &Maskname, const QString &Table) const
{
    const QString wanted = fileNamePart(Maskname);
    const QList<MaskChild *> masks = maskChildren();
    for (int i = masks.size() - 1; i >= 0; --i)
        if (masks.at(i)->tableName().compare(Table, Qt::CaseInsensitive) == 0
            && fileNamePart(masks.at(i)->maskFile()).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Without an active mask the previous caption stays.
void TMorrin::BuiltCaption()
{
    if (MaskChild *mask = activeMaskChild())
        setWindowTitle(BuiltCaptionText(m_context.version, mask->maskTitle(), mask->cadFolder()));
}

// The area also signals nullptr when no sub window is active any more; that is passed over, so the
// values of the last mask stay.
void TMorrin::maskActivated(QMdiSubWindow *window)
{
    MaskChild *mask = maskOf(window);
    if (!mask)
        return;
    ActiveChildName = mask->maskWidget()->objectName();
    const zk::ini::IniFile *settings = mask->tableSettings();
    // A mask without table settings sets an empty list, so the batch commands of the previous mask
    // do not remain on offer.
    setBatchList(settings ? settings->readSection(QStringLiteral("Batch")) : QStringList());
    // While busy only the name and the batch list follow the mask; menus and caption wait for a
    // later update.
    if (m_context.busy.isBusy())
        return;
    UpdateMenuItems();
    BuiltCaption();
}

// ---------------------------------------------------------------------------
// Routines

bool TMorrin::HelpHandler(int Command, int Data)
{
    // Numbers from 1 up are appended to the help address and opened; 0 and below open nothing. The
    // result is false in both cases.
    Q_UNUSED(Command)
    if (Data >= 1)
        zk::shell::openAddress(MakerInfo::HelpAddress + QString::number(Data));
    return false;
}

// Returns at once with a window that is not modal and deletes itself on closing, so the pointer
// must not be used after that. A duration of zero or less closes it as soon as events are
// processed.
QDialog *TMorrin::DialogBoxAutoClose(const QString &ACaption, const QString &APrompt, int DuracaoEmSegundos)
{
    auto *form = new QDialog(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint
                                          | Qt::WindowTitleHint);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(ACaption);
    QFont font(QStringLiteral("Arial"), 10);
    font.setBold(true);
    form->setFont(font);
    // Average character size over the 52 letters, as the dialog units want it.
    const QFontMetrics fm(font);
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    const int avgWidth = fm.horizontalAdvance(letters) / 52;
    const int charHeight = fm.height();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int lines = int(APrompt.count(QLatin1Char('\r')));
    // Each carriage return in the prompt adds height: two of them at a character height of 16 give
    // (20 + 23) * 16 / 8 = 86.
    const int clientHeight = (10 * lines + 23) * charHeight / 8;

    auto *label = new QLabel(APrompt, form);
    // Two average characters in and one character height down: with 7 by 16 the label starts at
    // (14, 16).
    label->move(8 * avgWidth / 4, 8 * charHeight / 8);
    label->adjustSize();
    // The width the screen suggests ((screen width / 4) x average width / 4)
    // gives way to the prompt's own width.
    form->setFixedSize(label->width() + label->x() + 50, clientHeight);
    if (screen)
        form->move(screen->geometry().center() - QPoint(form->width() / 2, form->height() / 2));
    // The timer belongs to the window: whoever closes it first, nothing is left.
    QTimer::singleShot(qMax(0, DuracaoEmSegundos) * 1000, form, &QWidget::close);
    form->show();
    return form;
}

// Each error restarts the timer and so stays for the full nine seconds, even if an older one was
// about to be cleared.
void TMorrin::ParserParserError(const QString &error)
{
    setStatusPanelText(5, QStringLiteral("Fehler bei der Berechnung: ") + error);
    MessageTimer->start();
}

// Only the minimised bit is removed, so a window that was maximised before comes back maximised.
void TMorrin::BringToFront()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------
// ConfigHost

void TMorrin::startConnection()
{
    if (m_dataModule)
        m_dataModule->StartConnection();
}

// The look is kept in m_look and applied to the whole application; the icon size belongs to each
// tool bar and is therefore set bar by bar.
void TMorrin::applyLook(const LookSettings &look)
{
    m_look = look;
    ApplyLookToApplication(look);
    const int size = look.largeIcons ? 32 : 16;
    for (QToolBar *b : m_barOrder)
        b->setIconSize(QSize(size, size));
}

namespace {
// Without a default branch a compiler can warn when an enumerator is added but not mapped;
// Searches reaches the last return.
TDataM1::History dataModuleHistory(ConfigHost::History which)
{
    switch (which) {
    case ConfigHost::History::Configurations:
        return TDataM1::History::Configurations;
    case ConfigHost::History::Chat:
        return TDataM1::History::Chat;
    case ConfigHost::History::Searches:
        break;
    }
    return TDataM1::History::Searches;
}
} // namespace

// m_histories owns the model and the caller only borrows it, until the same history is asked for
// again or closeHistories runs. Without a data module the result is nullptr.
QAbstractItemModel *TMorrin::historyModel(History which)
{
    // A grid may still show the previous model: it is replaced, not freed under it.
    auto model = m_dataModule ? m_dataModule->historyModel(dataModuleHistory(which)) : nullptr;
    std::unique_ptr<QAbstractItemModel> &slot = m_histories[which];
    if (slot)
        slot.release()->deleteLater();
    slot = std::move(model);
    return slot.get();
}

void TMorrin::closeHistories()
{
    // release() hands each model over to deleteLater, so clear() finds empty pointers and frees
    // nothing that a grid still shows.
    for (auto &[which, model] : m_histories) {
        if (model)
            model.release()->deleteLater();
    }
    m_histories.clear();
}

// Without a data module the result is false and `error` stays untouched.
bool TMorrin::clearHistory(History which, QString *error)
{
    return m_dataModule && m_dataModule->clearHistory(dataModuleHistory(which), error);
}

bool TMorrin::windowExists(const QString &title) const
{
    return zk::shell::findTopLevelWindow(title) != 0;
}

// Starts the program hidden and without arguments, and the caller is not told whether it started.
void TMorrin::startProgram(const QString &program, const QString &workingFolder)
{
    zk::shell::startDetached(program, {}, workingFolder, zk::shell::ShowMode::Hide);
}

ActiveMaskInfo TMorrin::activeMask() const
{
    ActiveMaskInfo info;
    if (MaskChild *mask = activeMaskChild()) {
        info.open = true;
        // As stored: an upper-cased path names no file here.
        info.maskFile = mask->definitionFile();
        info.databaseFolder = mask->databaseFolder();
        info.table = mask->tableName();
        info.tableIniFile = mask->tableSettingsFile();
    }
    return info;
}

// ---------------------------------------------------------------------------
// MainWindowHost

void TMorrin::setConnectionPanel(const QString &text, bool connected)
{
    m_connected = connected;
    setStatusPanelText(1, text);
    m_panels[0]->setPixmap(indicatorPixmap(connected ? QColor(0x2e, 0xb8, 0x2e) : QColor(0xd3, 0x2f, 0x2f)));
    m_panels[0]->setToolTip(connected ? QStringLiteral("verbunden") : QStringLiteral("offline"));
}

BusyState &TMorrin::busyState()
{
    return m_context.busy;
}

bool TMorrin::startFailed() const
{
    return m_context.startFailed;
}

void TMorrin::setStartFailed()
{
    m_context.startFailed = true;
}

// The actions are looked up by name, and a name without an action is passed over.
void TMorrin::setMessageButtonsVisible(bool visible)
{
    for (const char *name : {"dxBarSendMSG", "dxBarBtnSendSQL"})
        if (QAction *a = action(QLatin1String(name)))
            a->setVisible(visible);
}

// The tag is stored before the start, so it is in place at the timeout. A second call replaces it
// and begins the ten seconds again.
void TMorrin::startExitTimer(int tag)
{
    ExitTimer->setProperty("Tag", tag);
    ExitTimer->start();
}

// Starts no timer, unlike ParserParserError: the notice stays until it is replaced or a
// MessageTimer already running clears it.
void TMorrin::setStatusNotice(const QString &text)
{
    setStatusPanelText(5, text);
}

// A dialog needs a parent that is not const, while this method is const, hence the cast.
QWidget *TMorrin::dialogParent() const
{
    return const_cast<TMorrin *>(this);
}

// ---------------------------------------------------------------------------
// SharedSearchMasks

QList<SharedSearchMasks::OpenMask> TMorrin::openMasks() const
{
    // A position in this list is the index activateMask(int) expects, and it holds only until a
    // mask is opened or closed.
    QList<OpenMask> list;
    for (MaskChild *m : maskChildren())
        list.append(OpenMask{m->tableName(), m->maskFile()});
    return list;
}

void TMorrin::activateMask(int index)
{
    const QList<MaskChild *> masks = maskChildren();
    if (index >= 0 && index < masks.size())
        activateMask(masks.at(index));
}

// The title is passed empty. False means that no host is set or that the mask could not be built.
bool TMorrin::buildMask(const QString &maskFile)
{
    return m_maskHost && m_maskHost->CreateMDIChild(maskFile, QString()) != nullptr;
}

// Goes to whichever mask is active, so the wanted one has to be activated or built first; without
// a mask the search is dropped.
void TMorrin::runSearch(const QString &table, const QString &condition)
{
    if (MaskChild *mask = activeMaskChild())
        mask->runSearch(table, condition);
}

// ---------------------------------------------------------------------------
// Events

bool TMorrin::eventFilter(QObject *watched, QEvent *event)
{
    // The area is tested because the destructor sets the pointer to null while events may still
    // arrive.
    if (event->type() == QEvent::MouseButtonPress && MainAdvOfficeMDITabSet) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The filter sees the press before the tab bar does, so the setting already holds for the
        // drag that this press begins.
        if (watched == tabBar()) {
            // Tabs are rearranged by dragging with Ctrl held.
            MainAdvOfficeMDITabSet->setTabsMovable(mouse->modifiers() & Qt::ControlModifier);
        } else if (watched == MainAdvOfficeMDITabSet->viewport()) {
            FormClick();
        }
    }
    // The press is passed on, so tab bar and viewport still handle it themselves.
    return QMainWindow::eventFilter(watched, event);
}
