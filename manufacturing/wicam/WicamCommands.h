#pragma once
// The main window's "Wicam" commands: "Erzeuge Parts" (Ctrl+P), "Erzeuge
// Nesting" (Ctrl+N) and "PN 4000", each on the active mask window.

class MorrinMasks;
class TMorrin;

namespace zk::masks {
class OrderTable;
}

namespace zk::wicam {

struct WicamContext;

class WicamCommands
{
public:
    // All must outlive the commands.
    WicamCommands(TMorrin &main, MorrinMasks &masks, zk::masks::OrderTable &orders);

    // Hands the main window the three commands.
    void installMainWindowCommands();

private:
    WicamContext context() const;

    TMorrin &m_main;
    MorrinMasks &m_masks;
    zk::masks::OrderTable &m_orders;
};

} // namespace zk::wicam
