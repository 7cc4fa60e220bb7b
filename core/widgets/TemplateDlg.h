#pragma once

#include <QDialog>

class ReorderList;
class QPushButton;

// "Reihenfolge der Vorlagen bestimmen": the user brings several chosen drawing
// templates into order by dragging.
class TfrmTemplate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmTemplate(QWidget *parent = nullptr);

    void setTemplates(const QStringList &files);
    QStringList templates() const;
    // The field text for the chosen order: each file followed by ";".
    QString templateText() const;

    ReorderList *lbTemplate;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
};
