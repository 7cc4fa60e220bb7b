#pragma once
// The radio group of DBRadioGroup_n sections: one button per item, arranged
// in columns top to bottom; the chosen button's caption is the field's value.
// A value that matches no caption (compared without regard to case) leaves
// every button unchosen.

#include "masks/controls/DataControl.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace zk::masks {

class DbRadioGroup : public QGroupBox, public DataControl
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TDBRadioGroup")
public:
    explicit DbRadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    void setColumns(int columns);
    int columns() const { return m_columns; }
    // The index of the chosen button, -1 when none is chosen.
    int itemIndex() const;
    QList<QRadioButton *> buttons() const { return m_buttons; }

protected:
    void dataToControl() override;
    bool controlToData() override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrangeButtons();
    void buttonClicked(int index);

    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    int m_columns = 1;
};

} // namespace zk::masks
