#pragma once
// The PPSImport 1.1 documents TRUMPF Boost picks up from its import folders:
// parts, production orders and one job per jobs file. Written line by line,
// Windows-1252 with CR LF after every line, as Boost's importer reads them;
// an XML writer would choose its own declaration, encoding and line ends.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zk::boost {

struct BoostPart
{
    QString partNo;
    QString partNoExt;
    QString description;
    QString drawingNo;
    QString customerName;
    QString customerNo;
    QString version;
    QString note;
    QString material;
    QString thickness;   // as typed; "," becomes "."
    bool autoRemoveable = false;
    bool bendPart = false;
    QString cadFilename; // the drawing file as Boost's Windows side names it
};

struct BoostOrder
{
    QString orderNo;
    QString customerOrderNo;
    QString category;
    QString customerName; // also written as the customer number
    QString partNo;
    QString partNoExt;
    QString material;
    QString dueDate;
    QString desiredQuantity;
    bool rotationPermission = true;
    bool rollingDirection = false;
};

// The text with & < > " ' written as the five XML entities; nothing else changes.
QString xmlEscaped(const QString &value);

// Frame writers: each appends its lines to the document being built.
void BoostPartsBegin(QStringList &doc);
void BoostPartsEnd(QStringList &doc);
void BoostOrdersBegin(QStringList &doc);
void BoostOrdersEnd(QStringList &doc);
void BoostJobsBegin(QStringList &doc);
void BoostJobsEnd(QStringList &doc);

// One element; the bend-tool list is written only for a bend part and when not empty.
void appendPart(QStringList &doc, const BoostPart &part, const QString &bendToolList);
void appendOrder(QStringList &doc, const BoostOrder &order);
void appendJob(QStringList &doc, const QString &jobName, const QStringList &orderNumbers);

// Whole documents.
QStringList partsDocument(const QList<BoostPart> &parts, const QString &bendToolList);
QStringList ordersDocument(const QList<BoostOrder> &orders);
QStringList jobsDocument(const QString &jobName, const QStringList &orderNumbers);

// The file's bytes: every line in Windows-1252 followed by CR LF.
QByteArray documentBytes(const QStringList &lines);

// Writes the document into `folder` (local form) as the name setting's base
// name, the three digits of the clock's milliseconds and ".xml". A name that
// is taken is never replaced: the next free three-digit number (counting on
// from the milliseconds, after 999 from 000) is used. The bytes go to a
// temporary file first that Boost does not pick up, which is then renamed
// into place, so Boost never reads half a file. Returns the path written, or
// an empty text with the German reason in *error.
QString writeImportFile(const QString &folder, const QString &nameSetting, const QStringList &lines,
                        const QTime &now, QString *error);

} // namespace zk::boost
