/*
 * Holds the field list, state and last error of a dataset and guards access to the current record.
 * Reads go through value() to the engine's doValue(), while text() adds the conversion to German
 * text. Writes run from setText() through textToValue() to setValue(), which checks the state and
 * the read-only flag before doSetValue(). Editing starts with edit() or insert() and ends with
 * post() or cancel(); the engine reports its progress through setState() and setFields().
 */
#include "masks/data/DataSource.h"

#include "platform/text/German.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace zk::masks {

DataSource::DataSource(QObject *parent)
    : QObject(parent)
{
}

DataSource::~DataSource() = default;

// A linear search that returns the first match, so of two names differing only in case the later
// one can't be reached by name.
int DataSource::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList DataSource::fieldNames() const
{
    QStringList names;
    for (const FieldDef &f : m_fields)
        names << f.name;
    return names;
}

// The index must be valid, since at() does not accept one out of range; callers check the result
// of fieldIndex() first.
QString DataSource::displayLabel(int index) const
{
    const FieldDef &f = m_fields.at(index);
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

// An unknown field is silently ignored, here and in the three setters below. None of them emits a
// signal, so a control already showing the old property isn't told.
void DataSource::setDisplayLabel(const QString &field, const QString &label)
{
    const int i = fieldIndex(field);
    if (i >= 0)
        m_fields[i].displayLabel = label;
}

void DataSource::setRequired(const QString &field, bool required)
{
    const int i = fieldIndex(field);
    if (i >= 0)
        m_fields[i].required = required;
}

void DataSource::setReadOnly(const QString &field, bool readOnly)
{
    const int i = fieldIndex(field);
    if (i >= 0)
        m_fields[i].readOnly = readOnly;
}

void DataSource::setEditMask(const QString &field, const QString &mask)
{
    const int i = fieldIndex(field);
    if (i >= 0)
        m_fields[i].editMask = mask;
}

QVariant DataSource::value(int field) const
{
    // Engines rely on this check: through here doValue() runs only with an open dataset and a
    // valid index. The name overload passes -1 for an unknown field and so ends here too.
    if (!isOpen() || field < 0 || field >= m_fields.size())
        return {};
    return doValue(field);
}

QVariant DataSource::value(const QString &field) const { return value(fieldIndex(field)); }

// True also for an unknown field and for a closed dataset, since value() gives an invalid variant
// for both.
bool DataSource::isNull(const QString &field) const
{
    const QVariant v = value(field);
    return !v.isValid() || v.isNull();
}

QString DataSource::text(const QString &field) const
{
    const int i = fieldIndex(field);
    if (i < 0)
        return {};
    return valueToText(m_fields.at(i).type, value(i));
}

// Null must be handled before the switch, or an empty number would show as 0 and an empty Boolean
// as "False".
QString DataSource::valueToText(FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return zk::text::formatFloat(v.toDouble());
    case FieldType::Date:
        return zk::text::formatDate(v.toDate());
    case FieldType::Time:
        return zk::text::formatTime(v.toTime());
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at midnight shows as the date alone.
        return dt.time() == QTime(0, 0) ? zk::text::formatDate(dt.date()) : zk::text::formatDateTime(dt);
    }
    default:
        return v.toString();
    }
}

// Two kinds of empty result: nullopt means the text was refused, an invalid QVariant inside the
// optional means null. Callers must test the optional before using the value.
std::optional<QVariant> DataSource::textToValue(FieldType type, const QString &text)
{
    const QString t = text.trimmed();
    // For text and memo types blanks are content, so they skip this test and only a truly empty
    // text becomes null below.
    if (t.isEmpty() && type != FieldType::String && type != FieldType::Memo && type != FieldType::WideMemo
        && type != FieldType::FormattedMemo)
        return QVariant();
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt: {
        bool ok = false;
        // toLongLong accepts whole numbers only: "12" is read, "1,5" is refused.
        const qlonglong v = t.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return QVariant(v);
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: {
        const auto v = zk::text::parseNumber(t);
        if (!v)
            return std::nullopt;
        return QVariant(*v);
    }
    case FieldType::Boolean: {
        const QString l = t.toLower();
        if (l == u"true" || l == u"1" || l == u"ja" || l == u"wahr" || l == u"t" || l == u"y" || l == u"yes")
            return QVariant(true);
        if (l == u"false" || l == u"0" || l == u"nein" || l == u"falsch" || l == u"f" || l == u"n"
            || l == u"no")
            return QVariant(false);
        return std::nullopt;
    }
    case FieldType::Date: {
        const QDate d = zk::text::parseDate(t);
        if (!d.isValid())
            return std::nullopt;
        return QVariant(d);
    }
    case FieldType::Time: {
        const QTime tm = zk::text::parseTime(t);
        if (!tm.isValid())
            return std::nullopt;
        return QVariant(tm);
    }
    case FieldType::DateTime: {
        const QDateTime dt = zk::text::parseDateTime(t);
        if (!dt.isValid())
            return std::nullopt;
        return QVariant(dt);
    }
    default:
        if (text.isEmpty())
            return QVariant();
        // Returns the text as typed, not the trimmed copy, so leading and trailing blanks are
        // kept.
        return QVariant(text);
    }
}

// The checks run from unknown field to wrong state to read-only, and the first that fails sets the
// error. dataChanged() is emitted only after the engine accepted the value, with the name as the
// field list spells it, not as the caller did.
bool DataSource::setValue(const QString &field, const QVariant &v)
{
    const int i = fieldIndex(field);
    if (i < 0) {
        m_lastError = QStringLiteral("Feld '%1' nicht gefunden.").arg(field);
        return false;
    }
    if (!isEditing()) {
        m_lastError = QStringLiteral("Datensatz ist nicht im Bearbeitungsmodus.");
        return false;
    }
    if (m_fields.at(i).readOnly) {
        m_lastError = QStringLiteral("Feld '%1' kann nicht geändert werden.").arg(m_fields.at(i).name);
        return false;
    }
    if (!doSetValue(i, v))
        return false;
    emit dataChanged(m_fields.at(i).name);
    return true;
}

bool DataSource::setText(const QString &field, const QString &text)
{
    const int i = fieldIndex(field);
    if (i < 0) {
        m_lastError = QStringLiteral("Feld '%1' nicht gefunden.").arg(field);
        return false;
    }
    // The text is converted before the state is checked, so an unreadable text is reported as such
    // even outside edit state.
    const auto v = textToValue(m_fields.at(i).type, text);
    if (!v) {
        m_lastError = refusedValueText(field, text);
        return false;
    }
    return setValue(field, *v);
}

QString DataSource::refusedValueText(const QString &field, const QString &text) const
{
    const int i = fieldIndex(field);
    QString kind;
    switch (i < 0 ? FieldType::Unknown : m_fields.at(i).type) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::AutoInc:
        kind = QStringLiteral("keine ganze Zahl");
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        kind = QStringLiteral("keine Zahl");
        break;
    case FieldType::Boolean:
        kind = QStringLiteral("weder Ja noch Nein");
        break;
    case FieldType::Date:
        kind = QStringLiteral("kein gültiges Datum");
        break;
    case FieldType::Time:
        kind = QStringLiteral("keine gültige Uhrzeit");
        break;
    case FieldType::DateTime:
        kind = QStringLiteral("kein gültiger Zeitpunkt");
        break;
    default:
        kind = QStringLiteral("kein gültiger Wert");
        break;
    }
    // Without a display label the field is named as the mask spells it: the
    // server hands its names back folded to lower case.
    const QString name = i >= 0 && !m_fields.at(i).displayLabel.isEmpty() ? m_fields.at(i).displayLabel : field;
    // The three-argument arg() replaces all places in one pass, so a "%2" typed by the user is
    // shown as it is.
    return QStringLiteral("Der Wert \"%1\" kann nicht in das Feld \"%2\" übernommen werden: %3.").arg(text.trimmed(), name, kind);
}

// Does nothing when already editing, so controls may call it before each change. A record in
// insert state stays in insert state.
bool DataSource::edit()
{
    if (isEditing())
        return true;
    if (m_state != DataState::Browse) {
        m_lastError = QStringLiteral("Keine Datenbank aktiv.");
        return false;
    }
    m_lastError.clear();
    return doEdit();
}

bool DataSource::insert()
{
    if (m_state == DataState::Inactive) {
        m_lastError = QStringLiteral("Keine Datenbank aktiv.");
        return false;
    }
    // An open edit is written first; if that post is refused, no new record is started and the old
    // one stays in its state.
    if (isEditing() && !post())
        return false;
    m_lastError.clear();
    return doInsert();
}

// The order matters: controls write first, so the before-post hook sees their input, and the
// required check comes last, so the hook can still fill a field.
bool DataSource::post()
{
    if (!isEditing())
        return true;
    // A link may unregister itself while writing; walk a copy.
    const QList<DataLink *> links = m_links;
    for (DataLink *link : links) {
        // The contains() test comes first because an earlier link's update may have removed this
        // one, and its pointer may no longer be valid.
        if (m_links.contains(link) && !link->updateRecord()) {
            inputRefused(link);
            return false;
        }
    }
    if (!doBeforePost())
        return false;
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldDef &f = m_fields.at(i);
        const QVariant v = doValue(i);
        // An empty string counts as missing like null does, but 0, False and a text of blanks
        // count as filled.
        if (f.required && (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))) {
            m_lastError = QStringLiteral("Feld '%1' muss einen Wert haben.").arg(displayLabel(i));
            return false;
        }
    }
    m_lastError.clear();
    return doPost();
}

void DataSource::cancel()
{
    if (!isEditing())
        return;
    doCancel();
}

// Registering twice has no effect, so a link is asked once per post. The list doesn't own its
// links: a link must be removed before it is destroyed.
void DataSource::addLink(DataLink *link)
{
    if (link && !m_links.contains(link))
        m_links << link;
}

void DataSource::removeLink(DataLink *link) { m_links.removeAll(link); }

// Replaces the definitions whole: labels, flags and masks set earlier are lost unless the new list
// carries them.
void DataSource::setFields(const QList<FieldDef> &fields)
{
    m_fields = fields;
    emit fieldsChanged();
}

void DataSource::setState(DataState state)
{
    if (m_state == state)
        return;
    // Stored before the signal, so slots that ask state() see the new one; setting the same state
    // again emits nothing.
    m_state = state;
    emit stateChanged(state);
}

} // namespace zk::masks
