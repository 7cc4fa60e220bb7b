#pragma once
// The preview of a prepared report: pages at 150% to begin with, page
// navigation, find, an outline of the pages, print, page setup, the export
// filters and the hand-off of the report as PDF to the mail program.

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;
class QToolBar;
class QAction;

namespace zk::report {

class Report;
struct Page;

namespace detail {
class PageView;
}

class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PreviewWindow(Report &report, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    void setDesignHandler(std::function<void()> handler);

    int currentPage() const { return m_page; } // from 0
    int pageCount() const;
    double zoom() const;
    void showPage(int index);
    // Finds the text from the current match on (without regard to case);
    // false when it is nowhere after it.
    bool findNext(const QString &text);
    // Writes the prepared pages to a file of the format; the German error
    // goes to the message box.
    bool exportFile(int format, const QString &fileName);

    QToolBar *toolBar() const { return m_bar; }

private slots:
    void printClick();
    void exportClick(int format);
    void mailClick();
    void zoomChanged(int index);
    void findClick();
    void outlineToggled(bool on);
    void pageSetupClick();
    void designClick();

private:
    void reload();

    Report &m_report;
    QToolBar *m_bar;
    detail::PageView *m_view;
    QScrollArea *m_scroll;
    QComboBox *m_zoom;
    QLineEdit *m_find;
    QSpinBox *m_pageBox;
    QLabel *m_pageTotal;
    QListWidget *m_outline;
    QLabel *m_status;
    QAction *m_design;
    std::function<void()> m_designHandler;
    int m_page = 0;
    int m_matchPage = -1, m_matchItem = -1;
};

} // namespace zk::report
