#pragma once
// The main window's "CadViewer öffnen": the DWG/DXF viewer on the active mask
// window's record drawing, walking that window's records.

#include <QObject>

class MorrinMasks;

namespace zk::cad::viewer {

class CadViewerCommands : public QObject
{
    Q_OBJECT
public:
    explicit CadViewerCommands(MorrinMasks &masks);

    // Opens the viewer modally for the active mask window; nothing without one.
    void OpenCadViewerClick();

private:
    MorrinMasks &m_masks;
};

} // namespace zk::cad::viewer
