#pragma once
// The file dialogs of Tellavo's windows go through one replaceable function,
// so tests can answer them as they answer message boxes.

#include <QString>

#include <functional>

class QWidget;

namespace zk::tellavo {

struct FileRequest
{
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString caption;
    QString folder;
    QString name;   // proposed file name (may hold a folder)
    QString filter; // Qt filter text, ";;" between entries; empty for all files
    QString defaultSuffix;
};

// The chosen path, or an empty text when cancelled. A save dialog never asks
// about an existing file itself; the caller decides.
using FilePrompt = std::function<QString(QWidget *parent, const FileRequest &request)>;

QString askFile(QWidget *parent, const FileRequest &request);
// Installs `prompt` (an empty function: back to the Qt file dialogs) and
// returns the one installed before.
FilePrompt setFilePrompt(FilePrompt prompt);

} // namespace zk::tellavo
