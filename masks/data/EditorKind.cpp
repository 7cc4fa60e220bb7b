/*
 * Picks the editor for a grid column in two steps: a known type number decides alone, and any
 * other number leaves the choice to the field's look-up flag and then its data type.
 */
#include "masks/data/EditorKind.h"

namespace zk::masks {

EditorKind EditorClassForType(const FieldDef &field, int type)
{
    switch (type) {
    case 0: return EditorKind::TextEdit;
    case 1: return EditorKind::MaskEdit;
    case 2: return EditorKind::BlobEdit;
    case 3: return EditorKind::ButtonEdit;
    case 4: return EditorKind::CalcEdit;
    case 5: return EditorKind::CheckBox;
    case 6: return EditorKind::CurrencyEdit;
    case 7: return EditorKind::DateEdit;
    case 8: return EditorKind::SpinEdit;
    case 9:
    case 11: return EditorKind::Image;
    case 10: return EditorKind::HyperLinkEdit;
    case 12: return EditorKind::Memo;
    case 13:
    case 14: return EditorKind::LookupComboBox;
    case 15: return EditorKind::PopupEdit;
    case 16: return EditorKind::ComboBox;
    case 17: return EditorKind::TimeEdit;
    // Numbers outside 0 to 17, such as -1, fall through to the field. 0 is a real choice, the text
    // edit, and can't stand for "not set".
    default: break;
    }
    // Tested before the data type, so a Boolean look-up field gets the combo box and not a check
    // box.
    if (field.lookup)
        return EditorKind::LookupComboBox;
    switch (field.type) {
    case FieldType::Boolean: return EditorKind::CheckBox;
    case FieldType::Currency: return EditorKind::CurrencyEdit;
    case FieldType::Date:
    case FieldType::DateTime: return EditorKind::DateEdit;
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Graphic:
    case FieldType::FormattedMemo:
    case FieldType::TypedBinary: return EditorKind::ButtonEdit;
    case FieldType::Blob: return EditorKind::BlobEdit;
    case FieldType::Memo:
    case FieldType::WideMemo: return EditorKind::Memo;
    // Strings, whole numbers, Float and Bcd end up here, as does Unknown.
    default: return EditorKind::MaskEdit;
    }
}

} // namespace zk::masks
