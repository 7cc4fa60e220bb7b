#pragma once
// The last run: the mask windows open when the program ended, kept in
// LastSets.ini of the user folder (section "LastOpen"), and opened again at
// the next start with their tables, searches, records and top rows.

#include "core/MaskHost.h"

#include <QString>

class MorrinMasks;
class TMorrin;

class LastRun : public LastRunHandler
{
public:
    explicit LastRun(MorrinMasks &masks);
    ~LastRun() override;

    // The file in the user folder.
    static QString fileName(const QString &userFolder);

    // Opens the masks of the last run; a mask file that cannot be built ends
    // the restore there (the masks before it stay). The tab to activate, -1
    // for none.
    int restore(TMorrin &frame) override;
    // Writes the open masks, in tab order, to LastSets.ini.
    void save(TMorrin &frame) override;

private:
    MorrinMasks &m_masks;
};
