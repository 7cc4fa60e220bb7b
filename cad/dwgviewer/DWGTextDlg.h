#pragma once
// "Text erstellen unter Layer: %S": the text, its SHX font and its rotation.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zk::cad::viewer {

class TfrmDWGText : public QDialog
{
    Q_OBJECT
public:
    // Lists the "*.shx" files of `shxFolder` in upper case; MONOTXT.SHX is chosen when present.
    TfrmDWGText(const QString &layer, const QString &shxFolder, QWidget *parent = nullptr);

    QLineEdit *TextEingabe;
    QComboBox *Schriftart;
    QSpinBox *Rotation;
    QPushButton *OKBtn;
    QPushButton *BitBtn2;

private:
    void updateOk();
};

} // namespace zk::cad::viewer
