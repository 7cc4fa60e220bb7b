#pragma once
// The NC programs of one drawing: the machine list of the settings, the 27
// program variants per machine (the drawing's base name alone and with "A" to
// "Z"), which of them exist, which are free, and the copy and delete rules.
// Plain functions over files; the windows call them.

#include "core/settings/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class SettingsStore;

namespace zk::nc {

// `PList`: one NC machine of the list, its name and its section's settings.
// The extensions hold at most four characters, as the settings file allows.
struct Machine
{
    QString name;
    NcMachine settings;
};

// The machines of section "PrgMasch" in list order; blank names are skipped.
QList<Machine> readMachines(const SettingsStore &store);

// "", "A", ..., "Z".
const QStringList &variantLetters();

// Puts the placeholders of a folder template in, with the drawing as file
// (`TMorrin.Parameter`).
using FolderExpander = std::function<QString(const QString &text, const QString &file)>;

// What the window knows of the drawing: `PrgDWG` and `PrgPfad`.
struct Drawing
{
    QString baseName;     // PrgDWG, the record's index value
    QString recordFolder; // PrgPfad, the record's file folder
    // The base name can name a file inside a folder (no separators, no "..").
    bool isUsable() const;
};

// The local folder of a machine's programs, with its trailing "/": the record
// folder's sub-folder named after the machine when `AutoPfad` is on, else the
// machine's `NCPfad` with its placeholders put in.
QString programFolder(const Machine &machine, const Drawing &drawing, const FolderExpander &expand);

// The program of a variant in that folder: base name, letter and program
// extension, the name in upper case.
QString programFileName(const Drawing &drawing, const QString &letter, const Machine &machine);

// One variant as the folder holds it now.
struct Variant
{
    QString letter;
    QString file; // full local path; the existing file's own spelling when it exists
    int access = 2; // file access code: 0 readable, 32 in use, 2 missing, ...
    bool exists() const { return access == 0 || access == 32; }
};

// The 27 variants of a machine, in order. The folder is read once; names
// differing only in case count as the same file.
QList<Variant> scanVariants(const QString &folder, const Drawing &drawing, const Machine &machine);

// One program of the window's list.
struct Program
{
    int machine = -1; // position in the machine list
    QString file;
    bool inUse = false;
};

// The programs of every machine, machine by machine in variant order.
QList<Program> findPrograms(const QList<Machine> &machines, const Drawing &drawing, const FolderExpander &expand);

// The files a "Programm löschen" of `program` takes: every file of its
// folder with its base name and any extension. When that folder is the
// record folder, only the program's, the ERP, the list and the ".TOL"
// extension: the drawing and its other side files stay.
QStringList filesOfProgram(const QString &program, const Machine &machine, const Drawing &drawing);

// The files "Alle Programme" takes: those of the 27 variants of the drawing
// in the program's folder, each as filesOfProgram would. A variant of another
// drawing whose name begins alike ("4711AB" of drawing "4711A" for drawing
// "4711") is not among them.
QStringList filesOfAllVariants(const QString &program, const Machine &machine, const Drawing &drawing);

// Deletes the files; the names of those that could not be deleted.
QStringList deleteFiles(const QStringList &files);

// Copies a file to a name that must not exist yet: the target is created
// exclusively, so a file that appeared in the meantime is never overwritten.
// A half-written target is removed again.
bool copyToNewFile(const QString &source, const QString &target);

// The ".TOL" companion of a file: same path and base name.
QString companionFile(const QString &file);

} // namespace zk::nc
