#include "platform/video/VideoView.h"

#include <QApplication>
#include <QAudioOutput>
#include <QDir>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

namespace zk::video {

VideoView::VideoView(QWidget *parent)
    : QWidget(parent)
    , m_player(new QMediaPlayer(this))
    , m_audio(new QAudioOutput(this))
    , m_sink(new QVideoSink(this))
    , m_pending(std::make_unique<QVideoFrame>())
{
    setAutoFillBackground(false);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &VideoView::frameArrived);
    // Queued: the player has finished its own handling before the view stops
    // it or lets go of the file, and the state is read again when the call
    // comes, so a note about a file let go since changes nothing.
    connect(
        m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this] {
            if (!isConnected())
                return;
            switch (m_player->mediaStatus()) {
            case QMediaPlayer::EndOfMedia:
                stop();
                emit endOfStream();
                break;
            case QMediaPlayer::InvalidMedia:
                reportFailure(m_player->errorString());
                break;
            default:
                break;
            }
        },
        Qt::QueuedConnection);
    connect(
        m_player, &QMediaPlayer::errorOccurred, this,
        [this] {
            if (isConnected() && m_player->error() != QMediaPlayer::NoError)
                reportFailure(m_player->errorString());
        },
        Qt::QueuedConnection);
}

VideoView::~VideoView()
{
    // The player lets go of its sink while it goes and hands the sink a last
    // empty picture: it goes first, while the view is still whole to hear it.
    disconnect(m_sink, nullptr, this, nullptr);
    disconnect(m_player, nullptr, this, nullptr);
    delete m_player;
}

void VideoView::load(const QString &file)
{
    disconnectVideo();
    m_reported = false;
    m_file = file;
    m_player->setSource(QUrl::fromLocalFile(file));
    m_player->setPosition(0);
    m_player->pause();
}

void VideoView::play()
{
    if (isConnected())
        m_player->play();
}

void VideoView::pause()
{
    if (isConnected())
        m_player->pause();
}

void VideoView::stop()
{
    if (!isConnected())
        return;
    m_player->stop();
    m_player->setPosition(0);
    m_player->pause();
}

void VideoView::disconnectVideo()
{
    m_player->stop();
    m_player->setSource(QUrl());
    m_file.clear();
    m_picture = QImage();
    *m_pending = QVideoFrame();
    ++m_generation;
    update();
}

VideoView::State VideoView::state() const
{
    if (!isConnected())
        return State::Disconnected;
    return m_player->playbackState() == QMediaPlayer::PlayingState ? State::Playing : State::Paused;
}

qint64 VideoView::position() const
{
    return isConnected() ? m_player->position() : 0;
}

void VideoView::frameArrived(const QVideoFrame &frame)
{
    if (!isConnected() || !frame.isValid())
        return;
    *m_pending = frame;
    if (!m_converting)
        convertNext();
}

void VideoView::convertNext()
{
    if (!m_pending->isValid())
        return;
    // Turning a picture into an image may first set up a graphics context,
    // which takes longer than the player waits for the main thread to take
    // the next picture: it happens on a worker, one picture at a time, and
    // pictures that came meanwhile give way to the newest.
    m_converting = true;
    QPointer<VideoView> self(this);
    QThreadPool::globalInstance()->start([self, frame = std::exchange(*m_pending, QVideoFrame()),
                                          generation = m_generation]() {
        const QImage image = frame.toImage();
        QMetaObject::invokeMethod(
            qApp,
            [self, image, generation] {
                if (!self)
                    return;
                self->m_converting = false;
                if (generation == self->m_generation && self->isConnected()) {
                    self->m_picture = image;
                    self->update();
                }
                self->convertNext();
            },
            Qt::QueuedConnection);
    });
}

void VideoView::reportFailure(const QString &reason)
{
    if (m_reported)
        return;
    m_reported = true;
    const QString file = QDir::toNativeSeparators(m_file);
    disconnectVideo();
    QString text = QStringLiteral("Die Videodatei %1 kann nicht abgespielt werden.").arg(file);
    // the player's own reason, for whoever looks after the machine
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    emit failed(text);
}

void VideoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (m_picture.isNull())
        return;
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

} // namespace zk::video
