#pragma once
// DWG files reach the engine as DXF written by an outside converter program:
// by default the project's own Node program over a WebAssembly DWG reader
// (converter/dwg2dxf.mjs), started once per file with the input and output
// path as its two arguments. The result is kept in a per-user cache folder
// under the file's path, size and time stamp, so opening the same drawing
// again reads the cached DXF at once.

#include <QString>
#include <QStringList>

namespace zk::drawing {

struct ConverterCommand
{
    QString program;         // empty: no converter
    QStringList arguments;   // placeholders %1 (input) and %2 (output); appended when missing
};

// node and the shipped script, when both are found; else an empty program.
ConverterCommand defaultDwgConverter();
// The shipped script: beside the program (converter/ next to the executable's
// share folder) or in the source tree the program was built from.
QString dwgConverterScript();

// Splits a command line from the settings ("node /opt/x.mjs %1 %2") into
// program and arguments; quotes group words.
ConverterCommand parseConverterCommand(const QString &commandLine);

struct ConvertResult
{
    bool ok = false;
    QString dxfPath; // the converted (possibly cached) file
    QString error;   // German
    bool fromCache = false;
};

class DwgConverter
{
public:
    DwgConverter();
    void setCommand(const ConverterCommand &command) { m_command = command; }
    const ConverterCommand &command() const { return m_command; }
    // Where converted files are kept; default the user's cache folder.
    void setCacheFolder(const QString &folder) { m_cache = folder; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    ConvertResult toDxf(const QString &dwgPath);

private:
    ConverterCommand m_command;
    QString m_cache;
    int m_timeoutMs = 120000;
};

// True when the file starts like a DWG ("AC10..").
bool looksLikeDwg(const QString &path);
// The version number 0 to 7 of a DWG or DXF file (AutoCAD 2.5 ... 2000) as
// the viewer shows it; 8 and above for newer files; -1 when unknown.
int drawingVersionNumber(const QString &path);

// Runs a converter command for writing (DXF to DWG or DWF): program with
// %1 input and %2 output put into its arguments. A missing command gives
// the German message that Zalkor does not write that format itself.
bool runWriteConverter(const ConverterCommand &command, const QString &input, const QString &output,
                       const QString &format, QString *error);

} // namespace zk::drawing
