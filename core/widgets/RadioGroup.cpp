/*
 * Creates one radio button per text and uses the text's index as its button id, so the checked id
 * of the exclusive group is the item index, or -1 for none.
 */
#include "core/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &title, const QStringList &items, QWidget *parent, int columns)
    : QGroupBox(title, parent)
    , m_group(new QButtonGroup(this))
{
    auto *layout = new QGridLayout(this);
    // Rounds up and fills column by column: five items in two columns give three rows, and item 3
    // starts the second column. columns must be at least 1.
    const int rows = (int(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(items.at(i), this);
        m_group->addButton(rb, i);
        layout->addWidget(rb, i % rows, i / rows);
    }
    // A change toggles one button off and another on; only the second is reported.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // No item: an exclusive group cannot uncheck its last button directly.
    if (QAbstractButton *checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
        // The handler above drops the "off" toggle, so clearing is reported here.
        emit itemIndexChanged(-1);
    }
}

int RadioGroup::count() const
{
    return int(m_group->buttons().size());
}

QRadioButton *RadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}
