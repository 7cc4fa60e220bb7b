#pragma once
// The CAD editor control: takes the XML command documents the program sends
// and carries them out on the view that shows the file's kind (our drawing
// engine's view for DXF/DWG, a 3D view for STEP/IGES). Which views exist is
// wired by the program through a registry; a file without a view shows a
// German note in the control. Command words without a counterpart in our
// views are accepted and do nothing; unknown documents are refused with a
// message.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QStackedLayout;

namespace zk::cadeditor {

// One view the control can show a file in.
class CadView
{
public:
    virtual ~CadView();
    virtual QWidget *widget() = 0;
    // Shows the file; false with a German reason naming it.
    virtual bool load(const QString &path, QString *error) = 0;
    virtual void close() = 0;
    virtual void fitToSize() = 0;
    virtual void setLineweightsShown(bool) {}
    // The next drag of the mouse zooms to its rectangle.
    virtual void startRectangleZoom() {}
    // Writes the drawing as `format` (".DXF", ".STL", ...); false with a
    // German reason when the view cannot.
    virtual bool exportTo(const QString &path, const QString &format, QString *error);
};

using CadViewFactory = std::function<std::unique_ptr<CadView>(QWidget *parent)>;

// The views the program offers, by file extension (upper case with the dot).
class CadViewRegistry
{
public:
    void add(const QStringList &extensions, CadViewFactory factory);
    CadViewFactory find(const QString &extension) const;
    bool isEmpty() const { return m_factories.isEmpty(); }

private:
    QHash<QString, CadViewFactory> m_factories;
};

class CadEditorControl : public QWidget
{
    Q_OBJECT
public:
    explicit CadEditorControl(const CadViewRegistry &views, QWidget *parent = nullptr);
    ~CadEditorControl() override;

    // `ProcessXML`: carries out the document; false when it was refused or a
    // step failed (the reason is shown in a message box and kept in lastError()).
    bool ProcessXML(const QString &document);
    QString lastError() const { return m_lastError; }

    QString loadedFile() const { return m_file; }
    bool drawingChanged() const { return m_changed; }
    // The switch last given to an interface part ("Ribbon" -> "on").
    QString interfaceSwitch(const QString &part) const { return m_switches.value(part.toLower()); }
    // The note shown when no view can show the file; empty while a view shows it.
    QString note() const;
    CadView *view() const { return m_view.get(); }

    // The component tag: the key of the record whose drawing is loaded.
    qint64 tag() const { return m_tag; }
    void setTag(qint64 tag) { m_tag = tag; }

private:
    bool load(const QString &path, QString *error);
    void showNote(const QString &text);

    const CadViewRegistry &m_views;
    std::unique_ptr<CadView> m_view;
    QString m_viewExtension;
    QStackedLayout *m_stack = nullptr;
    QLabel *m_note = nullptr;
    QString m_file;
    QString m_lastError;
    bool m_changed = false;
    QHash<QString, QString> m_switches;
    qint64 m_tag = 0;
};

} // namespace zk::cadeditor
