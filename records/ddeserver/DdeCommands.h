#pragma once
// The commands of the DDE service "Zalkor", topic "ZKSystem": other programs
// (the desktop, CAD add-ins, scripts through zalkor-dde) drive the active
// mask window of the running program. Every command runs with the rights of
// the signed-in user; what a command will not run is refused before the
// sender gets its answer and written to the event log.

#include "core/mainwindow/MaskHost.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MorrinMasks;
class TfrmMaske;

namespace zk::masks {
class CadLink;
}

namespace zk::ddeserver {

// A single-record UPDATE from outside, taken apart: "UPDATE <table> SET
// <assignments> WHERE ZKID = <key>", with an optional ";" at the end.
struct SqlUpdate
{
    QString table;
    QStringList assignments; // "field = expression", as sent
    qint64 key = 0;
};
std::optional<SqlUpdate> parseSqlUpdate(const QString &statement);

// The SQL literal for a value from outside: a whole number as it stands,
// anything else between single quotes with its quotes doubled.
QString sqlLiteral(const QString &value);

class DdeCommands : public DdeCommandHandler
{
public:
    explicit DdeCommands(MorrinMasks &masks);
    ~DdeCommands() override;

    void execute(const QStringList &lines) override;
    bool accepts(const QStringList &lines) override;

    // The CAD link the insert commands go through; without it INSERT and
    // INSTEMPLATE are ignored like unknown commands and "Zeichnung &einfügen"
    // is not served.
    void setCadLink(zk::masks::CadLink *link);
    // Marks the searched columns of the active mask (the search dialog's
    // ChangeBrowserTitel); FINDREC calls it after a key selection.
    void setMarkSearchedColumns(std::function<void()> mark) { m_markSearched = std::move(mark); }
    // Shows a drawing in the DWG viewer; without it OPENCAD is ignored.
    void setOpenDrawing(std::function<void(const QString &file)> open) { m_openDrawing = std::move(open); }

    // Why the last SQLUPDATE was refused; empty after one that was allowed.
    QString lastRefusal() const { return m_refusal; }

    // The individual commands, as the table dispatches them.
    void findRecord(const QString &field, const QString &value, const QString &table);
    void editField(const QString &field, const QString &value);
    void openLink(const QString &path);
    // Runs the statement when every check passes; false (and the reason in
    // lastRefusal()) otherwise.
    bool sqlUpdate(const QString &statement);
    void showCopyright();
    // `CADDDEInsert`: the command through the mask's CAD link, connected first
    // when it is not; Escape before it and Return after it as asked.
    void CADDDEInsert(TfrmMaske &mask, const QString &CommandFile, const QString &service, bool esc, bool cr,
                      const QString &item, const QString &topic);
    // What the CAD program is sent for the active mask's extension entry.
    enum class CadCommand {
        Insert,         // "Zeichnung &einfügen": the insert command for the record's drawing
        InsertTemplate, // INSTEMPLATE: the insert command for the entry's template
        Util,           // "DDE Util": the utility command for the record's drawing
    };
    void CADInsertClick(CadCommand command = CadCommand::Insert);
    void CadDDEUtilClick() { CADInsertClick(CadCommand::Util); }

private:
    // The checks of SQLUPDATE that need no change to the database; the reason
    // when refused.
    std::optional<QString> refuseSqlUpdate(const QString &statement, SqlUpdate *parsed);
    void refuse(const QString &command, const QString &reason);
    void runWhereLine(TfrmMaske &mask, const QString &whereLine, const QString &orderLine = {});

    MorrinMasks &m_masks;
    zk::masks::CadLink *m_cadLink = nullptr;
    std::function<void(const QString &)> m_openDrawing;
    std::function<void()> m_markSearched;
    QString m_refusal;
};

} // namespace zk::ddeserver
