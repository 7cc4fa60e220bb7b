// Field presets, carried values and calculated fields of a mask window: the
// rules of the table settings' sections AutoFill, Change, Insert, onCALC,
// PageControl_n and the focus field, applied at the moments the dataset
// events of record editing name.
#include "masks/window/MaskDlg.h"

#include "platform/text/Strings.h"
#include "masks/data/CalcFormula.h"
#include "masks/controls/DbComboBox.h"
#include "masks/controls/DbDateEdit.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/controls/DbRichEdit.h"
#include "masks/controls/LookupListField.h"
#include "masks/definition/MaskColor.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskFrame.h"
#include "masks/controls/MaskLook.h"
#include "masks/controls/OfficePager.h"
#include "masks/definition/TableIni.h"
#include "platform/ini/IniFile.h"

#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

using namespace zk::masks;

namespace {

// Applies rules from the table settings to the record being edited, and steers focus and editor
// colours to match. InsertPreparation must run while the data source still shows the old record:
// it collects "name=value" lines in m_files.CopyFieldListe, which CarryValues later writes into
// fields that are still empty. NewRecordRules expands the AutoFill entries and sets
// m_presetsApplied, the flag without which CancelPresets does nothing. EditPresets and
// CalculateFields write through the same data source, but overwrite what a field holds. Without a
// data source none of the rules writes anything.
const QString kError = QStringLiteral("ERROR");

// Compares the meta-object itself, so a subclass with its own meta-object is rejected where
// qobject_cast would accept it. Null gives null.
template<typename T>
T *exactly(QWidget *w)
{
    return w && w->metaObject() == &T::staticMetaObject ? static_cast<T *>(w) : nullptr;
}

// The field editors that show the required-field colour.
DataControl *markedEditor(QWidget *w)
{
    DataControl *c = nullptr;
    if (auto *e = exactly<DbMaskEdit>(w))
        c = e;
    else if (auto *e = exactly<DbDateEdit>(w))
        c = e;
    else if (auto *e = exactly<DbComboBox>(w))
        c = e;
    else if (auto *e = exactly<DbRichEdit>(w))
        c = e;
    // The exact class is not enough: only an editor whose helpContext is 1 counts as marked, and
    // one with another value gives null like a foreign widget.
    return c && c->helpContext == 1 ? c : nullptr;
}

// The field editors that may take the focus of a new record.
DataControl *focusEditor(QWidget *w)
{
    if (auto *e = exactly<DbMaskEdit>(w))
        return e;
    if (auto *e = exactly<DbDateEdit>(w))
        return e;
    if (auto *e = exactly<DbRichEdit>(w))
        return e;
    // LookupListField can take the focus although markedEditor never colours it; helpContext plays
    // no part here.
    if (auto *e = exactly<LookupListField>(w))
        return e;
    if (auto *e = exactly<DbComboBox>(w))
        return e;
    return nullptr;
}

// Zero, false and a string of blanks count as values, so a preset does not replace them; only an
// invalid or null variant or a zero-length string is empty.
bool isEmptyValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

// Searches the whole widget tree below the window on each call, so editors added later are
// included the next time.
void TfrmMaske::colourMarkedEditors(const QColor &color)
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (markedEditor(w))
            applyEditorBackground(w, color);
    }
}

// Puts the plain window colour back on the same editors that InsertPreparation colours.
void TfrmMaske::SetFieldsdefaultColor()
{
    colourMarkedEditors(MaskColor::window().toQColor());
}

// --- insert preparation -----------------------------------------------------------------

void TfrmMaske::InsertPreparation()
{
    colourMarkedEditors(fieldColor());
    ReadFieldProps();
    // Cleared ahead of the early returns, so that lines from an earlier insert cannot reach this
    // record when nothing new is collected.
    m_files.CopyFieldListe.clear();
    if (!m_dataSource || (m_dataSet && m_dataSet->controlsDisabled()))
        return;
    // the values the new record carries over from the one shown now
    if (!TableIni)
        return;
    for (int i = 0; i < m_dataSource->fieldCount(); ++i) {
        const FieldDef &f = m_dataSource->field(i);
        // An AutoInc number belongs to the old record and must not be carried into the new one.
        if (f.type == FieldType::AutoInc)
            continue;
        // The Insert entry is only a switch: any non-empty text turns carrying on, and the text
        // itself is not used. A field City showing Bonn gives the line "City=Bonn".
        if (!TableIni->readString(QStringLiteral("Insert"), f.name).isEmpty())
            m_files.CopyFieldListe << f.name + u'=' + m_dataSource->text(f.name);
    }
}

void TfrmMaske::NewRecordRules()
{
    if (!m_dataSource)
        return;
    // presets of empty fields
    bool presets = false;
    if (TableIni && !reusingRecords()) {
        presets = true;
        for (int i = 0; i < m_dataSource->fieldCount(); ++i) {
            const FieldDef f = m_dataSource->field(i);
            // kError as the default tells a missing key from an empty one: a missing key skips the
            // field, while an empty entry still goes through the macro step.
            const QString raw = TableIni->readString(QStringLiteral("AutoFill"), f.name, kError);
            if (raw == kError)
                continue;
            // Set before the macro is expanded and before the field is tested, so CancelPresets
            // does its work even when the field keeps its own value.
            m_presetsApplied = true;
            const QString v = checkIniMacro(raw, f.name, true);
            // A preset never replaces a value that is already there, and a macro that yields ERROR
            // leaves the field alone.
            if (v == kError || !isEmptyValue(m_dataSource->value(i)) || f.readOnly)
                continue;
            if (f.type == FieldType::Boolean)
                m_dataSource->setValue(f.name, TextToBool(v));
            else
                m_dataSource->setText(f.name, v);
        }
    }
    // the focus field
    QString focusField;
    // InsertFocus counts only when the preset pass ran; while records are reused, or without table
    // settings, the first field is taken instead.
    if (presets && !InsertFocus.isEmpty()) {
        for (int i = 0; i < m_dataSource->fieldCount(); ++i) {
            if (m_dataSource->field(i).name.compare(InsertFocus, Qt::CaseInsensitive) == 0)
                focusField = m_dataSource->field(i).name;
        }
    }
    if (focusField.isEmpty() && m_dataSource->fieldCount() > 0)
        focusField = m_dataSource->field(0).name;
    // the page to show on each pager
    if (TableIni) {
        static const QRegularExpression pagerName(QStringLiteral("^AdvOfficePager(\\d+)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        for (OfficePager *pager : findChildren<OfficePager *>()) {
            const QRegularExpressionMatch m = pagerName.match(pager->objectName());
            if (!m.hasMatch())
                continue;
            // The number in the object name selects the section: AdvOfficePager2 reads
            // PageControl_2.
            const QString section = QStringLiteral("PageControl_") + m.captured(1);
            QString page = replaceField(TableIni->readString(section, QStringLiteral("PAGE"))).toUpper();
            // SEITE is read only when PAGE gives an empty text after field replacement.
            if (page.isEmpty())
                page = replaceField(TableIni->readString(section, QStringLiteral("SEITE"))).toUpper();
            if (page.isEmpty())
                continue;
            for (int i = 0; i < pager->count(); ++i) {
                // Tab texts are compared without the mnemonic mark and in upper case, so a tab
                // "&Details" matches the setting "details". Without a match the pager stays on its
                // page.
                if (pager->tabText(i).remove(u'&').toUpper() == page) {
                    pager->setCurrentIndex(i);
                    break;
                }
            }
        }
    }
    // the editor of the focus field
    if (QWidget *w = editorOfField(focusField))
        w->setFocus(Qt::OtherFocusReason);
}

// Returns the first enabled editor bound to the field that accepts focus; a disabled one is passed
// over in favour of a later editor of the same field. Visibility is not tested, which is why
// focusControl opens the pages first.
QWidget *TfrmMaske::editorOfField(const QString &field) const
{
    if (field.isEmpty())
        return nullptr;
    for (QWidget *w : findChildren<QWidget *>()) {
        DataControl *c = focusEditor(w);
        if (c && c->dataField().compare(field, Qt::CaseInsensitive) == 0 && w->isEnabled()
            && w->focusPolicy() != Qt::NoFocus)
            return w;
    }
    return nullptr;
}

// Returns false for null or for a widget outside this window, which also covers a field for which
// focusField finds no editor.
bool TfrmMaske::focusControl(QWidget *control)
{
    if (!control || !isAncestorOf(control))
        return false;
    // Every page on the way up is shown first: a field on another page of a
    // pager, and the form scrolled to it when the window is small.
    for (QWidget *w = control; w && w != this; w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        auto *stack = qobject_cast<QStackedWidget *>(parent);
        if (!stack)
            continue;
        // A QTabWidget keeps its pages in an inner stack. Switching through the tab widget moves
        // the tab bar along with the page; a bare stack is switched directly.
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    for (QWidget *w = control->parentWidget(); w && w != this; w = w->parentWidget()) {
        // Only the nearest scroll area is moved, and only after the pages are open.
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(control);
            break;
        }
    }
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TfrmMaske::focusField(const QString &field)
{
    return focusControl(editorOfField(field));
}

// (after the record folder is set up) the carried values fill empty fields.
void TfrmMaske::CarryValues()
{
    if (!m_dataSource || (m_dataSet && m_dataSet->controlsDisabled()))
        return;
    for (const QString &line : std::as_const(m_files.CopyFieldListe)) {
        // Splits at the first equals sign, so a value may contain more of them: "Note=a=b" writes
        // "a=b" to Note.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        // The emptiness test keeps anything the new record already holds.
        if (m_dataSource->hasField(name) && m_dataSource->text(name).isEmpty())
            m_dataSource->setText(name, line.mid(eq + 1));
    }
}

void TfrmMaske::EditPresets()
{
    if (!TableIni || !m_dataSource)
        return;
    for (int i = 0; i < m_dataSource->fieldCount(); ++i) {
        const FieldDef f = m_dataSource->field(i);
        const QString raw = TableIni->readString(QStringLiteral("Change"), f.name, kError);
        if (raw == kError)
            continue;
        const QString v = checkIniMacro(raw, f.name, true);
        // Unlike AutoFill, a Change entry overwrites an existing value, and an empty result clears
        // the field.
        if (v != kError && !f.readOnly)
            m_dataSource->setText(f.name, v);
    }
}

void TfrmMaske::CancelPresets()
{
    if (!m_presetsApplied || !TableIni)
        return;
    // Reset before the loop, so a second call without new presets does nothing.
    m_presetsApplied = false;
    // Goes through all AutoFill keys, including those whose field was not filled, and hands over
    // the raw setting rather than its expanded value.
    for (const QString &key : TableIni->readSection(QStringLiteral("AutoFill")))
        m_host.cancelIniMacro(TableIni->readString(QStringLiteral("AutoFill"), key));
}

// --- calculated fields ------------------------------------------------------------------------

void TfrmMaske::CalculateFields()
{
    if (!TableIni || !m_dataSource || !TableIni->sectionExists(QStringLiteral("onCALC")))
        return;
    const TableSettings settings(*TableIni);
    const int decimals = settings.roundDigits();
    const QList<QPair<QString, QString>> formulas = settings.formulas();
    // Looks up one operand while a formula is evaluated. It reads the data source live, so results
    // written earlier in the same pass are seen.
    const FormulaValue value = [this](const QString &reference, QString *error) -> std::optional<double> {
        const qsizetype colon = reference.indexOf(u':');
        QString text;
        // "A:B" reads field B of the related record A; a missing record or field ends as empty
        // text and so as the "hat keinen Wert" error below.
        if (colon >= 0) {
            const FieldSource *related = relatedRecord(reference.left(colon));
            text = related ? related->fieldText(reference.mid(colon + 1)).value_or(QString()) : QString();
        } else {
            const int i = m_dataSource->fieldIndex(reference);
            if (i < 0) {
                *error = QStringLiteral("Feld %1 nicht gefunden").arg(reference);
                return std::nullopt;
            }
            const QVariant v = m_dataSource->value(i);
            switch (m_dataSource->field(i).type) {
            case FieldType::Integer:
            case FieldType::LargeInt:
            case FieldType::AutoInc:
            case FieldType::Float:
            case FieldType::Currency:
            case FieldType::Bcd:
                // Numeric fields skip the text conversion. An empty one leaves text empty and
                // becomes an error, not zero.
                if (!isEmptyValue(v))
                    return v.toDouble();
                break;
            default:
                text = m_dataSource->text(reference);
                break;
            }
        }
        if (text.trimmed().isEmpty()) {
            *error = QStringLiteral("Feld %1 hat keinen Wert").arg(reference);
            return std::nullopt;
        }
        const std::optional<double> n = numberOfText(text);
        if (!n)
            *error = QStringLiteral("Feld %1 enthält keine Zahl: %2").arg(reference, text);
        return n;
    };
    // In field order; each formula sees what the formulas before it wrote.
    for (int i = 0; i < m_dataSource->fieldCount(); ++i) {
        const QString name = m_dataSource->field(i).name;
        for (const auto &[field, formula] : formulas) {
            if (field.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const FormulaResult r = calculateFormula(formula, value);
            if (r.value) {
                // For a read-only field the formula is still evaluated, so its errors can show,
                // but the result is dropped.
                if (!m_dataSource->field(i).readOnly)
                    m_dataSource->setText(name, formatCalculated(*r.value, decimals));
            } else if (frame().isActive(*this)) {
                frame().showCalculationError(name + QStringLiteral(": ") + r.error);
            }
            // Only the first formula for a field counts; a second entry for the same name is
            // ignored.
            break;
        }
    }
}
