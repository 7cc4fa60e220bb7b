/*
 * Computes a grid's column summaries in one aggregate query and paints them as a strip of texts
 * under the columns. summaryTexts builds the texts by field index, a caller puts them into the
 * bar's texts, and painting matches each one to a header section. Positions are read from the live
 * header at every paint, so nothing is cached: the header and scroll bar signals only need to ask
 * for a repaint. While the group view is visible, its header supplies the positions instead of the
 * plain grid's.
 */
#include "masks/gridview/FooterBar.h"

#include "masks/grid/GridSort.h"
#include "masks/gridview/GroupModel.h"
#include "platform/db/Connection.h"
#include "platform/db/RecordSet.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>

namespace zk::masks::gridview {

using zk::masks::grid::Summary;

QHash<int, QString> summaryTexts(zk::db::RecordSet &rs, const QHash<QString, Summary> &summaries)
{
    QHash<int, QString> texts;
    if (!rs.isOpen() || summaries.isEmpty())
        return texts;
    // The two lists grow together: entry i of the select list belongs to entry i of order, which
    // is how the result's values find their column again.
    QStringList columns;
    QList<QPair<int, Summary>> order;
    for (auto it = summaries.cbegin(); it != summaries.cend(); ++it) {
        const int c = rs.fieldIndex(it.key());
        // Both checks come before the name is read, since field(c) needs a valid index and a
        // summary of None has nothing to select.
        if (c < 0 || it.value() == Summary::None)
            continue;
        const QString name = zk::masks::grid::sqlName(rs.connection().dialect(), rs.field(c).name);
        columns << zk::masks::grid::summaryName(it.value()) + u'(' + name + u')';
        order.append({c, it.value()});
    }
    if (columns.isEmpty())
        return texts;
    const auto rows = rs.summarize(columns.join(QStringLiteral(", ")));
    if (!rows || rows->isEmpty())
        return texts;
    const QLocale german(QLocale::German);
    for (int i = 0; i < order.size(); ++i) {
        const QVariant v = rows->first().value(i);
        QString text;
        if (v.isValid() && !v.isNull()) {
            bool isNumber = false;
            const double d = v.toDouble(&isNumber);
            // Whole numbers lose their decimals, others get two: 1825 becomes "1.825" and 1825.5
            // becomes "1.825,50". A result that is no number is shown as its own text.
            text = isNumber ? german.toString(d, 'f', d == qint64(d) ? 0 : 2) : v.toString();
        }
        // A null result still gets an entry, the caption and colon with nothing after them.
        texts.insert(order.at(i).first, zk::masks::grid::summaryCaption(order.at(i).second) + QStringLiteral(": ") + text);
    }
    return texts;
}

FooterBar::FooterBar(QTableView *view, QTreeView *groupView, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_groupView(groupView)
{
    setObjectName(QStringLiteral("GridFooter"));
    setFixedHeight(fontMetrics().height() + 8);
    setAutoFillBackground(true);
    const auto repaint = [this] { update(); };
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    if (groupView) {
        connect(groupView->header(), &QHeaderView::sectionResized, this, repaint);
        connect(groupView->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    }
}

int FooterBar::columnAt(int x) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    // The header's viewport and this bar are different widgets, so its left edge is taken through
    // global coordinates into the bar's own. That accounts for the view's frame and row header.
    const QPoint origin = mapFromGlobal(header->viewport()->mapToGlobal(QPoint(0, 0)));
    return header->logicalIndexAt(x - origin.x());
}

void FooterBar::contextMenuEvent(QContextMenuEvent *event)
{
    if (!onContextMenu)
        return QWidget::contextMenuEvent(event);
    onContextMenu(columnAt(event->pos().x()), event->globalPos());
}

void FooterBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::WindowText));
    const bool grouped = m_groupView && m_groupView->isVisible();
    QHeaderView *header = grouped ? m_groupView->header() : m_view->horizontalHeader();
    // The bar lies under the view's frame; the grid's rows start after its
    // row indicator.
    const QPoint origin = mapFromGlobal(header->viewport()->mapToGlobal(QPoint(0, 0)));
    struct Placed
    {
        int x, w;
        QString text;
    };
    QList<Placed> placed;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // The group view has a column of its own in front of the fields.
        const int section = grouped ? GroupModel::columnOfField(it.key()) : it.key();
        if (header->isSectionHidden(section))
            continue;
        placed.append({origin.x() + header->sectionViewportPosition(section), header->sectionSize(section), it.value()});
    }
    // The hash yields its entries in no useful order, but the loop below takes the next entry as
    // the right limit of a long text, so they must run from left to right.
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.x < b.x; });
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Placed &t = placed.at(i);
        // Right aligned in its column; a text wider than its column runs on
        // over the columns after it up to the next text.
        if (p.fontMetrics().horizontalAdvance(t.text) <= t.w - 6) {
            // Three pixels stay free on either side, which is why the fit is tested against the
            // width less 6.
            p.drawText(QRect(t.x + 3, 0, t.w - 6, height()), Qt::AlignVCenter | Qt::AlignRight, t.text);
            continue;
        }
        // With a long text at x 100 and the next text at x 300, 194 pixels are left before it is
        // cut with dots. The last text may run to the bar's edge.
        const int end = i + 1 < placed.size() ? placed.at(i + 1).x : width();
        p.drawText(QRect(t.x + 3, 0, end - t.x - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(t.text, Qt::ElideRight, end - t.x - 6));
    }
}

} // namespace zk::masks::gridview
