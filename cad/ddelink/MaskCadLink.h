#pragma once
// The CAD link of the mask windows: each window keeps one DDE conversation
// with the program configured for its extension (`DDEVerbinden`, the window's
// `CallDDE`), brings that program's window forward (`ChangeWindow`) and
// writes the hand-over file of its record (`WriteCADFile`). The masks reach
// it through zk::masks::CadLink.

#include "masks/buttons/CadLink.h"

#include <functional>
#include <memory>

namespace zk::masks {
class OrderTable;
}

namespace zk::cad {

class HandOverWriter;

class MaskCadLink : public zk::masks::CadLink
{
public:
    explicit MaskCadLink(zk::masks::OrderTable &orders);
    ~MaskCadLink() override;

    // Top-level windows by title (the window finder unless set): whether one
    // exists, and bringing it forward (false when there is none).
    void setWindowFinder(std::function<bool(const QString &title)> exists,
                         std::function<bool(const QString &title)> bringForward);
    // Shows the main program minimised (nothing unless set).
    void setMinimizeApplication(std::function<void()> minimize) { m_minimize = std::move(minimize); }

    bool WriteCADFile(TfrmMaske &mask, const QString &userProperties, const QString &fileName) override;
    void DDEVerbinden(TfrmMaske &mask, const QString &service, const QString &topic, const QString &item,
                      bool sendEsc) override;
    void closeLink(TfrmMaske &mask) override;
    void ChangeWindow(TfrmMaske &mask, int extensionIndex) override;

    // The title of the program window found last for the mask; empty when none.
    static QString rememberedWindow(const TfrmMaske &mask);

private:
    std::unique_ptr<HandOverWriter> m_writer;
    std::function<bool(const QString &)> m_exists;
    std::function<bool(const QString &)> m_bringForward;
    std::function<void()> m_minimize;
};

} // namespace zk::cad
