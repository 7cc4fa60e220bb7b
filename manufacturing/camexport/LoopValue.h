#pragma once
// Values written into the line-based files of the CAM systems (one key and
// value per line).

#include <QString>

namespace zk::cam {

// The value with every CR and LF made a blank, so a value can never start a
// line of its own; nothing else changes.
QString loopValue(const QString &value);

} // namespace zk::cam
