#pragma once
// Makes thumbnails on worker threads. A request names the file, the size it
// must fit and the routine that draws it (a PDF's first page, a picture read
// scaled, a metafile, a drawing); the picture arrives through ready() on the
// thread that owns the loader. Pictures are cached by file, its size and time
// of last change and the requested size, so opening a slide page a second time
// shows every known picture at once. Requests still waiting when the loader is
// destroyed or cancel() is called are dropped.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace zk::thumbs {

// Draws the file's picture fitted into the size; null when it cannot.
// Called on a worker thread: it must use nothing of the UI thread.
using Renderer = std::function<QImage(const QString &path, QSize bound)>;

class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailLoader(QObject *parent = nullptr);
    ~ThumbnailLoader() override;

    // The cached picture for the file, or a null image; never waits.
    QImage cached(const QString &path, QSize bound) const;
    // Queues the file; a cached picture is delivered at once (still through
    // ready(), queued). `ticket` comes back with the picture.
    void request(int ticket, const QString &path, QSize bound, Renderer renderer);
    // Drops all waiting requests (running ones finish, their pictures are cached).
    void cancel();
    // Waits until no request is waiting or running (for tests and benchmarks).
    bool waitForDone(int msecs = -1);
    int pending() const;

    // The process-wide cache size in kilobytes (default 256 MB).
    static void setCacheLimit(int kilobytes);

signals:
    // `picture` is null when the file could not be drawn.
    void ready(int ticket, const QString &path, const QImage &picture);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};

} // namespace zk::thumbs
