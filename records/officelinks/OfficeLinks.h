#pragma once
// The current record handed to the desktop's office programs: "Termin
// erzeugen" writes an iCalendar appointment (section "Termin" of the table
// settings, the record's link file attached) and opens it with the desktop's
// calendar; "an WinWord übergeben" writes the table settings' text template
// with the record's values as an OpenDocument text and opens it. No running
// office program is typed into.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class MorrinMasks;
class TMorrin;

namespace zk::officelinks {

struct Appointment
{
    QDateTime start;
    QDateTime end;
    QString subject;
    QString location;
    QString body;
    QString categories;
    QString person; // an e-mail address or a name; empty: no attendee
    QString attachmentName;
    QByteArray attachment; // the record's link file
};

// The appointment as an iCalendar file (RFC 5545): one VEVENT with local
// times, texts escaped, lines folded, the attachment inline.
QByteArray icsText(const Appointment &appointment, const QString &uid, const QDateTime &stamp);

// The template's lines as an OpenDocument text, one paragraph per line, empty
// lines as empty paragraphs. False with *error.
bool writeOdt(const QStringList &lines, const QString &path, QString *error);

class OfficeLinks : public QObject
{
    Q_OBJECT
public:
    OfficeLinks(TMorrin &main, MorrinMasks &masks);

    void dxBarBtnScheduleClick();
    void dxBarBtnWinwordClick();

    // Opens a written file (the desktop's program unless set).
    void setOpener(std::function<void(const QString &file)> opener) { m_open = std::move(opener); }
    // The folder the files are written to (the private temporary folder unless set).
    void setFolder(const QString &folder) { m_folder = folder; }

private:
    QString outputFolder(QString *error) const;
    void open(const QString &file);

    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<void(const QString &)> m_open;
    QString m_folder;
};

} // namespace zk::officelinks
