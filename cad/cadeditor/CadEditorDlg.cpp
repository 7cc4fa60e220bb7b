/*
 * Hosts the CAD editor control in a dialog and drives it with XML commands. The constructor builds
 * the control and then sends it the command lists that set up its surface; each window activation
 * sends a load command for fCadFile. All of these go through Process, which frames a body as a
 * command document for the control.
 */
#include "cad/cadeditor/CadEditorDlg.h"

#include "platform/cadeditor/CadEditorControl.h"
#include "platform/cadeditor/CadEditorXml.h"

#include <QEvent>
#include <QVBoxLayout>

namespace zk::cadeditor {

TfrmCadEditor::TfrmCadEditor(const CadViewRegistry &views, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Zalkor CadEditor"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // the size it keeps where the window manager does not maximise
    resize(1200, 850);
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    layout->addWidget(Panel1);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new CadEditorControl(views, Panel1);
    panelLayout->addWidget(m_editor);
    // Has to come last: the command lists go straight to m_editor, which must exist by then.
    FormCreate();
}

bool TfrmCadEditor::Process(const QString &body)
{
    return m_editor->ProcessXML(commandDocument(body));
}

// Returns what the control reports for the whole list.
bool TfrmCadEditor::SendCommandList(const QString &list)
{
    return Process(commandListBody(list));
}

void TfrmCadEditor::FormCreate()
{
    static const char *const lists[] = {
        "HideTabSet", "HideSysButtons", "HideStatusbar", "HideMenuButton", "Ribbon, on", "Commandline, off",
        "Explorer, off", "Favorites, off", "Properties, off", "HideRibbonAddibleButtons",
        "HideRibbonAdditionalButtons", " Toolbarconf Viewer Browse off", " Toolbarconf Advanced Window off",
        " Toolbarconf Advanced Lisp off", " Toolbarconf Advanced Drawings off",
    };
    // Each list is sent as a document of its own and its result is not looked at, so one that
    // fails does not stop those after it.
    for (const char *list : lists)
        SendCommandList(QString::fromLatin1(list));
}

// With an empty fCadFile nothing is sent, and the control keeps what it shows.
void TfrmCadEditor::FormActivate()
{
    // Loaded again on every activation, so a drawing changed meanwhile shows anew.
    if (!fCadFile.isEmpty())
        Process(loadBody(fCadFile));
}

bool TfrmCadEditor::event(QEvent *event)
{
    // The event is only observed here and still goes on to QDialog, which does its own activation
    // work.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

} // namespace zk::cadeditor
