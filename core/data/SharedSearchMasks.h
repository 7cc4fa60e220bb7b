#pragma once
#include <QList>
#include <QString>

// The mask windows as a shared search from another user ("n" relay message) needs
// them: which are open, bring one forward, build one from a mask file, and open a
// table in the active one and run a condition there. The mask windows implement
// it; the data module decides which window to use (chooseMaskWindow).
class SharedSearchMasks
{
public:
    virtual ~SharedSearchMasks() = default;

    struct OpenMask
    {
        QString caption;  // the window's caption: its table name
        QString maskFile; // the window's mask definition file (full path)
    };

    // The open mask windows in the frame's child order.
    virtual QList<OpenMask> openMasks() const = 0;
    // Brings the mask window at this index of openMasks() to the front.
    virtual void activateMask(int index) = 0;
    // Builds a new mask window from the file (CreateMDIChild without title) and
    // makes it the active one. False when it could not be built (the mask window
    // has told the user why).
    virtual bool buildMask(const QString &maskFile) = 0;
    // In the active mask window: opens the table (DatenbankPreOpen with empty
    // search and sort), adds the condition to the SQL list and the mask's search
    // history when the mask's query is open and the list does not hold it yet,
    // selects it there and runs it as if the user had chosen it. The condition has
    // passed zk::db::checkCondition and was shown to the user.
    virtual void runSearch(const QString &table, const QString &condition) = 0;
};

// The window a shared search for `table` and a mask file named `maskFileName`
// (file name only) uses: the first window whose caption is the table and whose
// mask file has that name, else the first window built from a file of that name;
// both compared without regard to case. -1 when none fits.
int chooseMaskWindow(const QList<SharedSearchMasks::OpenMask> &masks, const QString &table,
                     const QString &maskFileName);
