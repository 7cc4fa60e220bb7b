#pragma once
// A video file shown in a widget that fits its pictures: loaded paused on its
// first picture, played, paused and stopped (back to the start, paused). The
// end of the file does what stop does. Every new picture is copied into the
// view and painted from there.

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

namespace zk::video {

class VideoView : public QWidget
{
    Q_OBJECT
public:
    enum class State {
        Disconnected, // no file
        Paused,
        Playing,
    };

    explicit VideoView(QWidget *parent = nullptr);
    ~VideoView() override;

    // Stops and lets go of a file shown before, then opens this one at its
    // start, paused. A file that cannot be played is reported by failed().
    void load(const QString &file);
    void play();
    void pause();
    // Stops, goes back to the start and pauses there.
    void stop();
    // Stops and lets go of the file; the view goes blank.
    void disconnectVideo();

    State state() const;
    bool isConnected() const { return !m_file.isEmpty(); }
    QString file() const { return m_file; }
    qint64 position() const;
    // The picture on view, null before the first one.
    QImage picture() const { return m_picture; }

signals:
    // The file cannot be played; the text is German and names the file.
    void failed(const QString &message);
    // The file played to its end and is back at its start, paused.
    void endOfStream();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoSink *m_sink;
    QString m_file;
    QImage m_picture;
    bool m_reported = false;
    // the newest picture not yet converted, one conversion at a time
    std::unique_ptr<QVideoFrame> m_pending;
    bool m_converting = false;
    // pictures converted for a file let go since are dropped
    quint64 m_generation = 0;

    void frameArrived(const QVideoFrame &frame);
    void convertNext();
    void reportFailure(const QString &reason);
};

} // namespace zk::video
