#pragma once
// The main window's controls a mask window mirrors its state on: the status
// bar panels, the SQL history combo and the SQL, lock and flip-order buttons,
// the batch list, the caption and the commands that are locked while a record
// is edited. The program hands in an adapter over its main window; the
// default does nothing, so a mask also works alone (tests, a window without
// a frame). Only the active mask window should write here; the mask checks
// isActive() first where the main window shows one mask at a time.

#include <QString>
#include <QStringList>

class TfrmMaske;

namespace zk::masks {

class MaskFrame
{
public:
    // How a status panel is drawn.
    enum class PanelLook {
        Normal,  // window text, no background of its own
        RedText, // red text (panel 4 while a record is edited)
        Alarm,   // bold on a red panel (panel 5 showing a locked record)
    };

    virtual ~MaskFrame();

    // The window is the main window's active mask window (or there is no
    // frame at all, where every window counts as active).
    virtual bool isActive(const TfrmMaske &mask) const;

    // --- status bar -----------------------------------------------------------
    virtual void setPanelText(int index, const QString &text);
    virtual QString panelText(int index) const;
    virtual void setPanelVisible(int index, bool visible);
    virtual void setPanelLook(int index, PanelLook look);
    virtual PanelLook panelLook(int index) const;
    virtual bool panelVisible(int index) const;
    // Repaints the status bar at once (the next-number notice).
    virtual void repaintStatusBar() {}
    // A calculation error: shown in panel 5, cleared after nine seconds.
    virtual void showCalculationError(const QString &error);

    // --- search -----------------------------------------------------------------
    // The SQL history combo: its entries and the text it shows.
    virtual void setSqlHistory(const QStringList &entries, const QString &current);
    virtual QStringList sqlHistory() const;
    virtual void setSqlButtonDown(bool down);
    virtual bool sqlButtonDown() const;
    virtual void setFlipOrderButtonDown(bool down);

    // --- lock button (image 91 down, 92 up) ------------------------------------
    virtual void setLockButton(bool enabled, bool down);
    virtual bool lockButtonEnabled() const;
    virtual bool lockButtonDown() const;

    // --- other bar items --------------------------------------------------------
    virtual void setBatchList(const QStringList &names);
    virtual void setPreviewButton(bool enabled, bool down);
    virtual void setWordButtonEnabled(bool enabled);
    // The commands that would leave the record or act on other records or
    // windows: disabled while a record is edited or inserted.
    virtual void setRecordCommandsEnabled(bool enabled);
    // The main window's file drop target takes files (off while inserting).
    virtual void setFileDropEnabled(bool enabled);

    // --- the main window's routines ----------------------------------------------
    virtual void updateMenuItems() {}
    virtual void buildCaption() {}
    // "A&ktualisieren" for the active mask.
    virtual void refresh() {}
    // The one-shot menu timer that follows the close of the last mask window.
    virtual void startMenuTimer() {}
    // Name of the mask window whose activation was mirrored last.
    virtual QString activeChildName() const;
    virtual void setActiveChildName(const QString &name);

    // A frame that keeps what it is told and shows nothing: the default.
    static MaskFrame &none();

protected:
    MaskFrame() = default;
    MaskFrame(const MaskFrame &) = default;
    MaskFrame &operator=(const MaskFrame &) = default;

private:
    QString m_panels[8];
    bool m_panelVisible[8] = {true, true, true, true, true, true, true, false};
    PanelLook m_looks[8] = {};
    QStringList m_sqlHistory;
    QString m_activeChild;
    bool m_sqlDown = false;
    bool m_lockEnabled = false;
    bool m_lockDown = false;
};

} // namespace zk::masks
