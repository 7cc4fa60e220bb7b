#pragma once
// `TResizeForm` ("Vergrößen"): the new size of the picture in pixels, kept in
// proportion on request, and whether and how to interpolate.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zk::tellavo {

class TResizeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TResizeForm(QWidget *parent = nullptr);

    QLineEdit *WidthFld = nullptr;
    QLineEdit *HeightFld = nullptr;
    QCheckBox *Aspectratio = nullptr;
    QCheckBox *InterpolatedCB = nullptr;
    QComboBox *FilterCB = nullptr;
    QComboBox *DestFormatCB = nullptr;
    double AspectFactor = 1.0; // width / height

public slots:
    void InterpolatedCBClick();
    // Leaving a size field with proportions kept sets the other one.
    void WidthFldExit();
    void HeightFldExit();

private:
    // Sets `target` to `source` times `factor` while proportions are kept.
    void follow(QLineEdit *source, QLineEdit *target, double factor);

    QLabel *m_filterLabel = nullptr;
    QLabel *m_formatLabel = nullptr;
};

} // namespace zk::tellavo
