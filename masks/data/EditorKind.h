#pragma once
// The editor kinds of grid columns, by the numbers mask and table settings
// files use for them (`TMorrin.EditorClassForType`).

#include "masks/data/DataSource.h"

namespace zk::masks {

enum class EditorKind {
    TextEdit,
    MaskEdit,
    BlobEdit,
    ButtonEdit,
    CalcEdit,
    CheckBox,
    CurrencyEdit,
    DateEdit,
    SpinEdit,
    Image,
    HyperLinkEdit,
    Memo,
    LookupComboBox,
    PopupEdit,
    ComboBox,
    TimeEdit,
};

// 0 text, 1 mask, 2 blob, 3 button, 4 calculator, 5 check box, 6 currency,
// 7 date, 8 spin, 9 and 11 image, 10 hyperlink, 12 memo, 13 and 14 lookup
// combo box, 15 popup, 16 combo box, 17 time; any other number chooses by
// the field: a look-up field a lookup combo box, otherwise by data type.
EditorKind EditorClassForType(const FieldDef &field, int type);

} // namespace zk::masks
