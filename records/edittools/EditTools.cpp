/*
 * Connects three main-window commands to writes on the marked records of the active mask. Each
 * command has to pass checkOpenAndRight, then either opens a dialog whose confirmation calls a run
 * method or, for the recalculation, starts working at once. User text and formula results become
 * typed values before anything is written; keys and stored values come from selectedRecords or
 * selectedKeys, and updateKeys or updateRows do the writing. Batch edit and replace end in finish,
 * which reloads the mask and reports the outcome. The recalculation reports by itself and reloads
 * only when rows were written, found locked or the write failed.
 */
#include "records/edittools/EditTools.h"

#include "core/context/AppContext.h"
#include "core/context/Busy.h"
#include "core/mainwindow/Morrin.h"
#include "core/rights/Rights.h"
#include "masks/data/CalcFormula.h"
#include "masks/data/MaskDataSet.h"
#include "masks/definition/TableIni.h"
#include "masks/window/MaskDlg.h"
#include "masks/window/MaskFrame.h"
#include "masks/wiring/MorrinMasks.h"
#include "records/edittools/EditAllDlg.h"
#include "records/edittools/RecordUpdate.h"
#include "records/edittools/ReplaceDlg.h"
#include "records/profiles/ProfileDlg.h"

#include <platform/db/Connection.h>
#include <platform/db/RecordSet.h>
#include <platform/ini/IniFile.h>
#include <platform/ui/Dialogs.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>

#include <cmath>

namespace zk::edittools {

namespace {

const QString NoRightText = QStringLiteral(
    "Sie haben für die Option keine Berechtigung. Kontaktieren Sie Ihren Systemadministrator!");
const QString DoneText = QStringLiteral("Update abgeschlossen");
constexpr int RightChange = 3;

// The wait cursor for the life of the object.
class WaitCursor
{
public:
    // Override cursors form a stack in Qt, so the push here needs exactly one pop. The destructor
    // does it on the early returns of the run methods too. A copy would pop twice, which is why
    // copying is deleted.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// The field of the record grid's focused column; empty when none.
QString focusedField(TfrmMaske &mask)
{
    QTableView *view = mask.recordGrid();
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    if (!view || !set)
        return {};
    // With no focused cell currentIndex() is invalid and gives column -1, which ends in the empty
    // name. The grid column serves directly as the field index, so the grid's columns have to stay
    // in field order.
    const int column = view->currentIndex().column();
    zk::db::RecordSet &records = set->records();
    return column >= 0 && column < records.fieldCount() ? records.field(column).name : QString();
}

QString displayText(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? QString() : value.toString();
}

// A formula's result as a value of its field: rounded to the configured
// decimals, a whole number for integer fields, the German text for text
// fields; nullopt when the field cannot take it.
std::optional<QVariant> calculatedValue(const zk::db::FieldInfo &field, double value, int decimals)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // With 2 decimals the scale is 100, so 1.239 becomes 123.9, rounds to 124 and gives 1.24.
    // Negative decimals mean no rounding; the value passes through unchanged.
    const double scale = decimals >= 0 ? std::pow(10.0, decimals) : 0;
    const double rounded = decimals >= 0 ? std::round(value * scale) / scale : value;
    switch (field.type.kind) {
    case zk::db::ColumnKind::String:
    case zk::db::ColumnKind::Memo: {
        // Text fields start from the unrounded value because formatCalculated receives the
        // decimals itself. A text longer than the field is refused, not cut; a length of 0 sets no
        // limit.
        const QString text = zk::masks::formatCalculated(value, decimals);
        if (field.type.length > 0 && text.size() > field.type.length)
            return std::nullopt;
        return QVariant(text);
    }
    case zk::db::ColumnKind::Float:
    case zk::db::ColumnKind::Decimal:
        return QVariant(rounded);
    case zk::db::ColumnKind::Byte:
    case zk::db::ColumnKind::SmallInt:
    case zk::db::ColumnKind::Word:
    case zk::db::ColumnKind::Integer:
    case zk::db::ColumnKind::LargeInt: {
        // The test runs on the rounded value: with 0 decimals 2.4 has become 2 and is accepted,
        // with 1 decimal it stays 2.4 and is refused. The 1e-9 margin lets through results that
        // miss a whole number by binary rounding.
        if (std::fabs(rounded - std::round(rounded)) > 1e-9)
            return std::nullopt;
        QString why;
        // typedValue applies the range of the integer type, so 300 for a Byte field comes back as
        // nullopt. Its message is dropped because the caller reports its own.
        return typedValue(field, QString::number(qlonglong(std::llround(rounded))), &why);
    }
    default:
        return std::nullopt;
    }
}

} // namespace

// Shared end of runAssignments and runReplace. Skipped locked records do not count as a failure:
// their keys are added to the success message and the result is still true.
bool EditTools::finish(TfrmMaske &mask, const UpdateOutcome &outcome)
{
    // The mask shows what is in the table now, also after a failure.
    mask.dxBarReloadClick();
    if (!outcome.ok()) {
        zk::ui::error(&m_main, QStringLiteral("Die Datensätze wurden nicht geändert:\n") + outcome.error);
        return false;
    }
    const QString locked = lockedText(outcome.locked);
    zk::ui::information(&m_main, locked.isEmpty() ? DoneText : DoneText + QLatin1Char('\n') + locked);
    return true;
}

EditTools::EditTools(TMorrin &main, MorrinMasks &masks) : m_main(main), m_masks(masks)
{
    auto serve = [this](const char *name, void (EditTools::*slot)()) {
        // The handler is registered outside the assertion, because Q_ASSERT_X does not evaluate
        // its condition in builds without assertions. The assertion then catches a command name
        // the main window does not know.
        const bool known = m_main.setCommandHandler(QLatin1String(name), [this, slot](QAction *) { (this->*slot)(); });
        Q_ASSERT_X(known, "EditTools", name);
    };
    serve("EditAllValues1", &EditTools::EditAllValues1Execute);
    serve("dxBarButton_ReplaceAll", &EditTools::dxBarButton_ReplaceAllClick);
    serve("dxBarCalc", &EditTools::dxBarCalcClick);
}

// Gate of the three commands, asked in this order: a mask, an open data set, the right to change
// the mask's table. A missing mask ends silently, the other two with a message. After true the
// callers use nxCachedDataSet() without checking it again.
bool EditTools::checkOpenAndRight(TfrmMaske *mask, const QString &noDatabaseText)
{
    if (!mask)
        return false;
    zk::masks::MaskDataSet *set = mask->nxCachedDataSet();
    if (!set || !set->isOpen()) {
        zk::ui::error(&m_main, noDatabaseText);
        return false;
    }
    if (!m_main.Rights.CheckForAccess(mask->tableName(), RightChange)) {
        zk::ui::warning(&m_main, NoRightText);
        return false;
    }
    return true;
}

void EditTools::profiles(QListWidget &lines)
{
    const zk::masks::MaskSettings settings = m_masks.settings();
    zk::profiles::TfrmProfile dialog(settings.userFolder, settings.databaseUser, &m_main);
    dialog.fProfil = QStringLiteral("_profile.ini");
    dialog.fListbox = &lines;
    dialog.exec();
}

// --- batch edit ----------------------------------------------------------------------------

void EditTools::EditAllValues1Execute()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!checkOpenAndRight(mask, QStringLiteral("Keine Datenbank aktiv.")))
        return;
    // Without a search the mask is not narrowed down, so this run is left to administrators; they
    // still get the dialog's warning through setWarnAllRecords below.
    if (!mask->hasSearch() && !m_main.Rights.Admin) {
        zk::ui::information(&m_main, QStringLiteral("Ändern von allen Datensätze ist nur vom Administrator möglich!"));
        return;
    }
    zk::db::RecordSet &records = mask->nxCachedDataSet()->records();
    const QStringList counters = mask->numbering().ZaehlerFelder;
    QTableView *view = mask->recordGrid();
    QList<EditField> fields;
    for (int i = 0; i < records.fieldCount(); ++i) {
        const zk::db::FieldInfo &f = records.field(i);
        if (f.name.toUpper() == QLatin1String("ZKID") || counters.contains(f.name, Qt::CaseInsensitive))
            continue;
        QString caption = f.name;
        if (view && view->model() && i < view->model()->columnCount())
            caption = view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        // recId counts from 1 while the loop counts from 0. The grid caption is taken by the same
        // index, with the field name standing in when the model has no such column.
        fields.append({i + 1, f.name, caption, f.type.kind, displayText(records.value(i))});
    }
    const QList<int> marked = mask->selectedRows();
    if (marked.isEmpty()) {
        zk::ui::information(&m_main, QStringLiteral("Keine Datensätze markiert! Funktion wird abgebrochen.\n"
                                                    "Bitte markieren Sie im Browser mindestens einen Datensatz!"));
        return;
    }
    TfrmEditAll dialog(fields, focusedField(*mask), &m_main);
    dialog.setRecordCount(int(marked.size()));
    dialog.setWarnAllRecords(!mask->hasSearch());
    // The dialog's callbacks hold the mask through a QPointer, which turns null if the mask is
    // destroyed while the dialog is open. The run then returns false and the lookup of the default
    // value gives an empty text.
    QPointer<TfrmMaske> alive(mask);
    dialog.setRunHandler([this, alive](const QStringList &lines) { return alive && runAssignments(*alive, lines); });
    dialog.setProfileHandler([this](QListWidget &lines) { profiles(lines); });
    dialog.setEnterHandlers([this](QString &text) { return m_main.macros().Checkformacro(text, Qt::Key_Return); },
                            [alive](const QString &field) {
                                const zk::ini::IniFile *ini = alive ? alive->tableSettings() : nullptr;
                                return ini ? ini->readString(QStringLiteral("Default"), field, QString()) : QString();
                            });
    if (m_runEditAll)
        m_runEditAll(dialog);
    else
        dialog.exec();
}

bool EditTools::runAssignments(TfrmMaske &mask, const QStringList &lines)
{
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    if (!set || !set->isOpen())
        return false;
    WaitCursor wait;
    zk::db::RecordSet &records = set->records();
    // Every value is checked against its field before anything is sent.
    FieldValues values;
    for (const QString &line : lines) {
        // The first equals sign separates name and value, so Text=a=b sets Text to a=b. A line
        // without one counts as a name with an empty value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = line.left(eq < 0 ? line.size() : eq).trimmed();
        const int index = records.fieldIndex(name);
        if (index < 0) {
            zk::ui::error(&m_main, QStringLiteral("Funktion abgebrochen! Feld \"%1\" in Tabelle nicht gefunden.").arg(name));
            return false;
        }
        const QString text = mask.checkIniMacro(eq < 0 ? QString() : line.mid(eq + 1), name, false);
        // Messages name the field as the user wrote it, not as the engine folds it.
        zk::db::FieldInfo field = records.field(index);
        field.name = name;
        QString error;
        // For fields other than String and Memo a blank text yields an optional that holds a null
        // QVariant. The test below therefore stops bad input but still lets a field be cleared.
        const std::optional<QVariant> value = typedValue(field, text, &error);
        if (!value) {
            zk::ui::error(&m_main, error);
            return false;
        }
        // The statement gets the record set's own spelling, because the name is quoted there; the
        // spelling from the line was needed for the messages only.
        values.append({records.field(index).name, *value});
    }
    QString error;
    const std::optional<QList<qint64>> keys = selectedKeys(records, mask.selectedRows(), &error);
    if (!keys) {
        zk::ui::error(&m_main, error);
        return false;
    }
    return finish(mask, updateKeys(records.connection(), mask.tableName(), *keys, values));
}

// --- replace -------------------------------------------------------------------------------

void EditTools::dxBarButton_ReplaceAllClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    if (!checkOpenAndRight(mask, QStringLiteral("Keine Datenbank aktiv!")))
        return;
    const QString field = focusedField(*mask);
    if (field.isEmpty())
        return;
    zk::db::RecordSet &records = mask->nxCachedDataSet()->records();
    TfrmReplace dialog(field, displayText(records.value(field)), &m_main);
    QPointer<TfrmMaske> alive(mask);
    connect(dialog.OkBtn, &QPushButton::clicked, &dialog, [&] {
        if (alive)
            runReplace(*alive, dialog.AReplaceField, dialog.edSearch->text(), dialog.edReplace->text());
    });
    if (m_runReplace)
        m_runReplace(dialog);
    else
        dialog.exec();
}

bool EditTools::runReplace(TfrmMaske &mask, const QString &field, const QString &search, const QString &replacement)
{
    zk::masks::MaskDataSet *set = mask.nxCachedDataSet();
    if (!set || !set->isOpen())
        return false;
    WaitCursor wait;
    zk::db::RecordSet &records = set->records();
    const int index = records.fieldIndex(field);
    if (index < 0)
        return false;
    QString error;
    const auto marked = selectedRecords(records, mask.selectedRows(), {field}, &error);
    if (!marked) {
        zk::ui::error(&m_main, error);
        return false;
    }
    // Only rows whose value changes are written, from the stored value.
    QList<RowUpdate> rows;
    for (const auto &[key, values] : *marked) {
        const QString before = displayText(values.value(0));
        const QString after = replacedText(before, search, replacement);
        if (after == before)
            continue;
        // A result that does not fit the field stops the whole replace. Nothing has been sent by
        // then, because the rows go to updateRows after the loop.
        const std::optional<QVariant> value = typedValue(records.field(index), after, &error);
        if (!value) {
            zk::ui::error(&m_main, error);
            return false;
        }
        rows.append({key, {{records.field(index).name, *value}}});
    }
    return finish(mask, updateRows(records.connection(), mask.tableName(), rows));
}

// --- recalculation ------------------------------------------------------------------------

void EditTools::dxBarCalcClick()
{
    TfrmMaske *mask = m_masks.activeMask();
    const zk::ini::IniFile *ini = mask ? mask->tableSettings() : nullptr;
    if (!ini || !ini->sectionExists(QStringLiteral("onCALC")))
        return;
    if (!checkOpenAndRight(mask, QStringLiteral("Keine Datenbank aktiv!")))
        return;
    // The preview is off during the calculation, and the guard puts the earlier state back on each
    // return below, including the one without formulas. It goes through the QPointer in case the
    // mask is gone by then.
    const bool preview = mask->hasPreview();
    mask->setPreview(false);
    QPointer<TfrmMaske> alive(mask);
    const auto restore = qScopeGuard([&] {
        if (alive)
            alive->setPreview(preview);
    });
    BusyGuard busy(m_main.context().busy);
    WaitCursor wait;
    zk::db::RecordSet &records = mask->nxCachedDataSet()->records();
    const zk::masks::TableSettings settings(*ini);
    const int decimals = settings.roundDigits();
    // The formulas in field order, each seeing what the ones before it wrote.
    QList<QPair<int, QString>> formulas;
    for (int i = 0; i < records.fieldCount(); ++i) {
        // Names match without regard to case, and the break takes the first formula that fits.
        // Formulas for fields the record set does not have are left out.
        for (const auto &[field, formula] : settings.formulas()) {
            if (field.compare(records.field(i).name, Qt::CaseInsensitive) == 0) {
                formulas.append({i, formula});
                break;
            }
        }
    }
    if (formulas.isEmpty())
        return;
    const QStringList names = records.fieldNames();
    QString error;
    const auto marked = selectedRecords(records, mask->selectedRows(), names, &error);
    if (!marked) {
        zk::ui::error(&m_main, error);
        return;
    }
    QStringList failures;
    QList<RowUpdate> rows;
    for (const auto &[key, stored] : *marked) {
        // Working copy of the stored row. Results go in here so that later formulas read them,
        // while `stored` stays the base for deciding what changed: if field 1 holds 10 and its
        // formula gives 12, a formula of field 2 that refers to field 1 calculates with 12.
        QVariantList values = stored;
        const zk::masks::FormulaValue valueOf = [&](const QString &reference, QString *why) -> std::optional<double> {
            const int i = int(names.indexOf(reference.trimmed()));
            int found = i;
            for (int k = 0; found < 0 && k < names.size(); ++k) {
                if (names.at(k).compare(reference.trimmed(), Qt::CaseInsensitive) == 0)
                    found = k;
            }
            if (found < 0) {
                *why = QStringLiteral("Feld %1 nicht gefunden").arg(reference);
                return std::nullopt;
            }
            const QVariant v = values.at(found);
            if (v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty()) {
                *why = QStringLiteral("Feld %1 hat keinen Wert").arg(reference);
                return std::nullopt;
            }
            const zk::db::ColumnKind kind = records.field(found).type.kind;
            if (kind != zk::db::ColumnKind::String && kind != zk::db::ColumnKind::Memo) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (ok)
                    return d;
            }
            const std::optional<double> n = zk::masks::numberOfText(v.toString());
            if (!n)
                *why = QStringLiteral("Feld %1 enthält keine Zahl: %2").arg(reference, v.toString());
            return n;
        };
        RowUpdate update{key, {}};
        for (const auto &[index, formula] : std::as_const(formulas)) {
            const zk::db::FieldInfo &field = records.field(index);
            const zk::masks::FormulaResult r = zk::masks::calculateFormula(formula, valueOf);
            // A failed formula leaves the old value in place, so later formulas of this record
            // calculate with that one, and the other fields are still written.
            if (!r.value) {
                failures << QStringLiteral("Fehler bei der Berechnung: %1 (ZKID %2): %3").arg(field.name).arg(key).arg(r.error);
                continue;
            }
            const std::optional<QVariant> value = calculatedValue(field, *r.value, decimals);
            if (!value) {
                failures << QStringLiteral("Fehler bei der Berechnung: %1 (ZKID %2): kein gültiger Wert").arg(field.name).arg(key);
                continue;
            }
            values[index] = *value;
            // Only differences are sent. A record without any leaves an empty update, which
            // updateRows drops, so it is neither written nor reported as locked.
            if (*value != stored.at(index))
                update.values.append({field.name, *value});
        }
        rows.append(update);
    }
    if (!failures.isEmpty())
        mask->frame().showCalculationError(failures.first());
    const UpdateOutcome outcome = updateRows(records.connection(), mask->tableName(), rows);
    if (!outcome.ok()) {
        zk::ui::error(&m_main, QStringLiteral("Die Datensätze wurden nicht neu berechnet:\n") + outcome.error);
        mask->dxBarReloadClick();
        return;
    }
    if (outcome.updated > 0 || !outcome.locked.isEmpty())
        mask->dxBarReloadClick();
    if (!outcome.locked.isEmpty())
        zk::ui::information(&m_main, lockedText(outcome.locked));
}

} // namespace zk::edittools
