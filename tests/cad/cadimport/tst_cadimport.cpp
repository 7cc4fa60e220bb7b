// The drawing import's work on real drawings: template layers, layer
// mapping, attributes, target names, saving and the mapping profiles.
#include <cad/cadimport/CadImport.h>
#include <platform/drawing/DxfReader.h>
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zk::cadimport;
using zk::drawing::DWGinfo;

namespace {

// The source directory is a string macro set by the build, joined to the literal at compile time,
// so the tests find the drawings whatever directory they are started from.
QString fixture(const QString &name)
{
    return QStringLiteral(ZALKOR_SOURCE_DIR "/tests/platform/drawing/fixtures/") + name;
}

// Returns the path so that writing and reading fit into one expression, as in the readTemplate
// calls below. The inner call must stay qualified, since the plain name would find this function
// itself.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    zk::test::writeFile(path, bytes);
    return path;
}

// A drawing template with the office's layers: colour and line type each.
QByteArray templateDxf(const char *badColour = nullptr)
{
    // DXF text is made of line pairs, a group code and its value; in a layer, 2 is the name, 62
    // the colour and 6 the line type. The dash patterns have to add up: DASHED has 2 parts, 0.5
    // drawn and 0.25 blank, for a length of 0.75. The layers' order matters too, as the tests
    // index the lists that are read from it.
    QByteArray t = "  0\nSECTION\n  2\nTABLES\n"
                   "  0\nTABLE\n  2\nLTYPE\n"
                   "  0\nLTYPE\n  2\nCONTINUOUS\n 70\n0\n  3\nSolid\n 72\n65\n 73\n0\n 40\n0.0\n"
                   "  0\nLTYPE\n  2\nDASHED\n 70\n0\n  3\n__ __\n 72\n65\n 73\n2\n 40\n0.75\n 49\n0.5\n 49\n-0.25\n"
                   "  0\nLTYPE\n  2\nHIDDEN\n 70\n0\n  3\n- -\n 72\n65\n 73\n2\n 40\n0.375\n 49\n0.25\n 49\n-0.125\n"
                   "  0\nENDTAB\n"
                   "  0\nTABLE\n  2\nLAYER\n"
                   "  0\nLAYER\n  2\n0\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n"
                   "  0\nLAYER\n  2\nKONTUR\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
                   "  0\nLAYER\n  2\nBEMASSUNG\n 70\n0\n 62\n3\n  6\nDASHED\n"
                   "  0\nLAYER\n  2\nVERDECKT\n 70\n0\n 62\n";
    // The colour of VERDECKT, the last layer, is the one value a caller can replace; without an
    // argument it is 5.
    t += badColour ? QByteArray(badColour) : QByteArray("5");
    t += "\n  6\nHIDDEN\n"
         "  0\nENDTAB\n  0\nENDSEC\n"
         "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n";
    return t;
}

} // namespace

class TestCadImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void templateLayers();
    void layerMapping();
    void layerMappingErrors();
    void attributes();
    void fixturesUnmapped_data();
    void fixturesUnmapped();
    void targetFiles_data();
    void targetFiles();
    void versionLabels_data();
    void versionLabels();
    void fieldValuesFromAttributes();
    void profiles();

private:
    // Shared by all the tests of this class and removed with the object. Several tests write
    // "vorlage.dxf" into it with the same content, so their order does not matter.
    QTemporaryDir m_dir;
};

// Qt Test runs this once before the first test, so the cache setting is in place before a DWG file
// is opened. If a check fails here, the remaining tests are skipped.
void TestCadImport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The converter keeps its DXF copies of DWG files out of the user's cache.
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
}

void TestCadImport::templateLayers()
{
    DWGinfo control;
    TemplateLayers t;
    const QString file = writeFile(m_dir.filePath(QStringLiteral("vorlage.dxf")), templateDxf());
    QVERIFY(readTemplate(control, file, t));
    QCOMPARE(t.names, (QStringList{"0", "KONTUR", "BEMASSUNG", "VERDECKT"}));
    // Colours come as "layer=number", while the line types in the next check are bare names that
    // belong to a layer only by position. The three lists must therefore keep the same length and
    // order.
    QCOMPARE(t.colors, (QStringList{"0=7", "KONTUR=1", "BEMASSUNG=3", "VERDECKT=5"}));
    QCOMPARE(t.lineTypes, (QStringList{"CONTINUOUS", "CONTINUOUS", "DASHED", "HIDDEN"}));
    QVERIFY2(!control.document(), "the template is closed again");

    // A template that cannot be opened leaves the lists empty.
    t.names << QStringLiteral("stale");
    // All three lists are still filled from the first read, plus the extra name, so finding them
    // empty shows that a failed read clears old values and does not merely add none.
    QVERIFY(!readTemplate(control, m_dir.filePath(QStringLiteral("fehlt.dxf")), t));
    QVERIFY(t.names.isEmpty() && t.colors.isEmpty() && t.lineTypes.isEmpty());
}

void TestCadImport::layerMapping()
{
    DWGinfo control;
    TemplateLayers t;
    QVERIFY(readTemplate(control, writeFile(m_dir.filePath(QStringLiteral("vorlage.dxf")), templateDxf()), t));

    QVERIFY2(control.Open(fixture(QStringLiteral("r14_v.dwg")), true), qPrintable(control.lastError()));
    // The names before the mapping are pinned here because the expectations below depend on them:
    // three of the five layers are renamed, while "0" and "R-DOOR-DETL" are left alone.
    QCOMPARE(layerNames(control),
             (QStringList{"0", "R-DOOR-ANNO", "R-DOOR-DETL", "R-DOOR-OTLN", "R-DOOR-PATT"}));
    // Each entry reads "template layer=drawing layer", with the new name on the left:
    // "R-DOOR-OTLN" becomes "KONTUR" and takes that layer's colour and line type from the
    // template.
    const QStringList mapping{"KONTUR=R-DOOR-OTLN", "BEMASSUNG=R-DOOR-ANNO", "VERDECKT=R-DOOR-PATT"};
    QString error;
    QVERIFY2(applyLayerMapping(control, mapping, t, &error), qPrintable(error));

    // Saved without a DWG converter: DXF beside the record's base path.
    const QString base = m_dir.filePath(QStringLiteral("4711"));
    // The path asked for ends in ".DWG", but the file written ends in ".DXF". Callers have to go
    // on with the returned path and not with the one they passed in.
    const QString saved = saveDrawing(control, base + QStringLiteral(".DWG"), 6, false, &error);
    QCOMPARE(saved, base + QStringLiteral(".DXF"));

    // Read back with the plain DXF reader, so the checks see what is in the file and not what the
    // control still holds in memory.
    zk::drawing::Document back;
    QVERIFY(zk::drawing::readDxfFile(saved, back).ok);
    struct Expected
    {
        const char *name;
        int colour;
        const char *lineType;
    };
    // Colour and line type repeat the template's values. For "R-DOOR-DETL", which is not mapped,
    // -1 and the null pointer mean that only its presence is checked.
    const Expected expected[] = {{"KONTUR", 1, "CONTINUOUS"},
                                 {"BEMASSUNG", 3, "DASHED"},
                                 {"VERDECKT", 5, "HIDDEN"},
                                 {"R-DOOR-DETL", -1, nullptr}};
    for (const Expected &e : expected) {
        // findLayer gives a negative number for a name that is missing, so the index is checked
        // before it is used on the layer list.
        const int i = back.findLayer(QLatin1String(e.name));
        QVERIFY2(i >= 0, e.name);
        const auto &layer = back.layers[std::size_t(i)];
        if (e.colour > 0)
            QCOMPARE(int(layer.color), e.colour);
        if (e.lineType) {
            // A layer refers to its line type by index, and a negative one would mean none. The
            // check returns from the test on failure, which keeps the next line from reading
            // outside the list.
            QVERIFY(layer.linetype >= 0);
            QCOMPARE(back.linetypes[std::size_t(layer.linetype)].name.toUpper(), QLatin1String(e.lineType));
        }
    }
    // The old names must be gone, which tells a rename from a copy. Together with the count of
    // five below, this shows that layers were neither added nor lost.
    for (const char *old : {"R-DOOR-OTLN", "R-DOOR-ANNO", "R-DOOR-PATT"})
        QVERIFY2(back.findLayer(QLatin1String(old)) < 0, old);
    // The template's KONTUR layer was not in the drawing before: no layer is added for it.
    QCOMPARE(back.layers.size(), std::size_t(5));
    // The entities moved with their layers.
    int onKontur = 0;
    // Entities refer to their layer by index, and modelSpace() is itself an index into the blocks.
    // Each comparison adds 0 or 1, so the sum is the number of model space entities on KONTUR.
    for (const auto &e : back.blocks[std::size_t(back.modelSpace())].entities)
        onKontur += e.layer == back.findLayer(QStringLiteral("KONTUR"));
    QVERIFY(onKontur > 0);
}

void TestCadImport::layerMappingErrors()
{
    DWGinfo control;
    TemplateLayers t;
    QVERIFY(readTemplate(control, writeFile(m_dir.filePath(QStringLiteral("kaputt.dxf")), templateDxf("5")), t));
    // The template is read with a valid colour, and the entry is spoiled afterwards, so the error
    // arises in the mapping step and not while reading. Index 3 is VERDECKT, the last layer of the
    // template.
    t.colors[3] = QStringLiteral("VERDECKT=blau");
    QVERIFY(control.Open(fixture(QStringLiteral("r14_v.dwg")), true));
    QString error;
    // The mapping is empty, yet the call fails: the template's colours are checked even when no
    // drawing layer is assigned to the layer concerned.
    QVERIFY(!applyLayerMapping(control, {}, t, &error));
    QVERIFY2(error.contains(QLatin1String("VERDECKT")) && error.contains(QLatin1String("blau")), qPrintable(error));

    // Two drawing layers onto one template layer: the second rename fails and says which.
    t.colors[3] = QStringLiteral("VERDECKT=5");
    // The first entry turns "R-DOOR-OTLN" into "KONTUR", so when the second wants the same name
    // for "R-DOOR-ANNO" it is already taken. The colour was put right just before, so that this is
    // the only cause left.
    QVERIFY(!applyLayerMapping(control, {"KONTUR=R-DOOR-OTLN", "KONTUR=R-DOOR-ANNO"}, t, &error));
    QVERIFY2(error.contains(QLatin1String("R-DOOR-ANNO")), qPrintable(error));
}

void TestCadImport::attributes()
{
    DWGinfo control;
    QVERIFY2(control.Open(fixture(QStringLiteral("2000_entities-2d.dwg")), true), qPrintable(control.lastError()));
    const QStringList entries = attributeEntries(control);
    // The drawing has one attribute with tag and value (its definition is no attribute value).
    QCOMPARE(entries, QStringList{QStringLiteral("ATTR2=4")});

    // An attribute whose value is emptied is no longer offered.
    QString handle;
    // Starts a walk over the entities by handle; an empty handle marks the end, which also covers
    // a drawing without entities.
    control.GetFirstEntityHandle(1, handle);
    while (!handle.isEmpty()) {
        QString type;
        control.GetEntityTypeByHandle(handle, type);
        if (type == QLatin1String("ATTRIB"))
            control.SetAttribValueByHandle(QString(), handle);
        // The next handle is fetched into a variable of its own, as the current one is still
        // needed as the starting point of the call.
        QString next;
        control.GetNextEntityHandle(handle, next);
        handle = next;
    }
    QVERIFY(attributeEntries(control).isEmpty());
}

void TestCadImport::fixturesUnmapped_data()
{
    QTest::addColumn<QString>("file");
    // The file name doubles as the row's name, so a failing drawing can be identified from the
    // test output and run by itself.
    for (const char *f : {"2000_entities-2d.dwg", "2004_HatchG.dwg", "2010_Leader.dxf", "2018_Arc.dwg",
                          "2018_Leader.dwg", "sample_2000.dwg", "sample_2000.dxf"})
        QTest::newRow(f) << QString::fromLatin1(f);
}

void TestCadImport::fixturesUnmapped()
{
    QFETCH(QString, file);
    DWGinfo control;
    QVERIFY2(control.Open(fixture(file), true), qPrintable(control.lastError()));
    const QStringList layers = layerNames(control);
    // Layers and entities are counted before saving, as the state to compare the saved file with.
    // No mapping is applied in this test, so the two should agree.
    const std::size_t entities = control.document()->liveEntityCount(control.document()->modelSpace());
    QVERIFY(!layers.isEmpty());
    QString error;
    // Both "sample_2000" fixtures lead to the same base name. That works because the rows run one
    // after another and each reads its own result back before the next one saves.
    const QString target = m_dir.filePath(QStringLiteral("unmapped/") + QFileInfo(file).completeBaseName());
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    const QString saved = saveDrawing(control, target + QStringLiteral(".DWG"), 7, false, &error);
    QVERIFY2(!saved.isEmpty(), qPrintable(error));

    DWGinfo back;
    QVERIFY2(back.Open(saved, true), qPrintable(back.lastError()));
    QCOMPARE(layerNames(back), layers);
    // Nothing is lost; a leader may come back with parts of its own (its arrowhead).
    const std::size_t backEntities = back.document()->liveEntityCount(back.document()->modelSpace());
    // More entities than before are accepted, fewer are not. The second condition keeps a drawing
    // that was read as empty from passing with zero on both sides.
    QVERIFY2(backEntities >= entities && entities > 0,
             qPrintable(QStringLiteral("%1 entities, %2 read back").arg(entities).arg(backEntities)));
}

void TestCadImport::targetFiles_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QString>("target");
    // Without conversion the file is only carried over, so the target takes the source's ending in
    // its own spelling: "plan.dxf" gives ".dxf", and "PLAN.DWG" in the next row gives ".DWG".
    QTest::newRow("dxf kept") << "/daten/12/4711" << "/in/plan.dxf" << false << "/daten/12/4711.dxf";
    QTest::newRow("dwg kept") << "/daten/12/4711" << "/in/PLAN.DWG" << false << "/daten/12/4711.DWG";
    QTest::newRow("backup kept") << "/daten/12/4711" << "/in/plan.bak" << false << "/daten/12/4711.bak";
    // With conversion the source's ending no longer counts, and the target ends in ".DWG" even for
    // a DXF source.
    QTest::newRow("converted") << "/daten/12/4711" << "/in/plan.dxf" << true << "/daten/12/4711.DWG";
    // A base path that ends in a slash has no file name to attach an ending to, so no target comes
    // back and the caller has to treat that as nothing to write.
    QTest::newRow("no index value") << "/daten/12/" << "/in/plan.dxf" << false << "";
}

void TestCadImport::targetFiles()
{
    QFETCH(QString, base);
    QFETCH(QString, source);
    QFETCH(bool, convert);
    QFETCH(QString, target);
    QCOMPARE(targetFile(base, source, convert), target);
}

void TestCadImport::versionLabels_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("label");
    // The labels do not follow one scheme: the files of releases 14 and 2000 are labelled by
    // release number, 14 and 15, the later ones by year.
    QTest::newRow("r14") << "r14_v.dwg" << "AutoCAD 14";
    QTest::newRow("2000") << "2000_entities-2d.dwg" << "AutoCAD 15";
    QTest::newRow("2004") << "2004_HatchG.dwg" << "AutoCAD 2004";
    QTest::newRow("2018") << "2018_Arc.dwg" << "AutoCAD 2018";
}

void TestCadImport::versionLabels()
{
    QFETCH(QString, file);
    QFETCH(QString, label);
    DWGinfo control;
    // The version is asked for by path on a control that has opened nothing, so a label can be
    // shown before the drawing is loaded.
    QCOMPARE(versionLabel(fixture(file), control.GetDWGVersion(fixture(file))), label);
}

void TestCadImport::fieldValuesFromAttributes()
{
    const QStringList attribs{"TEILNR=4711-02", "BENENNUNG=Welle", "WERKSTOFF=S235"};
    // Each entry reads "record field=attribute tag". "NUMMER=TEILNR" looks up TEILNR among the
    // attributes and gives NUMMER the value "4711-02". GEWICHT drops out because no attribute is
    // called MASSE, and BENENNUNG because no entry asks for it.
    const QStringList imports{"NUMMER=TEILNR", "MATERIAL=WERKSTOFF", "GEWICHT=MASSE"};
    const QList<QPair<QString, QString>> expected{{"NUMMER", "4711-02"}, {"MATERIAL", "S235"}};
    QCOMPARE(fieldValues(imports, attribs), expected);
}

void TestCadImport::profiles()
{
    zk::ini::IniFile ini;
    QVERIFY(saveProfile(ini, QStringLiteral("Layer"), QStringLiteral("stahl"),
                        {"KONTUR=R-DOOR-OTLN", "BEMASSUNG=R-DOOR-ANNO"}));
    QVERIFY(saveProfile(ini, QStringLiteral("Attrib"), QStringLiteral("stahl"), {"NUMMER=TEILNR"}));
    QVERIFY(saveProfile(ini, QStringLiteral("Layer"), QStringLiteral("Alu"), {"VERDECKT=R-DOOR-PATT"}));
    // Layer and attribute profiles are counted separately, so "stahl" can exist once in each
    // group. The names are stored in upper case and numbered from 1 in the order of saving.
    QCOMPARE(ini.readString("Import", "LayerCount"), QStringLiteral("2"));
    QCOMPARE(ini.readString("Import", "Layer-1"), QStringLiteral("STAHL"));
    QCOMPARE(ini.readString("Import", "Layer-2"), QStringLiteral("ALU"));
    QCOMPARE(ini.readString("Import", "AttribCount"), QStringLiteral("1"));
    // The file holds the pair the other way round: the drawing layer is the key and the template
    // layer the value. The list entry "KONTUR=R-DOOR-OTLN" has to be turned round when saving and
    // again when loading.
    QCOMPARE(ini.readString("Layer-STAHL", "R-DOOR-OTLN"), QStringLiteral("KONTUR"));

    // Loaded by the lower-case name; only drawing layers present and template layers known.
    const QStringList drawing{"0", "R-DOOR-ANNO", "R-DOOR-DETL", "R-DOOR-OTLN"};
    // BEMASSUNG is missing from the template layers passed in, so its entry is dropped although
    // the drawing has "R-DOOR-ANNO". An entry needs both of its sides to be present.
    QCOMPARE(loadLayerProfile(ini, QStringLiteral("stahl"), drawing, {"KONTUR", "VERDECKT"}),
             (QStringList{"KONTUR=R-DOOR-OTLN"}));
    // The entries do not return in the order they were saved: "R-DOOR-ANNO" now comes before
    // "R-DOOR-OTLN", as in the drawing's own list.
    QCOMPARE(loadLayerProfile(ini, QStringLiteral("stahl"), drawing, {"KONTUR", "BEMASSUNG"}),
             (QStringList{"BEMASSUNG=R-DOOR-ANNO", "KONTUR=R-DOOR-OTLN"}));
    // Attributes: only to fields still offered (empty in the record).
    QCOMPARE(loadAttribProfile(ini, QStringLiteral("STAHL"), {"TEILNR=4711"}, {"NUMMER"}),
             (QStringList{"NUMMER=TEILNR"}));
    QVERIFY(loadAttribProfile(ini, QStringLiteral("stahl"), {"TEILNR=4711"}, {"BENENNUNG"}).isEmpty());
    // An unknown profile name gives an empty list and no error, so a caller cannot tell it from a
    // profile of which nothing fits.
    QVERIFY(loadLayerProfile(ini, QStringLiteral("fehlt"), drawing, {"KONTUR"}).isEmpty());
}

QTEST_MAIN(TestCadImport)
#include "tst_cadimport.moc"
