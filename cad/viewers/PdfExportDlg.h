#pragma once
// The PDF viewer's export option windows and its progress window.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSpinBox;

namespace zk::viewers {

// `TfrmExportToFileDialog` ("Export Optionen"), and with a file prefix
// `TfrmExportToBitmaps`.
class TfrmExportOptions : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { File, Bitmaps };
    explicit TfrmExportOptions(Kind kind, QWidget *parent = nullptr);

    QCheckBox *cbOpenAfterExport;
    QSpinBox *sePageZoom;
    QLineEdit *teFilePrefix = nullptr; // Bitmaps only
};

// `TfrmProgress` ("Exportieren.."): moves its bar to the value given and lets
// pending window messages run.
class TfrmProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);
    void setProgress(int percent);

    QProgressBar *bar;
    QLabel *label;
};

} // namespace zk::viewers
