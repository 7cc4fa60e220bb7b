#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
struct ProductVersion;

// The about box "Programm Info" of the help menu.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    // `version`: Zalkor's own; `serverVersion`: the database server's version
    // text, empty when no server answers.
    TfrmAbout(const ProductVersion &version, const QString &serverVersion, QWidget *parent = nullptr);

    QLabel *lbProduct;
    QLabel *NexusDB;
    QLabel *PhysMem;
    QLabel *lbMail;
    QLabel *lbWeb;
    QPushButton *OKButton;

    // Opens the address held in a contact label's hint.
    void ContactClick(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The product line: the design caption, a blank, the version, "  Built: ",
// the build and " (D25)".
QString AboutProductText(const QString &caption, const QString &version, const QString &build);
// Physical memory in KB with German thousands separators: "2.097.152 KB".
QString AboutMemoryText(quint64 bytes);
// Total physical memory of the machine in bytes; 0 when unknown.
quint64 PhysicalMemoryBytes();
