#pragma once
// A text search over a document: one page per turn of the event loop, so the
// window stays responsive; it reports how far it got, can be stopped keeping
// the hits found, and gives each hit's page and outline for the page view.
// Qt's QPdfSearchModel neither reports progress nor stops.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QPolygonF>
#include <QString>
#include <QTimer>

class QPdfDocument;

namespace zk::pdf {

class PdfSearch : public QObject
{
    Q_OBJECT
public:
    struct Hit
    {
        int page = -1;
        QList<QPolygonF> bounds; // in page points
    };

    explicit PdfSearch(QObject *parent = nullptr);

    void setDocument(QPdfDocument *document);
    // Searches from the first page, without regard to case; an empty text clears.
    void start(const QString &text);
    // Stops after the page being searched; the hits so far stay.
    void stop();
    bool isRunning() const { return m_timer.isActive(); }
    int percent() const;
    QString text() const { return m_text; }

    int count() const { return int(m_hits.size()); }
    const Hit &hit(int index) const { return m_hits.at(index); }
    QList<int> hitsOnPage(int page) const;

signals:
    void progress(int percent);
    void hitsChanged();

private:
    void searchNextPage();

    QPointer<QPdfDocument> m_document;
    QString m_text;
    QList<Hit> m_hits;
    int m_nextPage = 0;
    QTimer m_timer;
};

} // namespace zk::pdf
