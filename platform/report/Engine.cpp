/*
 * Lays a report definition out into finished pages and hands them one by one to a sink callback. A
 * run prepares the definition's queries and then makes one or two passes, in which each page's
 * bands are sorted into roles, records are walked and bands are rendered and placed. Rendering a
 * band evaluates its expressions, and these call back into the engine for fields, variables and
 * aggregates. The answers come from shared state (current rows, aggregate range, line and page
 * number), so that state has to be set before a band is rendered. Page breaks happen while a band
 * is placed, and a sink that returns false stops the walk.
 */
#include "platform/report/Engine.h"

#include <platform/report/Barcode.h>
#include <platform/report/ChartPicture.h>
#include <platform/report/Expression.h>
#include <platform/report/NodeStyle.h>
#include <platform/rtf/Rtf.h>

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QSet>
#include <QTextDocument>

#include <QRegularExpression>

#include <cmath>
#include <deque>

namespace zk::report {

using detail::colorOf;
using detail::dataSetNameOf;
using detail::fontOf;
using detail::frameOf;
using detail::memoText;

namespace {

// None stands for a tag that is not in the table below; layoutOf reports such an object and leaves
// it out.
enum class BandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter, MasterData, DetailData,
    SubdetailData, GroupHeader, GroupFooter, Header, Footer, Child, Overlay, None
};

BandKind bandKind(const QString &tag)
{
    // Built once on the first call; the lookup is case-sensitive.
    static const QHash<QString, BandKind> kinds = {
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxColumnHeader"), BandKind::ColumnHeader},
        {QStringLiteral("TfrxColumnFooter"), BandKind::ColumnFooter},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), BandKind::SubdetailData},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxHeader"), BandKind::Header},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxChild"), BandKind::Child},
        {QStringLiteral("TfrxOverlay"), BandKind::Overlay},
    };
    return kinds.value(tag, BandKind::None);
}

// A data band with the bands that belong to it. Details nest: a master holds its detail bands, and
// a detail holds its subdetail bands. The nodes are borrowed from the definition.
struct DataBand
{
    const Node *band = nullptr;
    const Node *header = nullptr;
    const Node *footer = nullptr;
    QList<const Node *> groupHeaders; // outer to inner
    QList<const Node *> groupFooters; // index of its header; nullptr when none
    std::deque<DataBand> details;
};

// The bands of one page sorted by role. Where a role has a single pointer and the page has several
// such bands, the lowest one on the page wins, because layoutOf overwrites the pointer as it goes
// down.
struct PageLayout
{
    const Node *page = nullptr;
    const Node *title = nullptr, *summary = nullptr, *pageHeader = nullptr, *pageFooter = nullptr;
    const Node *columnHeader = nullptr, *columnFooter = nullptr, *overlay = nullptr;
    std::deque<DataBand> masters;
    QHash<QString, const Node *> children; // TfrxChild bands by lower-case name
};

// A rendered band before it has a place on the page, so its height can be measured, or the band
// split, first. Left positions already include the page's left margin.
struct BandOut
{
    QList<PageItem> items; // tops relative to the band
    double height = 0;
};

struct MemoTemplate
{
    PageItem item;   // position, font, colours, frame and gaps; no lines yet
    QString text;    // with its data field put in as an expression
    // memoTemplate overwrites this: it ends up true only if the memo allows expressions and its
    // text contains a "[".
    bool expressions = true;
    std::function<QString(const QVariant &)> format; // the display format, when one is set
    bool hideZeros = false;
    bool wordWrap = true;
    QString stretchMode;
};

// A query may carry its statement under either attribute name; prepareQueries reads them in the
// same order of preference.
bool isQueryNode(const Node &n) { return n.hasAttr(QStringLiteral("SQL.Text")) || n.hasAttr(QStringLiteral("SQL")); }

// The RTF text inside a rich-text object's stored property data (hex of the
// component stream, in which the RTF stands as it was saved).
QString richTextOf(const Node &n)
{
    // With the bytes "xx{\rtf1 a}yy" the start is 2 and the last brace is at 10, so 9 bytes are
    // taken: "{\rtf1 a}". Whatever the stream holds before and after is dropped.
    const QByteArray bytes = QByteArray::fromHex(n.attr(QStringLiteral("PropData")).toLatin1());
    const qsizetype start = bytes.indexOf("{\\rtf");
    if (start < 0)
        return {};
    const qsizetype end = bytes.lastIndexOf('}');
    if (end < start)
        return {};
    return QString::fromLatin1(bytes.mid(start, end - start + 1));
}

// Tells whether a script does nothing, so that an empty frame is not reported as unsupported. Line
// comments, brace comments and white space are removed; "begin { nothing } end." becomes
// "beginend." and counts as trivial.
bool trivialScript(const QString &script)
{
    QString s = script;
    s.remove(QRegularExpression(QStringLiteral("//[^\\n]*")));
    s.remove(QRegularExpression(QStringLiteral("\\{[^}]*\\}")));
    // simplified turns line breaks and tabs into single spaces, so removing the space character
    // afterwards gets rid of all white space.
    s = s.simplified().toLower();
    s.remove(QLatin1Char(' '));
    return s.isEmpty() || s == QLatin1String("beginend.");
}

} // namespace

// Holds the state of the engine and answers the expression evaluator as its Scope. Names of data
// sets, variables and bands are kept in lower case, so each lookup has to lower its name first.
class Engine::Private : public Scope
{
public:
    Private(const Definition &def, const Bindings &bindings) : m_def(def), m_b(bindings)
    {
        // Serves only as a device for font metrics. 3780 dots per metre times 0.0254 is about 96
        // dpi, so text is measured the same whatever screen the program runs on.
        m_measure = QImage(4, 4, QImage::Format_ARGB32);
        m_measure.setDotsPerMeterX(3780);
        m_measure.setDotsPerMeterY(3780);
        for (auto it = m_b.dataSets.cbegin(); it != m_b.dataSets.cend(); ++it)
            m_sets.insert(it.key().toLower(), it.value());
        // Names that begin with a blank are skipped and so cannot be used as variables in
        // expressions.
        for (const auto &v : m_def.variables()) {
            if (!v.first.startsWith(QLatin1Char(' ')))
                m_vars.insert(v.first.toLower(), v.second);
        }
        // Inserted after the definition's own variables, so a bound variable replaces one of the
        // same name from the definition.
        for (const auto &v : m_b.variables) {
            if (!v.first.startsWith(QLatin1Char(' ')))
                m_vars.insert(v.first.toLower(), v.second);
        }
    }

    // Scope
    std::optional<QVariant> field(const QString &set, const QString &fieldName) override
    {
        // An unknown data set or field gives nullopt, which callers can tell apart from a known
        // field whose value is null.
        const QString key = set.toLower();
        DataSet *ds = m_sets.value(key);
        if (!ds || !ds->hasField(fieldName))
            return std::nullopt;
        // The row the engine is walking wins over the data set's own cursor, which is used only
        // while m_rows has no entry for the set. That is why code that moves a row temporarily
        // must remove an entry it added.
        const int row = m_rows.contains(key) ? m_rows.value(key) : ds->currentRow();
        // A known field without a record, as in an empty data set, is a null value and not an
        // error.
        if (row < 0 || row >= ds->rowCount())
            return QVariant();
        return ds->value(row, fieldName);
    }

    std::optional<QVariant> variable(const QString &name) override
    {
        // The built-in names are tested first, so a report variable called "Page" or "Line" cannot
        // hide them.
        const QString lower = name.toLower();
        if (lower == QLatin1String("page#") || lower == QLatin1String("page"))
            return m_pageNo;
        // Still 0 during the first counting pass; run sets it before the pass that delivers pages.
        if (lower == QLatin1String("totalpages#"))
            return m_totalPages;
        if (lower == QLatin1String("line#") || lower == QLatin1String("line"))
            return m_line;
        if (!m_vars.contains(lower))
            return std::nullopt;
        // Catches variables that refer to each other. If A uses B and B uses A, evaluating A marks
        // "a", B marks "b", and the second request for A ends here instead of recursing without
        // end.
        if (m_evaluating.contains(lower)) {
            addError(QStringLiteral("Die Variable \"%1\" verweist auf sich selbst").arg(name));
            return QVariant();
        }
        m_evaluating.insert(lower);
        const QString expr = m_vars.value(lower);
        // A variable with blank text gives an empty result without going through the evaluator, so
        // it raises no error.
        const Evaluation e = expr.trimmed().isEmpty() ? Evaluation{} : evaluate(expr, *this);
        // Has to happen before the error return below; a name left in the set would be taken for a
        // self-reference on its next use.
        m_evaluating.remove(lower);
        if (!e.ok()) {
            addError(e.error);
            return QVariant();
        }
        return e.value;
    }

    std::optional<QVariant> function(const QString &upperName, const QVariantList &args) override
    {
        // The key must be in upper case, as the parameter is; nullopt means that no such function
        // is bound.
        const auto it = m_b.functions.constFind(upperName);
        if (it == m_b.functions.cend())
            return std::nullopt;
        return it.value()(args);
    }

    std::optional<QVariant> aggregate(const QString &upperName, const QStringList &args) override
    {
        // Aggregates are computed by evaluating the first argument again for each row of a range,
        // with m_rows moved to that row, so no running totals have to be kept.
        const bool minMax = upperName == QLatin1String("MIN") || upperName == QLatin1String("MAX");
        // MIN(a, b) of two values is the plain function; MIN(<x>, Band) an aggregate.
        if (args.isEmpty() || (minMax && args.size() == 2 && !isBandName(args.at(1))))
            return std::nullopt;
        // The band named last (SUM(<x>, MasterData1)) chooses the rows: the
        // range being printed when it walks them, else all of its rows.
        AggRange range = m_agg;
        // COUNT(MasterData1) names its band first, the others second, as in SUM(<x>, MasterData1).
        // A missing argument gives an empty name, and the range being printed stays in use.
        const QString band = (upperName == QLatin1String("COUNT") ? args.value(0) : args.value(1)).trimmed().toLower();
        // If the named band reads the same data set as the current range, that range is kept, so
        // SUM(<x>, MasterData1) in a group footer covers the group and not the whole set.
        if (m_bandSets.contains(band) && m_bandSets.value(band) != range.key) {
            DataSet *set = m_sets.value(m_bandSets.value(band));
            range = AggRange{set, m_bandSets.value(band), 0, set ? set->rowCount() - 1 : -1};
        }
        // Happens where no data band is running, or the band has no data set. COUNT is then 0 and
        // the others are null.
        if (!range.set)
            return upperName == QLatin1String("COUNT") ? QVariant(qlonglong(0)) : QVariant();
        const QString key = range.key;
        // Remembers whether there was an entry at all: a missing one makes field fall back to the
        // data set's cursor, which writing back row 0 would not.
        const bool had = m_rows.contains(key);
        const int saved = m_rows.value(key);
        double sum = 0;
        qlonglong count = 0;
        QVariant best;
        bool allInt = true;
        for (int r = range.from; r <= range.to; ++r) {
            m_rows.insert(key, r);
            if (upperName == QLatin1String("COUNT")) {
                ++count;
                continue;
            }
            const Evaluation e = evaluate(args.at(0), *this);
            if (!e.ok()) {
                addError(e.error);
                // The first failing row ends the loop.
                break;
            }
            // Nulls count neither in the sum nor in the number of values: AVG over 10, null and 20
            // is 30 / 2 = 15.
            if (e.value.isNull())
                continue;
            if (upperName == QLatin1String("MIN") || upperName == QLatin1String("MAX")) {
                if (!best.isValid())
                    best = e.value;
                else {
                    // Values are compared as numbers, but the original variant is kept, so the
                    // result has the type of the field. The comparison is strict, so among equal
                    // values the first one stays.
                    const double a = e.value.toDouble(), b = best.toDouble();
                    if ((upperName == QLatin1String("MIN")) ? a < b : a > b)
                        best = e.value;
                }
                continue;
            }
            bool ok = false;
            double v = e.value.toDouble(&ok);
            if (!ok) {
                // Text with a decimal comma is read as a number too: "12,5" becomes 12.5.
                QString t = e.value.toString();
                v = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            }
            // A single double or text value makes the whole sum a double. Sums of integers stay
            // integers, so 2 + 3 prints as 5 and takes no decimals from the double used for
            // adding.
            if (e.value.typeId() == QMetaType::Double || e.value.typeId() == QMetaType::QString)
                allInt = false;
            sum += v;
            ++count;
        }
        // Puts the row back; otherwise the rest of the band would read the last row of the range.
        if (had)
            m_rows.insert(key, saved);
        else
            m_rows.remove(key);
        if (upperName == QLatin1String("COUNT"))
            return count;
        if (upperName == QLatin1String("MIN") || upperName == QLatin1String("MAX"))
            return best;
        // Without values the average is 0, which also avoids a division by zero.
        if (upperName == QLatin1String("AVG"))
            return count ? QVariant(sum / count) : QVariant(0.0);
        return allInt ? QVariant(qlonglong(std::llround(sum))) : QVariant(sum);
    }

    // Looks only at the direct children of the pages, where the bands lie, and ignores case and
    // surrounding blanks. aggregate needs it to tell MIN(<x>, Band) from MIN(a, b).
    bool isBandName(const QString &text) const
    {
        const QString t = text.trimmed();
        for (const auto *p : m_def.pages()) {
            for (const auto &c : p->children) {
                if (c.name().compare(t, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
        return false;
    }

    // The same fault usually recurs for every record and again in a second pass, so each message
    // is kept once, in the order of first appearance. The set makes that test quick.
    void addError(const QString &e)
    {
        if (!m_errorSet.contains(e)) {
            m_errorSet.insert(e);
            m_errors.append(e);
        }
    }

    void addUnsupported(const QString &what)
    {
        if (!m_unsupported.contains(what))
            m_unsupported.append(what);
    }

    // --- structure ----------------------------------------------------------

    PageLayout layoutOf(const Node &page)
    {
        // Works in two steps: the bands are sorted by their position on the page, then walked from
        // top to bottom. Headers wait for the next data band, footers go to a data band already
        // seen, so the vertical order decides what belongs together.
        PageLayout pl;
        pl.page = &page;
        QList<const Node *> bands;
        for (const auto &c : page.children) {
            const BandKind k = bandKind(c.tag);
            if (k == BandKind::None) {
                addUnsupported(QStringLiteral("%1 \"%2\"").arg(c.tag, c.name()));
                continue;
            }
            bands.append(&c);
        }
        // Stable, so bands with the same top keep the order they have in the definition.
        std::stable_sort(bands.begin(), bands.end(), [](const Node *a, const Node *b) {
            return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top"));
        });
        // Holds a header until the next data band of any level takes it; a second header before
        // that replaces the first.
        const Node *pendingHeader = nullptr;
        QList<const Node *> pendingGroups;
        DataBand *master = nullptr;
        DataBand *current = nullptr;
        int footersSeen = 0;
        for (const Node *b : bands) {
            switch (bandKind(b->tag)) {
            case BandKind::ReportTitle: pl.title = b; break;
            case BandKind::ReportSummary: pl.summary = b; break;
            case BandKind::PageHeader: pl.pageHeader = b; break;
            case BandKind::PageFooter: pl.pageFooter = b; break;
            case BandKind::ColumnHeader: pl.columnHeader = b; break;
            case BandKind::ColumnFooter: pl.columnFooter = b; break;
            case BandKind::Overlay: pl.overlay = b; break;
            case BandKind::Child: pl.children.insert(b->name().toLower(), b); break;
            case BandKind::Header: pendingHeader = b; break;
            case BandKind::GroupHeader: pendingGroups.append(b); break;
            case BandKind::MasterData: {
                // Lets aggregate find the data set behind a band name. The entries stay after the
                // page is done, so later pages can refer to the band too.
                m_bandSets.insert(b->name().toLower(), dataSetNameOf(*b).toLower());
                DataBand db;
                db.band = b;
                db.header = pendingHeader;
                db.groupHeaders = pendingGroups;
                // Keeps both lists the same length; runData reads a footer by the index of its
                // header, also when the group has none.
                for (int i = 0; i < pendingGroups.size(); ++i)
                    db.groupFooters.append(nullptr);
                pl.masters.push_back(std::move(db));
                master = current = &pl.masters.back();
                pendingHeader = nullptr;
                pendingGroups.clear();
                footersSeen = 0;
                break;
            }
            case BandKind::DetailData:
            case BandKind::SubdetailData: {
                // A detail band above the first master band has nothing to belong to and is left
                // out.
                if (!master)
                    break;
                m_bandSets.insert(b->name().toLower(), dataSetNameOf(*b).toLower());
                DataBand db;
                db.band = b;
                db.header = pendingHeader;
                pendingHeader = nullptr;
                DataBand *parent = master;
                // A subdetail belongs to the last detail of the master; without one it hangs
                // directly below the master.
                if (bandKind(b->tag) == BandKind::SubdetailData && !master->details.empty())
                    parent = &master->details.back();
                parent->details.push_back(std::move(db));
                current = &parent->details.back();
                break;
            }
            case BandKind::GroupFooter:
                if (master) {
                    // Footers close the innermost group first. With two group headers the first
                    // footer gets index 2 - 1 - 0 = 1, the second 0, and a third would get -1 and
                    // is ignored.
                    const int idx = int(master->groupHeaders.size()) - 1 - footersSeen++;
                    if (idx >= 0)
                        master->groupFooters[idx] = b;
                }
                break;
            case BandKind::Footer:
                // The first footer goes to the data band seen last, a further one to the master.
                // With a master and one detail, the upper footer closes the detail and the lower
                // one the master.
                if (current && !current->footer)
                    current->footer = b;
                else if (master && !master->footer)
                    master->footer = b;
                break;
            case BandKind::None:
                break;
            }
        }
        return pl;
    }

    // --- objects -------------------------------------------------------------

    // Font metrics at 96 dpi; making them is costly, and a report uses few fonts.
    const QFontMetricsF &metrics(const QFont &font)
    {
        // Neighbouring objects often share a font, and comparing with the last one is cheaper than
        // building the key string for the map.
        if (m_lastMetrics && font == m_lastMetricsFont)
            return *m_lastMetrics;
        m_lastMetricsFont = font;
        m_lastMetrics = &metricsByKey(font);
        return *m_lastMetrics;
    }

    const QFontMetricsF &metricsByKey(const QFont &font)
    {
        // The metrics are made on m_measure and not on the screen, which fixes them at its
        // resolution.
        const QString key = font.key();
        auto it = m_metrics.find(key);
        if (it == m_metrics.end())
            it = m_metrics.emplace(key, QFontMetricsF(font, &m_measure)).first;
        return it->second;
    }

    // The text in lines no wider than `width` (when wrapping); *widest gets
    // the width of the widest line.
    QStringList breakText(const QString &text, const QFont &font, double width, bool wrap, double *widest)
    {
        QStringList out;
        const QFontMetricsF &fm = metrics(font);
        *widest = 0;
        // Line breaks in the text always start a new line, and an empty paragraph gives an empty
        // line. Even an empty text therefore yields one line, and textHeight is at least one line
        // high.
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (const QString &para : paragraphs) {
            const double advance = para.isEmpty() ? 0 : fm.horizontalAdvance(para);
            // Without wrapping a paragraph stays whole, however wide; the caller sees that from
            // *widest and clips the object.
            if (!wrap || advance <= width) {
                out.append(para);
                *widest = std::max(*widest, advance);
                continue;
            }
            QString line;
            const QStringList words = para.split(QLatin1Char(' '));
            for (const QString &w : words) {
                // Fills lines greedily: a word joins the line as long as both fit, else the line
                // is closed and the word starts the next one.
                const QString candidate = line.isEmpty() ? w : line + QLatin1Char(' ') + w;
                if (fm.horizontalAdvance(candidate) <= width) {
                    line = candidate;
                    continue;
                }
                if (!line.isEmpty())
                    out.append(line);
                line = w;
                // A word wider than the object is broken by characters.
                while (fm.horizontalAdvance(line) > width && line.size() > 1) {
                    // Takes the longest beginning that fits, but at least one character. Each
                    // round therefore shortens the rest and the loop ends, even in an object
                    // narrower than a single letter.
                    int k = int(line.size()) - 1;
                    while (k > 1 && fm.horizontalAdvance(line.left(k)) > width)
                        --k;
                    out.append(line.left(k));
                    line = line.mid(k);
                }
            }
            out.append(line);
            // The cap of width + 1 is enough for renderBand, which clips above width + 0.5; how
            // far a line sticks out beyond that does not matter.
            for (const QString &l : std::as_const(out))
                *widest = std::max(*widest, std::min(width + 1, fm.horizontalAdvance(l)));
        }
        return out;
    }

    // The series of a chart object: each item of its series data reads its
    // labels (Source1) and values (Source2) from a data set, one point per
    // record, or from fixed lists separated by ";". The kinds come from the
    // chart's stored series classes; a series without one is drawn as bars.
    QList<detail::ChartSeries> chartSeries(const Node &n)
    {
        // The property data serves as the source only when the chart attribute is missing or
        // empty.
        QByteArray stored = QByteArray::fromHex(n.attr(QStringLiteral("Chart")).toLatin1());
        if (stored.isEmpty())
            stored = QByteArray::fromHex(n.attr(QStringLiteral("PropData")).toLatin1());
        const QList<detail::ChartSeries::Kind> kinds = detail::storedSeriesKinds(stored);
        QList<const Node *> items;
        for (const Node &c : n.children) {
            // Series items may be grouped under a "SeriesData" node or lie directly below the
            // chart; both are collected in order, since the stored kinds are matched to them by
            // index.
            if (c.tag == QLatin1String("SeriesData")) {
                for (const Node &i : c.children)
                    items.append(&i);
            } else if (c.tag == QLatin1String("TfrxSeriesItem")) {
                items.append(&c);
            }
        }
        if (items.isEmpty())
            addError(QStringLiteral("Das Diagramm \"%1\" hat keine Datenreihen").arg(n.name()));
        QList<detail::ChartSeries> out;
        for (int i = 0; i < items.size(); ++i) {
            const Node &item = *items.at(i);
            detail::ChartSeries s;
            s.kind = kinds.value(i, detail::ChartSeries::Kind::Bar);
            s.title = item.attr(QStringLiteral("Title"), item.attr(QStringLiteral("Legend")));
            const QString x = item.attr(QStringLiteral("Source1"), item.attr(QStringLiteral("XSource")));
            const QString y = item.attr(QStringLiteral("Source2"), item.attr(QStringLiteral("YSource")));
            const QString setName = dataSetNameOf(item);
            // Fixed lists need no data set: the values "10,5;20" become 10.5 and 20. An item that
            // names no data set is treated the same way.
            if (item.attr(QStringLiteral("DataType")) == QLatin1String("dtFixedData") || setName.isEmpty()) {
                s.labels = x.split(QLatin1Char(';'));
                for (QString v : y.split(QLatin1Char(';')))
                    s.values.append(v.replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble());
                out.append(s);
                continue;
            }
            const QString key = setName.toLower();
            DataSet *ds = m_sets.value(key);
            if (!ds) {
                addError(QStringLiteral("Der Datensatz \"%1\" des Diagramms \"%2\" ist nicht vorhanden").arg(setName, n.name()));
                // Only this series is left out; the others are still drawn.
                continue;
            }
            // The chart may stand in a band that walks the same data set, so its row is saved here
            // and put back after the loop, or the objects after the chart would show the last
            // record.
            const bool had = m_rows.contains(key);
            const int saved = m_rows.value(key);
            for (int r = 0; r < ds->rowCount(); ++r) {
                m_rows.insert(key, r);
                s.labels.append(displayText(eval(x)));
                const QVariant v = eval(y);
                bool ok = false;
                double d = v.toDouble(&ok);
                if (!ok)
                    d = displayText(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
                s.values.append(d);
            }
            if (had)
                m_rows.insert(key, saved);
            else
                m_rows.remove(key);
            out.append(s);
        }
        return out;
    }

    // What a memo object shows that does not depend on the record, read once
    // per report: its attributes are looked up by name, which costs.
    const MemoTemplate &memoTemplate(const Node &n)
    {
        // The cache key is the address of the node, so the definition must not be changed or its
        // nodes moved while the engine is in use.
        auto found = m_memos.constFind(&n);
        if (found != m_memos.cend())
            return found.value();
        MemoTemplate t;
        PageItem &it = t.item;
        it.kind = PageItem::Kind::Text;
        it.name = n.name();
        // The left margin can be stored in the cached rectangle because a node belongs to one page
        // and that page's margin does not change. The top stays relative to the band.
        it.rect = QRectF(m_leftMargin + n.number(QStringLiteral("Left")), n.number(QStringLiteral("Top")),
                         n.number(QStringLiteral("Width")), n.number(QStringLiteral("Height")));
        it.frame = frameOf(n);
        it.fill = colorOf(n.attr(QStringLiteral("Color")), QColor());
        it.font = fontOf(n);
        it.textColor = colorOf(n.attr(QStringLiteral("Font.Color")), Qt::black);
        // Text needs a real colour, so one that decodes to none is drawn black; the fill above may
        // stay invalid.
        if (!it.textColor.isValid())
            it.textColor = Qt::black;
        it.gapX = n.number(QStringLiteral("GapX"), 2);
        it.gapY = n.number(QStringLiteral("GapY"), 1);
        it.lineSpacing = n.number(QStringLiteral("LineSpacing"), 2);
        it.rotation = int(n.number(QStringLiteral("Rotation")));
        const QString h = n.attr(QStringLiteral("HAlign")), v = n.attr(QStringLiteral("VAlign"));
        Qt::Alignment a = h == QLatin1String("haRight") ? Qt::AlignRight
            : h == QLatin1String("haCenter")             ? Qt::AlignHCenter
            : h == QLatin1String("haBlock")              ? Qt::AlignJustify
                                                         : Qt::AlignLeft;
        a |= v == QLatin1String("vaBottom") ? Qt::AlignBottom
            : v == QLatin1String("vaCenter") ? Qt::AlignVCenter
                                             : Qt::AlignTop;
        it.align = a;
        // The distance from one line to the next: a font height of 15 with a spacing of 2 gives
        // 17. Heights and band splitting both count in this step.
        it.lineStep = metrics(it.font).height() + it.lineSpacing;
        t.text = memoText(n);
        const QString fieldName = n.attr(QStringLiteral("DataField"));
        // A bound field replaces the memo's own text: the field No of the data set Orders becomes
        // [Orders."No"] and then takes the same path as typed expressions.
        if (!fieldName.isEmpty())
            t.text = QStringLiteral("[%1.\"%2\"]").arg(dataSetNameOf(n), fieldName);
        // Text without a bracket skips the expression parser for every record.
        t.expressions = n.flag(QStringLiteral("AllowExpressions"), true) && t.text.contains(QLatin1Char('['));
        const QString kind = n.attr(QStringLiteral("DisplayFormat.Kind"));
        const QString fmt = n.attr(QStringLiteral("DisplayFormat.FormatStr"));
        // Captures copies, because the function is kept in the cache after these locals are gone.
        if (!fmt.isEmpty())
            t.format = [kind, fmt](const QVariant &value) { return applyDisplayFormat(kind, fmt, value); };
        t.hideZeros = n.flag(QStringLiteral("HideZeros"));
        t.wordWrap = n.flag(QStringLiteral("WordWrap"), true);
        t.stretchMode = n.attr(QStringLiteral("StretchMode"));
        // The reference points into a QHash, which may move its entries on the next insert. A
        // caller may use it only until memoTemplate is called for another object.
        return m_memos.insert(&n, t).value();
    }

    double lineHeight(const PageItem &it)
    {
        return it.lineStep;
    }

    // Includes the gap above and below: three lines with a step of 17 and a gap of 1 need 3 * 17 +
    // 2 = 53.
    double textHeight(const PageItem &it)
    {
        return it.lines.size() * lineHeight(it) + 2 * it.gapY;
    }

    // Accepts picture bytes from a field or a file name. Only files are cached; bytes are decoded
    // on each call, and bytes that are no picture give a null image without an error.
    QImage loadImage(const QVariant &value)
    {
        if (value.typeId() == QMetaType::QByteArray) {
            QImage img;
            img.loadFromData(value.toByteArray());
            return img;
        }
        const QString path = value.toString().trimmed();
        if (path.isEmpty())
            return {};
        const auto it = m_images.constFind(path);
        if (it != m_images.cend())
            return it.value();
        QImage img(path);
        if (img.isNull())
            addError(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden").arg(path));
        // Keeps a report with a different picture for each record from holding them all. Images
        // already put on a page stay valid, since QImage shares its data by reference count.
        if (m_images.size() > 256)
            m_images.clear();
        // A file that could not be read is stored as a null image too, so it is not opened again
        // for each record.
        m_images.insert(path, img);
        return img;
    }

    // Errors inside the text go to the error list, but the expanded text is still used, so one bad
    // expression does not empty the object.
    QString expand(const QString &text, const std::function<QString(const QVariant &)> &format = {})
    {
        QStringList errs;
        const QString out = expandText(text, *this, &errs, format);
        for (const QString &e : errs)
            addError(e);
        return out;
    }

    QVariant eval(const QString &expression)
    {
        const Evaluation e = evaluate(expression, *this);
        if (!e.ok())
            addError(e.error);
        return e.value;
    }

    // The data field comes before the expression. With neither the result is an invalid variant,
    // which the check box takes as a sign to use its fixed state.
    QVariant boundValue(const Node &n)
    {
        const QString fieldName = n.attr(QStringLiteral("DataField"));
        if (!fieldName.isEmpty()) {
            const QString set = dataSetNameOf(n);
            // Tests whether the field exists, not its value; a null value is returned as it is.
            if (auto v = field(set, fieldName))
                return *v;
            addError(QStringLiteral("unbekanntes Datenfeld %1.\"%2\" in \"%3\"").arg(set, fieldName, n.name()));
            return {};
        }
        const QString expr = n.attr(QStringLiteral("Expression"));
        if (!expr.isEmpty())
            return eval(expr);
        return {};
    }

    // Turns a band into page items for the current row without touching the page or m_y. It builds
    // the objects first, noting how much they grew, then moves those below down, and last sets the
    // band's height, because each step needs the result of the one before.
    BandOut renderBand(const Node &band)
    {
        BandOut out;
        const double designHeight = band.number(QStringLiteral("Height"));
        const bool stretched = band.flag(QStringLiteral("Stretched"));
        const double left = m_leftMargin;
        // The edges are those of the design, taken before the object is resized; the shifting
        // below compares them with the design tops of the other objects.
        struct Grow { double top, bottom, left, right, growth; };
        QList<Grow> grows;
        // Indexes and not pointers, because the item list still grows and may move its items.
        QList<int> maxHeight;
        QList<QPair<int, double>> shiftable; // item index and its design top
        for (const Node &n : band.children) {
            // A hidden object is left out entirely, so it neither grows the band nor pushes others
            // down.
            if (!n.flag(QStringLiteral("Visible"), true))
                continue;
            const QString &tag = n.tag;
            const bool memo = tag == QLatin1String("TfrxMemoView") || tag == QLatin1String("TfrxSysMemoView")
                || tag == QLatin1String("TfrxDMPMemoView");
            PageItem it;
            if (!memo) {
                it.name = n.name();
                it.rect = QRectF(left + n.number(QStringLiteral("Left")), n.number(QStringLiteral("Top")),
                                 n.number(QStringLiteral("Width")), n.number(QStringLiteral("Height")));
                it.frame = frameOf(n);
                it.fill = colorOf(n.attr(QStringLiteral("Color")), QColor());
            }
            if (memo) {
                const MemoTemplate &t = memoTemplate(n);
                it = t.item;
                QString text = t.expressions ? expand(t.text, t.format) : t.text;
                // Compares the finished text: "0" disappears, while a zero formatted as "0,00"
                // stays.
                if (t.hideZeros && text.trimmed() == QLatin1String("0"))
                    text.clear();
                // Text turned by 90 or 270 degrees runs along the height of the object, so the
                // height limits its lines, and it is neither wrapped nor stretched to its text.
                const bool sideways = it.rotation == 90 || it.rotation == 270;
                double widest = 0;
                it.lines = breakText(text, it.font, (sideways ? it.rect.height() : it.rect.width()) - 2 * it.gapX,
                                     t.wordWrap && !sideways, &widest);
                // The half unit absorbs rounding: in an object 100 wide with gaps of 2, text is
                // clipped from above 96.5 and not at 96.
                it.clip = sideways || widest > it.rect.width() - 2 * it.gapX + 0.5;
                const QString &mode = t.stretchMode;
                if (stretched && !sideways && mode == QLatin1String("smActualHeight")) {
                    const double h2 = textHeight(it);
                    // Recorded before the height is set, since the design bottom is needed. With
                    // this mode the object may also shrink, which gives a negative growth.
                    grows.append({it.rect.top(), it.rect.bottom(), it.rect.left(), it.rect.right(), h2 - it.rect.height()});
                    it.rect.setHeight(h2);
                } else if (stretched && mode == QLatin1String("smMaxHeight")) {
                    // The item is appended further down, so the current size is the index it will
                    // get. Its final height waits until the height of the band is known.
                    maxHeight.append(int(out.items.size()));
                    if (!sideways) {
                        const double h2 = textHeight(it);
                        if (h2 > it.rect.height()) {
                            grows.append({it.rect.top(), it.rect.bottom(), it.rect.left(), it.rect.right(),
                                          h2 - it.rect.height()});
                            it.rect.setHeight(h2);
                        }
                    }
                }
            } else if (tag == QLatin1String("TfrxLineView")) {
                it.kind = PageItem::Kind::Line;
                // A line object is drawn as a side of its frame; without any side there would be
                // nothing to see.
                if (it.frame.sides == 0)
                    it.frame.sides = Frame::Top;
                // A line that is not diagonal but has both a width and a height becomes a
                // horizontal one at its top. A vertical line must have a width of 0.
                if (!n.flag(QStringLiteral("Diagonal")) && it.rect.width() != 0 && it.rect.height() != 0)
                    it.rect.setHeight(0);
            } else if (tag == QLatin1String("TfrxShapeView")) {
                it.kind = PageItem::Kind::Shape;
                const QString s = n.attr(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
                it.shape = s == QLatin1String("skRoundRectangle") ? PageItem::Shape::RoundRectangle
                    : s == QLatin1String("skEllipse")             ? PageItem::Shape::Ellipse
                    : s == QLatin1String("skTriangle")            ? PageItem::Shape::Triangle
                    : s == QLatin1String("skDiamond")             ? PageItem::Shape::Diamond
                    : s == QLatin1String("skDiagonal1")           ? PageItem::Shape::Diagonal1
                    : s == QLatin1String("skDiagonal2")           ? PageItem::Shape::Diagonal2
                                                                  : PageItem::Shape::Rectangle;
            } else if (tag == QLatin1String("TfrxPictureView")) {
                it.kind = PageItem::Kind::Picture;
                it.stretchPicture = n.flag(QStringLiteral("Stretched"), true);
                it.keepAspect = n.flag(QStringLiteral("KeepAspectRatio"), true);
                it.centerPicture = n.flag(QStringLiteral("Center"));
                // A data field takes precedence over a file link; the link may contain
                // expressions, so each record can name its own file.
                if (!n.attr(QStringLiteral("DataField")).isEmpty()) {
                    it.image = loadImage(boundValue(n));
                } else {
                    const QString link = n.attr(QStringLiteral("FileLink"));
                    if (!link.isEmpty())
                        it.image = loadImage(expand(link));
                }
            } else if (tag == QLatin1String("TfrxGradientView")) {
                it.kind = PageItem::Kind::Gradient;
                it.fill = colorOf(n.attr(QStringLiteral("BeginColor")), Qt::white);
                it.endColor = colorOf(n.attr(QStringLiteral("EndColor")), QColor(128, 128, 128));
                static const QStringList styles = {QStringLiteral("gsHorizontal"), QStringLiteral("gsVertical"),
                                                   QStringLiteral("gsElliptic"), QStringLiteral("gsRectangle"),
                                                   QStringLiteral("gsVertCenter"), QStringLiteral("gsHorizCenter")};
                // An unknown style gives -1 from indexOf, which max turns into the first style of
                // the list.
                it.gradientStyle = std::max(0, int(styles.indexOf(n.attr(QStringLiteral("Style")))));
            } else if (tag == QLatin1String("TfrxCheckBoxView")) {
                it.kind = PageItem::Kind::CheckBox;
                const QVariant v = boundValue(n);
                if (v.isValid()) {
                    // Takes "True", "Ja" in any case and each number other than 0 as checked: "1"
                    // checks the box, "0" and "Nein" do not.
                    const QString s = displayText(v);
                    it.checked = s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                        || (s.toDouble() != 0) || s.compare(QLatin1String("Ja"), Qt::CaseInsensitive) == 0;
                } else {
                    it.checked = n.flag(QStringLiteral("Checked"), true);
                }
                it.textColor = colorOf(n.attr(QStringLiteral("CheckColor")), Qt::black);
                static const QStringList styles = {QStringLiteral("csCross"), QStringLiteral("csCheck"),
                                                   QStringLiteral("csLineCross"), QStringLiteral("csPlus")};
                it.checkStyle = std::max(0, int(styles.indexOf(n.attr(QStringLiteral("CheckStyle"), QStringLiteral("csCross")))));
            } else if (tag == QLatin1String("TfrxBarCodeView")) {
                it.kind = PageItem::Kind::Barcode;
                it.font = fontOf(n);
                QString text;
                if (!n.attr(QStringLiteral("DataField")).isEmpty() || !n.attr(QStringLiteral("Expression")).isEmpty())
                    text = displayText(boundValue(n));
                else
                    text = expand(n.attr(QStringLiteral("Text")));
                QString why;
                const QString type = n.attr(QStringLiteral("BarType"), QStringLiteral("bcCode39"));
                it.modules = detail::barcodeModules(type, text, &why);
                // An empty text simply prints no bars; only text that cannot be encoded is an
                // error.
                if (it.modules.isEmpty() && !text.isEmpty())
                    addError(QStringLiteral("%1 (\"%2\")").arg(why, n.name()));
                if (n.flag(QStringLiteral("ShowText"), true))
                    it.barText = text;
                it.rotation = int(n.number(QStringLiteral("Rotation")));
            } else if (tag == QLatin1String("TfrxRichView")) {
                it.kind = PageItem::Kind::RichText;
                // Expressions are replaced in the RTF source before it is parsed, so a value takes
                // on the formatting around it.
                const QString rtf = expand(richTextOf(n));
                QTextDocument doc;
                QString why;
                if (!rtf.isEmpty() && !zk::rtf::readRtf(rtf, &doc, &why) && !why.isEmpty())
                    addError(why);
                doc.setDocumentMargin(2);
                // Must come before the size is read below, because the height of the document
                // depends on the width it wraps to.
                doc.setTextWidth(it.rect.width());
                it.html = doc.toHtml();
                if (stretched && n.attr(QStringLiteral("StretchMode")) == QLatin1String("smActualHeight")) {
                    const double h2 = doc.size().height();
                    grows.append({it.rect.top(), it.rect.bottom(), it.rect.left(), it.rect.right(), h2 - it.rect.height()});
                    it.rect.setHeight(h2);
                }
            } else if (tag == QLatin1String("TfrxChartView")) {
                it.kind = PageItem::Kind::Picture;
                it.stretchPicture = true;
                it.keepAspect = false;
                // The picture is made for the size of the object, so filling the rectangle without
                // keeping the aspect does not distort it.
                it.image = detail::chartPicture(chartSeries(n), it.rect.size());
            } else {
                static const QHash<QString, QString> names = {
                    {QStringLiteral("TfrxOLEView"), QStringLiteral("OLE-Objekt")},
                    {QStringLiteral("TfrxCrossView"), QStringLiteral("Kreuztabelle")},
                    {QStringLiteral("TfrxDBCrossView"), QStringLiteral("Kreuztabelle")},
                    {QStringLiteral("TfrxSubreport"), QStringLiteral("Unterbericht")},
                };
                // Such objects are named in the list of unsupported things and leave a gap on the
                // page; the rest of the band prints normally.
                addUnsupported(QStringLiteral("%1 \"%2\"").arg(names.value(tag, tag), n.name()));
                continue;
            }
            if (n.attr(QStringLiteral("ShiftMode")) != QLatin1String("smDontShift"))
                shiftable.append({int(out.items.size()), it.rect.top()});
            out.items.append(std::move(it));
        }
        // Objects below an object that grew move down with it.
        for (const auto &[index, top] : shiftable) {
            // An object at top 20 below a memo that grew from 20 to 54 moves down by 34, while one
            // beside the memo stays. If several above it grew, the largest growth counts and not
            // the sum. Starting at 0 means that an object which shrank pulls nothing up.
            double shift = 0;
            PageItem &it = out.items[index];
            for (const Grow &g : grows) {
                if (g.bottom <= top + 0.01 && g.left < it.rect.right() && g.right > it.rect.left())
                    shift = std::max(shift, g.growth);
            }
            it.rect.translate(0, shift);
        }
        // A band that is not stretched keeps its design height even if objects hang over its edge.
        // A stretched one grows to its lowest object but does not get smaller than designed.
        double height = designHeight;
        if (stretched) {
            for (const PageItem &it : out.items)
                height = std::max(height, it.rect.bottom());
            for (int index : maxHeight) {
                PageItem &it = out.items[index];
                // Extends the object to the bottom of the band: in a band 60 high, an object at
                // top 5 becomes 55 high.
                it.rect.setHeight(std::max(it.rect.height(), height - it.rect.top()));
            }
        }
        out.height = height;
        return out;
    }

    // --- pages ---------------------------------------------------------------

    void put(BandOut &&b, double top)
    {
        // Only adds the items; moving m_y on is left to the caller, because footers and overlays
        // are placed without using up space.
        for (PageItem &it : b.items) {
            it.rect.translate(0, top);
            m_page.items.append(std::move(it));
        }
    }

    // Splits a band at `cut` (band-relative): what fits above goes to `head`,
    // the rest, moved up by `cut`, to `tail`. Texts break between their lines.
    void cutBand(const BandOut &b, double cut, BandOut &head, BandOut &tail)
    {
        head = {};
        tail = {};
        head.height = cut;
        for (const PageItem &it : b.items) {
            // The tolerance of 0.01 keeps rounding from splitting an object that ends exactly at
            // the cut.
            if (it.rect.bottom() <= cut + 0.01) {
                head.items.append(it);
                continue;
            }
            if (it.rect.top() >= cut - 0.01) {
                PageItem t = it;
                t.rect.translate(0, -cut);
                tail.items.append(std::move(t));
                continue;
            }
            if (it.kind == PageItem::Kind::Text && it.rotation == 0 && !it.lines.isEmpty()) {
                const double lh = lineHeight(it);
                // With a cut at 50, a top of 10, a gap of 1 and a step of 17, (50 - 10 - 1) / 17
                // is 2.29, so two lines stay and the rest moves on.
                const int fit = int(std::floor((cut - it.rect.top() - it.gapY) / lh));
                if (fit > 0) {
                    PageItem h = it, t = it;
                    h.lines = it.lines.mid(0, fit);
                    h.rect.setBottom(cut);
                    // The bottom edge is dropped here and the top edge of the rest below, so the
                    // two parts look like one frame continued on the next page.
                    h.frame.sides &= ~Frame::Bottom;
                    t.lines = it.lines.mid(fit);
                    t.rect = QRectF(it.rect.left(), 0, it.rect.width(), std::max(0.0, it.rect.bottom() - cut));
                    // The remaining lines may need more room than what was left of the rectangle,
                    // since the space of a line that did not fit is lost above the cut and the
                    // gaps apply again.
                    t.rect.setHeight(std::max(t.rect.height(), textHeight(t)));
                    t.frame.sides &= ~Frame::Top;
                    head.items.append(std::move(h));
                    if (!t.lines.isEmpty())
                        tail.items.append(std::move(t));
                    continue;
                }
            }
            // What cannot be split, such as a picture or a text without room for one line, moves
            // whole to the top of the rest.
            PageItem t = it;
            t.rect.moveTop(0);
            tail.items.append(std::move(t));
        }
        for (const PageItem &it : tail.items)
            tail.height = std::max(tail.height, it.rect.bottom());
        // Keeps the empty space below the last object. The rest can turn out as high as the band
        // was, when an object moved over whole; placeBand checks for that.
        tail.height = std::max(tail.height, b.height - cut);
    }

    // Puts a rendered band at m_y and breaks the page where needed. It takes the band by value
    // because splitting replaces it with its rest.
    void placeBand(const Node &band, BandOut b)
    {
        if (m_stopped)
            return;
        // On a page that holds nothing but its fixed top bands no break is made, otherwise an
        // empty page would come out.
        if (band.flag(QStringLiteral("StartNewPage")) && m_y > m_freshTop + 0.01)
            newPage();
        // newPage hands the old page to the sink, which may stop the run; there is no page to draw
        // on then.
        if (m_stopped)
            return;
        if (m_y + b.height <= m_limit + 0.01) {
            const double h = b.height;
            put(std::move(b), m_y);
            m_y += h;
            return;
        }
        // A band higher than the free space of a fresh page is split even if it does not allow it,
        // because a new page would not make it fit.
        const bool split = band.flag(QStringLiteral("AllowSplit")) || b.height > m_limit - m_freshTop;
        if (!split) {
            newPage();
            if (m_stopped)
                return;
            const double h = b.height;
            put(std::move(b), m_y);
            m_y += h;
            return;
        }
        // The limit is a last stop should a band never get smaller.
        for (int guard = 0; guard < 100000 && !m_stopped; ++guard) {
            const double avail = m_limit - m_y;
            if (b.height <= avail + 0.01) {
                const double h = b.height;
                put(std::move(b), m_y);
                m_y += h;
                return;
            }
            BandOut head, tail;
            cutBand(b, avail, head, tail);
            const bool nothingFits = head.items.isEmpty() && !b.items.isEmpty();
            // Nothing fits in the space left, so the whole band is tried once more on a fresh page
            // before it is drawn clipped.
            if (nothingFits && m_y > m_freshTop + 0.01) {
                newPage();
                continue;
            }
            if (nothingFits || tail.height >= b.height - 0.01) {
                // Not even a fresh page holds a piece of it: draw it clipped.
                put(std::move(b), m_y);
                // Marks the page as full, so the next band that has a height starts a new one.
                m_y = m_limit;
                return;
            }
            // m_y need not move on, because newPage sets it anew. If the sink stops there, the
            // loop condition ends the work and the rest is dropped.
            put(std::move(head), m_y);
            newPage();
            b = std::move(tail);
        }
    }

    // Renders and places a band, then does the same for the child band it names, which may name
    // another. Null is allowed, so callers pass missing headers and footers without a test. A
    // hidden band does not print its child either.
    void printBand(const Node *band)
    {
        if (!band || m_stopped || !band->flag(QStringLiteral("Visible"), true))
            return;
        placeBand(*band, renderBand(*band));
        const QString child = band->attr(QStringLiteral("Child"));
        if (!child.isEmpty()) {
            const Node *c = m_layout->children.value(child.toLower());
            if (c && c != band)
                printBand(c);
        }
    }

    // Sets up an empty page and fills its top in a fixed order: title, page header, column header,
    // then the headers of open groups that ask to be repeated.
    void startPage(bool firstOfReportPage)
    {
        const Node &p = *m_layout->page;
        const double w = p.number(QStringLiteral("PaperWidth"), 210) * UnitsPerMm;
        const double h = p.number(QStringLiteral("PaperHeight"), 297) * UnitsPerMm;
        m_leftMargin = p.number(QStringLiteral("LeftMargin"), 10) * UnitsPerMm;
        m_page = Page{};
        m_page.size = QSizeF(w, h);
        // Counted up before any band is rendered, so that Page# is right in the title and the
        // headers.
        m_page.number = ++m_pageNo;
        m_y = p.number(QStringLiteral("TopMargin"), 10) * UnitsPerMm;
        m_limit = h - p.number(QStringLiteral("BottomMargin"), 10) * UnitsPerMm;
        // Reserves the design height of the page footer; finishPage draws it there, aligned to the
        // bottom margin.
        if (m_layout->pageFooter)
            m_limit -= m_layout->pageFooter->number(QStringLiteral("Height"));
        m_havePage = true;
        if (firstOfReportPage && m_layout->title)
            placeFixed(*m_layout->title);
        if (m_layout->pageHeader && (!firstOfReportPage || m_layout->pageHeader->flag(QStringLiteral("PrintOnFirstPage"), true)))
            placeFixed(*m_layout->pageHeader);
        if (m_layout->columnHeader)
            placeFixed(*m_layout->columnHeader);
        // Open groups are listed from outer to inner, so the headers repeat in the order in which
        // they were first printed.
        for (const Node *g : std::as_const(m_openGroups)) {
            if (g->flag(QStringLiteral("ReprintOnNewPage")))
                placeFixed(*g);
        }
        // Must be taken after the fixed bands. placeBand compares m_y with it to tell whether a
        // page is still fresh, and without that a band too high for the page would ask for new
        // pages again and again.
        m_freshTop = m_y;
    }

    // Bands at the top of a page are drawn as they come, never split.
    void placeFixed(const Node &band)
    {
        if (!band.flag(QStringLiteral("Visible"), true))
            return;
        // Does not go through placeBand: that could start a new page, which would call startPage
        // again from within itself.
        BandOut b = renderBand(band);
        const double h = b.height;
        put(std::move(b), m_y);
        m_y += h;
    }

    void finishPage()
    {
        // Makes a second call harmless, so a page cannot be delivered twice.
        if (!m_havePage)
            return;
        m_havePage = false;
        const Node &p = *m_layout->page;
        // Worked out anew, because m_limit already has the height of the page footer taken off.
        const double bottom = m_page.size.height() - p.number(QStringLiteral("BottomMargin"), 10) * UnitsPerMm;
        if (m_layout->columnFooter && m_layout->columnFooter->flag(QStringLiteral("Visible"), true)) {
            // The column footer follows directly below the last band instead of standing at the
            // bottom of the page.
            put(renderBand(*m_layout->columnFooter), m_y);
        }
        if (m_layout->pageFooter && m_layout->pageFooter->flag(QStringLiteral("Visible"), true)
            && (m_pageNo > 1 || m_layout->pageFooter->flag(QStringLiteral("PrintOnFirstPage"), true))) {
            BandOut b = renderBand(*m_layout->pageFooter);
            const double h = b.height;
            // Placed by its rendered height, so a footer that grew extends upwards and its lower
            // edge stays on the margin.
            put(std::move(b), bottom - h);
        }
        if (m_layout->overlay) {
            // Puts the items of the overlay at the start of the list, ahead of what the page
            // already holds.
            QList<PageItem> items = std::move(m_page.items);
            m_page.items.clear();
            put(renderBand(*m_layout->overlay), p.number(QStringLiteral("TopMargin"), 10) * UnitsPerMm);
            m_page.items.append(std::move(items));
        }
        ++m_pagesDone;
        // The page is moved out here, so nothing may use m_page until startPage makes a new one. A
        // sink that returns false ends the whole run.
        if (m_sink && !(*m_sink)(std::move(m_page))) {
            m_stopped = true;
            m_cancelled = true;
        }
    }

    // After this call a caller must test m_stopped before drawing, since no new page is started
    // once the sink has refused one.
    void newPage()
    {
        finishPage();
        if (!m_stopped)
            startPage(false);
    }

    // --- data ----------------------------------------------------------------

    struct BandColumns
    {
        // Derives the width when none is given: a content width of 700 with three columns and gaps
        // of 20 gives (700 - 40) / 3 = 220.
        BandColumns(const Node &band, double contentWidth)
        {
            count = std::max(1, int(band.number(QStringLiteral("Columns"), 1)));
            gap = band.number(QStringLiteral("ColumnGap"));
            width = band.number(QStringLiteral("ColumnWidth"));
            if (width <= 0 && count > 1)
                width = (contentWidth - gap * (count - 1)) / count;
        }
        bool full() const { return used >= count; }
        // Moves the record to the right by the columns already used: with a width of 220 and a gap
        // of 20 the third one is shifted by 480. The line of columns becomes as high as its
        // highest record.
        void add(BandOut b)
        {
            const double shift = used * (width + gap);
            for (PageItem &it : b.items) {
                it.rect.translate(shift, 0);
                pending.items.append(std::move(it));
            }
            pending.height = std::max(pending.height, b.height);
            ++used;
        }
        int count = 1, used = 0;
        double width = 0, gap = 0;
        BandOut pending;
    };

    double pageContentWidth() const
    {
        const Node &p = *m_layout->page;
        return (p.number(QStringLiteral("PaperWidth"), 210) - p.number(QStringLiteral("LeftMargin"), 10)
                - p.number(QStringLiteral("RightMargin"), 10))
            * UnitsPerMm;
    }

    // The rows an aggregate covers, both ends included. The default of 0 to -1 is an empty range
    // without a data set.
    struct AggRange
    {
        DataSet *set = nullptr;
        QString key;
        int from = 0, to = -1;
    };

    // Prints a data band for all its records with its header, groups and footer, and calls itself
    // for the detail bands. Row, aggregate range and line number are saved at the start and put
    // back at the end, so a master finds them unchanged after its details ran.
    void runData(const DataBand &db, const QString &masterKey = {})
    {
        if (m_stopped)
            return;
        const QString setName = dataSetNameOf(*db.band);
        const QString key = setName.toLower();
        DataSet *ds = setName.isEmpty() ? nullptr : m_sets.value(key);
        if (!setName.isEmpty() && !ds) {
            addError(QStringLiteral("Der Datensatz \"%1\" des Bandes \"%2\" ist nicht vorhanden").arg(setName, db.band->name()));
            return;
        }
        if (ds) {
            // Gives the set a way to read fields of the master's current record. It stays empty
            // without a master, or when both bands read the same data set.
            std::function<QVariant(const QString &)> master;
            if (!masterKey.isEmpty() && masterKey != key)
                master = [this, masterKey](const QString &f) { return field(masterKey, f).value_or(QVariant()); };
            // Must come before rowCount, because the records of a detail may depend on the
            // master's current one.
            ds->masterMoved(master);
        }
        // A band without a data set is repeated as often as its RowCount says, which is 0 if not
        // given.
        const int n = ds ? ds->rowCount() : int(db.band->number(QStringLiteral("RowCount"), 0));
        // Without records nothing is printed, not even the header and the footer.
        if (n <= 0)
            return;
        const bool hadRow = m_rows.contains(key);
        const int savedRow = m_rows.value(key);
        const AggRange savedAgg = m_agg;
        const int savedLine = m_line;
        auto setRange = [&](int from, int to) { m_agg = AggRange{ds, key, from, to}; };

        // The header shows fields of the first record, while its aggregates cover all records.
        if (ds)
            m_rows.insert(key, 0);
        setRange(0, n - 1);
        printBand(db.header);

        // A band with several columns puts its records side by side, left to
        // right, and starts a new line of columns when a line is full, at a
        // group change, before its detail bands and at its end.
        BandColumns columns(*db.band, pageContentWidth());
        // Prints the collected line of columns as one band and starts an empty one; does nothing
        // if no record is waiting.
        const auto flushColumns = [&] {
            if (columns.pending.items.isEmpty() && columns.used == 0)
                return;
            placeBand(*db.band, std::move(columns.pending));
            columns.pending = {};
            columns.used = 0;
        };

        const int groups = int(db.groupHeaders.size());
        QStringList prev(groups);
        QList<int> groupStart(groups, 0);
        for (int r = 0; r < n && !m_stopped; ++r) {
            if (ds)
                m_rows.insert(key, r);
            QStringList values(groups);
            int changed = groups;
            for (int i = 0; i < groups; ++i) {
                // Finds the outermost group whose condition changed; those inside it start anew as
                // well. Grouped by country and city, going from DE/Berlin to DE/Bonn gives 1, and
                // from there to FR/Bonn gives 0, although the city is the same.
                values[i] = displayText(eval(db.groupHeaders.at(i)->attr(QStringLiteral("Condition"))));
                if (changed == groups && (r == 0 || values.at(i) != prev.at(i)))
                    changed = i;
            }
            if (r > 0 && changed < groups) {
                flushColumns();
                // The footers belong to the group that just ended, so they must see its last
                // record and not the one that starts the next group.
                if (ds)
                    m_rows.insert(key, r - 1);
                // Closes from the innermost group outwards, each with aggregates over its own
                // rows.
                for (int i = groups - 1; i >= changed; --i) {
                    setRange(groupStart.at(i), r - 1);
                    printBand(db.groupFooters.at(i));
                    // Only after the footer is printed: if the footer causes a page break, the
                    // header of its group is still repeated on the new page.
                    m_openGroups.removeAll(db.groupHeaders.at(i));
                }
                if (ds)
                    m_rows.insert(key, r);
            }
            for (int i = changed; i < groups; ++i) {
                prev[i] = values.at(i);
                groupStart[i] = r;
                // A group header is printed before the rows of its group are known, so its
                // aggregates see only the first record.
                setRange(r, r);
                printBand(db.groupHeaders.at(i));
                // Added after printing; otherwise a page break caused by this very header would
                // print it twice on the new page.
                m_openGroups.append(db.groupHeaders.at(i));
            }
            // Counts from 1 through the whole data set and does not start again with each group.
            m_line = r + 1;
            // Makes aggregates in the data band run along: if the innermost group began at row 4,
            // SUM in row 6 covers rows 4 to 6. Without groups the range starts at row 0.
            setRange(groups ? groupStart.at(groups - 1) : 0, r);
            if (columns.count > 1) {
                columns.add(renderBand(*db.band));
                // A record with details ends its line of columns at once, so that the details come
                // below it.
                if (columns.full() || !db.details.empty())
                    flushColumns();
            } else {
                printBand(db.band);
            }
            // A band without a data set of its own passes on the master it was given, so details
            // below it still reach that record.
            for (const DataBand &detail : db.details)
                runData(detail, ds ? key : masterKey);
        }
        // The last line may be only partly filled; it has to be placed before the footers, which
        // belong below it.
        flushColumns();
        if (!m_stopped) {
            // The footers at the end show the last record; the detail bands have restored the row,
            // but the group footers above may have moved it.
            if (ds)
                m_rows.insert(key, n - 1);
            for (int i = groups - 1; i >= 0; --i) {
                setRange(groupStart.at(i), n - 1);
                printBand(db.groupFooters.at(i));
                m_openGroups.removeAll(db.groupHeaders.at(i));
            }
            setRange(0, n - 1);
            printBand(db.footer);
        }
        // An entry that was not there before is removed and not set to a row, so field uses the
        // data set's own cursor again.
        if (hadRow)
            m_rows.insert(key, savedRow);
        else
            m_rows.remove(key);
        m_agg = savedAgg;
        m_line = savedLine;
    }

    // Runs the queries stored in the definition's data pages and adds their results to the data
    // sets under their names. Parts that are not carried out, dialog pages and a script with
    // content, are only reported.
    void prepareQueries()
    {
        for (const auto &c : m_def.root.children) {
            if (c.tag == QLatin1String("TfrxDialogPage")) {
                addUnsupported(QStringLiteral("Dialogseite \"%1\"").arg(c.name()));
                continue;
            }
            if (c.tag != QLatin1String("TfrxDataPage"))
                continue;
            for (const auto &q : c.children) {
                if (!isQueryNode(q))
                    continue;
                // The user name is the one under which expressions and bands find the query; the
                // object name stands in when it is empty.
                QString name = q.attr(QStringLiteral("UserName"));
                if (name.isEmpty())
                    name = q.name();
                const QString sql = lineBreaksToText(q.attr(QStringLiteral("SQL.Text"), q.attr(QStringLiteral("SQL"))));
                // A query that succeeded is kept, so a further call of run uses its rows again,
                // while one that failed is tried anew.
                if (m_queries.count(name.toLower()))
                    continue;
                QString why;
                std::unique_ptr<DataSet> set = m_b.queryRunner ? m_b.queryRunner(sql, &why) : nullptr;
                if (!set) {
                    addError(QStringLiteral("Die Abfrage \"%1\" des Reports kann nicht ausgeführt werden%2")
                                 .arg(name, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
                    continue;
                }
                // Replaces a bound data set of the same name. The raw pointer stays valid when the
                // next line moves the ownership to m_queries, because the object itself does not
                // move.
                m_sets.insert(name.toLower(), set.get());
                m_queries[name.toLower()] = std::move(set);
            }
        }
        if (!trivialScript(m_def.scriptText()))
            addUnsupported(QStringLiteral("Report-Skript"));
    }

    // Searches every attribute of the definition for the name, in any case. A match in a place
    // that is not printed costs an extra pass but does no harm.
    bool needsTotalPages() const
    {
        std::function<bool(const Node &)> walk = [&](const Node &n) {
            for (const auto &a : n.attributes) {
                if (a.second.contains(QLatin1String("TotalPages#"), Qt::CaseInsensitive))
                    return true;
            }
            for (const auto &c : n.children) {
                if (walk(c))
                    return true;
            }
            return false;
        };
        return walk(m_def.root);
    }

    // Lays out the whole report once. Everything that depends on the position in the data is reset
    // first, so a second pass starts from the same state as the counting pass; fonts, pictures and
    // memo templates are kept.
    void pass(const std::function<bool(Page &&)> *sink)
    {
        m_sink = sink;
        m_pageNo = 0;
        m_pagesDone = 0;
        m_stopped = false;
        m_rows.clear();
        m_openGroups.clear();
        for (DataSet *set : std::as_const(m_sets))
            set->rewind();
        for (const Node *p : m_def.pages()) {
            if (m_stopped)
                break;
            // The layout lives only for this page, which is why m_layout is cleared again at the
            // end of the loop.
            PageLayout layout = layoutOf(*p);
            m_layout = &layout;
            m_agg = {};
            startPage(true);
            for (const DataBand &db : layout.masters)
                runData(db);
            if (!m_stopped) {
                // No data band is running any more, so aggregates in the summary must name their
                // band, as in SUM(<x>, MasterData1), to have rows to work on.
                if (layout.summary)
                    printBand(layout.summary);
                finishPage();
            }
            m_layout = nullptr;
        }
    }

    // Only a reference: the definition has to outlive the engine, which also keeps pointers to its
    // nodes.
    const Definition &m_def;
    const Bindings m_b; // a copy: the engine may outlive the caller's bindings
    QImage m_measure;
    // Pointers without ownership, to bound sets and to those held by m_queries.
    QHash<QString, DataSet *> m_sets;
    // Owns the results of the report's own queries; m_sets points to them.
    std::map<QString, std::unique_ptr<DataSet>> m_queries;
    // Row being printed for each data set, by lower-case name. No entry means that the set's own
    // cursor applies.
    QHash<QString, int> m_rows;
    QHash<QString, QString> m_vars;
    QSet<QString> m_evaluating;
    QHash<QString, QImage> m_images;
    std::map<QString, QFontMetricsF> m_metrics; // map: references stay valid as it grows
    QFont m_lastMetricsFont;
    const QFontMetricsF *m_lastMetrics = nullptr;
    QHash<const Node *, MemoTemplate> m_memos;
    QStringList m_errors, m_unsupported;
    QSet<QString> m_errorSet;
    AggRange m_agg;
    QList<const Node *> m_openGroups;
    QHash<QString, QString> m_bandSets; // data band name to data set name, lower case

    PageLayout *m_layout = nullptr;
    Page m_page;
    bool m_havePage = false;
    // m_y is where the next band goes, m_limit the lower end of the space for bands, and
    // m_freshTop the value of m_y right after the fixed bands at the top of the page.
    double m_y = 0, m_limit = 0, m_freshTop = 0, m_leftMargin = 0;
    int m_pageNo = 0, m_pagesDone = 0, m_line = 0;
    QVariant m_totalPages = 0;
    bool m_stopped = false, m_cancelled = false;
    // Points to a function owned by the caller of run, or to the local counting sink, so it is
    // used only during a pass.
    const std::function<bool(Page &&)> *m_sink = nullptr;
};

Engine::Engine(const Definition &definition, const Bindings &bindings)
    : d(std::make_unique<Private>(definition, bindings))
{
}

Engine::~Engine() = default;

// Makes a counting pass first if the report prints its number of pages, because that number is
// needed on page one already. Returns false when the sink stopped the run; errors do not change
// the result and are read with errors().
bool Engine::run(const std::function<bool(Page &&)> &sink)
{
    d->m_cancelled = false;
    d->prepareQueries();
    if (d->needsTotalPages()) {
        // Accepts and drops each page, so the counting pass always runs to the end.
        const std::function<bool(Page &&)> count = [](Page &&) { return true; };
        d->pass(&count);
        d->m_totalPages = d->m_pagesDone;
    }
    d->pass(&sink);
    return !d->m_cancelled;
}

// Pages finished in the last pass, including the one at which the sink stopped the run.
int Engine::pageCount() const { return d->m_pagesDone; }
bool Engine::cancelled() const { return d->m_cancelled; }
QStringList Engine::errors() const { return d->m_errors; }
QStringList Engine::unsupported() const { return d->m_unsupported; }

} // namespace zk::report
