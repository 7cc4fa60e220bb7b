#pragma once
// `TfrmCadEditor` ("Zalkor CadEditor"): the CAD editor control on `Panel1`,
// configured by the command lists of its creation, loading `fCadFile` each
// time the window becomes active. The control (CadEditorControl) can also live
// on a page of another window.

#include <QDialog>
#include <QString>

class QWidget;

namespace zk::cadeditor {

class CadEditorControl;
class CadViewRegistry;

class TfrmCadEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCadEditor(const CadViewRegistry &views, QWidget *parent = nullptr);

    // The drawing to load; set by the caller before showing.
    QString fCadFile;

    // `Process`: the body framed as a command document and sent to the control.
    bool Process(const QString &body);
    // `SendCommandList`: the list's command elements sent through Process().
    bool SendCommandList(const QString &list);

    CadEditorControl *control() const { return m_editor; }

    void FormCreate();
    void FormActivate();

protected:
    bool event(QEvent *event) override;

private:
    QWidget *Panel1 = nullptr;
    CadEditorControl *m_editor = nullptr;
};

} // namespace zk::cadeditor
