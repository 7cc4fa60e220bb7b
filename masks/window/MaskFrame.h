#pragma once
// The main window's controls a mask window mirrors its state on: the status
// bar panels, the SQL history combo and the SQL, lock and flip-order buttons,
// the batch list, the caption and the commands that are locked while a record
// is edited. The program hands in an adapter over its main window; a mask
// without a main window (tests, the preview) gets a StandaloneMaskFrame. Every
// call is pure, so an adapter cannot forget one. Only the active mask window
// should write here; the mask checks isActive() first where the main window
// shows one mask at a time.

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
    virtual bool isActive(const TfrmMaske &mask) const = 0;

    // --- status bar -----------------------------------------------------------
    virtual void setPanelText(int index, const QString &text) = 0;
    virtual QString panelText(int index) const = 0;
    virtual void setPanelVisible(int index, bool visible) = 0;
    virtual void setPanelLook(int index, PanelLook look) = 0;
    virtual PanelLook panelLook(int index) const = 0;
    virtual bool panelVisible(int index) const = 0;
    // Repaints the status bar at once (the next-number notice).
    virtual void repaintStatusBar() = 0;
    // A calculation error: shown in panel 5, cleared after nine seconds.
    virtual void showCalculationError(const QString &error) = 0;

    // --- search -----------------------------------------------------------------
    // The SQL history combo: its entries and the text it shows.
    virtual void setSqlHistory(const QStringList &entries, const QString &current) = 0;
    virtual QStringList sqlHistory() const = 0;
    virtual void setSqlButtonDown(bool down) = 0;
    virtual bool sqlButtonDown() const = 0;
    virtual void setFlipOrderButtonDown(bool down) = 0;

    // --- lock button (image 91 down, 92 up) ------------------------------------
    virtual void setLockButton(bool enabled, bool down) = 0;
    virtual bool lockButtonEnabled() const = 0;
    virtual bool lockButtonDown() const = 0;

    // --- other bar items --------------------------------------------------------
    virtual void setBatchList(const QStringList &names) = 0;
    virtual void setPreviewButton(bool enabled, bool down) = 0;
    virtual void setWordButtonEnabled(bool enabled) = 0;
    // The commands that would leave the record or act on other records or
    // windows: disabled while a record is edited or inserted.
    virtual void setRecordCommandsEnabled(bool enabled) = 0;
    // The main window's file drop target takes files (off while inserting).
    virtual void setFileDropEnabled(bool enabled) = 0;

    // --- the main window's routines ----------------------------------------------
    virtual void updateMenuItems() = 0;
    virtual void buildCaption() = 0;
    // "A&ktualisieren" for the active mask.
    virtual void refresh() = 0;
    // The one-shot menu timer that follows the close of the last mask window.
    virtual void startMenuTimer() = 0;
    // Name of the mask window whose activation was mirrored last.
    virtual QString activeChildName() const = 0;
    // The status bar's hint: the base name of the file this user opened last
    // in a CAD program or NC system.
    virtual QString statusHint() const = 0;
    virtual void setStatusHint(const QString &hint) = 0;
    virtual void setActiveChildName(const QString &name) = 0;

protected:
    MaskFrame() = default;
    MaskFrame(const MaskFrame &) = default;
    MaskFrame &operator=(const MaskFrame &) = default;
};

// The frame of a mask window without a main window: it keeps what the mask
// tells it (panels, search history, buttons, the active child's name) so the
// mask reads back what it wrote, and shows nothing.
class StandaloneMaskFrame : public MaskFrame
{
public:
    bool isActive(const TfrmMaske &mask) const override;
    void setPanelText(int index, const QString &text) override;
    QString panelText(int index) const override;
    void setPanelVisible(int index, bool visible) override;
    void setPanelLook(int index, PanelLook look) override;
    PanelLook panelLook(int index) const override;
    bool panelVisible(int index) const override;
    void repaintStatusBar() override {}
    void showCalculationError(const QString &error) override;
    void setSqlHistory(const QStringList &entries, const QString &current) override;
    QStringList sqlHistory() const override;
    void setSqlButtonDown(bool down) override;
    bool sqlButtonDown() const override;
    void setFlipOrderButtonDown(bool) override {}
    void setLockButton(bool enabled, bool down) override;
    bool lockButtonEnabled() const override;
    bool lockButtonDown() const override;
    void setBatchList(const QStringList &) override {}
    void setPreviewButton(bool, bool) override {}
    void setWordButtonEnabled(bool) override {}
    void setRecordCommandsEnabled(bool) override {}
    void setFileDropEnabled(bool) override {}
    void updateMenuItems() override {}
    void buildCaption() override {}
    void refresh() override {}
    void startMenuTimer() override {}
    QString activeChildName() const override;
    QString statusHint() const override { return m_hint; }
    void setStatusHint(const QString &hint) override { m_hint = hint; }
    void setActiveChildName(const QString &name) override;

private:
    QString m_panels[8];
    bool m_panelVisible[8] = {true, true, true, true, true, true, true, false};
    PanelLook m_looks[8] = {};
    QStringList m_sqlHistory;
    QString m_activeChild;
    QString m_hint;
    bool m_sqlDown = false;
    bool m_lockEnabled = false;
    bool m_lockDown = false;
};

} // namespace zk::masks
