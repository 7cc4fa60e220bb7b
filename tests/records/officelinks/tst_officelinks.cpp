// The current record handed to office programs: the iCalendar appointment
// (read back with libical: texts, times, attendee, the link file attached)
// and the text template as an OpenDocument text (one paragraph per line).

#include "records/officelinks/OfficeLinks.h"
#include "tests/records/support/maskscene.h"
#include "tests/support/scripteddialogs.h"

#include <libical/ical.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zk::test;

namespace {

// Holds plain copies of the event's values, so it stays valid after the libical tree is freed.
struct Parsed
{
    QString summary, location, description, categories, attendee, attachName;
    QDateTime start, end;
    QByteArray attachment;
    // Stays -1 when the text yields no calendar or no event, so a comparison with 0 fails in those
    // cases too and not only on reported errors.
    int errors = -1;
};

// Takes the fields as local time and looks at neither zone nor UTC flag. The comparisons below
// therefore hold for times written as local wall-clock time.
QDateTime dateTimeOf(icaltimetype t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Reads the calendar with a parser independent of the code that wrote it and returns the first
// event's values. Properties the event does not have leave their members empty, which is how the
// second test recognises an appointment without attendee.
Parsed parse(const QByteArray &ics)
{
    Parsed p;
    icalcomponent *calendar = icalcomponent_new_from_string(ics.constData());
    if (!calendar)
        return p;
    icalcomponent *event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
    if (event) {
        // Counted over the whole calendar, not just the event, so a bad line outside the event
        // shows as well.
        p.errors = icalcomponent_count_errors(calendar);
        p.summary = QString::fromUtf8(icalcomponent_get_summary(event));
        p.location = QString::fromUtf8(icalcomponent_get_location(event));
        p.description = QString::fromUtf8(icalcomponent_get_description(event));
        if (icalproperty *c = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY))
            p.categories = QString::fromUtf8(icalproperty_get_categories(c));
        if (icalproperty *a = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY))
            p.attendee = QString::fromUtf8(icalproperty_get_attendee(a));
        p.start = dateTimeOf(icalcomponent_get_dtstart(event));
        p.end = dateTimeOf(icalcomponent_get_dtend(event));
        if (icalproperty *a = icalcomponent_get_first_property(event, ICAL_ATTACH_PROPERTY)) {
            icalattach *attach = icalproperty_get_attach(a);
            // Only content embedded in the calendar is decoded from base64; an attachment that is
            // a mere link leaves the array empty and fails the comparison.
            if (attach && !icalattach_get_is_url(attach))
                p.attachment = QByteArray::fromBase64(reinterpret_cast<const char *>(icalattach_get_data(attach)));
            p.attachName = QString::fromUtf8(icalproperty_get_parameter_as_string(a, "X-FILENAME"));
        }
    }
    // The strings and the attachment data belong to the component tree, so it may be freed only
    // after they have been copied into p.
    icalcomponent_free(calendar);
    return p;
}

// The paragraphs of an OpenDocument text's content.xml, read with python3.
QStringList odtParagraphs(const QString &path)
{
    // The script opens the document as a zip archive, parses content.xml and collects the text
    // below each text:p element, including text nested in spans.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile,xml.dom.minidom as m\n"
                            "d=m.parseString(zipfile.ZipFile(sys.argv[1]).read('content.xml'))\n"
                            "def t(n): return ''.join(c.data if c.nodeType==c.TEXT_NODE else t(c) for c in n.childNodes)\n"
                            "print('\\n'.join('['+t(e)+']' for e in d.getElementsByTagName('text:p')))"),
             path});
    // If python3 cannot be started or takes longer than 30 seconds, the output is empty or partial
    // and the caller's comparison fails.
    p.waitForFinished(30000);
    // The script puts brackets around each paragraph, so an empty one arrives as "[]" and survives
    // SkipEmptyParts, which drops only the piece after the last line break.
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_OfficeLinks : public QObject
{
    Q_OBJECT
private slots:
    void appointmentParsesWithLibical();
    // Qt Test pairs a slot with its _data function by name and runs it once per row; here the rows
    // are the database engines.
    void commandsOnAMask_data() { addEngineRows(); }
    void commandsOnAMask();
};

void tst_OfficeLinks::appointmentParsesWithLibical()
{
    zk::officelinks::Appointment a;
    a.start = QDateTime(QDate(2026, 12, 21), QTime(9, 30));
    a.end = QDateTime(QDate(2026, 12, 21), QTime(11, 0));
    // Semicolon, comma and quotation marks are in the text because iCalendar escapes the first two
    // in text values and gives them a meaning elsewhere.
    a.subject = QStringLiteral("Abnahme Welle; Ø 20, \"geschliffen\"");
    // The backslash is itself the escape character, so it must be doubled on writing to come back
    // as one.
    a.location = QStringLiteral("Halle 3\\Tor 2");
    // Contains a line break, which must be escaped, and enough two-byte characters to put some at
    // a fold. A fold inside one of them would damage the UTF-8, and the comparison of the
    // description would show it.
    a.body = QStringLiteral("Zeile eins\nZeile zwei mit Umlauten äöü und einem langen Text, der weit über fünfundsiebzig "
                            "Zeichen hinausgeht und gefaltet werden muss, ohne ein Zeichen zu zerteilen: ßßßßßßßßßß");
    a.categories = QStringLiteral("Fertigung");
    a.person = QStringLiteral("anna@example.org");
    a.attachmentName = QStringLiteral("Teile 4711.zkx");
    // The CR LF pairs must come back unchanged, so the attachment is compared as bytes.
    a.attachment = QByteArray("[ZKX]\r\nTabelle=Teile\r\nZKID=7\r\n");
    const QByteArray ics = zk::officelinks::icsText(a, QStringLiteral("1@zalkor"), QDateTime::currentDateTime());
    // Splitting at the line feed leaves the CR on each line. The size is in bytes, so ß counts
    // twice, as the limit of 75 octets demands.
    for (const QByteArray &line : ics.split('\n'))
        QVERIFY2(line.size() <= 76, line.constData()); // 75 octets and the CR
    const Parsed p = parse(ics);
    QCOMPARE(p.errors, 0);
    QCOMPARE(p.summary, a.subject);
    QCOMPARE(p.location, a.location);
    QCOMPARE(p.description, a.body);
    QCOMPARE(p.categories, a.categories);
    // The person is given as a bare address; the mailto: prefix is added on writing.
    QCOMPARE(p.attendee, QStringLiteral("mailto:anna@example.org"));
    QCOMPARE(p.start, a.start);
    QCOMPARE(p.end, a.end);
    QCOMPARE(p.attachment, a.attachment);
    QCOMPARE(p.attachName, a.attachmentName);
}

// "Termin erzeugen" without Start and Ende: tomorrow at this time for a day;
// the subject from a field reference; no recipient without Person. "an
// WinWord übergeben": the template with the record's values.
void tst_OfficeLinks::commandsOnAMask()
{
    QFETCH(QString, engine);
    // Two records are created and the first is current, so <Benennung> gives "Teil 1" and
    // <Artikelnummer> gives "A-1" in what follows.
    MaskScene s(engine, 2,
                QStringLiteral("[DatenBank]\nIndex=Artikelnummer\n[Termin]\nBetreff=<Benennung>\nOrt=Lager <Artikelnummer>\n"
                               "[Word]\nExport=Vorlagen/Brief.txt\n"),
                [](zk::db::Connection &, const MaskFolders &folders) {
                    // The template's folder must exist before the file is written. The Export
                    // entry is relative, and the template lies under the database folder.
                    QDir().mkpath(folders.databaseFolder + QStringLiteral("Vorlagen"));
                    writeText(folders.databaseFolder + QStringLiteral("Vorlagen/Brief.txt"),
                              QStringLiteral("Sehr geehrte Damen und Herren,\r\n\r\nTeil <Artikelnummer>: <Benennung>\r\nMit Gruß\r\n"));
                    return true;
                });
    QVERIFY2(s.ok(), qPrintable(s.db.error()));
    QTemporaryDir out;
    zk::officelinks::OfficeLinks links(*s.main, *s.masks);
    links.setFolder(out.path());
    QStringList opened;
    // Stands in for starting an office program: the test collects the paths and reads the files
    // itself.
    links.setOpener([&](const QString &file) { opened << file; });
    const QString link = out.filePath(QStringLiteral("Teile.zkx"));
    writeText(link, QStringLiteral("[ZKX]\r\nTabelle=Teile\r\n"));
    // Supplies a ready link file, whose content must appear as the appointment's attachment. The
    // path is captured by reference and has to outlive the triggers.
    s.mask->setLinkFileWriter([&](TfrmMaske &) { return link; });
    ScriptedDialogs dialogs;
    // Taken before the command, because the appointment's start is computed from the clock while
    // it runs.
    const QDateTime before = QDateTime::currentDateTime();
    s.trigger("dxBarBtnSchedule");
    // Any message box would be recorded here; its text is printed on failure and tells why the
    // command stopped.
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened.first().endsWith(QLatin1String(".ics")));
    QFile ics(opened.first());
    QVERIFY(ics.open(QIODevice::ReadOnly));
    const Parsed p = parse(ics.readAll());
    QCOMPARE(p.errors, 0);
    QCOMPARE(p.summary, QStringLiteral("Teil 1"));
    QCOMPARE(p.location, QStringLiteral("Lager A-1"));
    QVERIFY(p.attendee.isEmpty());
    // The tolerance of 120 seconds covers the run time of the command and the seconds lost in
    // writing the time.
    QVERIFY(qAbs(p.start.secsTo(before.addDays(1))) < 120);
    QCOMPARE(p.end, p.start.addDays(1));
    QCOMPARE(p.attachment, QByteArray("[ZKX]\r\nTabelle=Teile\r\n"));

    s.trigger("dxBarBtnWinword");
    QVERIFY2(dialogs.texts().isEmpty(), qPrintable(dialogs.texts().join(u'\n')));
    // The list grows by exactly one file per command, so the last entry is the text document.
    QCOMPARE(opened.size(), 2);
    // The template's four lines give four paragraphs with the references filled in: the blank line
    // stays as an empty paragraph, and the final line break adds no fifth.
    QCOMPARE(odtParagraphs(opened.last()), (QStringList{"[Sehr geehrte Damen und Herren,]", "[]", "[Teil A-1: Teil 1]",
                                                       "[Mit Gruß]"}));
}

QTEST_MAIN(tst_OfficeLinks)
#include "tst_officelinks.moc"
