#pragma once
// The report variables the program sets before every preview, print, design
// and before the report picker opens: facts about the mask, the user and the
// marked records, each a quoted text under the category " Zalkor".

#include <QList>
#include <QString>
#include <QStringList>

namespace zk::report {
class Report;
}

namespace zk::records {

struct ReportFacts
{
    QString cadFolder;       // CadPfad: the mask's record-file folder
    QString table;           // Tabelle
    QString tableIni;        // TabellenIni: full path of the table settings file
    QString databaseFolder;  // DBPfad
    QString maskTitle;       // MaskenTitel
    QString userName;        // Benutzername: the user name of the settings
    QString databaseUser;    // Username: the database user of the settings
    QString shortName;       // Kürzel
    QStringList sqlLines;    // the mask's query, line by line
    QList<qint64> selectedKeys; // ZKID of the selected data rows, in selection order
};

// Removes all variables of the report and sets the category and the variables
// of `facts`. `Filter` is the second line of the query when it has at least
// two lines, else the text "Leer".
void FillReportSystemVariables(zk::report::Report &report, const ReportFacts &facts);

} // namespace zk::records
