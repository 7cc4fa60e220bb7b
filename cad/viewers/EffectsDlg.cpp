/*
 * Lets the user pick a picture effect with a strength and a kind, and shows the result on a
 * reduced copy. Choosing an effect resets both controls to that effect's range and defaults, then
 * redraws; changing a control redraws at once. The settings live only in the three widgets, and
 * `apply` reads them on each call, so the preview and a picture of another size go through the
 * same code. List rows are compared with the effect values, so the order of the entries must match
 * that enumeration.
 */
#include "cad/viewers/EffectsDlg.h"

#include "platform/picture/PictureOps.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::viewers {

namespace {
constexpr int kPreviewSize = 360;

// Weights of a 3 x 3 neighbourhood, in the order of the kinds that updateChoices offers for the
// user filter. Entries here, the divisors below and those names must be changed together.
const std::array<int, 9> kernels[] = {
    {0, -1, 0, -1, 5, -1, 0, -1, 0},  // Schärfen
    {1, 2, 1, 2, 4, 2, 1, 2, 1},      // Weichzeichnen
    {-2, -1, 0, -1, 1, 1, 0, 1, 2},   // Relief
    {-1, -1, -1, -1, 8, -1, -1, -1, -1}, // Kanten
};
// The second kernel's weights add up to 16, so dividing by 16 keeps an even area at its
// brightness. The others add up to 1, 1 and 0 and need no scaling.
constexpr int kDivisors[] = {1, 16, 1, 1};
} // namespace

TfrmEffects::TfrmEffects(const QImage &picture, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Effekte"));
    setSizeGripEnabled(true);
    // The effects run on this copy at each change, which keeps the cost small: 3600 x 1800 becomes
    // 360 x 180. A null picture is kept as it is.
    m_small = picture.isNull() ? picture : picture.scaled(kPreviewSize, kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto *layout = new QHBoxLayout(this);
    effects = new QListWidget(this);
    effects->addItems({QStringLiteral("Benutzerfilter"), QStringLiteral("Bump Map"), QStringLiteral("Linse"),
                       QStringLiteral("Welle"), QStringLiteral("Morphing"), QStringLiteral("Drehen"),
                       QStringLiteral("Größe ändern"), QStringLiteral("Weicher Schatten")});
    effects->setMaximumWidth(180);
    layout->addWidget(effects);
    auto *right = new QVBoxLayout;
    m_preview = new QLabel(this);
    m_preview->setMinimumSize(kPreviewSize, kPreviewSize);
    m_preview->setAlignment(Qt::AlignCenter);
    right->addWidget(m_preview, 1);
    auto *form = new QFormLayout;
    strength = new QSpinBox(this);
    variant = new QComboBox(this);
    form->addRow(QStringLiteral("Stärke:"), strength);
    form->addRow(QStringLiteral("Art:"), variant);
    right->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbruch"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    right->addWidget(buttons);
    layout->addLayout(right, 1);
    connect(effects, &QListWidget::currentRowChanged, this, &TfrmEffects::updateChoices);
    connect(strength, &QSpinBox::valueChanged, this, &TfrmEffects::updatePreview);
    connect(variant, &QComboBox::currentIndexChanged, this, &TfrmEffects::updatePreview);
    // Comes after the connections on purpose: the change from no row to row 0 runs updateChoices,
    // which sets the ranges and draws the first preview.
    effects->setCurrentRow(0);
}

void TfrmEffects::choose(Effect effect, int value, int kind)
{
    // The row must be set first, since changing it resets strength and kind. The spin box then
    // limits the value to the effect's range, so 50 for BumpMap becomes 10. A kind beyond the list
    // is ignored, as for effects whose list is empty.
    effects->setCurrentRow(effect);
    strength->setValue(value);
    if (kind < variant->count())
        variant->setCurrentIndex(kind);
}

void TfrmEffects::updateChoices()
{
    // Without the blockers, clearing, filling and setting the ranges would each redraw with
    // half-changed settings. The single call at the end draws once, when everything fits together.
    const QSignalBlocker b1(strength), b2(variant);
    variant->clear();
    variant->setEnabled(false);
    switch (effects->currentRow()) {
    case UserFilter:
        variant->addItems({QStringLiteral("Schärfen"), QStringLiteral("Weichzeichnen"), QStringLiteral("Relief"), QStringLiteral("Kanten")});
        variant->setEnabled(true);
        // The range is set before the value here and in the other cases, because a spin box forces
        // a value into the range it has at that moment.
        strength->setRange(0, 255);
        strength->setValue(0);
        strength->setPrefix(QStringLiteral("Aufhellung "));
        break;
    case BumpMap: strength->setRange(0, 10); strength->setValue(2); strength->setPrefix({}); break;
    case Lens: strength->setRange(100, 400); strength->setValue(200); strength->setPrefix(QStringLiteral("% ")); break;
    case Wave: strength->setRange(0, 100); strength->setValue(8); strength->setPrefix(QStringLiteral("Pixel ")); break;
    case Morphing:
        variant->addItems({QStringLiteral("Erodieren"), QStringLiteral("Dilatieren")});
        variant->setEnabled(true);
        strength->setRange(1, 10);
        strength->setValue(1);
        strength->setPrefix({});
        break;
    case Rotate: strength->setRange(-359, 359); strength->setValue(15); strength->setPrefix(QStringLiteral("° ")); break;
    case Resize: strength->setRange(1, 400); strength->setValue(50); strength->setPrefix(QStringLiteral("% ")); break;
    case SoftShadow: strength->setRange(1, 40); strength->setValue(8); strength->setPrefix(QStringLiteral("Pixel ")); break;
    default: break;
    }
    updatePreview();
}

QImage TfrmEffects::apply(const QImage &picture) const
{
    const int v = strength->value();
    switch (effects->currentRow()) {
    case UserFilter: {
        // An empty selection has index -1 and falls back to the first kernel, so the table is
        // never read outside its four rows.
        const int k = qBound(0, variant->currentIndex(), 3);
        return zk::picture::userFilter(picture, kernels[k], kDivisors[k], v);
    }
    case BumpMap: return zk::picture::bumpMap(picture, v);
    case Lens:
        // The size passed is a third of the shorter side, 200 for a picture of 900 x 600, and the
        // strength becomes a factor: 200 gives 2.0.
        return zk::picture::lens(picture, picture.rect().center(), qMin(picture.width(), picture.height()) / 3, v / 100.0);
    // The strength counts in thousandths of the width, so the preview resembles the full picture:
    // 8 gives 24 at a width of 3000 and 2 at 360. The last argument follows the height but stays
    // at 8 or more.
    case Wave: return zk::picture::wave(picture, qMax(0, v * picture.width() / 1000), qMax(8, picture.height() / 8));
    case Morphing:
        return zk::picture::morph(picture, variant->currentIndex() == 1 ? zk::picture::Morph::Dilate : zk::picture::Morph::Erode,
                                  qMax(1, v * picture.width() / 1000));
    case Rotate: return zk::picture::rotatedBy(picture, v, true);
    // Strength is a percentage of the width: 50 turns 300 into 150. At least one pixel remains,
    // even for 1 percent of a width of 50.
    case Resize: return zk::picture::resized(picture, QSize(qMax(1, picture.width() * v / 100), 0));
    case SoftShadow: return zk::picture::softShadow(picture, qMax(1, v * picture.width() / 1000), QPoint(v / 2 + 1, v / 2 + 1));
    default: return picture;
    }
}

void TfrmEffects::updatePreview()
{
    const QImage shown = apply(m_small);
    if (shown.isNull()) {
        m_preview->clear();
        return;
    }
    // The result is fitted to the label again, so a resized picture shows its loss of detail here,
    // not its new dimensions.
    m_preview->setPixmap(QPixmap::fromImage(shown.scaled(m_preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

} // namespace zk::viewers
