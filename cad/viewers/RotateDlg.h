#pragma once
// `TfrmRotate` ("Drehung Vorschau"): the angle of a free rotation, chosen on
// a small preview of the picture.

#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace zk::viewers {

class TfrmRotate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRotate(QWidget *parent = nullptr);

    // The picture the preview shows, resampled to the preview's width.
    void setPreview(const QImage &picture);
    QImage preview() const { return m_shown; }
    int angle() const;
    bool antialias() const;

    QLineEdit *Winkel;
    QSpinBox *UpDown1;
    QCheckBox *CheckBox1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updatePreview();

    QLabel *m_view;
    QImage m_original; // the copy kept for undo
    QImage m_shown;
};

} // namespace zk::viewers
