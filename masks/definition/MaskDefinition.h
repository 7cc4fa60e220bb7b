#pragma once
// The read-only model of a mask definition file: every section kind the mask
// builder, the field creators and the mask window read, with each key's
// value type and default, and the numbering rules of the numbered sections:
//  - PageControl_n and Page_n: every number from 1 to 1000 is tried, gaps
//    are allowed (presence key Parent);
//  - Bevel_n and Shape_n (presence key Typ) and Image_n (Height): an integer
//    with the default -1; 0 or more makes a control, exactly -1 (or a missing
//    key) ends the kind, any other negative value skips that number;
//  - every other kind ends at the first number whose presence key is missing.
// Keys whose meaning belongs to the commands or grids of other parts (button
// commands, detail grids, tree lists, lookup-list fields) are kept here as
// read, so those parts find them in one place.

#include "masks/definition/DbmFile.h"
#include "masks/definition/MaskColor.h"
#include "platform/ini/FontStyle.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace zk::masks {

struct MaskFont
{
    QString name;
    MaskColor color;
    int size = 10; // points
    zk::ini::FontStyle style;
    friend bool operator==(const MaskFont &, const MaskFont &) = default;
};

struct MaskGeometry
{
    int left = 0;
    int top = 0;
    int height = 0;
    int width = 0;
    friend bool operator==(const MaskGeometry &, const MaskGeometry &) = default;
};

// Section DatenBank.
struct DatenBankSection
{
    QString tabelleRaw = QStringLiteral("ERROR"); // as written
    QString tabelle = QStringLiteral("ERROR");    // without file extension
    QString titel;
    std::optional<QString> cadExt; // absent: the settings' CAD extension
    friend bool operator==(const DatenBankSection &, const DatenBankSection &) = default;
};

// Section Style: the shared look of all data editors of the mask.
struct StyleSection
{
    int borderStyle = 4;
    int buttonStyle = 0;
    int buttonTrans = 0;
    MaskColor color;
    bool shadow = false;
    bool hottrack = false;
    bool edgeLeft = true;
    bool edgeRight = true;
    bool edgeTop = true;
    bool edgeBottom = true;
    friend bool operator==(const StyleSection &, const StyleSection &) = default;
};

struct PageControlSection
{
    int number = 0;
    QString parent = QStringLiteral("Maske");
    MaskFont tabFont{QStringLiteral("Tahoma"), MaskColor(), 10, {}};
    int alignment = 1;
    MaskGeometry geometry{0, 0, 150, 300};
    int tabPos = 0;
    friend bool operator==(const PageControlSection &, const PageControlSection &) = default;
};

struct PageSection
{
    int number = 0;
    QString parent;                // the pager's component name
    std::optional<QString> caption; // key Name; absent: the page's component name
    int pageIndex = 0;
    friend bool operator==(const PageSection &, const PageSection &) = default;
};

struct PanelSection
{
    int number = 0;
    QString caption; // key Name
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry{10, 10, 10, 10};
    int bevelWidth = 1;  // BWidth
    bool ctl3D = true;
    MaskColor color;     // PColor, default black
    int bevelInner = 0;  // BInner
    int bevelOuter = 0;  // BOuter
    int borderStyle = 0; // BStyle
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    int alignment = 0;
    friend bool operator==(const PanelSection &, const PanelSection &) = default;
};

struct LabelSection
{
    int number = 0;
    QString caption; // key Name
    QString parent = QStringLiteral("Maske");
    int alignment = 0;
    int layout = 0;
    MaskGeometry geometry{0, 0, 20, 40};
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    bool wordWrap = false;
    friend bool operator==(const LabelSection &, const LabelSection &) = default;
};

struct DBLabelSection
{
    int number = 0;
    QString field; // key Name
    QString db;
    QString desc;
    bool browserEdit = false;
    bool wordWrap = false;
    QString parent = QStringLiteral("Maske");
    int alignment = 0;
    MaskGeometry geometry{0, 0, 20, 40};
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    friend bool operator==(const DBLabelSection &, const DBLabelSection &) = default;
};

// Field_n: a masked edit, or a date edit when Typ is 2.
struct FieldSection
{
    int number = 0;
    QString field; // key Name; also the editor's hint
    int typ = 0;   // the editor's tag
    QString desc;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    MaskColor color = MaskColor::window();
    std::optional<int> tabOrder;
    bool readOnly = false;
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    int pflicht = 0;
    QString maskEdit;
    int charCase = 0;
    bool isDateEdit() const { return typ == 2; }
    friend bool operator==(const FieldSection &, const FieldSection &) = default;
};

struct CFieldSection
{
    int number = 0;
    QString field; // key Name
    int typ = 0;
    QString desc;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    MaskColor color = MaskColor::window();
    std::optional<int> tabOrder;
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    int pflicht = 0;
    bool readOnly = true;            // key Readonly: only list entries
    std::optional<QString> pullDown; // source of the list entries
    friend bool operator==(const CFieldSection &, const CFieldSection &) = default;
};

struct MemoSection
{
    int number = 0;
    QString field; // key Name
    QString desc;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    MaskColor color = MaskColor::window();
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    int pflicht = 0;
    std::optional<int> tabOrder;
    int scrollBars = 0;
    friend bool operator==(const MemoSection &, const MemoSection &) = default;
};

struct CheckBoxSection
{
    int number = 0;
    QString field;   // key DataField
    QString caption; // key Name
    QString desc;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry{0, 0, 20, 20};
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    bool checked = false;
    int alignment = 1;
    friend bool operator==(const CheckBoxSection &, const CheckBoxSection &) = default;
};

struct RadioGroupSection
{
    int number = 0;
    QString field; // key Datafield
    QString caption;
    QString desc; // the group's help keyword
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry{-1, 0, 0, 0};
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    QString items; // as written; splitRadioItems() gives the buttons
    int columns = 1;
    bool pflicht = false;
    friend bool operator==(const RadioGroupSection &, const RadioGroupSection &) = default;
};

struct ButtonSection
{
    int number = 0;
    QString caption; // key Name
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    QString prgRun; // hint
    int action = -1;
    int margin = -1;
    int layout = 0;
    bool runAs = false;
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    QString ext; // "DEFAULT" for command 10 when empty (applied by the button)
    QString extSection;
    QString ruleField;
    QString ruleExpression;
    QString ruleColor;
    bool ruleArea = false;
    QString zMaske;
    QString zFeld;
    QString zFeldEx;
    QString zIndex;
    friend bool operator==(const ButtonSection &, const ButtonSection &) = default;
};

struct StringGridSection
{
    int number = 0;
    QString name; // the component name
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry{0, 0, 20, 20};
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    int align = 0;
    friend bool operator==(const StringGridSection &, const StringGridSection &) = default;
};

struct BevelSection
{
    int number = 0;
    int typ = 0;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    friend bool operator==(const BevelSection &, const BevelSection &) = default;
};

struct ShapeSection
{
    int number = 0;
    int typ = 0;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    MaskColor fillColor; // FColor
    MaskColor penColor;  // FPColor
    friend bool operator==(const ShapeSection &, const ShapeSection &) = default;
};

struct ImageSection
{
    int number = 0;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry; // Height is the presence key
    QString fileName;      // key Filename; also the control's hint
    friend bool operator==(const ImageSection &, const ImageSection &) = default;
};

// LField_n: lookup-list field (its keys belong to the lookup-list part).
struct LFieldSection
{
    int number = 0;
    QString field;    // key Name
    QString database; // key DataBase (also Database)
    bool pickList = false;
    QString parent = QStringLiteral("Maske");
    QString desc;
    int typ = 0;
    MaskGeometry geometry;
    MaskColor color = MaskColor::window();
    std::optional<int> tabOrder;
    bool readOnly = false;
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 10, {}};
    int charCase = 0;
    friend bool operator==(const LFieldSection &, const LFieldSection &) = default;
};

// DBBrowser_n: grid of a detail table (its keys belong to the detail-grid part;
// the font keys whose defaults come from the table's settings file are read
// there from the mask file).
struct DBBrowserSection
{
    int number = 0;
    QString database; // key DataBase (also Database)
    bool readOnly = false;
    QString parent = QStringLiteral("Maske");
    MaskGeometry geometry;
    int scrollBars = 3; // Scrolbars, default Scrollbars, default 3
    // FName, FColor, FSize, FStyle and HFName, HFColor, HFSize, HFStyle; an
    // empty name, a size of 0 or clDefault: the key is missing and
    // the default (the table's settings file, the mask's fonts) counts.
    MaskFont rowFont{QString(), MaskColor(MaskColor::kDefault), 0, {}};
    MaskFont headerFont{QString(), MaskColor(MaskColor::kDefault), 0, {}};
    friend bool operator==(const DBBrowserSection &, const DBBrowserSection &) = default;
};

// DBTreeList_n: tree list over a detail table.
struct DBTreeListSection
{
    int number = 0;
    QString name;
    QString dbIndex;
    QString db = QStringLiteral("CAD");
    QString parent = QStringLiteral("Maske");
    QString index;
    bool dragDrop = false;
    MaskGeometry geometry{0, 0, 20, 20};
    int align = 0;
    QString felder;
    friend bool operator==(const DBTreeListSection &, const DBTreeListSection &) = default;
};

struct ViewSection
{
    int left = -1; // negative: no viewer area
    QString parent = QStringLiteral("Maske");
    int top = 0;
    int height = 0; // the Tab section's Height is added by the builder
    int width = 0;
    friend bool operator==(const ViewSection &, const ViewSection &) = default;
};

struct TabSection
{
    int left = -1; // negative: the tab set stays as designed
    int height = 0;
    MaskFont font{QStringLiteral("Arial"), MaskColor(), 8, {}};
    friend bool operator==(const TabSection &, const TabSection &) = default;
};

struct BrowserSection
{
    int left = -1; // negative: no record grid
    bool treelist = false;
    QString parent = QStringLiteral("Maske");
    int top = 0;
    int height = 0;
    int width = 0;
    int ausrichtung = 0;
    bool readOnly = true;
    MaskFont rowFont{QStringLiteral("Arial"), MaskColor(), 8, {}};
    MaskFont headerFont{QStringLiteral("Arial"), MaskColor(), 8, {}};
    friend bool operator==(const BrowserSection &, const BrowserSection &) = default;
};

// One entry of the Sort section: key number and the component name (the value
// without its first two characters).
struct SortEntry
{
    int tabOrder = 0;
    QString component;
    friend bool operator==(const SortEntry &, const SortEntry &) = default;
};

struct MaskDefinition
{
    DatenBankSection datenBank;
    StyleSection style;
    QList<PageControlSection> pageControls;
    QList<PageSection> pages;
    QList<PanelSection> panels;
    QList<LabelSection> labels;
    QList<DBLabelSection> dbLabels;
    QList<FieldSection> fields;
    QList<CFieldSection> cFields;
    QList<LFieldSection> lFields;
    QList<MemoSection> memos;
    QList<DBBrowserSection> dbBrowsers;
    QList<StringGridSection> stringGrids;
    QList<CheckBoxSection> checkBoxes;
    QList<ButtonSection> buttons;
    QList<RadioGroupSection> radioGroups;
    QList<BevelSection> bevels;
    QList<ShapeSection> shapes;
    QList<ImageSection> images;
    QList<DBTreeListSection> treeLists;
    ViewSection view;
    TabSection tab;
    BrowserSection browser;
    QList<SortEntry> sort;

    static MaskDefinition read(const DbmFile &file);
    friend bool operator==(const MaskDefinition &, const MaskDefinition &) = default;

    // The numbers of a kind's sections, by the numbering rules above.
    static QList<int> pagerNumbers(const DbmFile &file, const QString &prefix);
    static QList<int> consecutiveNumbers(const DbmFile &file, const QString &prefix, const QString &presenceKey);
    static QList<int> minusOneNumbers(const DbmFile &file, const QString &prefix, const QString &presenceKey);

    static constexpr int kMaxPagerNumber = 1000;
    static constexpr int kMaxSortKey = 500;
};

} // namespace zk::masks
