// Records made from existing ones: a copy with files, where one file cannot
// be copied and one target exists, and the re-use of marked records with a
// new value while another connection inserts records, on SQLite and
// PostgreSQL.

#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/recordcopy/RecordCopy.h"
#include "masks/recordfiles/RecordFiles.h"
#include "masks/window/MaskDlg.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/masks/window/maskwindowhost.h"
#include "tests/support/scripteddialogs.h"
#include "tests/support/testhome.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

using namespace zk::test;

namespace {

// Each test builds one scene: a parts table on the chosen engine, a drawing folder, the table's
// ini file and an open mask wired to a RecordCopy. The tests copy or re-use records through it and
// compare the data source, the files on disk and the dialog texts. A copy with files has two
// stages: DatasetCopy leaves the data source in insert state, and the files follow on post(), when
// the new key is known. build() must succeed before data() or column() is used, as both go through
// the mask.
struct CopyScene
{
    explicit CopyScene(const QString &engine)
        : db(engine)
    {
    }
    // The body runs before the members are destroyed, so the mask closes while its host and
    // connection still exist.
    ~CopyScene() { closeMask(mask); }

    // Stops with false at the first step that fails. extraIni is appended after the CadPath line,
    // so it can open a section of its own.
    bool build(int rows, const QString &extraIni = {})
    {
        c = db.connect();
        if (!c || !createParts(*c, rows))
            return false;
        cad = folders.dir.path() + QStringLiteral("/cad/");
        // The ini file has to be there before openMask(), because the index field and the drawing
        // folder are set in it.
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"),
                  QStringLiteral("[DatenBank]\nIndex=Artikelnummer\nCadPath=%1\n").arg(cad) + extraIni);
        host = std::make_unique<MaskWindowHost>(c.get(), folders.databaseFolder, folders.userFolder);
        mask = openMask(*host, writePartsMask(folders.maskFolder));
        if (!mask)
            return false;
        copy.wire(*mask);
        return true;
    }
    zk::masks::DataSource &data() const { return *mask->MainDataSource(); }
    // The values are sorted, so a comparison does not depend on the order of the rows: {1, 0}
    // gives the same list as {0, 1}.
    QStringList column(const char *name, const QList<int> &rows) const
    {
        QStringList out;
        for (int r : rows)
            out << data().rowValue(r, data().fieldIndex(QLatin1String(name))).toString();
        out.sort();
        return out;
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    // Declared before the host, which is given a plain pointer to it: members go in reverse order,
    // so the host is destroyed first.
    std::unique_ptr<zk::db::Connection> c;
    std::unique_ptr<MaskWindowHost> host;
    QPointer<TfrmMaske> mask;
    zk::masks::RecordCopy copy;
    QString cad;
};

} // namespace

class TestRecordCopy : public QObject
{
    Q_OBJECT

private slots:
    // The rows name the engines, so the test body runs once for each.
    void copyWithFiles_data() { addEngineRows(); }
    void copyWithFiles();
    void copyWithFilesOfTheTree_data() { addEngineRows(); }
    void copyWithFilesOfTheTree();
    void reuseUnderConcurrentInserts_data() { addEngineRows(); }
    void reuseUnderConcurrentInserts();
};

void TestRecordCopy::copyWithFiles()
{
    QFETCH(QString, engine);
    CopyScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(2, QStringLiteral("[noCopy]\nFelder=Artikelnummer;Menge\n")));
    writeText(s.cad + QStringLiteral("A-1.DXF"), QStringLiteral("neu"));
    writeText(s.cad + QStringLiteral("A-1_blech.DXF"), QStringLiteral("neu"));
    // The target of the second file is taken beforehand. "alt" against "neu" shows afterwards
    // whether it was overwritten.
    writeText(s.cad + QStringLiteral("A-9_blech.DXF"), QStringLiteral("alt"));
    // The linked-files tree lists the record's files: the base file and its variants.
    auto *top = new QTreeWidgetItem(s.mask->filesTree(), {QStringLiteral("A-1.DXF"), s.cad + QStringLiteral("A-1.DXF"),
                                                          QStringLiteral(".DXF"), s.cad});
    new QTreeWidgetItem(top, {QStringLiteral("A-1_blech.DXF"), s.cad + QStringLiteral("A-1_blech.DXF"),
                              QStringLiteral(".DXF"), s.cad});
    new QTreeWidgetItem(top, {QStringLiteral("A-1_fehlt.DXF"), s.cad + QStringLiteral("A-1_fehlt.DXF"),
                              QStringLiteral(".DXF"), s.cad});
    QStringList listed;
    // Stands in for the file list dialog: it notes what is offered, and true accepts the list
    // unchanged.
    s.copy.setFileListDialog([&listed](TfrmMaske &, QStringList &files) {
        listed = files;
        return true;
    });

    s.copy.DatasetCopy(*s.mask, true);
    QCOMPARE(s.data().state(), zk::masks::DataState::Insert);
    // Values come along, except the fields of noCopy and the key.
    QCOMPARE(s.data().text(QStringLiteral("Benennung")), QStringLiteral("Teil 1"));
    QVERIFY(s.data().isNull(QStringLiteral("Artikelnummer")));
    QVERIFY(s.data().isNull(QStringLiteral("Menge")));
    QVERIFY(s.data().setText(QStringLiteral("Artikelnummer"), QStringLiteral("A-9")));
    // Must exist before the post, since the files are copied and the result is reported during
    // post().
    ScriptedDialogs dialogs;
    QVERIFY(s.data().post());
    // The missing file is offered too; that it cannot be copied shows only in the report.
    QCOMPARE(listed.size(), 3);
    // The old key at the start of the name is replaced and the rest stays: A-1.DXF becomes
    // A-9.DXF, and A-1_blech.DXF would become A-9_blech.DXF.
    QCOMPARE(readText(s.cad + QStringLiteral("A-9.DXF")), QStringLiteral("neu"));
    // An existing target keeps its content; a file that cannot be copied is named.
    QCOMPARE(readText(s.cad + QStringLiteral("A-9_blech.DXF")), QStringLiteral("alt"));
    QVERIFY(!QFile::exists(s.cad + QStringLiteral("A-9_fehlt.DXF")));
    QCOMPARE(dialogs.texts(), QStringList{"Datensatz kopiert, aber diese Dateien wurden nicht kopiert:\n"
                                          "A-1_blech.DXF\nA-1_fehlt.DXF"});
    // List and flag are both reset, so a later post does not copy the same files again.
    QVERIFY(s.mask->recordFiles().CopyFileListe.isEmpty());
    QVERIFY(!s.mask->recordFiles().CopyFilesAfterPost);
}

void TestRecordCopy::copyWithFilesOfTheTree()
{
    QFETCH(QString, engine);
    CopyScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(2));
    s.host->values.extensions = {QStringLiteral(".DXF"), QStringLiteral(".PDF")};
    s.host->values.tickedExtensions = s.host->values.extensions;
    // One program entry per extension, in the same order as the extensions.
    s.host->values.extPrograms = {PExtList{}, PExtList{}};
    writeText(s.cad + QStringLiteral("A-1.DXF"), QStringLiteral("zeichnung"));
    writeText(s.cad + QStringLiteral("A-1_blech.DXF"), QStringLiteral("abwicklung"));
    writeText(s.cad + QStringLiteral("A-1.PDF"), QStringLiteral("pdf"));
    // Belongs to record A-2 and must not turn up in the list for A-1.
    writeText(s.cad + QStringLiteral("A-2.DXF"), QStringLiteral("fremd"));
    // The tree as the record's files fill it (for a mask that shows them).
    s.mask->setPreview(true);
    zk::masks::recordfiles::RecordFiles files;
    files.wire(*s.mask);
    s.mask->nxCachedDataSet()->first();
    s.mask->refreshRecordState();
    QVERIFY(s.mask->filesTree()->topLevelItemCount() > 0);
    QStringList listed;
    s.copy.setFileListDialog([&listed](TfrmMaske &, QStringList &list) {
        listed = list;
        return true;
    });
    s.copy.DatasetCopy(*s.mask, true);
    QVERIFY(s.data().setText(QStringLiteral("Artikelnummer"), QStringLiteral("A-7")));
    ScriptedDialogs dialogs;
    QVERIFY(s.data().post());
    // Sorted to make the comparison independent of the tree's order. A dot sorts before an
    // underscore, so A-1.PDF comes before A-1_blech.DXF.
    listed.sort();
    QCOMPARE(listed, (QStringList{s.cad + QStringLiteral("A-1.DXF"), s.cad + QStringLiteral("A-1.PDF"),
                                  s.cad + QStringLiteral("A-1_blech.DXF")}));
    QCOMPARE(readText(s.cad + QStringLiteral("A-7.DXF")), QStringLiteral("zeichnung"));
    QCOMPARE(readText(s.cad + QStringLiteral("A-7_blech.DXF")), QStringLiteral("abwicklung"));
    QCOMPARE(readText(s.cad + QStringLiteral("A-7.PDF")), QStringLiteral("pdf"));
    QCOMPARE(dialogs.texts(), QStringList{"Datensatz kopiert."});

    // With the CAD documents to update, the copy asks; "Ja" hands over the
    // copied files in list order, "Nein" nothing.
    QList<QStringList> updated;
    // Set only now: the copy above ran without it and therefore reported its result without a
    // question.
    s.copy.setCadUpdate([&updated](TfrmMaske &, const QStringList &files) { updated << files; });
    const QStringList copied{s.cad + QStringLiteral("A-1.DXF"), s.cad + QStringLiteral("A-1.PDF")};
    for (const zk::ui::Button answer : {zk::ui::Button::No, zk::ui::Button::Yes}) {
        // Handing over the list directly runs the file copy without another insert. The current
        // record is A-7, whose DXF and PDF were written above, so both targets are taken.
        s.mask->setFilesToCopy(copied, true);
        dialogs.clear();
        dialogs.answer(answer);
        s.copy.DBCopyFiles(*s.mask, true);
        // The files exist under the new names already: said first, then asked.
        QCOMPARE(dialogs.texts(),
                 (QStringList{"Datensatz kopiert, aber diese Dateien wurden nicht kopiert:\nA-1.DXF\nA-1.PDF",
                              "Datensatz kopiert.\nSollen jetzt die iProperties, Referenzen aktuallisiert werden?"}));
    }
    // A single entry proves that "Nein" handed over nothing, not even an empty list.
    QCOMPARE(updated, QList<QStringList>{copied});
}

void TestRecordCopy::reuseUnderConcurrentInserts()
{
    QFETCH(QString, engine);
    CopyScene s(engine);
    QVERIFY2(s.db.isValid(), qPrintable(s.db.error()));
    QVERIFY(s.build(4));
    // Another user inserts a record whenever this mask posts one.
    std::unique_ptr<zk::db::Connection> other = s.db.connect(QStringLiteral("other"));
    QVERIFY(other);
    // Names are quoted by the dialect because PostgreSQL folds unquoted names to lower case and
    // would not find "Teile".
    const QString insertOther = QStringLiteral("INSERT INTO ") + other->dialect().quoteName(QStringLiteral("Teile"))
        + QStringLiteral(" (") + other->dialect().quoteName(QStringLiteral("Benennung")) + QStringLiteral(") VALUES (?)");
    int othersMade = 0;
    // A return to Browse follows each post, so a foreign record is inserted right behind each new
    // one. Code that took the newest record in the table for its own would pick the wrong one.
    QObject::connect(&s.data(), &zk::masks::DataSource::stateChanged, &s.data(),
                     [&](zk::masks::DataState state) {
                         if (state == zk::masks::DataState::Browse && other->exec(insertOther, {QStringLiteral("fremd")}))
                             ++othersMade;
                     });
    QTableView *grid = s.mask->recordGrid();
    const int benennung = s.data().fieldIndex(QStringLiteral("Benennung"));
    grid->setCurrentIndex(grid->model()->index(0, benennung));
    // Setting the current cell can select it as well, so the selection is emptied before the rows
    // are marked. The current cell names the column to change, the selection the records to
    // re-use.
    grid->clearSelection();
    // Rows count from 0, so 1 and 3 are the records A-2 and A-4.
    for (int row : {1, 3})
        grid->selectionModel()->select(grid->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ScriptedDialogs dialogs;
    // An apostrophe ends a string literal in SQL, so a value pasted unescaped into a statement
    // would break it.
    dialogs.answerInput(QStringLiteral("Neu'Wert"));
    s.copy.DatensatzWiederVerwendungClick(*s.mask);
    // At least two, one for each re-used record; other changes to Browse may add more.
    QVERIFY(othersMade >= 2);
    QCOMPARE(dialogs.calls().size(), 1);
    QCOMPARE(dialogs.calls().first().caption, QStringLiteral("Datensätze wiederverwenden:"));
    // The two new records are shown and marked, and only they.
    QCOMPARE(s.data().recordCount(), 2);
    QCOMPARE(s.column("Benennung", {0, 1}), QStringList({"Neu'Wert", "Neu'Wert"}));
    // The new records keep the article numbers of their sources; only Benennung was replaced.
    QCOMPARE(s.column("Artikelnummer", s.mask->selectedRows()), QStringList({"A-2", "A-4"}));
    QVERIFY(s.mask->search().SQLActive);
    QCOMPARE(s.mask->reuseAction()->data().toInt(), 0);
    // Re-use on the index column is refused.
    grid->setCurrentIndex(grid->model()->index(0, s.data().fieldIndex(QStringLiteral("Artikelnummer"))));
    s.copy.DatensatzWiederVerwendungClick(*s.mask);
    const QString index = s.data().field(s.data().fieldIndex(QStringLiteral("Artikelnummer"))).name;
    // Only the last text counts here, because the same dialogs object still holds the input call
    // of the first run.
    QCOMPARE(dialogs.texts().last(), QStringLiteral("Feld \"") + index + QStringLiteral("\" ist ein Indexfeld!\nFuntion wird abgebrochen."));
}

QTEST_MAIN(TestRecordCopy)
#include "tst_recordcopy.moc"
