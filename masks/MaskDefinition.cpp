/*
 * Turns a mask file into a MaskDefinition, a plain description of a window with its controls,
 * browser and sort order. read() goes through the file by kind of section: three helpers first
 * find which numbered sections exist, then each section is copied into its own struct with
 * defaults for missing keys. The helpers differ in how they treat gaps in the numbering, so the
 * choice of helper and of presence key decides which controls are found. The single sections
 * without a number come first and last.
 */
#include "masks/MaskDefinition.h"

#include "masks/MaskText.h"

namespace zk::masks {

namespace {

// Builds a section name: "Field_" and 3 give "Field_3".
QString sec(const QString &prefix, int n) { return prefix + QString::number(n); }

// The size key is a parameter because some sections call it "FontSize" and others "FSize". Only
// name and size fall back to def; a missing colour becomes "0" whatever def holds, and the style
// is taken from the file alone.
MaskFont readFont(const DbmFile &f, const QString &s, const QString &sizeKey, MaskFont def)
{
    MaskFont font;
    font.name = f.text(s, QStringLiteral("FName"), def.name);
    font.color = f.color(s, QStringLiteral("FColor"), QStringLiteral("0"));
    font.size = f.integer(s, sizeKey, def.size);
    font.style = f.fontStyle(s, QStringLiteral("FStyle"));
    return font;
}

// The order is left, top, height, width, with height before width. A default of {0, 0, 150, 300}
// is thus 150 high and 300 wide. Each key falls back on its own, so a section may give only some
// of the four.
MaskGeometry readGeometry(const DbmFile &f, const QString &s, MaskGeometry def)
{
    return {f.integer(s, QStringLiteral("Left"), def.left), f.integer(s, QStringLiteral("Top"), def.top),
            f.integer(s, QStringLiteral("Height"), def.height), f.integer(s, QStringLiteral("Width"), def.width)};
}

// Keeps "not given" apart from 0: TabOrder=0 gives 0, while a missing key or text that is no
// integer gives nullopt.
std::optional<int> readOptionalInt(const DbmFile &f, const QString &s, const QString &key)
{
    if (!f.hasKey(s, key))
        return std::nullopt;
    const auto v = parseDelphiInteger(f.text(s, key));
    if (!v)
        return std::nullopt;
    return *v;
}

// A control without a Parent key belongs to "Maske".
QString readParent(const DbmFile &f, const QString &s)
{
    return f.text(s, QStringLiteral("Parent"), QStringLiteral("Maske"));
}

} // namespace

// Tries every number up to kMaxPagerNumber, so gaps are allowed: with a Parent key in Page_1 and
// Page_3 the result is 1, 3. A section numbered above the limit is not found.
QList<int> MaskDefinition::pagerNumbers(const DbmFile &file, const QString &prefix)
{
    QList<int> numbers;
    for (int n = 1; n <= kMaxPagerNumber; ++n) {
        if (file.hasKey(sec(prefix, n), QStringLiteral("Parent")))
            numbers << n;
    }
    return numbers;
}

// Stops at the first section without the presence key. With Field_1, Field_2 and Field_4 the
// result is 1, 2, and Field_4 is not read. Whoever removes a section from a mask file must
// renumber those after it.
QList<int> MaskDefinition::consecutiveNumbers(const DbmFile &file, const QString &prefix, const QString &presenceKey)
{
    QList<int> numbers;
    for (int n = 1; file.hasKey(sec(prefix, n), presenceKey); ++n)
        numbers << n;
    return numbers;
}

// Here the value of the key counts, not just its presence. -1 ends the search, and a missing key
// reads as -1, which is what makes the open loop end. Other negative values skip the section but
// go on: values 0, -2, 3 and then no key give 1, 3.
QList<int> MaskDefinition::minusOneNumbers(const DbmFile &file, const QString &prefix, const QString &presenceKey)
{
    QList<int> numbers;
    for (int n = 1;; ++n) {
        const int v = file.integer(sec(prefix, n), presenceKey, -1);
        if (v == -1)
            break;
        if (v >= 0)
            numbers << n;
    }
    return numbers;
}

// The order of the blocks matters in one place only, the browser fonts; elsewhere each section is
// read independently. Within a kind, the list keeps ascending section numbers.
MaskDefinition MaskDefinition::read(const DbmFile &f)
{
    MaskDefinition d;
    const QString db = QStringLiteral("DatenBank");
    // Both forms are kept: the raw entry as written and the table name without its extension. A
    // file without the key yields "ERROR" as the raw name.
    d.datenBank.tabelleRaw = f.text(db, QStringLiteral("Tabelle"), QStringLiteral("ERROR"));
    d.datenBank.tabelle = withoutExtension(d.datenBank.tabelleRaw);
    d.datenBank.titel = f.text(db, QStringLiteral("Titel"));
    // Read only if the key exists, so that a mask without it keeps the member's initial state.
    if (f.hasKey(db, QStringLiteral("CadExt")))
        d.datenBank.cadExt = f.text(db, QStringLiteral("CadExt"));

    const QString st = QStringLiteral("Style");
    // Missing style keys give a frame with all four edges, no shadow and no hot tracking.
    d.style.borderStyle = f.integer(st, QStringLiteral("BorderStyle"), 4);
    d.style.buttonStyle = f.integer(st, QStringLiteral("ButtonStyle"), 0);
    d.style.buttonTrans = f.integer(st, QStringLiteral("ButtonTrans"), 0);
    d.style.color = f.color(st, QStringLiteral("Color"), QStringLiteral("0"));
    d.style.shadow = f.boolean(st, QStringLiteral("Shadow"), false);
    d.style.hottrack = f.boolean(st, QStringLiteral("Hottrack"), false);
    d.style.edgeLeft = f.boolean(st, QStringLiteral("EdgeLeft"), true);
    d.style.edgeRight = f.boolean(st, QStringLiteral("EdgeRight"), true);
    d.style.edgeTop = f.boolean(st, QStringLiteral("EdgeTop"), true);
    d.style.edgeBottom = f.boolean(st, QStringLiteral("EdgeBottom"), true);

    // Page controls and pages are the two kinds whose numbers may have gaps. Their presence key is
    // Parent, so a section without one is left out even if other keys are filled.
    for (int n : pagerNumbers(f, QStringLiteral("PageControl_"))) {
        const QString s = sec(QStringLiteral("PageControl_"), n);
        PageControlSection p;
        p.number = n;
        p.parent = readParent(f, s);
        p.tabFont = readFont(f, s, QStringLiteral("FontSize"), {QStringLiteral("Tahoma"), {}, 10, {}});
        p.alignment = f.integer(s, QStringLiteral("Alignment"), 1);
        p.geometry = readGeometry(f, s, {0, 0, 150, 300});
        p.tabPos = f.integer(s, QStringLiteral("TabPos"), 0);
        d.pageControls << p;
    }
    for (int n : pagerNumbers(f, QStringLiteral("Page_"))) {
        const QString s = sec(QStringLiteral("Page_"), n);
        PageSection p;
        p.number = n;
        // Needs no "Maske" default as in readParent(), because pagerNumbers() returns only
        // sections that have the key.
        p.parent = f.text(s, QStringLiteral("Parent"));
        // Set only if the key exists; otherwise the caption keeps its initial state and does not
        // come from an empty read.
        if (f.hasKey(s, QStringLiteral("Name")))
            p.caption = f.text(s, QStringLiteral("Name"));
        p.pageIndex = f.integer(s, QStringLiteral("PageIndex"), 0);
        d.pages << p;
    }
    // Name is both the caption and the presence key. A panel meant to have no caption still needs
    // the key, or it and all later panels are lost.
    for (int n : consecutiveNumbers(f, QStringLiteral("Panel_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("Panel_"), n);
        PanelSection p;
        p.number = n;
        p.caption = f.text(s, QStringLiteral("Name"));
        p.parent = readParent(f, s);
        // All four values default to 10, so a panel without geometry is a small square and not an
        // empty one.
        p.geometry = readGeometry(f, s, {10, 10, 10, 10});
        p.bevelWidth = f.integer(s, QStringLiteral("BWidth"), 1);
        p.ctl3D = f.boolean(s, QStringLiteral("Ctl3D"), true);
        p.color = f.color(s, QStringLiteral("PColor"), QStringLiteral("0"));
        p.bevelInner = f.integer(s, QStringLiteral("BInner"), 0);
        p.bevelOuter = f.integer(s, QStringLiteral("BOuter"), 0);
        p.borderStyle = f.integer(s, QStringLiteral("BStyle"), 0);
        p.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        p.alignment = f.integer(s, QStringLiteral("Alignment"), 0);
        d.panels << p;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("Label_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("Label_"), n);
        LabelSection l;
        l.number = n;
        l.caption = f.text(s, QStringLiteral("Name"));
        l.parent = readParent(f, s);
        l.alignment = f.integer(s, QStringLiteral("Alignment"), 0);
        l.layout = f.integer(s, QStringLiteral("Layout"), 0);
        l.geometry = readGeometry(f, s, {0, 0, 20, 40});
        // Labels use "FontSize" where panels and input fields use "FSize"; the wrong key would
        // silently give the default size of 10.
        l.font = readFont(f, s, QStringLiteral("FontSize"), {QStringLiteral("Arial"), {}, 10, {}});
        l.wordWrap = f.boolean(s, QStringLiteral("WordWrap"), false);
        d.labels << l;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("DBLabel_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("DBLabel_"), n);
        DBLabelSection l;
        l.number = n;
        // In this section Name holds the data field, not a caption.
        l.field = f.text(s, QStringLiteral("Name"));
        l.db = f.text(s, QStringLiteral("DB"));
        l.desc = f.text(s, QStringLiteral("Desc"));
        l.browserEdit = f.boolean(s, QStringLiteral("BrowserEdit"), false);
        l.wordWrap = f.boolean(s, QStringLiteral("WordWrap"), false);
        l.parent = readParent(f, s);
        l.alignment = f.integer(s, QStringLiteral("Alignment"), 0);
        l.geometry = readGeometry(f, s, {0, 0, 20, 40});
        l.font = readFont(f, s, QStringLiteral("FontSize"), {QStringLiteral("Arial"), {}, 10, {}});
        d.dbLabels << l;
    }
    // Fields share most keys with the CField_ and LField_ blocks below, but some defaults differ,
    // so the blocks cannot simply be merged.
    for (int n : consecutiveNumbers(f, QStringLiteral("Field_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("Field_"), n);
        FieldSection x;
        x.number = n;
        x.field = f.text(s, QStringLiteral("Name"));
        x.typ = f.integer(s, QStringLiteral("Typ"), 0);
        x.desc = f.text(s, QStringLiteral("Desc"));
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        // Input controls fall back to the system window colour, whereas panels and shapes fall
        // back to "0".
        x.color = f.color(s, QStringLiteral("Color"), QStringLiteral("clWindow"));
        x.tabOrder = readOptionalInt(f, s, QStringLiteral("TabOrder"));
        x.readOnly = f.boolean(s, QStringLiteral("ReadOnly"), false);
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        // Pflicht is kept as an integer here and in the CField_ and Memo_ blocks; the radio groups
        // read it as a boolean.
        x.pflicht = f.integer(s, QStringLiteral("Pflicht"), 0);
        x.maskEdit = f.text(s, QStringLiteral("MaskEdit"));
        x.charCase = f.integer(s, QStringLiteral("CharCase"), 0);
        d.fields << x;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("CField_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("CField_"), n);
        CFieldSection x;
        x.number = n;
        x.field = f.text(s, QStringLiteral("Name"));
        x.typ = f.integer(s, QStringLiteral("Typ"), 0);
        x.desc = f.text(s, QStringLiteral("Desc"));
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        x.color = f.color(s, QStringLiteral("Color"), QStringLiteral("clWindow"));
        x.tabOrder = readOptionalInt(f, s, QStringLiteral("TabOrder"));
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        x.pflicht = f.integer(s, QStringLiteral("Pflicht"), 0);
        // The default is true here, the opposite of Field_ and LField_: such a field is writable
        // only if the file says so.
        x.readOnly = f.boolean(s, QStringLiteral("Readonly"), true);
        // A missing PullDown leaves the member in its initial state.
        if (f.hasKey(s, QStringLiteral("PullDown")))
            x.pullDown = f.text(s, QStringLiteral("PullDown"));
        d.cFields << x;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("LField_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("LField_"), n);
        LFieldSection x;
        x.number = n;
        x.field = f.text(s, QStringLiteral("Name"));
        x.database = f.text(s, QStringLiteral("DataBase"));
        // Only the value 1 switches the pick list on; 2 or a missing key gives false.
        x.pickList = f.integer(s, QStringLiteral("PickList"), 0) == 1;
        x.parent = readParent(f, s);
        x.desc = f.text(s, QStringLiteral("Desc"));
        x.typ = f.integer(s, QStringLiteral("Typ"), 0);
        x.geometry = readGeometry(f, s, {});
        x.color = f.color(s, QStringLiteral("Color"), QStringLiteral("clWindow"));
        x.tabOrder = readOptionalInt(f, s, QStringLiteral("TabOrder"));
        x.readOnly = f.boolean(s, QStringLiteral("ReadOnly"), false);
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        x.charCase = f.integer(s, QStringLiteral("CharCase"), 0);
        d.lFields << x;
    }
    // Memos have no read-only, mask or case key in this block; the scroll bar setting is their own
    // addition.
    for (int n : consecutiveNumbers(f, QStringLiteral("Memo_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("Memo_"), n);
        MemoSection x;
        x.number = n;
        x.field = f.text(s, QStringLiteral("Name"));
        x.desc = f.text(s, QStringLiteral("Desc"));
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        x.color = f.color(s, QStringLiteral("Color"), QStringLiteral("clWindow"));
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        x.pflicht = f.integer(s, QStringLiteral("Pflicht"), 0);
        x.tabOrder = readOptionalInt(f, s, QStringLiteral("TabOrder"));
        x.scrollBars = f.integer(s, QStringLiteral("ScrollBars"), 0);
        d.memos << x;
    }
    // The presence key is DataBase, as these sections are read without a name.
    for (int n : consecutiveNumbers(f, QStringLiteral("DBBrowser_"), QStringLiteral("DataBase"))) {
        const QString s = sec(QStringLiteral("DBBrowser_"), n);
        DBBrowserSection x;
        x.number = n;
        x.database = f.text(s, QStringLiteral("DataBase"));
        x.readOnly = f.boolean(s, QStringLiteral("ReadOnly"), false);
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        // Two spellings of the key are accepted, and "Scrolbars" wins if both exist. A file with
        // only Scrollbars=2 gives 2, one with neither gives 3.
        x.scrollBars = f.integer(s, QStringLiteral("Scrolbars"), f.integer(s, QStringLiteral("Scrollbars"), 3));
        d.dbBrowsers << x;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("StringGrid_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("StringGrid_"), n);
        StringGridSection x;
        x.number = n;
        x.name = f.text(s, QStringLiteral("Name"));
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {0, 0, 20, 20});
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        x.align = f.integer(s, QStringLiteral("Align"), 0);
        d.stringGrids << x;
    }
    // The data field decides whether a check box exists, so a missing Name only leaves the caption
    // empty and does not end the list.
    for (int n : consecutiveNumbers(f, QStringLiteral("CheckBox_"), QStringLiteral("DataField"))) {
        const QString s = sec(QStringLiteral("CheckBox_"), n);
        CheckBoxSection x;
        x.number = n;
        x.field = f.text(s, QStringLiteral("DataField"));
        x.caption = f.text(s, QStringLiteral("Name"));
        x.desc = f.text(s, QStringLiteral("Desc"));
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {0, 0, 20, 20});
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        x.checked = f.boolean(s, QStringLiteral("Checked"), false);
        x.alignment = f.integer(s, QStringLiteral("Alignment"), 1);
        d.checkBoxes << x;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("Button_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("Button_"), n);
        ButtonSection x;
        x.number = n;
        x.caption = f.text(s, QStringLiteral("Name"));
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        x.prgRun = f.text(s, QStringLiteral("PrgRun"));
        // Action and Margin default to -1 so that an explicit 0 differs from a missing key.
        x.action = f.integer(s, QStringLiteral("Action"), -1);
        x.margin = f.integer(s, QStringLiteral("Margin"), -1);
        x.layout = f.integer(s, QStringLiteral("Layout"), 0);
        x.runAs = f.boolean(s, QStringLiteral("RunAs"), false);
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        x.ext = f.text(s, QStringLiteral("Ext"));
        x.extSection = f.text(s, QStringLiteral("Ext_Section"));
        x.ruleField = f.text(s, QStringLiteral("RuleField"));
        x.ruleExpression = f.text(s, QStringLiteral("RuleExpression"));
        // Kept as text, unlike the other colours, which are parsed while reading.
        x.ruleColor = f.text(s, QStringLiteral("RuleColor"));
        x.ruleArea = f.boolean(s, QStringLiteral("RuleArea"), false);
        x.zMaske = f.text(s, QStringLiteral("ZMaske"));
        x.zFeld = f.text(s, QStringLiteral("ZFeld"));
        x.zFeldEx = f.text(s, QStringLiteral("ZFeldEx"));
        x.zIndex = f.text(s, QStringLiteral("ZIndex"));
        d.buttons << x;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("DBRadioGroup_"), QStringLiteral("DataField"))) {
        const QString s = sec(QStringLiteral("DBRadioGroup_"), n);
        RadioGroupSection x;
        x.number = n;
        x.field = f.text(s, QStringLiteral("Datafield"));
        x.caption = f.text(s, QStringLiteral("Caption"));
        x.desc = f.text(s, QStringLiteral("Desc"));
        x.parent = readParent(f, s);
        // A missing Left gives -1 here, the other three values 0.
        x.geometry = readGeometry(f, s, {-1, 0, 0, 0});
        x.font = readFont(f, s, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 10, {}});
        // The entries are stored as one text and are not split here.
        x.items = f.text(s, QStringLiteral("Items"));
        x.columns = f.integer(s, QStringLiteral("Columns"), 1);
        x.pflicht = f.boolean(s, QStringLiteral("Pflicht"), false);
        d.radioGroups << x;
    }
    // minusOneNumbers() lets through only sections with a Typ of 0 or more, so the Typ stored
    // below is never negative and its -1 default does not come into play.
    for (int n : minusOneNumbers(f, QStringLiteral("Bevel_"), QStringLiteral("Typ"))) {
        const QString s = sec(QStringLiteral("Bevel_"), n);
        BevelSection x;
        x.number = n;
        x.typ = f.integer(s, QStringLiteral("Typ"), -1);
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        d.bevels << x;
    }
    // Found in the same way as the bevels, with fill and pen colour read in addition.
    for (int n : minusOneNumbers(f, QStringLiteral("Shape_"), QStringLiteral("Typ"))) {
        const QString s = sec(QStringLiteral("Shape_"), n);
        ShapeSection x;
        x.number = n;
        x.typ = f.integer(s, QStringLiteral("Typ"), -1);
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        x.fillColor = f.color(s, QStringLiteral("FColor"), QStringLiteral("0"));
        x.penColor = f.color(s, QStringLiteral("FPColor"), QStringLiteral("0"));
        d.shapes << x;
    }
    // Images have no Typ, so Height decides: an image of height 0 is read, while a missing Height
    // or -1 ends the list, even if a file name is given.
    for (int n : minusOneNumbers(f, QStringLiteral("Image_"), QStringLiteral("Height"))) {
        const QString s = sec(QStringLiteral("Image_"), n);
        ImageSection x;
        x.number = n;
        x.parent = readParent(f, s);
        x.geometry = readGeometry(f, s, {});
        x.fileName = f.text(s, QStringLiteral("Filename"));
        d.images << x;
    }
    for (int n : consecutiveNumbers(f, QStringLiteral("DBTreeList_"), QStringLiteral("Name"))) {
        const QString s = sec(QStringLiteral("DBTreeList_"), n);
        DBTreeListSection x;
        x.number = n;
        x.name = f.text(s, QStringLiteral("Name"));
        x.dbIndex = f.text(s, QStringLiteral("DBIndex"));
        // Tree lists without a DB key refer to "CAD".
        x.db = f.text(s, QStringLiteral("DB"), QStringLiteral("CAD"));
        x.parent = readParent(f, s);
        x.index = f.text(s, QStringLiteral("Index"));
        x.dragDrop = f.boolean(s, QStringLiteral("DragDrop"), false);
        x.geometry = readGeometry(f, s, {0, 0, 20, 20});
        x.align = f.integer(s, QStringLiteral("Align"), 0);
        x.felder = f.text(s, QStringLiteral("Felder"));
        d.treeLists << x;
    }

    const QString vw = QStringLiteral("View");
    // View, Tab and Browser occur once and are always read, whether the section exists or not. A
    // missing Left gives -1 while the missing sizes give 0.
    d.view.left = f.integer(vw, QStringLiteral("Left"), -1);
    d.view.parent = readParent(f, vw);
    d.view.top = f.integer(vw, QStringLiteral("Top"), 0);
    d.view.height = f.integer(vw, QStringLiteral("Height"), 0);
    d.view.width = f.integer(vw, QStringLiteral("Width"), 0);

    const QString tb = QStringLiteral("Tab");
    d.tab.left = f.integer(tb, QStringLiteral("Left"), -1);
    d.tab.height = f.integer(tb, QStringLiteral("Height"), 0);
    d.tab.font = readFont(f, tb, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 8, {}});

    const QString br = QStringLiteral("Browser");
    d.browser.left = f.integer(br, QStringLiteral("Left"), -1);
    // Treelist needs exactly 1, while ReadOnly below takes any value but 0 and defaults to on. A 2
    // in both therefore gives no tree list but a read-only browser.
    d.browser.treelist = f.integer(br, QStringLiteral("Treelist"), 0) == 1;
    d.browser.parent = readParent(f, br);
    d.browser.top = f.integer(br, QStringLiteral("Top"), 0);
    d.browser.height = f.integer(br, QStringLiteral("Height"), 0);
    d.browser.width = f.integer(br, QStringLiteral("Width"), 0);
    d.browser.ausrichtung = f.integer(br, QStringLiteral("Ausrichtung"), 0);
    d.browser.readOnly = f.integer(br, QStringLiteral("ReadOnly"), 1) != 0;
    // Must be read before the header font, which takes its missing values from it.
    d.browser.rowFont = readFont(f, br, QStringLiteral("FSize"), {QStringLiteral("Arial"), {}, 8, {}});
    d.browser.headerFont.name = f.text(br, QStringLiteral("HFName"), d.browser.rowFont.name);
    // A missing HFColor takes the row colour directly; an existing one is parsed with the row
    // colour as its fallback. The header style has no such fallback and comes from HFStyle alone.
    d.browser.headerFont.color = f.hasKey(br, QStringLiteral("HFColor"))
                                     ? MaskColor::parseOr(f.text(br, QStringLiteral("HFColor")),
                                                          d.browser.rowFont.color.toString())
                                     : d.browser.rowFont.color;
    d.browser.headerFont.size = f.integer(br, QStringLiteral("HFSize"), d.browser.rowFont.size);
    d.browser.headerFont.style = f.fontStyle(br, QStringLiteral("HFStyle"));

    const QString so = QStringLiteral("Sort");
    // The keys are the numbers from 0 on, and the first missing one ends the list: with 0, 1 and 3
    // present only 0 and 1 are read. At most kMaxSortKey + 1 entries result.
    for (int k = 0; k <= kMaxSortKey; ++k) {
        const QString key = QString::number(k);
        if (!f.hasKey(so, key))
            break;
        // Drops the first two characters of the entry, so "x;ABC" is stored as "ABC" and an entry
        // of two characters or fewer as an empty text.
        d.sort << SortEntry{k, f.text(so, key).mid(2)};
    }
    return d;
}

} // namespace zk::masks
