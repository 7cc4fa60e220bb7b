#pragma once
// The main window's menu "TruTops": "Tops - Erzeuge Geo" and "Tops - Erzeuge
// Nesting" on the active mask window.

class MorrinMasks;
class TMorrin;

namespace zk::masks {
class OrderTable;
}

namespace zk::trutops {

class TruTopsCommands
{
public:
    // All must outlive the commands.
    TruTopsCommands(TMorrin &main, MorrinMasks &masks, zk::masks::OrderTable &orders);
    // Hands the main window both commands.
    void installMainWindowCommands();

private:
    TMorrin &m_main;
    MorrinMasks &m_masks;
    zk::masks::OrderTable &m_orders;
};

} // namespace zk::trutops
