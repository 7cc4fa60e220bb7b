/*
 * Builds the program's info dialog from the version data and server text handed to it, plus the
 * machine's memory size read at construction. The text helpers are free functions, independent of
 * the dialog. The two contact labels act as links: the dialog filters their events, and a
 * left-button release passes through eventFilter to ContactClick, which opens the address held in
 * the label's tooltip.
 */
#include "core/widgets/AboutDlg.h"

#include "core/context/MainGlobals.h"
#include "core/widgets/MakerInfo.h"

#include "platform/shell/Desktop.h"
#include "platform/text/German.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <unistd.h>

// For "A", "1.2" and "345" this gives "A 1.2  Built: 345 (D25)", with two spaces before "Built:".
QString AboutProductText(const QString &caption, const QString &version, const QString &build)
{
    return caption + QLatin1Char(' ') + version + QStringLiteral("  Built: ") + build + QStringLiteral(" (D25)");
}

// The integer division drops a started kilobyte before the conversion to double: 2047 bytes count
// as 1, and 1023 as 0.
QString AboutMemoryText(quint64 bytes)
{
    return zk::text::formatFixed(double(bytes / 1024), 0, true) + QStringLiteral(" KB");
}

// Returns 0 when either value is unavailable. sysconf reports failure as -1, so the signs are
// tested before the casts, which would turn -1 into a huge number. Example: 4194304 pages of 4096
// bytes make 17179869184 bytes.
quint64 PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? quint64(pages) * quint64(size) : 0;
}

// CustomizeWindowHint switches off the default title bar buttons, leaving just the title and the
// close button asked for here. The widgets have the dialog as parent, which deletes them.
TfrmAbout::TfrmAbout(const ProductVersion &version, const QString &serverVersion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , lbProduct(new QLabel(QStringLiteral("Zalkor Pro"), this))
    , NexusDB(new QLabel(this))
    , PhysMem(new QLabel(this))
    , lbMail(new QLabel(MakerInfo::ContactMail, this))
    , lbWeb(new QLabel(MakerInfo::ContactWeb, this))
    , OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Programm Info"));

    lbProduct->setObjectName(QStringLiteral("lbProduct"));
    QFont bold = lbProduct->font();
    bold.setBold(true);
    lbProduct->setFont(bold);
    // The label's initial text serves as the caption, so a second run would append version and
    // build again.
    lbProduct->setText(AboutProductText(lbProduct->text(), version.text, version.buildNumber));
    NexusDB->setObjectName(QStringLiteral("NexusDB"));
    NexusDB->setText(serverVersion);
    NexusDB->setWordWrap(true);
    PhysMem->setObjectName(QStringLiteral("PhysMem"));
    PhysMem->setText(AboutMemoryText(PhysicalMemoryBytes()));

    lbMail->setObjectName(QStringLiteral("lbMail"));
    // The tooltip is also the target that ContactClick opens; changing it changes where the click
    // leads.
    lbMail->setToolTip(MakerInfo::ContactMail);
    lbWeb->setObjectName(QStringLiteral("lbWeb"));
    lbWeb->setToolTip(MakerInfo::ContactWeb);
    for (QLabel *contact : {lbMail, lbWeb}) {
        contact->setCursor(Qt::PointingHandCursor);
        QPalette pal = contact->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 0xcc));
        contact->setPalette(pal);
        // QLabel has no clicked signal, so the dialog watches the label's events itself.
        contact->installEventFilter(this);
    }
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->addWidget(new QLabel(QStringLiteral("Produktname"), this), 0, 0);
    grid->addWidget(lbProduct, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Datenbankserver:"), this), 1, 0);
    grid->addWidget(NexusDB, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Arbeitsspeicher:"), this), 2, 0);
    grid->addWidget(PhysMem, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Kontakt:"), this), 3, 0);
    grid->addWidget(lbMail, 3, 1);
    grid->addWidget(lbWeb, 4, 1);
    grid->addWidget(OKButton, 5, 0, 1, 2, Qt::AlignHCenter);
    // Keeps the dialog at the layout's size hint, so the user cannot resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

// Reads the tooltip rather than the visible text, so the text may be reworded without breaking the
// link.
void TfrmAbout::ContactClick(QLabel *label)
{
    zk::shell::OpenUrl(label->toolTip());
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent below is valid just for mouse
    // events.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *label = qobject_cast<QLabel *>(watched);
        if (label && (label == lbMail || label == lbWeb)
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            ContactClick(label);
            // Returning true ends the event here; the label does not receive the release. Other
            // buttons and other objects fall through to QDialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
