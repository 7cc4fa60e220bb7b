/*
 * Searches the list twice, so a window whose caption is the table wins over an earlier one that
 * shares only the mask file; the result is a 0-based index, -1 for an empty list.
 */
#include "core/data/SharedSearchMasks.h"

#include "core/data/RelayMessage.h"

int chooseMaskWindow(const QList<SharedSearchMasks::OpenMask> &masks, const QString &table,
                     const QString &maskFileName)
{
    auto sameFile = [&](const SharedSearchMasks::OpenMask &m) {
        return FileNamePart(m.maskFile).compare(maskFileName, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < masks.size(); ++i) {
        if (masks.at(i).caption.compare(table, Qt::CaseInsensitive) == 0 && sameFile(masks.at(i)))
            return i;
    }
    for (int i = 0; i < masks.size(); ++i) {
        if (sameFile(masks.at(i)))
            return i;
    }
    return -1;
}
