#pragma once
// Charts of a report, drawn by Qt Charts into a picture that the page then
// carries like any other picture (preview, printer, PDF and exports alike).

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zk::report::detail {

struct ChartSeries
{
    enum class Kind { Bar, HorizontalBar, Line, Area, Point, Pie };
    Kind kind = Kind::Bar;
    QString title;
    QStringList labels;   // the X values, as texts
    QList<double> values; // the Y values
};

// The kinds of the chart's series, in order, as its stored chart names them
// ("TBarSeries", "TLineSeries", ...); empty when it names none.
QList<ChartSeries::Kind> storedSeriesKinds(const QByteArray &chartData);

// The chart as a picture of `size` report units, drawn at three times that
// resolution so it stays sharp when printed.
QImage chartPicture(const QList<ChartSeries> &series, const QSizeF &size);

} // namespace zk::report::detail
