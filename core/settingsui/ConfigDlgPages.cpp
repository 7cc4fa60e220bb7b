// The widgets of the settings dialog: thirteen pages beside a section list.
#include "core/settingsui/ConfigDlg.h"

#include "core/widgets/ColorBox.h"
#include "core/widgets/RadioGroup.h"
#include "core/widgets/ReorderList.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

// Creates the widgets of the settings dialog and arranges them; stored settings are neither read
// nor written here. buildUi() makes the section list, calls one build method per page, and puts
// the returned widgets into a stack, which takes ownership of them. Small helpers create, name and
// configure the fields, and the pointers land in members that the rest of the dialog works with,
// so buildUi() has to run before those are used. Captions, list entries and pages are matched by
// position: a new page needs an entry at the same place in each of the three.
const QStringList TfrmConfig::PageCaptions = {
    QStringLiteral("Allgemein"),     QStringLiteral("Datenbank"),        QStringLiteral("Persönliche Daten"),
    QStringLiteral("Externe Programme"), QStringLiteral("AutoVue"),      QStringLiteral("NC Programme"),
    QStringLiteral("TruTops"),       QStringLiteral("Boost"),            QStringLiteral("Wicam"),
    QStringLiteral("CNC Steuerung"), QStringLiteral("Inventor"),         QStringLiteral("Externe Datenbank"),
    QStringLiteral("Aktive Maske"),
};

namespace {

// Returns the pointer it was given with its own type, so a widget can be created, named and
// assigned to its member in one expression. The name is taken as Latin-1, which plain ASCII names
// satisfy.
template<typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The parent given here is provisional: as soon as the field joins the layout of a group box, Qt
// makes that box its parent. Until then the dialog owns it, so it cannot leak.
QLineEdit *edit(QWidget *parent, const char *name)
{
    return named(new QLineEdit(parent), name);
}

// A field that turns its content into capitals. It listens to textChanged, which also fires for
// setText(), so values loaded by code are converted just like typed ones. The default length of
// 32767 is the one QLineEdit has anyway, so only callers that pass a smaller number restrict the
// input.
QLineEdit *upperEdit(QWidget *parent, const char *name, int maxLength = 32767)
{
    auto *e = edit(parent, name);
    e->setMaxLength(maxLength);
    // The field is also the context object of the connection, so the connection ends with the
    // field and the captured pointer cannot outlive it.
    QObject::connect(e, &QLineEdit::textChanged, e, [e](const QString &t) {
        const QString up = t.toUpper();
        // Ends the recursion: the setText() below fires textChanged again, and that inner call
        // finds nothing left to convert. Without the test the handler would call itself for text
        // that is already in capitals.
        if (up != t) {
            // Read before setText(), which moves the cursor to the end. Typing "a" after the D of
            // "DXF" gives "DaXF" with the cursor at 2; the text becomes "DAXF" and the cursor goes
            // back to 2 instead of jumping to 4.
            const int pos = e->cursorPosition();
            e->setText(up);
            e->setCursorPosition(pos);
        }
    });
    return e;
}

QCheckBox *check(QWidget *parent, const char *name, const QString &caption)
{
    return named(new QCheckBox(caption, parent), name);
}

// When the first items go into an empty box, Qt selects item 0, so a box filled here starts on its
// first entry. Boxes built with an empty list start with no selection. A caller that wants a
// filled box without a choice has to reset the index afterwards, as the TruTops page does for
// TCTyp.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, bool editable = false)
{
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}

QSpinBox *spin(QWidget *parent, const char *name, int min, int max, int step, int value)
{
    auto *s = named(new QSpinBox(parent), name);
    // The range must come before the value, because setValue() clamps to the range in force. A new
    // spin box allows 0 to 99, so a start value of 300 set first would end up as 99. The same
    // clamping applies later to values loaded from the settings.
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setValue(value);
    return s;
}

// Puts a page into a frameless scroll area, which takes ownership of it. The area is what the
// build method returns, so buildUi() gives the page's object name and title to the area and not to
// the content inside.
QWidget *scrolled(QWidget *content)
{
    auto *area = new QScrollArea;
    // Lets the content follow the width and height of the area; otherwise it would stay at its own
    // size and the stretches in its layout would have no effect.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

// Puts several widgets into one container so that they can fill a single field cell of a form. The
// container becomes their parent. With stretch set, spare width goes to the right of them; without
// it, the widgets share the width.
QWidget *hbox(std::initializer_list<QWidget *> widgets, bool stretch = false)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    // A nested layout brings its own margins; without this the row would be indented against the
    // plain fields above and below it.
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget *x : widgets)
        l->addWidget(x);
    if (stretch)
        l->addStretch();
    return w;
}

// The parent may be null. The form then belongs to nobody and has to be added to another layout,
// which also gives its fields their parent; the TruTops and active mask pages use it this way.
QFormLayout *form(QWidget *parent)
{
    auto *f = new QFormLayout(parent);
    // The default policy depends on the platform style and can leave fields at their size hint.
    // Set here, so long paths get the full width everywhere.
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return f;
}

// The position is the value: UebernehmenClick() saves the index of the chosen entry,
// PrgListClick() selects by it, and 3 is the default for a new machine. Inserting or reordering
// entries would change the meaning of machines already saved. The box for external programs shares
// the list.
const QStringList kShowModes = {QStringLiteral("Verstecken"), QStringLiteral("Normal anzeigen"),
                                QStringLiteral("Minimieren"), QStringLiteral("Maximieren")};

} // namespace

// Creates a path field with a folder icon inside its right edge. A click hands the field itself to
// chooseFolder(), so one method serves every folder field and no separate button member is needed.
// The path can still be typed by hand.
QLineEdit *TfrmConfig::folderEdit(const QString &name, const QString &hint)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    QAction *a = e->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    a->setToolTip(hint);
    // The dialog is the context object, so the connection counts as one to the dialog and is
    // dropped when the dialog goes.
    connect(a, &QAction::triggered, this, [this, e] { chooseFolder(e); });
    return e;
}

// Like folderEdit(), but the flag decides between two pickers: chooseProgram() for programs,
// chooseFile() for other files such as templates. The icon is the first action of the field, which
// buildExtPage() relies on when it swaps the handler.
QLineEdit *TfrmConfig::fileEdit(const QString &name, const QString &hint, bool program)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    QAction *a = e->addAction(style()->standardIcon(QStyle::SP_FileIcon), QLineEdit::TrailingPosition);
    a->setToolTip(hint);
    if (program)
        connect(a, &QAction::triggered, this, [this, e] { chooseProgram(e); });
    else
        connect(a, &QAction::triggered, this, [this, e] { chooseFile(e); });
    return e;
}

// Creates the section list, the pages and the two buttons before any outer layout, then nests the
// layouts from the inside out. It must run once per dialog: a second run would replace the member
// pointers while the first set of widgets still exists.
void TfrmConfig::buildUi()
{
    ListBoxSection = named(new QListWidget(this), "ListBoxSection");
    // Three leading blanks indent the sub-pages, and some texts differ from the captions: the row
    // "   Trumpf TruTops" goes with the caption "TruTops". A row can therefore be matched to its
    // page by number, not by text.
    const QStringList entries = {
        QStringLiteral("Allgemein"),         QStringLiteral("Datenbank"),
        QStringLiteral("Persönliche Daten"), QStringLiteral("Externe Programme"),
        QStringLiteral("   AutoVue"),        QStringLiteral("NC Programme"),
        QStringLiteral("   Trumpf TruTops"), QStringLiteral("   Trumpf Boost"),
        QStringLiteral("   Wicam"),          QStringLiteral("   CNC Steuerung"),
        QStringLiteral("Inventor"),          QStringLiteral("Externe Datenbank"),
        QStringLiteral("Aktive Maske"),
    };
    ListBoxSection->addItems(entries);
    ListBoxSection->setFixedWidth(180);

    SectionCaption = named(new QLabel(this), "SectionCaption");
    QFont bold = SectionCaption->font();
    bold.setBold(true);
    // Scales the font in use instead of setting a fixed size, so the caption follows the system
    // font: 10 points become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    SectionCaption->setFont(bold);

    cxPageControl = named(new QStackedWidget(this), "cxPageControl");
    // The order must be that of PageCaptions, since the loop below joins the two by index. Each
    // method returns a widget without a parent, which addWidget() then hands to the stack.
    const QList<QWidget *> pages = {
        buildGeneralPage(), buildDatabasePage(), buildPersonalPage(), buildExtPage(),
        buildAutoVuePage(), buildNcPage(),       buildTruTopsPage(),  buildBoostPage(),
        buildWicamPage(),   buildSerialPage(),   buildInventorPage(), buildErpPage(),
        buildActiveMaskPage(),
    };
    for (int i = 0; i < pages.size(); ++i) {
        QWidget *page = pages.at(i);
        // Gives the names "Page_0" to "Page_12". They follow the position, so a page inserted in
        // the middle renames the ones after it.
        page->setObjectName(QStringLiteral("Page_") + QString::number(i));
        // The pages are not windows, so the title is not shown by itself; it carries the caption
        // along with the page. at() needs a caption for each page, so a page added without one
        // would read past the end of the list.
        page->setWindowTitle(PageCaptions.at(i));
        cxPageControl->addWidget(page);
    }

    Okbtn = named(new QPushButton(QStringLiteral("OK"), this), "Okbtn");
    Cancelbtn = named(new QPushButton(QStringLiteral("Abbruch"), this), "Cancelbtn");
    // Enter confirms the dialog; Escape cancels it.
    Okbtn->setDefault(true);
    Okbtn->setAutoDefault(true);
    // In a dialog, an auto-default button takes over the default role while it has the focus.
    // Switched off here so that Cancel does not take that role from OK.
    Cancelbtn->setAutoDefault(false);

    auto *right = new QVBoxLayout;
    right->addWidget(SectionCaption);
    // The stretch of 1 gives spare height to the pages, while the caption above keeps its own
    // height.
    right->addWidget(cxPageControl, 1);
    auto *top = new QHBoxLayout;
    top->addWidget(ListBoxSection);
    // Together with the fixed width of the list, this sends extra width to the page side when the
    // dialog grows.
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Okbtn);
    buttons->addWidget(Cancelbtn);
    // Created with the dialog as parent, this layout becomes the dialog's own and brings the
    // nested ones with it. Before this step they are not attached to any widget.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    // Just the starting size; the user can still resize, and pages that do not fit scroll.
    resize(1060, 760);
}

// Arranges the groups in a grid of two columns: paths across the top, appearance beside modules,
// options beside the tree setting, and the converters across the bottom. The fields start with
// design values or empty, and the load sets them later.
QWidget *TfrmConfig::buildGeneralPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    auto *paths = new QGroupBox(QStringLiteral("Pfade"));
    auto *pf = form(paths);
    ZKMaskenPfad = folderEdit(QStringLiteral("ZKMaskenPfad"), QStringLiteral("Maskenpfad auswählen"));
    AutoCADSHX = folderEdit(QStringLiteral("AutoCADSHX"), QStringLiteral("DWG Fontpfad auswählen"));
    ReportsPfad = folderEdit(QStringLiteral("ReportsPfad"), QStringLiteral("Reportspfad auswählen"));
    pf->addRow(QStringLiteral("Maskenpfad:"), ZKMaskenPfad);
    pf->addRow(QStringLiteral("DWG Fontpfad:"), AutoCADSHX);
    pf->addRow(QStringLiteral("Reportspfad:"), ReportsPfad);
    grid->addWidget(paths, 0, 0, 1, 2);

    auto *look = new QGroupBox(QStringLiteral("Darstellung"));
    auto *lf = form(look);
    cbBarStyle = combo(this, "cbBarStyle", {QStringLiteral("Normal"), QStringLiteral("Flach"), QStringLiteral("Ultraflach"),
                                            QStringLiteral("XP"), QStringLiteral("Office"), QStringLiteral("Skin")});
    cbLargeIcons = check(this, "cbLargeIcons", QStringLiteral("große Icons"));
    cbNativeStyle = check(this, "cbNativeStyle", QStringLiteral("nativer Stil"));
    cbScrollbars = combo(this, "cbScrollbars", {QStringLiteral("Startdard"), QStringLiteral("Touch"),
                                                QStringLiteral("Klassik"), QStringLiteral("Hybrid")});
    // Stays empty here; the placeholder shows as long as no entry is selected.
    cbSkins = named(new QComboBox(this), "cbSkins");
    cbSkins->setPlaceholderText(QStringLiteral("Zalkor Stil"));
    cbFeldHervorheben = check(this, "cbFeldHervorheben", QStringLiteral("Schrift hervorheben"));
    cbFeldColor = named(new ColorBox(this), "cbFeldColor");
    cbGridEvenColor = named(new ColorBox(this), "cbGridEvenColor");
    cbFocusColor = named(new ColorBox(this), "cbFocusColor");
    // This box joins no layout. Left visible, it would appear in the top left corner of the
    // dialog, over other widgets. It is still created, so the member points to a real widget.
    cbFocusColor->setVisible(false);
    lf->addRow(QStringLiteral("Menüstile:"), hbox({cbBarStyle, cbLargeIcons, cbNativeStyle}));
    lf->addRow(QStringLiteral("Bildlaufleisten:"), cbScrollbars);
    lf->addRow(QStringLiteral("Programmdesign:"), cbSkins);
    lf->addRow(QStringLiteral("Feld Hintergrund:"), hbox({cbFeldColor, cbFeldHervorheben}));
    lf->addRow(QStringLiteral("Browser Zeilenfarbe:"), cbGridEvenColor);
    grid->addWidget(look, 1, 0);

    auto *modules = new QGroupBox(QStringLiteral("Module"));
    auto *ml = new QVBoxLayout(modules);
    cbNCPrgModul = check(this, "cbNCPrgModul", QStringLiteral("NC-Programm Modul"));
    cbDNCModul = check(this, "cbDNCModul", QStringLiteral("DNC Option Modul"));
    cbSolidworksModul = check(this, "cbSolidworksModul", QStringLiteral("Solidworks Modul"));
    cbInventorModul = check(this, "cbInventorModul", QStringLiteral("Autodesk Inventor Modul"));
    cbSolidEdgeModul = check(this, "cbSolidEdgeModul", QStringLiteral("Solid Edge Modul"));
    cbTCBoostModul = check(this, "cbTCBoostModul", QStringLiteral("Trumpf Boost"));
    cbQuorERPModul = check(this, "cbQuorERPModul", QStringLiteral("QuorERP Modul"));
    cbTruTops = check(this, "cbTruTops", QStringLiteral("Trumpf TruTops "));
    cbWicam = check(this, "cbWicam", QStringLiteral("Wicam"));
    for (QWidget *w : {cbNCPrgModul, cbDNCModul, cbSolidworksModul, cbInventorModul, cbSolidEdgeModul,
                       cbTCBoostModul, cbQuorERPModul, cbTruTops, cbWicam})
        ml->addWidget(w);
    ml->addStretch();
    grid->addWidget(modules, 1, 1);

    auto *options = new QGroupBox(QStringLiteral("Optionen"));
    auto *of = new QGridLayout(options);
    DwgView2002 = check(this, "DwgView2002", QStringLiteral("DwgViewer > 2002"));
    cbUseMakroOption = check(this, "cbUseMakroOption", QStringLiteral("Makros aktivieren"));
    cbDBPartialLoad = check(this, "cbDBPartialLoad", QStringLiteral("Datensätze Zwischenspeichern"));
    cbDWGPreviewBlack = check(this, "cbDWGPreviewBlack", QStringLiteral("Vorschau Hintergrund schwarz"));
    cbPreviewOnEditDisabled = check(this, "cbPreviewOnEditDisabled", QStringLiteral("Vorschau beim Editieren deaktivieren"));
    cbShowCheckBoxes = check(this, "cbShowCheckBoxes", QStringLiteral("Auswahlbox zum Markieren im Browser"));
    FastDWG = check(this, "FastDWG", QStringLiteral("DWG Schnellanzeige"));
    cbSQLNew = check(this, "cbSQLNew", QStringLiteral("\"SQL neu setzten\" aktiviert im Suchdialog"));
    cbAutoComplete = check(this, "cbAutoComplete", QStringLiteral("Autovervollständigung"));
    // Starts at 300 and moves in steps of 10. The steps apply to the arrows and the wheel; a value
    // such as 305 can still be typed.
    speAutoCompleteLines = spin(this, "speAutoCompleteLines", 10, 100000, 10, 300);
    // The lower limit of 500 also holds for loaded values: a stored 200 would show, and then be
    // read back, as 500.
    speInfoInterval = spin(this, "speInfoInterval", 500, 100000, 10, 2000);
    speInfoInterval->setSuffix(QStringLiteral(" ms"));
    speChatLineCount = spin(this, "speChatLineCount", 0, 1000000, 10, 1000);
    int r = 0;
    // A range-for over a braced list needs one element type for the whole list. The casts settle
    // it as QWidget, so a widget of another class can be added without breaking the deduction.
    for (QWidget *w : {static_cast<QWidget *>(DwgView2002), static_cast<QWidget *>(FastDWG),
                       static_cast<QWidget *>(cbDWGPreviewBlack), static_cast<QWidget *>(cbPreviewOnEditDisabled),
                       static_cast<QWidget *>(cbUseMakroOption), static_cast<QWidget *>(cbDBPartialLoad),
                       static_cast<QWidget *>(cbShowCheckBoxes), static_cast<QWidget *>(cbSQLNew)})
        of->addWidget(w, r++, 0, 1, 2);
    // The eight boxes above used rows 0 to 7, so this pair shares row 8. The counter moves on only
    // with the second widget of a pair, which puts the two rows that follow at 9 and 10.
    of->addWidget(cbAutoComplete, r, 0);
    of->addWidget(speAutoCompleteLines, r++, 1);
    of->addWidget(new QLabel(QStringLiteral("Info Anzeigedauer:")), r, 0);
    of->addWidget(speInfoInterval, r++, 1);
    of->addWidget(new QLabel(QStringLiteral("Chatverlauf Zeilen:")), r, 0);
    of->addWidget(speChatLineCount, r++, 1);
    grid->addWidget(options, 2, 0);

    rgTreelist = named(new RadioGroup(QStringLiteral("Datei Baumstruktur"),
                                      {QStringLiteral("nicht aufklappen"), QStringLiteral("nur der erster Knoten"),
                                       QStringLiteral("alle Knoten")}, this), "rgTreelist");
    rgTreelist->setItemIndex(1); // the design value; the load sets the stored one
    // The tree setting shares its grid row with the much taller options group. The wrapper with a
    // stretch below keeps it at its own height at the top instead of being drawn out to the full
    // row.
    auto *treeBox = new QWidget;
    auto *tl = new QVBoxLayout(treeBox);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(rgTreelist);
    tl->addStretch();
    grid->addWidget(treeBox, 2, 1);

    // Outside programs that turn drawings into DXF and back; %1 is the
    // input file, %2 the output file (both added at the end when missing).
    auto *converters = new QGroupBox(QStringLiteral("DWG Umwandlung"));
    auto *cf = form(converters);
    // Builds the three command line fields. They share one tooltip, while the placeholder tells
    // what an empty field means, which differs: reading falls back to a supplied program, while
    // for writing nothing is produced.
    const auto command = [this](const char *name, const QString &placeholder) {
        auto *field = named(new QLineEdit(this), name);
        field->setPlaceholderText(placeholder);
        // No arg() is applied to this text, so %1 and %2 reach the user literally.
        field->setToolTip(QStringLiteral("Befehlszeile: %1 steht für die Eingabedatei, %2 für die Ausgabedatei."));
        return field;
    };
    DWGLesen = command("DWGLesen", QStringLiteral("leer: mitgeliefertes Programm (node dwg2dxf.mjs %1 %2)"));
    DWGSchreiben = command("DWGSchreiben", QStringLiteral("leer: Zalkor schreibt keine DWG-Dateien"));
    DWFSchreiben = command("DWFSchreiben", QStringLiteral("leer: Zalkor schreibt keine DWF-Dateien"));
    cf->addRow(QStringLiteral("DWG lesen:"), DWGLesen);
    cf->addRow(QStringLiteral("DWG schreiben:"), DWGSchreiben);
    cf->addRow(QStringLiteral("DWF schreiben:"), DWFSchreiben);
    grid->addWidget(converters, 3, 0, 1, 2);
    // Row 4 holds nothing and takes the spare height, so the groups stay together at the top.
    grid->setRowStretch(4, 1);
    return scrolled(page);
}

// Collects the database user, the path and the connection values. Several row labels are kept in
// members besides their fields, because hiding a field in a form row leaves a separately added
// label standing; code that changes such a row has to handle both.
QWidget *TfrmConfig::buildDatabasePage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *top = new QGroupBox(QStringLiteral("Datenbank"));
    auto *tf = form(top);
    // The limit of 12 applies to loaded text too: "ADMINISTRATOR" has 13 letters and would be
    // shown, and read back, without its last one.
    edDBUser = upperEdit(this, "edDBUser", 12);
    beDBPfad = folderEdit(QStringLiteral("beDBPfad"), QStringLiteral("Datenbankpfad auswählen"));
    tf->addRow(QStringLiteral("Datenbankbenutzer:"), edDBUser);
    tf->addRow(QStringLiteral("Datenbankpfad:"), beDBPfad);
    v->addWidget(top);

    auto *conn = new QGroupBox(QStringLiteral("Verbindung"));
    auto *cf = form(conn);
    cbDBLocal = named(new QRadioButton(QStringLiteral("Local"), this), "cbDBLocal");
    cbDBServer = named(new QRadioButton(QStringLiteral("Server"), this), "cbDBServer");
    // Radio buttons exclude each other when they have the same parent. hbox() makes its container
    // the parent of both, so choosing one clears the other; put into separate containers, they
    // would need a button group.
    cf->addRow(QString(), hbox({cbDBLocal, cbDBServer}, true));
    rbServerProtokoll = named(new RadioGroup(QStringLiteral(" Verbindungstyp "),
                                             {QStringLiteral("TCP/IP"), QStringLiteral("NamedPIPE"),
                                              QStringLiteral("Shared Memory  ")}, this, 3), "rbServerProtokoll");
    lbProtokoll = named(new QLabel(QStringLiteral("Protokoll:"), this), "lbProtokoll");
    cf->addRow(lbProtokoll, rbServerProtokoll);
    // The three name boxes start empty but editable, so a name can be typed without a scan.
    cbNXDBServerName = combo(this, "cbNXDBServerName", {}, true);
    btnServerScan = named(new QPushButton(QStringLiteral("Scan Server"), this), "btnServerScan");
    lbNXDBServerName = new QLabel(QStringLiteral("Servername:"), this);
    cf->addRow(lbNXDBServerName, hbox({cbNXDBServerName, btnServerScan}));
    cbNXDBAlias = combo(this, "cbNXDBAlias", {}, true);
    btnScanAlias = named(new QPushButton(QStringLiteral("Scan Alias"), this), "btnScanAlias");
    lbNXDBAlias = new QLabel(QStringLiteral("DB Alias:"), this);
    cf->addRow(lbNXDBAlias, hbox({cbNXDBAlias, btnScanAlias}));
    cbNXDBBackupAlias = combo(this, "cbNXDBBackupAlias", {}, true);
    lbNXDBBackupAlias = new QLabel(QStringLiteral("DB Backup Alias:"), this);
    cf->addRow(lbNXDBBackupAlias, cbNXDBBackupAlias);
    // Lets the boxes take the free width of their row, so that the scan buttons beside them stay
    // at their natural size.
    for (QComboBox *c : {cbNXDBServerName, cbNXDBAlias, cbNXDBBackupAlias})
        c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Zero is allowed for the server and SQL timeouts, while the scan timeout starts at 100, so a
    // stored 0 there becomes 100.
    spNXServerTimeout = spin(this, "spNXServerTimeout", 0, 3600000, 100, 6000);
    spNXSQLTimeout = spin(this, "spNXSQLTimeout", 0, 3600000, 100, 3000);
    spNXScanTimeout = spin(this, "spNXScanTimeout", 100, 60000, 100, 1000);
    // The suffix is display only: value() still gives the plain number.
    for (QSpinBox *s : {spNXServerTimeout, spNXSQLTimeout, spNXScanTimeout})
        s->setSuffix(QStringLiteral(" ms"));
    cf->addRow(QStringLiteral("Server Timeout:"), spNXServerTimeout);
    cf->addRow(QStringLiteral("SQL Timeout:"), spNXSQLTimeout);
    cf->addRow(QStringLiteral("Scan Timeout ms:"), spNXScanTimeout);
    edNXUserlogin = edit(this, "edNXUserlogin");
    edNXUserPassword = edit(this, "edNXUserPassword");
    // Masks the display; text() still returns the characters entered.
    edNXUserPassword->setEchoMode(QLineEdit::Password);
    lbNXUserlogin = new QLabel(QStringLiteral("Login:"), this);
    lbNXUserPassword = new QLabel(QStringLiteral("Passwort:"), this);
    cf->addRow(lbNXUserlogin, edNXUserlogin);
    cf->addRow(lbNXUserPassword, edNXUserPassword);
    v->addWidget(conn);
    v->addStretch();
    return scrolled(page);
}

// Pairs the personal fields with labels and macro names, then adds three tables for saved
// configurations, chat history and search history. The tables get no model here, so they stay
// empty until one is set.
QWidget *TfrmConfig::buildPersonalPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *person = new QGroupBox(QStringLiteral("Persönliche Daten"));
    auto *pf = form(person);
    edUserName = edit(this, "edUserName");
    edUsernameKurz = edit(this, "edUsernameKurz");
    edUserPosition = edit(this, "edUserPosition");
    edUserEmail = edit(this, "edUserEmail");
    edUserTelefon = edit(this, "edUserTelefon");
    edUserFAX = edit(this, "edUserFAX");
    const QList<QPair<QLineEdit *, QString>> rows = {
        {edUserName, QStringLiteral("Name:")},         {edUsernameKurz, QStringLiteral("Kürzel:")},
        {edUserPosition, QStringLiteral("Position:")}, {edUserEmail, QStringLiteral("E-Mail:")},
        {edUserTelefon, QStringLiteral("Telefon:")},   {edUserFAX, QStringLiteral("Fax:")},
    };
    // Runs parallel to rows above: entry 1, "%USERKURZ", becomes the tooltip of the "Kürzel:"
    // field. A field added to rows needs its macro at the same index, or at() below goes past the
    // end.
    const QStringList macros = {QStringLiteral("%USERNAME"), QStringLiteral("%USERKURZ"), QStringLiteral("%USERPOSITION"),
                                QStringLiteral("%USEREMAIL"), QStringLiteral("%USERTELEFON"), QStringLiteral("%USERFAX")};
    for (int i = 0; i < rows.size(); ++i) {
        rows.at(i).first->setToolTip(macros.at(i));
        pf->addRow(rows.at(i).second, rows.at(i).first);
    }
    cbSaveSearch = check(this, "cbSaveSearch", QStringLiteral("Suche speichern"));
    pf->addRow(QString(), cbSaveSearch);
    v->addWidget(person);

    // Makes a table that shows data without in-place editing. The last column fills the leftover
    // width, so no empty strip remains at the right.
    auto grid = [this](const char *name) {
        auto *t = named(new QTableView(this), name);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->horizontalHeader()->setStretchLastSection(true);
        // Three tables share this page with the personal data. The minimum keeps each of them at a
        // usable height and lets the page scroll instead of squeezing them.
        t->setMinimumHeight(110);
        return t;
    };
    cxGridZKConfig = grid("cxGridZKConfig");
    cxGridZKChat = grid("cxGridZKChat");
    cxGridZKSQL = grid("cxGridZKSQL");
    btnSuchhistorie = named(new QPushButton(QStringLiteral("Verlauf leeren"), this), "btnSuchhistorie");
    btnChatverlauf = named(new QPushButton(QStringLiteral("Verlauf leeren"), this), "btnChatverlauf");

    // The layout made for this box belongs to the box, so no pointer to it is kept.
    auto *cfg = new QGroupBox(QStringLiteral("Gespeicherte Konfigurationen"));
    (new QVBoxLayout(cfg))->addWidget(cxGridZKConfig);
    auto *chat = new QGroupBox(QStringLiteral("Chatverlauf"));
    auto *cl = new QVBoxLayout(chat);
    cl->addWidget(cxGridZKChat);
    // The alignment keeps the button at its own width; without it the layout would stretch it
    // across the whole box.
    cl->addWidget(btnChatverlauf, 0, Qt::AlignRight);
    auto *sql = new QGroupBox(QStringLiteral("Suchhistorie"));
    auto *sl = new QVBoxLayout(sql);
    sl->addWidget(cxGridZKSQL);
    sl->addWidget(btnSuchhistorie, 0, Qt::AlignRight);
    v->addWidget(cfg);
    v->addWidget(chat);
    v->addWidget(sql);
    return scrolled(page);
}

// The extension list stands on the left; the fields for the chosen extension stand on the right,
// split over two tabs. Below them are the buttons for applying and for default values. The page is
// returned without a scroll area, so its content has to fit the dialog.
QWidget *TfrmConfig::buildExtPage()
{
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    PrgExtBox = named(new ReorderList(this), "PrgExtBox");
    PrgExtBox->setFixedWidth(130);
    h->addWidget(PrgExtBox);

    auto *right = new QVBoxLayout;
    auto *head = new QGridLayout;
    // In capitals like NCPrgExt on the NC page, whose text is used to look up an extension entry
    // when a new machine has no program.
    PrgExt = upperEdit(this, "PrgExt");
    BtnFindExt = named(new QPushButton(this), "BtnFindExt");
    BtnFindExt->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BtnFindExt->setToolTip(QStringLiteral("Standardprogramm des Systems suchen"));
    PrgExtDesc = named(new QLabel(this), "PrgExtDesc");
    PrgIco = named(new QLabel(this), "PrgIco");
    // Fixed, so the columns beside it do not move when an icon is set or removed. In the grid
    // below it spans two rows, beside the extension and its description.
    PrgIco->setFixedSize(36, 36);
    CADExt = upperEdit(this, "CADExt");
    head->addWidget(new QLabel(QStringLiteral("Dateierweiterung:")), 0, 0);
    head->addWidget(PrgExt, 0, 1);
    head->addWidget(BtnFindExt, 0, 2);
    head->addWidget(PrgIco, 0, 3, 2, 1);
    head->addWidget(PrgExtDesc, 1, 1, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("Primäre Erweiterung:")), 2, 0);
    head->addWidget(CADExt, 2, 1);
    head->setColumnStretch(1, 1);
    right->addLayout(head);

    PrgPages = named(new QTabWidget(this), "PrgPages");
    auto *s1 = new QWidget;
    auto *f1 = form(s1);
    edPrgFilename = fileEdit(QStringLiteral("edPrgFilename"), QStringLiteral("Programm auswählen:"), true);
    edPrgTemplates = fileEdit(QStringLiteral("edPrgTemplates"), QStringLiteral("Dateivorlage auswählen"), false);
    // fileEdit() has already tied the icon to chooseFile(). That link must go first, or one click
    // would run both handlers. It can be found by receiver because the lambda was connected with
    // the dialog as context. constFirst() has to be the picker icon, so further actions may only
    // be added after it.
    disconnect(edPrgTemplates->actions().constFirst(), nullptr, this, nullptr);
    connect(edPrgTemplates->actions().constFirst(), &QAction::triggered, this, &TfrmConfig::edPrgTemplatesButtonClick);
    edPrgFilePath = folderEdit(QStringLiteral("edPrgFilePath"), QStringLiteral("Ablageorder auswählen:"));
    f1->addRow(QStringLiteral("Programm:"), edPrgFilename);
    f1->addRow(QStringLiteral("Dateivorlage:"), edPrgTemplates);
    f1->addRow(QStringLiteral("Datei Pfad:"), edPrgFilePath);

    auto *viewer = new QGroupBox(QStringLiteral("Viewer: "));
    auto *vg = new QGridLayout(viewer);
    // These buttons are created without a parent; adding them to the grid of the viewer box below
    // gives them one.
    rbUseIntern = named(new QRadioButton(QStringLiteral("Intern")), "rbUseIntern");
    rbUseAutoVue = named(new QRadioButton(QStringLiteral("AutoVue")), "rbUseAutoVue");
    rbNoViewer = named(new QRadioButton(QStringLiteral("deaktiviert")), "rbNoViewer");
    rbNothing = named(new QRadioButton(QStringLiteral("kein Viewer")), "rbNothing");
    rbUseShellView = named(new QRadioButton(QStringLiteral("ShellView")), "rbUseShellView");
    rbAsciiFormat = named(new QRadioButton(QStringLiteral("Ascii")), "rbAsciiFormat");
    // Makes the six choices exclusive and numbers them. The ids follow the order in the loop, from
    // 0 for rbUseIntern to 5 for rbAsciiFormat, so code that works with ids depends on that order.
    ViewerGroup = new QButtonGroup(this);
    int i = 0;
    for (QRadioButton *rb : {rbUseIntern, rbUseAutoVue, rbNoViewer, rbNothing, rbUseShellView, rbAsciiFormat}) {
        ViewerGroup->addButton(rb, i);
        // Three to a row: rbUseShellView has id 4 and lands in row 1, column 1.
        vg->addWidget(rb, i / 3, i % 3);
        ++i;
    }
    UseShell = check(this, "UseShell", QStringLiteral("Shellbrowser"));
    // The six buttons fill rows 0 and 1, so this goes into row 2. It is not part of the group and
    // can be combined with any of the viewers.
    vg->addWidget(UseShell, 2, 0);
    f1->addRow(viewer);

    auto *opts = new QGroupBox(QStringLiteral("Optionen"));
    auto *og = new QGridLayout(opts);
    PrgChangeWin = check(this, "PrgChangeWin", QStringLiteral("Automatisch Fensterwechsel"));
    PrgClose = check(this, "PrgClose", QStringLiteral("Programm beenden beim schließen"));
    PrgOpenOnes = check(this, "PrgOpenOnes", QStringLiteral("Programm nur 1x öffnen"));
    PrgDragDrop = check(this, "PrgDragDrop", QStringLiteral("Drag´n Drop Dateiname übernehmen"));
    PrgZoomExt = check(this, "PrgZoomExt", QStringLiteral("immer Zoom Grenzen anzeigen"));
    PrgAlwaysOn = check(this, "PrgAlwaysOn", QStringLiteral("Erweiterung immer anzeigen"));
    PrgZKMinimize = check(this, "PrgZKMinimize", QStringLiteral("Zalkor minimieren "));
    i = 0;
    for (QCheckBox *c : {PrgChangeWin, PrgClose, PrgOpenOnes, PrgDragDrop, PrgZoomExt, PrgAlwaysOn, PrgZKMinimize}) {
        // Two to a row: seven boxes fill rows 0 to 3, the last one alone in row 3, which is why
        // the start mode below uses row 4.
        og->addWidget(c, i / 2, i % 2);
        ++i;
    }
    PrgShow = combo(this, "PrgShow", kShowModes);
    og->addWidget(new QLabel(QStringLiteral("Beim start:")), 4, 0, Qt::AlignRight);
    og->addWidget(PrgShow, 4, 1);
    f1->addRow(opts);
    PrgPages->addTab(s1, QStringLiteral("Seite1"));

    auto *s2 = new QWidget;
    auto *f2 = form(s2);
    // The DDE fields are plain edits, not upper-case ones, so service names and commands keep the
    // spelling they were given.
    PrgDDEService = edit(this, "PrgDDEService");
    PrgDDETopic = edit(this, "PrgDDETopic");
    PrgDDETitel = edit(this, "PrgDDETitel");
    PrgDDEItem = edit(this, "PrgDDEItem");
    PrgDDEOpen = edit(this, "PrgDDEOpen");
    PrgDDENew = edit(this, "PrgDDENew");
    PrgDDEQuit = edit(this, "PrgDDEQuit");
    PrgDDEInsert = edit(this, "PrgDDEInsert");
    PrgDDESave = edit(this, "PrgDDESave");
    PrgDDEPrint = edit(this, "PrgDDEPrint");
    PrgDDEUtil = edit(this, "PrgDDEUtil");
    f2->addRow(QStringLiteral("DDE-Service:"), PrgDDEService);
    f2->addRow(QStringLiteral("DDE-Topic:"), PrgDDETopic);
    f2->addRow(QStringLiteral("DDE-Titel:"), PrgDDETitel);
    f2->addRow(QStringLiteral("DDE-Item:"), PrgDDEItem);
    f2->addRow(QStringLiteral("Öffnen:"), PrgDDEOpen);
    f2->addRow(QStringLiteral("Neu:"), PrgDDENew);
    f2->addRow(QStringLiteral("Schliessen:"), PrgDDEQuit);
    f2->addRow(QStringLiteral("Einfügen:"), PrgDDEInsert);
    f2->addRow(QStringLiteral("Speichern:"), PrgDDESave);
    f2->addRow(QStringLiteral("Drucken:"), PrgDDEPrint);
    f2->addRow(QStringLiteral("DDE-Util:"), PrgDDEUtil);
    PrgDDEReturn = check(this, "PrgDDEReturn", QStringLiteral("CR am Befehlsende"));
    PrgDDEEsc = check(this, "PrgDDEEsc", QStringLiteral("ESC am Befehlsanfang"));
    f2->addRow(QString(), hbox({PrgDDEReturn, PrgDDEEsc}, true));
    // Limited to 1 to 20, so a wait of zero cannot be entered. The unit is a label beside the box
    // here, not a suffix inside it.
    PrgDDEWait = spin(this, "PrgDDEWait", 1, 20, 1, 4);
    f2->addRow(QStringLiteral("DDE-Wartezyklus:"), hbox({PrgDDEWait, new QLabel(QStringLiteral("sec"))}, true));
    PrgPages->addTab(s2, QStringLiteral("Seite2"));
    right->addWidget(PrgPages, 1);

    btnExtUebernehmen = named(new QPushButton(QStringLiteral("Übernehmen"), this), "btnExtUebernehmen");
    btnDefaultValue = named(new QPushButton(this), "btnDefaultValue");
    btnDefaultValue->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnDefaultValue->setToolTip(QStringLiteral("Standardwerte einsetzen"));
    auto *bl = new QHBoxLayout;
    bl->addWidget(btnDefaultValue);
    bl->addStretch();
    bl->addWidget(btnExtUebernehmen);
    right->addLayout(bl);
    // Sends spare width to the fields; the extension list keeps its fixed 130.
    h->addLayout(right, 1);
    return page;
}

// Holds one program path. The stretch keeps the box at the top, and with so little content no
// scroll area is needed.
QWidget *TfrmConfig::buildAutoVuePage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("AutoVue"));
    auto *f = form(box);
    AutoVueFilename = fileEdit(QStringLiteral("AutoVueFilename"), QStringLiteral("AutoVue auswählen"), true);
    f->addRow(QStringLiteral("Programm:"), AutoVueFilename);
    v->addWidget(box);
    v->addStretch();
    return page;
}

// Builds the list of NC machines and the fields of the chosen one. PrgListClick() fills these
// fields and UebernehmenClick() reads them back into a record, so a new machine field has to be
// added in both places besides here; otherwise it would be shown but not saved, or saved but not
// shown.
QWidget *TfrmConfig::buildNcPage()
{
    auto *page = new QWidget;
    auto *h = new QHBoxLayout(page);
    // Rows can be moved here, and PrgListMoved() saves the new order at once.
    PrgList = named(new ReorderList(this), "PrgList");
    PrgList->setFixedWidth(150);
    h->addWidget(PrgList);

    auto *right = new QVBoxLayout;
    auto *machine = new QGroupBox(QStringLiteral("NC-Maschine"));
    auto *f = form(machine);
    // The name is shown in capitals even when the list has it otherwise: "Laser1" appears as
    // "LASER1". Applying still finds that row, since the search ignores case, and saves under the
    // list's spelling.
    CNCEdit = upperEdit(this, "CNCEdit");
    NCPrg = fileEdit(QStringLiteral("NCPrg"), QStringLiteral("NC-Programm auswählen"), true);
    NCStartDir = folderEdit(QStringLiteral("NCStartDir"), QStringLiteral("Ordner auswählen"));
    NCVorlage = fileEdit(QStringLiteral("NCVorlage"), QStringLiteral("Dateivorlage auswählen"), false);
    f->addRow(QStringLiteral("CNC-Maschine:"), CNCEdit);
    f->addRow(QStringLiteral("NC-Programm:"), NCPrg);
    f->addRow(QStringLiteral("ausführen in:"), NCStartDir);
    f->addRow(QStringLiteral("NC-Dateivorlage:"), NCVorlage);
    auto *exts = new QGroupBox(QStringLiteral("Dateierweiterung:"));
    auto *ef = new QHBoxLayout(exts);
    // Three extensions per machine. The first also serves to find the external program whose
    // settings can be taken over for a new machine.
    NCPrgExt = upperEdit(this, "NCPrgExt");
    NCERPExt = upperEdit(this, "NCERPExt");
    NCLstExt = upperEdit(this, "NCLstExt");
    ef->addWidget(new QLabel(QStringLiteral("NC-Programm:")));
    ef->addWidget(NCPrgExt);
    ef->addWidget(new QLabel(QStringLiteral("CNC-Programm:")));
    ef->addWidget(NCERPExt);
    ef->addWidget(new QLabel(QStringLiteral("Einrichteplan:")));
    ef->addWidget(NCLstExt);
    f->addRow(exts);
    NCProgPfad = folderEdit(QStringLiteral("NCProgPfad"), QStringLiteral("Ordner auswählen"));
    f->addRow(QStringLiteral("NC-Programmpfad:"), NCProgPfad);
    NCAutoPfad = check(this, "NCAutoPfad", QStringLiteral("Programmpfad automatisch anlegen"));
    cbNCCopyCad = check(this, "cbNCCopyCad", QStringLiteral("Beim Start, CAD Zeichnung kopieren"));
    cbNCWarning = check(this, "cbNCWarning", QStringLiteral("Warnung bei Programmstart erzeugen"));
    f->addRow(QString(), NCAutoPfad);
    f->addRow(QString(), cbNCCopyCad);
    f->addRow(QString(), cbNCWarning);
    // Filled from the same list as PrgShow, so both boxes use the same numbers. PrgListClick()
    // checks a stored number against the item count before selecting it.
    PrgShowStart = combo(this, "PrgShowStart", kShowModes);
    f->addRow(QStringLiteral("NC-Fenster beim start:"), PrgShowStart);
    right->addWidget(machine);

    auto *dde = new QGroupBox(QStringLiteral("DDE"));
    auto *df = form(dde);
    NCDDEService = edit(this, "NCDDEService");
    NCDDETopic = edit(this, "NCDDETopic");
    NCDDETitel = edit(this, "NCDDETitel");
    NCDDEItem = edit(this, "NCDDEItem");
    NCDDEOpen = edit(this, "NCDDEOpen");
    NCDDEInsert = edit(this, "NCDDEInsert");
    NCDDENew = edit(this, "NCDDENew");
    df->addRow(QStringLiteral("DDE-Service:"), NCDDEService);
    df->addRow(QStringLiteral("DDE-Topic:"), NCDDETopic);
    df->addRow(QStringLiteral("DDE-Titel:"), NCDDETitel);
    df->addRow(QStringLiteral("DDE-Item"), NCDDEItem);
    df->addRow(QStringLiteral("Öffnen:"), NCDDEOpen);
    df->addRow(QStringLiteral("Einfügen:"), NCDDEInsert);
    df->addRow(QStringLiteral("Neu:"), NCDDENew);
    NCDDEReturn = check(this, "NCDDEReturn", QStringLiteral("CR an Befehlsende"));
    NCDDEESC = check(this, "NCDDEESC", QStringLiteral("ESC am Befehlsanfang"));
    df->addRow(QString(), hbox({NCDDEReturn, NCDDEESC}, true));
    right->addWidget(dde);

    Uebernehmen = named(new QPushButton(QStringLiteral("Übernehmen"), this), "Uebernehmen");
    // Starts disabled; this method connects nothing that would enable it.
    Uebernehmen->setEnabled(false);
    // Sits beside the apply button but is not part of a machine: UebernehmenClick() does not read
    // it.
    PrgdiaInterval = spin(this, "PrgdiaInterval", 10, 10000, 10, 250);
    PrgdiaInterval->setSuffix(QStringLiteral(" ms"));
    auto *bl = new QHBoxLayout;
    bl->addWidget(new QLabel(QStringLiteral("Programmdia Interval:")));
    bl->addWidget(PrgdiaInterval);
    bl->addStretch();
    bl->addWidget(Uebernehmen);
    right->addLayout(bl);
    right->addStretch();
    h->addLayout(right, 1);
    return scrolled(page);
}

// The upper group holds settings that apply to TruTops as a whole, the lower one the list of
// machines with the fields of the chosen one. TCMaschListClick() and BtnTCMaschClick() carry the
// machine fields to and from the store and have to be kept in step with this page.
QWidget *TfrmConfig::buildTruTopsPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *general = new QGroupBox(QStringLiteral("TruTops"));
    auto *f = form(general);
    TCDrive = edit(this, "TCDrive");
    TCConverter = fileEdit(QStringLiteral("TCConverter"), QStringLiteral("NC-Programm auswählen"), true);
    // Editable, so a format besides the two offered can be entered.
    TCExt = combo(this, "TCExt", {QStringLiteral("DWG"), QStringLiteral("DXF")}, true);
    TCLayer = edit(this, "TCLayer");
    TCParam = edit(this, "TCParam");
    TCLog = edit(this, "TCLog");
    TCAnzahl = edit(this, "TCAnzahl");
    TCMaterialDB = edit(this, "TCMaterialDB");
    TCMaterialField = edit(this, "TCMaterialField");
    f->addRow(QStringLiteral("Laufwerk"), TCDrive);
    f->addRow(QStringLiteral("GEO Konverter"), TCConverter);
    f->addRow(QStringLiteral("Dateiformat"), TCExt);
    f->addRow(QStringLiteral("Layer"), TCLayer);
    f->addRow(QStringLiteral("Parameter"), TCParam);
    f->addRow(QStringLiteral("Logdatei"), TCLog);
    f->addRow(QStringLiteral("Feld Anzahl"), TCAnzahl);
    f->addRow(QStringLiteral("BL Tabelle"), TCMaterialDB);
    f->addRow(QStringLiteral("BL Suchfeld"), TCMaterialField);
    cbTCMachData = check(this, "cbTCMachData", QStringLiteral("Maschinendaten übergeben"));
    cbTCMatKurz = check(this, "cbTCMatKurz", QStringLiteral("Material Kurzbezeichnung verwenden"));
    cbTCLaengeBreite = check(this, "cbTCLaengeBreite", QStringLiteral("Länge, Breite aus GEO verwenden"));
    f->addRow(QString(), cbTCMachData);
    f->addRow(QString(), cbTCMatKurz);
    f->addRow(QString(), cbTCLaengeBreite);
    v->addWidget(general);

    auto *machines = new QGroupBox(QStringLiteral("Maschinen"));
    auto *mh = new QHBoxLayout(machines);
    TCMaschList = named(new ReorderList(this), "TCMaschList");
    // Moving rows is switched off together with dragging. The click and delete handlers use the
    // row number as an index into the store, so a row moved only on screen would load or remove a
    // different machine.
    TCMaschList->setReorderEnabled(false);
    TCMaschList->setDragEnabled(false);
    TCMaschList->setFixedWidth(150);
    mh->addWidget(TCMaschList);
    // Made without a parent because the group box already has a layout. Its fields get the box as
    // parent when the form is added to that layout further down.
    auto *mf = form(nullptr);
    // Unlike the NC machine name, this one is not turned into capitals; it is kept as typed.
    TCMasch = edit(this, "TCMasch");
    TCTyp = combo(this, "TCTyp", {QStringLiteral("Laser"), QStringLiteral("Stanzen")}, true);
    // Undoes the automatic choice of the first entry, so a machine without a type does not look
    // like a laser.
    TCTyp->setCurrentIndex(-1);
    TCControl = edit(this, "TCControl");
    // This and the next three texts are starting values. They disappear when a machine is loaded,
    // and also when TCMaschListClick() finds no row selected.
    TCControl->setText(QStringLiteral("Sin 840D"));
    TCMaschname = edit(this, "TCMaschname");
    TCMaschname->setText(QStringLiteral("L49"));
    TCControlName = edit(this, "TCControlName");
    TCControlName->setText(QStringLiteral("TruLaser 3030 (L49)"));
    TCMachineType = edit(this, "TCMachineType");
    TCMachineType->setText(QStringLiteral("1"));
    TCGeoDir = folderEdit(QStringLiteral("TCGeoDir"), QStringLiteral("GEO Ordner auswählen"));
    TCGmtDir = folderEdit(QStringLiteral("TCGmtDir"), QStringLiteral("GMT Ordner auswählen"));
    TCJobDir = folderEdit(QStringLiteral("TCJobDir"), QStringLiteral("Job Ordner auswählen"));
    TCLCCDir = folderEdit(QStringLiteral("TCLCCDir"), QStringLiteral("LCC Ordner auswählen"));
    mf->addRow(QStringLiteral("Maschine"), TCMasch);
    mf->addRow(QStringLiteral("Typ"), TCTyp);
    mf->addRow(QStringLiteral("Steuerung"), TCControl);
    mf->addRow(QStringLiteral("Kurzname"), TCMaschname);
    mf->addRow(QStringLiteral("Anzeigename"), TCControlName);
    mf->addRow(QStringLiteral("Maschinentyp"), TCMachineType);
    mf->addRow(QStringLiteral("GEO Pfad"), TCGeoDir);
    mf->addRow(QStringLiteral("GMT Pfad"), TCGmtDir);
    mf->addRow(QStringLiteral("Job Pfad"), TCJobDir);
    mf->addRow(QStringLiteral("LCC Pfad"), TCLCCDir);
    BtnTCMasch = named(new QPushButton(QStringLiteral("Übernehmen"), this), "BtnTCMasch");
    BtnTCMasch->setEnabled(false);
    // Wrapped with a stretch, so the button stays at the left at its own width instead of filling
    // the field column.
    mf->addRow(QString(), hbox({BtnTCMasch}, true));
    mh->addLayout(mf, 1);
    v->addWidget(machines);
    v->addStretch();
    return scrolled(page);
}

// Three groups: the server with its database, the parts import and the orders import. The fields
// come with preset values, which remain until other text is set, so a dialog shown before loading
// already offers a complete example.
QWidget *TfrmConfig::buildBoostPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *server = new QGroupBox(QStringLiteral("Boost Server"));
    auto *sf = form(server);
    TCBoostSQLServer = edit(this, "TCBoostSQLServer");
    // The doubled backslash is C++ notation; the field shows a single one.
    TCBoostSQLServer->setText(QStringLiteral("BOOST\\TRUMPF"));
    TCBoostSQLDataBase = edit(this, "TCBoostSQLDataBase");
    TCBoostSQLDataBase->setText(QStringLiteral("T1000_V01_V001"));
    TCBoostSQLUser = edit(this, "TCBoostSQLUser");
    TCBoostSQLPassword = edit(this, "TCBoostSQLPassword");
    // Hides the characters on screen, as on the database page.
    TCBoostSQLPassword->setEchoMode(QLineEdit::Password);
    TCBoost_UseDatabase = check(this, "TCBoost_UseDatabase", QStringLiteral("Boost Datenbank benutzen"));
    TCBoost_UseDatabase->setChecked(true);
    TCBoostParts_CheckMaterial = check(this, "TCBoostParts_CheckMaterial", QStringLiteral(" Material in der Boost Datenbank prüfen"));
    TCBoostParts_CheckMaterial->setChecked(true);
    sf->addRow(QStringLiteral("SQL Server:"), TCBoostSQLServer);
    sf->addRow(QStringLiteral("Datenbank:"), TCBoostSQLDataBase);
    sf->addRow(QStringLiteral("Benutzer:"), TCBoostSQLUser);
    sf->addRow(QStringLiteral("Passwort:"), TCBoostSQLPassword);
    sf->addRow(QString(), TCBoost_UseDatabase);
    sf->addRow(QString(), TCBoostParts_CheckMaterial);
    v->addWidget(server);

    auto *parts = new QGroupBox(QStringLiteral("Teile"));
    auto *pf = form(parts);
    TCBoostPartsImportPath = folderEdit(QStringLiteral("TCBoostPartsImportPath"), QStringLiteral("Ordner auswählen"));
    // Begins with two backslashes in the field, as network paths do, and ends with one. The file
    // name has its own field below.
    TCBoostPartsImportPath->setText(QStringLiteral("\\\\BOOST\\pps\\masterdata\\import\\"));
    TCBoostPartsImportName = edit(this, "TCBoostPartsImportName");
    TCBoostPartsImportName->setText(QStringLiteral("MasterDataImp.xml"));
    TCBoostPartsServerPath = folderEdit(QStringLiteral("TCBoostPartsServerPath"), QStringLiteral("Ordner auswählen"));
    TCBoostPartsServerPath->setText(QStringLiteral("\\\\BOOST\\c$\\ProgramData\\TRUMPF\\TruTops\\Server\\Archiv\\"));
    pf->addRow(QStringLiteral("XML Importpfad:"), TCBoostPartsImportPath);
    pf->addRow(QStringLiteral("Dateiname:"), TCBoostPartsImportName);
    pf->addRow(QStringLiteral("Teile Serverpfad:"), TCBoostPartsServerPath);
    // Creates a field, stores it in the member, sets its preset and adds its row. The member is
    // passed as a reference to the pointer; passed by value, the new field would reach the form
    // but the member would stay unset. Rows appear in the order of the calls.
    auto field = [this, pf](QLineEdit *&e, const char *name, const QString &label, const QString &value) {
        e = edit(this, name);
        e->setText(value);
        pf->addRow(label, e);
    };
    // The presets in angle brackets are put into the fields as they stand; nothing on this page
    // replaces them.
    field(TCBoostParts_PartNoExt, "TCBoostParts_PartNoExt", QStringLiteral("Teile-Nr. extern"), QStringLiteral("<ArtikelStammNr>"));
    field(TCBoostParts_DrawingNo, "TCBoostParts_DrawingNo", QStringLiteral("Zeichnungs-Nr."), QStringLiteral("<Zeichnungs_Nr>"));
    field(TCBoostParts_Description, "TCBoostParts_Description", QStringLiteral("Bezeichnung"), QStringLiteral("<Bez_Artikel>"));
    field(TCBoostParts_Material, "TCBoostParts_Material", QStringLiteral("Material"), QStringLiteral("<Werkstoff>"));
    field(TCBoostParts_CustomerName, "TCBoostParts_CustomerName", QStringLiteral("Kunde"), QStringLiteral("<Kunde>"));
    field(TCBoostParts_CustomerNo, "TCBoostParts_CustomerNo", QStringLiteral("Kunden Nr."), QStringLiteral("<Kunde>"));
    field(TCBoostParts_Note, "TCBoostParts_Note", QStringLiteral("Bemerkung"), QStringLiteral("<Bemerkung>"));
    field(TCBoostParts_Version, "TCBoostParts_Version", QStringLiteral("Version"), QStringLiteral("<CadIndex:Zustand>"));
    TCBoostParts_PExt = edit(this, "TCBoostParts_PExt");
    // Blocks typing but not setText(), so the order is changed through the icon at the right,
    // whose handler is connected below. That keeps the semicolon-separated form intact.
    TCBoostParts_PExt->setReadOnly(true);
    TCBoostParts_PExt->setText(QStringLiteral(".ipt;.dwg;.dxf;.iam;.stp;.sldprt"));
    // Added directly instead of through fileEdit() or folderEdit(), because the click opens
    // neither of their pickers.
    QAction *order = TCBoostParts_PExt->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                                  QLineEdit::TrailingPosition);
    order->setToolTip(QStringLiteral("Reihenfolge Dateierweiterung"));
    connect(order, &QAction::triggered, this, &TfrmConfig::TCBoostParts_PExtRightButtonClick);
    pf->addRow(QStringLiteral("Ext. Reihenfolge"), TCBoostParts_PExt);
    // Comes after the extension order because form rows follow the order of the calls. It is the
    // one field made by the helper that has an empty preset.
    field(TCBoostParts_BendToolList, "TCBoostParts_BendToolList", QStringLiteral("Werzeugliste"), QString());
    TCBoostParts_CadFileUNC = check(this, "TCBoostParts_CadFileUNC", QStringLiteral("CADFilename als UNC Pfad übergeben"));
    TCBoostParts_CadFileUNC->setChecked(true);
    // Left unchecked, unlike the option above it, so parts are not removed unless this is chosen.
    TCBoostParts_isAutoRemoveable = check(this, "TCBoostParts_isAutoRemoveable",
                                          QStringLiteral("Teil nach Auftrag aus dem Teilestamm löschen"));
    pf->addRow(QString(), TCBoostParts_CadFileUNC);
    pf->addRow(QString(), TCBoostParts_isAutoRemoveable);
    v->addWidget(parts);

    auto *orders = new QGroupBox(QStringLiteral("Aufträge"));
    auto *of = form(orders);
    TCBoostOrderImportPath = folderEdit(QStringLiteral("TCBoostOrderImportPath"), QStringLiteral("Ordner auswählen"));
    TCBoostOrderImportPath->setText(QStringLiteral("\\\\BOOST\\pps\\prodAuftrag\\import\\"));
    TCBoostOrderImportName = edit(this, "TCBoostOrderImportName");
    TCBoostOrderImportName->setText(QStringLiteral("ProdOrderImp.xml"));
    TCBoostOrderHArtikel = edit(this, "TCBoostOrderHArtikel");
    // This name and the order number below are preset without the angle brackets used for the
    // parts fields.
    TCBoostOrderHArtikel->setText(QStringLiteral("ArtikelStammNr"));
    TCBoostOrderNo = edit(this, "TCBoostOrderNo");
    TCBoostOrderNo->setText(QStringLiteral("RMN"));
    of->addRow(QStringLiteral("XML Importpfad:"), TCBoostOrderImportPath);
    of->addRow(QStringLiteral("Dateiname:"), TCBoostOrderImportName);
    of->addRow(QStringLiteral("HArtikelNummer:"), TCBoostOrderHArtikel);
    of->addRow(QStringLiteral("OrderNo:"), TCBoostOrderNo);
    v->addWidget(orders);
    v->addStretch();
    return scrolled(page);
}

// Drives at the top, the Wicam options below. Drives and the home directory mix picker fields with
// plain ones: only PNDrive and PNHomeDir have a folder icon, the other two are typed.
QWidget *TfrmConfig::buildWicamPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *drives = new QGroupBox(QStringLiteral("Laufwerke"));
    auto *df = form(drives);
    PNDrive = folderEdit(QStringLiteral("PNDrive"), QStringLiteral("Laufwerk auswählen"));
    PnHomeDrive = edit(this, "PnHomeDrive");
    ArDrive = edit(this, "ArDrive");
    PNHomeDir = folderEdit(QStringLiteral("PNHomeDir"), QStringLiteral("Homedir auswählen"));
    df->addRow(QStringLiteral("Laufwerk"), PNDrive);
    df->addRow(QStringLiteral("Home "), PnHomeDrive);
    df->addRow(QStringLiteral("Archiv"), ArDrive);
    df->addRow(QStringLiteral("Homedir"), PNHomeDir);
    v->addWidget(drives);

    auto *opts = new QGroupBox(QStringLiteral("Wicam"));
    auto *of = form(opts);
    // Empty but editable: archives can be typed, or be filled in from elsewhere. The label under
    // it is also empty at first.
    PNArCombo = combo(this, "PNArCombo", {}, true);
    ArLabel = named(new QLabel(this), "ArLabel");
    // Lets the user mark and copy the text, which a label does not allow by default.
    ArLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PNLayer = edit(this, "PNLayer");
    // Not editable, unlike the format box on the TruTops page, so the choice is limited to the
    // twelve formats listed.
    PNExt = combo(this, "PNExt", {QStringLiteral("DWG"), QStringLiteral("DXF"), QStringLiteral("IPT"), QStringLiteral("IAM"),
                                  QStringLiteral("SLDPRT"), QStringLiteral("SLDASM"), QStringLiteral("PSM"), QStringLiteral("PAR"),
                                  QStringLiteral("ASM"), QStringLiteral("SAT"), QStringLiteral("STL"), QStringLiteral("X_T")});
    // Number and word form one item text and no item data is attached, so the text or the position
    // is what can be read back.
    PNPart_Menu = combo(this, "PNPart_Menu", {QStringLiteral("20,1315 - Stanzen"), QStringLiteral("20,1316 - Lasern")});
    PNInputFormat = edit(this, "PNInputFormat");
    PNAnzahl = edit(this, "PNAnzahl");
    PNHArtikel = edit(this, "PNHArtikel");
    PNMaterialDB = edit(this, "PNMaterialDB");
    PNBin = edit(this, "PNBin");
    of->addRow(QStringLiteral("Archive"), PNArCombo);
    of->addRow(QString(), ArLabel);
    of->addRow(QStringLiteral("Importlayer"), PNLayer);
    of->addRow(QStringLiteral("Dateiformat"), PNExt);
    of->addRow(QStringLiteral("Part_Menu"), PNPart_Menu);
    of->addRow(QStringLiteral("INPUT_GEO_FORMAT"), PNInputFormat);
    of->addRow(QStringLiteral("Feld Anzahl"), PNAnzahl);
    of->addRow(QStringLiteral("Feld HArtikel"), PNHArtikel);
    of->addRow(QStringLiteral("BL Tabelle"), PNMaterialDB);
    of->addRow(QStringLiteral("PN"), PNBin);
    v->addWidget(opts);
    v->addStretch();
    return scrolled(page);
}

// The upper group selects how a CNC program is transferred, the lower one sets up the serial port.
// The port group is a grid: labels and boxes in columns 0 and 1, switches in column 2.
QWidget *TfrmConfig::buildSerialPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *kind = new QGroupBox(QStringLiteral("Übertragung"));
    auto *kf = form(kind);
    NCEinlesen = named(new QRadioButton(QStringLiteral("CNC-Programm in Pfad kopieren"), this), "NCEinlesen");
    CNCPfad = folderEdit(QStringLiteral("CNCPfad"), QStringLiteral("Ordner auswählen"));
    NCProg = named(new QRadioButton(QStringLiteral("CNC-Programm mit Ext. Programm starten"), this), "NCProg");
    CNCPrg = folderEdit(QStringLiteral("CNCPrg"), QStringLiteral("Ordner auswählen"));
    NCPort = named(new QRadioButton(QStringLiteral("CNC-Programm über Schnittstelle einlesen"), this), "NCPort");
    // The three radio buttons and the path fields between them all become children of the same
    // group box. That shared parent makes the buttons exclusive, even though they are in different
    // rows.
    kf->addRow(NCEinlesen);
    kf->addRow(QStringLiteral("Kopieren in Pfad:"), CNCPfad);
    kf->addRow(NCProg);
    kf->addRow(QStringLiteral("DNC Programm:"), CNCPrg);
    kf->addRow(NCPort);
    v->addWidget(kind);

    auto *port = new QGroupBox(QStringLiteral("Schnittstelle"));
    auto *pg = new QGridLayout(port);
    QStringList ports;
    // Gives "COM 1" to "COM 8", so the index is one less than the number, just as COM 1 goes with
    // /dev/ttyS0 in the tooltip below.
    for (int i = 1; i <= 8; ++i)
        ports << QStringLiteral("COM %1").arg(i);
    ComPort = combo(this, "ComPort", ports);
    // The items are text, and the index is not the rate: "9600" is at index 6.
    Baudrate = combo(this, "Baudrate", {QStringLiteral("110"), QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                                        QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("14400"),
                                        QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("56000"), QStringLiteral("57600"),
                                        QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("256000")});
    StopBits = combo(this, "StopBits", {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")});
    // Starts at 4 bits, so index and value are four apart: "8" is at index 4.
    DataBits = combo(this, "DataBits", {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    Parity = combo(this, "Parity", {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"), QStringLiteral("Mark"), QStringLiteral("Space")});
    // The order, like that of the parity, stop bit and DTR boxes, is that of the numbers Win32
    // uses for these settings: "Handshake" is 2 in both places. A new order would break code that
    // relies on the index.
    RTSInput = combo(this, "RTSInput", {QStringLiteral("Disable"), QStringLiteral("Enable"), QStringLiteral("Handshake"), QStringLiteral("Toggle")});
    DTRInput = combo(this, "DTRInput", {QStringLiteral("Disable"), QStringLiteral("Enable"), QStringLiteral("Handshake")});
    // Pairs each label with its box, so that a further setting needs one entry here; the device
    // row below moves down with the size of this list.
    const QList<QPair<QString, QComboBox *>> combos = {
        {QStringLiteral("Schnittstelle:"), ComPort}, {QStringLiteral("Baudrate:"), Baudrate},
        {QStringLiteral("Stoppbits:"), StopBits},    {QStringLiteral("Datenbits:"), DataBits},
        {QStringLiteral("Parität:"), Parity},        {QStringLiteral("RTS Eingangskontrolle"), RTSInput},
        {QStringLiteral("DTR Eingangskontrolle"), DTRInput},
    };
    int r = 0;
    for (const auto &[label, c] : combos) {
        pg->addWidget(new QLabel(label), r, 0, Qt::AlignRight);
        pg->addWidget(c, r++, 1);
    }
    DSRSensitivity = check(this, "DSRSensitivity", QStringLiteral("DSR Sensetivity"));
    OutCTSFlow = check(this, "OutCTSFlow", QStringLiteral("CTS Ausgangsflusskontrolle"));
    OutDSRFlow = check(this, "OutDSRFlow", QStringLiteral("DSR Ausgangsflusskontrolle"));
    TxContinueOnXoff = check(this, "TxContinueOnXoff", QStringLiteral("Continue on Xoff"));
    XonXoffIn = check(this, "XonXoffIn", QStringLiteral("XonXoff In"));
    XonXoffOut = check(this, "XonXoffOut", QStringLiteral("XonXoff Out"));
    // Counts from the top again for column 2. Six switches take rows 0 to 5, and the start
    // condition box then spans rows 6 and 7, ending level with the device row.
    r = 0;
    for (QCheckBox *c : {DSRSensitivity, OutCTSFlow, OutDSRFlow, TxContinueOnXoff, XonXoffIn, XonXoffOut})
        pg->addWidget(c, r++, 2);
    auto *start = new QGroupBox(QStringLiteral("Startbedingung"));
    auto *sl = new QHBoxLayout(start);
    CTSState = check(this, "CTSState", QStringLiteral("CTS"));
    DSRState = check(this, "DSRState", QStringLiteral("DSR"));
    RLSDState = check(this, "RLSDState", QStringLiteral("RLSD"));
    for (QCheckBox *c : {CTSState, DSRState, RLSDState})
        sl->addWidget(c);
    pg->addWidget(start, r, 2, 2, 1);
    // "COM 1" to "COM 8" name no device here: each stands for the one given.
    ComDevice = edit(this, "ComDevice");
    ComDevice->setToolTip(QStringLiteral("Gerätedatei der gewählten Schnittstelle; leer: /dev/ttyS0 für COM 1 bis "
                                         "/dev/ttyS7 für COM 8"));
    // The seven boxes above occupy rows 0 to 6, so the list size is the next free row, 7. The cast
    // is there because the size type may be wider than the int the grid takes.
    pg->addWidget(new QLabel(QStringLiteral("Gerät:")), int(combos.size()), 0, Qt::AlignRight);
    pg->addWidget(ComDevice, int(combos.size()), 1);
    // Column 3 is empty and takes the spare width, which keeps the other columns close together.
    pg->setColumnStretch(3, 1);
    v->addWidget(port);

    lbSerialNotice = named(new QLabel(this), "lbSerialNotice");
    // The label is empty at first. Wrapping lets a long notice grow downwards instead of widening
    // the page.
    lbSerialNotice->setWordWrap(true);
    v->addWidget(lbSerialNotice);
    v->addStretch();
    return scrolled(page);
}

// The grid interlocks two columns of unequal groups: database and export on the left, functions
// and add-ins on the right, with the STL settings across the bottom. Choices and field names are
// collected here; nothing is exported or calculated.
QWidget *TfrmConfig::buildInventorPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    auto *db = new QGroupBox(QStringLiteral("Datenbank"));
    auto *df = form(db);
    // In capitals, while the two fields for parts and assemblies below keep their spelling.
    INV_KeyField = upperEdit(this, "INV_KeyField");
    INV_KeyIsInt = check(this, "INV_KeyIsInt", QStringLiteral("Zahlenfeld"));
    IPTField = edit(this, "IPTField");
    IAMField = edit(this, "IAMField");
    INV_fillAttrib = check(this, "INV_fillAttrib", QStringLiteral("Attribute Aktualisieren"));
    df->addRow(QStringLiteral("Schlüsselfeld:"), hbox({INV_KeyField, INV_KeyIsInt}));
    df->addRow(QStringLiteral("Einzelteil (.ipt) :"), IPTField);
    df->addRow(QStringLiteral("Baugruppe (.iam) :"), IAMField);
    df->addRow(QString(), INV_fillAttrib);
    grid->addWidget(db, 0, 0);

    auto *ops = new QGroupBox(QStringLiteral("Funktionen"));
    auto *ol = new QVBoxLayout(ops);
    INV_Op1 = check(this, "INV_Op1", QStringLiteral("Zalkor zurück"));
    INV_Op1_Gewicht = check(this, "INV_Op1_Gewicht", QStringLiteral("Gewicht ermitteln"));
    INV_Op1_LBF = check(this, "INV_Op1_LBF", QStringLiteral("Länge, Breite, Fläche ermitteln"));
    // Hidden but, unlike the focus colour on the first page, added to the layout, where a hidden
    // widget takes no space. It keeps its checked state, so reading it still works.
    INV_Op1_LBF->setVisible(false);
    INV_Op2 = check(this, "INV_Op2", QStringLiteral("Abwicklung erzeugen"));
    INV_Op2_Gewicht = check(this, "INV_Op2_Gewicht", QStringLiteral("Gewicht ermitteln"));
    INV_Op2_LBF = check(this, "INV_Op2_LBF", QStringLiteral("Länge, Breite, Fläche ermitteln"));
    INV_Op2_Unfold = check(this, "INV_Op2_Unfold", QStringLiteral("Abwicklung aus der Baumstruktur vorher löschen"));
    INV_Op3 = check(this, "INV_Op3", QStringLiteral("Gewicht übergeben"));
    INV_Op4 = check(this, "INV_Op4", QStringLiteral("Kundenname entfernen und als PDF speichern"));
    INV_Op5 = check(this, "INV_Op5", QStringLiteral("DWG export"));
    // The numbers go from 5 to 7, so the suffix is a name and cannot be used to count through the
    // boxes.
    INV_Op7 = check(this, "INV_Op7", QStringLiteral("Inventor Gewicht ändern"));
    INV_Op8 = check(this, "INV_Op8", QStringLiteral("iProperties importieren"));
    INV_Op9 = check(this, "INV_Op9", QStringLiteral(".stl Datei erzeugen - 3D Druckdienst "));
    ol->addWidget(INV_Op1);
    ol->addWidget(INV_Op1_Gewicht);
    ol->addWidget(INV_Op1_LBF);
    ol->addWidget(INV_Op2);
    for (QCheckBox *c : {INV_Op2_Gewicht, INV_Op2_LBF, INV_Op2_Unfold}) {
        c->setContentsMargins(20, 0, 0, 0);
        ol->addWidget(c);
    }
    INV_Op1_Gewicht->setContentsMargins(20, 0, 0, 0);
    for (QCheckBox *c : {INV_Op3, INV_Op4, INV_Op5, INV_Op7, INV_Op8, INV_Op9})
        ol->addWidget(c);
    ol->addStretch();
    // Spans rows 0 and 1 on the right, while the export group on the left spans rows 1 and 2. The
    // tall groups can thus overlap in height without leaving a gap below the small database group.
    grid->addWidget(ops, 0, 1, 2, 1);

    auto *exp = new QGroupBox(QStringLiteral("Export"));
    auto *ef = form(exp);
    INV_ExportDWF = check(this, "INV_ExportDWF", QStringLiteral("DWF erzeugen"));
    INV_ExportPDF = check(this, "INV_ExportPDF", QStringLiteral("PDF erzeugen"));
    INV_ExportJPG = check(this, "INV_ExportJPG", QStringLiteral("JPG erzeugen"));
    INV_ExportGif = check(this, "INV_ExportGif", QStringLiteral("GIF erzeugen"));
    INV_ExportPNG = check(this, "INV_ExportPNG", QStringLiteral("PNG erzeugen"));
    INV_ExportStl = check(this, "INV_ExportStl", QStringLiteral("STL erzeugen"));
    // Added without a label, so the row runs across both columns of the form. The six formats are
    // independent check boxes, and several can be chosen together.
    ef->addRow(hbox({INV_ExportDWF, INV_ExportPDF, INV_ExportJPG}, true));
    ef->addRow(hbox({INV_ExportGif, INV_ExportPNG, INV_ExportStl}, true));
    // Not sorted by age: R12 comes after 2005. The index therefore says nothing about newer or
    // older versions.
    INV_SaveVersion = combo(this, "INV_SaveVersion", {QStringLiteral("2000/2002"), QStringLiteral("2004"), QStringLiteral("2005"),
                                                      QStringLiteral("R12"), QStringLiteral("R13"), QStringLiteral("R14")});
    INV_SaveExt = combo(this, "INV_SaveExt", {QStringLiteral("DWG"), QStringLiteral("DXF")});
    ef->addRow(QStringLiteral("Exportversion "), hbox({INV_SaveVersion, new QLabel(QStringLiteral("Erweiterung")), INV_SaveExt}));
    INV_LayerContour = edit(this, "INV_LayerContour");
    INV_LayerBGLO = edit(this, "INV_LayerBGLO");
    INV_LayerBGLU = edit(this, "INV_LayerBGLU");
    INV_LayerToolCenter = edit(this, "INV_LayerToolCenter");
    ef->addRow(QStringLiteral("Kontur:"), INV_LayerContour);
    ef->addRow(QStringLiteral("Biegelinie oben:"), INV_LayerBGLO);
    ef->addRow(QStringLiteral("Biegelinie unten:"), INV_LayerBGLU);
    ef->addRow(QStringLiteral("Werkzeugmittelpunkt:"), INV_LayerToolCenter);
    INV_FDLaenge = edit(this, "INV_FDLaenge");
    INV_FDBreite = edit(this, "INV_FDBreite");
    INV_FDFlaeche = edit(this, "INV_FDFlaeche");
    INV_FDGewicht = edit(this, "INV_FDGewicht");
    ef->addRow(QStringLiteral("Feld Länge:"), INV_FDLaenge);
    ef->addRow(QStringLiteral("Feld Breite:"), INV_FDBreite);
    ef->addRow(QStringLiteral("Feld Fläche:"), INV_FDFlaeche);
    ef->addRow(QStringLiteral("Feld Gewicht:"), INV_FDGewicht);
    INV_ExportDWGFileName = edit(this, "INV_ExportDWGFileName");
    // Uses the picker for ordinary files, since the flag is false; the text given here is the
    // tooltip of the icon.
    INV_ExportIni = fileEdit(QStringLiteral("INV_ExportIni"), QStringLiteral("Autocad DWG ExportIni(*.ini)"), false);
    INV_IndexProp = edit(this, "INV_IndexProp");
    INV_IndexHint = edit(this, "INV_IndexHint");
    INV_AutoRemoveHint = check(this, "INV_AutoRemoveHint", QStringLiteral("Hinweistext automatisch entfernen:"));
    ef->addRow(QStringLiteral("Dateiname:"), INV_ExportDWGFileName);
    ef->addRow(QStringLiteral("Export Ini:"), INV_ExportIni);
    ef->addRow(QStringLiteral("IndexPropertie:"), INV_IndexProp);
    ef->addRow(QStringLiteral("Hinweistext:"), INV_IndexHint);
    ef->addRow(QString(), INV_AutoRemoveHint);
    grid->addWidget(exp, 1, 0, 2, 1);

    auto *addins = new QGroupBox(QStringLiteral("Add-Ins"));
    auto *al = new QGridLayout(addins);
    INV_AddIn_Zalkor_zurueck = check(this, "INV_AddIn_Zalkor_zurueck", QStringLiteral("Zalkor zurück"));
    INV_Addin_Abwicklung_erzeugen = check(this, "INV_Addin_Abwicklung_erzeugen", QStringLiteral("Abwicklung erzeugen"));
    INV_Addin_Gewicht_aendern = check(this, "INV_Addin_Gewicht_aendern", QStringLiteral("Gewicht ändern"));
    INV_Addin_iProperties_updaten = check(this, "INV_Addin_iProperties_updaten", QStringLiteral("iProperties updaten"));
    INV_Addin_STL_erstellen = check(this, "INV_Addin_STL_erstellen", QStringLiteral(".STL erstellen"));
    INV_Addin_Fertingungs_DWG_erstellen = check(this, "INV_Addin_Fertingungs_DWG_erstellen", QStringLiteral("Fertingungs .DWG erstellen"));
    INV_Addin_Kundenname_entfernen = check(this, "INV_Addin_Kundenname_entfernen", QStringLiteral("Kundenname entfernen"));
    INV_Addin_Datensatz_suchen = check(this, "INV_Addin_Datensatz_suchen", QStringLiteral("Datensatz suchen"));
    int i = 0;
    for (QCheckBox *c : {INV_AddIn_Zalkor_zurueck, INV_Addin_Abwicklung_erzeugen, INV_Addin_Gewicht_aendern,
                         INV_Addin_iProperties_updaten, INV_Addin_STL_erstellen, INV_Addin_Fertingungs_DWG_erstellen,
                         INV_Addin_Kundenname_entfernen, INV_Addin_Datensatz_suchen}) {
        // Two to a row: the eighth box has i = 7 and lands in row 3, column 1. The order of the
        // list is the reading order on screen.
        al->addWidget(c, i / 2, i % 2);
        ++i;
    }
    // Row 2 on the right is free because the functions end at row 1; the export group on the left
    // still reaches into it.
    grid->addWidget(addins, 2, 1);

    auto *stl = new QGroupBox(QStringLiteral("STL"));
    auto *sf = form(stl);
    INV_STLFormat = combo(this, "INV_STLFormat", {QStringLiteral("Binär"), QStringLiteral("ASCII")});
    INV_STLEinheit = combo(this, "INV_STLEinheit", {QStringLiteral("Quelleinheiten"), QStringLiteral("Zoll"), QStringLiteral("Fuß"),
                                                    QStringLiteral("Zentimeter"), QStringLiteral("Millimeter"), QStringLiteral("Meter"),
                                                    QStringLiteral("μm")});
    // The fourth entry, "Benutzerdefiniert", has index 3. The page does not link it to the fields
    // below, which stay enabled whatever is chosen here.
    INV_STLAufloesung = combo(this, "INV_STLAufloesung", {QStringLiteral("Hoch"), QStringLiteral("Mittel"), QStringLiteral("Niedrig"),
                                                          QStringLiteral("Benutzerdefiniert"), QStringLiteral("BREP")});
    INV_STLColor = check(this, "INV_STLColor", QStringLiteral("Farbe exportieren"));
    // This and the next three are text fields without a validator, so they accept any text and
    // whoever reads them has to convert it.
    INV_STLOberflaechenabweichung = edit(this, "INV_STLOberflaechenabweichung");
    INV_STLNormaleAbweichung = edit(this, "INV_STLNormaleAbweichung");
    INV_STLMinimaleKantenlaenge = edit(this, "INV_STLMinimaleKantenlaenge");
    INV_STLSeitenverhaeltnis = edit(this, "INV_STLSeitenverhaeltnis");
    sf->addRow(QStringLiteral("Format"), INV_STLFormat);
    sf->addRow(QStringLiteral("Einheiten:"), INV_STLEinheit);
    sf->addRow(QStringLiteral("Auflösung;"), INV_STLAufloesung);
    sf->addRow(QString(), INV_STLColor);
    sf->addRow(QStringLiteral("Oberflächenabweichung"), INV_STLOberflaechenabweichung);
    sf->addRow(QStringLiteral("Normale Abweichung"), INV_STLNormaleAbweichung);
    sf->addRow(QStringLiteral("Maximale Kantenlänge"), INV_STLMinimaleKantenlaenge);
    sf->addRow(QStringLiteral("Seitenverhältnis"), INV_STLSeitenverhaeltnis);
    grid->addWidget(stl, 3, 0, 1, 2);
    // The groups end at row 3; the empty row 4 absorbs spare height.
    grid->setRowStretch(4, 1);
    return scrolled(page);
}

// One group with the access data and a switch. The database name is turned into capitals, while
// user, system and personnel number are kept as typed.
QWidget *TfrmConfig::buildErpPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("QuorERP"));
    auto *f = form(box);
    QuorUser = edit(this, "QuorUser");
    QuorPW = edit(this, "QuorPW");
    QuorPW->setEchoMode(QLineEdit::Password);
    QuorDatabase = upperEdit(this, "QuorDatabase");
    QuorPfad = folderEdit(QStringLiteral("QuorPfad"), QStringLiteral("QuorPfad auswählen"));
    QuorSys = edit(this, "QuorSys");
    QuorPersonalNr = edit(this, "QuorPersonalNr");
    cbQuorlink = check(this, "cbQuorlink", QStringLiteral("Aktiv"));
    f->addRow(QStringLiteral("Benutzer"), QuorUser);
    f->addRow(QStringLiteral("Passwort"), QuorPW);
    f->addRow(QStringLiteral("Datenbank"), QuorDatabase);
    f->addRow(QStringLiteral("QuorPfad:"), QuorPfad);
    f->addRow(QStringLiteral("System:"), QuorSys);
    f->addRow(QStringLiteral("Personalnr:"), QuorPersonalNr);
    f->addRow(QString(), cbQuorlink);
    v->addWidget(box);
    v->addStretch();
    return page;
}

// Shows details of the active mask for reading, with nothing to edit. The labels are created empty
// and filled elsewhere. No scroll area is used, since the text box at the bottom scrolls by itself
// and adapts to the height.
QWidget *TfrmConfig::buildActiveMaskPage()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    // Has no parent yet because the page already has its own layout; adding it there below makes
    // the labels children of the page.
    auto *f = form(nullptr);
    // Makes an empty label whose text can be marked and copied, so that table names or paths can
    // be taken from the page.
    auto label = [this](const char *name) {
        auto *l = named(new QLabel(this), name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    AktiveMaske = label("AktiveMaske");
    AktiveTabelle = label("AktiveTabelle");
    AktiveIni = label("AktiveIni");
    lbCadPath = label("lbCadPath");
    lbEingabeFokus = label("lbEingabeFokus");
    lbIndexfeld = label("lbIndexfeld");
    lbFelder = label("lbFelder");
    lbDateizaehler = label("lbDateizaehler");
    lbEmailFeld = label("lbEmailFeld");
    f->addRow(QStringLiteral("Maske:"), AktiveMaske);
    f->addRow(QStringLiteral("Tabelle:"), AktiveTabelle);
    f->addRow(QStringLiteral("Tabellen Ini:"), AktiveIni);
    f->addRow(QStringLiteral("CadPath:"), lbCadPath);
    f->addRow(QStringLiteral("Eingabefokus:"), lbEingabeFokus);
    f->addRow(QStringLiteral("Indexfeld:"), lbIndexfeld);
    f->addRow(QStringLiteral("Felder:"), lbFelder);
    f->addRow(QStringLiteral("Dateizähler:"), lbDateizaehler);
    f->addRow(QStringLiteral("E-Mail Feld:"), lbEmailFeld);
    v->addLayout(f);
    mIniwerte = named(new QPlainTextEdit(this), "mIniwerte");
    mIniwerte->setReadOnly(true);
    // Keeps each line of the text on one line and scrolls sideways instead, so the line structure
    // stays visible.
    mIniwerte->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The stretch gives the remaining height to this box, while the form above keeps its natural
    // height.
    v->addWidget(mIniwerte, 1);
    return page;
}
