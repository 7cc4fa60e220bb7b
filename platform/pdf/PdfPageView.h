#pragma once
// A view of one PDF page at a time: zoom (fixed factor, whole page, page
// width), rotation by quarter turns, a select tool that marks text and a hand
// tool that drags the page, and the hits of a text search drawn over the page
// (the current hit stronger). It draws from the document's page pictures and
// from the text positions the document reports, so it needs nothing of Qt's
// own PDF widget.

#include <QAbstractScrollArea>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPointer>

#include <optional>


namespace zk::pdf {

class PdfSearch;

class PdfPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode { Custom, WholePage, PageWidth };
    enum class Tool { Select, Hand };

    explicit PdfPageView(QWidget *parent = nullptr);
    ~PdfPageView() override;

    void setDocument(QPdfDocument *document);
    QPdfDocument *document() const { return m_document; }

    int page() const { return m_page; }
    int pageCount() const;
    void setPage(int page);

    double zoomFactor() const { return m_zoom; }
    void setZoomFactor(double zoom); // switches to ZoomMode::Custom
    ZoomMode zoomMode() const { return m_mode; }
    void setZoomMode(ZoomMode mode);

    int quarterTurns() const { return m_turns; }
    void setQuarterTurns(int turns);
    void rotateClockwise() { setQuarterTurns(m_turns + 1); }
    void rotateCounterClockwise() { setQuarterTurns(m_turns + 3); }

    Tool tool() const { return m_tool; }
    void setTool(Tool tool);

    // The marked text of the page; empty when nothing is marked.
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // Puts the marked text on the clipboard; false when nothing is marked.
    bool copySelection();

    // The search whose hits are drawn; the view does not own it.
    void setSearch(PdfSearch *search);
    // Goes to hit `index` of the search (its page) and draws it as the current one.
    void setCurrentSearchResult(int index);
    int currentSearchResult() const { return m_currentResult; }

    // The page's picture as drawn now (for tests and thumbnails of the view).
    QImage pagePicture() const { return m_picture; }
    // Where the page's picture lies in the viewport.
    QRect pageRect() const;

signals:
    void currentPageChanged(int page);
    void zoomFactorChanged(double zoom);
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void documentChanged();
    void applyZoomMode();
    void render();
    void updateScrollBars();
    QPointF pagePointAt(QPoint viewportPos) const;

    QPointer<QPdfDocument> m_document;
    QPointer<PdfSearch> m_search;
    int m_page = 0;
    double m_zoom = 1.0;
    ZoomMode m_mode = ZoomMode::WholePage;
    int m_turns = 0;
    Tool m_tool = Tool::Select;
    QImage m_picture;
    std::optional<QPdfSelection> m_selection;
    int m_currentResult = -1;
    bool m_pressed = false;
    bool m_dragged = false;
    QPoint m_pressPos;
    QPointF m_pressPoint;
    QPoint m_pressScroll;
};

} // namespace zk::pdf
