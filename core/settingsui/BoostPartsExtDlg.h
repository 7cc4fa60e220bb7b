#pragma once

#include <QDialog>

class ReorderList;
class QPushButton;

namespace zk::settingsui {

// "Reihenfolge Dateierweiterung": the order in which the Boost export tries a
// record's files. Left the chosen order, right the extensions still available.
class TfrmBoostPartsExt : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmBoostPartsExt(QWidget *parent = nullptr);

    // The order's text: each extension followed by ";" (empty for no order).
    QString orderText() const;
    void SetButtons();

    ReorderList *DstListBox;
    ReorderList *SrcListBox;
    QPushButton *btnRight;    // ">"  selected items of the order to the available list
    QPushButton *btnAllRight; // ">>" all of them
    QPushButton *btnLeft;     // "<"  selected available items to the order
    QPushButton *btnAllLeft;  // "<<" all of them
    QPushButton *OKBtn;
    QPushButton *CancelBtn;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace zk::settingsui
