// TMain's "Generiere Lochbild": the hole pattern of the shown picture into a
// DXF file, and its simulation in the simulation window.

#include "tellavo/workbench/TMain.h"

#include "tellavo/dialogs/FilePrompt.h"
#include "tellavo/dialogs/LochDialog.h"
#include "tellavo/dialogs/SimultForm.h"
#include "tellavo/pattern/HoleDxf.h"
#include "tellavo/pattern/HoleGenerator.h"

#include "platform/pictureview/PictureView.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace zk::tellavo {

// Turns the shown picture into a DXF file of holes and, when the "Simulation" item is checked,
// into a picture of the result in its own window. Tool settings, target name and overwrite
// question are settled first, so the long run starts only when nothing is left to ask. The
// generation then runs through runBusy on a worker thread, sharing the row counter and m_cancel
// with the UI thread. A run ends in either dxf.cancel() or dxf.finish(), and only a successful
// finish leads to the simulation window and the final message.
void TMain::CreateHolesClick()
{
    if (!Image1->hasPicture() || m_busy)
        return;
    const auto prepared = prepareTools(LochDialog->settings());
    if (const QString *error = std::get_if<QString>(&prepared)) {
        ui::error(this, *error);
        return;
    }
    const HoleTools &tools = std::get<HoleTools>(prepared);
    const QImage source = picture();
    const bool simulate = action(QStringLiteral("Simulation"))->isChecked();

    Yref = source.height();
    // The last row is Yref - 1, so a picture 600 rows high gives the range 0 to 599.
    dxBarProgress->setRange(0, std::max(0, Yref - 1));
    dxBarProgress->setValue(0);

    FileRequest request;
    request.kind = FileRequest::Kind::Save;
    request.caption = QStringLiteral("DXF Datei speichern unter...");
    if (!FFileName.isEmpty()) {
        const QFileInfo info(FFileName);
        request.folder = info.absolutePath();
        // completeBaseName() drops only the last suffix: "plan.v2.png" proposes "plan.v2.dxf".
        request.name = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".dxf"));
    }
    const QString chosen = askFile(this, request);
    if (chosen.isEmpty())
        return;
    // The overwrite question must use the name after dxfOutputName, since that is the file really
    // written.
    const QString fileName = dxfOutputName(chosen);
    if (QFileInfo::exists(fileName)
        && ui::question(this, QStringLiteral("Datei %1\nüberschreiben?").arg(fileName)) != ui::Button::Yes)
        return;

    HoleDxf dxf;
    if (auto error = dxf.BeginDxf(fileName)) {
        ui::error(this, *error);
        return;
    }

    QImage simulation = simulate ? makeSimulationPicture(source.size(), tools.invert) : QImage();
    // The worker writes the row and the timer reads it on the UI thread, where widgets must be
    // used; hence the atomic. The timer fires during the run because runBusy keeps an event loop
    // going.
    std::atomic<int> row{0};
    GenerationResult result;
    QTimer progress;
    connect(&progress, &QTimer::timeout, this, [&] { dxBarProgress->setValue(row.load()); });
    progress.start(100);
    runBusy(
        [&] {
            // Capturing locals by reference works because runBusy returns only after the worker
            // has ended. Returning false from the row callback asks CreateHoles to stop.
            result = CreateHoles(source, tools, dxf, simulate ? &simulation : nullptr, [&](int y) {
                row = y;
                return !m_cancel.load();
            });
        },
        true);
    progress.stop();
    dxBarProgress->setValue(0);

    if (result.cancelled) {
        dxf.cancel();
        return;
    }
    if (auto error = dxf.finish()) {
        ui::error(this, *error);
        return;
    }

    if (simulate) {
        if (!SimultForm)
            SimultForm = new TSimultForm(m_printer, this);
        SimultForm->setPicture(simulation);
        SimultForm->setWindowTitle(QStringLiteral("%1 Löcher").arg(result.holes));
        // Half the picture's size, at the screen's lower right; a picture
        // larger than twice the screen gets a window that still fits on it.
        const QRect screen = (SimultForm->screen() ? SimultForm->screen() : this->screen())->geometry();
        // On a 1920 x 1080 screen a 1000 x 800 picture gets 500 x 400 at (1370, 600); one of 5000
        // x 3000 is held to 1870 x 1000 at (0, 0).
        SimultForm->resize(std::min(simulation.width() / 2, screen.width() - 50),
                           std::min(simulation.height() / 2, screen.height() - 80));
        SimultForm->move(std::max(0, screen.width() - SimultForm->width() - 50),
                         std::max(0, screen.height() - SimultForm->height() - 80));
        SimultForm->show();
        SimultForm->raise();
    }
    Image1->viewport()->update();
    ui::information(this, QStringLiteral("Insgesammt wurden %1 Löcher ermittelt.\nDatei %2 wurde erstellt.")
                              .arg(result.holes)
                              .arg(fileName));
}

} // namespace zk::tellavo
