/*
 * Translates between a record set and the view the field controls have of it: signals of the
 * record set become field lists, states and change signals, while reads, moves and edits are
 * passed down to it. Calls that can fail share failed(), which moves the record set's error into
 * lastError() and returns false. Without a record set, or after it is destroyed, reads give empty
 * values and operations such as moving or posting return false.
 */
#include "masks/data/RecordSetSource.h"

namespace zk::masks {

using zk::db::ColumnKind;
using zk::db::RecordState;

// For "NR/000\Number,1" the separators stand at 2, 6 and 13: the mask is the 6 - 2 - 1 = 3
// characters "000", the label the 13 - 6 - 1 = 6 characters "Number", and the 1 makes the field
// required. Each search starts behind the previous separator, so a mask may itself hold a slash or
// a comma.
TempFieldEntry parseTempField(const QString &entry)
{
    TempFieldEntry e;
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        e.name = entry.trimmed();
        return e;
    }
    e.name = entry.left(slash).trimmed();
    const qsizetype backslash = entry.indexOf(QLatin1Char('\\'), slash + 1);
    if (backslash < 0) {
        e.editMask = entry.mid(slash + 1);
        return e;
    }
    e.editMask = entry.mid(slash + 1, backslash - slash - 1);
    const qsizetype comma = entry.indexOf(QLatin1Char(','), backslash + 1);
    if (comma < 0) {
        e.displayLabel = entry.mid(backslash + 1);
        return e;
    }
    e.displayLabel = entry.mid(backslash + 1, comma - backslash - 1);
    bool ok = false;
    // Text such as "yes" leaves ok false and the field optional, while -1 counts as required.
    const int flag = entry.mid(comma + 1, 10).trimmed().toInt(&ok);
    e.required = ok && flag != 0;
    return e;
}

FieldType fieldTypeOf(const zk::db::ColumnType &type)
{
    // Four whole number kinds share one type; LargeInt and AutoInc keep their own.
    switch (type.kind) {
    case ColumnKind::AutoInc:
        return FieldType::AutoInc;
    case ColumnKind::Byte:
    case ColumnKind::SmallInt:
    case ColumnKind::Word:
    case ColumnKind::Integer:
        return FieldType::Integer;
    case ColumnKind::LargeInt:
        return FieldType::LargeInt;
    case ColumnKind::Decimal:
        return FieldType::Bcd;
    case ColumnKind::Float:
        return FieldType::Float;
    case ColumnKind::Boolean:
        return FieldType::Boolean;
    case ColumnKind::Date:
        return FieldType::Date;
    case ColumnKind::Time:
        return FieldType::Time;
    case ColumnKind::DateTime:
        return FieldType::DateTime;
    case ColumnKind::String:
        return FieldType::String;
    case ColumnKind::Memo:
        return FieldType::Memo;
    case ColumnKind::Blob:
        return FieldType::Blob;
    case ColumnKind::Invalid:
        break;
    }
    // Reached for Invalid and for a value outside the enumeration.
    return FieldType::Unknown;
}

RecordSetSource::RecordSetSource(zk::db::RecordSet *records, QObject *parent)
    : DataSource(parent), m_records(records)
{
    if (!m_records)
        return;
    connect(m_records, &zk::db::RecordSet::fieldsChanged, this, &RecordSetSource::syncFields);
    connect(m_records, &zk::db::RecordSet::stateChanged, this, &RecordSetSource::syncState);
    connect(m_records, &zk::db::RecordSet::currentChanged, this, [this] { emit dataChanged(QString()); });
    // The record set reports a field by index, the listeners expect its name. An index outside the
    // present field list is dropped, as there is no name for it.
    connect(m_records, &zk::db::RecordSet::valueChanged, this, [this](int field) {
        if (field >= 0 && field < fieldCount())
            emit dataChanged(this->field(field).name);
    });
    // The record set may be open already and sends no signal for that now, so its present fields
    // and state are taken over directly.
    syncFields();
    syncState();
}

RecordSetSource::~RecordSetSource() = default;

void RecordSetSource::syncFields()
{
    QList<FieldDef> defs;
    if (m_records) {
        for (const zk::db::FieldInfo &f : m_records->fields()) {
            FieldDef d;
            d.name = f.name;
            d.type = fieldTypeOf(f.type);
            d.size = f.size();
            d.required = f.required;
            d.readOnly = f.readOnly;
            d.editMask = f.editMask;
            d.displayLabel = f.displayLabel;
            defs << d;
        }
    }
    setFields(defs);
}

void RecordSetSource::syncState()
{
    if (!m_records) {
        setState(DataState::Inactive);
        return;
    }
    switch (m_records->state()) {
    case RecordState::Inactive:
        setState(DataState::Inactive);
        break;
    case RecordState::Browse:
        setState(DataState::Browse);
        break;
    case RecordState::Edit:
        setState(DataState::Edit);
        break;
    case RecordState::Insert:
        setState(DataState::Insert);
        break;
    }
}

void RecordSetSource::ReadFieldProps(const QStringList &tempField)
{
    if (!m_records)
        return;
    for (const QString &line : tempField) {
        const TempFieldEntry e = parseTempField(line);
        if (e.name.isEmpty())
            continue;
        // An entry with only a name still passes on an empty mask, an empty label and required as
        // false.
        zk::db::FieldProps p;
        p.editMask = e.editMask;
        p.displayLabel = e.displayLabel;
        p.required = e.required;
        m_records->setFieldProps(e.name, p);
    }
    // Read back once after the loop, because the controls see the new properties only through the
    // field list built from the record set.
    syncFields();
}

// Callers check m_records first, since it is used here unchecked. A post error goes before the
// general error, and its text before its notice.
bool RecordSetSource::failed()
{
    const zk::db::PostError &e = m_records->lastPostError();
    if (e.isError())
        setLastError(e.text.isEmpty() ? e.notice : e.text);
    else
        setLastError(m_records->lastError().text);
    return false;
}

int RecordSetSource::recordCount() const
{
    return m_records ? m_records->recordCount() : 0;
}

int RecordSetSource::currentRow() const
{
    return m_records ? m_records->currentRow() : -1;
}

bool RecordSetSource::setCurrentRow(int row)
{
    if (!m_records)
        return false;
    if (!m_records->moveTo(row))
        return failed();
    return true;
}

QVariant RecordSetSource::rowValue(int row, int field) const
{
    return m_records ? m_records->rowValue(row, field) : QVariant();
}

QVariant RecordSetSource::doValue(int field) const
{
    return m_records ? m_records->value(field) : QVariant();
}

bool RecordSetSource::doSetValue(int field, const QVariant &value)
{
    if (!m_records)
        return false;
    return m_records->setValue(field, value) || failed();
}

bool RecordSetSource::doEdit()
{
    // The && keeps failed() away from a null record set, and the || calls it only when edit()
    // returned false. Insert and post work the same way.
    return m_records && (m_records->edit() || failed());
}

bool RecordSetSource::doInsert()
{
    return m_records && (m_records->insert() || failed());
}

bool RecordSetSource::doPost()
{
    return m_records && (m_records->post() || failed());
}

void RecordSetSource::doCancel()
{
    if (m_records)
        m_records->cancel();
}

} // namespace zk::masks
