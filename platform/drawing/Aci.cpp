/*
 * Computes RGB colours from index numbers: aciColor answers 1 to 9 itself, hands 10 to 255 to
 * AciToColor and gives white otherwise, while AciToColor alone gives black outside 10 to 255.
 */
#include "Aci.h"

namespace zk::drawing {

namespace {
constexpr int base[7][3] = {{0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                            {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};
}

QColor AciToColor(int n)
{
    if (n >= 250 && n <= 255) {
        static constexpr int greys[6] = {0, 41, 90, 132, 188, 173};
        const int g = greys[n - 250];
        return QColor(g, g, g);
    }
    if (n < 10 || n > 249)
        return QColor(0, 0, 0);
    const int h = n / 10, d = n % 10;
    // Four tens share each pair of neighbouring base hues, and h 21 to 24 wrap from 6 back to 1.
    // For n = 20, w is 2 and the mix is (255, 63, 0).
    const int i = (h - 1) / 4 + 1;
    int j = i + 1;
    if (j == 7)
        j = 1;
    int w = h % 4;
    if (w == 0)
        w = 4;
    int c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = ((w - 1) * base[j][k] + (5 - w) * base[i][k]) / 4;
    // An odd last digit lightens: 255 stays 255 and 0 becomes 129.
    if (d % 2 == 1)
        for (int &v : c)
            v = std::min(255, v / 2 + 129);
    // Each pass keeps 70 %, so n = 14 takes 255 to 178 and then 124.
    for (int t = 0; t < d / 2; ++t)
        for (int &v : c)
            v = v * 7 / 10;
    return QColor(c[0], c[1], c[2]);
}

QColor aciColor(int n)
{
    switch (n) {
    case 1: return QColor(255, 0, 0);
    case 2: return QColor(255, 255, 0);
    case 3: return QColor(0, 255, 0);
    case 4: return QColor(0, 255, 255);
    case 5: return QColor(0, 0, 255);
    case 6: return QColor(255, 0, 255);
    case 7: return QColor(255, 255, 255);
    case 8:
    case 9: return QColor(128, 128, 128);
    default: break;
    }
    if (n >= 10 && n <= 255)
        return AciToColor(n);
    return QColor(255, 255, 255);
}

} // namespace zk::drawing
