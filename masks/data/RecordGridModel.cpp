/*
 * Presents the rows of a data source to a Qt view without copying them: a cell is read from the
 * source when the view asks for it. Signals of the source become either a model reset or a change
 * of one cell or row. The column pictures are the only content the model stores itself. The
 * pointer to the source is guarded, so the model answers as an empty table once the source is
 * gone.
 */
#include "masks/data/RecordGridModel.h"

#include "masks/data/DataSource.h"
#include "masks/data/EditorKind.h"
#include "platform/rtf/Rtf.h"

namespace zk::masks {

RecordGridModel::RecordGridModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
{
    if (!source)
        return;
    const auto reset = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(source, &DataSource::fieldsChanged, this, reset);
    // Entering Edit or Insert does not reset the model, since a reset makes views drop their
    // selection and current cell.
    connect(source, &DataSource::stateChanged, this, [reset](DataState s) {
        if (s == DataState::Browse || s == DataState::Inactive)
            reset();
    });
    connect(source, &DataSource::dataChanged, this, [this](const QString &field) {
        const int row = m_source ? m_source->currentRow() : -1;
        if (row < 0 || row >= rowCount())
            return;
        // An empty field name, or one with a negative index, announces the whole row instead of
        // one cell.
        const int col = field.isEmpty() ? -1 : m_source->fieldIndex(field);
        emit dataChanged(index(row, col < 0 ? 0 : col), index(row, col < 0 ? columnCount() - 1 : col));
    });
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_source || !m_source->isOpen())
        return 0;
    return m_source->recordCount();
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    return m_source->fieldCount();
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid() || (role != Qt::DisplayRole && role != Qt::CheckStateRole))
        return {};
    const int field = index.column();
    // The current row is read through value(), like the source's current record, the others by row
    // number.
    const QVariant v = index.row() == m_source->currentRow() ? m_source->value(field)
                                                              : m_source->rowValue(index.row(), field);
    // Boolean columns show a check box, as their editor kind is one.
    const bool checkBox = EditorClassForType(m_source->field(field), -1) == EditorKind::CheckBox;
    if (role == Qt::CheckStateRole)
        return checkBox ? QVariant(v.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
    // A check box column has no display text, so no word appears beside the box.
    if (checkBox)
        return {};
    QString text = DataSource::valueToText(m_source->field(field).type, v);
    // A cell shows the start of the memo; reading stops there.
    if (zk::rtf::isRtf(text))
        text = zk::rtf::plainText(text, 1000);
    // A grid cell shows one line.
    text.replace(u'\n', u' ').remove(u'\r');
    return text;
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Answered before the source is checked, so the pictures do not depend on a source.
    if (role == Qt::DecorationRole && orientation == Qt::Horizontal)
        return m_headerPictures.value(section);
    if (role != Qt::DisplayRole || !m_source)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_source->fieldCount() ? m_source->displayLabel(section) : QVariant();
    return {};
}

bool RecordGridModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (role != Qt::DecorationRole || orientation != Qt::Horizontal || section < 0)
        return false;
    // Removing a picture that is not there succeeds without a signal, as no view has to repaint.
    if (value.isValid())
        m_headerPictures.insert(section, value);
    else if (!m_headerPictures.remove(section))
        return true;
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace zk::masks
