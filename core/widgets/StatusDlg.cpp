/*
 * Keeps a long loop interruptible without a thread: a StatusRun object shows a TfrmStatus, and
 * each step() writes the gauge and the text into it and then runs the pending events. A click on
 * the button reaches AbbruchClick() during that turn and is stored as the dialog's result, which
 * step() reads straight afterwards. The events may also destroy the window, so StatusRun holds it
 * through a QPointer and treats a vanished window like an abort.
 */
#include "core/widgets/StatusDlg.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>


TfrmStatus::TfrmStatus(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
    , lbStatusCaption(new QLabel(QStringLiteral("Bearbeite Datei:"), this))
    , lbStatus(new QLabel(this))
    , Gauge(new QProgressBar(this))
    , Abbruch(new QPushButton(QStringLiteral("Abbruch"), this))
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Status"));
    setCursor(Qt::WaitCursor);

    lbStatusCaption->setObjectName(QStringLiteral("lbStatusCaption"));
    lbStatusCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setMinimumWidth(260);

    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    QPalette palette = Gauge->palette();
    palette.setColor(QPalette::Highlight, Qt::blue);
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    Gauge->setPalette(palette);

    Abbruch->setObjectName(QStringLiteral("Abbruch"));
    Abbruch->setCursor(Qt::ArrowCursor);
    connect(Abbruch, &QPushButton::clicked, this, &TfrmStatus::AbbruchClick);

    auto *layout = new QGridLayout(this);
    layout->addWidget(lbStatusCaption, 0, 0);
    layout->addWidget(lbStatus, 0, 1);
    layout->addWidget(Gauge, 1, 0, 1, 2);
    layout->addWidget(Abbruch, 2, 0, 1, 2, Qt::AlignHCenter);
    // Ties the dialog to the layout's size hint: it grows with a long text in lbStatus, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmStatus::~TfrmStatus() = default;

void TfrmStatus::AbbruchClick()
{
    // Hidden, not freed: the loop notices the abort at its next poll.
    setResult(mrAbort);
    hide();
}

void TfrmStatus::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // The frame includes the title bar, so the window as a whole is centred, not just its
        // contents.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

StatusRun::StatusRun(QWidget *owner, int maximum, const QString &caption)
    : m_window(new TfrmStatus(owner))
{
    m_window->Gauge->setMaximum(maximum);
    if (!caption.isEmpty())
        m_window->setWindowTitle(caption);
    // The loop hands the event loop a turn after each item so that "Abbruch"
    // can be clicked; every other window waits meanwhile, so no click starts a
    // second run or closes what the run works on.
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->show();
}

StatusRun::~StatusRun()
{
    delete m_window.data(); // the owner may have freed it already
}

bool StatusRun::step(int index, const QString &text)
{
    // Tested before show() below; otherwise a step after an abort would bring the hidden window
    // back.
    if (!m_window || m_window->aborted())
        return false;
    m_window->Gauge->setValue(index);
    m_window->lbStatus->setText(text);
    m_window->lbStatus->repaint();
    // Closing by the title bar or Escape ends in reject(), whose result 0 equals mrNone: that is
    // no abort, so the window returns here.
    m_window->show();
    QCoreApplication::processEvents();
    // The pointer is tested again because the events just run may have freed the window.
    return m_window && !m_window->aborted();
}

bool StatusRun::aborted() const
{
    return !m_window || m_window->aborted();
}
