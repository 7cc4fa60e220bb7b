#pragma once
// Files handed to the desktop: as one data object for drag and drop or the
// clipboard, and as attachments of a new mail.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

class QMimeData;

// A failing desktop call of GetFilesDataObject and SendFilesToMailRecipient; the
// caller's error handling shows what() to the user.
class ShellError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The files (names relative to the folder) as one data object for drag and drop or
// the clipboard: file URLs of the local paths. An empty list gives no object.
// Throws ShellError when a file does not exist.
std::unique_ptr<QMimeData> GetFilesDataObject(const QString &folder, const QStringList &fileNames);

// Opens a new message of the desktop's mail program with the files (names relative
// to the folder) attached. Throws ShellError when a file does not exist or there is
// no mail program.
void SendFilesToMailRecipient(const QStringList &fileNames, const QString &folder);
