/*
 * Shows the tool settings as editable controls and converts between those controls and a
 * ToolSettings value. There is no second copy of the settings: settings() reads the widgets each
 * time, and setSettings() writes them, which is also how the standard values and a loaded file get
 * in. Saving and loading pass through the same two methods, with askSettingsFile() supplying the
 * path. Pitch and factor changes also refresh the spacing label through signals.
 */
#include "tellavo/dialogs/LochDialog.h"

#include "tellavo/dialogs/FilePrompt.h"

#include "platform/ui/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::tellavo {

namespace {

const QString DefaultFileName = QStringLiteral("Werkzeug.avo");

// The range is set before the value because a spin box clamps a value to the range in force, which
// starts as 0 to 99.
QSpinBox *spinField(int minimum, int maximum, int value, const QString &hint)
{
    auto *spin = new QSpinBox;
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setToolTip(hint);
    return spin;
}

} // namespace

TLochDialog::TLochDialog(const QString &settingsFolder, QWidget *parent)
    : QDialog(parent), m_folder(settingsFolder)
{
    setObjectName(QStringLiteral("LochDialog"));
    setWindowTitle(QStringLiteral("Werkzeugeinstellung"));

    auto *title = new QLabel(QStringLiteral("Werkzeuge"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales the style's own size, so a 10 point font gives a 14 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);

    auto *bands = new QGroupBox;
    auto *grid = new QGridLayout(bands);
    const ToolSettings standard = ToolSettings::standard();
    for (int band = 0; band < BandCount; ++band) {
        const QString level = QString::number(bandLevel(band));
        Res[band] = new QCheckBox(bandCaption(band));
        Res[band]->setObjectName(QStringLiteral("Res") + level);
        Res[band]->setChecked(true);
        RBox[band] = new QComboBox;
        RBox[band]->setObjectName(QStringLiteral("R%1Box").arg(level));
        // Any diameter can be typed, not just a listed one; NoInsert keeps typed text from being
        // added to the list.
        RBox[band]->setEditable(true);
        RBox[band]->setInsertPolicy(QComboBox::NoInsert);
        RBox[band]->addItems(diameterItems(band));
        RBox[band]->setCurrentIndex(defaultDiameterIndex(band));
        RBox[band]->setMinimumContentsLength(5);
        // The first 11 bands fill the left pair of columns and the rest the right pair. Band 13
        // lands in row 2, columns 2 and 3.
        const int column = band < 11 ? 0 : 2;
        const int row = band < 11 ? band : band - 11;
        grid->addWidget(Res[band], row, column);
        grid->addWidget(RBox[band], row, column + 1);
        QComboBox *box = RBox[band];
        // A band that is switched off keeps its diameter text; the box is merely disabled.
        connect(Res[band], &QCheckBox::toggled, box, &QWidget::setEnabled);
    }
    grid->setColumnMinimumWidth(2, 140);

    Pixels = spinField(MinPixels, MaxPixels, 6, QStringLiteral("Pixel die gescannt werden"));
    Pixels->setObjectName(QStringLiteral("Pixels"));
    Faktor = spinField(int(MinFaktor), 10000, 1, QStringLiteral("Vergrößerungsfaktor"));
    Faktor->setObjectName(QStringLiteral("Faktor"));
    Tol = spinField(-9999, 9999, 0, QStringLiteral("Farbtoleranz "));
    Tol->setObjectName(QStringLiteral("Tol"));
    cbInvert = new QCheckBox(QStringLiteral("als Negativ"));
    cbInvert->setObjectName(QStringLiteral("cbInvert"));
    cbInvert->setToolTip(QStringLiteral("Bild Negativ erzeugen"));
    Label3 = new QLabel;
    Label3->setObjectName(QStringLiteral("Label3"));

    auto *values = new QFormLayout;
    values->addRow(QStringLiteral("Pixel Scannen"), Pixels);
    values->addRow(QStringLiteral("Faktor:"), Faktor);
    values->addRow(QStringLiteral("Toleranz"), Tol);
    values->addRow(QString(), cbInvert);

    btnOK = new QPushButton(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnLoadSettings = new QPushButton(QStringLiteral("Laden"));
    btnLoadSettings->setToolTip(QStringLiteral("Einstellung laden"));
    btnSaveSettings = new QPushButton(QStringLiteral("Speichern"));
    btnSaveSettings->setToolTip(QStringLiteral("Einstellung speichern"));
    btnSetDefault = new QPushButton(QStringLiteral("Standard"));
    btnSetDefault->setToolTip(QStringLiteral("Standard Einstellung wiederherstellen"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnLoadSettings);
    buttons->addWidget(btnSaveSettings);
    buttons->addWidget(btnSetDefault);
    buttons->addStretch();
    buttons->addWidget(btnOK);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(bands);
    layout->addLayout(values);
    layout->addWidget(Label3);
    layout->addLayout(buttons);

    // Accepting copies nothing. The caller reads settings() from the dialog, and closing it
    // another way does not restore earlier values.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnSetDefault, &QPushButton::clicked, this, &TLochDialog::btnSetDefaultClick);
    connect(btnSaveSettings, &QPushButton::clicked, this, &TLochDialog::btnSaveSettingsClick);
    connect(btnLoadSettings, &QPushButton::clicked, this, &TLochDialog::btnLoadSettingsClick);
    // The spacing is pitch times factor, so it follows both.
    connect(Faktor, &QSpinBox::valueChanged, this, &TLochDialog::updateSpacing);
    connect(Pixels, &QSpinBox::valueChanged, this, &TLochDialog::updateSpacing);
    // valueChanged fires only on a real change. If the standard values equal the ones already
    // shown, no signal comes, so the label is filled here once.
    updateSpacing();
    setSettings(standard);
}

ToolSettings TLochDialog::settings() const
{
    ToolSettings settings;
    // The text is read rather than the index, because a typed diameter has no index of its own.
    for (int band = 0; band < BandCount; ++band)
        settings.bands[band] = Band{Res[band]->isChecked(), RBox[band]->currentText()};
    settings.pixels = Pixels->value();
    settings.faktor = Faktor->value();
    settings.tol = Tol->value();
    settings.invert = cbInvert->isChecked();
    return settings;
}

// Writes every control, so a caller that wants to change one value should start from settings().
// Spin boxes clamp numbers outside their range, and a later settings() then returns the clamped
// value.
void TLochDialog::setSettings(const ToolSettings &settings)
{
    for (int band = 0; band < BandCount; ++band) {
        // Selects the list entry when the text matches exactly, so the list position agrees with
        // it; otherwise the text goes into the edit field as it stands.
        const int index = RBox[band]->findText(settings.bands[band].diameter);
        if (index >= 0)
            RBox[band]->setCurrentIndex(index);
        else
            RBox[band]->setEditText(settings.bands[band].diameter);
        Res[band]->setChecked(settings.bands[band].used);
        // toggled is not emitted when the check state stays the same, so the box is also enabled
        // or disabled directly.
        RBox[band]->setEnabled(settings.bands[band].used);
    }
    Pixels->setValue(settings.pixels);
    // The spin box holds whole numbers, so a factor of 2.4 is shown, and later read back, as 2.
    Faktor->setValue(qRound(settings.faktor));
    Tol->setValue(settings.tol);
    cbInvert->setChecked(settings.invert);
}

std::optional<QString> TLochDialog::SaveToolSettings(const QString &fileName) const
{
    // The namespace is needed: inside the class the plain name finds this method and hides the
    // free function.
    return tellavo::SaveToolSettings(fileName, settings());
}

std::optional<QString> TLochDialog::LoadToolSettings(const QString &fileName)
{
    // Starts from the current controls, so a value the loader leaves untouched keeps its present
    // setting.
    ToolSettings loaded = settings();
    auto error = tellavo::LoadToolSettings(fileName, loaded);
    // What was read before an error stays in force.
    setSettings(loaded);
    return error;
}

void TLochDialog::btnSetDefaultClick()
{
    setSettings(ToolSettings::standard());
}

void TLochDialog::btnSaveSettingsClick()
{
    const QString fileName = askSettingsFile(int(FileRequest::Kind::Save), QStringLiteral("Locheinstellung Speichern"));
    // An empty path means the user cancelled, so nothing is written and no message appears.
    if (fileName.isEmpty())
        return;
    if (auto error = SaveToolSettings(fileName))
        ui::error(this, *error);
}

void TLochDialog::btnLoadSettingsClick()
{
    const QString fileName = askSettingsFile(int(FileRequest::Kind::Open), QStringLiteral("Locheinstellung laden"));
    if (fileName.isEmpty())
        return;
    if (auto error = LoadToolSettings(fileName))
        ui::error(this, *error);
}

// Fills a request for either direction. The kind travels as an int, which keeps FilePrompt.h out
// of the header.
QString TLochDialog::askSettingsFile(int kind, const QString &caption)
{
    FileRequest request;
    request.kind = FileRequest::Kind(kind);
    request.caption = caption;
    request.folder = m_folder;
    // The proposed name carries the folder, so /tools becomes /tools/Werkzeug.avo.
    request.name = QDir(m_folder).filePath(DefaultFileName);
    request.filter = QStringLiteral("Tellavo (*.avo *.Avo)");
    request.defaultSuffix = QStringLiteral("avo");
    return askFile(this, request);
}

void TLochDialog::updateSpacing()
{
    Label3->setText(spacingText(Pixels->value(), Faktor->value()));
}

} // namespace zk::tellavo
