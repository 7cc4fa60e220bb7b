#pragma once
// One laid-out page of a report: what is drawn where, with every text already
// expanded and broken into lines. Positions are in report units (pixels at
// 96 dpi, origin at the paper's top-left corner), the unit of the definition
// files; the painter scales them to the device.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace zk::report {

inline constexpr double UnitsPerMm = 96.0 / 25.4;

struct Frame
{
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int sides = 0;
    double width = 1;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
};

struct PageItem
{
    enum class Kind { Text, Line, Shape, Picture, Gradient, CheckBox, RichText, Barcode };
    enum class Shape { Rectangle, RoundRectangle, Ellipse, Triangle, Diamond, Diagonal1, Diagonal2 };

    Kind kind = Kind::Text;
    QString name;              // the object's name in the definition
    QRectF rect;
    Frame frame;
    QColor fill;               // invalid: transparent

    // Text
    QStringList lines;         // broken to the width, in order
    QFont font;                // point size at 96 dpi
    QColor textColor = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    double gapX = 2, gapY = 1, lineSpacing = 2;
    double lineStep = 0;       // from one line's top to the next one's
    int rotation = 0;          // 0, 90, 180, 270
    bool clip = false;         // the text reaches beyond its object and is cut there

    // Line: from rect.topLeft() to rect.bottomRight()
    // Shape
    Shape shape = Shape::Rectangle;
    // Picture
    QImage image;
    bool stretchPicture = true, keepAspect = true, centerPicture = false;
    // Gradient: fill to endColor
    QColor endColor;
    int gradientStyle = 0;     // 0 horizontal, 1 vertical, 2 elliptic, 3 rectangle, 4 vertical centre, 5 horizontal centre
    // Check box
    bool checked = false;
    int checkStyle = 0;        // 0 cross, 1 check, 2 line cross, 3 plus
    // Bar code: widths of alternating bars and gaps in modules, bar first
    QList<int> modules;
    QString barText;           // shown under the bars when not empty
    // Rich text (HTML of the document)
    QString html;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct Page
{
    QSizeF size;               // the paper, in report units
    int number = 0;            // from 1
    QList<PageItem> items;
};

} // namespace zk::report
