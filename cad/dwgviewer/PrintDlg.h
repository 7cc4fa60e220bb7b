#pragma once
// "Zeichnung drucken": the pen table (255 rows: pen, colour, width) and the
// print options, stored per user in Printer.ini. The viewer keeps one for its
// whole life, so unsaved edits stay in effect until it closes.

#include "PenTable.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLineEdit;
class QTableWidget;
class RadioGroup;

namespace zk::cad::viewer {

class TfrmDWGPrint : public QDialog
{
    Q_OBJECT
public:
    // `userFolder` holds Printer.ini and Palette.rgb.
    TfrmDWGPrint(const QString &userFolder, QWidget *parent = nullptr);

    // The table and options as the dialog shows them now.
    PenTable table() const;

    RadioGroup *Option;
    RadioGroup *Rotate;
    QCheckBox *MonoPrint;
    QTableWidget *Grid;
    QLineEdit *Stift;
    QLineEdit *Color;
    QLineEdit *Breite;
    QFrame *Shape1;
    QFrame *Shape2;

    QString printerIni() const { return m_folder + QStringLiteral("Printer.ini"); }

private slots:
    void GridRowClick();
    void ColorCommit(bool moveFocus);
    void BreiteCommit();
    void OKBtnClick();

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateSwatches();

    QString m_folder;
};

} // namespace zk::cad::viewer
