/*
 * Carries out XML command documents on a CAD view, of which the control holds at most one.
 * ProcessXML has the whole text parsed before it touches the view, then runs the steps in order
 * and stops at the first failure, leaving the effects of earlier steps in place. A load step looks
 * up a view factory by file extension, and the resulting view shares a stacked layout with a note
 * label that comes to the front when loading fails. Fitting without a view does nothing, while
 * saving without one is an error.
 */
#include "platform/cadeditor/CadEditorControl.h"

#include "platform/cadeditor/CadEditorXml.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStackedLayout>

namespace zk::cadeditor {

CadView::~CadView() = default;

// The base version refuses, so a view that cannot write files need not override it. Here `error`
// may be null, unlike in CadEditorControl::load.
bool CadView::exportTo(const QString &path, const QString &format, QString *error)
{
    if (error)
        *error = QStringLiteral("Die Zeichnung kann nicht als \"%1\" gespeichert werden (%2).")
                     .arg(format, QDir::toNativeSeparators(path));
    return false;
}

void CadViewRegistry::add(const QStringList &extensions, CadViewFactory factory)
{
    // Keys are stored in upper case and find() raises its argument the same way, so ".dxf" and
    // ".DXF" meet. Adding an extension again replaces its factory.
    for (const QString &ext : extensions)
        m_factories.insert(ext.toUpper(), factory);
}

CadViewFactory CadViewRegistry::find(const QString &extension) const
{
    // An unknown extension gives an empty function, which the caller must test before calling it.
    return m_factories.value(extension.toUpper());
}

CadEditorControl::CadEditorControl(const CadViewRegistry &views, QWidget *parent)
    : QWidget(parent)
    , m_views(views)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_note = new QLabel(this);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    // As the first widget in the stack the label becomes current, still without text, so note() is
    // empty until showNote() runs.
    m_stack->addWidget(m_note);
}

// The member m_view is destroyed before the QWidget base deletes its children, so the view goes
// while its parent still exists.
CadEditorControl::~CadEditorControl() = default;

QString CadEditorControl::note() const
{
    return m_stack->currentWidget() == m_note ? m_note->text() : QString();
}

void CadEditorControl::showNote(const QString &text)
{
    m_note->setText(text);
    m_stack->setCurrentWidget(m_note);
}

bool CadEditorControl::load(const QString &path, QString *error)
{
    const QString ext = QLatin1Char('.') + QFileInfo(path).suffix().toUpper();
    // Checked before the view is exchanged, so a missing file leaves the present view and its
    // drawing in place.
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Die Datei \"%1\" ist nicht vorhanden.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // A view is reused while the extension stays the same: a second ".DWG" goes to the existing
    // view, a ".DXF" after it builds a new one.
    if (!m_view || ext != m_viewExtension) {
        const CadViewFactory factory = m_views.find(ext);
        if (m_view) {
            m_stack->removeWidget(m_view->widget());
            m_view.reset();
        }
        if (!factory) {
            *error = QStringLiteral("Für Dateien \"%1\" ist kein Betrachter vorhanden: %2")
                         .arg(ext, QDir::toNativeSeparators(path));
            return false;
        }
        m_view = factory(this);
        m_viewExtension = ext;
        m_stack->addWidget(m_view->widget());
    }
    // The view takes the control's size first, so fitting the drawing uses it.
    m_view->widget()->setGeometry(rect());
    if (!m_view->load(path, error))
        return false;
    m_stack->setCurrentWidget(m_view->widget());
    m_file = path;
    m_changed = false;
    return true;
}

bool CadEditorControl::ProcessXML(const QString &document)
{
    m_lastError.clear();
    const Parsed parsed = parseDocument(document);
    if (!parsed.error.isEmpty()) {
        m_lastError = parsed.error;
        zk::ui::error(this, m_lastError);
        return false;
    }
    for (const Step &step : parsed.steps) {
        QString error;
        switch (step.kind) {
        case Step::Kind::Command: {
            const QString word = step.word.toLower();
            // A word without a switch counts as "on"; with several, the last one wins.
            const QString sw = step.switches.isEmpty() ? QStringLiteral("on") : step.switches.last();
            m_switches.insert(word, sw);
            if (word == QLatin1String("showlineweight") && m_view)
                m_view->setLineweightsShown(true);
            else if (word == QLatin1String("rechteckzoom") && m_view)
                m_view->startRectangleZoom();
            else if (word == QLatin1String("closeall")) {
                if (m_view)
                    m_view->close();
                m_file.clear();
                m_changed = false;
            }
            // Every other word sets up an interface part our views do not have.
            break;
        }
        case Step::Kind::Load:
            if (!load(step.file, &error)) {
                // A file the views cannot show is the control's to tell, in its area.
                showNote(error);
                m_lastError = error;
                return false;
            }
            break;
        case Step::Kind::FitToSize:
            if (m_view)
                m_view->fitToSize();
            break;
        case Step::Kind::GetDrawingChanged:
            break;
        case Step::Kind::SetDrawingChanged:
            m_changed = step.changed;
            break;
        case Step::Kind::Save:
            if (!m_view) {
                m_lastError = QStringLiteral("Es ist keine Zeichnung geladen.");
                zk::ui::error(this, m_lastError);
                return false;
            }
            if (!m_view->exportTo(step.file + step.format, step.format, &error)) {
                m_lastError = error;
                zk::ui::error(this, error);
                return false;
            }
            break;
        }
    }
    return true;
}

} // namespace zk::cadeditor
