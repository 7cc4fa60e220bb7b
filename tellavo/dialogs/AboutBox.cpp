/*
 * Builds the info dialog, whose heading label works as a link, and opens web addresses through the
 * desktop. A left-button release on the label reaches the event filter, which emits urlClicked;
 * the constructor connects that signal to JumpToUrl with the maker's address.
 */
#include "tellavo/dialogs/AboutBox.h"

#include "platform/shell/Desktop.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace zk::tellavo {

// The macro must expand to a string literal, because QStringLiteral builds its data at compile
// time.
QString makerAddress()
{
    return QStringLiteral(TELLAVO_MAKER_ADDRESS);
}

QString makerLine()
{
    return QStringLiteral(TELLAVO_MAKER_LINE);
}

bool JumpToUrl(const QString &address)
{
    // Strict parsing rejects malformed text instead of repairing it. A bare host name has an empty
    // scheme and is refused below, as is ftp.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return shell::openAddress(address.trimmed()).ok();
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    // Created without a parent; adding it to the dialog's layout hands ownership to the dialog.
    auto *panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    UrlLbl = new QLabel(QStringLiteral("Morvane Tellavo"));
    UrlLbl->setObjectName(QStringLiteral("UrlLbl"));
    QFont big = UrlLbl->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    big.setUnderline(true);
    UrlLbl->setFont(big);
    UrlLbl->setStyleSheet(QStringLiteral("color: #1c4fa0"));
    UrlLbl->setCursor(Qt::PointingHandCursor);
    UrlLbl->setToolTip(makerAddress());
    UrlLbl->installEventFilter(this);
    auto *maker = new QLabel(makerLine());
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(UrlLbl, 0, Qt::AlignCenter);
    panelLayout->addWidget(maker, 0, Qt::AlignCenter);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(buttons);
    connect(this, &TAboutBox::urlClicked, this, [] { JumpToUrl(makerAddress()); });
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // The type check must precede the cast, which is valid only for mouse events. The release is
    // then passed on, not consumed.
    if (watched == UrlLbl && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit urlClicked();
    return QDialog::eventFilter(watched, event);
}

} // namespace zk::tellavo
