/*
 * Finds the files that belong to records and fills a scrollable slide page with them.
 * SlidePage::build walks through the records, adds a slide per file and asks the loader for its
 * picture, using the slide index as the ticket. Finished pictures come back through pictureReady,
 * which puts them into the grid and counts down to allPicturesDrawn.
 */
#include "cad/viewers/SlidePage.h"

#include "cad/viewers/ViewerRecords.h"
#include "core/widgets/StatusDlg.h"
#include "platform/fs/CaseLookup.h"
#include "platform/fs/FileOps.h"
#include "platform/fs/SafeName.h"

#include <QDir>
#include <QFileInfo>
#include <QScrollBar>

namespace zk::viewers {

QString recordFile(const QString &folder, const QString &index, const QString &ext)
{
    if (!zk::fs::isSafeFileNameComponent(index + ext))
        return {};
    const QString path = zk::fs::resolveCase(zk::fs::safeChildPath(folder, index + ext));
    // An unresolved path and a file whose access code is not 0 give the same empty string, so
    // callers have a single test for "no usable file".
    if (path.isEmpty() || FileAccessCode(path) != 0)
        return {};
    return path;
}

QStringList recordPdfFiles(const QString &folder, const QString &index)
{
    QStringList files;
    if (!zk::fs::isSafeFileNameComponent(index))
        return files;
    const QString own = recordFile(folder, index, QStringLiteral(".pdf"));
    if (!own.isEmpty())
        files << own;
    QDir dir(folder);
    // The underscore in the pattern keeps the record's own file from being listed twice. Variants
    // are sorted as text, so 12_10.pdf comes before 12_2.pdf.
    const QStringList variants = dir.entryList({index + QStringLiteral("_*.pdf")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : variants)
        files << dir.filePath(name);
    return files;
}

// An empty result means either that there is no further record or that the record has no usable
// file; in the second case the records have still moved on.
QString stepToRecordFile(ViewerRecords &records, bool forward, const QString &ext)
{
    if (!(forward ? records.next() : records.prior()))
        return {};
    return recordFile(records.recordFolder(), records.indexValue(), ext);
}

SlidePage::SlidePage(QWidget *parent)
    : QScrollArea(parent)
    , m_grid(new SlideGrid)
{
    // The scroll area takes ownership of the grid, which is why it is created without a parent.
    setWidget(m_grid);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    connect(m_grid, &SlideGrid::slideClicked, this, &SlidePage::slideClicked);
    connect(m_grid, &SlideGrid::slideEntered, this, &SlidePage::slideEntered);
    connect(&m_loader, &zk::thumbs::ThumbnailLoader::ready, this, &SlidePage::pictureReady);
}

SlidePage::~SlidePage()
{
    m_loader.cancel();
}

bool SlidePage::build(ViewerRecords &records, int perRow, const FilesOf &filesOf, zk::thumbs::Renderer renderer)
{
    // Before the page is laid out its viewport can be tiny, so the page's own width stands in at
    // 50 pixels or less.
    const int scrollWidth = viewport()->width() > 50 ? viewport()->width() : width();
    const SlideGeometry geometry = SlideGeometry::of(scrollWidth, perRow);
    m_grid->setGeometryOfSlides(geometry);
    verticalScrollBar()->setSingleStep(geometry.height);
    // The bound is in device pixels: a picture area of 191 by 136 at a ratio of 2 asks for 382 by
    // 272, so pictures stay sharp. Every slide has the same size, so index 0 serves for all.
    const QSize bound = geometry.pictureRect(0).size() * devicePixelRatioF();

    ControlsPause pause(&records);
    records.first();
    const int total = records.recordCount();
    // Steps count from 0, so 5 records end at 4; the lower limit of 0 covers an empty set.
    StatusRun run(this, qMax(0, total - 1), QStringLiteral("Dialiste wird aufgebaut..."));
    setEnabled(false);
    bool aborted = false;
    for (int i = 0; i < total; ++i) {
        if (!run.step(i, records.indexValue())) {
            aborted = true;
            break;
        }
        for (const QString &file : filesOf(records)) {
            Slide slide;
            slide.path = file;
            slide.key = records.key();
            const int index = m_grid->add(slide);
            // Counted before the request goes out, so the count already includes this slide when
            // its picture arrives.
            ++m_waiting;
            m_loader.request(index, file, bound, renderer);
            // New rows stay in view while the page is built.
            if (index % geometry.perRow == 0)
                ensureVisible(0, geometry.frameRect(index).bottom(), 0, 0);
        }
        if (!records.next())
            break;
    }
    setEnabled(true);
    // Set after an abort as well: the slides added so far stay on the page, and only the return
    // value tells of the abort.
    m_built = true;
    return !aborted;
}

void SlidePage::pictureReady(int ticket, const QString &path, const QImage &picture)
{
    // The index alone may point to a different slide if the list has changed since the request, so
    // the path must match too.
    if (ticket < 0 || ticket >= m_grid->count() || m_grid->slide(ticket).path != path)
        return;
    m_grid->setPicture(ticket, picture);
    // A null picture counts down as well, so files that cannot be drawn do not hold back the
    // signal.
    if (m_waiting > 0 && --m_waiting == 0)
        emit allPicturesDrawn();
}

} // namespace zk::viewers
