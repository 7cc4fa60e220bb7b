// Field presets, carried values and calculated fields of a mask window: the
// table settings' AutoFill, Change, Insert and onCALC sections at the
// moments of record editing, and the formulas of calculated fields with
// field values passed as numbers. Presets are no database behaviour; the
// mask runs on SQLite.

#include "maskfixture.h"
#include "maskwindowhost.h"

#include "core/context/Busy.h"
#include "masks/data/CalcFormula.h"
#include "masks/controls/DataControl.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

using namespace zk::test;

namespace {

// A mask on "Teile" (records "Teil 1", "Teil 2") with the given table settings.
struct Scene
{
    // A constructor cannot report a failure, so a step that fails leaves mask null or its data set
    // closed. Each test therefore checks ok() before it touches data(), which dereferences both
    // without a check of its own.
    explicit Scene(const QString &ini)
        : db(QStringLiteral("sqlite"))
    {
        c = db.connect();
        if (!c || !createParts(*c, 2))
            return;
        // Written before Datenbankoeffnen, so the settings are on disk when the table opens. The
        // text in ini follows the [DatenBank] section directly: a key placed ahead of its first
        // section header would belong to [DatenBank].
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n") + ini);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = buildMask(*host, writePartsMask(folders.maskFolder));
        // The cursor is put on the first record because the rows for carried values and for
        // editing expect the values of "Teil 1" and "A-1".
        if (mask && mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()))
            mask->nxCachedDataSet()->first();
    }
    // The destructor body runs before the members are destroyed, so the window is closed while its
    // host, the connection and the folders still exist.
    ~Scene() { closeMask(mask); }
    bool ok() const { return mask && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen(); }
    zk::masks::MaskDataSet &data() const { return *mask->nxCachedDataSet(); }

    // Members are destroyed in reverse order: the host goes before the connection it was given,
    // the connection before its database, and the home folder last. Keep this order when adding
    // members.
    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
};

using Values = QMap<QString, QString>;

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which supplies its rows. Renaming one of a pair without the other leaves the test without
// its columns.
class TestMaskPresets : public QObject
{
    Q_OBJECT

private slots:

    void newRecordPresets_data();
    void newRecordPresets();
    void editPresets();
    void cancelTakesBackCounters();
    void newRecordPageAndFocus_data();
    void newRecordPageAndFocus();
    void calculatedFields_data();
    void calculatedFields();
    void formulas_data();
    void formulas();
    void formattedResults_data();
    void formattedResults();
};

// --- presets ---------------------------------------------------------------------------------------

void TestMaskPresets::newRecordPresets_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<Values>("expected"); // field texts of the new record
    QTest::newRow("presets with macros") << QStringLiteral("[AutoFill]\nBenennung=von %USER\nMenge=5\n")
                                         << Values{{QStringLiteral("Benennung"), QStringLiteral("von tester")},
                                                   {QStringLiteral("Menge"), QStringLiteral("5")}};
    // A Boolean field takes the German words in either case (Ja, nein) but returns its text as
    // True or False, so that is what the rows compare.
    QTest::newRow("Boolean Ja") << QStringLiteral("[AutoFill]\nZKLock=Ja\n")
                                << Values{{QStringLiteral("ZKLock"), QStringLiteral("True")}};
    QTest::newRow("Boolean nein") << QStringLiteral("[AutoFill]\nZKLock=nein\n")
                                  << Values{{QStringLiteral("ZKLock"), QStringLiteral("False")}};
    // [Insert] lists the fields to copy from the record shown, switched on by 1 or by ja.
    // Artikelnummer is not listed, so it has to be empty in the new record although the record
    // shown has one.
    QTest::newRow("carried from the record shown")
        << QStringLiteral("[Insert]\nBenennung=1\nMenge=ja\n")
        << Values{{QStringLiteral("Benennung"), QStringLiteral("Teil 1")}, {QStringLiteral("Menge"), QStringLiteral("1")},
                  {QStringLiteral("Artikelnummer"), QString()}};
    // Benennung stands in both sections: the [AutoFill] text replaces the "Teil 1" that would be
    // carried over. Menge has no preset and keeps the carried 1.
    QTest::newRow("preset wins over the carried value")
        << QStringLiteral("[AutoFill]\nBenennung=Vorgabe\n[Insert]\nBenennung=1\nMenge=1\n")
        << Values{{QStringLiteral("Benennung"), QStringLiteral("Vorgabe")}, {QStringLiteral("Menge"), QStringLiteral("1")}};
    QTest::newRow("empty preset key") << QStringLiteral("[AutoFill]\nBenennung=\n")
                                      << Values{{QStringLiteral("Benennung"), QString()}};
}

void TestMaskPresets::newRecordPresets()
{
    QFETCH(QString, ini);
    QFETCH(Values, expected);
    Scene s(ini);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    // The insert goes through the window's command, and the presets must be in the fields as soon
    // as it returns; nothing is typed or posted in between.
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    QCOMPARE(s.data().state(), zk::masks::DataState::Insert);
    // Only the fields a row names are compared, so a row that wants a field to stay empty has to
    // list it with an empty text.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(s.data().text(it.key()), it.value());
    QCOMPARE(dialogs.texts(), QStringList());
    // Ends the insert before the Scene closes the window, so no record is left half entered.
    s.data().cancel();
}

void TestMaskPresets::editPresets()
{
    Scene s(QStringLiteral("[Change]\nZeichnungsnummer=geändert von %USER\nArtikelnummer=\n"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Checks the starting value: without it, an Artikelnummer that was empty from the beginning
    // would pass for one emptied by the preset.
    QCOMPARE(s.data().text(QStringLiteral("Artikelnummer")), QStringLiteral("A-1"));
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    QCOMPARE(s.data().text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("geändert von tester"));
    // an empty preset empties the field
    QCOMPARE(s.data().text(QStringLiteral("Artikelnummer")), QString());
    // Benennung has no key in [Change] and keeps its value, so a missing key differs from a key
    // with an empty value.
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("Teil 1"));
    s.data().cancel();
}

void TestMaskPresets::cancelTakesBackCounters()
{
    Scene s(QStringLiteral("[AutoFill]\nZeichnungsnummer=Z-%NUM\n"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // The only preset stands in [AutoFill], which applies to new records. Editing and cancelling
    // must therefore expand no macro and give none back to the host.
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    s.mask->datasetAction(MaskChild::DatasetAction::Cancel);
    QCOMPARE(s.host->cancelledMacros, QStringList());
    s.mask->datasetAction(MaskChild::DatasetAction::Insert);
    // The first number drawn is 1, which also shows that the edit before it used none up.
    QCOMPARE(s.data().text(QStringLiteral("Zeichnungsnummer")), QStringLiteral("Z-1"));
    s.mask->datasetAction(MaskChild::DatasetAction::Cancel);
    // The host is handed the preset as it stands in the settings, "Z-%NUM", not the expanded
    // "Z-1".
    QCOMPARE(s.host->cancelledMacros, QStringList{QStringLiteral("Z-%NUM")});
}

void TestMaskPresets::newRecordPageAndFocus_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("page"); // empty: the page shown stays
    QTest::addColumn<QString>("focus");
    // Fokus comes before the section header and so lands in [DatenBank]. Both menge and maße are
    // written in lower case here and still have to find the field Menge and the page Maße.
    QTest::newRow("page and focus field") << QStringLiteral("Fokus=menge\n[PageControl_1]\nPAGE=maße\n")
                                          << QStringLiteral("Maße") << QStringLiteral("Menge");
    // Without a Fokus key the expected focus field is ZKID, here and in the last row, where the
    // named field does not exist.
    QTest::newRow("SEITE when PAGE is empty") << QStringLiteral("[PageControl_1]\nPAGE=\nSEITE=Allgemein\n")
                                              << QStringLiteral("Allgemein") << QStringLiteral("ZKID");
    // The page name is taken from a field. The row has no preset and no [Insert] key for
    // Benennung, so "Teil 1" can only come from the record shown when the insert starts.
    QTest::newRow("page from a field") << QStringLiteral("Fokus=Benennung\n[PageControl_1]\nPAGE=<Benennung>\n")
                                       << QStringLiteral("Teil 1") << QStringLiteral("Benennung");
    QTest::newRow("no such page") << QStringLiteral("Fokus=Nichtda\n[PageControl_1]\nPAGE=Fehlt\n")
                                  << QString() << QStringLiteral("ZKID");
}

void TestMaskPresets::newRecordPageAndFocus()
{
    QFETCH(QString, ini);
    QFETCH(QString, page);
    QFETCH(QString, focus);
    TestHome home;
    MaskFolders folders;
    ZK_TEST_DATABASE(db, QStringLiteral("sqlite"));
    ZK_CONNECT(c, db);
    QVERIFY(createParts(*c, 1));
    // "[DatenBank]" first: the rows add its Fokus key, then their own sections.
    writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n") + ini);
    const QString maskFile = folders.maskFolder + QStringLiteral("seiten.dbm");
    // The form has editors for Benennung and Menge on the first two pages and none for ZKID. The
    // third page bears the name "Teil 1" so that the row taking its page from a field has a page
    // to find.
    writeText(maskFile, QStringLiteral("[DatenBank]\nTabelle=Teile\n[PageControl_1]\nParent=Maske\nLeft=0\nTop=0\nHeight=200\nWidth=400\n"
                                       "[Page_1]\nParent=AdvOfficePager1\nName=Allgemein\n"
                                       "[Page_2]\nParent=AdvOfficePager1\nName=Maße\n"
                                       "[Page_3]\nParent=AdvOfficePager1\nName=Teil 1\n"
                                       "[Field_1]\nName=Benennung\nParent=AdvOfficePage1\nLeft=5\nTop=5\nWidth=100\nHeight=22\n"
                                       "[Field_2]\nName=Menge\nParent=AdvOfficePage2\nLeft=5\nTop=5\nWidth=100\nHeight=22\n"));
    MaskWindowHost host(c.get(), folders.databaseFolder, folders.userFolder);
    ScriptedDialogs dialogs;
    QPointer<TfrmMaske> mask = buildMask(host, maskFile);
    QVERIFY(mask);
    QVERIFY(mask->Datenbankoeffnen(QStringLiteral("Teile"), QString(), QString()));
    // Qt reports a focus widget only within the active window, so without this focusWidget() would
    // return null below.
    QApplication::setActiveWindow(mask);
    auto *pager = qobject_cast<QTabWidget *>(mask->FindComponent(QStringLiteral("AdvOfficePager1")));
    QVERIFY(pager);
    // Starts from a known page, whose title is kept for the rows that expect the page not to
    // change.
    pager->setCurrentIndex(0);
    const QString shown = pager->tabText(0);

    mask->datasetAction(MaskChild::DatasetAction::Insert);
    QCOMPARE(pager->tabText(pager->currentIndex()), page.isEmpty() ? shown : page);
    // The focus goes to the editor of the focus field, when the form has one.
    QWidget *focused = QApplication::focusWidget();
    auto *control = dynamic_cast<zk::masks::DataControl *>(focused);
    // A null focus widget or one that is no DataControl counts as ZKID, since the form has no
    // editor for that field. The ZKID rows thus check that neither Benennung nor Menge took the
    // focus.
    QCOMPARE(control ? control->dataField() : QStringLiteral("ZKID"), focus);
    mask->MainDataSource()->cancel();
    closeMask(mask);
}

// --- calculated fields --------------------------------------------------------------------------------

void TestMaskPresets::calculatedFields_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<Values>("input");
    QTest::addColumn<Values>("expected");
    QTest::addColumn<bool>("error");
    const QString menge = QStringLiteral("Menge");
    const QString dicke = QStringLiteral("Dicke");
    const QString nummer = QStringLiteral("Zeichnungsnummer");
    // 3*1,5 = 4,5. Dicke gives the number back without a trailing zero, whereas Zeichnungsnummer,
    // in the row with 3,50, keeps the text as it was formatted.
    QTest::newRow("two decimals") << QStringLiteral("[onCALC]\nDicke=<Menge>*1,5\nRunden=2\n") << Values{{menge, QStringLiteral("3")}}
                                  << Values{{dicke, QStringLiteral("4,5")}} << false;
    // 3/4 = 0,75. One decimal from Round gives 0,8; three decimals from Runden would have kept the
    // 0,75.
    QTest::newRow("Round wins over Runden")
        << QStringLiteral("[onCALC]\nZeichnungsnummer=<Menge>/4\nRunden=3\nRound=1\n") << Values{{menge, QStringLiteral("3")}}
        << Values{{nummer, QStringLiteral("0,8")}} << false;
    QTest::newRow("Runden 2 writes 3,50") << QStringLiteral("[onCALC]\nZeichnungsnummer=<Menge>+0,5\nRunden=2\n")
                                          << Values{{menge, QStringLiteral("3")}} << Values{{nummer, QStringLiteral("3,50")}}
                                          << false;
    QTest::newRow("shortest form") << QStringLiteral("[onCALC]\nZeichnungsnummer=<Menge>+0,5\n")
                                   << Values{{menge, QStringLiteral("3")}} << Values{{nummer, QStringLiteral("3,5")}} << false;
    QTest::newRow("decimal comma in a value")
        << QStringLiteral("[onCALC]\nMenge=<Zeichnungsnummer>*2\n") << Values{{nummer, QStringLiteral("1,5")}}
        << Values{{menge, QStringLiteral("3")}} << false;
    // The formulas run in the order of the section: Dicke becomes 4*2 = 8, and Zeichnungsnummer
    // then reads that 8 and becomes 9.
    QTest::newRow("later formula sees the earlier result")
        << QStringLiteral("[onCALC]\nDicke=<Menge>*2\nZeichnungsnummer=<Dicke>+1\n") << Values{{menge, QStringLiteral("4")}}
        << Values{{dicke, QStringLiteral("8")}, {nummer, QStringLiteral("9")}} << false;
    // Put into the formula as text, the value would give 2*3+1 = 7, the same number that Menge
    // already holds. It is therefore the error flag that tells a refusal from a calculation in
    // this row.
    QTest::newRow("a value is a number, never formula text")
        << QStringLiteral("[onCALC]\nMenge=<Zeichnungsnummer>+1\n") << Values{{nummer, QStringLiteral("2*3")}, {menge, QStringLiteral("7")}}
        << Values{{menge, QStringLiteral("7")}} << true;
    QTest::newRow("formula the parser refuses") << QStringLiteral("[onCALC]\nMenge=<Dicke>*/2\n")
                                                << Values{{dicke, QStringLiteral("2")}, {menge, QStringLiteral("7")}}
                                                << Values{{menge, QStringLiteral("7")}} << true;
    // An empty field is an error and not a zero: with zero the result 0 would overwrite the 7 in
    // Menge.
    QTest::newRow("empty field") << QStringLiteral("[onCALC]\nMenge=<Dicke>*2\n") << Values{{menge, QStringLiteral("7")}}
                                 << Values{{menge, QStringLiteral("7")}} << true;
}

void TestMaskPresets::calculatedFields()
{
    QFETCH(QString, ini);
    QFETCH(Values, input);
    QFETCH(Values, expected);
    QFETCH(bool, error);
    Scene s(ini);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    ScriptedDialogs dialogs;
    s.mask->datasetAction(MaskChild::DatasetAction::Edit);
    // Dicke is emptied first so that the row about an empty field really has one and an expected
    // Dicke cannot be left over from the record. Rows that need a value set it in the loop that
    // follows.
    QVERIFY(s.data().setText(QStringLiteral("Dicke"), QString()));
    for (auto it = input.cbegin(); it != input.cend(); ++it)
        QVERIFY(s.data().setText(it.key(), it.value()));
    // Posting runs the calculations. A formula that fails does not hold the post back: the record
    // returns to Browse in the error rows too, and the target field keeps its old value.
    s.mask->datasetAction(MaskChild::DatasetAction::Post);
    QCOMPARE(s.data().state(), zk::masks::DataState::Browse);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(s.data().text(it.key()), it.value());
    QCOMPARE(s.host->calculationErrors.isEmpty(), !error);
    // the notice stays in panel 5 beyond the post
    QCOMPARE(s.host->panelText(5).startsWith(QLatin1String("Fehler bei der Berechnung: ")), error);
    // Errors reach the user through the host and the status panel; no dialog may interrupt the
    // post.
    QCOMPARE(dialogs.texts(), QStringList());
}

void TestMaskPresets::formulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<Values>("fields");
    QTest::addColumn<double>("result"); // NaN: an error
    const double error = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("product") << QStringLiteral("<A>*<B>") << Values{{"A", "1,5"}, {"B", "4"}} << 6.0;
    QTest::newRow("comma in the formula") << QStringLiteral("<A>*0,5") << Values{{"A", "3"}} << 1.5;
    // The comma is the decimal sign in formulas, so arguments of a function are separated by a
    // semicolon.
    QTest::newRow("functions take ';'") << QStringLiteral("max(<A>; <B>)") << Values{{"A", "2"}, {"B", "7"}} << 7.0;
    // The dot groups thousands in a value: 1.234,5 is read as 1234.5, plus 1 gives 1235.5.
    QTest::newRow("thousands") << QStringLiteral("<A>+1") << Values{{"A", "1.234,5"}} << 1235.5;
    QTest::newRow("related table") << QStringLiteral("<Lager:Menge>*2") << Values{{"Lager:Menge", "21"}} << 42.0;
    QTest::newRow("value with an operator") << QStringLiteral("<A>") << Values{{"A", "1+1"}} << error;
    // Pasted in as text, this value would close the call early and turn the formula into sqrt(4);
    // 9 + (1). Read as a number it fails.
    QTest::newRow("value closing a call") << QStringLiteral("sqrt(<A>)") << Values{{"A", "4); 9 + (1"}} << error;
    QTest::newRow("missing field") << QStringLiteral("<A>+<C>") << Values{{"A", "1"}} << error;
    QTest::newRow("division by zero") << QStringLiteral("<A>/0") << Values{{"A", "1"}} << error;
    QTest::newRow("unknown name") << QStringLiteral("<A>+x") << Values{{"A", "1"}} << error;
    QTest::newRow("no reference") << QStringLiteral("2^10") << Values{} << 1024.0;
}

void TestMaskPresets::formulas()
{
    QFETCH(QString, formula);
    QFETCH(Values, fields);
    QFETCH(double, result);
    // The callback is asked for a reference by the name between the angle brackets, table prefix
    // included. It returns the number, or nothing together with a reason; the formula then has no
    // value and an error text.
    const zk::masks::FormulaResult r =
        zk::masks::calculateFormula(formula, [&fields](const QString &name, QString *error) -> std::optional<double> {
            const auto it = fields.constFind(name);
            const std::optional<double> n = it == fields.cend() ? std::nullopt : zk::masks::numberOfText(*it);
            if (!n)
                *error = QStringLiteral("Feld %1").arg(name);
            return n;
        });
    // NaN is unequal to itself, so the mark for an error row has to be tested with isnan and
    // cannot go through a comparison.
    if (std::isnan(result)) {
        QVERIFY(!r.value);
        QVERIFY(!r.error.isEmpty());
    } else {
        QVERIFY2(r.value, qPrintable(r.error));
        QCOMPARE(*r.value, result);
    }
}

void TestMaskPresets::formattedResults_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("3,5 with two") << 3.5 << 2 << QStringLiteral("3,50");
    QTest::newRow("3,5 shortest") << 3.5 << -1 << QStringLiteral("3,5");
    // In binary the sum is slightly above 0.3 (0.30000000000000004); the shortest form must not
    // show that remainder.
    QTest::newRow("0,1 + 0,2") << 0.1 + 0.2 << -1 << QStringLiteral("0,3");
    // A half is rounded away from zero, giving 3; rounding to the even neighbour would give 2. The
    // negative row does the same, from -0,125 to -0,13.
    QTest::newRow("none") << 2.5 << 0 << QStringLiteral("3");
    // Ten significant digits are kept: 1234567890 remains, the 12.5 behind it becomes zeros, and
    // the two decimals are then filled with zeros.
    QTest::newRow("ten digits") << 123456789012.5 << 2 << QStringLiteral("123456789000,00");
    QTest::newRow("negative") << -0.125 << 2 << QStringLiteral("-0,13");
}

void TestMaskPresets::formattedResults()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(zk::masks::formatCalculated(value, decimals), text);
}

QTEST_MAIN(TestMaskPresets)
#include "tst_maskpresets.moc"
