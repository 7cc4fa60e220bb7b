#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zk::ini {
class IniFile;
}

// One entry of the external-program table: how files of one extension are
// opened, driven over DDE and previewed. Fields in the order the table keeps
// them; defaults are those of a key missing from the extension's section.
struct PExtList
{
    QString PrgFile;     // "Program": command line with file placeholders
    QString PrgStartDir; // not stored; copied when an NC machine takes the program over
    QString PrgTemplate; // "Template": template files separated by ";"
    QString PrgPfad;     // "PrgPath": folder of the documents
    bool UseIntern = true;
    bool UseAutoVue = false;
    bool UseShell = false;
    bool NoViewer = false;
    bool Nothing = false;
    bool UseShellView = false;
    bool PrgOpenOnes = true;
    bool PrgZKMinimize = true; // "PrgMinimize"
    bool PrgChangeWin = true;
    bool PrgClose = true;
    bool PrgDragDrop = false;
    int PrgDDEWait = 4;        // seconds, 1 to 20
    bool PrgAlwaysOn = false;  // "AlwaysOn"
    bool PrgASCII = false;     // "AsciiExt"
    QString PrgDDEService;
    QString PrgDDETopic;
    QString PrgDDETitel;
    QString PrgDDEItem;
    QString PrgDDEOpen;
    QString PrgDDENew;
    QString PrgDDEQuit;
    QString PrgDDEInsert;
    QString PrgDDESave;
    QString PrgDDEPrint;
    QString PrgDDEUtil;
    bool PrgDDEReturn = false;
    bool PrgDDEESC = true;
    qint8 PrgShow = 1; // 0 hidden, 1 normal, 2 minimised, 3 maximised
    bool PrgZoomExt = false;

    bool operator==(const PExtList &) const = default;
};

// The 44 extensions of a new settings file, in order; also the extensions the
// built-in viewer can show.
extern const QStringList SeededExtensions;
// Extensions the CAD exports can write.
extern const QStringList ExportableExtensions;
// Extensions with a drag icon; the position is the icon's number.
extern const QStringList DragIconExtensions;

// Reads an entry from the extension's section; a missing key gives the default.
PExtList ReadExtEntry(const zk::ini::IniFile &ini, const QString &extension);
// Erases the extension's section and writes every stored key of the entry.
void WriteExtEntry(zk::ini::IniFile &ini, const QString &extension, const PExtList &entry);

// Upper case with a leading dot: "dwg" -> ".DWG". Empty stays empty.
QString NormaliseExtension(const QString &text);

// The program the desktop opens files of this extension with, as a command
// line for the table: the MIME type of the extension, `xdg-mime query default`
// for it, and the Exec line of that desktop entry with its file field code made
// "%FILE". nullopt when the desktop knows no program.
std::optional<QString> DefaultProgramForExtension(const QString &extension);

// A desktop entry's Exec value as a command line of the table: escapes of the
// desktop format resolved, %f %F %u %U become "%FILE" (" %FILE" is appended when
// the line has none), the other field codes dropped, "%%" becomes "%". Quoting
// of the arguments is kept as written.
QString DesktopExecToCommand(const QString &exec);

// The desktop's description of the file type ("PDF-Dokument"), empty when unknown.
QString FileTypeDescription(const QString &extension);
