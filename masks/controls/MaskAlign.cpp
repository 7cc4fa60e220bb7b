/*
 * Docks child widgets to the edges of their parent. Alignment, designed size and margin are kept
 * as dynamic properties on the widgets, so no special widget class is needed. setAlign() stores
 * them, installs one event filter on the parent and calls realign(), which the filter repeats when
 * the parent is resized or shown. Each docked child shrinks the rectangle left for the next.
 */
#include "masks/controls/MaskAlign.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace zk::masks {

namespace {

const char *const kAlignProperty = "zkAlign";
const char *const kMarginProperty = "zkAlignMargin";
const char *const kFilterProperty = "zkAlignFilter";

// Watches the parent only, so after hiding or showing a single child realign() has to be called.
// It returns false to let the parent handle the event as well.
class AlignFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            realign(static_cast<QWidget *>(watched));
        return false;
    }
};

// The property marks a parent that already has its filter; a second one would do each layout
// twice. The parent owns the filter.
void ensureFilter(QWidget *parent)
{
    if (parent->property(kFilterProperty).toBool())
        return;
    parent->setProperty(kFilterProperty, true);
    parent->installEventFilter(new AlignFilter(parent));
}

} // namespace

int alignOf(const QWidget *control)
{
    const QVariant v = control->property(kAlignProperty);
    return v.isValid() ? v.toInt() : 0;
}

// The size is recorded at the moment of the call, so the control must have its designed size
// before it is aligned.
void setAlign(QWidget *control, int alignment)
{
    if (alignment < 0 || alignment > 6)
        alignment = 0;
    control->setProperty(kAlignProperty, alignment);
    // The designed size: an aligned control keeps its height (top, bottom) or
    // width (left, right) when the parent grows again after shrinking.
    control->setProperty("zkAlignSize", control->size());
    if (QWidget *parent = control->parentWidget()) {
        ensureFilter(parent);
        realign(parent);
    }
}

void setAlignMargin(QWidget *parent, int margin)
{
    parent->setProperty(kMarginProperty, margin);
    realign(parent);
}

void realign(QWidget *parent)
{
    if (!parent)
        return;
    QList<QWidget *> kids[7];
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // isHidden() is true only for children hidden explicitly, so children of a parent not yet
        // shown are still laid out.
        if (!w || w->isWindow() || w->isHidden())
            continue;
        const int a = alignOf(w);
        if (a >= 1 && a <= 5)
            kids[a] << w;
    }
    const int margin = parent->property(kMarginProperty).toInt();
    QRect r = parent->rect().adjusted(margin, margin, -margin, -margin);
    const auto byTop = [](QWidget *a, QWidget *b) { return a->y() < b->y(); };
    const auto byLeft = [](QWidget *a, QWidget *b) { return a->x() < b->x(); };
    // The stable sort keeps the order of creation for controls at the same position.
    std::stable_sort(kids[1].begin(), kids[1].end(), byTop);
    std::stable_sort(kids[2].begin(), kids[2].end(), [](QWidget *a, QWidget *b) { return a->y() > b->y(); });
    std::stable_sort(kids[3].begin(), kids[3].end(), byLeft);
    std::stable_sort(kids[4].begin(), kids[4].end(), [](QWidget *a, QWidget *b) { return a->x() > b->x(); });
    const auto designed = [](QWidget *w) {
        const QVariant v = w->property("zkAlignSize");
        return v.isValid() ? v.toSize() : w->size();
    };
    for (QWidget *w : kids[1]) {
        // The height is capped by what is left: in a parent 100 high, a top control of 30 leaves
        // 70, so a bottom control designed 80 high gets 70.
        const int h = qMin(designed(w).height(), qMax(0, r.height()));
        w->setGeometry(r.left(), r.top(), r.width(), h);
        r.setTop(r.top() + h);
    }
    for (QWidget *w : kids[2]) {
        const int h = qMin(designed(w).height(), qMax(0, r.height()));
        // QRect::bottom() is the last row inside, hence the + 1. For rows 0 to 99 and a height of
        // 20, the control starts at 80 and the rest ends at 79.
        w->setGeometry(r.left(), r.bottom() + 1 - h, r.width(), h);
        r.setBottom(r.bottom() - h);
    }
    for (QWidget *w : kids[3]) {
        const int wd = qMin(designed(w).width(), qMax(0, r.width()));
        w->setGeometry(r.left(), r.top(), wd, r.height());
        r.setLeft(r.left() + wd);
    }
    for (QWidget *w : kids[4]) {
        const int wd = qMin(designed(w).width(), qMax(0, r.width()));
        w->setGeometry(r.right() + 1 - wd, r.top(), wd, r.height());
        r.setRight(r.right() - wd);
    }
    // Several client controls all get the same rectangle and overlap.
    for (QWidget *w : kids[5])
        w->setGeometry(r.left(), r.top(), qMax(0, r.width()), qMax(0, r.height()));
}

} // namespace zk::masks
