#pragma once
// AutoCAD colour indices as screen colours.

#include <QColor>

namespace zk::drawing {

// Indices 10 to 255 by the rule of base colours, shading and greys
// (10 -> (255,0,0), 11 -> (255,129,129), 250..255 -> greys); other indices give black.
QColor AciToColor(int n);

// Any index from 1 to 255: the fixed table for 1 to 9 (7 white, 8 and 9 grey),
// AciToColor from 10. Index 0 and out-of-range indices give white.
QColor aciColor(int n);

} // namespace zk::drawing
