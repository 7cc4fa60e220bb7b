#pragma once
// The masked edit of Field_n sections: a line edit bound to a field, with the
// section's edit mask and character case.

#include "masks/controls/DbLineEdit.h"
#include "masks/data/EditMask.h"

namespace zk::masks {

class DbMaskEdit : public DbLineEdit
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBMaskEdit")
public:
    explicit DbMaskEdit(QWidget *parent = nullptr);

    // The edit mask in the mask-file notation; empty: no mask.
    void setEditMask(const QString &mask);
    QString editMask() const { return m_maskText; }
    // 0 as typed, 1 upper case, 2 lower case.
    void setCharCase(int charCase);
    int charCase() const { return m_charCase; }

    // The value the field would get from the text shown.
    QString valueText() const;

protected:
    void dataToControl() override;
    bool controlToData() override;
    void textEditedByUser() override;

private:
    QString m_maskText;
    EditMask m_mask;
    int m_charCase = 0;
};

} // namespace zk::masks
