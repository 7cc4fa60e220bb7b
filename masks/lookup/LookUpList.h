#pragma once
// The look-up list dialog ("Verknüpfte Datensätze") the EXTDB and SHOW
// look-ups show their rows in: the record-search part of the program provides
// it, the program hands it to the look-ups at start.

#include <QString>
#include <QStringList>

class QAbstractItemModel;
class TfrmMaske;

namespace zk::masks::lookup {

class LookUpList
{
public:
    virtual ~LookUpList();

    struct Request
    {
        QString lookUpFile;   // LstFile
        QString indexColumn;  // the key column, shown as "Feld: " and its name
        QStringList groupBy;  // columns to group the rows by, in order
    };
    // Shows the rows modally over the mask window; the picked row, -1 when
    // the user cancelled.
    virtual int pick(TfrmMaske &mask, QAbstractItemModel &rows, const Request &request) = 0;
};

} // namespace zk::masks::lookup
