/*
 * Keeps in plain members what a mask window reports about the panels, the SQL history, the SQL and
 * lock buttons and the active child, and hands it back when asked; nothing is drawn. The panel
 * methods share one range check: an index outside 0 to 7 is dropped on writing and answered with
 * an empty text, false or the Normal look on reading. Setters with an empty body keep nothing.
 */
#include "masks/MaskFrame.h"

namespace zk::masks {

namespace {

bool validPanel(int index)
{
    return index >= 0 && index < 8;
}

} // namespace

MaskFrame::~MaskFrame() = default;

MaskFrame &MaskFrame::none()
{
    // One object for the whole program, built on the first call; windows that share it also share
    // its panel texts and button states.
    static MaskFrame frame;
    return frame;
}

bool MaskFrame::isActive(const TfrmMaske &) const
{
    return true;
}

void MaskFrame::setPanelText(int index, const QString &text)
{
    if (validPanel(index))
        m_panels[index] = text;
}

QString MaskFrame::panelText(int index) const
{
    return validPanel(index) ? m_panels[index] : QString();
}

void MaskFrame::setPanelVisible(int index, bool visible)
{
    if (validPanel(index))
        m_panelVisible[index] = visible;
}

bool MaskFrame::panelVisible(int index) const
{
    return validPanel(index) && m_panelVisible[index];
}

void MaskFrame::setPanelLook(int index, PanelLook look)
{
    if (validPanel(index))
        m_looks[index] = look;
}

MaskFrame::PanelLook MaskFrame::panelLook(int index) const
{
    return validPanel(index) ? m_looks[index] : PanelLook::Normal;
}

void MaskFrame::showCalculationError(const QString &error)
{
    // Goes through the virtual setPanelText, so a derived frame that overrides only that method
    // still receives the message.
    setPanelText(5, QStringLiteral("Fehler bei der Berechnung: ") + error);
}

void MaskFrame::setSqlHistory(const QStringList &entries, const QString &)
{
    m_sqlHistory = entries;
}

QStringList MaskFrame::sqlHistory() const
{
    return m_sqlHistory;
}

void MaskFrame::setSqlButtonDown(bool down)
{
    m_sqlDown = down;
}

bool MaskFrame::sqlButtonDown() const
{
    return m_sqlDown;
}

void MaskFrame::setFlipOrderButtonDown(bool) {}

void MaskFrame::setLockButton(bool enabled, bool down)
{
    m_lockEnabled = enabled;
    m_lockDown = down;
}

bool MaskFrame::lockButtonEnabled() const
{
    return m_lockEnabled;
}

bool MaskFrame::lockButtonDown() const
{
    return m_lockDown;
}

void MaskFrame::setBatchList(const QStringList &) {}
void MaskFrame::setPreviewButton(bool, bool) {}
void MaskFrame::setWordButtonEnabled(bool) {}
void MaskFrame::setRecordCommandsEnabled(bool) {}
void MaskFrame::setFileDropEnabled(bool) {}

QString MaskFrame::activeChildName() const
{
    return m_activeChild;
}

void MaskFrame::setActiveChildName(const QString &name)
{
    m_activeChild = name;
}

} // namespace zk::masks
