#pragma once
// The main window's CAD commands on the active mask window: "Zeichnung
// Importieren".

#include <QObject>
#include <QString>

#include <functional>

class MorrinMasks;

namespace zk::cadcommands {

class CadCommands : public QObject
{
    Q_OBJECT
public:
    // Hands the main window its commands; `masks` must outlive it.
    explicit CadCommands(MorrinMasks &masks);

    // What shows a drawing in the DWG/DXF viewer (the import window's preview click).
    void setViewer(std::function<void(const QString &file)> open) { m_openViewer = std::move(open); }

    void ZeichnungImportieren1Click();

private:
    MorrinMasks &m_masks;
    std::function<void(const QString &)> m_openViewer;
};

} // namespace zk::cadcommands
