/*
 * Adapts the drawing engine's control to the CAD editor's view interface by forwarding each call
 * to one control made in the constructor. A drawing is opened first and displayed only if that
 * succeeded. The registry gets a factory, so each view it makes has a control of its own.
 */
#include "cad/viewercommands/DrawingCadView.h"

#include "platform/drawing/DWGinfo.h"

#include <QDir>

namespace zk::viewercommands {

DrawingCadView::DrawingCadView(QWidget *parent)
    : m_control(new zk::drawing::DWGinfo(parent))
{
}

QWidget *DrawingCadView::widget()
{
    return m_control;
}

bool DrawingCadView::load(const QString &path, QString *error)
{
    if (!m_control->Open(path, true)) {
        // `error` may be null; the caller then learns of the failure from the result alone.
        if (error)
            *error = QStringLiteral("Die Zeichnung \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    m_control->Display();
    return true;
}

void DrawingCadView::close()
{
    m_control->Close();
}

void DrawingCadView::fitToSize()
{
    m_control->ZoomExtents();
}

bool DrawingCadView::exportTo(const QString &path, const QString &format, QString *error)
{
    if (format.compare(QLatin1String(".DXF"), Qt::CaseInsensitive) == 0 && m_control->SaveDXF(path, -1, 6))
        return true;
    // Reached for formats other than ".DXF", compared with the dot and in either case, and also
    // when SaveDXF fails. The base class then decides the result and the message.
    return CadView::exportTo(path, format, error);
}

void registerDrawingView(zk::cadeditor::CadViewRegistry &registry)
{
    registry.add({QStringLiteral(".DXF"), QStringLiteral(".DWG")},
                 [](QWidget *parent) { return std::make_unique<DrawingCadView>(parent); });
}

} // namespace zk::viewercommands
