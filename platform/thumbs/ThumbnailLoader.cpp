/*
 * Answers a request from a process-wide picture cache when it can; otherwise a task on the
 * loader's own pool draws the picture, caches it and delivers it. Both paths end in a queued call
 * on the loader, so ready() is not emitted from inside request(). The cache is shared by the
 * loaders under one mutex, while the two counters belong to one loader and its tasks.
 */
#include "platform/thumbs/ThumbnailLoader.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QRunnable>

#include <atomic>

namespace zk::thumbs {

namespace {

struct Cache
{
    QMutex mutex;
    // Costs are in KiB: 256 * 1024 = 262144 KiB, or 256 MiB.
    QCache<QString, QImage> pictures{256 * 1024};
};

Cache &cache()
{
    static Cache c;
    return c;
}

QString cacheKey(const QString &path, QSize bound)
{
    // Size and change time are part of the key, so an edited file misses its old picture, which
    // stays until evicted.
    const QFileInfo info(path);
    return path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
           + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
           + QString::number(bound.width()) + QLatin1Char('x') + QString::number(bound.height());
}

int costOf(const QImage &image)
{
    // A picture under 1 KiB would divide to 0 and not count towards the limit, hence the minimum
    // of 1.
    return qMax(1, int(image.sizeInBytes() / 1024));
}

} // namespace

struct ThumbnailLoader::Shared
{
    // Raised by cancel(): requests queued before it are dropped.
    std::atomic<int> generation{0};
    std::atomic<int> pending{0};
};

ThumbnailLoader::ThumbnailLoader(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_pool.setMaxThreadCount(qMax(2, QThread::idealThreadCount()));
}

ThumbnailLoader::~ThumbnailLoader()
{
    cancel();
    m_pool.clear();
    m_pool.waitForDone();
}

void ThumbnailLoader::setCacheLimit(int kilobytes)
{
    QMutexLocker lock(&cache().mutex);
    cache().pictures.setMaxCost(kilobytes);
}

QImage ThumbnailLoader::cached(const QString &path, QSize bound) const
{
    const QString key = cacheKey(path, bound);
    QMutexLocker lock(&cache().mutex);
    // Copied under the lock, because an insert on another thread may delete the cached object.
    if (const QImage *image = cache().pictures.object(key))
        return *image;
    return {};
}

void ThumbnailLoader::request(int ticket, const QString &path, QSize bound, Renderer renderer)
{
    const QImage known = cached(path, bound);
    if (!known.isNull()) {
        QMetaObject::invokeMethod(this, [this, ticket, path, known] { emit ready(ticket, path, known); },
                                  Qt::QueuedConnection);
        return;
    }
    auto shared = m_shared;
    const int generation = shared->generation.load();
    ++shared->pending;
    // The destructor waits for every running task, so `self` outlives them; a
    // picture queued for a loader destroyed meanwhile is dropped by Qt.
    ThumbnailLoader *self = this;
    m_pool.start([shared, generation, self, ticket, path, bound, renderer] {
        struct Done
        {
            // Lowers the count on each way out of the task, early returns included.
            Shared &s;
            ~Done() { --s.pending; }
        } done{*shared};
        if (shared->generation.load() != generation)
            return;
        const QImage picture = renderer(path, bound);
        if (!picture.isNull()) {
            QMutexLocker lock(&cache().mutex);
            // The cache owns the new QImage and deletes it at once if its cost exceeds the whole
            // limit.
            cache().pictures.insert(cacheKey(path, bound), new QImage(picture), costOf(picture));
        }
        if (shared->generation.load() != generation)
            return;
        QMetaObject::invokeMethod(
            self, [self, ticket, path, picture] { emit self->ready(ticket, path, picture); }, Qt::QueuedConnection);
    });
}

void ThumbnailLoader::cancel()
{
    ++m_shared->generation;
}

bool ThumbnailLoader::waitForDone(int msecs)
{
    return m_pool.waitForDone(msecs);
}

int ThumbnailLoader::pending() const
{
    return m_shared->pending.load();
}

} // namespace zk::thumbs
