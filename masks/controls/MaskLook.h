#pragma once
// Fonts and colours of mask files applied to widgets.

#include "masks/definition/MaskDefinition.h"

#include <QFont>

class QWidget;

namespace zk::masks {

QFont toQFont(const MaskFont &font);
// Font and text colour of the widget.
void applyFont(QWidget *widget, const MaskFont &font);
// The background of an editor (its base colour) or, for other widgets, of the
// widget itself. An invalid colour (clDefault) leaves the widget as it is.
void applyEditorBackground(QWidget *widget, const QColor &color);
void applyWindowBackground(QWidget *widget, const QColor &color);

} // namespace zk::masks
