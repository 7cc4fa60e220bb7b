#pragma once
// "Alle Datensätze bearbeiten" (TfrmEditAll): the user builds a list of
// assignments (field "=" value) for the marked records of a mask, may keep
// it as a profile, and confirms; the caller's run handler writes them.

#include <platform/db/ColumnType.h>

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace zk::edittools {

struct EditField
{
    int recId = 0;    // position in the mask's data set, from 1
    QString name;     // Feld
    QString caption;  // Desc: the grid column's caption
    zk::db::ColumnKind kind = zk::db::ColumnKind::String;
    QString current;  // the value in the mask's current record
};

// The page, type name and German description a field type shows.
struct FieldKindText
{
    int page = -1; // -1: unchanged
    QString typ;
    QString description;
};
FieldKindText fieldKindText(zk::db::ColumnKind kind);

class TfrmEditAll : public QDialog
{
    Q_OBJECT
public:
    // `fields` without ZKID and counter fields; `focused` the field of the
    // grid's focused column (its value shown), empty for none.
    TfrmEditAll(const QList<EditField> &fields, const QString &focused, QWidget *parent = nullptr);

    // Writes the lines; true when done (the dialog then closes).
    void setRunHandler(std::function<bool(const QStringList &lines)> run) { m_run = std::move(run); }
    // The profile dialog over the assignment list.
    void setProfileHandler(std::function<void(QListWidget &lines)> profiles) { m_profiles = std::move(profiles); }
    // Enter in the value edit: the user's text macro for a typed text
    // (true on a hit, the text replaced), and the table's default value of a field.
    void setEnterHandlers(std::function<bool(QString &text)> macro, std::function<QString(const QString &field)> defaults)
    {
        m_macro = std::move(macro);
        m_default = std::move(defaults);
    }
    // "1 Datensatz wird bearbeitet" / "n Datensätze werden bearbeitet".
    void setRecordCount(int count);
    // On showing: the warning that every record is changed.
    void setWarnAllRecords(bool warn) { m_warnAll = warn; }

    QStringList lines() const;
    QString currentField() const;
    void setCurrentField(const QString &field);

    QTableWidget *dxMemFieldList;
    QStackedWidget *Notebook1;
    QLineEdit *ValueEdit;
    QCheckBox *cbMacros;
    QTableWidget *cxGridMacro;
    QPlainTextEdit *Memo1;
    QRadioButton *rbActivate;
    QRadioButton *rbDeactivate;
    QLabel *Typ;
    QLabel *FeldBez;
    QListWidget *ListBox;
    QPushButton *IncBtn;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    QPushButton *dxProfile;
    QLabel *dxBarAnzahl;

    void IncBtnClick();
    void ListBoxClick();
    void MemDataSourceDataChange();
    void cbMacrosClick();
    void cxGridMacroDBMacroCellDblClick(int row);
    void dxProfileClick();
    void OkBtnClick();
    // Enter in the value edit.
    void valueEditEnter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateOk();
    const EditField *field(const QString &name) const;

    QList<EditField> m_fields;
    std::function<bool(const QStringList &)> m_run;
    std::function<void(QListWidget &)> m_profiles;
    std::function<bool(QString &)> m_macro;
    std::function<QString(const QString &)> m_default;
    bool m_warnAll = false;
    bool m_warned = false;
};

} // namespace zk::edittools
