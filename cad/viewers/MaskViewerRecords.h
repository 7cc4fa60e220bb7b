#pragma once
// ViewerRecords over a mask window: its cached dataset, index field, record
// folder and record grid. The refresh after the viewer moved the record is
// the main window's; the program passes it in.

#include "cad/viewers/ViewerRecords.h"

#include <functional>

class TfrmMaske;

namespace zk::viewers {

class MaskViewerRecords final : public ViewerRecords
{
public:
    MaskViewerRecords(TfrmMaske &mask, std::function<void()> refresh);

    QString indexField() const override;
    int recordCount() const override;
    bool first() override;
    bool next() override;
    bool prior() override;
    bool atEnd() const override;
    bool atStart() const override;
    QString indexValue() const override;
    qint64 key() const override;
    QString recordFolder() override;
    bool locate(qint64 key) override;
    void clearMarking() override;
    void markCurrentRow() override;
    void disableControls() override;
    void enableControls() override;
    void refreshMask() override;

private:
    TfrmMaske &m_mask;
    std::function<void()> m_refresh;
};

} // namespace zk::viewers
