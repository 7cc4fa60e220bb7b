/*
 * Keeps in memory what a mask window reports to its frame, so the mask can read the same state
 * back when no main window exists. Setters store into plain members and getters return them;
 * nothing is drawn here. The panel calls share three parallel arrays of text, visibility and look,
 * guarded by one index check.
 */
#include "masks/window/MaskFrame.h"

namespace zk::masks {

namespace {

// Matches the eight slots of the panel arrays, so 0 to 7 pass. A write to index 8 or -1 is
// dropped, and a read there gives an empty text, false or the Normal look.
bool validPanel(int index)
{
    return index >= 0 && index < 8;
}

} // namespace

MaskFrame::~MaskFrame() = default;

bool StandaloneMaskFrame::isActive(const TfrmMaske &) const
{
    return true;
}

// Text, visibility and look are independent: a text set on a hidden panel is kept and does not
// show the panel.
void StandaloneMaskFrame::setPanelText(int index, const QString &text)
{
    if (validPanel(index))
        m_panels[index] = text;
}

QString StandaloneMaskFrame::panelText(int index) const
{
    return validPanel(index) ? m_panels[index] : QString();
}

void StandaloneMaskFrame::setPanelVisible(int index, bool visible)
{
    if (validPanel(index))
        m_panelVisible[index] = visible;
}

bool StandaloneMaskFrame::panelVisible(int index) const
{
    return validPanel(index) && m_panelVisible[index];
}

void StandaloneMaskFrame::setPanelLook(int index, PanelLook look)
{
    if (validPanel(index))
        m_looks[index] = look;
}

MaskFrame::PanelLook StandaloneMaskFrame::panelLook(int index) const
{
    return validPanel(index) ? m_looks[index] : PanelLook::Normal;
}

// Goes through setPanelText, so panelText(5) then returns the prefix followed by the error,
// replacing what panel 5 held.
void StandaloneMaskFrame::showCalculationError(const QString &error)
{
    setPanelText(5, QStringLiteral("Fehler bei der Berechnung: ") + error);
}

void StandaloneMaskFrame::setSqlHistory(const QStringList &entries, const QString &)
{
    m_sqlHistory = entries;
}

QStringList StandaloneMaskFrame::sqlHistory() const
{
    return m_sqlHistory;
}

void StandaloneMaskFrame::setSqlButtonDown(bool down)
{
    m_sqlDown = down;
}

bool StandaloneMaskFrame::sqlButtonDown() const
{
    return m_sqlDown;
}

void StandaloneMaskFrame::setLockButton(bool enabled, bool down)
{
    m_lockEnabled = enabled;
    m_lockDown = down;
}

bool StandaloneMaskFrame::lockButtonEnabled() const
{
    return m_lockEnabled;
}

bool StandaloneMaskFrame::lockButtonDown() const
{
    return m_lockDown;
}

QString StandaloneMaskFrame::activeChildName() const
{
    return m_activeChild;
}

void StandaloneMaskFrame::setActiveChildName(const QString &name)
{
    m_activeChild = name;
}

} // namespace zk::masks
