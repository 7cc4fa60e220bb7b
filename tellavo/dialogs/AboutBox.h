#pragma once
// `TAboutBox` ("Info"): the product label, which opens the maker's web page
// under the hand cursor, and the maker's line.

#include <QDialog>

class QLabel;

namespace zk::tellavo {

// The maker's web page and line of the about box, fixed when Tellavo is built.
QString makerAddress();
QString makerLine();

// Opens an http or https address with the desktop; false (nothing started)
// for any other text.
bool JumpToUrl(const QString &address);

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    QLabel *UrlLbl = nullptr;

signals:
    void urlClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace zk::tellavo
