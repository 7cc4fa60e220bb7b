/*
 * Turns chart series into a picture by building a Qt chart, laying it out in a temporary graphics
 * scene and rendering that scene into an image. The labels of the series are first merged into one
 * category list, which then serves bars, lines and axes alike. Qt series are created by kind,
 * added to the chart and only then tied to the axes. A separate search through the bytes of a
 * stored chart tells which kinds of series it names.
 */
#include "platform/report/ChartPicture.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPieSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace zk::report::detail {

QList<ChartSeries::Kind> storedSeriesKinds(const QByteArray &chartData)
{
    static const QList<QPair<QByteArray, ChartSeries::Kind>> names = {
        {"THorizBarSeries", ChartSeries::Kind::HorizontalBar}, {"TBarSeries", ChartSeries::Kind::Bar},
        {"TLineSeries", ChartSeries::Kind::Line},               {"TAreaSeries", ChartSeries::Kind::Area},
        {"TPointSeries", ChartSeries::Kind::Point},             {"TPieSeries", ChartSeries::Kind::Pie},
    };
    QList<QPair<qsizetype, ChartSeries::Kind>> found;
    for (const auto &[name, kind] : names) {
        for (qsizetype at = chartData.indexOf(name); at >= 0; at = chartData.indexOf(name, at + 1)) {
            // "THorizBarSeries" also holds "BarSeries" but never "TBarSeries".
            found.append({at, kind});
        }
    }
    // The search goes name by name, so hits come grouped by kind. Sorting by offset restores the
    // stored order: a line series at 10 and a bar series at 200 are found as bar, line and
    // returned as line, bar.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ChartSeries::Kind> kinds;
    for (const auto &f : found)
        kinds.append(f.second);
    return kinds;
}

QImage chartPicture(const QList<ChartSeries> &series, const QSizeF &size)
{
    const double scale = 3;
    // Rounded up, and at least one pixel each way, so an empty size still gives a valid image: a
    // width of 100.5 becomes 302 pixels.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * scale))), std::max(1, int(std::ceil(size.height() * scale))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Without series the picture stays plain white; series.first() below relies on this return.
    if (series.isEmpty())
        return image;

    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    // Numbers on the axes with a decimal comma, as everywhere in reports.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::German, QLocale::Germany));
    chart->legend()->setVisible(series.size() > 1 || series.first().kind == ChartSeries::Kind::Pie);
    // The labels of the series in order of first appearance, without repeats: (Jan, Feb) and (Feb,
    // Mar) give Jan, Feb, Mar.
    QStringList categories;
    for (const ChartSeries &s : series) {
        for (const QString &l : s.labels) {
            if (!categories.contains(l))
                categories.append(l);
        }
    }
    QBarSeries *bars = nullptr;
    QHorizontalBarSeries *hbars = nullptr;
    QList<QAbstractSeries *> xySeries;
    for (const ChartSeries &s : series) {
        switch (s.kind) {
        case ChartSeries::Kind::Pie: {
            auto *pie = new QPieSeries;
            pie->setName(s.title);
            // A missing label becomes an empty text, and a negative value a slice of zero, as a
            // pie cannot show less than nothing.
            for (int i = 0; i < s.values.size(); ++i)
                pie->append(s.labels.value(i), std::max(0.0, s.values.at(i)));
            chart->addSeries(pie);
            break;
        }
        case ChartSeries::Kind::Bar:
        case ChartSeries::Kind::HorizontalBar: {
            auto *set = new QBarSet(s.title);
            // A bar set is matched to the axis by position alone, so it needs one value per
            // category, with 0 where the series lacks the label. The series must hold a value for
            // each of its labels.
            for (const QString &c : categories) {
                const qsizetype i = s.labels.indexOf(c);
                set->append(i >= 0 ? s.values.at(i) : 0.0);
            }
            if (s.kind == ChartSeries::Kind::Bar) {
                if (!bars)
                    bars = new QBarSeries;
                bars->append(set);
            } else {
                if (!hbars)
                    hbars = new QHorizontalBarSeries;
                hbars->append(set);
            }
            break;
        }
        default: {
            QXYSeries *line = s.kind == ChartSeries::Kind::Point ? static_cast<QXYSeries *>(new QScatterSeries)
                                                                  : new QLineSeries;
            line->setName(s.title);
            // The x position is the index of the label among the categories, so "Feb" in Jan, Feb,
            // Mar lies at 1.
            for (int i = 0; i < s.values.size(); ++i)
                line->append(double(categories.indexOf(s.labels.value(i))), s.values.at(i));
            if (s.kind == ChartSeries::Kind::Area) {
                // The cast holds because only the Point kind creates a scatter series.
                auto *area = new QAreaSeries(static_cast<QLineSeries *>(line));
                area->setName(s.title);
                xySeries.append(area);
            } else {
                xySeries.append(line);
            }
            break;
        }
        }
    }
    // Bars are added only now, when their shared series has collected the sets of the whole list.
    if (bars)
        chart->addSeries(bars);
    if (hbars)
        chart->addSeries(hbars);
    for (QAbstractSeries *s : xySeries)
        chart->addSeries(s);
    if (bars || hbars || !xySeries.isEmpty()) {
        auto *axisX = new QBarCategoryAxis;
        axisX->append(categories);
        auto *axisY = new QValueAxis;
        // Starting at zero keeps the zero line inside the axis range, even when the values are all
        // positive or all negative.
        double low = 0, high = 0;
        for (const ChartSeries &s : series) {
            for (double v : s.values) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        // Leaves 5 % of room above the highest value: 200 gives an axis up to 210. If the values
        // are all zero, the range becomes 0 to 1 instead of an empty one.
        axisY->setRange(low, high > low ? high * 1.05 : low + 1);
        // One series of horizontal bars is enough to swap the axes for the whole chart.
        if (hbars) {
            chart->addAxis(axisY, Qt::AlignBottom);
            chart->addAxis(axisX, Qt::AlignLeft);
        } else {
            chart->addAxis(axisX, Qt::AlignBottom);
            chart->addAxis(axisY, Qt::AlignLeft);
        }
        for (QAbstractSeries *s : chart->series()) {
            if (s->type() == QAbstractSeries::SeriesTypePie)
                continue;
            // Attaching works only for a series and an axis that the chart already holds, hence
            // this late step.
            s->attachAxis(axisX);
            s->attachAxis(axisY);
        }
    }
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns the chart from here
    // Laid out at the report's size and scaled as a whole, so texts keep
    // their proportion to the chart.
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    {
        // The inner block ends the painter before the image is returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)), QRectF(QPointF(0, 0), size));
    }
    return image;
}

} // namespace zk::report::detail
