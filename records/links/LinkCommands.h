#pragma once
// The main window's link commands: "Verknüpfung als E-Mail Anhang senden" and
// "Verknüpfung auf den Desktop Speichern" write a .zkx file for the active
// mask window's marked records (or its current selection) and hand it on.
// The same writer makes the link file of the placeholder "%LINK".

#include <QObject>
#include <QString>

#include <functional>

class MorrinMasks;
class TfrmMaske;

namespace zk::links {

struct LinkWrite
{
    bool ok = false;
    QString file;    // the link file written; empty when none was
    QString message; // why none was written, for the user; empty when written
};

// `BuiltZKXFile`: the link file of the mask window in `folder` (with trailing
// separator): the marked records' keys in marking order when some but not all
// rows are marked, else the window's WHERE line in effect. Marked rows without
// a key (group rows) give none; with no key at all nothing is written.
LinkWrite BuiltZKXFile(TfrmMaske &mask, const QString &folder);

class LinkCommands : public QObject
{
    Q_OBJECT
public:
    // Hands the main window of `masks` the two commands and the mask windows
    // the writer of "%LINK".
    explicit LinkCommands(MorrinMasks &masks);

    // Where the desktop copy goes; the desktop folder unless set.
    void setDesktopFolder(std::function<QString()> folder) { m_desktop = std::move(folder); }
    // The folder the link files are written to; the temporary folder unless set.
    void setLinkFolder(const QString &folder) { m_folder = folder; }

    // The link file of the mask window in the link folder; empty when none.
    QString writeLinkFile(TfrmMaske &mask);

    void dxBarSendZKXEmailClick();
    void dxBarSendZKXDesktopClick();

private:
    QString linkFolder() const;

    MorrinMasks &m_masks;
    std::function<QString()> m_desktop;
    QString m_folder;
};

} // namespace zk::links
