// The designer: saving gives back the report it opened, edits (text, moves,
// new objects and bands, deletions) are what the saved file holds and what
// the report then prints, and closing without saving leaves the report as it was.

#include "reporttestdata.h"

#include "tests/support/scripteddialogs.h"

#include <platform/report/DesignerWindow.h>
#include <platform/report/Report.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::report;

namespace {

// Searches depth first and looks at a node before its children, so the first match in document
// order wins. The result points into the given tree and is valid just as long as that tree lives;
// nullptr means the name isn't there.
const Node *find(const Node &n, const QString &name)
{
    if (n.name() == name)
        return &n;
    for (const Node &c : n.children) {
        if (const Node *f = find(c, name))
            return f;
    }
    return nullptr;
}

} // namespace

class tst_ReportDesigner : public QObject
{
    Q_OBJECT
private slots:
    void saveReadsBackUnchanged();
    void editsAreSavedAndPrinted();
    void closingWithoutSavingKeepsTheReport();
};

void tst_ReportDesigner::saveReadsBackUnchanged()
{
    Report report;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3")));
    // The serialised form is compared instead of the file's bytes, so a different layout of the
    // XML wouldn't count as a change.
    const QByteArray before = serializeDefinition(report.definition());
    QTemporaryDir dir;
    DesignerWindow designer(report);
    QVERIFY(designer.itemNames().contains(QStringLiteral("MasterData1")));
    QVERIFY(designer.itemNames().contains(QStringLiteral("BarCode1")));
    // Selecting and showing properties changes nothing.
    for (const QString &name : designer.itemNames())
        QVERIFY(designer.select(name));
    // The loop above selected each object once, so a property panel that wrote back what it merely
    // shows would have set the modified flag.
    QVERIFY(!designer.isModified());
    const QString file = dir.filePath(QStringLiteral("kopie.fr3"));
    QVERIFY(designer.saveAs(file));
    // Saving under a new name also makes that file the report's own.
    QCOMPARE(report.fileName(), file);
    QString error;
    auto again = readDefinition(file, &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(serializeDefinition(*again), before);
}

void tst_ReportDesigner::editsAreSavedAndPrinted()
{
    QTemporaryDir dir;
    TableDataSet data = zk::test::partsList(dir);
    Report report;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3")));
    DesignerWindow designer(report);
    QVERIFY(designer.select(QStringLiteral("Title")));
    // Edits go to the current selection, so select() has to come before them.
    QVERIFY(designer.setSelectedAttribute(QStringLiteral("Text"), QStringLiteral("Neue Liste [Tabelle]")));
    designer.moveSelected(12, 3);
    // The property panel writes what was edited there and nothing else.
    QVERIFY(designer.select(QStringLiteral("HeadQty")));
    // The edit goes through the panel's own text field, found by its object name, so the path a
    // user's typing takes is tested too.
    auto *text = designer.findChild<QPlainTextEdit *>(QStringLiteral("textEdit"));
    QVERIFY(text);
    text->setPlainText(QStringLiteral("Stück\nje Teil"));
    QVERIFY(designer.select(QStringLiteral("Shape1")));
    QVERIFY(designer.deleteSelected());
    QVERIFY(designer.select(QStringLiteral("MasterData1")));
    // The new memo goes into the selected band, MasterData1, and becomes the selection itself: the
    // two attributes below are set on it without another select().
    const QString memo = designer.addObject(DesignerWindow::ObjectKind::Memo);
    QCOMPARE(memo, QStringLiteral("Memo1"));
    QVERIFY(designer.setSelectedAttribute(QStringLiteral("Left"), QStringLiteral("600")));
    QVERIFY(designer.setSelectedAttribute(QStringLiteral("Text"), QStringLiteral("Nr [DB.\"Nr\"]")));
    // The new band is selected as well, so deleteSelected() removes it and the saved file must not
    // contain its name.
    const QString band = designer.addBand(QStringLiteral("TfrxDetailData"));
    QVERIFY(!band.isEmpty());
    QVERIFY(designer.deleteSelected());
    QVERIFY(designer.isModified());
    const QString file = dir.filePath(QStringLiteral("neu.fr3"));
    QVERIFY(designer.saveAs(file));
    QVERIFY(!designer.isModified());

    auto saved = readDefinition(file);
    QVERIFY(saved);
    const Node *title = find(saved->root, QStringLiteral("Title"));
    QVERIFY(title);
    QCOMPARE(title->attr(QStringLiteral("Text")), QStringLiteral("Neue Liste [Tabelle]"));
    QCOMPARE(title->number(QStringLiteral("Left")), 12.0);
    QCOMPARE(title->number(QStringLiteral("Top")), 3.0);
    QVERIFY(!find(saved->root, QStringLiteral("Shape1")));
    const Node *qty = find(saved->root, QStringLiteral("HeadQty"));
    // The line break typed as \n is saved as \r\n. The font attributes checked next were never
    // edited and must survive the change of text.
    QCOMPARE(qty->attr(QStringLiteral("Text")), QStringLiteral("Stück\r\nje Teil"));
    QCOMPARE(qty->attr(QStringLiteral("Font.Name")), QStringLiteral("Arial"));
    QCOMPARE(qty->attr(QStringLiteral("Font.Style")), QStringLiteral("1"));
    QVERIFY(!find(saved->root, band));
    const Node *master = find(saved->root, QStringLiteral("MasterData1"));
    QVERIFY(master && find(*master, QStringLiteral("Memo1")));

    // A fresh report loads the saved file, so the printed texts can't come from state left in the
    // designer.
    Report printed;
    QVERIFY(printed.load(file));
    printed.setDataSet(QStringLiteral("DB"), &data);
    QCOMPARE(printed.prepare(), Outcome::Done);
    QVERIFY2(printed.notices().isEmpty(), qPrintable(printed.notices().join(QLatin1Char('\n'))));
    QStringList texts;
    for (const PageItem &it : printed.preparedPages().at(0).items) {
        if (it.name == QLatin1String("Title") || it.name == QLatin1String("Memo1"))
            texts.append(it.text());
    }
    // The title is printed once and the new memo once per record, with the field in its text
    // replaced by the record's number.
    QCOMPARE(texts, (QStringList{QStringLiteral("Neue Liste Teile"), QStringLiteral("Nr A1"), QStringLiteral("Nr A2"),
                                 QStringLiteral("Nr B1")}));
}

void tst_ReportDesigner::closingWithoutSavingKeepsTheReport()
{
    Report report;
    QVERIFY(report.load(QStringLiteral(ZALKOR_TEST_DATA "/all-bands.fr3")));
    const QByteArray before = serializeDefinition(report.definition());
    {
        DesignerWindow designer(report);
        QVERIFY(designer.select(QStringLiteral("Name")));
        QVERIFY(designer.deleteSelected());
        zk::test::ScriptedDialogs dialogs;
        // The answer has to be queued before reject(), which asks its question straight away.
        // Cancel keeps the designer open with its changes; No, the second time, closes it and
        // drops them.
        dialogs.answer(zk::ui::Button::Cancel);
        designer.reject();
        QVERIFY(designer.isModified()); // still open
        dialogs.answer(zk::ui::Button::No);
        designer.reject();
        // Exactly one question per attempt to close.
        QCOMPARE(dialogs.calls().size(), 2);
    }
    // Compared after the designer is destroyed, so a late write from its destructor would be
    // caught as well.
    QCOMPARE(serializeDefinition(report.definition()), before);
}

// The designer is made of widgets, which need a full application object.
QTEST_MAIN(tst_ReportDesigner)
#include "tst_reportdesigner.moc"
