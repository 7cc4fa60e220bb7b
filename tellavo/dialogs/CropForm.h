#pragma once
// `TCropForm` ("Ränder beschneiden"): the pixels to cut from each edge.

#include <QDialog>
#include <QMargins>

#include <optional>

class QLineEdit;

namespace zk::tellavo {

class TCropForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCropForm(QWidget *parent = nullptr);

    // The four fields as whole numbers; nullopt with the conversion message
    // in *error when one holds none.
    std::optional<QMargins> margins(QString *error) const;

    QLineEdit *LeftFld = nullptr;
    QLineEdit *TopFld = nullptr;
    QLineEdit *RightFld = nullptr;
    QLineEdit *BottomFld = nullptr;
};

} // namespace zk::tellavo
