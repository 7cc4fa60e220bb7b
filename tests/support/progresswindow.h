#pragma once
// The progress window of the run going on, found as the user sees it: among the
// open windows. Null when no run has one alive.

#include "core/widgets/StatusDlg.h"

#include <QApplication>

namespace zk::test {

inline TfrmStatus *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *status = qobject_cast<TfrmStatus *>(w))
            return status;
    }
    return nullptr;
}

} // namespace zk::test
