/*
 * Puts the program's current facts into a report as variables that its expressions can use. The
 * old variables go first, so nothing from an earlier mask or selection lingers; then the category
 * and the values are set.
 */
#include "records/reports/ReportVariables.h"

#include <platform/report/Report.h>

namespace zk::records {

void FillReportSystemVariables(zk::report::Report &report, const ReportFacts &facts)
{
    using zk::report::Report;
    report.clearVariables();
    report.setVariable(QStringLiteral(" Zalkor"), QString());
    report.setTextVariable(QStringLiteral("CadPfad"), facts.cadFolder);
    report.setTextVariable(QStringLiteral("Tabelle"), facts.table);
    report.setTextVariable(QStringLiteral("TabellenIni"), facts.tableIni);
    report.setTextVariable(QStringLiteral("DBPfad"), facts.databaseFolder);
    report.setTextVariable(QStringLiteral("MaskenTitel"), facts.maskTitle);
    report.setTextVariable(QStringLiteral("Benutzername"), facts.userName);
    report.setTextVariable(QStringLiteral("Username"), facts.databaseUser);
    report.setTextVariable(QStringLiteral("Kürzel"), facts.shortName);
    // The size test keeps at(1) in range. The fallback goes in through setVariable(), so it
    // carries its own quotes.
    if (facts.sqlLines.size() >= 2)
        report.setTextVariable(QStringLiteral("Filter"), facts.sqlLines.at(1));
    else
        report.setVariable(QStringLiteral("Filter"), QStringLiteral("'Leer'"));
    QStringList keys;
    for (qint64 k : facts.selectedKeys)
        keys.append(QString::number(k));
    // Keys 12 and 7 give "12,7", and SQLZKID then reads "Where ZKID in (12,7)".
    const QString list = keys.join(QLatin1Char(','));
    report.setTextVariable(QStringLiteral("Selektiert"), list);
    report.setTextVariable(QStringLiteral("SQLZKID"), QStringLiteral("Where ZKID in (") + list + QLatin1Char(')'));
}

} // namespace zk::records
