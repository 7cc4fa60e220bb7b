#pragma once
// The look-ups of mask fields (`FeldLookUp`): the table settings' section
// LookUp names a look-up file per field, whose action fetches values for the
// current record from elsewhere: EXEC runs an outside program and reads the
// values it hands back, EXTDB queries an outside SQL server and SHOW tables
// of the program's own database, both letting the user pick a row that the
// file's READ section maps onto the record.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QAbstractItemModel;
class QWidget;
class TfrmMaske;

namespace zk::ini {
class IniFile;
}

namespace zk::masks::lookup {

class LookUpList;

class FieldLookUps
{
public:
    // The list dialogs of EXTDB and of SHOW; without one that action does nothing.
    void setList(LookUpList *list) { m_list = list; }
    // SHOW hands its statement to the program's look-up list, which shows the
    // rows (or, with `popup` off and fewer than two rows, takes them at once)
    // and copies the chosen one by the file's mapping.
    using ShowRunner = std::function<void(TfrmMaske &mask, const QString &lookUpFile, const QString &sql,
                                          const QVariantList &values, const QString &index, bool popup)>;
    void setShowRunner(ShowRunner runner) { m_showRunner = std::move(runner); }

    // `FeldLookUp`: the look-up of the field the control shows (a masked
    // edit or a data label, tested exactly; other controls are ignored).
    void FeldLookUp(TfrmMaske &mask, QWidget *control);

    // The look-up file of the field: the table settings' LookUp key, in the
    // database folder when it names none or when it is missing where it
    // points; empty when there is none.
    static QString lookUpFile(const TfrmMaske &mask, const QString &field);

    // The READ mapping applied to the record from a picked row (`row` -1: an
    // empty result, whose mapped fields become empty). Needs the right to
    // edit the mask's table. Texts of targets or sources that do not exist are
    // shown one by one.
    static void applyMapping(TfrmMaske &mask, const zk::ini::IniFile &file, const QAbstractItemModel &rows, int row);

private:
    void exec(TfrmMaske &mask, QWidget *control, const zk::ini::IniFile &file, const QString &path);
    void extDb(TfrmMaske &mask, QWidget *control, const zk::ini::IniFile &file, const QString &path);
    void show(TfrmMaske &mask, QWidget *control, const zk::ini::IniFile &file, const QString &path);
    // Shows the rows or, with POPUP 0 and fewer than two rows, takes them at
    // once; false when the user cancelled.
    bool pickAndApply(LookUpList &list, TfrmMaske &mask, const zk::ini::IniFile &file, const QString &path,
                      QAbstractItemModel &rows, const QString &index, const QStringList &groupBy, bool popup);

    LookUpList *m_list = nullptr;
    ShowRunner m_showRunner;
};

} // namespace zk::masks::lookup
