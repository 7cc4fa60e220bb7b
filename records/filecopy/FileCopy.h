#pragma once
// Copies or moves the files of records into a folder: the linked files
// (index value + extension, index value + "_" + anything + extension, per
// ticked extension) and the NC programs of every machine (index value with
// the suffix letters "" and A to I). No source is lost: a copy replaces its
// target only once it is complete, a move deletes the source only after its
// own copy is there, and every file's outcome is reported.

#include <QList>
#include <QString>
#include <QStringList>

namespace zk::filecopy {

enum class FileAction { Copy, Move, Ignore };

// One NC machine's programs: in the record folder's subfolder named after the
// machine (AutoPfad), else in its own folder (NCPfad).
struct NcMachineFolder
{
    QString name;
    bool autoFolder = true;
    QString ncFolder; // with trailing "/"
    QString extension; // PrgExt, dot included
};

struct CopyOptions
{
    QString target; // with trailing "/"
    FileAction files = FileAction::Copy;
    FileAction programs = FileAction::Ignore;
    QStringList extensions{QStringLiteral(".*")};
    QList<NcMachineFolder> machines;
};

// A record's files: its folder (each record its own with MULTIPFAD) and index value.
struct CopyRecord
{
    QString folder; // with trailing "/"
    QString index;
};

struct FileOutcome
{
    enum Kind { Copied, Moved, Failed };
    Kind kind = Failed;
    QString source;
    QString target;
};

// The suffix letters of NC program names, in the order they are looked for.
const QStringList &ncSuffixes();

// The files of one record, copied or moved as the options say. A record
// whose folder is the target folder is passed over (nothing listed).
QList<FileOutcome> copyRecordFiles(const CopyOptions &options, const CopyRecord &record);

// "kopiert: <file>", "verschoben: <file>", "nicht kopiert: <file>" lines, the
// failures first, at most `limit` lines and a count of the rest.
QString outcomeText(const QList<FileOutcome> &outcomes, int limit = 40);

} // namespace zk::filecopy
