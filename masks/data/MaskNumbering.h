#pragma once
// Counter numbering of a mask window's new records: the counter file the
// table settings name, the fields a drawn number goes into and whether the
// pending record has its number yet.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace zk::masks {

struct CounterField;

struct MaskNumbering
{
    bool Dateizaehler = false; // counter numbering is configured
    QString Zaehlerdatei;      // the counter file
    // The counter fields: a field name, optionally "+" and a suffix written
    // after the number.
    QStringList ZaehlerFelder;
    bool NummerVergebenString = false; // the pending record got its number by other means
    bool NummerVergeben = false;       // a number was drawn for the pending record
    int Cadnummer = 0;                 // the number drawn last
    QString NextIndexDatei;            // the next number, shown while a record is inserted

    // The table settings' counter file (as written there) and fields; the
    // numbering is configured only with both. A file without a folder lies
    // in the database folder.
    void configure(const QString &counterFile, const QList<CounterField> &fields, const QString &databaseFolder);
    // A new record is to be numbered when it is posted.
    [[nodiscard]] bool due() const { return Dateizaehler && !NummerVergeben && !NummerVergebenString; }
    // The pending record was posted or dropped: the next one is numbered anew.
    void settle();
    // The texts a drawn number writes: each counter field with the prefix,
    // the number and the field's suffix.
    [[nodiscard]] QList<QPair<QString, QString>> fieldTexts(const QString &prefix, int number) const;
};

} // namespace zk::masks
