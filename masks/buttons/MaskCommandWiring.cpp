/*
 * Connects the mask commands to the rest of the program: the buttons of the mask windows, the menu
 * commands of the main window and the launcher that starts programs by file extension. Mask
 * windows already open are wired straight away, later ones through the callback left with
 * MorrinMasks. The menu commands end in the same BtnClick as the buttons, but with no button and
 * with modifiers fixed in a table.
 */
#include "masks/buttons/MaskCommandWiring.h"

#include "core/mainwindow/Morrin.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "masks/buttons/MaskCommands.h"
#include "masks/controls/MaskBtn.h"

#include <QAction>
#include <QMenu>

namespace zk::masks {

MaskCommandWiring::MaskCommandWiring(TMorrin &main, MorrinMasks &masks, MaskCommands &commands)
    : m_main(main)
    , m_masks(masks)
    , m_commands(commands)
    , m_launcher(std::make_unique<ExtLauncher>(main.Rights))
{
    m_launcher->setParent(&main);
    m_launcher->setContext([this]() -> RecordContext * { return m_masks.activeMask(); });
    m_launcher->setExtEntries([this](const QString &ext) -> const PExtList * {
        const MaskSettings settings = m_masks.settings();
        for (int i = 0; i < settings.extensions.size() && i < settings.extPrograms.size(); ++i)
            if (settings.extensions.at(i).compare(ext, Qt::CaseInsensitive) == 0) {
                // The settings are a local copy, so the entry is kept in a member for the pointer
                // to outlive this call; the next match overwrites it.
                m_entry = settings.extPrograms.at(i);
                return &m_entry;
            }
        return nullptr;
    });
    m_launcher->setMinimizeApplication([this] { m_main.showMinimized(); });
    m_commands.setOpenWithExtension([this](const QString &ext, const QString &section, const QString &file) {
        m_launcher->ExecwithPrgExt(ext, section, file);
    });
    m_commands.setInsertDrawing(
        [this] {
            if (QAction *insert = m_main.action(QStringLiteral("CADInsert")))
                insert->trigger();
        },
        [this] { return !m_main.isCommandPending(QStringLiteral("CADInsert")); });
    m_masks.setMaskWiring([this](TfrmMaske &mask) {
        wire(mask);
        for (const auto &wiring : std::as_const(m_wirings))
            wiring(mask);
    });
    for (TfrmMaske *mask : m_masks.masks())
        wire(*mask);
    installMainWindowCommands();
}

MaskCommandWiring::~MaskCommandWiring()
{
    // The callback captures this object, so MorrinMasks must not keep it beyond this point.
    m_masks.setMaskWiring({});
}

void MaskCommandWiring::installMainWindowCommands()
{
    struct Command
    {
        const char *name;
        int tag;
        Qt::KeyboardModifiers modifiers;
    };
    static const Command commands[] = {
        {"Datensatzsuchen1", MaskCommands::Search, Qt::NoModifier},
        {"DatensatzSuchenFeld1", MaskCommands::Search, Qt::ControlModifier},
        {"Zeichnungladen1", MaskCommands::Drawing, Qt::NoModifier},
        {"NCProgrammladen1", MaskCommands::NcProgram, Qt::NoModifier},
        {"OpenNewWindow", MaskCommands::DrawingNewWindow, Qt::NoModifier},
    };
    for (const Command &c : commands) {
        // Left out while its part is absent; a later call of this method picks it up once serves()
        // agrees.
        if (!m_commands.serves(c.tag))
            continue;
        const int tag = c.tag;
        const Qt::KeyboardModifiers modifiers = c.modifiers;
        // Tag and modifiers are captured by value, so the Ctrl variant preselects the focused
        // field even when picked with the mouse and no key held.
        const bool known = m_main.setCommandHandler(QLatin1String(c.name),
                                                    [this, tag, modifiers](QAction *) { runOnActiveMask(tag, modifiers); });
        Q_ASSERT_X(known, "MaskCommandWiring", c.name);
    }
}

void MaskCommandWiring::wire(TfrmMaske &mask)
{
    m_commands.wire(mask);
    // The drawing button's menu is the main window's CAD menu.
    TMaskBtn *button = mask.drawingButton();
    QMenu *menu = m_main.menu(QStringLiteral("PopCad"));
    // The custom policy doubles as the mark of a button already connected; without this test a
    // second wiring would connect the menu twice.
    if (!button || !menu || button->contextMenuPolicy() == Qt::CustomContextMenu)
        return;
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(button, &QWidget::customContextMenuRequested, menu, [button, menu](const QPoint &at) {
        menu->popup(button->mapToGlobal(at));
    });
}

void MaskCommandWiring::openWithExtension(const QString &ext, const QString &file)
{
    m_launcher->ExecwithPrgExt(ext, QString(), file);
}

void MaskCommandWiring::alsoWire(std::function<void(TfrmMaske &)> wiring)
{
    // The open windows are served first because the move below gives the local function away.
    for (TfrmMaske *mask : m_masks.masks())
        wiring(*mask);
    m_wirings << std::move(wiring);
}

void MaskCommandWiring::runOnActiveMask(int tag, Qt::KeyboardModifiers modifiers)
{
    if (TfrmMaske *mask = m_masks.activeMask())
        m_commands.BtnClick(*mask, tag, nullptr, modifiers);
}

} // namespace zk::masks
