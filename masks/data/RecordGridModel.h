#pragma once
// The rows of a data source for a grid: one column per field, captioned with
// the field's display label, cells as the field's text. Follows the source
// when it opens, moves, posts or cancels.

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

namespace zk::masks {

class DataSource;

class RecordGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordGridModel(DataSource *source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Column pictures (Qt::DecorationRole), such as the search picture on
    // the searched columns; an invalid value removes one.
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

private:
    QPointer<DataSource> m_source;
    QHash<int, QVariant> m_headerPictures;
};

} // namespace zk::masks
