#pragma once
#include "platform/shell/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zk::shell {

// The desktop's opener (default "xdg-open", or $ZALKOR_OPENER) and mail program
// (default "xdg-email", or $ZALKOR_MAILER). Tests and the settings may set others;
// an empty text returns to the default.
QString openerProgram();
void setOpenerProgram(const QString &program);
QString mailProgram();
void setMailProgram(const QString &program);

// The address as it is handed on, fully encoded, for the only addresses the program
// opens from record text: http and https with a host, and mailto with one address and
// at most the fields "subject" and "body" (schemes compared without regard to case).
// Empty for everything else, also for a text with a blank, a line break or any other
// control character inside it (an address is one word; what follows a blank could be
// read as an option or a second address by the program it goes to).
QString normalizedAddress(const QString &address);
bool isOpenableAddress(const QString &address);

// Opens a local file or folder with the desktop's program for it. Codes: 2 when the
// file does not exist, 31 when there is no opener, else those of startDetached().
StartResult openDocument(const QString &localPath);

// Opens an http, https or mailto address, handing on its normalised form (see
// normalizedAddress()); any other text gives 31 and starts nothing.
StartResult openAddress(const QString &address);

// What OpenUrl opens for a text: a text holding "@" becomes a "mailto:"
// address only when it is an e-mail address; a text beginning with "www." is
// an http address. Only http, https and mailto addresses are opened; any
// other text gives nullopt.
std::optional<QString> UrlToOpen(const QString &Url);
// `OpenUrl`: opens the address with the desktop. False when it was refused.
bool OpenUrl(const QString &Url);

// Opens a new message of the desktop's mail program with the files attached
// (xdg-email --attach FILE for each). Recipients that start with "-" are dropped.
// Codes: 2 when a file does not exist, 31 when there is no mail program.
StartResult sendFilesByMail(const QStringList &localFiles, const QString &subject = QString(),
                            const QString &body = QString(), const QStringList &recipients = QStringList(),
                            const QStringList &copyRecipients = QStringList());

} // namespace zk::shell
