/*
 * Builds the complete model of a mask from a loaded definition file. For a numbered kind, one of
 * three numbering rules first lists the section numbers that count; each number then gets a fresh
 * struct, which a reader function fills through a small view of that one section. Single sections
 * such as Style or Browser are read directly and yield a struct even when the section is missing.
 * Missing or unreadable values turn into defaults, so no error is reported. The section readers do
 * not use each other's results, so their order does not matter.
 */
#include "masks/definition/MaskDefinition.h"

#include "masks/definition/MaskText.h"

#include <utility>

namespace zk::masks {

namespace {

// Numbers carry no leading zeros: "Panel_" and 3 give "Panel_3", so a section written "Panel_03"
// is not found.
QString sec(const QString &prefix, int n) { return prefix + QString::number(n); }

// One section of the mask file, with the readings most sections share: the
// place (parent and geometry), the font and the colours.
class Section
{
public:
    // Only a reference to the file is kept, so a Section must not outlive it. The readers use it
    // as a local or a temporary.
    Section(const DbmFile &file, QString name)
        : m_file(file)
        , m_name(std::move(name))
    {
    }

    bool has(const char *key) const { return m_file.hasKey(m_name, QLatin1String(key)); }
    QString text(const char *key, const QString &def = QString()) const
    {
        return m_file.text(m_name, QLatin1String(key), def);
    }
    // Keeps a missing key apart from a given text, for values whose default is chosen later by the
    // user of the model.
    std::optional<QString> optionalText(const char *key) const
    {
        return has(key) ? std::optional<QString>(text(key)) : std::nullopt;
    }
    int integer(const char *key, int def) const { return m_file.integer(m_name, QLatin1String(key), def); }
    // A missing key and text that is no integer both give nullopt, while 0 stays a real value.
    // integer() could not express this, since any default it returned might also stand in the
    // file.
    std::optional<int> optionalInteger(const char *key) const
    {
        if (!has(key))
            return std::nullopt;
        const auto v = parseDelphiInteger(text(key));
        if (!v)
            return std::nullopt;
        return int(*v);
    }
    bool boolean(const char *key, bool def) const { return m_file.boolean(m_name, QLatin1String(key), def); }
    // The default is colour text as well, so a caller can pass a name ("clWindow") or a number
    // ("0" for black).
    MaskColor color(const char *key, const char *def) const
    {
        return m_file.color(m_name, QLatin1String(key), QLatin1String(def));
    }
    // A font from FName, FColor, FStyle and the section's own size key.
    MaskFont font(const char *sizeKey, const MaskFont &def) const
    {
        // Only name and size are taken from `def`. A missing FColor gives black whatever colour
        // `def` holds, and the style comes from the FStyle key alone.
        MaskFont font;
        font.name = text("FName", def.name);
        font.color = color("FColor", "0");
        font.size = integer(sizeKey, def.size);
        font.style = m_file.fontStyle(m_name, QStringLiteral("FStyle"));
        return font;
    }
    MaskGeometry geometry(const MaskGeometry &def) const
    {
        // The order is left, top, height, width, with height before width: a default of {0, 0,
        // 150, 300} is 150 high and 300 wide. Each key falls back on its own, so a section may
        // give only some of them.
        return {integer("Left", def.left), integer("Top", def.top), integer("Height", def.height),
                integer("Width", def.width)};
    }
    zk::ini::FontStyle fontStyle(const char *key) const { return m_file.fontStyle(m_name, QLatin1String(key)); }
    // The control the section's control sits on; the mask itself by default.
    QString parent() const { return text("Parent", QStringLiteral("Maske")); }

private:
    // Not a copy: the DbmFile must stay alive while the Section is in use.
    const DbmFile &m_file;
    QString m_name;
};

const MaskFont kArial10{QStringLiteral("Arial"), {}, 10, {}};
const MaskFont kArial8{QStringLiteral("Arial"), {}, 8, {}};

// Reads the sections `prefix` + number for the numbers given, each into a new
// T that carries its number.
template<typename T, typename Fill>
QList<T> readSections(const DbmFile &f, const QList<int> &numbers, const QString &prefix, Fill fill)
{
    // The list keeps the order of `numbers`, and its index is not the section number: numbers 1
    // and 4 land at index 0 and 1. T needs a default constructor and a `number` member. The
    // Section passed to `fill` is a temporary, so `fill` must not keep a reference to it.
    QList<T> list;
    for (int n : numbers) {
        T x;
        x.number = n;
        fill(Section(f, sec(prefix, n)), x);
        list << x;
    }
    return list;
}

// Sections numbered 1, 2, ... for as long as the presence key is there.
template<typename T, typename Fill>
QList<T> readConsecutive(const DbmFile &f, const QString &prefix, const QString &presenceKey, Fill fill)
{
    // The same prefix goes to the search and to the reading; with two different ones the numbers
    // found would be applied to other sections.
    return readSections<T>(f, MaskDefinition::consecutiveNumbers(f, prefix, presenceKey), prefix, fill);
}

// Parent and geometry, the place every control has.
template<typename T>
void readPlace(const Section &s, T &x, const MaskGeometry &def)
{
    // Both members are overwritten, so the defaults passed here count and not those in the
    // struct's declaration.
    x.parent = s.parent();
    x.geometry = s.geometry(def);
}

// What the data fields share: field, kind, description, place, colour,
// tab order and font.
template<typename T>
void readDataField(const Section &s, T &x)
{
    // In these sections the key Name holds the data field and not a caption.
    x.field = s.text("Name");
    x.typ = s.integer("Typ", 0);
    x.desc = s.text("Desc");
    // The empty default means zeros: a field without Height or Width gets size 0.
    readPlace(s, x, {});
    x.color = s.color("Color", "clWindow");
    x.tabOrder = s.optionalInteger("TabOrder");
    x.font = s.font("FSize", kArial10);
}

DatenBankSection readDatenBank(const DbmFile &f)
{
    const Section s(f, QStringLiteral("DatenBank"));
    DatenBankSection x;
    // The raw text must be read first, since the next line derives the table name from it. A
    // missing key gives "ERROR" here rather than an empty name.
    x.tabelleRaw = s.text("Tabelle", QStringLiteral("ERROR"));
    x.tabelle = withoutExtension(x.tabelleRaw);
    x.titel = s.text("Titel");
    x.cadExt = s.optionalText("CadExt");
    return x;
}

StyleSection readStyle(const DbmFile &f)
{
    const Section s(f, QStringLiteral("Style"));
    StyleSection x;
    x.borderStyle = s.integer("BorderStyle", 4);
    x.buttonStyle = s.integer("ButtonStyle", 0);
    x.buttonTrans = s.integer("ButtonTrans", 0);
    x.color = s.color("Color", "0");
    x.shadow = s.boolean("Shadow", false);
    x.hottrack = s.boolean("Hottrack", false);
    // The four edges are on unless the file turns them off, while Shadow and Hottrack are off
    // unless it turns them on.
    x.edgeLeft = s.boolean("EdgeLeft", true);
    x.edgeRight = s.boolean("EdgeRight", true);
    x.edgeTop = s.boolean("EdgeTop", true);
    x.edgeBottom = s.boolean("EdgeBottom", true);
    return x;
}

void readPageControl(const Section &s, PageControlSection &p)
{
    p.parent = s.parent();
    // The size key is FontSize here and in the label sections; the other fonts of this reader use
    // FSize, or HFSize for headers.
    p.tabFont = s.font("FontSize", {QStringLiteral("Tahoma"), {}, 10, {}});
    p.alignment = s.integer("Alignment", 1);
    p.geometry = s.geometry({0, 0, 150, 300});
    p.tabPos = s.integer("TabPos", 0);
}

void readPage(const Section &s, PageSection &p)
{
    // No fallback to the mask as parent: a page belongs to a pager, and pagerNumbers() lists only
    // pages that have this key.
    p.parent = s.text("Parent");
    p.caption = s.optionalText("Name");
    p.pageIndex = s.integer("PageIndex", 0);
}

void readPanel(const Section &s, PanelSection &p)
{
    p.caption = s.text("Name");
    readPlace(s, p, {10, 10, 10, 10});
    p.bevelWidth = s.integer("BWidth", 1);
    p.ctl3D = s.boolean("Ctl3D", true);
    // The panel has its own colour key because FColor already holds the colour of its font.
    p.color = s.color("PColor", "0");
    p.bevelInner = s.integer("BInner", 0);
    p.bevelOuter = s.integer("BOuter", 0);
    p.borderStyle = s.integer("BStyle", 0);
    p.font = s.font("FSize", kArial10);
    p.alignment = s.integer("Alignment", 0);
}

void readLabel(const Section &s, LabelSection &l)
{
    l.caption = s.text("Name");
    l.alignment = s.integer("Alignment", 0);
    l.layout = s.integer("Layout", 0);
    readPlace(s, l, {0, 0, 20, 40});
    l.font = s.font("FontSize", kArial10);
    l.wordWrap = s.boolean("WordWrap", false);
}

void readDBLabel(const Section &s, DBLabelSection &l)
{
    l.field = s.text("Name");
    l.db = s.text("DB");
    l.desc = s.text("Desc");
    l.browserEdit = s.boolean("BrowserEdit", false);
    l.wordWrap = s.boolean("WordWrap", false);
    l.alignment = s.integer("Alignment", 0);
    readPlace(s, l, {0, 0, 20, 40});
    l.font = s.font("FontSize", kArial10);
}

void readField(const Section &s, FieldSection &x)
{
    readDataField(s, x);
    x.readOnly = s.boolean("ReadOnly", false);
    x.pflicht = s.integer("Pflicht", 0);
    x.maskEdit = s.text("MaskEdit");
    x.charCase = s.integer("CharCase", 0);
}

void readCField(const Section &s, CFieldSection &x)
{
    readDataField(s, x);
    x.pflicht = s.integer("Pflicht", 0);
    // Defaults to true, unlike Field_n and LField_n: a section without the key accepts only list
    // entries. The different spelling of the key has no effect, as keys match in any case.
    x.readOnly = s.boolean("Readonly", true);
    x.pullDown = s.optionalText("PullDown");
}

void readLField(const Section &s, LFieldSection &x)
{
    readDataField(s, x);
    x.database = s.text("DataBase");
    // Only 1 switches this on. Any other number, such as 2, gives false, where boolean() would
    // give true.
    x.pickList = s.integer("PickList", 0) == 1;
    x.readOnly = s.boolean("ReadOnly", false);
    x.charCase = s.integer("CharCase", 0);
}

// Repeats most of readDataField() because MemoSection has no `typ` member, which that template
// assigns.
void readMemo(const Section &s, MemoSection &x)
{
    x.field = s.text("Name");
    x.desc = s.text("Desc");
    readPlace(s, x, {});
    x.color = s.color("Color", "clWindow");
    x.font = s.font("FSize", kArial10);
    x.pflicht = s.integer("Pflicht", 0);
    x.tabOrder = s.optionalInteger("TabOrder");
    x.scrollBars = s.integer("ScrollBars", 0);
}

// The inner read of Scrollbars supplies the default of the outer one, so Scrolbars wins when both
// keys are there, and 3 remains when neither holds an integer.
void readDBBrowser(const Section &s, DBBrowserSection &x)
{
    x.database = s.text("DataBase");
    x.readOnly = s.boolean("ReadOnly", false);
    readPlace(s, x, {});
    // Older files spell the key with one "l".
    x.scrollBars = s.integer("Scrolbars", s.integer("Scrollbars", 3));
    // font() is not used for these two fonts because it would put real values in place of missing
    // keys. Here a missing name stays empty and a missing size 0, so the user of the model can
    // tell that its own default applies.
    x.rowFont.name = s.text("FName");
    x.rowFont.size = s.integer("FSize", 0);
    // Without this test a missing key would become black. Skipping the assignment leaves clDefault
    // from the struct as the mark for "not given"; a key that is there but holds no colour does
    // give black.
    if (s.has("FColor"))
        x.rowFont.color = s.color("FColor", "0");
    x.rowFont.style = s.fontStyle("FStyle");
    x.headerFont.name = s.text("HFName");
    x.headerFont.size = s.integer("HFSize", 0);
    if (s.has("HFColor"))
        x.headerFont.color = s.color("HFColor", "0");
    x.headerFont.style = s.fontStyle("HFStyle");
}

void readStringGrid(const Section &s, StringGridSection &x)
{
    x.name = s.text("Name");
    readPlace(s, x, {0, 0, 20, 20});
    x.font = s.font("FSize", kArial10);
    x.align = s.integer("Align", 0);
}

void readCheckBox(const Section &s, CheckBoxSection &x)
{
    // The roles differ from the other data fields: the field comes from DataField, and Name is the
    // caption.
    x.field = s.text("DataField");
    x.caption = s.text("Name");
    x.desc = s.text("Desc");
    readPlace(s, x, {0, 0, 20, 20});
    x.font = s.font("FSize", kArial10);
    x.checked = s.boolean("Checked", false);
    x.alignment = s.integer("Alignment", 1);
}

void readButton(const Section &s, ButtonSection &x)
{
    x.caption = s.text("Name");
    readPlace(s, x, {});
    x.prgRun = s.text("PrgRun");
    // The default -1 keeps a missing key apart from a given 0, here and for Margin.
    x.action = s.integer("Action", -1);
    x.margin = s.integer("Margin", -1);
    x.layout = s.integer("Layout", 0);
    x.runAs = s.boolean("RunAs", false);
    x.font = s.font("FSize", kArial10);
    x.ext = s.text("Ext");
    x.extSection = s.text("Ext_Section");
    x.ruleField = s.text("RuleField");
    x.ruleExpression = s.text("RuleExpression");
    // Kept as text and not parsed, so an unknown colour name passes through here unchanged.
    x.ruleColor = s.text("RuleColor");
    x.ruleArea = s.boolean("RuleArea", false);
    x.zMaske = s.text("ZMaske");
    x.zFeld = s.text("ZFeld");
    x.zFeldEx = s.text("ZFeldEx");
    x.zIndex = s.text("ZIndex");
}

void readRadioGroup(const Section &s, RadioGroupSection &x)
{
    // The same key as the presence key "DataField" in read(), since case does not count.
    x.field = s.text("Datafield");
    x.caption = s.text("Caption");
    x.desc = s.text("Desc");
    readPlace(s, x, {-1, 0, 0, 0});
    x.font = s.font("FSize", kArial10);
    x.items = s.text("Items");
    x.columns = s.integer("Columns", 1);
    // A Boolean here, while the field and memo sections keep the number: a value of 2 becomes
    // true.
    x.pflicht = s.boolean("Pflicht", false);
}

void readBevel(const Section &s, BevelSection &x)
{
    // When called from read(), Typ is 0 or more, because minusOneNumbers() passes only such
    // sections on.
    x.typ = s.integer("Typ", -1);
    readPlace(s, x, {});
}

void readShape(const Section &s, ShapeSection &x)
{
    x.typ = s.integer("Typ", -1);
    readPlace(s, x, {});
    // In a shape section FColor is the fill colour; no font is read here.
    x.fillColor = s.color("FColor", "0");
    x.penColor = s.color("FPColor", "0");
}

void readImage(const Section &s, ImageSection &x)
{
    // Height is also the presence key of images, so a section with Height=0 is still listed, while
    // one without Height is not.
    readPlace(s, x, {});
    x.fileName = s.text("Filename");
}

void readTreeList(const Section &s, DBTreeListSection &x)
{
    x.name = s.text("Name");
    x.dbIndex = s.text("DBIndex");
    x.db = s.text("DB", QStringLiteral("CAD"));
    x.index = s.text("Index");
    x.dragDrop = s.boolean("DragDrop", false);
    readPlace(s, x, {0, 0, 20, 20});
    x.align = s.integer("Align", 0);
    x.felder = s.text("Felder");
}

ViewSection readView(const DbmFile &f)
{
    const Section s(f, QStringLiteral("View"));
    ViewSection x;
    // -1 stands for a missing section or key. The user of the model tests for a negative value, so
    // a default of 0 would make the area appear in masks that do not define it.
    x.left = s.integer("Left", -1);
    x.parent = s.parent();
    x.top = s.integer("Top", 0);
    x.height = s.integer("Height", 0);
    x.width = s.integer("Width", 0);
    return x;
}

TabSection readTab(const DbmFile &f)
{
    const Section s(f, QStringLiteral("Tab"));
    TabSection x;
    x.left = s.integer("Left", -1);
    x.height = s.integer("Height", 0);
    x.font = s.font("FSize", kArial8);
    return x;
}

BrowserSection readBrowser(const DbmFile &f)
{
    const Section s(f, QStringLiteral("Browser"));
    BrowserSection x;
    x.left = s.integer("Left", -1);
    // Only 1 counts as on here, whereas ReadOnly below takes every number but 0 as true and is
    // true when missing.
    x.treelist = s.integer("Treelist", 0) == 1;
    x.parent = s.parent();
    x.top = s.integer("Top", 0);
    x.height = s.integer("Height", 0);
    x.width = s.integer("Width", 0);
    x.ausrichtung = s.integer("Ausrichtung", 0);
    x.readOnly = s.integer("ReadOnly", 1) != 0;
    // Has to be read before the header font, which takes its name, colour and size from it.
    x.rowFont = s.font("FSize", kArial8);
    // The header font falls back to the row font key by key.
    x.headerFont.name = s.text("HFName", x.rowFont.name);
    // Without the key the row colour is copied. A key that holds no colour also ends at the row
    // colour, by way of its text: with HFColor=foo and a navy row font, "clNavy" is parsed as the
    // default.
    x.headerFont.color = s.has("HFColor") ? MaskColor::parseOr(s.text("HFColor"), x.rowFont.color.toString())
                                          : x.rowFont.color;
    x.headerFont.size = s.integer("HFSize", x.rowFont.size);
    // The style comes from HFStyle alone; the row font's style is not handed on.
    x.headerFont.style = f.fontStyle(QStringLiteral("Browser"), QStringLiteral("HFStyle"));
    return x;
}

QList<SortEntry> readSort(const DbmFile &f)
{
    const QString so = QStringLiteral("Sort");
    QList<SortEntry> sort;
    // Keys run from 0 to 500 inclusive and end at the first gap: with 0, 1 and 3 in the file, only
    // 0 and 1 are read.
    for (int k = 0; k <= MaskDefinition::kMaxSortKey; ++k) {
        const QString key = QString::number(k);
        if (!f.hasKey(so, key))
            break;
        // Drops the two leading characters whatever they are, so "01Field_3" gives "Field_3". A
        // value of two characters or fewer still makes an entry, with an empty component.
        sort << SortEntry{k, f.text(so, key).mid(2)};
    }
    return sort;
}

} // namespace

// Tries the whole range instead of stopping at a gap: sections 1, 2 and 7 with a Parent key give
// [1, 2, 7]. A number above 1000 is not found.
QList<int> MaskDefinition::pagerNumbers(const DbmFile &file, const QString &prefix)
{
    QList<int> numbers;
    for (int n = 1; n <= kMaxPagerNumber; ++n) {
        if (file.hasKey(sec(prefix, n), QStringLiteral("Parent")))
            numbers << n;
    }
    return numbers;
}

// Has no upper limit; the first missing key ends it. Sections 1, 2 and 4 give [1, 2], and section
// 4 is not read.
QList<int> MaskDefinition::consecutiveNumbers(const DbmFile &file, const QString &prefix, const QString &presenceKey)
{
    QList<int> numbers;
    for (int n = 1; file.hasKey(sec(prefix, n), presenceKey); ++n)
        numbers << n;
    return numbers;
}

QList<int> MaskDefinition::minusOneNumbers(const DbmFile &file, const QString &prefix, const QString &presenceKey)
{
    QList<int> numbers;
    for (int n = 1;; ++n) {
        // The default -1 makes a missing key, or text that is no integer, look like the end mark,
        // which is what stops this otherwise endless loop.
        const int v = file.integer(sec(prefix, n), presenceKey, -1);
        if (v == -1)
            break;
        // Values below -1 leave the number out but let the search go on: 1, -2, 0 and then a
        // missing key give [1, 3].
        if (v >= 0)
            numbers << n;
    }
    return numbers;
}

MaskDefinition MaskDefinition::read(const DbmFile &f)
{
    // The presence key of most kinds that are numbered without gaps; the others pass their own.
    const QString name = QStringLiteral("Name");
    MaskDefinition d;
    d.datenBank = readDatenBank(f);
    d.style = readStyle(f);
    // Pagers and pages may have gaps, so they use pagerNumbers() rather than readConsecutive().
    // The prefix is written twice and both must stay the same.
    d.pageControls = readSections<PageControlSection>(f, pagerNumbers(f, QStringLiteral("PageControl_")),
                                                      QStringLiteral("PageControl_"), readPageControl);
    d.pages = readSections<PageSection>(f, pagerNumbers(f, QStringLiteral("Page_")), QStringLiteral("Page_"), readPage);
    d.panels = readConsecutive<PanelSection>(f, QStringLiteral("Panel_"), name, readPanel);
    d.labels = readConsecutive<LabelSection>(f, QStringLiteral("Label_"), name, readLabel);
    d.dbLabels = readConsecutive<DBLabelSection>(f, QStringLiteral("DBLabel_"), name, readDBLabel);
    d.fields = readConsecutive<FieldSection>(f, QStringLiteral("Field_"), name, readField);
    d.cFields = readConsecutive<CFieldSection>(f, QStringLiteral("CField_"), name, readCField);
    d.lFields = readConsecutive<LFieldSection>(f, QStringLiteral("LField_"), name, readLField);
    d.memos = readConsecutive<MemoSection>(f, QStringLiteral("Memo_"), name, readMemo);
    // Detail grids are found by DataBase, so a section without that key ends the kind even if its
    // other keys are there.
    d.dbBrowsers = readConsecutive<DBBrowserSection>(f, QStringLiteral("DBBrowser_"), QStringLiteral("DataBase"),
                                                     readDBBrowser);
    d.stringGrids = readConsecutive<StringGridSection>(f, QStringLiteral("StringGrid_"), name, readStringGrid);
    d.checkBoxes = readConsecutive<CheckBoxSection>(f, QStringLiteral("CheckBox_"), QStringLiteral("DataField"),
                                                    readCheckBox);
    d.buttons = readConsecutive<ButtonSection>(f, QStringLiteral("Button_"), name, readButton);
    d.radioGroups = readConsecutive<RadioGroupSection>(f, QStringLiteral("DBRadioGroup_"), QStringLiteral("DataField"),
                                                       readRadioGroup);
    // For bevels, shapes and images the value of the presence key matters and not just its
    // existence, so readConsecutive() would not do: it would also list sections whose value is
    // negative.
    d.bevels = readSections<BevelSection>(f, minusOneNumbers(f, QStringLiteral("Bevel_"), QStringLiteral("Typ")),
                                          QStringLiteral("Bevel_"), readBevel);
    d.shapes = readSections<ShapeSection>(f, minusOneNumbers(f, QStringLiteral("Shape_"), QStringLiteral("Typ")),
                                          QStringLiteral("Shape_"), readShape);
    d.images = readSections<ImageSection>(f, minusOneNumbers(f, QStringLiteral("Image_"), QStringLiteral("Height")),
                                          QStringLiteral("Image_"), readImage);
    d.treeLists = readConsecutive<DBTreeListSection>(f, QStringLiteral("DBTreeList_"), name, readTreeList);
    d.view = readView(f);
    d.tab = readTab(f);
    d.browser = readBrowser(f);
    d.sort = readSort(f);
    return d;
}

} // namespace zk::masks
