/*
 * Shows a field's value as a set of radio buttons, where the caption of the checked button is the
 * value. A click asks beginChange(), sets the buttons and calls updateRecord(); dataToControl()
 * checks the button whose caption matches the field. The group handles exclusivity itself instead
 * of leaving it to Qt.
 */
#include "masks/controls/DbRadioGroup.h"

#include <QEvent>
#include <QFontMetrics>
#include <QRadioButton>

namespace zk::masks {

DbRadioGroup::DbRadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , DataControl(this)
{
}

void DbRadioGroup::setItems(const QStringList &items)
{
    // The old buttons go first, because the index captured by each click handler is valid only for
    // the list it was built from.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        // Qt's exclusive mode would not let the last checked button be unchecked, but a value
        // without a matching caption needs all of them off.
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, i] { buttonClicked(i); });
        m_buttons << b;
    }
    arrangeButtons();
    refresh();
}

void DbRadioGroup::setColumns(int columns)
{
    m_columns = qBound(1, columns, 16);
    arrangeButtons();
}

int DbRadioGroup::itemIndex() const
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}

// Columns are filled top to bottom; the buttons share the group's height
// below its caption, as the classic radio group lays them out.
void DbRadioGroup::arrangeButtons()
{
    if (m_buttons.isEmpty())
        return;
    const int count = int(m_buttons.size());
    // Rounds up: 5 items in 2 columns give 3 per column, so buttons 0 to 2 stand left and 3 and 4
    // right. With a height of 100 and a text height of 16, 79 pixels are free and each button gets
    // 26.
    const int perColumn = (count + m_columns - 1) / m_columns;
    const int textHeight = QFontMetrics(font()).height();
    const int buttonWidth = qMax(0, (width() - 10) / m_columns);
    const int free = height() - textHeight - 5;
    const int buttonHeight = perColumn > 0 ? qMax(0, free / perColumn) : 0;
    const int topMargin = textHeight + 1 + (perColumn > 0 ? (free % perColumn) / 2 : 0);
    for (int i = 0; i < count; ++i) {
        QRadioButton *b = m_buttons.at(i);
        b->setGeometry((i / perColumn) * buttonWidth + 8, (i % perColumn) * buttonHeight + topMargin,
                       qMax(0, buttonWidth - 8), buttonHeight);
        // A child created after its parent became visible stays hidden until it is shown.
        b->show();
    }
}

// Qt has already toggled the clicked button at this point, so a refused change refreshes from the
// field. The loop checks the clicked button again, so clicking the chosen one does not clear it.
void DbRadioGroup::buttonClicked(int index)
{
    if (!beginChange()) {
        refresh();
        return;
    }
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(i == index);
    setPendingInput(true);
    updateRecord();
}

void DbRadioGroup::dataToControl()
{
    const DataSource *s = dataSource();
    const QString value = s ? s->text(dataField()) : QString();
    // An empty value chooses nothing, even if an item has an empty caption.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(!value.isEmpty() && m_items.at(i).compare(value, Qt::CaseInsensitive) == 0);
}

bool DbRadioGroup::controlToData()
{
    const int i = itemIndex();
    return dataSource()->setText(dataField(), i >= 0 ? m_items.at(i) : QString());
}

void DbRadioGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    arrangeButtons();
}

void DbRadioGroup::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    // The caption's text height enters the layout, so a new font moves the buttons.
    if (event->type() == QEvent::FontChange)
        arrangeButtons();
}

} // namespace zk::masks
