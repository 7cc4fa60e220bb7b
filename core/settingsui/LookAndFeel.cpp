/*
 * Turns a LookSettings into one Qt style and one style sheet for the whole application. The style
 * comes from nativeStyle, barStyle and skinBaseStyle; the sheet joins bar rules, or the skin's
 * sheet, with scroll-bar rules. Both are worked out anew on each call, and nothing is stored here
 * between calls.
 */
#include "core/settingsui/LookAndFeel.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

QString styleFor(const LookSettings &look)
{
    const QStringList keys = QStyleFactory::keys();
    // Returns the factory's own spelling of the name; a style that is not installed, such as
    // "Windows" on some platforms, becomes Fusion, which Qt builds in.
    auto pick = [&keys](const QString &wanted) {
        for (const QString &k : keys)
            if (k.compare(wanted, Qt::CaseInsensitive) == 0)
                return k;
        return QStringLiteral("Fusion");
    };
    // This outranks barStyle for the Qt style only: with barStyle 4 the Office sheet is still laid
    // over the native style.
    if (look.nativeStyle && !keys.isEmpty())
        return keys.first();
    switch (look.barStyle) {
    case 0:
    case 3:
        return pick(QStringLiteral("Windows"));
    case 5:
        return pick(look.skinBaseStyle.isEmpty() ? QStringLiteral("Fusion") : look.skinBaseStyle);
    default:
        return QStringLiteral("Fusion");
    }
}

// Bar styles in Qt terms: how the tool bars and the status bar are framed.
QString barSheet(int barStyle)
{
    switch (barStyle) {
    case 1: // Flach
        return QStringLiteral("QToolBar { border: none; } QStatusBar::item { border: none; }");
    case 2: // Ultraflach
        return QStringLiteral("QToolBar { border: none; spacing: 0px; } QToolButton { border: none; padding: 1px; }"
                              " QStatusBar::item { border: none; }");
    case 4: // Office
        return QStringLiteral("QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3efff,"
                              " stop:1 #c4dcff); border: 1px solid #9ebbe8; border-radius: 3px; }"
                              " QStatusBar { background: #d5e4f8; }");
    // 0, 3, 5 and unknown values add no bar rules.
    default:
        return QString();
    }
}

// Scroll-bar modes: "Touch" thick, "Klassik" the style's own, "Hybrid" slim.
QString scrollSheet(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("QScrollBar:vertical { width: 24px; } QScrollBar:horizontal { height: 24px; }");
    case 3:
        return QStringLiteral("QScrollBar:vertical { width: 10px; } QScrollBar:horizontal { height: 10px; }");
    default:
        return QString();
    }
}

} // namespace

void ApplyLookToApplication(const LookSettings &look)
{
    // The cast yields null without an application object or with one that has no widgets; the look
    // is then dropped.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const QString style = styleFor(look);
    if (!app->style() || app->style()->name().compare(style, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(style);
    QString sheet = barSheet(look.barStyle) + QLatin1Char(' ') + scrollSheet(look.scrollBars);
    // The scroll rules stand last, so they win over skin rules of equal specificity.
    if (look.barStyle == 5)
        sheet = look.skinStyleSheet + QLatin1Char(' ') + scrollSheet(look.scrollBars);
    // The new sheet replaces the old one entirely. With barStyle 0 and scrollBars 0 the joined
    // text is a single space, trimmed to empty, which removes the earlier rules.
    app->setStyleSheet(sheet.trimmed());
}
