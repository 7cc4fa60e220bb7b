// Field entry and defaults: the handlers the field controls of a mask report
// to. Entering a field colours it and records it as the focused field;
// leaving it takes the colour back (a required field of a record being
// inserted keeps it); Enter moves on and, while a record is edited, fills the
// field from a text macro or from its default in the table settings; a
// double click opens the calendar, an address shown in the field, or the
// field's look-up; a check box fills empty fields with its presets.
#include "masks/window/MaskDlg.h"

#include "masks/controls/DbCheckBox.h"
#include "masks/controls/DbComboBox.h"
#include "masks/controls/DbDateEdit.h"
#include "masks/controls/DbLabel.h"
#include "masks/controls/DbMaskEdit.h"
#include "masks/controls/DbRichEdit.h"
#include "masks/controls/LookupListField.h"
#include "masks/definition/MaskColor.h"
#include "masks/controls/MaskLook.h"
#include "platform/ini/IniFile.h"
#include "platform/shell/Desktop.h"
#include "platform/text/Strings.h"

#include <QRegularExpression>
#include <QUrl>

using namespace zk::masks;

namespace {

// The kind of a control is tested exactly: a derived kind is not handled.
template<typename T>
T *exactly(QWidget *w)
{
    return w && w->metaObject() == &T::staticMetaObject ? static_cast<T *>(w) : nullptr;
}

DataControl *enteredEditor(QWidget *w)
{
    if (auto *e = exactly<DbMaskEdit>(w))
        return e;
    if (auto *e = exactly<DbDateEdit>(w))
        return e;
    if (auto *e = exactly<DbComboBox>(w))
        return e;
    if (auto *e = exactly<DbRichEdit>(w))
        return e;
    if (auto *e = exactly<LookupListField>(w))
        return e;
    return nullptr;
}


} // namespace

void TfrmMaske::FeldonEnter(QWidget *editor)
{
    DataControl *e = enteredEditor(editor);
    if (!e)
        return;
    applyEditorBackground(editor, fieldColor());
    FocusedField = e->dataField();
}

void TfrmMaske::FeldonExit(QWidget *editor)
{
    DataControl *e = enteredEditor(editor);
    if (!e)
        return;
    const bool inserting = m_dataSource && m_dataSource->state() == zk::masks::DataState::Insert;
    applyEditorBackground(editor, inserting && e->helpContext == 1 ? fieldColor() : MaskColor::window().toQColor());
}

bool TfrmMaske::FeldKeyDown(QWidget *editor, int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    const auto moveOn = [this] { focusNextChild(); };
    if (!m_dataSource || !m_dataSource->isEditing()) {
        moveOn();
        return true;
    }
    QPointer<QWidget> guard(editor);
    const auto tableValue = [this](const QString &section, const QString &field, const QString &def) {
        return TableIni ? TableIni->readString(section, field, def) : def;
    };

    if (auto *edit = exactly<DbMaskEdit>(editor)) {
        const QString field = edit->dataField();
        QString t = edit->valueText().trimmed();
        FeldLookUp(editor);
        if (!guard)
            return true;
        if (const auto macro = m_host.checkForMacro(t)) {
            t = *macro;
            m_dataSource->setText(field, t);
        }
        const QString d = tableValue(QStringLiteral("DEFAULT"), field, QString());
        if (d.contains(u'<')) {
            m_dataSource->setText(field, replaceField(d));
        } else if (t.isEmpty()) {
            const QString v =
                checkIniMacro(tableValue(QStringLiteral("DEFAULT"), field, QStringLiteral("ERROR")), field, true);
            if (v != QLatin1String("ERROR"))
                m_dataSource->setText(field, v);
            if (v.isEmpty() || v.contains(u'<')) {
                if (const auto again = checkForEnter(field, QStringLiteral("Default")))
                    m_dataSource->setText(field, *again);
            }
        }
    } else if (exactly<DbComboBox>(editor) || exactly<DbDateEdit>(editor)) {
        auto *control = dynamic_cast<DataControl *>(editor);
        const QString field = control->dataField();
        const QString t = (exactly<DbComboBox>(editor) ? exactly<DbComboBox>(editor)->currentText()
                                                        : exactly<DbDateEdit>(editor)->text())
                              .trimmed();
        if (const auto macro = m_host.checkForMacro(t)) {
            m_dataSource->setText(field, *macro);
        } else if (t.isEmpty()) {
            if (const auto v = checkForEnter(field, QStringLiteral("Default")))
                m_dataSource->setText(field, *v);
        }
    }
    if (guard)
        moveOn();
    return true;
}

void TfrmMaske::FeldDblClick(QWidget *control)
{
    if (auto *date = exactly<DbDateEdit>(control)) {
        date->dropDown();
        return;
    }
    QString t;
    if (auto *edit = exactly<DbMaskEdit>(control))
        t = edit->text();
    else if (auto *label = exactly<DbLabel>(control))
        t = label->text();
    else
        return;
    if ((t.contains(u'@') && t.contains(u'.')) || t.contains(QLatin1String("WWW."), Qt::CaseInsensitive)) {
        // Only http, https and mailto addresses are ever handed on.
        const QString address = zk::shell::UrlToOpen(t).value_or(QString());
        if (!address.isEmpty())
            m_host.openUrl(address);
        return;
    }
    FeldLookUp(control);
}

void TfrmMaske::CheckBoxClick(QWidget *checkBox)
{
    if (!m_host.checkForAccess(m_table.Tabelle, 3))
        return;
    if (!checkBox || !m_dataSource || !TableIni)
        return;
    const QString section = checkBox->objectName();
    if (section.isEmpty() || !TableIni->sectionExists(section))
        return;
    if (DatensatzWiederVerwendung && DatensatzWiederVerwendung->data().toInt() == 1)
        return;
    for (int i = 0; i < m_dataSource->fieldCount(); ++i) {
        const FieldDef f = m_dataSource->field(i);
        QString v = checkIniMacro(TableIni->readString(section, f.name, QStringLiteral("ERROR")), f.name, true);
        if (v.contains(u'<'))
            v = replaceField(v);
        if (v == QLatin1String("ERROR") || !m_dataSource->isNull(f.name) || f.readOnly)
            continue;
        if (f.type == FieldType::Boolean)
            m_dataSource->setValue(f.name, TextToBool(v));
        else
            m_dataSource->setText(f.name, v);
    }
}

// The look-ups of fields (the table settings' LookUp section) are the
// look-up room's, handed in when the window is wired.
void TfrmMaske::FeldLookUp(QWidget *control)
{
    if (m_lookUp)
        m_lookUp(*this, control);
}
