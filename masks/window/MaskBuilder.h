#pragma once
// The mask builder: turns a mask definition file into a mask window. It
// checks the file and the table, has the main window create and show the
// window (which opens its table), then creates the window's controls section
// by section in a fixed order, sets up the viewer area, the file tab set,
// the record grid and the tab order, and records the field properties the
// window restores whenever it opens its table again.
//
// Generated components are named so that other code finds them: pagers and
// pages "AdvOfficePager"/"AdvOfficePage" with the first free number, panels,
// labels, data labels, bevels and buttons "Panel", "Label", "DBLabel",
// "Bevel", "Button" with the section number, fields "Feld", "CFeld", "Memo",
// "CheckBox" and "DBRadioGroup_" with the section number; names are unique
// within one window, so a second window of the same file counts from 1 again.
//
// The build never stops on a bad value: a colour that is no colour takes the
// key's default, and a control whose name another component of the window
// already bears is left out. Closing the window while it is being built ends
// the build; the busy flag is cleared on every way out.

#include "masks/definition/DbmFile.h"
#include "masks/definition/MaskDefinition.h"
#include "masks/window/MaskServices.h"

#include <QPointer>
#include <QString>

class QObject;
class QWidget;
class TfrmMaske;

namespace zk::ini {
class IniFile;
}

namespace zk::masks {

class LookupListField;

class MaskBuilder
{
public:
    explicit MaskBuilder(MaskServices &host);

    // The main window's current mask file, set before a window is created.
    QString Dbm;

    // Builds one mask window. Messages for a missing file or table go to the
    // user; the result is the new window, or nullptr when none was built (or
    // it was closed again because its table did not open).
    TfrmMaske *CreateMDIChild(const QString &maskFile, const QString &tabCaption);

    // The window being built (the active mask window of the build).
    TfrmMaske *activeMask() const { return m_mask; }

    // Names the control after its class (without the class name's first
    // letter) and the first number that no component of the window bears;
    // false for no control, a control whose own name is still free, or when
    // all 32768 numbers are taken.
    bool AutoName(QObject *control);
    // The windowed control of that name, else the mask window itself.
    QWidget *FindMaskParent(const QString &name) const;
    static zk::ini::FontStyle StrToFontStyle(const QString &text);

private:
    bool building() const;
    // Resolves the parent, sets it and the geometry.
    QWidget *place(QWidget *control, const QString &parentName, const MaskGeometry &geometry);
    // Names the control; false (and the control deleted) when the name is taken.
    bool name(QWidget *&control, const QString &componentName);
    // A new field control of class C for the section's field, placed and named
    // with the prefix and the section number; null when the table lacks the
    // field or the name is taken (nothing is left behind then).
    template<class C, class Section>
    C *newFieldControl(const Section &s, const QString &prefix);
    template<class Edit, class Extra>
    void setUpFieldSection(Edit *edit, const FieldSection &s, Extra typeSpecific);
    // Shows the control and lays out its parent; windowed controls join the
    // tab order of their parent.
    void finish(QWidget *control, bool graphic = false);
    void stackGraphicControls();

    void CreatePageControl(const PageControlSection &s);
    void CreatePage(const PageSection &s);
    void CreateMaskPanel(const PanelSection &s);
    void CreateMaskLabel(const LabelSection &s);
    void CreateMaskDBLabel(const DBLabelSection &s);
    void CreateMaskField(const FieldSection &s);
    void CreateMaskDateField(const FieldSection &s);
    void CreateMaskComboField(const CFieldSection &s);
    void CreateMaskLookupField(const LFieldSection &s);
    // The two kinds' drop-downs and queries, for the field of section `s`
    // over `table` with its settings file at `path`.
    void buildPickList(LookupListField *field, const LFieldSection &s, const QString &table, const QString &path,
                       const zk::ini::IniFile &ini);
    void buildLookupPopup(LookupListField *field, const LFieldSection &s, const QString &table, const QString &path,
                          const zk::ini::IniFile &ini);
    // "Fehler beim erzeugen von der Komponent ...": the field's query could not be opened.
    void lookupQueryFailed(const QWidget *field, const QString &boundField, const QString &table, const QString &path);
    void CreateMaskMemo(const MemoSection &s);
    void CreateMaskDBBrowser(const DBBrowserSection &s);
    void CreateMaskStringGrid(const StringGridSection &s);
    void CreateMaskCheckBox(const CheckBoxSection &s);
    void CreateMaskButton(const ButtonSection &s);
    void CreateMaskRadioGroup(const RadioGroupSection &s);
    void CreateMaskBevel(const BevelSection &s);
    void CreateMaskShape(const ShapeSection &s);
    void CreateMaskImage(const ImageSection &s);
    // False when the build must stop (a tree list without its index field).
    bool CreateMaskTreeList(const DBTreeListSection &s);
    void buildViewer(const MaskDefinition &d);
    void buildRecordGrid(const BrowserSection &s);
    void applySort(const QList<SortEntry> &sort);
    void fillTempField();
    QStringList pullDownEntries(const CFieldSection &s) const;

    MaskServices &m_host;
    QPointer<TfrmMaske> m_mask;
    DbmFile m_file;
    MaskSettings m_settings;
    BrowserSection m_gridFonts;
};

} // namespace zk::masks
