// The record tools that write to the marked records of a mask: batch edit,
// replace and recalculation. What is written, what is refused before anything
// runs, locked records left alone, and all or nothing when the database
// refuses a row. On SQLite and PostgreSQL.

#include "records/edittools/EditAllDlg.h"
#include "records/edittools/EditTools.h"
#include "records/edittools/RecordUpdate.h"
#include "records/edittools/ReplaceDlg.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <platform/db/RecordSet.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace zk::test;
using zk::edittools::TfrmEditAll;
using zk::edittools::TfrmReplace;

namespace {

// The record tools on "Teile" with five parts (A-1 .. A-5, Menge 1 .. 5);
// part 3 is locked.
struct Scene : MaskScene
{
    // An empty condition leaves the search open, which is the state batchEditRefusals needs. The
    // record tools exist only when the base class came up with a main window, so each test checks
    // ok() before it triggers a command or sets a runner on them.
    explicit Scene(const QString &engine, const QString &tableIni = QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"),
                   const QString &condition = {})
        : MaskScene(engine, 5, tableIni, lockThird, condition)
    {
        if (main)
            tools = std::make_unique<zk::edittools::EditTools>(*main, *masks);
    }
    // The tools were built on references to the main window and the masks of the base class, so
    // they have to go before those do.
    ~Scene() { tools.reset(); }

    // Static because it is handed to the base class constructor, when no Scene object exists yet.
    // Quoted names and the boolean literal come from the dialect, so one statement serves both
    // engines; a failed update is returned as false.
    static bool lockThird(zk::db::Connection &c, const MaskFolders &)
    {
        const zk::db::Dialect &d = c.dialect();
        return c.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = 'A-3'")
                          .arg(d.quoteName(QStringLiteral("Teile")), d.quoteName(QStringLiteral("ZKLock")),
                               d.booleanLiteral(true), d.quoteName(QStringLiteral("Artikelnummer"))))
            .ok;
    }
    // The column of every part, by article number.
    QStringList column(const char *field)
    {
        // Sorted by article number, so entry 0 is A-1 and entry 4 is A-5, whatever order the mask
        // shows.
        const zk::db::Result r = c->exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(q(field), q("Teile"), q("Artikelnummer")));
        QStringList out;
        // Numbers compared by value: PostgreSQL gives a DECIMAL(8,2) as "2.50".
        for (const QVariantList &row : r.rows) {
            const QVariant v = row.value(0);
            bool number = false;
            const double d = v.toString().toDouble(&number);
            // Null is tested first and becomes "-", which keeps it apart from an empty text. A
            // text that reads as a number is normalised, "2.50" to "2.5"; one with a decimal comma
            // such as "3,30" does not parse and is returned unchanged.
            out << (v.isNull() ? QStringLiteral("-") : number ? QString::number(d) : v.toString());
        }
        return out;
    }

    std::unique_ptr<zk::edittools::EditTools> tools;
};

// Runs the batch edit dialog with these lines and OK; the dialog's count text.
QString runEditAll(Scene &s, const QStringList &lines, bool *accepted = nullptr)
{
    QString count;
    // The runner gets the dialog in place of a user. It holds references to the locals of this
    // call, so it is good only until the trigger below has returned; a later trigger needs a
    // runner of its own.
    s.tools->setEditAllRunner([&](TfrmEditAll &dialog) {
        count = dialog.dxBarAnzahl->text();
        dialog.ListBox->addItems(lines);
        // The lines went straight into the list and not through IncBtnClick, and click() does
        // nothing on a disabled button, so OK is enabled by hand.
        dialog.OkBtn->setEnabled(true);
        dialog.OkBtn->click();
        // The result becomes Accepted only if the OK handler took the lines. If the command ends
        // before the dialog, the flag keeps the caller's value and the returned count text is
        // empty.
        if (accepted)
            *accepted = dialog.result() == QDialog::Accepted;
    });
    s.trigger("EditAllValues1");
    return count;
}

} // namespace

// Qt Test pairs each slot with its _data slot. The database tests run once per engine row and read
// the name with QFETCH; typedValues brings its own table, and the dialog test at the end has no
// data and runs once.
class tst_EditTools : public QObject
{
    Q_OBJECT
private slots:
    void batchEditSkipsLockedAndRefusesWrongTypes_data() { addEngineRows(); }
    void batchEditSkipsLockedAndRefusesWrongTypes();
    void batchEditOfAllRowsUsesTheConditionTheQueryRan_data() { addEngineRows(); }
    void batchEditOfAllRowsUsesTheConditionTheQueryRan();
    void batchEditRefusals_data() { addEngineRows(); }
    void batchEditRefusals();
    void failureInTheMiddleLeavesEveryRowUnchanged_data() { addEngineRows(); }
    void failureInTheMiddleLeavesEveryRowUnchanged();
    void typedValues_data();
    void typedValues();
    void replaceWritesOnlyChangedRows_data() { addEngineRows(); }
    void replaceWritesOnlyChangedRows();
    void recalculationWritesTheFormulas_data() { addEngineRows(); }
    void recalculationWritesTheFormulas();
    void editAllDialogKeepsOneLinePerField();
};

void tst_EditTools::batchEditSkipsLockedAndRefusesWrongTypes()
{
    QFETCH(QString, engine);
    // The condition leaves A-1 to A-4 in the mask. Of these A-4 is never marked and A-5 is outside
    // the query, so both show whether the edit reaches too far.
    Scene s(engine, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"), QStringLiteral("Where Menge < 5"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    s.mark({1, 2, 0});
    ScriptedDialogs dialogs;
    // A number field refuses "abc" before anything runs; the dialog stays open.
    bool accepted = true;
    // The count includes the locked A-3: it tells what is marked, not what can be written. The
    // flag starts as true, so the check below also fails if the dialog was never run.
    QCOMPARE(runEditAll(s, {QStringLiteral("Benennung=neu"), QStringLiteral("Menge=abc")}, &accepted),
             QStringLiteral("3 Datensätze werden bearbeitet"));
    QVERIFY(!accepted);
    QCOMPARE(dialogs.texts().size(), 1);
    QVERIFY2(dialogs.texts().first().contains(QStringLiteral("\"Menge\"")), qPrintable(dialogs.texts().first()));
    // "Benennung=neu" was a valid line, yet it is not written either: one bad line holds back the
    // whole list.
    QCOMPARE(s.column("Benennung"), (QStringList{"Teil 1", "Teil 2", "Teil 3", "Teil 4", "Teil 5"}));

    // A field the table lacks stops the run, named.
    dialogs.clear();
    runEditAll(s, {QStringLiteral("Gibtsnicht=1")}, &accepted);
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Funktion abgebrochen! Feld \"Gibtsnicht\" in Tabelle nicht gefunden.")});

    // Typed values; the locked third part stays as it was and is named.
    dialogs.clear();
    // One run with three kinds of value: an integer, a number with a decimal comma that has to
    // arrive as 2.5, and a text whose quote must not end an SQL string.
    runEditAll(s, {QStringLiteral("Menge=42"), QStringLiteral("Dicke=2,5"), QStringLiteral("Benennung=O'Neil")}, &accepted);
    QVERIFY(accepted);
    // The message names a locked record by its ZKID, so the key is looked up by article number
    // instead of being assumed.
    const QString key3 = dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'A-3'").arg(s.q("ZKID"), s.q("Teile"), s.q("Artikelnummer"))).toString();
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Update abgeschlossen\nEin Datensatz ist gesperrt und wurde nicht geändert (ZKID %1).").arg(key3)});
    QCOMPARE(s.column("Menge"), (QStringList{"42", "42", "3", "4", "5"}));
    QCOMPARE(s.column("Benennung"), (QStringList{"O'Neil", "O'Neil", "Teil 3", "Teil 4", "Teil 5"}));
    // Only the two written parts are compared; this test makes no claim about Dicke in the others.
    QCOMPARE(s.column("Dicke").mid(0, 2), (QStringList{"2.5", "2.5"}));
}

void tst_EditTools::batchEditOfAllRowsUsesTheConditionTheQueryRan()
{
    QFETCH(QString, engine);
    Scene s(engine, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n"), QStringLiteral("Where Menge > 3"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // Menge > 3 leaves A-4 and A-5. Marking both marks every row of the query, the case in which
    // the edit could work by condition instead of by key.
    QCOMPARE(s.mask->nxCachedDataSet()->records().recordCount(), 2);
    s.mark({0, 1});
    // What stands unsent in the SQL bar plays no part.
    s.main->dxBarSQL_List->setEditText(QString());
    ScriptedDialogs dialogs;
    runEditAll(s, {QStringLiteral("Zeichnungsnummer=Z-9")});
    // An edit that took the emptied SQL bar for its condition would reach all five parts: A-1 and
    // A-2 would get Z-9, and the message would name the locked A-3. The bare text shows that A-3
    // was never among the targets.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Update abgeschlossen")});
    QCOMPARE(s.column("Zeichnungsnummer"), (QStringList{"-", "-", "-", "Z-9", "Z-9"}));
}

void tst_EditTools::batchEditRefusals()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    bool shown = false;
    // This runner only notes that it was called, so both refusals below are shown to come before
    // the dialog opens.
    s.tools->setEditAllRunner([&](TfrmEditAll &) { shown = true; });
    ScriptedDialogs dialogs;
    // Without a search only the administrator changes records.
    s.mark({0});
    // A row is marked here, so the refusal can only come from the missing right and not from an
    // empty selection.
    s.trigger("EditAllValues1");
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Ändern von allen Datensätze ist nur vom Administrator möglich!")});
    QVERIFY(!shown);
    // The administrator is warned when the dialog shows; nothing marked ends the command.
    s.main->Rights.Admin = true;
    dialogs.clear();
    s.mask->recordGrid()->clearSelection();
    s.trigger("EditAllValues1");
    QVERIFY(!shown);
    // Exactly one message is expected: with nothing marked, the administrator's warning does not
    // appear before the command ends.
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Keine Datensätze markiert! Funktion wird abgebrochen.\n"
                                                         "Bitte markieren Sie im Browser mindestens einen Datensatz!")});
}

// 600 parts; the unique index on (Artikelnummer, Menge) refuses the update
// of the 560th, in the second statement of the batch edit and in the
// middle of the row-wise updates: nothing of either is kept.
void tst_EditTools::failureInTheMiddleLeavesEveryRowUnchanged()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QVERIFY2(db.isValid(), qPrintable(db.error()));
    auto c = db.connect();
    QVERIFY(c);
    QVERIFY(createParts(*c, 600));
    const zk::db::Dialect &d = c->dialect();
    const QString teile = d.quoteName(QStringLiteral("Teile"));
    // Two parts now share an article number and differ only in Menge. Giving both the value 7
    // makes the pair ('DUP', 7) twice: key 1 takes it first, key 560 is refused.
    QVERIFY(c->exec(QStringLiteral("UPDATE %1 SET %2 = 'DUP' WHERE %3 IN (1, 560)")
                        .arg(teile, d.quoteName(QStringLiteral("Artikelnummer")), d.quoteName(QStringLiteral("ZKID"))))
                .ok);
    // The index can be created because the two pairs still differ at this point, so the refusal
    // comes from the update and not from the setup.
    QVERIFY(c->createIndex(QStringLiteral("Teile"), QStringLiteral("TeileEindeutig"),
                           {QStringLiteral("Artikelnummer"), QStringLiteral("Menge")}, true));
    QList<qint64> keys;
    for (qint64 k = 1; k <= 600; ++k)
        keys << k;
    // The sum over Menge stands for the state of the whole table. If the part of a run before the
    // refused row were kept, it would no longer equal the value read here.
    const QString sum = QStringLiteral("SELECT SUM(%1) FROM %2").arg(d.quoteName(QStringLiteral("Menge")), teile);
    const qlonglong before = dbValue(*c, sum).toLongLong();

    // One set of values for all keys. After the refusal the outcome must report 0 updated rows,
    // not the number that went through before the failure.
    zk::edittools::UpdateOutcome out = zk::edittools::updateKeys(*c, QStringLiteral("Teile"), keys, {{QStringLiteral("Menge"), 7}});
    QVERIFY(!out.ok());
    QCOMPARE(out.updated, 0);
    QCOMPARE(dbValue(*c, sum).toLongLong(), before);

    // The same change, but each row carries its own key and values, so updateRows meets the same
    // collision on its row-wise path.
    QList<zk::edittools::RowUpdate> rows;
    for (qint64 k : keys)
        rows.append({k, {{QStringLiteral("Menge"), 7}}});
    out = zk::edittools::updateRows(*c, QStringLiteral("Teile"), rows);
    QVERIFY(!out.ok());
    QCOMPARE(dbValue(*c, sum).toLongLong(), before);
    // The connection is usable afterwards.
    QVERIFY(zk::edittools::updateKeys(*c, QStringLiteral("Teile"), {2, 3}, {{QStringLiteral("Menge"), 7}}).ok());
    // Keys 2 and 3 held Menge 2 and 3 and now hold 7 each, so the sum grows by 14 - 5 = 9.
    // PostgreSQL refuses further commands in a failed transaction until it is rolled back, so this
    // update also shows that both failed runs ended theirs.
    QCOMPARE(dbValue(*c, sum).toLongLong(), before - 2 - 3 + 14);
}

// Each row gives a column type, the typed text and the value it should turn into. An invalid
// QVariant as the expected value means that the text has to be refused.
void tst_EditTools::typedValues_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected"); // invalid: refused
    QTest::newRow("integer") << "INTEGER" << "42" << QVariant(42LL);
    QTest::newRow("integer with letters") << "INTEGER" << "abc" << QVariant();
    // A fraction is refused in an integer field, neither rounded nor cut to 4.
    QTest::newRow("integer with a fraction") << "INTEGER" << "4.5" << QVariant();
    // A byte holds 0 to 255, so 256 is the first value too many; it must not wrap round to 0.
    QTest::newRow("byte above 255") << "BYTE" << "256" << QVariant();
    QTest::newRow("float, comma") << "FLOAT" << "12,5" << QVariant(12.5);
    QTest::newRow("float, point") << "FLOAT" << "12.5" << QVariant(12.5);
    QTest::newRow("float with letters") << "FLOAT" << "zwölf" << QVariant();
    QTest::newRow("boolean FALSE") << "BOOLEAN" << "FALSE" << QVariant(false);
    QTest::newRow("boolean Ja") << "BOOLEAN" << "Ja" << QVariant(true);
    QTest::newRow("boolean other") << "BOOLEAN" << "vielleicht" << QVariant();
    // The day comes first: 3.2. is 3 February, not 2 March.
    QTest::newRow("German date") << "DATE" << "3.2.2025" << QVariant(QDate(2025, 2, 3));
    // February has no 31st day. The text has to be refused and not rolled over into March.
    QTest::newRow("no date") << "DATE" << "2025-02-31" << QVariant();
    QTest::newRow("text too long") << "SHORTSTRING(3)" << "abcd" << QVariant();
    QTest::newRow("text with a quote") << "SHORTSTRING(10)" << "O'Neil" << QVariant(QStringLiteral("O'Neil"));
}

void tst_EditTools::typedValues()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QVariant, expected);
    zk::db::FieldInfo field;
    field.name = QStringLiteral("Feld");
    field.type = zk::db::ColumnType::parse(type);
    // A type name that parse() does not know fails here; otherwise a mistyped table row could pass
    // as a refused value.
    QVERIFY(field.type.isValid());
    QString error;
    const std::optional<QVariant> value = zk::edittools::typedValue(field, text, &error);
    if (!expected.isValid()) {
        QVERIFY(!value);
        // A refusal has to tell the user which field and which text were meant, so the message
        // must contain both.
        QVERIFY2(error.contains(QStringLiteral("\"Feld\"")) && error.contains(text), qPrintable(error));
        return;
    }
    // QVERIFY2 leaves the function when it fails, so the optional is never dereferenced while
    // empty.
    QVERIFY2(value, qPrintable(error));
    QCOMPARE(*value, expected);
}

void tst_EditTools::replaceWritesOnlyChangedRows()
{
    QFETCH(QString, engine);
    Scene s(engine);
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    const QString set = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(s.q("Teile"), s.q("Benennung"), s.q("Artikelnummer"));
    QVERIFY(s.c->exec(set, {QStringLiteral("Test"), QStringLiteral("A-1")}).ok);
    QVERIFY(s.c->exec(set, {QStringLiteral("Stahl"), QStringLiteral("A-2")}).ok);
    QVERIFY(s.c->exec(set, {QStringLiteral("Stahlrohr"), QStringLiteral("A-3")}).ok);
    QVERIFY(s.c->exec(set, {QStringLiteral("Welle"), QStringLiteral("A-4")}).ok);
    // The texts were written behind the mask's back, so it has to load the records again before
    // the grid shows them.
    QVERIFY(s.mask->dxBarReloadClick());
    QTableView *grid = s.mask->recordGrid();
    const int benennung = s.mask->nxCachedDataSet()->records().fieldIndex(QStringLiteral("Benennung"));
    // The field to work on comes from the current cell, here Benennung in the first row.
    // setCurrentIndex also changes the selection, so the marks are set after it.
    grid->setCurrentIndex(grid->model()->index(0, benennung));
    s.mark({0, 1, 2, 3});
    QString label, shown;
    s.tools->setReplaceRunner([&](TfrmReplace &dialog) {
        label = dialog.lbField->text();
        shown = dialog.edSearch->text();
        // Traced with "st" to "ST": "Test" becomes "TeST" and "Stahl" becomes "STahl", so only the
        // matched letters change. "Stahlrohr" would match as well but is locked, "Welle" has no
        // match, and "Teil 5" is not marked.
        dialog.edSearch->setText(QStringLiteral("st"));
        dialog.edReplace->setText(QStringLiteral("ST"));
        dialog.OkBtn->click();
    });
    ScriptedDialogs dialogs;
    s.trigger("dxBarButton_ReplaceAll");
    // The field's name as the engine gives it (lower case on the server).
    QVERIFY2(label.compare(QStringLiteral("Feld \"Benennung\" wird bearbeitet"), Qt::CaseInsensitive) == 0, qPrintable(label));
    // The search box starts with the text of the current cell, read before the runner overwrites
    // it.
    QCOMPARE(shown, QStringLiteral("Test"));
    const QString key3 = dbValue(*s.c, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 'A-3'").arg(s.q("ZKID"), s.q("Teile"), s.q("Artikelnummer"))).toString();
    // Case ignored when searching; the locked part kept and named; "Welle" untouched.
    QCOMPARE(s.column("Benennung"), (QStringList{"TeST", "STahl", "Stahlrohr", "Welle", "Teil 5"}));
    QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("Update abgeschlossen\nEin Datensatz ist gesperrt und wurde nicht geändert (ZKID %1).").arg(key3)});
}

void tst_EditTools::recalculationWritesTheFormulas()
{
    QFETCH(QString, engine);
    // In field order: Dicke from Menge, Menge from itself (failing where it
    // divides by zero), Zeichnungsnummer, a text field, from the new Dicke.
    Scene s(engine, QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[onCALC]\nRound=2\nDicke=<Menge>/3\n"
                                   "Zeichnungsnummer=<Dicke>*10\nMenge=<Menge>/(<Menge>-2)\n"));
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    // A-1 to A-4 are marked. For A-1 Dicke is 1/3, rounded to 0.33, and Menge is 1/(1-2) = -1. For
    // A-4 they are 4/3 = 1.33 and 4/(4-2) = 2. Had Menge been replaced first, Dicke of A-1 would
    // be -0.33.
    s.mark({0, 1, 2, 3});
    ScriptedDialogs dialogs;
    s.trigger("dxBarCalc");
    // Menge/(Menge-2) divides by zero; Menge stays, the rest is written.
    // A-3 is locked, A-5 not marked.
    QCOMPARE(s.column("Dicke"), (QStringList{"0.33", "0.67", "-", "1.33", "-"}));
    // The formula works on the rounded Dicke: 0.33*10 gives 3,30, where the unrounded third would
    // give 3,33. In a text field the result is stored with a comma and two decimals.
    QCOMPARE(s.column("Zeichnungsnummer"), (QStringList{"3,30", "6,70", "-", "13,30", "-"}));
    QCOMPARE(s.column("Menge"), (QStringList{"-1", "2", "3", "2", "5"}));
    // The single message is the one about the lock; the failed division for A-2 brings up no
    // dialog of its own.
    QVERIFY(dialogs.texts().size() == 1 && dialogs.texts().first().contains(QStringLiteral("gesperrt")));
}

void tst_EditTools::editAllDialogKeepsOneLinePerField()
{
    using zk::db::ColumnKind;
    // Built without a database from three field descriptions; the last argument names the field
    // that is current at the start, and the "4" given with it fills the value box.
    TfrmEditAll dialog({{1, QStringLiteral("Menge"), QStringLiteral("Anzahl"), ColumnKind::Integer, QStringLiteral("4")},
                        {2, QStringLiteral("Lager"), QStringLiteral("Am Lager"), ColumnKind::Boolean, QString()},
                        {3, QStringLiteral("Text"), QStringLiteral("Bemerkung"), ColumnKind::Memo, QString()}},
                       QStringLiteral("Menge"));
    QCOMPARE(dialog.currentField(), QStringLiteral("Menge"));
    QCOMPARE(dialog.ValueEdit->text(), QStringLiteral("4"));
    QCOMPARE(dialog.Typ->text(), QStringLiteral("ftInteger"));
    // Sorted by caption: Am Lager, Anzahl, Bemerkung.
    QCOMPARE(dialog.dxMemFieldList->item(0, 0)->text(), QStringLiteral("Am Lager"));
    // Adds "Menge=4" from the prefilled box, so that the later "Menge=7" meets an existing line
    // for the same field.
    dialog.IncBtnClick();
    dialog.setCurrentField(QStringLiteral("Lager"));
    QCOMPARE(dialog.FeldBez->text(), QStringLiteral("Logischesfeld"));
    dialog.rbDeactivate->setChecked(true);
    dialog.IncBtnClick();
    dialog.setCurrentField(QStringLiteral("Menge"));
    dialog.ValueEdit->setText(QStringLiteral("7"));
    dialog.IncBtnClick();
    // Two lines remain of three additions: the new line for Menge takes the place of the old one.
    // Lager stands first although Menge was added before it.
    QCOMPARE(dialog.lines(), (QStringList{QStringLiteral("Lager=FALSE"), QStringLiteral("Menge=7")}));
    QVERIFY(dialog.OkBtn->isEnabled());
    // A typed comma is a decimal point only in float fields; integer fields drop it.
    dialog.ValueEdit->clear();
    // Menge is still the current field, an integer. The text is sent as key presses because
    // setText() would bypass the handling of typed characters that is tested here.
    dialog.ValueEdit->setFocus();
    QTest::keyClicks(dialog.ValueEdit, QStringLiteral("1,5"));
    QCOMPARE(dialog.ValueEdit->text(), QStringLiteral("15"));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class; otherwise the program does not link.
QTEST_MAIN(tst_EditTools)
#include "tst_edittools.moc"
