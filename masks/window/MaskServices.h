#pragma once
// What the mask builder and the mask windows need of the main window: the
// settings they read, the data module's table list, the MDI frame, and the
// text helpers of the core (macros, field references, rights, opening an
// address). An adapter over the main window implements it for the program,
// test hosts for the tests. Every call is the host's to answer, except
// opening an address, which by default hands on to the platform. What builds
// on these for one window (references, presets) is the window's own
// (TfrmMaske::checkIniMacro and its neighbours).

#include "core/settings/ExtPrg.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class BusyState;
class MarkedText;
class TfrmMaske;
class QWidget;

namespace zk::db {
class Connection;
}

namespace zk::masks {

class MaskFrame;

// The settings the masks read, as the settings store holds them (the names
// are its controls).
struct MaskSettings
{
    QString maskFolder;        // ZKMaskenPfad, with trailing separator
    QString databaseFolder;    // beDBPfad, with trailing separator
    QString databaseAlias;     // cbNXDBAlias
    QString cadExtension = QStringLiteral(".DWG"); // CADExt
    QStringList extensions;        // the extension list PrgExtBox, in order
    QStringList tickedExtensions;  // the ticked ones, in list order
    QColor fieldColor = QColor(0xEB, 0x7A, 0x7A); // FieldColor (cbFeldColor): 8026859
    bool hotTextBold = false;  // cbFeldHervorheben
    bool skinChosen = false;   // cbSkins not at -1
    QColor gridEvenColor;      // cbGridEvenColor
    bool editPreview = false;  // EditPreview: no reference preview while editing
    bool drawingBackgroundBlack = true; // cbDWGPreviewBlack
    bool fastDwg = false;      // FastDWG: a DWG's stored preview in place of the drawing
    bool dwgView2002 = false;  // DwgView2002: drawings in the CAD editor page
    QString dwgReadCommand;    // [DWG] DWGLesen; empty: the program's own converter
    bool showCheckBoxes = false; // cbShowCheckBoxes
    int sqlTimeoutMs = 0;      // spNXSQLTimeout
    QString userFolder;        // the per-user folder, with trailing separator
    QString databaseUser;      // edDBUser: names the per-user settings file
    QList<PExtList> extPrograms; // ExtPrg, in the order of `extensions`
    int treeListExpand = 0;    // rgTreelist: 0 collapsed, 1 the record's own node, 2 every node
    int infoInterval = 2000;   // speInfoInterval: ms the record message's tab "INFO" stays
};

class MaskServices
{
public:
    virtual ~MaskServices();

    virtual MaskSettings settings() const = 0;
    // The program's busy state: builds and table openings hold it, and the
    // windows skip their refreshes while it is set.
    virtual BusyState &busyState() = 0;

    // The data module's database has a table of that name (case-insensitive).
    virtual bool tableExists(const QString &table) = 0;

    // The program's database; nullptr while offline (and for hosts that give
    // their windows a data source of their own).
    virtual zk::db::Connection *database() = 0;
    // The main window's controls the active mask mirrors its state on.
    virtual MaskFrame &frame() = 0;

    // The frame: the new mask window becomes an MDI child, shown maximised and
    // made the active child. Its first showing opens its table.
    virtual void showMaskWindow(TfrmMaske *window) = 0;
    // The parent for message boxes of the build.
    virtual QWidget *messageParent() const = 0;
    virtual void updateMenuItems() = 0;
    // A tab for the window in the main window's window tab bar.
    virtual void addWindowTab(TfrmMaske *window, const QString &tabCaption) = 0;
    virtual void setPreviewButtonDown(bool down) = 0;
    // The main window's drop target accepts drops on the record grid.
    virtual void acceptDropsOn(QWidget *grid) = 0;
    // A search another user shared, for `mask`: the program opens the table
    // through the main window (which retitles the window or turns to a tab that
    // shows the table) and runs the condition there; a host without such a
    // frame calls mask.runSearchHere().
    virtual void runSharedSearch(TfrmMaske &mask, const QString &table, const QString &condition) = 0;

    // The value of `field` in the record of `table` whose `keyField` equals
    // `key`, read from the program's database (the key is passed as a value,
    // never as statement text); nullopt when there is no such record.
    // readFieldValueFrom() serves a host with a connection.
    virtual std::optional<QString> readFieldValue(const QString &table, const QString &field,
                                                  const QString &keyField, const QString &key) = 0;

    // --- text helpers of the core -------------------------------------------
    // `CheckIniMacro` for a text filled in from configured parts and values put
    // in (field values, answers): the "%" codes expanded for the field of the
    // mask's record, only in the configured parts, so a record holding
    // "%NUM\"x\"" draws no number; `safe` also allows the codes that ask,
    // count or pick.
    virtual QString expandMacros(const MarkedText &text, const QString &field, TfrmMaske &mask, bool safe) = 0;
    // `CancelIniMacro`: takes back the counter numbers the text's macros drew.
    virtual void cancelIniMacro(const QString &text) = 0;
    // `Checkformacro` on the Enter key: the replacement of an abbreviation
    // the user typed; nullopt when it is none.
    virtual std::optional<QString> checkForMacro(const QString &typed) = 0;
    // Caption macros of labels (the field preset macros in their full form,
    // as TfrmMaske::checkIniMacro expands them).
    virtual QString labelMacros(const QString &caption, TfrmMaske &mask) = 0;
    // `CheckForAccess`: the user has the right (1 open, 2 insert, 3 edit, ...)
    // on the table.
    virtual bool checkForAccess(const QString &table, int right) = 0;
    // `OpenUrl` for an address found in record text; only http, https and
    // mailto addresses may be passed on. Default: the desktop opens it.
    virtual bool openUrl(const QString &address);
    // The value of the last record search ("%LASTSEARCH"); empty before one.
    virtual QString lastSearch() const = 0;
};

// The value of `field` in the record of `table` whose `keyField` equals `key`,
// read from `connection` with the key bound; nullopt when there is none.
std::optional<QString> readFieldValueFrom(zk::db::Connection &connection, const QString &table, const QString &field,
                                          const QString &keyField, const QString &key);

} // namespace zk::masks
