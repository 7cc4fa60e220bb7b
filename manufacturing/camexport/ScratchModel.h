#pragma once
// The grid of a CAM export's review dialog over its scratch table. Every
// change the user makes is written to the table at once, so the export reads
// the table as the user left it. A value longer than its column's width in
// the file it goes to, or holding a character that file's code page
// (Windows-1252) has no byte for, is marked (colour and tip), never cut or
// changed: the user mends it or leaves the row out, and OK refuses while a
// marked value stands in a row that goes to the file.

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
    bool toFile = false; // the value goes to a Windows-1252 file: a character without a byte there is marked
    bool hidden = false; // not shown, unless a row holds a marked value in it (see followMarks)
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
    // A text column whose value goes to the file.
    static GridColumn written(const QString &field, const QString &caption, int maxWidth = 0)
    {
        GridColumn c = text(field, caption, maxWidth);
        c.toFile = true;
        return c;
    }
    GridColumn &writtenToFile()
    {
        toFile = true;
        return *this;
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

// A marked value: too long for its column's width, or holding a character
// the file cannot take.
struct MarkedValue
{
    int row = -1;    // -1: none
    int column = -1; // grid column
    QString text;    // what is wrong, naming the value, the column and the width or the character
    QString advice;  // what the user can do
    // The refusal at OK: "Zeile n: …" with the advice on a line of its own.
    QString message() const;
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

    // The text of the first marked value in `row`, naming the value, the
    // column's caption and the width or the character; empty when none.
    QString markText(int row) const;
    // The first marked value in the rows `goesToFile` accepts (every row
    // without it), row by row.
    MarkedValue firstMarked(const std::function<bool(int row)> &goesToFile = {}) const;
    // Whether a row holds a marked value in the grid column.
    bool columnMarked(int column) const;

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
    MarkedValue markOf(int row, int column) const;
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

// Keeps the view's hidden columns hidden only while none of their values is
// marked, so that a marked value is always in sight. The view may show the
// model through a filter model that keeps the columns.
void followMarks(QTableView &view, ScratchModel &model);
// Makes the marked value's row current and selected, its cell in sight.
void showMarked(QTableView &view, const MarkedValue &marked);
// OK's check of a review grid: when a row the file takes holds a marked
// value, it is shown, the German refusal is said and true returned (the
// dialog stays open).
bool refuseMarked(QWidget *parent, QTableView &view, const ScratchModel &model,
                  const std::function<bool(int row)> &goesToFile = {});
// The refusal for a field outside the grid whose text holds a character the
// file cannot take, naming the field and the character; empty when it fits.
QString unwritableField(const QString &label, const QString &value);

} // namespace zk::cam
