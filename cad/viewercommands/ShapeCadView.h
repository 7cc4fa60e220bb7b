#pragma once
// The CAD editor's view of STEP and IGES files: OpenCASCADE's shapes drawn
// by the 3D view. It exports them as STL, STEP or IGES; other formats are
// refused with a German message.

#include "platform/cadeditor/CadEditorControl.h"

namespace zk::shape3d {
class ShapeView;
}

namespace zk::viewercommands {

class ShapeCadView final : public zk::cadeditor::CadView
{
public:
    explicit ShapeCadView(QWidget *parent);
    QWidget *widget() override;
    bool load(const QString &path, QString *error) override;
    void close() override;
    void fitToSize() override;
    void startRectangleZoom() override;
    bool exportTo(const QString &path, const QString &format, QString *error) override;

    zk::shape3d::ShapeView *view() const { return m_view; }

private:
    zk::shape3d::ShapeView *m_view;
};

// Adds the 3D view for ".STP", ".STEP", ".IGS" and ".IGES" to the registry.
void registerShapeView(zk::cadeditor::CadViewRegistry &registry);

} // namespace zk::viewercommands
