#pragma once
// Commands 3 and 4 of the mask buttons over the main window's mask windows:
// keys of marked records assigned to a memo of another mask, and the mask of
// a key list opened with exactly the listed records, the user's order table
// filled on the way from the records' side files of order data.

#include "masks/buttons/MaskLinks.h"

#include <QString>
#include <QStringList>

#include <functional>

class MorrinMasks;
class QMdiArea;

namespace zk::masks {

class OrderTable;

class LinkedMasks : public MaskLinks
{
public:
    // `windows`: the main window's frame of mask windows. All must outlive this.
    LinkedMasks(MorrinMasks &masks, QMdiArea &windows, OrderTable &orders);

    // The settings' key of the side file's order number (TCBoostOrderNo);
    // "RMN" unless set.
    void setBoostOrderKey(std::function<QString()> key) { m_boostOrderKey = std::move(key); }
    // Marks the searched columns of the active mask (the search dialog's
    // ChangeBrowserTitel); nothing unless set.
    void setMarkSearchedColumns(std::function<void()> mark) { m_markSearched = std::move(mark); }

    void assign(TfrmMaske &mask, const TMaskBtn &button) override;
    void openLinkedMask(TfrmMaske &mask, const TMaskBtn &button, Qt::KeyboardModifiers modifiers) override;

    // The selection of records whose `keyField` is one of `keys` (and, when
    // `secondField` is set, whose field is one of `secondValues`): "Where (...)".
    // Integer key fields take the keys as numbers, others as quoted literals;
    // a key that is no number for an integer field selects nothing.
    static QString keyCondition(const QString &keyField, bool integerKey, const QStringList &keys,
                                const QString &secondField, bool integerSecond, const QStringList &secondValues);

private:
    // The front-most mask window whose mask file has the file name of `maskFile`.
    TfrmMaske *frontMostWithMaskFile(const QString &maskFile) const;
    TfrmMaske *windowOfTable(const QString &table) const;
    // Writes the head row of the current record and its part rows; false with
    // the message shown when a number of the side file cannot be read.
    bool collect(TfrmMaske &mask, const TMaskBtn &button, QStringList &keys, QStringList &second);

    MorrinMasks &m_masks;
    QMdiArea &m_windows;
    OrderTable &m_orders;
    std::function<QString()> m_boostOrderKey;
    std::function<void()> m_markSearched;
};

} // namespace zk::masks
