#pragma once

#include <QDialog>

namespace zk::macros {
class MacroTable;
}
class QLineEdit;
class QPushButton;
class QSqlTableModel;
class QTableView;
class QToolButton;

// The editor "Makros" of the user's abbreviations: a grid over the macro
// table ("Kürzel", "Textvariable"), a line for a new entry and a navigator.
// Created once by the main window (menu "Makros ändern") and kept.
class TfrmMacro : public QDialog
{
    Q_OBJECT
public:
    // The table must outlive the dialog.
    explicit TfrmMacro(zk::macros::MacroTable *table, QWidget *parent = nullptr);
    ~TfrmMacro() override;

    QSqlTableModel *model() const { return m_model; }

    QTableView *cxGrid;
    QLineEdit *edNewKey;   // "neues Makro hier eintragen"
    QLineEdit *edNewValue;
    QToolButton *NavFirst, *NavPrior, *NavNext, *NavLast, *NavInsert, *NavDelete, *NavEdit, *NavPost, *NavCancel;
    QPushButton *btnSchliessen; // "&Schliessen": drops pending edits and closes
    QPushButton *btnOk;         // " &OK       "

    // Adds the entry typed into the new-entry line; true when it was stored.
    bool addNewEntry();
    // Stores pending edits of the grid; false (and a German message) when the
    // table refused them.
    bool postEdits();
    void SchliessenClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void moveTo(int row);

    zk::macros::MacroTable *m_table;
    QSqlTableModel *m_model = nullptr;
};
