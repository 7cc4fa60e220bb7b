#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace zk::macros {

// The user's own abbreviations ("Kürzel" and the text they stand for): a
// table named after the database user in a SQLite file of the user folder.
// Fields "Key" (1 to 15 characters, the primary key) and "Value" (up to 50).
class MacroTable
{
public:
    static constexpr int KeyLength = 15;
    static constexpr int ValueLength = 50;

    // The SQLite file of the user folder that holds the macro tables.
    static QString defaultFile(const QString &userFolder);
    // The table name for a database user: letters, digits and "_" kept, any
    // other character "_" ("Makros" for an empty name).
    static QString tableNameFor(const QString &dbUser);

    MacroTable(const QString &file, const QString &dbUser);
    ~MacroTable();
    MacroTable(const MacroTable &) = delete;
    MacroTable &operator=(const MacroTable &) = delete;

    // Opens the file and creates the table when it is missing.
    bool open(QString *error = nullptr);
    bool isOpen() const;

    QString fileName() const { return m_file; }
    QString tableName() const { return m_table; }
    QSqlDatabase database() const;

    // The text of the abbreviation, compared without regard to case as a
    // whole value; nullopt when there is none.
    std::optional<QString> lookup(const QString &key) const;
    // Adds the abbreviation or changes its text.
    bool setMacro(const QString &key, const QString &value, QString *error = nullptr);

private:
    QString quotedTable() const;

    QString m_file;
    QString m_table;
    QString m_connection;
};

} // namespace zk::macros
