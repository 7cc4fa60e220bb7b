#pragma once
// The date edit of Field_n sections with Typ 2: a line edit bound to a date
// field with a drop-down calendar that also offers today's date and clearing
// the date. A typed short form ("5", "0503", "5.3.") is completed to a full
// date when the editor is left.

#include "masks/controls/DbLineEdit.h"

class QAction;
class QCalendarWidget;
class QFrame;

namespace zk::masks {

class DbDateEdit : public DbLineEdit
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TcxDBDateEdit")
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    ~DbDateEdit() override;

    void setControlReadOnly(bool readOnly) override;

    // Opens the drop-down calendar (as the button and a double click do).
    void dropDown();
    bool isDroppedDown() const;
    void closeUp();
    QCalendarWidget *calendar() const { return m_calendar; }

protected:
    void dataToControl() override;
    bool controlToData() override;
    bool fieldKey(QKeyEvent *event) override;

private:
    void choose(const QDate &date); // invalid: clear
    QAction *m_dropAction = nullptr;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace zk::masks
