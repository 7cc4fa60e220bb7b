#pragma once
// "Index fortschreiben" (a revision entry for every marked record in the
// table's revision index table) and "Audit" (the history of the current
// record from its table's audit log).

#include <QObject>

#include <functional>

class MorrinMasks;
class TMorrin;

namespace zk::audit {

class TfrmAudit;
class TfrmIndex;

class AuditCommands : public QObject
{
    Q_OBJECT
public:
    AuditCommands(TMorrin &main, MorrinMasks &masks);

    void dxBarAddIndexClick();
    void dxBarAuditClick();

    // How the dialogs are shown (modal unless set; tests answer them).
    void setIndexRunner(std::function<void(TfrmIndex &)> runner) { m_runIndex = std::move(runner); }
    void setAuditRunner(std::function<void(TfrmAudit &)> runner) { m_runAudit = std::move(runner); }

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    std::function<void(TfrmIndex &)> m_runIndex;
    std::function<void(TfrmAudit &)> m_runAudit;
};

} // namespace zk::audit
