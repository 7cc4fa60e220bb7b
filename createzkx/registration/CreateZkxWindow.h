#pragma once
// CreateZKX's one window "ZKX": the folder of the Zalkor program and the
// button that registers the link type for it.

#include <QWidget>

class QLineEdit;
class QPushButton;

class TForm4 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    QLineEdit *Edit1;
    QPushButton *Button1;

    // Fills the folder field.
    void FormShow();
    // Registers the type and confirms; false when it was not (told why).
    bool Button1Click();
};
