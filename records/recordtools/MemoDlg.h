#pragma once
// "Geben Sie den gewünchten Text ein:" (TfrmCadMemo): the memo window of one
// memo field, opened from the record grid. Its buttons add a line with the
// date and time, the user's short name or the user's name; OK hands the text
// to the field, and the mask posts the record.

#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace zk::masks {
class DataSource;
}

namespace zk::recordtools {

class TfrmCadMemo : public QDialog
{
    Q_OBJECT
public:
    struct User
    {
        QString name;      // the settings' user name
        QString shortName; // the settings' short name
    };
    // `fontName` and `fontSize` come from the settings file's section
    // "MemoDlg" ("FName", "FontSize"); changing them has no effect on the text.
    TfrmCadMemo(zk::masks::DataSource &record, const QString &field, const User &user, const QString &fontName,
                int fontSize, QWidget *parent = nullptr);

    QLabel *dxBarLabel;
    QTextEdit *cxDBRichEdit;
    QPushButton *dxBarDatumBtn;
    QPushButton *dxBarUsernameKurzBtn;
    QPushButton *dxBarButton1;
    QFontComboBox *FontName;
    QSpinBox *FontSize;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;

    // The insert buttons: the record into edit, then one line appended.
    void dxBarDatumBtnClick();
    void dxBarUsernameKurzBtnClick();
    void dxBarButton1Click();
    // OK: the text into the field; false (the message shown) when the field
    // does not take it.
    bool OkBtnClick();

private:
    bool appendLine(const QString &line);

    zk::masks::DataSource &m_record;
    QString m_field;
    User m_user;
    bool m_rich = false;
    bool m_readable = true;
};

} // namespace zk::recordtools
