/*
 * Hands the active mask's record to the desktop as a file, either an iCalendar appointment or an
 * OpenDocument text. The constructor ties two commands of the main window to the click handlers.
 * Each handler looks up the active mask anew, fills texts from the table settings or a template
 * with the record's values, writes a uniquely named file into outputFolder() and passes it to
 * open(). icsText and writeOdt only format and know nothing of the window. A missing mask or
 * closed data set ends a command silently, while file errors are shown.
 */
#include "records/officelinks/OfficeLinks.h"

#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"

#include <platform/fs/Folders.h>
#include <platform/ini/IniFile.h>
#include <platform/shell/Desktop.h>
#include <platform/text/German.h>
#include <platform/text/TextFile.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUuid>

namespace zk::officelinks {

namespace {

QString escaped(QString text)
{
    // The backslash has to come first, otherwise the backslashes added below would be doubled:
    // "a;b" becomes "a\;b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    text.replace(QLatin1Char(','), QStringLiteral("\\,"));
    // The pair is replaced before the single line feed so that a Windows line end gives one "\n";
    // a carriage return standing alone is dropped.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.remove(QLatin1Char('\r'));
    return text;
}

// Parameter values in quotes: no quotes, no control characters inside.
QString parameter(QString text)
{
    text.remove(QLatin1Char('"'));
    for (QChar &c : text) {
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    }
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Without a zone or "Z", so a calendar takes it as local time wherever the file is opened. The
// quotes keep the T a literal letter.
QString localTime(const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMdd'T'HHmmss")); }

// Content lines of at most 75 octets, continued with CRLF and a blank,
// never inside a UTF-8 sequence.
void addLine(QByteArray &out, const QString &line)
{
    // Folding counts UTF-8 bytes, not characters. An ASCII line of 200 bytes comes out as pieces
    // of 75, 74 and 51.
    const QByteArray bytes = line.toUtf8();
    qsizetype at = 0;
    qsizetype room = 75;
    while (bytes.size() - at > room) {
        qsizetype cut = at + room;
        // A byte of the form 10xxxxxx continues a character, so the cut moves back to that
        // character's first byte: an "ü" on bytes 74 and 75 goes whole to the next line.
        while (cut > at && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += bytes.mid(at, cut - at) + "\r\n ";
        at = cut;
        // The blank that starts a continued line counts towards the 75.
        room = 74;
    }
    out += bytes.mid(at) + "\r\n";
}

const QString TerminSection = QStringLiteral("Termin");

} // namespace

// The identifier and the time stamp come from the caller, so the same arguments give the same
// bytes. Empty texts leave their property out; start and end are written untested and have to be
// valid.
QByteArray icsText(const Appointment &a, const QString &uid, const QDateTime &stamp)
{
    QByteArray out;
    addLine(out, QStringLiteral("BEGIN:VCALENDAR"));
    addLine(out, QStringLiteral("VERSION:2.0"));
    addLine(out, QStringLiteral("PRODID:-//Ostrand//Zalkor//DE"));
    addLine(out, QStringLiteral("METHOD:PUBLISH"));
    addLine(out, QStringLiteral("BEGIN:VEVENT"));
    addLine(out, QStringLiteral("UID:") + uid);
    addLine(out, QStringLiteral("DTSTAMP:") + stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    addLine(out, QStringLiteral("DTSTART:") + localTime(a.start));
    addLine(out, QStringLiteral("DTEND:") + localTime(a.end));
    if (!a.subject.isEmpty())
        addLine(out, QStringLiteral("SUMMARY:") + escaped(a.subject));
    if (!a.location.isEmpty())
        addLine(out, QStringLiteral("LOCATION:") + escaped(a.location));
    if (!a.body.isEmpty())
        addLine(out, QStringLiteral("DESCRIPTION:") + escaped(a.body));
    if (!a.categories.isEmpty())
        addLine(out, QStringLiteral("CATEGORIES:") + escaped(a.categories));
    const QString person = a.person.trimmed();
    if (!person.isEmpty()) {
        // Text with an "@" and no blank counts as an address. Anything else is a name: "Team Nord"
        // goes into CN, with a placeholder address because ATTENDEE has to carry one.
        if (person.contains(QLatin1Char('@')) && !person.contains(QLatin1Char(' ')))
            addLine(out, QStringLiteral("ATTENDEE;ROLE=REQ-PARTICIPANT:mailto:") + person);
        else
            addLine(out, QStringLiteral("ATTENDEE;CN=%1;ROLE=REQ-PARTICIPANT:mailto:invalid@invalid").arg(parameter(person)));
    }
    if (!a.attachment.isEmpty()) {
        // Both values go in through one arg() call, so a "%2" within the file name is not taken
        // for a placeholder. Base64 has no characters that would need escaping.
        addLine(out, QStringLiteral("ATTACH;FMTTYPE=application/octet-stream;ENCODING=BASE64;VALUE=BINARY;X-FILENAME=%1:%2")
                         .arg(parameter(a.attachmentName), QString::fromLatin1(a.attachment.toBase64())));
    }
    addLine(out, QStringLiteral("END:VEVENT"));
    addLine(out, QStringLiteral("END:VCALENDAR"));
    return out;
}

// The error pointer is written to without a test, so it must not be null.
bool writeOdt(const QStringList &lines, const QString &path, QString *error)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    for (int i = 0; i < lines.size(); ++i) {
        // A new document already holds one empty block, which takes the first line; a block
        // inserted for it too would put an empty paragraph on top.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines.at(i));
    }
    // The format is named, so it does not depend on the file's extension.
    QTextDocumentWriter writer(path, "odf");
    if (!writer.write(&document)) {
        *error = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

OfficeLinks::OfficeLinks(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    // The handler keeps a bare pointer to this object, so it must not be called once the object is
    // gone. A command name the main window does not know stops a debug build.
    auto serve = [this](const char *name, void (OfficeLinks::*slot)()) {
        const bool known = m_main.setCommandHandler(QLatin1String(name), [this, slot](QAction *) { (this->*slot)(); });
        Q_ASSERT_X(known, "OfficeLinks", name);
    };
    serve("dxBarBtnSchedule", &OfficeLinks::dxBarBtnScheduleClick);
    serve("dxBarBtnWinword", &OfficeLinks::dxBarBtnWinwordClick);
}

// A folder set by setFolder is returned as it is, without a test. Both handlers treat an empty
// result as failure and show *error.
QString OfficeLinks::outputFolder(QString *error) const
{
    if (!m_folder.isEmpty())
        return m_folder;
    return zk::fs::privateTempFolder(error);
}

void OfficeLinks::open(const QString &file)
{
    // A set opener replaces the desktop completely, including the error message below.
    if (m_open) {
        m_open(file);
        return;
    }
    const zk::shell::StartResult r = zk::shell::openDocument(file);
    if (!r.ok())
        zk::ui::error(&m_main, QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden (Fehler %2).")
                                   .arg(QDir::toNativeSeparators(file))
                                   .arg(r.code));
}

void OfficeLinks::dxBarBtnScheduleClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    // The settings may be missing here: value() then gives empty texts and the appointment gets
    // the default times.
    const zk::ini::IniFile *ini = mask ? mask->tableSettings() : nullptr;
    if (!mask || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen())
        return;
    // The record's link file leads back from the appointment.
    const QString link = mask->writeLinkFile();
    if (link.isEmpty())
        return;
    QFile linkFile(link);
    if (!linkFile.open(QIODevice::ReadOnly)) {
        zk::ui::error(&m_main, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(link)));
        return;
    }
    // Set only after the link file is open, so the error boxes above appear with the normal
    // cursor. No return may come between here and restoreOverrideCursor(), or the wait cursor
    // would stay.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto value = [&](const char *key) {
        return ini ? ini->readString(TerminSection, QLatin1String(key), QString()) : QString();
    };
    const auto macros = [&](const QString &text) { return mask->checkIniMacro(text, QString(), false); };
    Appointment a;
    const QString start = value("Start");
    if (!start.isEmpty())
        a.start = zk::text::parseDateTime(mask->replaceField(macros(start)));
    // Without a readable start the appointment begins tomorrow at the present time. The start has
    // to be settled before the end, whose default is one day after it.
    if (!a.start.isValid())
        a.start = QDateTime::currentDateTime().addDays(1);
    a.start.setTime(QTime(a.start.time().hour(), a.start.time().minute(), a.start.time().second()));
    const QString end = value("Ende");
    if (!end.isEmpty())
        a.end = zk::text::parseDateTime(macros(mask->replaceField(macros(end))));
    if (!a.end.isValid())
        a.end = a.start.addDays(1);
    // Subject, location and category have their macros expanded after the fields, so a macro can
    // work on the record's values. Body and person only get the fields.
    a.subject = macros(mask->replaceField(value("Betreff")));
    a.location = macros(mask->replaceField(value("Ort")));
    a.body = mask->replaceField(value("Bemerkung"));
    a.categories = macros(mask->replaceField(value("Kategorie")));
    a.person = mask->replaceField(value("Person"));
    a.attachmentName = QFileInfo(link).fileName();
    a.attachment = linkFile.readAll();
    QString error;
    const QString folder = outputFolder(&error);
    QString written;
    if (!folder.isEmpty()) {
        // The X's are replaced by a unique part, so earlier appointments are not overwritten. The
        // file has to stay, since the calendar reads it after this handler has returned, and it is
        // closed at the end of the block, before open().
        QTemporaryFile file(QDir(folder).filePath(QStringLiteral("Termin-XXXXXX.ics")));
        file.setAutoRemove(false);
        if (file.open() && file.write(icsText(a, QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@zalkor"),
                                              QDateTime::currentDateTime()))
                               > 0
            && file.flush())
            written = file.fileName();
        else
            error = QStringLiteral("Die Termindatei kann nicht geschrieben werden: %1").arg(file.errorString());
    }
    QGuiApplication::restoreOverrideCursor();
    if (written.isEmpty()) {
        zk::ui::error(&m_main, error);
        return;
    }
    open(written);
}

void OfficeLinks::dxBarBtnWinwordClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    const zk::ini::IniFile *ini = mask ? mask->tableSettings() : nullptr;
    if (!mask || !ini || !mask->nxCachedDataSet() || !mask->nxCachedDataSet()->isOpen())
        return;
    // Only a relative name counts, looked up under the database folder. Two dots anywhere rule it
    // out, even in "a..b.txt", and the command then ends without a message.
    const QString name = ini->readString(QStringLiteral("Word"), QStringLiteral("Export"), QString());
    if (name.trimmed().isEmpty() || QFileInfo(name).isAbsolute() || name.contains(QStringLiteral("..")))
        return;
    const QString templateFile = QDir(mask->databaseFolder()).filePath(QDir::fromNativeSeparators(name));
    QString error;
    const std::optional<QStringList> read = zk::text::readTextLines(templateFile, std::nullopt, nullptr, &error);
    if (!read) {
        zk::ui::error(&m_main, QStringLiteral("Die Vorlage \"%1\" kann nicht gelesen werden: %2")
                                   .arg(QDir::toNativeSeparators(templateFile), error));
        return;
    }
    QStringList lines = *read;
    if (lines.isEmpty())
        return;
    // Fields are replaced line by line, so a placeholder cannot run over a line end. Empty lines
    // stay in the list and become empty paragraphs.
    for (QString &line : lines) {
        if (!line.isEmpty())
            line = mask->replaceField(line);
    }
    const QString folder = outputFolder(&error);
    if (folder.isEmpty()) {
        zk::ui::error(&m_main, error);
        return;
    }
    // Named after the template up to its last dot: "Brief.v2.txt" gives "Brief.v2-" plus the
    // unique part and ".odt".
    QTemporaryFile file(QDir(folder).filePath(QFileInfo(templateFile).completeBaseName() + QStringLiteral("-XXXXXX.odt")));
    file.setAutoRemove(false);
    if (!file.open()) {
        zk::ui::error(&m_main, QStringLiteral("Die Datei kann nicht angelegt werden: %1").arg(file.errorString()));
        return;
    }
    // The temporary file only reserves a free name. It is closed before writeOdt opens the same
    // path on its own.
    const QString path = file.fileName();
    file.close();
    if (!writeOdt(lines, path, &error)) {
        zk::ui::error(&m_main, error);
        return;
    }
    open(path);
}

} // namespace zk::officelinks
