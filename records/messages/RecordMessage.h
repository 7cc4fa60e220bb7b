#pragma once
// A record message: a formatted note one user leaves on a record for the
// next, kept beside the record's files as index value + ".ZKmsg". The file is
// a stream of five tagged values (trigger, delete option, time of saving,
// author, RTF text) with no header.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zk::records::messages {

struct RecordMessage
{
    int trigger = 3; // 0 drawing starts ... 3 record shown (preset) ... 6 record deleted or changed
    int option = 0;  // 0 deleted after reading ... 2 only the author deletes it, 3 anyone
    QDateTime saved; // local time of saving
    QString author;  // the database user who wrote it
    QString rtf;     // the message as RTF text

    bool operator==(const RecordMessage &) const = default;
};

// The stream of the message: integers in their smallest form, the time as
// days since 30 December 1899 (a double), texts in the shortest string form.
QByteArray encodeMessage(const RecordMessage &message);
// The message of the stream; nullopt (and the German reason in *error) for a
// stream that ends early, holds a value of another type, a trigger or option
// out of range, or bytes after the last value.
std::optional<RecordMessage> decodeMessage(const QByteArray &bytes, QString *error = nullptr);

// The file's message; nullopt when it cannot be read or is no message.
std::optional<RecordMessage> readMessageFile(const QString &path, QString *error = nullptr);
// Writes the file whole or not at all (an older message is replaced).
bool writeMessageFile(const QString &path, const RecordMessage &message, QString *error = nullptr);

// "Nachricht von <author> erstellt am <date> <time>", the date short, the
// time with seconds, as the message page and the dialog head the message.
QString messageCaption(const RecordMessage &message);

// The date-time as days since 30 December 1899, the time as the fraction.
double toDayNumber(const QDateTime &time);
QDateTime fromDayNumber(double days);

} // namespace zk::records::messages
