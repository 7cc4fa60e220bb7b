#pragma once
// The main window's check button "Externe Referenz": opens the window
// "Referenz" for the active mask's current record; one window at a time,
// the button down while it is open.

#include "records/references/ReferenceWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class MorrinMasks;

namespace zk::references {

class ReferenceCommands : public QObject
{
    Q_OBJECT
public:
    explicit ReferenceCommands(MorrinMasks &masks);

    using Opener = std::function<void(const QString &extension, const QString &file)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // `dxBarExtReferenzClick`.
    void dxBarExtReferenzClick();
    // The open window; nullptr when none is.
    TfrmReferenz *window() const { return m_window; }

private:
    MorrinMasks &m_masks;
    QPointer<TfrmReferenz> m_window;
    Opener m_opener;

    void setDown(bool down);
};

} // namespace zk::references
