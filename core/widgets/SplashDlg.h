#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QWidget>

// The splash picture that fades in at start-up. It has no frame and no
// buttons; the user can drag it but not close it: only the program frees it
// (the main window's first show does).
class TfrmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    ~TfrmSplash() override;

    // Shows the picture and fades it in; returns when it is fully opaque.
    void Execute();

    const QImage &picture() const { return m_picture; }
    int alpha() const { return m_alpha; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_picture; // premultiplied
    int m_alpha = 0;
    QPoint m_dragOffset;
};


// The splash picture (599 x 399, straight alpha): drawn by the program.
QImage SplashPicture();

// Colour channels multiplied by the alpha channel through a 256 x 256 table
// t[a][c] = a * c / 255 (integer division), as the layered window wants
// them. Takes a picture with straight alpha; the result is premultiplied.
QImage PremultiplyAlpha(const QImage &straight);

// One step of the fade-in: the constant alpha rises by 8 up to 32, then by
// 7, 6, ... 1 in each further band of 32 and reaches 255 after 85 steps.
constexpr int NextSplashAlpha(int alpha)
{
    return alpha + ((alpha >> 5) ^ 7) + 1;
}
// Every value the fade-in passes, from the first step to 255.
QList<int> SplashAlphaSequence();
