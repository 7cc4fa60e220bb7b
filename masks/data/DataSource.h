#pragma once
// The data source every data-bound control of a mask binds to: the fields of
// the mask's dataset with their properties, the current record's values, the
// dataset's state and the editing operations. The mask window owns one for
// its whole life (`MainDataSource`); the dataset behind it may be closed and
// opened again on another table, which the fieldsChanged() signal announces.
//
// The base class keeps the field properties the mask file sets (display
// label, required flag, read-only flag, edit mask), converts values to and
// from the German texts the controls show, and runs the checks every engine
// shares: values are written only in edit or insert state and never into a
// read-only field; a post first asks the bound controls (DataLink) for their
// pending values and refuses a record whose required fields are empty. The engine work lies
// in the protected hooks.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zk::masks {

// The data types of fields, as the grids and editors tell them apart.
enum class FieldType {
    Unknown,
    String,
    Integer,
    LargeInt,
    AutoInc,
    Float,
    Currency,
    Bcd, // fixed-point decimal
    Boolean,
    Date,
    Time,
    DateTime,
    Memo,
    WideMemo,
    FormattedMemo, // rich text
    Blob,
    Graphic,
    Bytes,
    VarBytes,
    TypedBinary,
};

enum class DataState { Inactive, Browse, Edit, Insert };

// A control bound to a data source. Before a post the source asks every link
// for its pending input; a link that cannot write it (a text that is no value
// of the field's type) stops the post.
class DataLink
{
public:
    virtual ~DataLink() = default;
    // Writes the control's pending input into the record; false when refused
    // (the source's lastError() says why).
    virtual bool updateRecord() = 0;
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // characters of a string field, 0 when unbounded
    bool required = false;
    bool readOnly = false;
    QString editMask;     // in the mask-file notation
    QString displayLabel; // empty: the field name is shown
    bool lookup = false;  // a look-up field (shows a value of another table)
};

class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    // --- fields -----------------------------------------------------------
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int index) const { return m_fields.at(index); }
    // Index of a field, found without regard to case; -1 when there is none.
    int fieldIndex(const QString &name) const;
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    QStringList fieldNames() const;

    // The label shown for the field: its display label, else its name.
    QString displayLabel(int index) const;
    void setDisplayLabel(const QString &field, const QString &label);
    void setRequired(const QString &field, bool required);
    void setReadOnly(const QString &field, bool readOnly);
    void setEditMask(const QString &field, const QString &mask);

    // --- state ------------------------------------------------------------
    DataState state() const { return m_state; }
    bool isOpen() const { return m_state != DataState::Inactive; }
    bool isEditing() const { return m_state == DataState::Edit || m_state == DataState::Insert; }

    // --- current record ---------------------------------------------------
    // Values are null (an invalid or null QVariant) when the field is empty.
    QVariant value(int field) const;
    QVariant value(const QString &field) const;
    bool isNull(const QString &field) const;
    // The value as text: German numbers and dates ("1,5", "05.03.2024"),
    // "True"/"False" for Booleans, an empty text for null.
    QString text(const QString &field) const;

    // False (and nothing written) outside edit and insert state, for a
    // read-only or unknown field, or for a text that is no value of the
    // field's type; lastError() then holds the reason.
    bool setValue(const QString &field, const QVariant &value);
    // Reads the text as the field's type: an empty text is null.
    bool setText(const QString &field, const QString &text);
    // The German refusal of a text that is no value of the field's type,
    // naming the field and the text.
    QString refusedValueText(const QString &field, const QString &text) const;

    // --- rows ---------------------------------------------------------------
    virtual int recordCount() const = 0;
    virtual int currentRow() const = 0; // -1 without records
    virtual bool setCurrentRow(int row) = 0;
    // A value of any fetched row, for grids.
    virtual QVariant rowValue(int row, int field) const = 0;

    // --- editing --------------------------------------------------------------
    // Put the current record in edit state / append a new record in insert
    // state; false when the engine refuses (lastError() says why).
    bool edit();
    bool insert();
    // Writes the record: the bound controls hand in their pending input, the
    // engine's before-post hook runs, the required fields are checked, then
    // the engine writes. On failure the record stays in its state.
    bool post();
    void cancel();

    QString lastError() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }

    void addLink(DataLink *link);
    void removeLink(DataLink *link);

    // Texts of values of a type, as text() writes them and setText() reads them.
    static QString valueToText(FieldType type, const QVariant &value);
    static std::optional<QVariant> textToValue(FieldType type, const QString &text);

signals:
    void stateChanged(zk::masks::DataState state);
    // The value of one field changed (empty name: the whole record, as after
    // a move to another record or a cancel).
    void dataChanged(const QString &field);
    // The dataset was opened, closed or opened again: fields may differ.
    void fieldsChanged();

protected:
    // Engines call these when their dataset opens, moves or closes.
    void setFields(const QList<FieldDef> &fields);
    void setState(DataState state);

    virtual QVariant doValue(int field) const = 0;
    virtual bool doSetValue(int field, const QVariant &value) = 0;
    virtual bool doEdit() = 0;
    virtual bool doInsert() = 0;
    // A bound control's input was refused and stopped the post; lastError()
    // says why. The default does nothing.
    virtual void inputRefused(DataLink *link) { Q_UNUSED(link) }
    // Runs after the controls wrote their input and before the required
    // fields are checked; false stops the post (lastError() says why, or the
    // hook told the user itself).
    virtual bool doBeforePost() { return true; }
    virtual bool doPost() = 0;
    virtual void doCancel() = 0;

private:
    QList<FieldDef> m_fields;
    DataState m_state = DataState::Inactive;
    QString m_lastError;
    QList<DataLink *> m_links;
};

} // namespace zk::masks
