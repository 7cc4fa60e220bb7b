#pragma once
// The stage of the record tools' tests: a main window with the mask
// commands and one mask over a real database on "Teile" with the parts A-1
// .. A-n (Menge 1 .. n), the table settings given, opened on its first
// record; and small file helpers.

#include "core/mainwindow/Morrin.h"
#include "masks/data/MaskDataSet.h"
#include "masks/window/MaskDlg.h"
#include "masks/wiring/MorrinMasks.h"
#include "tests/masks/window/maskfixture.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testhome.h"

#include <platform/db/Dialect.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>

namespace zk::test {

struct MaskScene
{
    // `prepare` makes more tables and files before the mask is built;
    // `condition` is the WHERE line the mask opens with (none: all parts).
    using Prepare = std::function<bool(zk::db::Connection &, const MaskFolders &)>;

    MaskScene(const QString &engine, int parts, const QString &tableIni, const Prepare &prepare = {},
              const QString &condition = {})
        : db(engine)
    {
        if (!db.isValid())
            return;
        c = db.connect();
        if (!c || !createParts(*c, parts))
            return;
        writeText(folders.databaseFolder + QStringLiteral("Teile.ini"), tableIni);
        if (prepare && !prepare(*c, folders))
            return;
        main = new TMorrin;
        masks = std::make_unique<MorrinMasks>(*main);
        plugMasks(*masks, c.get(), folders.databaseFolder, folders.userFolder);
        mask = masks->buildMask(writePartsMask(folders.maskFolder), QString());
        opened = mask && mask->Datenbankoeffnen(QStringLiteral("Teile"), condition, QStringLiteral("ORDER BY Artikelnummer"));
        if (opened) {
            mask->nxCachedDataSet()->first();
            mask->refreshRecordState();
        }
    }
    ~MaskScene()
    {
        if (mask)
            mask->close();
        masks.reset();
        if (main)
            main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete main.data();
    }
    MaskScene(const MaskScene &) = delete;
    MaskScene &operator=(const MaskScene &) = delete;

    bool ok() const { return opened && mask->nxCachedDataSet() && mask->nxCachedDataSet()->isOpen(); }
    QString q(const char *name) const { return c->dialect().quoteName(QLatin1String(name)); }
    void trigger(const char *name) { main->action(QLatin1String(name))->trigger(); }
    // Marks the grid rows (0-based), in this order.
    void mark(const QList<int> &rows)
    {
        QTableView *grid = mask->recordGrid();
        grid->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TestHome home;
    MaskFolders folders;
    TestDatabase db;
    std::unique_ptr<zk::db::Connection> c;
    QPointer<TMorrin> main;
    std::unique_ptr<MorrinMasks> masks;
    QPointer<TfrmMaske> mask;
    bool opened = false;
};

// Creates the entries below `root`: "a/b.txt" a file whose content is its
// own entry text, "a/c/" a folder.
inline bool createEntries(const QString &root, const QString &entries)
{
    for (const QString &e : entries.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString path = QDir(root).filePath(e);
        if (e.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
            continue;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(e.toUtf8()) < 0)
            return false;
    }
    return true;
}

} // namespace zk::test
