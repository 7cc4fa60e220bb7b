#pragma once
// The mask's data source over a record set of platform/db: the fields, values,
// state and editing of the record set as the field controls see them. The
// record set keeps the field properties of the mask's field list (TempField), so
// they apply again after every reopen of the table.

#include "masks/data/DataSource.h"
#include "platform/db/RecordSet.h"

#include <QPointer>
#include <QStringList>

namespace zk::masks {

// One entry of the mask's field list: the field name, "/", the edit mask, "\",
// the display label, ",", and "1" or "0" for a required field.
struct TempFieldEntry
{
    QString name;
    QString editMask;
    QString displayLabel;
    bool required = false;
};

// The name up to the first "/", the edit mask from there up to the next "\",
// the display label from there up to the next ",", and the required flag from
// up to ten characters after that "," read as an integer (non-zero: required;
// no integer: not required). A missing separator leaves the parts after it empty.
TempFieldEntry parseTempField(const QString &entry);

FieldType fieldTypeOf(const zk::db::ColumnType &type);

class RecordSetSource : public DataSource
{
    Q_OBJECT
public:
    // `records` is not owned and must outlive the source (or be destroyed with
    // the same owner after it).
    explicit RecordSetSource(zk::db::RecordSet *records, QObject *parent = nullptr);
    ~RecordSetSource() override;

    zk::db::RecordSet *recordSet() const { return m_records; }

    // Applies the mask's field list (edit mask, display label, required) to the
    // fields; entries whose field the table lacks are skipped. Kept for every
    // later open.
    void ReadFieldProps(const QStringList &tempField);

    // Why the last post failed: the German notice that comes first (duplicate key,
    // missing required value) and the text that goes on; lastError() holds the
    // latter, or the notice when nothing goes on.
    const zk::db::PostError &lastPostError() const { return m_records->lastPostError(); }

    int recordCount() const override;
    int currentRow() const override;
    bool setCurrentRow(int row) override;
    QVariant rowValue(int row, int field) const override;

protected:
    QVariant doValue(int field) const override;
    bool doSetValue(int field, const QVariant &value) override;
    bool doEdit() override;
    bool doInsert() override;
    bool doPost() override;
    void doCancel() override;

private:
    void syncFields();
    void syncState();
    bool failed();

    QPointer<zk::db::RecordSet> m_records;
};

} // namespace zk::masks
