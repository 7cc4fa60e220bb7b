#pragma once
// The CAD editor's view of DXF and DWG files: the drawing engine's viewing
// control. It exports the drawing as DXF; other formats are refused with a
// German message.

#include "platform/cadeditor/CadEditorControl.h"

namespace zk::drawing {
class DWGinfo;
}

namespace zk::viewercommands {

class DrawingCadView final : public zk::cadeditor::CadView
{
public:
    explicit DrawingCadView(QWidget *parent);
    QWidget *widget() override;
    bool load(const QString &path, QString *error) override;
    void close() override;
    void fitToSize() override;
    bool exportTo(const QString &path, const QString &format, QString *error) override;

    zk::drawing::DWGinfo *control() const { return m_control; }

private:
    zk::drawing::DWGinfo *m_control;
};

// Adds the drawing view for ".DXF" and ".DWG" to the registry.
void registerDrawingView(zk::cadeditor::CadViewRegistry &registry);

} // namespace zk::viewercommands
