#pragma once
// What the main window needs of the mask windows, and of the masks library
// that builds them. The core never includes the masks library: the mask
// window implements MaskChild, and the program wires a MaskHost into the main
// window at start.

#include "core/placeholders/RecordContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// One mask window as the main window sees it. The mask window (TfrmMaske)
// implements it; the RecordContext part serves the text helpers (table name,
// record folder, current record, table settings).
class MaskChild : public RecordContext
{
public:
    enum class DataState { Inactive, Browse, Edit, Insert };
    // The data-set commands of the main window's "Dataset" category.
    enum class DatasetAction { First, Prior, Next, Last, Insert, Edit, Post, Cancel, Delete };

    ~MaskChild() override;

    // The widget the main window puts into its MDI frame.
    virtual QWidget *maskWidget() = 0;

    bool hasActiveMask() const override { return true; }

    // The window's hint: its mask definition file, upper case.
    virtual QString maskFile() const = 0;
    // The mask definition file as stored (the path this file system finds).
    virtual QString definitionFile() const { return maskFile(); }
    // `MaskTitel`, shown in the main window's caption.
    virtual QString maskTitle() const = 0;
    // `DBPfad` and the table settings file (for the settings page "Aktive Maske").
    virtual QString databaseFolder() const = 0;
    virtual QString tableSettingsFile() const = 0;
    // The tab caption (`TabCaption`); the main window writes it back when the
    // user renames the tab.
    virtual QString tabCaption() const = 0;
    virtual void setTabCaption(const QString &caption) = 0;

    virtual DataState dataState() const = 0;
    // Whether the mask's data set has the field (ZKLock, ...).
    virtual bool hasField(const QString &name) const = 0;

    // The record grid: the selected rows in selection order, and moving the
    // data set to a row. False when the row cannot be reached.
    virtual QList<int> selectedRows() const = 0;
    virtual bool focusRow(int row) = 0;
    virtual void selectAll() = 0;
    // The data set's current row; -1 without one.
    virtual int currentRow() const = 0;
    // Marks exactly these rows; the record stays where it is, and the grid's
    // current row goes to it, so the grid does not move the record later.
    virtual void markRows(const QList<int> &rows) = 0;

    // "A&ktualisieren" (Refresh1Click): forget the remembered record key and
    // index value and rebuild everything that depends on the record.
    virtual void refreshRecordState() = 0;
    // After a reconnect: close and open the mask's query again.
    virtual void reopenQuery() = 0;
    virtual void datasetAction(DatasetAction action) = 0;
    // A shared search from another user: open the table in this window and run
    // the condition (which passed the condition guard and was shown).
    virtual void runSearch(const QString &table, const QString &condition) = 0;
};

// The masks library's services to the main window.
class MaskHost
{
public:
    virtual ~MaskHost();

    // `CreateMDIChild`: builds a mask window from the mask file, with the
    // title, and hands it to the main window's frame. nullptr when it could
    // not be built (the builder has told the user why).
    virtual MaskChild *CreateMDIChild(const QString &maskFile, const QString &title) = 0;
};

// The last run (LastSets.ini): restored by the main window's first show and
// saved by its close.
class LastRunHandler
{
public:
    virtual ~LastRunHandler();

    // Reopens the masks of the last run, telling `loading` (the intro's status
    // and step; may be empty) of each table. Returns the index of the tab to
    // activate ("CountSet"), -1 for none.
    virtual int restore(const std::function<void(const QString &status)> &loading) = 0;
    // Writes the open masks to LastSets.ini and closes them, last to first.
    virtual void save() = 0;
};

// The DDE commands of the service "Zalkor", topic "ZKSystem", beyond keeping
// the "OPEN" list (which the main window does itself).
class DdeCommandHandler
{
public:
    virtual ~DdeCommandHandler();

    // One macro: the first line, upper-cased, is the command, further lines
    // its arguments. An "OPEN" command that arrives while the busy flag is set
    // is only kept by the main window and reaches the handler with the first
    // show; every other command is handed on as it comes. The handler gets what
    // its commands act on when the program wires it, not the main window.
    virtual void execute(const QStringList &lines) = 0;
    // Whether the command will be run at all, asked before the sender gets its
    // answer: a command refused here is answered as refused and never reaches
    // execute(). Only quick checks belong here.
    virtual bool accepts(const QStringList &lines) { Q_UNUSED(lines) return true; }
};

// Whether a DDE command line is "OPEN" or "OPEN" and a blank (and the path).
bool isDdeOpenCommand(const QString &line);
