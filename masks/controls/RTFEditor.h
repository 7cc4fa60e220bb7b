#pragma once
// The memo editor "RTF Editor": a full rich-text editor for the text of one
// memo field, opened maximised and modal. Closing it with changes asks
// "Änderungen speichern?"; Yes ends it with the result OK (the caller writes
// the text into the record), No and an unchanged document with cancel. Its
// own file commands work on files and never touch the record.

#include <QDialog>

class QTextEdit;
class QFontComboBox;
class QComboBox;
class QStatusBar;
class QTabWidget;

namespace zk::masks {
class DataSource;
}

class TfrmRTFEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmRTFEditor(QWidget *parent = nullptr);

    // Set by the caller: the record's dataset and the memo's field.
    zk::masks::DataSource *aDataSet = nullptr;
    QString aFieldName;

    QTextEdit *RichEditControl = nullptr;
    QTabWidget *Ribbon = nullptr;
    QStatusBar *StatusBar = nullptr;

    // Loads the field's text (RTF, or plain text) as an unchanged document.
    void loadText(const QString &text);
    // The document as RTF.
    QString rtfText() const;

    // The close handler: decides the result as described above.
    void FormClose();

public slots:
    void done(int result) override;

private:
    QWidget *buildFilePage();
    QWidget *buildHomePage();
    QWidget *buildViewPage();
    void updateFormatControls();
    void updateStatus();
    void openFile();
    bool saveFile(bool askName);
    void printDocument();
    void previewDocument();

    QFontComboBox *m_fontBox = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QString m_fileName;
    bool m_deciding = false;
};
