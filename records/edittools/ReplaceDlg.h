#pragma once
// "Ersetzten" (TfrmReplace): the text to look for and its replacement in one
// field of the marked records.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zk::edittools {

class TfrmReplace : public QDialog
{
    Q_OBJECT
public:
    // Both edits start with `current`, the field's text in the current record.
    TfrmReplace(const QString &field, const QString &current, QWidget *parent = nullptr);

    QString AReplaceField;
    QLabel *lbField;
    QLineEdit *edSearch;
    QLineEdit *edReplace;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
};

// Every occurrence of `search` in `value` replaced, case ignored when searching.
QString replacedText(const QString &value, const QString &search, const QString &replacement);

} // namespace zk::edittools
