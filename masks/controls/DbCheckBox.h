#pragma once
// The check box of CheckBox_n sections, bound to a field: a Boolean field
// holds true or false, a number field 1 or 0, a text field "True" or "False"
// (read back in the usual spellings: "1", "Ja", "True", ...). An empty field
// shows an empty box.

#include "masks/controls/DataWidget.h"

#include <QCheckBox>

namespace zk::masks {

class DbCheckBox : public DataWidget<QCheckBox>
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBCheckBox")
public:
    explicit DbCheckBox(QWidget *parent = nullptr);

    // 0 caption left of the box, 1 right of it, 2 both centred.
    void setCaptionAlignment(int alignment);

protected:
    void dataToControl() override;
    bool controlToData() override;
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_captionAlignment = 1;
};

} // namespace zk::masks
