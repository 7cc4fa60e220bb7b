/*
 * Binds a line edit to a date field and gives it a popup calendar with two extra buttons. Calendar
 * clicks, "Heute" and "Löschen" all end in choose(), which writes the text and calls
 * updateRecord() at once. Typed text takes the other path: it stays pending until controlToData()
 * completes it and hands it to the data source. In choose() an invalid QDate stands for "clear the
 * field".
 */
#include "masks/controls/DbDateEdit.h"

#include "platform/text/DateEntry.h"
#include "platform/text/German.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace zk::masks {

namespace {

// Paints a small downward triangle at run time, so no image file is needed. The transparent fill
// comes first because a new pixmap starts with undefined contents.
QIcon dropDownIcon()
{
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    const QPointF pts[3] = {{2, 4}, {10, 4}, {6, 9}};
    p.drawPolygon(pts, 3);
    return QIcon(pm);
}

} // namespace

DbDateEdit::DbDateEdit(QWidget *parent)
    : DbLineEdit(parent)
{
    m_dropAction = addAction(dropDownIcon(), QLineEdit::TrailingPosition);
    connect(m_dropAction, &QAction::triggered, this, &DbDateEdit::dropDown);

    // Qt::Popup makes the frame a window of its own that closes on a click outside it, while the
    // parent still owns and deletes it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(2, 2, 2, 2);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
    m_calendar->setGridVisible(true);
    layout->addWidget(m_calendar);
    auto *buttons = new QHBoxLayout;
    auto *today = new QPushButton(QStringLiteral("Heute"), m_popup);
    auto *clear = new QPushButton(QStringLiteral("Löschen"), m_popup);
    today->setObjectName(QStringLiteral("TodayButton"));
    clear->setObjectName(QStringLiteral("ClearButton"));
    buttons->addWidget(today);
    buttons->addWidget(clear);
    layout->addLayout(buttons);
    // The mouse reports through clicked, the Return key through activated, so both are connected.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) { choose(d); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) { choose(d); });
    connect(today, &QPushButton::clicked, this, [this] { choose(QDate::currentDate()); });
    connect(clear, &QPushButton::clicked, this, [this] { choose(QDate()); });
}

DbDateEdit::~DbDateEdit() = default;

// Disabling the action only blocks the button. The keyboard reaches dropDown() through fieldKey(),
// which is why dropDown() tests the read-only state again.
void DbDateEdit::setControlReadOnly(bool readOnly)
{
    DbLineEdit::setControlReadOnly(readOnly);
    m_dropAction->setEnabled(!readOnly);
}

void DbDateEdit::dropDown()
{
    if (controlReadOnly())
        return;
    // Text that does not parse, or an empty field, opens the calendar on today.
    const QDate current = zk::text::parseDate(text().trimmed());
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    // The size must be settled before the position is worked out, since the popup's height and
    // width decide where it fits.
    m_popup->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect avail = s->availableGeometry();
        // No room below puts the popup above the field. With a screen ending at 1079, a field from
        // 976 to 1000 and a popup 200 high, 1000 + 200 exceeds 1079, so it opens at 976 - 200 =
        // 776.
        if (pos.y() + m_popup->height() > avail.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The inner qMax keeps the upper bound from falling below the lower one; a popup wider
        // than the screen then sits at the left edge.
        pos.setX(qBound(avail.left(), pos.x(), qMax(avail.left(), avail.right() - m_popup->width())));
    }
    m_popup->move(pos);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

bool DbDateEdit::isDroppedDown() const { return m_popup->isVisible(); }

void DbDateEdit::closeUp() { m_popup->hide(); }

// The popup closes even when the change is refused. setText() does not emit textEdited, so the
// input has to be marked pending by hand before updateRecord().
void DbDateEdit::choose(const QDate &date)
{
    m_popup->hide();
    if (!beginChange())
        return;
    setText(date.isValid() ? zk::text::formatDate(date) : QString());
    setPendingInput(true);
    updateRecord();
}

void DbDateEdit::dataToControl()
{
    const DataSource *s = dataSource();
    if (!s) {
        setText(QString());
        return;
    }
    // Real date values get the same format that choose() writes, and a QDateTime loses its time of
    // day here. Values of other types appear as the source's own text.
    const QVariant v = s->value(dataField());
    if (v.isValid() && !v.isNull() && (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime))
        setText(zk::text::formatDate(v.toDate()));
    else
        setText(s->text(dataField()));
}

// Empty text skips the completion and is stored as empty, which is how a cleared date gets
// through. A text such as "abc" has no digit, so it is refused with an error left in the source,
// and the typed text stays in the editor.
bool DbDateEdit::controlToData()
{
    QString t = text().trimmed();
    if (!t.isEmpty()) {
        // Short forms are completed; a text without a digit is no date at all.
        QString completed = t;
        if (std::any_of(t.cbegin(), t.cend(), [](QChar c) { return c.isDigit(); }))
            CompleteDateText(completed, 0);
        else
            completed.clear();
        if (completed.isEmpty()) {
            dataSource()->setLastError(dataSource()->refusedValueText(dataField(), t));
            return false;
        }
        t = completed;
        // Shows the completed date in the editor before the source is asked to take it.
        setText(t);
    }
    return dataSource()->setText(dataField(), t);
}

// Returning true stops DbLineEdit::keyPressEvent() from passing the key on, even if a read-only
// field did not open. Down without Alt stays with the line edit.
bool DbDateEdit::fieldKey(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        dropDown();
        return true;
    }
    return false;
}

} // namespace zk::masks
