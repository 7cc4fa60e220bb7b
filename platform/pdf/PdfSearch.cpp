/*
 * A zero-interval timer drives the search: start() resets the hits and the page counter, then each
 * timeout lets searchNextPage() take one page, add its hits and emit the signals. The same timer's
 * state answers isRunning(), so stopping it ends the search and leaves the hits in place.
 */
#include "platform/pdf/PdfSearch.h"

#include <QPdfDocument>
#include <QPdfSelection>

namespace zk::pdf {

PdfSearch::PdfSearch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PdfSearch::searchNextPage);
}

void PdfSearch::setDocument(QPdfDocument *document)
{
    stop();
    m_document = document;
    m_hits.clear();
    emit hitsChanged();
}

void PdfSearch::start(const QString &text)
{
    m_timer.stop();
    m_text = text;
    m_hits.clear();
    m_nextPage = 0;
    emit hitsChanged();
    if (text.isEmpty() || !m_document || m_document->pageCount() == 0) {
        emit progress(100);
        return;
    }
    emit progress(0);
    m_timer.start();
}

void PdfSearch::stop()
{
    m_timer.stop();
}

int PdfSearch::percent() const
{
    const int pages = m_document ? m_document->pageCount() : 0;
    // Counts the pages begun: 3 of 8 give 300 / 8 = 37. No document or no pages count as finished.
    return pages > 0 ? qMin(100, m_nextPage * 100 / pages) : 100;
}

QList<int> PdfSearch::hitsOnPage(int page) const
{
    QList<int> out;
    for (int i = 0; i < m_hits.size(); ++i)
        if (m_hits[i].page == page)
            out << i;
    return out;
}

void PdfSearch::searchNextPage()
{
    // Checked on each turn, because the QPointer becomes null if the document is destroyed during
    // a search.
    if (!m_document || m_nextPage >= m_document->pageCount()) {
        m_timer.stop();
        return;
    }
    const int page = m_nextPage++;
    const QString pageText = m_document->getAllText(page).text();
    bool found = false;
    // Goes on behind the whole match, so hits do not overlap: "aa" in "aaaa" is found at 0 and 2.
    for (qsizetype at = pageText.indexOf(m_text, 0, Qt::CaseInsensitive); at >= 0;
         at = pageText.indexOf(m_text, at + m_text.size(), Qt::CaseInsensitive)) {
        const QPdfSelection sel = m_document->getSelectionAtIndex(page, int(at), int(m_text.size()));
        m_hits.append({page, sel.bounds()});
        found = true;
    }
    if (m_nextPage >= m_document->pageCount())
        m_timer.stop();
    if (found)
        emit hitsChanged();
    emit progress(percent());
}

} // namespace zk::pdf
