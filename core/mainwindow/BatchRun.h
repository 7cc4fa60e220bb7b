#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class FieldSource;
class MaskChild;
class RecordContext;
class QWidget;

namespace zk::mainwindow {

// The batch run ("Batchlauf"): one configured command per marked record of a
// mask window, in the order the records were marked, each program waited for
// before the next starts. Between records the progress window's "Abbruch" is
// polled; a press stops the run before the next program starts.

// The command's program and arguments for one record: the configured command
// line is split into program and arguments first, then the record's field
// references are put into each part, so a value with blanks, quotes or ";"
// stays one argument.
QStringList BatchArguments(const QString &command, const FieldSource *record, const RecordContext *context);

// The command line as the progress window shows it.
QString BatchDisplayText(const QStringList &arguments);

struct BatchOutcome
{
    int started = 0;      // programs started
    bool aborted = false; // "Abbruch" ended the run
};

// Runs `command` over the selected rows of `mask`.
BatchOutcome RunBatch(QWidget *owner, const QString &command, MaskChild &mask);

} // namespace zk::mainwindow
