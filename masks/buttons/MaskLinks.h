#pragma once
// Commands 3 and 4 of the mask buttons: records of one mask linked to those
// of another through a memo field that holds a key list (its first line a
// table name, each further line a key).

#include <Qt>

class TfrmMaske;
class TMaskBtn;

namespace zk::masks {

class MaskLinks
{
public:
    virtual ~MaskLinks();

    // Command 3: the keys of the marked records written into the memo
    // `ZuweisFeld` of the current record of the open mask `ZuweisMaske`.
    virtual void assign(TfrmMaske &mask, const TMaskBtn &button) = 0;
    // Command 4: the mask of the listed table opened (or brought forward) with
    // exactly the listed records; the user's order table filled on the way.
    // Ctrl held opens a new window even when one shows the table.
    virtual void openLinkedMask(TfrmMaske &mask, const TMaskBtn &button, Qt::KeyboardModifiers modifiers) = 0;
};

} // namespace zk::masks
