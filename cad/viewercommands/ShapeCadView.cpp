/*
 * Adapts the 3D view to the CAD editor's view interface; loading, clearing and zooming go straight
 * to one ShapeView made in the constructor. Export works on the model that view holds, so it
 * depends on an earlier successful load. A factory in the registry makes a new view on request.
 */
#include "cad/viewercommands/ShapeCadView.h"

#include "platform/shape3d/ShapeView.h"

namespace zk::viewercommands {

ShapeCadView::ShapeCadView(QWidget *parent)
    : m_view(new zk::shape3d::ShapeView(parent))
{
}

QWidget *ShapeCadView::widget()
{
    return m_view;
}

bool ShapeCadView::load(const QString &path, QString *error)
{
    return m_view->load(path, error);
}

void ShapeCadView::close()
{
    m_view->clear();
}

void ShapeCadView::fitToSize()
{
    m_view->fitToSize();
}

void ShapeCadView::startRectangleZoom()
{
    m_view->startRectangleZoom();
}

bool ShapeCadView::exportTo(const QString &path, const QString &format, QString *error)
{
    // Before a load the view may hold no shape to write, so the base class answers instead and
    // sets the result for the caller.
    if (m_view->model().isNull())
        return CadView::exportTo(path, format, error);
    return m_view->model().exportTo(path, format, error);
}

void registerShapeView(zk::cadeditor::CadViewRegistry &registry)
{
    registry.add({QStringLiteral(".STP"), QStringLiteral(".STEP"), QStringLiteral(".IGS"), QStringLiteral(".IGES")},
                 [](QWidget *parent) { return std::make_unique<ShapeCadView>(parent); });
}

} // namespace zk::viewercommands
