#pragma once
// The NC programs in the running program: the mask's NC command gets the
// program window and the machine transfer through it, and the main window
// gets "Datei auf DNC transferieren" and "TextEditor öffnen".

#include "masks/buttons/NcLink.h"

#include <QFont>
#include <QObject>

#include <functional>

class MorrinMasks;
class TMorrin;
class QWidget;

namespace zk::masks {
class CadLink;
}

namespace zk::nc {

class NcCommands final : public QObject, public zk::masks::NcLink
{
    Q_OBJECT
public:
    // All must outlive the commands; `cad` may be nullptr.
    NcCommands(TMorrin &main, MorrinMasks &masks, zk::masks::CadLink *cad);
    ~NcCommands() override;

    // `CADDDEInsert` of the command server: the NC system's insert command.
    using Insert = std::function<void(TfrmMaske &mask, const QString &command, const NcMachine &machine)>;
    void setInsert(Insert insert) { m_insert = std::move(insert); }
    // Opens a file in its extension's program.
    void setOpenFile(std::function<void(const QString &ext, const QString &file)> open) { m_open = std::move(open); }
    // The viewer windows of the program window's previews, each over the
    // window active then; an unset one leaves its files to their program.
    struct ViewerWindows
    {
        std::function<void(const QString &file, QWidget *parent)> pdf;
        std::function<void(const QString &ext, const QString &file, QWidget *parent)> picture;
        std::function<void(const QString &file, QWidget *parent)> drawing;
        std::function<void(const QString &file, QWidget *parent)> cadEditor;
    };
    void setViewerWindows(ViewerWindows windows) { m_windows = std::move(windows); }
    // The file information box (`MSGFileInfo`); unset, the side-file menu offers none.
    void setFileInfo(std::function<void(const QString &file)> info) { m_fileInfo = std::move(info); }
    // The e-mail of a file; unset, the program menu offers none.
    void setMail(std::function<void(TfrmMaske &mask, const QString &file)> mail) { m_mail = std::move(mail); }
    // Hands the main window its two commands.
    void installMainWindowCommands();

    Outcome choose(TfrmMaske &mask, const QString &dwg, const QString &folder, const QString &cadFile,
                   const std::function<void()> &beforeShow, Choice &choice) override;
    bool dncModule() const override;
    void transfer(TfrmMaske &mask, const Choice &choice) override;

    // "Datei auf DNC transferieren" with a chosen file.
    void transferFile(const QString &file);
    // The editor for a file; true when it was saved there.
    bool editText(QWidget *parent, const QString &file, const QFont &font, bool richText,
                  const std::function<bool()> &deleteAllowed);

private:
    QString userIni() const;

    TMorrin &m_main;
    MorrinMasks &m_masks;
    zk::masks::CadLink *m_cad;
    Insert m_insert;
    std::function<void(const QString &, const QString &)> m_open;
    std::function<void(TfrmMaske &, const QString &)> m_mail;
    std::function<void(const QString &)> m_fileInfo;
    ViewerWindows m_windows;
};

} // namespace zk::nc
