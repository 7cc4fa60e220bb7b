#pragma once
// The main window's "CadViewer öffnen": the DWG/DXF viewer on the active mask
// window's record drawing, walking that window's records.

#include <QObject>
#include <QString>

class MorrinMasks;

namespace zk::cad::viewer {

class CadViewerCommands : public QObject
{
    Q_OBJECT
public:
    explicit CadViewerCommands(MorrinMasks &masks);

    // Opens the viewer modally for the active mask window; nothing without one.
    void OpenCadViewerClick();
    // Shows the drawing in the viewer modally, walking no records (the DDE
    // command OPENCAD); the viewer is freed when it closes.
    void openDrawing(const QString &file);

private:
    MorrinMasks &m_masks;
};

} // namespace zk::cad::viewer
