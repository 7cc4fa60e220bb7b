#pragma once
// The control of an LField_n section (a lookup-list field): the field shown,
// with the section's look. The pick-list kind is bound to the mask's own
// field; the popup kind shows a field of its detail table. Its drop-down
// grid and the detail query belong to the lookup-list fields themselves.

#include "masks/controls/DataWidget.h"

#include <QComboBox>

#include <functional>

namespace zk::masks {

class LookupListField : public DataWidget<QComboBox>
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBPopupEdit")
public:
    LookupListField(bool pickList, QWidget *parent = nullptr);
    bool isPickList() const { return m_pickList; }
    // Typed text as typed (0), in upper (1) or lower case (2).
    void setCharCase(int charCase) { m_charCase = charCase; }
    // A value chosen from the drop-down: the record goes into edit state and
    // takes it, as if typed and confirmed; false when the field may not change.
    bool pick(const QString &text);
    // Opens a drop-down of its own instead of the combo box's list.
    std::function<void()> openPopup;
    void showPopup() override;

protected:
    void dataToControl() override;
    bool controlToData() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_pickList;
    int m_charCase = 0;
};

} // namespace zk::masks
