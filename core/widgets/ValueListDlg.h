#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;

// The pick list "Wert auswählen": offers the items of a value list for one
// field. Double-click or Enter confirms the selected item, Escape cancels.
class TfrmMultiIni : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMultiIni(QWidget *parent = nullptr);

    // The heading panel's text (the field's label) and the items; the first
    // item is selected.
    void setField(const QString &label);
    void setItems(const QStringList &items);
    // The selected item; empty when none is selected.
    QString selectedValue() const;

    // Shows the pick list modally: the chosen item, or the empty text when it
    // was closed without a choice.
    static QString pick(QWidget *parent, const QString &label, const QStringList &items);

    QLabel *Label1;   // "Gesuchter Wert für das Feld:"
    QLabel *Panel1;   // the field's label
    QListWidget *ListBox1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
