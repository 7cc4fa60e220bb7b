#pragma once
// The mask button of Button_n sections. The tag holds the command number
// (Action, -1 for none) and the hint the PrgRun text; the published
// properties carry the settings the commands read.

#include <QPushButton>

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
};
