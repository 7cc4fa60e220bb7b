#pragma once
// The TruTops DXF/DWG-to-GEO converter: its parameters from the template of
// the settings, its file list, how it is started (a Windows program through
// Wine) and the wait for its end.

#include <QString>
#include <QStringList>

#include <functional>

class RecordContext;

namespace zk::trutops {

// The converter's parameters for one run. The template is split into
// arguments first; then, each value put in only once and never searched
// again: "%FILELIST" and - when the template names it with "@%FILE" -
// "%FILE" become `fileList`; "%GEODIR" and "%GEO" the GEO folder; then the
// file placeholders of the program (%FILE, %DIR, ...) with `file`.
struct ConverterParameters
{
    QStringList arguments;
    bool batch = false; // the template hands over the file list ("@%FILELIST" or "@%FILE")
};
ConverterParameters converterParameters(const QString &parameterTemplate, const QString &fileList,
                                        const QString &geoFolder, const QString &file, RecordContext *context);

// Whether the template makes the run a batch run over the file list.
bool isBatchTemplate(const QString &parameterTemplate);

// Writes the file list: one path a line, Windows-1252, CR LF. The paths are
// given as the converter must read them (Windows paths).
[[nodiscard]] bool writeFileList(const QString &path, const QStringList &files, QString *error = nullptr);

// The program and arguments that start the converter: a Windows program
// (".exe" that is no program of this system) runs as "wine <program> ..."
// when Wine is installed. An empty
// setting gives an empty program (nothing is started); `error` holds the
// German text when the converter cannot be started.
struct ConverterCommand
{
    QString program;
    QStringList arguments;
    QString folder; // the converter's own folder, its working folder
    QString error;
};
ConverterCommand converterCommand(const QString &converter, const QStringList &parameters);
// "Wine ist nicht installiert..." text, shown for a Windows converter without Wine.
extern const QString WineMissingText;

// One run of the converter, waited for with events processed. After
// `timeoutMs` the converter is not stopped: it may still be writing, under
// Wine or over a long list, so the run waits on and `overdue` is called
// once; from then on `abortRequested` is polled, and when it says so the
// converter's whole process group is stopped.
class ConverterRun
{
public:
    enum class Outcome { Finished, FailedToStart, Aborted };

    std::function<void()> overdue;
    std::function<bool()> abortRequested;

    Outcome run(const ConverterCommand &command, int timeoutMs);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

} // namespace zk::trutops
