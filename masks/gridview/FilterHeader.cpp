/*
 * Puts a row of line edits under the captions of a horizontal header and turns their text into
 * filter items. placeCells creates the cells and lays them over the lower strip of the viewport,
 * and it runs again whenever sections change, scroll or resize. commit parses the cells by field
 * and kind and hands the items to onChange; showItems goes the other way, from items to cell text.
 * A cell's position in m_cells is its column's logical index, so moving a column leaves its cell
 * with it.
 */
#include "masks/gridview/FilterHeader.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMetaObject>

namespace zk::masks::gridview {

using zk::masks::grid::FilterCell;
using zk::masks::grid::FilterItem;

namespace {

const QString kCellHint = QStringLiteral("Filter: Wert, oder ein Operator davor (=, <>, <, <=, >, >=, * für \"enthält\"); "
                                         "\"=\" allein: leer, \"<>\" allein: nicht leer");

} // namespace

FilterHeader::FilterHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("FilterHeader"));
    connect(this, &QHeaderView::sectionResized, this, [this] { placeCells(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { placeCells(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { placeCells(); });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { placeCells(); });
}

void FilterHeader::setRowVisible(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    placeCells();
    // The header's size hint has just changed by one cell height, but the view sets the header's
    // height in its own updateGeometries. That is a protected slot, hence the call by name.
    updateGeometry();
    if (auto *view = qobject_cast<QAbstractItemView *>(parentWidget()))
        QMetaObject::invokeMethod(view, "updateGeometries");
}

// Cells without an item are emptied, and red marks go. setText also clears the modified flag, so
// leaving such a cell doesn't run the filter.
void FilterHeader::showItems(const QList<FilterItem> &items)
{
    for (int logical = 0; logical < m_cells.size(); ++logical) {
        QLineEdit *c = m_cells.at(logical);
        QString text;
        for (const FilterItem &f : items) {
            if (column && f.field.compare(column(logical).first, Qt::CaseInsensitive) == 0) {
                text = zk::masks::grid::filterCellText(f);
                break;
            }
        }
        c->setText(text);
        markCell(c, true, QString());
    }
}

QLineEdit *FilterHeader::cell(int logical) const
{
    return logical >= 0 && logical < m_cells.size() ? m_cells.at(logical) : nullptr;
}

bool FilterHeader::commit()
{
    QList<FilterItem> items;
    bool ok = true;
    for (int logical = 0; logical < m_cells.size(); ++logical) {
        QLineEdit *c = m_cells.at(logical);
        // A blank cell sets no condition; with all cells blank, onChange gets an empty list.
        if (!column || c->text().trimmed().isEmpty()) {
            markCell(c, true, QString());
            continue;
        }
        const auto [field, kind] = column(logical);
        const FilterCell parsed = zk::masks::grid::parseFilterCell(field, kind, c->text());
        markCell(c, parsed.valid, caption ? caption(logical) : field);
        // The loop goes on after a bad cell, so that every bad one gets its mark in the same pass.
        if (!parsed.valid)
            ok = false;
        else if (parsed.item)
            items << *parsed.item;
    }
    if (!ok || !onChange)
        return false;
    return onChange(items);
}

QSize FilterHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    if (m_on)
        s.setHeight(s.height() + cellHeight());
    return s;
}

void FilterHeader::paintSection(QPainter *painter, const QRect &rect, int logical) const
{
    // The captions keep the upper part; the cells lie under them.
    QHeaderView::paintSection(painter, m_on ? rect.adjusted(0, 0, 0, -cellHeight()) : rect, logical);
}

int FilterHeader::cellHeight() const { return fontMetrics().height() + 8; }

void FilterHeader::markCell(QLineEdit *c, bool valid, const QString &field)
{
    // A light frame tells the cells from the rows under them; red: no value.
    c->setStyleSheet(valid ? QStringLiteral("QLineEdit { background: #fbfbf3; border: 1px solid #c8c8c8; }")
                           : QStringLiteral("QLineEdit { background: #ffd0d0; border: 1px solid #d04040; }"));
    // Both values go in with one arg call, so a "%2" typed by the user stays as typed.
    c->setToolTip(valid ? kCellHint : QStringLiteral("\"%1\" ist kein gültiger Filter für das Feld %2.").arg(c->text(), field));
}

void FilterHeader::placeCells()
{
    // Cells are added but not removed: if the columns drop from 6 to 4, cells 4 and 5 stay and are
    // hidden below.
    while (m_cells.size() < count()) {
        auto *c = new QLineEdit(viewport());
        c->setObjectName(QStringLiteral("FilterCell") + QString::number(m_cells.size()));
        c->setFrame(false);
        markCell(c, true, QString());
        c->setFont(font());
        connect(c, &QLineEdit::returnPressed, this, [this] { commit(); });
        connect(c, &QLineEdit::editingFinished, this, [this, c] {
            // editingFinished also comes when an untouched cell loses the focus. The flag is
            // cleared first, so a focus change during commit doesn't start another run.
            if (c->isModified()) {
                c->setModified(false);
                commit();
            }
        });
        m_cells << c;
    }
    const int h = cellHeight();
    for (int logical = 0; logical < m_cells.size(); ++logical) {
        QLineEdit *c = m_cells.at(logical);
        if (!m_on || logical >= count() || isSectionHidden(logical)) {
            c->hide();
            continue;
        }
        // With a viewport 50 high and h = 24, the cell starts at y = 27 and is 22 high, one pixel
        // free on each side.
        c->setGeometry(sectionViewportPosition(logical) + 1, viewport()->height() - h + 1, sectionSize(logical) - 2, h - 2);
        c->show();
    }
}

void FilterHeader::resizeEvent(QResizeEvent *e)
{
    QHeaderView::resizeEvent(e);
    placeCells();
}

void FilterHeader::scrollContentsBy(int dx, int dy)
{
    QHeaderView::scrollContentsBy(dx, dy);
    placeCells();
}

} // namespace zk::masks::gridview
