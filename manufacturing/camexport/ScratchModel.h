#pragma once
// The grid of a CAM export's review dialog over its scratch table. Every
// change the user makes is written to the table at once, so the export reads
// the table as the user left it. A value longer than its column's width in
// the file it goes to is marked (colour and tip), never cut: the user
// shortens it or leaves the row out, and the dialog asks before OK.

#include "manufacturing/camexport/ScratchTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QSet>

#include <functional>

class QTableView;

namespace zk::cam {

struct GridColumn
{
    enum class Editor { Text, Number, Check, List };
    QString field;       // the scratch table's column
    QString caption;
    Editor editor = Editor::Text;
    bool readOnly = false;
    int maxWidth = 0;    // characters the file takes; 0: any
    QStringList choices; // Editor::List
    int minimum = 0, maximum = 0, step = 1; // Editor::Number (maximum 0: no spin limits)
    bool freeText = false; // Editor::List: a text outside the choices may be typed
    QString hint;          // the header's and the cells' tip
    QStringList checkTexts; // Editor::Check: the texts shown beside the box, off and on
    Qt::Alignment alignment; // of the cells' text; none: the view's default

    static GridColumn text(const QString &field, const QString &caption, int maxWidth = 0)
    {
        GridColumn c;
        c.field = field;
        c.caption = caption;
        c.maxWidth = maxWidth;
        return c;
    }
    static GridColumn shown(const QString &field, const QString &caption)
    {
        GridColumn c = text(field, caption);
        c.readOnly = true;
        return c;
    }
    static GridColumn check(const QString &field, const QString &caption)
    {
        GridColumn c = text(field, caption);
        c.editor = Editor::Check;
        return c;
    }
    static GridColumn number(const QString &field, const QString &caption, int minimum = 0, int maximum = 0,
                             int step = 1)
    {
        GridColumn c = text(field, caption);
        c.editor = Editor::Number;
        c.minimum = minimum;
        c.maximum = maximum;
        c.step = step;
        return c;
    }
    static GridColumn list(const QString &field, const QString &caption, const QStringList &choices,
                           bool freeText = false)
    {
        GridColumn c = text(field, caption);
        c.editor = Editor::List;
        c.choices = choices;
        c.freeText = freeText;
        return c;
    }
};

class ScratchModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    ScratchModel(ScratchTable &table, const QList<GridColumn> &columns, QObject *parent = nullptr);

    // Reads the table again. False with the reason in *error.
    bool reload(QString *error = nullptr);

    const QList<GridColumn> &gridColumns() const { return m_columns; }
    int gridColumn(const QString &field) const; // -1 when the grid does not show it
    qint64 key(int row) const { return m_rows.value(row).key; }
    // The row's value of the table column.
    QVariant value(int row, const QString &field) const;
    // Writes a value (table first, then the grid); false with the error signalled.
    bool setValue(int row, const QString &field, const QVariant &value);
    // Adds a row of the named values at the end; its grid row, -1 on error.
    int appendRow(const QList<QPair<QString, QVariant>> &values);

    // A column shown but not stored, worked out from the row's values.
    void setComputed(const QString &field, std::function<QVariant(const ScratchModel &, int row)> compute);
    // The choices of a list column.
    void setChoices(const QString &field, const QStringList &choices);
    // Colours of whole rows (text and background); an invalid colour leaves
    // the row as it is. A too-long value's mark stays on top.
    using RowColor = std::function<QColor(const ScratchModel &, int row)>;
    void setRowColors(RowColor text, RowColor background = {});

    // The text of the first value in `row` longer than its width, with the
    // column's caption; empty when all fit.
    QString tooLong(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

signals:
    // A write to the table failed; the German reason.
    void failed(const QString &error);
    // A value was written to the table (by the user or through setValue).
    void valueWritten(int row, const QString &field);

private:
    bool isLong(int row, int column) const;
    QVariant rowBrush(const RowColor &color, int row) const;

    ScratchTable &m_table;
    QList<GridColumn> m_columns;
    QList<int> m_tableColumn; // per grid column
    QList<ScratchRow> m_rows;
    QHash<int, std::function<QVariant(const ScratchModel &, int)>> m_computed; // by grid column
    RowColor m_rowText;
    RowColor m_rowBackground;
};

// The editors of the grid's columns (spin box, list, text) and the fill of
// several rows: Enter after an edit with more than one row selected writes the
// current cell's value into the same column of every selected row, for the
// fields in `fillable` only.
void setUpGrid(QTableView &view, ScratchModel &model, const QSet<QString> &fillable);

} // namespace zk::cam
