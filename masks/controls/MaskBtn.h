#pragma once
// The mask button of Button_n sections. The tag holds the command number
// (Action, -1 for none) and the hint the PrgRun text; the published
// properties carry the settings the commands read.

#include <QPushButton>
#include <QRect>

class TMaskBtn : public QPushButton
{
    Q_OBJECT
    Q_CLASSINFO("VclClass", "TMaskBtn")
public:
    explicit TMaskBtn(QWidget *parent = nullptr);

    int Tag = -1;
    QString ZuweisMaske;
    QString ZuweisFeld;
    QString ZuweisFeldEx;
    QString IndexFeld;
    QString ProgExt;
    QString SectionExt;
    qint16 FoundMask = -1;
    qint16 Language = 0;
    bool RunAs = false;
    QString RegelFeld;
    QString RegelAusdruck;
    QString RegelFarbe;
    bool RegelZeile = false;
    // Glyph placement: Margin -1 centres glyph and caption; Layout 0 glyph
    // left, 1 right, 2 top, 3 bottom.
    int Margin = -1;
    int Layout = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace zk::masks {

// Where a button's glyph and caption go inside its face: the glyph `margin`
// pixels from the edge `layout` names (0 left, 1 right, 2 top, 3 bottom) and
// the caption `spacing` pixels beyond it; a margin of -1 centres glyph and
// caption together. Across that direction both are centred.
struct GlyphPlacement
{
    QRect glyph;
    QRect text;
};
GlyphPlacement placeGlyph(const QRect &face, QSize glyph, QSize text, int margin, int layout, int spacing = 4);

} // namespace zk::masks
