/*
 * Opens the message dialog for a mask's current record, either to write a message or to read the
 * existing one and then apply its delete option. Both ways build the file name from the record's
 * index plus ".ZKmsg" in the mask's CAD folder and set the dialog's fields before SmartRead, which
 * compares author and reader. The mask's message trigger tells whether a message is known, with -1
 * for none. After a change the mask is refreshed, or its trigger and "INFO" tab are cleared.
 */
#include "records/messages/MessageCommands.h"

#include "core/mainwindow/Morrin.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "platform/db/Connection.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"
#include "records/messages/MessageDialog.h"

#include <QComboBox>
#include <QFile>
#include <QTabBar>

namespace zk::records::messages {

QString messageAuthor(TfrmMaske &mask)
{
    // The login counts only with a server connection and when it is not empty; otherwise the name
    // from the settings is used.
    if (zk::db::Connection *db = mask.host().database(); db && db->isServer() && !db->login().isEmpty())
        return db->login();
    return mask.host().settings().databaseUser;
}

MessageCommands::MessageCommands(MorrinMasks &masks)
    : m_masks(masks)
{
    // The handler captures this object, which therefore has to live as long as the command can be
    // triggered.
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
    // The index becomes part of a path, so a name that does not pass as a single file name ends
    // the command without a dialog.
    if (index.isEmpty() || mask.cadFolder().isEmpty() || !zk::fs::isSafeFileNameComponent(name))
        return;
    TfrmDataMSG dialog(&mask);
    dialog.setWindowIcon(m_masks.main().windowIcon());
    dialog.FFiledir = mask.cadFolder();
    dialog.FFile = name;
    dialog.FUser = messageAuthor(mask);
    // Author and reader start out equal, which fits a new message. SmartRead replaces FUser with
    // the stored author, while FReader stays the current user.
    dialog.FReader = dialog.FUser;
    if (mask.messageTrigger() >= 0) {
        QString error;
        // After a failed read the dialog still opens for a new message, and saving asks before it
        // replaces a file that exists.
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

void MessageCommands::wire(TfrmMaske &mask)
{
    mask.setMessageOpener([this](TfrmMaske &m) { OpenDataSetMessage(m); });
}

void openRecordMessage(TfrmMaske &mask, const std::function<void(TfrmDataMSG &dialog)> &runner)
{
    const QString index = mask.recordFiles().IndexDatei;
    const QString name = index + QStringLiteral(".ZKmsg");
    if (index.isEmpty() || mask.cadFolder().isEmpty() || !zk::fs::isSafeFileNameComponent(name)) {
        // The refresh brings the mask's display back in line with the record when there is no
        // usable message name.
        mask.refreshRecordState();
        return;
    }
    TfrmDataMSG dialog(&mask);
    dialog.FFiledir = mask.cadFolder();
    dialog.FFile = name;
    dialog.FReader = messageAuthor(mask);
    dialog.FUser = dialog.FReader;
    QString error;
    if (dialog.SmartRead(&error) < 0) {
        // another user deleted or replaced it since the record was shown
        zk::ui::information(&mask, QStringLiteral("Die Nachricht zu diesem Datensatz ist nicht mehr vorhanden."));
        mask.refreshRecordState();
        return;
    }
    if (runner)
        runner(dialog);
    else
        dialog.exec();
    // Taken from the box after the dialog has ended, so an option the author has just changed
    // counts. From here on 0 means delete: a Yes turns 1 or 2 into 0. Option 2 read by someone
    // else stays 2, and the file is kept.
    int option = dialog.optionBox()->currentIndex();
    if (option == 1
        && zk::ui::question(&mask, QStringLiteral("Soll die Nachricht gelöscht werden?")) == zk::ui::Button::Yes)
        option = 0;
    else if (option == 2 && dialog.Autor
             && zk::ui::question(&mask, QStringLiteral("Soll die Nachricht jetzt gelöscht werden?")) == zk::ui::Button::Yes)
        option = 0;
    if (option != 0)
        return;
    QFile file(dialog.path());
    // A file that is already gone counts as deleted; only one that is still there is an error.
    if (!file.remove() && file.exists()) {
        // said, not swallowed: the message would come back at the next record change
        zk::ui::error(&mask, QStringLiteral("Die Nachricht \"%1\" konnte nicht gelöscht werden: %2")
                                 .arg(dialog.path(), file.errorString()));
        return;
    }
    mask.setMessageTrigger(-1);
    if (QTabBar *tab = mask.fileTabs())
        for (int i = tab->count() - 1; i >= 0; --i)
            if (tab->tabText(i).compare(QLatin1String("INFO"), Qt::CaseInsensitive) == 0)
                tab->removeTab(i);
}

} // namespace zk::records::messages
