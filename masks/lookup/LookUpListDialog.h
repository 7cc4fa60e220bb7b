#pragma once
// The look-up list dialog of the EXTDB look-ups ("Verknüpfte Datensätze"):
// the rows in a grid, the key column named above it; OK, Enter or a double
// click takes the focused row, "Abbruch" none.

#include "masks/lookup/LookUpList.h"

namespace zk::masks::lookup {

class LookUpListDialog : public LookUpList
{
public:
    int pick(TfrmMaske &mask, QAbstractItemModel &rows, const Request &request) override;
};

} // namespace zk::masks::lookup
