#pragma once
// The main window's viewer commands over the active mask window:
// "BildEditor öffnen" opens the picture editor for the record's ".tif" (a new
// scan is saved under it), "CadEditor öffnen" the CAD editor with the file on
// the mask's viewer page. Lives as long as the main window's commands do.

#include "platform/cadeditor/CadEditorControl.h"

#include <QObject>

class MorrinMasks;

namespace zk::viewercommands {

class ViewerCommands : public QObject
{
    Q_OBJECT
public:
    explicit ViewerCommands(MorrinMasks &masks);
    ~ViewerCommands() override;

    void OpenPixelViewerClick();
    void OpenCadEditorClick();

    const zk::cadeditor::CadViewRegistry &views() const { return m_views; }

private:
    MorrinMasks &m_masks;
    zk::cadeditor::CadViewRegistry m_views;
};

} // namespace zk::viewercommands
