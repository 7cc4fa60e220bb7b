// Where a mask button puts its glyph and caption: by Margin (-1 centres
// both) and Layout (glyph left, right, top, bottom), on a face of 200 x 60
// with a 16 x 16 glyph and a 40 x 14 caption; and that a painted button
// shows its glyph where the placement says.
#include "masks/controls/MaskBtn.h"

#include <QPainter>
#include <QtTest>

using zk::masks::placeGlyph;

class TestMaskBtn : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QRect>("glyph");
        QTest::addColumn<QRect>("text");
        // face (10,5) 200 x 60; glyph 16 x 16, caption 40 x 14, spacing 4
        QTest::newRow("centred, glyph left") << -1 << 0 << QRect(80, 27, 16, 16) << QRect(100, 28, 40, 14);
        QTest::newRow("centred, glyph right") << -1 << 1 << QRect(124, 27, 16, 16) << QRect(80, 28, 40, 14);
        QTest::newRow("centred, glyph top") << -1 << 2 << QRect(102, 18, 16, 16) << QRect(90, 38, 40, 14);
        QTest::newRow("centred, glyph bottom") << -1 << 3 << QRect(102, 36, 16, 16) << QRect(90, 18, 40, 14);
        QTest::newRow("margin 3, left") << 3 << 0 << QRect(13, 27, 16, 16) << QRect(33, 28, 40, 14);
        QTest::newRow("margin 3, right") << 3 << 1 << QRect(191, 27, 16, 16) << QRect(147, 28, 40, 14);
        QTest::newRow("margin 3, top") << 3 << 2 << QRect(102, 8, 16, 16) << QRect(90, 28, 40, 14);
        QTest::newRow("margin 3, bottom") << 3 << 3 << QRect(102, 46, 16, 16) << QRect(90, 28, 40, 14);
        QTest::newRow("margin 0, left") << 0 << 0 << QRect(10, 27, 16, 16) << QRect(30, 28, 40, 14);
    }

    void placement()
    {
        QFETCH(int, margin);
        QFETCH(int, layout);
        QFETCH(QRect, glyph);
        QFETCH(QRect, text);
        const zk::masks::GlyphPlacement at = placeGlyph(QRect(10, 5, 200, 60), QSize(16, 16), QSize(40, 14), margin, layout);
        QCOMPARE(at.glyph, glyph);
        QCOMPARE(at.text, text);
    }

    void withoutCaptionTheGlyphAloneIsCentred()
    {
        const zk::masks::GlyphPlacement at = placeGlyph(QRect(0, 0, 100, 40), QSize(16, 16), QSize(), -1, 0);
        QCOMPARE(at.glyph, QRect(42, 12, 16, 16));
    }

    // The painted button: a red glyph at margin 2 on the right lies in the
    // right edge of the button, not beside a centred caption.
    void paintedGlyphFollowsTheLayout()
    {
        QPixmap red(16, 16);
        red.fill(Qt::red);
        TMaskBtn button;
        button.setText(QStringLiteral("Suchen"));
        button.setIcon(QIcon(red));
        button.resize(220, 40);
        button.Margin = 2;
        button.Layout = 1;
        // the first red pixel across the button's middle line
        auto firstRed = [&button] {
            const QImage shown = button.grab().toImage();
            for (int x = 0; x < shown.width(); ++x)
                if (QColor(shown.pixel(x, shown.height() / 2)) == QColor(Qt::red))
                    return x;
            return -1;
        };
        const int right = firstRed();
        QVERIFY2(right > 180, qPrintable(QString::number(right)));
        button.Layout = 0;
        const int left = firstRed();
        QVERIFY2(left >= 0 && left < 30, qPrintable(QString::number(left)));
    }
};

QTEST_MAIN(TestMaskBtn)
#include "tst_maskbtn.moc"
