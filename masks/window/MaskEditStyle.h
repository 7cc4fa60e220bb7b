#pragma once
// The one edit style all data editors of a mask window share (the window's
// cxStyleController): created empty with the window, filled from the
// settings and the mask file's Style section when the table is opened.

#include "masks/definition/MaskDefinition.h"

namespace zk::masks {

struct MaskEditStyle
{
    bool nativeLook = false;
    bool hotTextBold = false; // the editor under the mouse shows its text bold
    StyleSection style;
};

} // namespace zk::masks
