#pragma once
// The main window's check button "Externe Referenz": opens the window
// "Referenz" for the active mask's current record; one window at a time,
// the button down while it is open. A wired mask window closes it when its
// record is taken up anew and shows the references of a record it moves to
// when that record has a reference file.

#include "records/references/ReferenceWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>

class MorrinMasks;
class TfrmMaske;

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
    // Follows the window's record changes.
    void wire(TfrmMaske &mask);
    // The open window; nullptr when none is.
    TfrmReferenz *window() const { return m_window; }

private:
    MorrinMasks &m_masks;
    QPointer<TfrmReferenz> m_window;
    Opener m_opener;

    void setDown(bool down);
    void open(TfrmMaske *mask);
    // The record's reference file exists: its window opens, when the
    // mask is the one the user works in.
    void showFound(TfrmMaske &mask);
};

} // namespace zk::references
