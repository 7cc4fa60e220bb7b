/*
 * Routes a file request either to an installed function or, when none is installed, to a Qt file
 * dialog built from the request. The installed function is one value shared by the whole program,
 * so whoever replaces it should keep the returned one and put it back.
 */
#include "tellavo/dialogs/FilePrompt.h"

#include <QDir>
#include <QFileDialog>

namespace zk::tellavo {

namespace {

FilePrompt &installed()
{
    static FilePrompt prompt;
    return prompt;
}

QString qtFileDialog(QWidget *parent, const FileRequest &request)
{
    QFileDialog dialog(parent, request.caption, request.folder, request.filter);
    dialog.setAcceptMode(request.kind == FileRequest::Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while opening must not.
    dialog.setFileMode(request.kind == FileRequest::Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.name.isEmpty())
        dialog.selectFile(request.name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString askFile(QWidget *parent, const FileRequest &request)
{
    return installed() ? installed()(parent, request) : qtFileDialog(parent, request);
}

FilePrompt setFilePrompt(FilePrompt prompt)
{
    // A moved-from std::function has no defined content, so the assignment that follows is what
    // sets the new state.
    FilePrompt previous = std::move(installed());
    installed() = std::move(prompt);
    return previous;
}

} // namespace zk::tellavo
