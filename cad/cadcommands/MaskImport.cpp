/*
 * Runs the drawing import for the record shown in a mask window. importDrawing checks that a
 * record and a file name are at hand, fills an ImportEnvironment with paths, template, converter
 * and viewer, and shows TfrmCadImport on it. The window never touches the database itself: it
 * reads and fills the record through MaskImportRecord, an adapter over the mask's data source.
 * After OK the mask refreshes its record state.
 */
#include "cad/cadcommands/MaskImport.h"

#include "cad/cadimport/ImportDlg.h"
#include "masks/data/DataSource.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "platform/drawing/DwgConverter.h"
#include "platform/fs/PathMap.h"
#include "platform/fs/SafeName.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

namespace zk::cadcommands {

namespace {

// The mask's record as the import window reads and fills it.
class MaskImportRecord : public zk::cadimport::ImportRecord
{
public:
    explicit MaskImportRecord(zk::masks::DataSource &data, QWidget *parent) : m_data(data), m_parent(parent) {}

    // Offers just the fields without text as mapping targets, so a field that already holds text
    // is not in the window's list.
    QStringList emptyFields() const override
    {
        QStringList out;
        for (const QString &name : m_data.fieldNames())
            if (m_data.text(name).isEmpty())
                out << name;
        return out;
    }
    bool isInserting() const override { return m_data.state() == zk::masks::DataState::Insert; }
    bool isEditing() const override { return m_data.isEditing(); }
    void setFieldValue(const QString &field, const QString &value) override
    {
        // A refused value warns and returns, so the caller's loop goes on with the next field. The
        // data source's own error text comes first; the general refusal text stands in when there
        // is none.
        if (!m_data.setText(field, value))
            zk::ui::warning(m_parent, m_data.lastError().isEmpty() ? m_data.refusedValueText(field, value)
                                                                   : m_data.lastError());
    }

private:
    // Held by reference, not owned: the data source has to outlive the adapter.
    zk::masks::DataSource &m_data;
    QWidget *m_parent;
};

} // namespace

bool importDrawing(TfrmMaske &mask, const ImportOptions &options)
{
    zk::masks::DataSource *data = mask.MainDataSource();
    if (!data || !data->isOpen()) {
        zk::ui::error(&mask, QStringLiteral("Keine Datenbank aktiv!"));
        return false;
    }
    // A new record takes its number now: the drawing is named after it.
    if (data->state() == zk::masks::DataState::Insert && mask.numbering().due() && !mask.CadNummerVergabe())
        return false;
    // While the record is edited the window has not yet taken its index value over.
    const QString indexField = mask.recordFiles().IndexFeld;
    // Read after CadNummerVergabe, so that a number just given can already be in the field.
    const QString index = data->isEditing() && data->hasField(indexField) ? data->text(indexField)
                                                                          : mask.recordFiles().IndexDatei;
    const QString folder = mask.cadFolder();
    if (folder.isEmpty() || index.isEmpty())
        return false;
    // The index is joined to the folder as plain text below, so a path separator in it would send
    // the copy to another folder.
    if (!zk::fs::isSafeFileNameComponent(index)) {
        zk::ui::error(&mask, QStringLiteral("Der Dateiname \"%1\" des Datensatzes ist ungültig.").arg(index));
        return false;
    }
    const zk::masks::MaskSettings settings = mask.host().settings();
    MaskImportRecord record(*data, &mask);
    zk::cadimport::ImportEnvironment env;
    env.userIni = mask.userIni().path();
    env.backgroundBlack = settings.drawingBackgroundBlack;
    // An entry outside the list leaves templateFile empty; the window then shows no template
    // layers, and no layer mapping can be added.
    const int entry = mask.extensionEntry();
    if (entry >= 0 && entry < settings.extPrograms.size())
        env.templateFile = zk::fs::localPath(settings.extPrograms.at(entry).PrgTemplate.trimmed());
    // The copy goes into the record folder (local, ending in a separator),
    // which a first drawing may have to create.
    QDir().mkpath(folder);
    // Folder "/cad/17/" and index "4711" give "/cad/17/4711"; targetFile adds the extension later.
    env.basePath = folder + index;
    env.dwgWriter = zk::drawing::parseConverterCommand(options.dwgWriterCommand);
    // The environment keeps only a pointer. The record is declared before the dialog and so is
    // destroyed after it.
    env.record = &record;
    env.openViewer = options.openViewer;
    zk::cadimport::TfrmCadImport dialog(env, &mask);
    const bool ok = options.run ? options.run(dialog) : dialog.exec() == QDialog::Accepted;
    if (ok)
        mask.refreshRecordState();
    return ok;
}

} // namespace zk::cadcommands
