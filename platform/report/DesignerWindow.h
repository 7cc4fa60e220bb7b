#pragma once
// The report designer: the bands of each page with their objects as they lie
// on the paper, object and band properties (position, size, text, font,
// frame, data field), adding and deleting objects and bands, and saving the
// definition as a ".fr3" file that reads back the same.

#include <platform/report/Definition.h>

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolBar;

namespace zk::report {

class Report;

namespace detail {
class DesignCanvas;
}

class DesignerWindow : public QDialog
{
    Q_OBJECT
public:
    enum class ObjectKind { Memo, Line, Shape, Picture };

    // Edits the report's definition in place; saving writes it to the
    // report's file (or one the user picks) and makes that the report's file.
    explicit DesignerWindow(Report &report, QWidget *parent = nullptr);
    ~DesignerWindow() override;

    // Names of the bands and objects of the shown page, in band order.
    QStringList itemNames() const;
    bool select(const QString &name);
    QString selectedName() const;
    // Sets an attribute of the selected band or object, as the property panel does.
    bool setSelectedAttribute(const QString &attribute, const QString &value);
    // Adds an object to the selected band (or the band of the selected
    // object, or the first band); returns its name, empty without a band.
    QString addObject(ObjectKind kind);
    // Adds a band of the kind ("TfrxMasterData", ...) below the others.
    QString addBand(const QString &tag);
    bool deleteSelected();
    // Moves the selected object by that many units (what dragging does).
    void moveSelected(double dx, double dy);

    bool isModified() const { return m_modified; }
    // Writes the definition to its file, or asks for one when it has none.
    bool save();
    bool saveAs(const QString &fileName);

    // Bands in the order they lie on the page, each with the top of its strip.
    struct BandPlace
    {
        Node *band;
        double top; // of the band's area, below its caption strip
    };
    QList<BandPlace> bandPlaces();

    // Closing: asks whether to save a changed report; "Nein" returns the
    // report to what it was when the designer opened or last saved.
    void reject() override;

private slots:
    void saveClick();
    void saveAsClick();
    void propertyEdited();

private:
    friend class detail::DesignCanvas;
    Node *page();
    Node *selectedNode();
    Node *bandOf(const Node *object);
    QString uniqueName(const QString &base) const;
    void selectNode(Node *node);
    void loadProperties();
    void changed();

    Report &m_report;
    Definition m_original; // what closing without saving returns to
    int m_pageIndex = 0;
    QString m_selected; // name of the selected band or object
    bool m_modified = false;
    bool m_loading = false;

    QToolBar *m_bar;
    detail::DesignCanvas *m_canvas;
    QLabel *m_kind;
    QLineEdit *m_name;
    QDoubleSpinBox *m_left, *m_top, *m_width, *m_height;
    QPlainTextEdit *m_text;
    QFontComboBox *m_font;
    QSpinBox *m_fontSize;
    QCheckBox *m_bold, *m_italic;
    QCheckBox *m_frameLeft, *m_frameRight, *m_frameTop, *m_frameBottom;
    QLineEdit *m_dataSet, *m_dataField, *m_condition;
};

} // namespace zk::report
