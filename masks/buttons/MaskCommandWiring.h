#pragma once
// Hands the mask commands to the main window: each mask window built gets
// them for its buttons, and the main window's "&Datensatz suchen" (F3),
// "Datensatz Suchen (+Feldauswahl)" (Ctrl+F3), "Zeichnung &laden" (F4),
// "NC Programm &laden" (F6) and "In einem neuen Fenster öffnen" run them on
// the active mask window, each only once its command is served.

#include "core/settings/ExtPrg.h"
#include "core/launch/Launch.h"

#include <QList>

#include <functional>
#include <memory>

class MorrinMasks;
class TfrmMaske;
class TMorrin;

namespace zk::masks {

class MaskCommands;

class MaskCommandWiring
{
public:
    // All three must outlive the wiring.
    MaskCommandWiring(TMorrin &main, MorrinMasks &masks, MaskCommands &commands);
    ~MaskCommandWiring();

    // Hands the main window the commands its parts serve now; call again
    // after handing the commands a further part.
    void installMainWindowCommands();
    // Further wiring every mask window gets, the open ones now and each one
    // built later (the field look-ups, the record copy).
    void alsoWire(std::function<void(TfrmMaske &)> wiring);
    // The CAD programs' own document handling for the program start by
    // extension; the caller keeps ownership.
    void setCadOpener(CadOpener *opener) { m_launcher->setCadOpener(opener); }
    // Opens the file in the program of its extension's entry.
    void openWithExtension(const QString &ext, const QString &file);

private:
    void wire(TfrmMaske &mask);
    void runOnActiveMask(int tag, Qt::KeyboardModifiers modifiers);

    TMorrin &m_main;
    MorrinMasks &m_masks;
    MaskCommands &m_commands;
    std::unique_ptr<ExtLauncher> m_launcher;
    PExtList m_entry; // the entry the launcher asked for last
    QList<std::function<void(TfrmMaske &)>> m_wirings;
};

} // namespace zk::masks
