#pragma once
// "Effekte": the picture editor's effects with one strength each, chosen on
// a preview of the picture.

#include <QDialog>
#include <QImage>

class QComboBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace zk::viewers {

class TfrmEffects : public QDialog
{
    Q_OBJECT
public:
    enum Effect { UserFilter, BumpMap, Lens, Wave, Morphing, Rotate, Resize, SoftShadow };

    explicit TfrmEffects(const QImage &picture, QWidget *parent = nullptr);

    // The effect as chosen, applied to any picture (the full one on OK).
    QImage apply(const QImage &picture) const;
    void choose(Effect effect, int strength, int variant = 0);

    QListWidget *effects;
    QSpinBox *strength;
    QComboBox *variant;

private:
    void updateChoices();
    void updatePreview();

    QImage m_small;
    QLabel *m_preview;
};

} // namespace zk::viewers
