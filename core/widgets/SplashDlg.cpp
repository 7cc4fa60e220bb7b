#include "core/widgets/SplashDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QThread>

#include <array>


namespace {

constexpr int kWidth = 599;
constexpr int kHeight = 399;
// The fade advances one step per tick of this length, so it takes about
// 85 ticks whatever the machine's speed.
constexpr int kTickMs = 10;

} // namespace

QImage SplashPicture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The card fills the picture; only its rounded corners are transparent,
    // so a desktop without a compositor shows no more than four dark corners.
    const QRectF card(0, 0, kWidth, kHeight);
    QPainterPath shape;
    shape.addRoundedRect(card, 18, 18);
    QLinearGradient steel(card.topLeft(), card.bottomRight());
    steel.setColorAt(0.0, QColor(0x2c, 0x3e, 0x50));
    steel.setColorAt(0.55, QColor(0x34, 0x5a, 0x7a));
    steel.setColorAt(1.0, QColor(0x1b, 0x27, 0x33));
    p.fillPath(shape, steel);
    p.setClipPath(shape);

    // A perforated sheet on the right: the shop's daily bread.
    const QRectF sheet(card.right() - 250, card.top() + 40, 210, 260);
    QLinearGradient metal(sheet.topLeft(), sheet.bottomRight());
    metal.setColorAt(0.0, QColor(0xdf, 0xe6, 0xec));
    metal.setColorAt(1.0, QColor(0x9a, 0xa8, 0xb5));
    p.setPen(QPen(QColor(0x6c, 0x7a, 0x89), 2));
    p.setBrush(metal);
    p.save();
    p.translate(sheet.center());
    p.rotate(-8);
    p.translate(-sheet.center());
    p.drawRect(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x23, 0x33, 0x44));
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 7; ++col) {
            const qreal x = sheet.left() + 22 + col * 27 + (row % 2) * 13;
            const qreal y = sheet.top() + 24 + row * 27;
            if (x < sheet.right() - 12)
                p.drawEllipse(QPointF(x, y), 7, 7);
        }
    p.restore();

    // A bend line and a flange, as a drawing would show them.
    p.setPen(QPen(QColor(0xf3, 0x9c, 0x12), 3, Qt::DashLine));
    p.drawLine(QPointF(card.left() + 40, card.bottom() - 70), QPointF(card.left() + 300, card.bottom() - 70));

    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(card.left() + 36, card.top() + 70, 320, 80), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Zalkor"));

    QFont subtitle(QStringLiteral("Sans Serif"));
    subtitle.setPixelSize(16);
    p.setFont(subtitle);
    p.setPen(QColor(0xd6, 0xe4, 0xf0));
    p.drawText(QRectF(card.left() + 40, card.top() + 150, 240, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Produktdatenmanagement für die Blechbearbeitung"));

    QFont small(QStringLiteral("Sans Serif"));
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(0xaa, 0xbb, 0xcc));
    p.drawText(QRectF(card.left() + 40, card.bottom() - 50, 300, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Ostrand"));
    p.end();
    return image;
}

QImage PremultiplyAlpha(const QImage &straight)
{
    // t[a][c] = a * c / 255; the table is symmetric, so one triangle would do,
    // but the full table keeps the lookup a single index.
    static const auto table = [] {
        std::array<std::array<quint8, 256>, 256> t{};
        for (int a = 0; a < 256; ++a)
            for (int c = 0; c < 256; ++c)
                t[a][c] = quint8(a * c / 255);
        return t;
    }();

    QImage image = straight.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            const int a = qAlpha(px);
            line[x] = qRgba(table[a][qRed(px)], table[a][qGreen(px)], table[a][qBlue(px)], a);
        }
    }
    // Same bytes, now read as premultiplied.
    return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied)
        .copy();
}

QList<int> SplashAlphaSequence()
{
    QList<int> steps;
    for (int alpha = 0; alpha < 255;) {
        alpha = NextSplashAlpha(alpha);
        steps.append(alpha);
    }
    return steps;
}

TfrmSplash::TfrmSplash(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_TranslucentBackground);
}

TfrmSplash::~TfrmSplash() = default;

void TfrmSplash::Execute()
{
    m_picture = PremultiplyAlpha(SplashPicture());
    setFixedSize(m_picture.size());
    // In the middle of the screen from the first step; the intro keeps it there.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    m_alpha = 0;
    // Platforms without a compositor (the offscreen one of the tests) cannot
    // fade; the steps still run so the timing stays the same.
    const QString platform = QGuiApplication::platformName();
    const bool canFade = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    if (canFade)
        setWindowOpacity(0.0);
    show();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = -1;
    for (const int alpha : SplashAlphaSequence()) {
        // One step per tick; look again after a millisecond until it changes.
        while (clock.elapsed() / kTickMs == lastTick)
            QThread::msleep(1);
        lastTick = clock.elapsed() / kTickMs;
        m_alpha = alpha;
        if (canFade)
            setWindowOpacity(alpha / 255.0);
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void TfrmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, m_picture);
}

void TfrmSplash::closeEvent(QCloseEvent *event)
{
    // Only freeing removes the splash.
    event->ignore();
}

void TfrmSplash::mousePressEvent(QMouseEvent *event)
{
    // A press anywhere acts as a press on a caption: the picture can be dragged.
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TfrmSplash::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}
