#pragma once
// `TLochDialog` ("Werkzeugeinstellung"): the tool settings of the hole-pattern
// generator. Its controls are the settings; they are in force as soon as they
// are set, and nothing is kept between runs except the .avo files the user
// saves and loads.

#include "tellavo/pattern/ToolSettings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace zk::tellavo {

class TLochDialog : public QDialog
{
    Q_OBJECT
public:
    // `settingsFolder` is where the file dialogs start.
    explicit TLochDialog(const QString &settingsFolder, QWidget *parent = nullptr);

    // The controls as the generator reads them, and set from outside.
    ToolSettings settings() const;
    void setSettings(const ToolSettings &settings);

    // The file dialog's choice; the German message when writing or reading failed.
    [[nodiscard]] std::optional<QString> SaveToolSettings(const QString &fileName) const;
    [[nodiscard]] std::optional<QString> LoadToolSettings(const QString &fileName);

    std::array<QCheckBox *, BandCount> Res{};   // Res200 ... Res0
    std::array<QComboBox *, BandCount> RBox{};  // R200Box ... R0Box
    QSpinBox *Pixels = nullptr;
    QSpinBox *Faktor = nullptr;
    QSpinBox *Tol = nullptr;
    QCheckBox *cbInvert = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnLoadSettings = nullptr;
    QPushButton *btnSaveSettings = nullptr;
    QPushButton *btnSetDefault = nullptr;

public slots:
    void btnSetDefaultClick();
    void btnSaveSettingsClick();
    void btnLoadSettingsClick();

private:
    void updateSpacing();
    // The file dialog of "Laden" and "Speichern" (kind: FileRequest::Kind).
    QString askSettingsFile(int kind, const QString &caption);

    QString m_folder;
};

} // namespace zk::tellavo
