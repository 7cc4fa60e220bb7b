#pragma once
// The combo box of CField_n sections: bound to a field, its list filled from
// the section's PullDown source. With a fixed list only list entries can be
// chosen (typing selects the first entry that begins with what was typed);
// otherwise any text may be typed and the list offers completions.

#include "masks/controls/DataWidget.h"

#include <QComboBox>
#include <QElapsedTimer>

namespace zk::masks {

class DbComboBox : public DataWidget<QComboBox>
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBComboBox")
public:
    explicit DbComboBox(QWidget *parent = nullptr);

    void setFixedList(bool fixed);
    bool fixedList() const { return m_fixedList; }
    void setControlReadOnly(bool readOnly) override;
    QString valueText() const { return currentText(); }

protected:
    void dataToControl() override;
    bool controlToData() override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void showPopup() override;

private:
    void typeAhead(const QString &text);
    bool m_fixedList = true;
    QString m_typed;
    QElapsedTimer m_typedTimer;
};

} // namespace zk::masks
