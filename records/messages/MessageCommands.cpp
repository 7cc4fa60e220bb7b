#include "records/messages/MessageCommands.h"

#include "core/mainwindow/Morrin.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"
#include "records/messages/MessageDialog.h"

namespace zk::records::messages {

QString messageAuthor(TfrmMaske &mask)
{
    if (zk::db::Connection *db = mask.host().database(); db && db->isServer() && !db->login().isEmpty())
        return db->login();
    return mask.host().settings().databaseUser;
}

MessageCommands::MessageCommands(MorrinMasks &masks)
    : m_masks(masks)
{
    const bool known = masks.main().setCommandHandler(QStringLiteral("Informationerstellen1"),
                                                      [this](QAction *) { Informationerstellen1Click(); });
    Q_ASSERT_X(known, "MessageCommands", "Informationerstellen1");
    Q_UNUSED(known)
}

void MessageCommands::Informationerstellen1Click()
{
    if (TfrmMaske *mask = m_masks.activeMask())
        createMessage(*mask);
}

void MessageCommands::createMessage(TfrmMaske &mask)
{
    const QString index = mask.recordFiles().IndexDatei;
    const QString name = index + QStringLiteral(".ZKmsg");
    if (index.isEmpty() || mask.cadFolder().isEmpty() || !zk::fs::isSafeFileNameComponent(name))
        return;
    TfrmDataMSG dialog(&mask);
    dialog.setWindowIcon(m_masks.main().windowIcon());
    dialog.FFiledir = mask.cadFolder();
    dialog.FFile = name;
    dialog.FUser = messageAuthor(mask);
    dialog.FReader = dialog.FUser;
    if (mask.messageTrigger() >= 0) {
        QString error;
        if (dialog.SmartRead(&error) < 0)
            zk::ui::error(&mask, error);
    }
    if (m_runner)
        m_runner(dialog);
    else
        dialog.exec();
    if (dialog.result() == QDialog::Accepted)
        // the new message shows behind "INFO" at once
        mask.refreshRecordState();
}

} // namespace zk::records::messages
