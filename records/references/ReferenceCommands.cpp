#include "records/references/ReferenceCommands.h"

#include "core/mainwindow/Morrin.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/references/ReferenceFile.h"
#include "records/references/ReferenceWindow.h"

#include <QAction>
#include <QFileInfo>

namespace zk::references {

ReferenceCommands::ReferenceCommands(MorrinMasks &masks)
    : m_masks(masks)
{
    const bool known = masks.main().setCommandHandler(QStringLiteral("dxBarExtReferenz"),
                                                      [this](QAction *) { dxBarExtReferenzClick(); });
    Q_ASSERT_X(known, "ReferenceCommands", "dxBarExtReferenz");
    Q_UNUSED(known)
}

void ReferenceCommands::setDown(bool down)
{
    TMorrin &main = m_masks.main();
    main.ReferenzOpen = down;
    if (QAction *a = main.action(QStringLiteral("dxBarExtReferenz")))
        a->setChecked(down);
}

void ReferenceCommands::dxBarExtReferenzClick()
{
    if (m_window) {
        // the check button stays down while the window is open
        setDown(true);
        m_window->raise();
        return;
    }
    open(m_masks.activeMask());
}

void ReferenceCommands::open(TfrmMaske *mask)
{
    const QString index = mask ? mask->recordFiles().IndexDatei : QString();
    const QString file = mask ? referenceFilePath(mask->cadFolder(), index) : QString();
    if (file.isEmpty()) {
        setDown(false);
        return;
    }
    m_window = new TfrmReferenz(*mask, file, index, &m_masks.main());
    m_window->setOpener(m_opener);
    connect(m_window, &TfrmReferenz::closed, this, [this] {
        // the closed window is freed later; a record change opens the next at once
        m_window = nullptr;
        setDown(false);
    });
    // the window belongs to its mask's record: it goes with the mask
    connect(mask, &QObject::destroyed, m_window, &QWidget::close);
    m_window->show();
    setDown(true);
}

void ReferenceCommands::wire(TfrmMaske &mask)
{
    // The window shows one record's references: it goes when the record is
    // taken up anew and comes back for a record that has references.
    connect(&mask, &TfrmMaske::recordTakenUp, this, [this] {
        if (m_window)
            m_window->close();
    });
    connect(&mask, &TfrmMaske::recordChanged, this, [this, window = &mask] { showFound(*window); });
}

void ReferenceCommands::showFound(TfrmMaske &mask)
{
    if (m_window || m_masks.activeMask() != &mask)
        return;
    const QString file = referenceFilePath(mask.cadFolder(), mask.recordFiles().IndexDatei);
    if (!file.isEmpty() && QFileInfo::exists(file))
        open(&mask);
}

} // namespace zk::references
