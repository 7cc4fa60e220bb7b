/*
 * Builds mask windows from .dbm files against a test database and compares the controls, settings
 * and messages that result with fixed expectations. The database is made once in initTestCase,
 * while init gives each test fresh services and scripted dialogs through which it steers the build
 * and sees what happened. Tests get their windows through build, which also records them so that
 * cleanup can delete them before the services go. Several tests step into a running build through
 * the label macro callback to look at the busy flag or to close or delete the window. The last
 * test needs no window and checks the choice of an editor kind from a field and a type number. The
 * main function hands the whole set to runPerEngine.
 */
#include "core/context/Busy.h"
#include "masks/controls/DbComboBox.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/controls/DbRadioGroup.h"
#include "masks/data/EditorKind.h"
#include "masks/controls/MaskBtn.h"
#include "masks/window/MaskBuilder.h"
#include "masks/window/MaskDlg.h"
#include "masks/controls/MaskLabel.h"
#include "masks/controls/MaskPanel.h"
#include "masks/controls/OfficePager.h"
#include "tests/masks/support/masktestdb.h"
#include "tests/masks/support/testservices.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zk::masks;
using zk::test::ScriptedDialogs;
using zk::test::TestServices;

namespace {


// The macro is a string literal and joins with the folder name at compile time, so it has to stay
// a plain literal.
QString maskPath(const char *name) { return QStringLiteral(ZALKOR_TEST_DATA "/masks/") + QLatin1String(name); }

// The component names of a window before anything was built into it.
QSet<QString> designedNames(TestServices &services)
{
    // The window is built without a mask and goes out of scope on return; the set of names is what
    // remains for dump to subtract.
    TfrmMaske empty(services, QString());
    // The list is kept in a variable because both iterators below must come from the same list.
    const QStringList names = empty.componentNames();
    return QSet<QString>(names.begin(), names.end());
}

// The nearest component (or the window itself) that holds the control.
QString parentName(TfrmMaske *w, QWidget *control)
{
    // Walks outwards and passes over helper widgets between a control and its component. A name
    // alone is not enough, since a widget can carry an object name without being registered;
    // FindComponent has to return that very widget. If the window is never reached, the result is
    // "?".
    for (QWidget *p = control->parentWidget(); p; p = p->parentWidget()) {
        if (p == w)
            return QStringLiteral("Maske");
        if (!p->objectName().isEmpty() && w->FindComponent(p->objectName()) == p)
            return p->objectName();
    }
    return QStringLiteral("?");
}

// One line per control the builder made: name, class, parent and geometry.
// Pages are placed by their pager and combo boxes keep their own height.
QStringList dump(TfrmMaske *w, const QSet<QString> &designed)
{
    QStringList out;
    for (QWidget *c : w->findChildren<QWidget *>()) {
        const QString name = c->objectName();
        // Cuts the namespace off, so zk::masks::DbComboBox is listed as DbComboBox while Qt
        // classes keep their name.
        const QString cls = QString::fromLatin1(c->metaObject()->className()).section(QLatin1String("::"), -1);
        const bool registered = !name.isEmpty() && w->FindComponent(name) == c;
        // Registered controls are left out if the empty window already had them. Unregistered ones
        // are left out as internals of other widgets, except shapes and images, which have no
        // component name and would otherwise be missing from the list.
        if (registered ? designed.contains(name) : (cls != u"MaskShape" && cls != u"MaskImage"))
            continue;
        QString geometry = QStringLiteral("%1,%2 %3x%4").arg(c->x()).arg(c->y()).arg(c->width()).arg(c->height());
        // Size and hidden state of these two depend on the widget around them and not on the mask,
        // so both are left out of the line.
        const bool managed = cls == u"OfficePage" || cls == u"QTableView";
        if (managed)
            geometry = QStringLiteral("-");
        else if (cls == u"DbComboBox")
            geometry = QStringLiteral("%1,%2 %3xauto").arg(c->x()).arg(c->y()).arg(c->width());
        // isHidden reports the control's own state, so the line is the same whether or not the
        // window is on screen; isVisible would depend on that.
        out << QStringLiteral("%1 %2 %3 %4%5")
                   .arg(name.isEmpty() ? QStringLiteral("-") : name, cls, parentName(w, c), geometry,
                        c->isHidden() && !managed ? QStringLiteral(" hidden") : QString());
    }
    // Sorting makes the result independent of the order in which the children were created or
    // restacked.
    out.sort();
    return out;
}

} // namespace

class tst_MaskBuilder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void builtControls();
    void fieldPropertiesAndTempField();
    void controlSettings();
    void tabOrder();
    void pagersViewAndGrid();
    void twoWindowsNumberFromOne();
    void buttonsWaitForTheirHandler();
    void missingFile();
    void missingTable();
    void tableNotOpened();
    void busyFlagDuringAndAfter();
    void closedDuringBuild();
    void deletedDuringBuild();
    void editorKinds_data();
    void editorKinds();

private:
    // The home, the folder and the database last for a whole run of the tests, whereas the
    // services and dialogs below are replaced for each test.
    std::unique_ptr<zk::test::TestHome> m_home;
    QTemporaryDir m_dir;
    std::unique_ptr<zk::test::MaskTestDatabase> m_db;
    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // Guarded pointers, because a window can be deleted during a test; its entry then turns null
    // and cleanup has nothing left to delete.
    QList<QPointer<TfrmMaske>> m_windows;

    // The builder lives only for this call, while the window it returns lives on until cleanup. A
    // build that was given up returns null, which is recorded like a window and does no harm in
    // cleanup.
    TfrmMaske *build(const char *mask)
    {
        MaskBuilder builder(*m_services);
        TfrmMaske *w = builder.CreateMDIChild(maskPath(mask), QString());
        m_windows << w;
        return w;
    }
};

void tst_MaskBuilder::initTestCase()
{
    m_home = std::make_unique<zk::test::TestHome>();
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<zk::test::MaskTestDatabase>(zk::test::currentEngine());
    QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    // Gives record 1 an article number that fits the edit mask >LL-0000, which
    // fieldPropertiesAndTempField later expects to see displayed as AB-1234.
    QVERIFY(m_db->exec(QStringLiteral("UPDATE Teile SET Artikelnummer = 'AB-1234' WHERE ZKID = 1")));
}

// The database is released here and not left to the end of the test object, which main creates
// once for all engines.
void tst_MaskBuilder::cleanupTestCase()
{
    m_db.reset();
}

// New services for each test mean that callbacks, recorded captions, shown windows and a
// switched-off openTables do not reach the next test.
void tst_MaskBuilder::init()
{
    m_services = std::make_unique<TestServices>(m_db->connection());
    m_services->values.maskFolder = QStringLiteral(ZALKOR_TEST_DATA "/masks/");
    // missingTable expects this folder and the alias below in its message, the folder with a slash
    // added.
    m_services->values.databaseFolder = m_dir.path();
    m_services->values.databaseAlias = QStringLiteral("DEMO");
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // A failure here keeps the test function from running, so each test starts with the busy flag
    // down.
    QVERIFY(!m_services->busy.isBusy());
}

void tst_MaskBuilder::cleanup()
{
    // The windows were built with the services and therefore go first. Deleting the null pointer
    // of a window that is already gone has no effect.
    for (const QPointer<TfrmMaske> &w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    m_dialogs.reset();
    m_services.reset();
}

void tst_MaskBuilder::builtControls()
{
    // Taken from an empty window so that the comparison lists what the mask file added and not
    // what each window has from the start.
    const QSet<QString> designed = designedNames(*m_services);
    TfrmMaske *w = build("build.dbm");
    QVERIFY(w);
    QCOMPARE(m_dialogs->texts(), QStringList());
    // A new entry has to go in at its sorted place. The order is by character code, so nameless
    // controls come first and CFeld2 stands before CheckBox1.
    QCOMPARE(dump(w, designed), (QStringList{
                                     "- MaskImage Maske 350,120 30x30",
                                     "- MaskShape Maske 300,120 40x40",
                                     "AdvOfficePage1 OfficePage AdvOfficePager1 -",
                                     "AdvOfficePage2 OfficePage AdvOfficePager1 -",
                                     "AdvOfficePage3 OfficePage AdvOfficePager1 -",
                                     "AdvOfficePager1 OfficePager Maske 10,200 400x150",
                                     "Bevel2 MaskBevel Panel1 5,5 50x50",
                                     "Button1 TMaskBtn Maske 600,400 90x25",
                                     "Button2 TMaskBtn Maske 700,400 90x25",
                                     "CFeld1 DbComboBox Panel1 250,40 120xauto",
                                     "CFeld2 DbComboBox Panel1 250,70 120xauto",
                                     "CheckBox1 DbCheckBox Maske 10,120 20x20",
                                     "DBBrowser1 QTableView MainBrowserPanel -",
                                     "DBLabel1 DbLabel Panel1 400,8 60x16",
                                     "DBLabel3 DbLabel Maske 400,120 80x16",
                                     "DBLabel4 DbLabel Maske 400,140 80x16",
                                     "DBRadioGroup_1 DbRadioGroup Maske -1,120 150x60",
                                     "Feld1 DbMaskEdit Panel1 100,8 120x21",
                                     "Feld3 DbDateEdit Panel1 100,40 100x21",
                                     "Feld4 DbMaskEdit AdvOfficePage2 5,5 200x21",
                                     "Feld5 DbMaskEdit Panel1 100,70 60x21",
                                     "Label1 MaskLabel Panel1 8,8 80x16",
                                     "Label2 MaskLabel Maske 520,120 150x16",
                                     "Label3 MaskLabel Maske 520,140 150x16",
                                     "Label4 MaskLabel Maske 520,160 150x16",
                                     "Liste QTableWidget Maske 10,400 100x60",
                                     "Memo1 DbRichEdit Maske 520,10 200x100",
                                     "Panel1 MaskPanel Maske 10,10 500x100",
                                     "Panel2 MaskPanel AdvOfficePage1 5,5 200x40",
                                 }));
    // The window: caption the table, hint the mask file in upper case.
    QCOMPARE(w->windowTitle(), QStringLiteral("Teile"));
    QCOMPARE(w->Hint(), maskPath("build.dbm").toUpper());
    // The record grid area is placed; its view shows the fields' labels.
    QVERIFY(!w->browserPanel()->isHidden());
    QCOMPARE(w->browserPanel()->geometry(), QRect(0, 500, 700, 150));
    QVERIFY(w->recordGrid());
    // Column 2 is Artikelnummer, the third field of the table, and its heading is the label
    // Artikel that the mask gives it.
    QCOMPARE(w->recordGrid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Artikel"));
    QCOMPARE(w->recordGrid()->model()->rowCount(), 1);
    // This mask asks for neither a record tree nor a viewer; twopagers.dbm has both and is checked
    // in pagersViewAndGrid.
    QVERIFY(!w->FindComponent(QStringLiteral("DBStructBrowser")));
    QVERIFY(w->viewPanel()->isHidden());
    QVERIFY(!w->hasPreview());
}

void tst_MaskBuilder::fieldPropertiesAndTempField()
{
    TfrmMaske *w = build("build.dbm");
    QVERIFY(w);
    // An entry reads field name, slash, edit mask, backslash, label, comma, number. Where the mask
    // file gives no edit mask, the backslash follows the slash directly; where it gives no label,
    // the field name stands in.
    const QStringList expected{
        "ZKID/\\Nummer,0",
        "ZKLock/\\ZKLock,0",
        "Artikelnummer/>LL-0000;1;_\\Artikel,1",
        "Benennung/\\Benennung,0",
        "Werkstoff/\\Werkstoff,0",
        "Dicke/\\Dicke,0",
        "Erstellt/\\Erstellt,1",
        "Freigegeben/\\Freigegeben,0",
        "Oberflaeche/\\Oberflaeche,1",
        "Email/\\Email,0",
        "Bemerkung/\\Bemerkung,0",
    };
    // The server hands its field names back folded to lower case, so there the
    // names, and the labels that default to them, compare without case.
    QCOMPARE(w->fieldProperties().size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QString actual = w->fieldProperties().at(i);
        // The position is found in the expected entry and used for both. That works because
        // folding to lower case does not change the length of a name.
        const qsizetype slash = expected.at(i).indexOf(u'/');
        QCOMPARE(actual.left(slash).toLower(), expected.at(i).left(slash).toLower());
        // SQLite keeps the case of the names, so there the whole entry must match exactly; the
        // looser comparison is for the other engines.
        if (zk::test::currentEngine() == QLatin1String("sqlite"))
            QCOMPARE(actual, expected.at(i));
        else
            QCOMPARE(actual.mid(slash).toLower(), expected.at(i).mid(slash).toLower());
    }
    DataSource *s = w->MainDataSource();
    // A data label without BrowserEdit makes its field read-only.
    QVERIFY(s->field(s->fieldIndex(QStringLiteral("Email"))).readOnly);
    QVERIFY(!s->field(s->fieldIndex(QStringLiteral("Werkstoff"))).readOnly);
    // Pflicht 1 marks the editor; Pflicht 2 only makes the field required.
    auto *feld1 = qobject_cast<DbMaskEdit *>(w->FindComponent(QStringLiteral("Feld1")));
    QVERIFY(feld1);
    QCOMPARE(feld1->helpContext, 1);
    // The cast goes to the shared DataControl part, so the line does not depend on the class of
    // the date editor.
    QCOMPARE(dynamic_cast<DataControl *>(w->FindComponent(QStringLiteral("Feld3")))->helpContext, 2);
    // The edit mask shows the stored value with its literal.
    QCOMPARE(feld1->displayText(), QStringLiteral("AB-1234"));
    QCOMPARE(feld1->toolTip(), QStringLiteral("Artikelnummer"));
}

void tst_MaskBuilder::controlSettings()
{
    TfrmMaske *w = build("build.dbm");
    QVERIFY(w);
    // A colour that is no colour takes the default; the build goes on.
    QCOMPARE(qobject_cast<MaskPanel *>(w->FindComponent(QStringLiteral("Panel1")))->color(), QColor(192, 192, 192));
    QCOMPARE(qobject_cast<MaskPanel *>(w->FindComponent(QStringLiteral("Panel2")))->color(), QColor(0, 0, 0));
    // A string grid named like another component is left out, as is one
    // whose name is no component name.
    QCOMPARE(w->findChildren<QTableWidget *>().size(), 1);
    // The lookup ignores case, so panel1 finds Panel1. The cast proves that the panel holds the
    // name and not a string grid.
    QVERIFY(qobject_cast<MaskPanel *>(w->FindComponent(QStringLiteral("panel1"))));

    // Label captions: with a full stop unchanged, without through the macros.
    QCOMPARE(qobject_cast<QLabel *>(w->FindComponent(QStringLiteral("Label2")))->text(), QStringLiteral("Stand: %DATE."));
    QCOMPARE(qobject_cast<QLabel *>(w->FindComponent(QStringLiteral("Label3")))->text(), QStringLiteral("Heute 05.03.2024"));
    // The captions that went through the macros, in build order. Label2 is missing because of its
    // full stop. These three calls are also why busyFlagDuringAndAfter expects three entries.
    QCOMPARE(m_services->labelCaptions, (QStringList{"Benennung", "Heute %DATE", "auf einem Label"}));

    // Combo lists: from a section of the mask file (fixed), from a file in the
    // mask folder (free text allowed).
    auto *cfeld1 = qobject_cast<DbComboBox *>(w->FindComponent(QStringLiteral("CFeld1")));
    auto *cfeld2 = qobject_cast<DbComboBox *>(w->FindComponent(QStringLiteral("CFeld2")));
    QStringList items1, items2;
    for (int i = 0; i < cfeld1->count(); ++i)
        items1 << cfeld1->itemText(i);
    for (int i = 0; i < cfeld2->count(); ++i)
        items2 << cfeld2->itemText(i);
    QCOMPARE(items1, (QStringList{"S235JR", "1.4301", "AlMg3"}));
    QCOMPARE(items2, (QStringList{"roh", "verzinkt", "pulverbeschichtet"}));
    QVERIFY(cfeld1->fixedList());
    QVERIFY(!cfeld2->fixedList());
    QCOMPARE(cfeld1->maxVisibleItems(), 15);
    QCOMPARE(cfeld1->currentText(), QStringLiteral("S235JR"));

    auto *radio = qobject_cast<DbRadioGroup *>(w->FindComponent(QStringLiteral("DBRadioGroup_1")));
    QCOMPARE(radio->items(), (QStringList{"roh", "verzinkt"}));
    // The index counts from 0, so 1 selects verzinkt.
    QCOMPARE(radio->itemIndex(), 1);

    // Buttons: command, hint, and the target mask of a linking command.
    auto *b1 = qobject_cast<TMaskBtn *>(w->FindComponent(QStringLiteral("Button1")));
    auto *b2 = qobject_cast<TMaskBtn *>(w->FindComponent(QStringLiteral("Button2")));
    QCOMPARE(b1->Tag, 1);
    QCOMPARE(b1->toolTip(), QStringLiteral("Zeichnung öffnen"));
    // The button with command 1 is the one the window remembers as its drawing button.
    QCOMPARE(w->drawingButton(), b1);
    // The target mask is expected as a full path, with the mask folder in front of the file name.
    QCOMPARE(b2->ZuweisMaske, m_services->values.maskFolder + QStringLiteral("AUFTRAEGE.DBM"));
    QCOMPARE(b2->IndexFeld, QStringLiteral("Artikelnummer"));
    QCOMPARE(b2->ZuweisFeld, QStringLiteral("Bemerkung"));
    // FoundMask is a qint16 and QCOMPARE wants the same type on both sides, hence the cast.
    QCOMPARE(b2->FoundMask, qint16(-1));

    // Pages: each new page makes the pager's first page active and then moves
    // to its PageIndex, 0 when the section has none; a page named in no
    // caption is captioned with its component name.
    auto *pager = qobject_cast<OfficePager *>(w->FindComponent(QStringLiteral("AdvOfficePager1")));
    // Each page goes to the front in turn: [1], then [2, 1], then [3, 2, 1]. When page 3 arrives,
    // page 2 is still the first and becomes active, and it stays active when page 3 moves ahead of
    // it. So the current page is the second tab.
    QCOMPARE(pager->count(), 3);
    QCOMPARE(pager->tabText(0), QStringLiteral("AdvOfficePage3"));
    QCOMPARE(pager->tabText(1), QStringLiteral("Maße"));
    QCOMPARE(pager->tabText(2), QStringLiteral("Allgemein"));
    QCOMPARE(pager->currentWidget(), w->FindComponent(QStringLiteral("AdvOfficePage2")));

    // Labels, shapes and pictures lie below the windowed controls of their parent.
    const QObjectList kids = w->children();
    // A control that is not a direct child of the window would give -1. Label2, Memo1 and Panel1
    // all sit on the window itself, so their positions can be compared.
    const auto at = [&](const QString &name) { return kids.indexOf(w->FindComponent(name)); };
    QVERIFY(at(QStringLiteral("Label2")) < at(QStringLiteral("Memo1")));
    QVERIFY(at(QStringLiteral("Label2")) < at(QStringLiteral("Panel1")));
}

void tst_MaskBuilder::tabOrder()
{
    TfrmMaske *w = build("build.dbm");
    QVERIFY(w);
    // The position is asked for by component name and counts within the parent of the control,
    // here Panel1.
    const auto order = [w](const char *name) {
        return w->tabOrderOf(qobject_cast<QWidget *>(w->FindComponent(QString::fromLatin1(name))));
    };
    // Creation order in Panel1: DBLabel1, Feld1, Feld3, Feld5 (TabOrder 0 moves it
    // to the front), CFeld1, CFeld2; then Sort moves CFeld2 to 0 and Feld1 to 1;
    // "Nichts" names no component and key 4 is never read.
    QCOMPARE(order("CFeld2"), 0);
    QCOMPARE(order("Feld1"), 1);
    QCOMPARE(order("Feld5"), 2);
    QCOMPARE(order("DBLabel1"), 3);
    QCOMPARE(order("Feld3"), 4);
    QCOMPARE(order("CFeld1"), 5);
    // Qt's focus chain follows.
    QStringList chain;
    QWidget *c = qobject_cast<QWidget *>(w->FindComponent(QStringLiteral("CFeld2")));
    // The focus chain is a ring, so a missing control would keep the loop going for ever without
    // the limit of 200 steps.
    for (int i = 0; i < 200 && chain.size() < 4; ++i) {
        c = c->nextInFocusChain();
        // The chain also runs through inner widgets and controls elsewhere. Kept are registered
        // components that sit directly in Panel1 and accept the Tab key, which is why DBLabel1 has
        // a position above but does not appear below.
        if (!c->objectName().isEmpty() && w->FindComponent(c->objectName()) == c && (c->focusPolicy() & Qt::TabFocus)
            && c->parentWidget() == w->FindComponent(QStringLiteral("Panel1")))
            chain << c->objectName();
    }
    QCOMPARE(chain, (QStringList{"Feld1", "Feld5", "Feld3", "CFeld1"}));
}

void tst_MaskBuilder::pagersViewAndGrid()
{
    TfrmMaske *w = build("twopagers.dbm");
    QVERIFY(w);
    // The tree list without its index field stops the build with a message.
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Kein Indexfeld definiert für:OhneIndex")});
    QVERIFY(!m_services->busy.isBusy());

    auto *p1 = qobject_cast<OfficePager *>(w->FindComponent(QStringLiteral("AdvOfficePager1")));
    auto *p2 = qobject_cast<OfficePager *>(w->FindComponent(QStringLiteral("AdvOfficePager2")));
    QVERIFY(p1 && p2);
    // One tab look for all pagers: the section read last decides it.
    QCOMPARE(p1->look().color, QColor(0, 0, 255));
    QCOMPARE(p2->look().color, QColor(0, 0, 255));
    // Default alignment top, the second one at the bottom.
    QCOMPARE(p1->geometry(), QRect(0, 0, w->width(), 150));
    QCOMPARE(p2->geometry(), QRect(0, w->height() - 150, w->width(), 150));
    QCOMPARE(p2->count(), 1);

    // The label sizes itself to its caption and keeps its right edge.
    auto *label = qobject_cast<MaskLabel *>(w->FindComponent(QStringLiteral("Label1")));
    // With the width taken from the size hint, the left edge moves with font and caption. The test
    // therefore fixes the right edge at 600 and not the position.
    QCOMPARE(label->width(), label->sizeHint().width());
    QCOMPARE(label->x() + label->width(), 600);

    // Viewer area: the View height plus the Tab height; the open button and
    // the labels below it.
    QVERIFY(w->hasPreview());
    QVERIFY(!w->viewPanel()->isHidden());
    // The height of 230 includes the 30 of the file tabs checked in the next line, which leaves
    // 200 for the view.
    QCOMPARE(w->viewPanel()->geometry(), QRect(20, 30, 300, 230));
    QCOMPARE(w->fileTabs()->height(), 30);
    QCOMPARE(w->fileTabs()->font().pointSize(), 11);
    QCOMPARE(w->viewerActionButton()->pos(), QPoint(10, 35));
    // QRect::bottom is the last row inside the rectangle, one less than y plus height, so adding
    // 11 leaves a gap of 10 pixels.
    QCOMPARE(w->viewerFolderLabel()->y(), w->viewerActionButton()->geometry().bottom() + 11);
    QCOMPARE(w->viewerFileLabel()->y(), w->viewerFolderLabel()->geometry().bottom() + 11);

    // Record grid with the record tree, filling what the pagers leave.
    auto *tree = qobject_cast<QTreeWidget *>(w->FindComponent(QStringLiteral("DBStructBrowser")));
    QVERIFY(tree);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Artikelnummer"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Stufe"));
    // The pagers take 150 at the top and 150 at the bottom, so the grid area starts at 150 and is
    // 300 lower than the window.
    QCOMPARE(w->browserPanel()->geometry(), QRect(0, 150, w->width(), w->height() - 300));

    // The tree list: named after its class, its hint the Index field; the
    // record grid's hint names it.
    QObject *treeList = w->FindComponent(QStringLiteral("cxDBTreeList1"));
    QVERIFY(treeList);
    QCOMPARE(treeList->property("hint").toString(), QStringLiteral("Artikelnummer"));
    QCOMPARE(w->recordGridWidget()->property("hint").toString(), QStringLiteral("cxDBTreeList1"));
    // The build ended at the tree list without an index field, so no second one is registered.
    QVERIFY(!w->FindComponent(QStringLiteral("cxDBTreeList2")));
}

// Names are unique within one window only. Each window has to find its own control under the same
// name, and a second window must not go on counting where the first stopped.
void tst_MaskBuilder::twoWindowsNumberFromOne()
{
    TfrmMaske *a = build("build.dbm");
    TfrmMaske *b = build("build.dbm");
    QVERIFY(a && b && a != b);
    for (const char *name : {"AdvOfficePager1", "AdvOfficePage1", "Panel1", "Feld1", "CFeld1", "DBRadioGroup_1"}) {
        QObject *inA = a->FindComponent(QString::fromLatin1(name));
        QObject *inB = b->FindComponent(QString::fromLatin1(name));
        QVERIFY2(inA && inB && inA != inB, name);
    }
    // If the numbers were counted across windows, the pager of the second window would carry this
    // name.
    QVERIFY(!b->FindComponent(QStringLiteral("AdvOfficePager2")));
    QCOMPARE(a->windowTitle(), b->windowTitle());
    QCOMPARE(a->Hint(), b->Hint());
}

void tst_MaskBuilder::buttonsWaitForTheirHandler()
{
    TfrmMaske *w = build("build.dbm");
    QVERIFY(w);
    w->show();
    // The clicks below are sent to a window that is really on screen, so the test waits until it
    // is.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *b1 = qobject_cast<TMaskBtn *>(w->FindComponent(QStringLiteral("Button1")));
    auto *b2 = qobject_cast<TMaskBtn *>(w->FindComponent(QStringLiteral("Button2")));
    QVERIFY(b1 && b2);
    // Built without a handler, a click would do nothing: the buttons wait, disabled.
    QVERIFY(!b1->isEnabled());
    QVERIFY(!b2->isEnabled());
    // ... and look it: the mask's font colour leaves the greyed text of a
    // disabled control alone.
    QVERIFY(b1->palette().color(QPalette::Disabled, QPalette::ButtonText)
            != b1->palette().color(QPalette::Active, QPalette::ButtonText));
    QList<int> clicked;
    QTest::mouseClick(b1, Qt::LeftButton);
    QVERIFY(clicked.isEmpty());

    // The handler keeps a reference to a local list, while the window lives on until cleanup. It
    // is taken away again before the test ends.
    w->setButtonHandler([&clicked](TMaskBtn &b) { clicked << b.Tag; });
    QVERIFY(b1->isEnabled());
    QVERIFY(b2->isEnabled());
    QTest::mouseClick(b2, Qt::LeftButton);
    QTest::mouseClick(b1, Qt::LeftButton);
    // The order is that of the clicks: Button2 with command 4 first, then Button1 with command 1.
    QCOMPARE(clicked, (QList<int>{4, 1}));

    // Taking the handler away disables them again.
    w->setButtonHandler({});
    QVERIFY(!b1->isEnabled());
    QTest::mouseClick(b1, Qt::LeftButton);
    // The count stays at the two earlier clicks, so the third reached no handler.
    QCOMPARE(clicked.size(), 2);
}

// The message names the path as it was passed in, not in the upper case that the window hint uses.
// The build ends before a window is shown.
void tst_MaskBuilder::missingFile()
{
    const QString file = maskPath("gibtesnicht.dbm");
    QVERIFY(!build("gibtesnicht.dbm"));
    QCOMPARE(m_dialogs->texts(), QStringList{QStringLiteral("Maske ") + file + QStringLiteral(" nicht gefunden!")});
    QCOMPARE(m_dialogs->calls().first().icon, zk::ui::Icon::Error);
    QVERIFY(m_services->shownWindows.isEmpty());
    QVERIFY(!m_services->busy.isBusy());
}

// The missing table is noticed before a window is shown, unlike in tableNotOpened, where the table
// exists but is not opened.
void tst_MaskBuilder::missingTable()
{
    QVERIFY(!build("notable.dbm"));
    QCOMPARE(m_dialogs->texts(),
             QStringList{QStringLiteral("Achtung!\nIn der Datenbank \"DEMO\" Pfad: \"") + m_dir.path()
                         + QStringLiteral("/\"\nist die Tabelle \"Lieferanten\" nicht vorhanden.\n"
                                          "Funktion wird abgebrochen.")});
    QVERIFY(m_services->shownWindows.isEmpty());
}

void tst_MaskBuilder::tableNotOpened()
{
    m_services->openTables = false;
    QVERIFY(!build("build.dbm"));
    // The window had already been shown when opening the table failed, and the build still returns
    // null.
    QCOMPARE(m_services->shownWindows.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!m_windows.last());
    QVERIFY(!m_services->busy.isBusy());
}

void tst_MaskBuilder::busyFlagDuringAndAfter()
{
    QList<bool> seen;
    // The callback runs in the middle of the build, once for each caption that goes through the
    // macros, and notes the flag at that moment.
    m_services->onLabelMacro = [&seen, this](TfrmMaske &) { seen << m_services->busy.isBusy(); };
    QVERIFY(build("build.dbm"));
    QCOMPARE(seen, (QList<bool>{true, true, true}));
    QVERIFY(!m_services->busy.isBusy());

    // Built while the last run is restored: the builder's end leaves the
    // restore busy.
    seen.clear();
    {
        // The outer guard is already holding the flag when the builder sets and releases it. The
        // flag may fall only when this block ends, not when the builder is done.
        BusyGuard restore(m_services->busy);
        QVERIFY(build("build.dbm"));
        QVERIFY(m_services->busy.isBusy());
    }
    QCOMPARE(seen, (QList<bool>{true, true, true}));
    QVERIFY(!m_services->busy.isBusy());
}

void tst_MaskBuilder::closedDuringBuild()
{
    QPointer<TfrmMaske> closed;
    // Closing from inside the callback imitates a user who closes the window while it is still
    // being filled. The pointer is noted first because build returns null.
    m_services->onLabelMacro = [&closed](TfrmMaske &mask) {
        closed = &mask;
        mask.close();
    };
    QVERIFY(!build("build.dbm"));
    QVERIFY(!m_services->busy.isBusy());
    QVERIFY(closed);
    // The window is marked as closing but still exists, so its components can be examined up to
    // the deferred delete.
    QVERIFY(closed->isClosing());
    // Nothing after the label whose caption closed the window was built.
    QVERIFY(closed->FindComponent(QStringLiteral("Panel1")));
    QVERIFY(!closed->FindComponent(QStringLiteral("Label2")));
    QVERIFY(!closed->FindComponent(QStringLiteral("DBLabel1")));
    // The field properties are filled later in the build than the first label, so an early stop
    // leaves them empty.
    QVERIFY(closed->fieldProperties().isEmpty());
    // Deferred deletes are carried out by an event loop, and none is running here, so they are
    // delivered by hand. Only then does the guarded pointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
}

void tst_MaskBuilder::deletedDuringBuild()
{
    QPointer<TfrmMaske> deleted;
    // Unlike close, this destroys the window before the callback returns, so the builder comes
    // back to a window that no longer exists.
    m_services->onLabelMacro = [&deleted](TfrmMaske &mask) {
        deleted = &mask;
        delete &mask;
    };
    QVERIFY(!build("build.dbm"));
    QVERIFY(!m_services->busy.isBusy());
    QVERIFY(!deleted);
    // One caption means that the build stopped right after the callback and did not go on to the
    // next label.
    QCOMPARE(m_services->labelCaptions.size(), 1);
}

void tst_MaskBuilder::editorKinds_data()
{
    QTest::addColumn<int>("fieldType");
    QTest::addColumn<bool>("lookup");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    // The enums are stored as plain numbers, which QTest can keep and print; editorKinds turns the
    // field type back.
    const auto row = [](const char *name, FieldType ft, bool lookup, int type, EditorKind kind) {
        QTest::newRow(name) << int(ft) << lookup << type << int(kind);
    };
    // A type from 0 to 17 decides alone, whatever the field is: a Boolean field with type 0 gets a
    // text editor, although by its field type it would get a check box.
    row("0 text", FieldType::Boolean, false, 0, EditorKind::TextEdit);
    row("1 mask", FieldType::String, false, 1, EditorKind::MaskEdit);
    row("2 blob", FieldType::String, false, 2, EditorKind::BlobEdit);
    row("3 button", FieldType::String, false, 3, EditorKind::ButtonEdit);
    row("4 calc", FieldType::String, false, 4, EditorKind::CalcEdit);
    row("5 check", FieldType::String, false, 5, EditorKind::CheckBox);
    row("6 currency", FieldType::String, false, 6, EditorKind::CurrencyEdit);
    row("7 date", FieldType::String, false, 7, EditorKind::DateEdit);
    row("8 spin", FieldType::String, false, 8, EditorKind::SpinEdit);
    row("9 image", FieldType::String, false, 9, EditorKind::Image);
    row("10 hyperlink", FieldType::String, false, 10, EditorKind::HyperLinkEdit);
    row("11 image", FieldType::String, false, 11, EditorKind::Image);
    row("12 memo", FieldType::String, false, 12, EditorKind::Memo);
    row("13 lookup", FieldType::String, false, 13, EditorKind::LookupComboBox);
    row("14 lookup", FieldType::String, false, 14, EditorKind::LookupComboBox);
    row("15 popup", FieldType::String, false, 15, EditorKind::PopupEdit);
    row("16 combo", FieldType::String, false, 16, EditorKind::ComboBox);
    row("17 time", FieldType::String, false, 17, EditorKind::TimeEdit);
    // From here on the type number is outside 0 to 17 and the field decides. Lookup comes first,
    // so this Boolean field gets a combo box and not a check box.
    row("lookup field wins", FieldType::Boolean, true, -1, EditorKind::LookupComboBox);
    row("boolean", FieldType::Boolean, false, -1, EditorKind::CheckBox);
    row("currency", FieldType::Currency, false, -1, EditorKind::CurrencyEdit);
    row("date", FieldType::Date, false, -1, EditorKind::DateEdit);
    // Type 18 lies just above the last known number and is treated like -1, so the field type
    // gives the date editor.
    row("date-time", FieldType::DateTime, false, 18, EditorKind::DateEdit);
    // A time editor comes from type 17 and not from the field type alone.
    row("time by type is a mask edit", FieldType::Time, false, -1, EditorKind::MaskEdit);
    row("bytes", FieldType::Bytes, false, -1, EditorKind::ButtonEdit);
    row("graphic", FieldType::Graphic, false, -1, EditorKind::ButtonEdit);
    row("formatted memo", FieldType::FormattedMemo, false, -1, EditorKind::ButtonEdit);
    row("blob", FieldType::Blob, false, -1, EditorKind::BlobEdit);
    row("memo", FieldType::Memo, false, -1, EditorKind::Memo);
    row("wide memo", FieldType::WideMemo, false, -1, EditorKind::Memo);
    row("integer", FieldType::Integer, false, -1, EditorKind::MaskEdit);
    row("string", FieldType::String, false, -1, EditorKind::MaskEdit);
}

void tst_MaskBuilder::editorKinds()
{
    QFETCH(int, fieldType);
    QFETCH(bool, lookup);
    QFETCH(int, type);
    QFETCH(int, kind);
    // Only the field type and the lookup flag are set; the other members keep their defaults.
    FieldDef f;
    f.type = FieldType(fieldType);
    f.lookup = lookup;
    QCOMPARE(int(EditorClassForType(f, type)), kind);
}

// A main function of its own takes the place of the QTest macro because the tests go through
// runPerEngine. The masks are widgets, so a QApplication has to exist before the first window is
// built.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tst_MaskBuilder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return zk::test::runPerEngine(test, argc, argv);
}
#include "tst_maskbuilder.moc"
