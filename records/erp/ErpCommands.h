#pragma once
// The main window's ERP connector commands: "Stückliste anzeigen" and
// "Fertigungsauftrag" start the ERP client "Quorclient.exe" of the user folder
// with the value of the mask's last focused field; "Ressource" asks the ERP
// connector (DDE service "Quorlink", topic "QuorSystem") to show the record's
// article. Both programs are outside the system; nothing is reported when
// they are missing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class MorrinMasks;
class TfrmMaske;

namespace zk::erp {

// The ERP client's arguments: the value as one argument and "0" (bill of
// materials) or "1" (production order).
QStringList clientArguments(const QString &value, bool productionOrder);
// The connector's macro: "SHOW", the article number, the master article
// number (the article number again without that field) and an empty line.
QStringList resourceMacro(TfrmMaske &mask);

class ErpCommands : public QObject
{
    Q_OBJECT
public:
    explicit ErpCommands(MorrinMasks &masks);

    // Starts a program detached (the shell's, unless set): program, arguments, folder.
    using Starter = std::function<void(const QString &, const QStringList &, const QString &)>;
    void setStarter(Starter starter) { m_start = std::move(starter); }

    // Whether the ERP connector runs: its window (titled "Quorlink") exists or
    // its DDE service answers, unless set.
    void setConnectorRunning(std::function<bool()> running) { m_connectorRunning = std::move(running); }
    // "Ressource" is enabled only while the connector runs; checked whenever a
    // mask window becomes active.
    void updateResourceCommand();

    void QuorStuecklisteClick() { startClient(false); }
    void QuorFertigungsauftragClick() { startClient(true); }
    void QuorRessourceClick();

private:
    void startClient(bool productionOrder);

    MorrinMasks &m_masks;
    Starter m_start;
    std::function<bool()> m_connectorRunning;
    QPointer<QObject> m_mainAlive; // null once the main window is destroyed
};

} // namespace zk::erp
