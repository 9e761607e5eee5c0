/*
 * Turns rows into the lines of a report body, handed out one at a time through
 * BandBuilder::next(). For each row, State formats the group values, compares them with those in
 * force, queues the footers and headers that a change calls for, and lets the detail line follow
 * them. Sums grow as rows pass and are cleared when their footer is made, so the rows are read
 * once, in order. countBands() drives the same State without formatting detail cells or adding
 * sums, which keeps its count in step with the lines a renderer receives.
 */
#include "report/ReportBands.h"

#include "core/Decimal.h"

#include <deque>

namespace kovra::report {

namespace {

// Fields are resolved to indexes while State is constructed, so a missing one stops the report
// before its first line and later rows need no lookup by name.
int requireField(const ReportRows &rows, const QString &field, const QString &layout)
{
    const int i = rows.indexOf(field);
    if (i < 0)
        throw std::invalid_argument(QStringLiteral("The report %1 shows the field %2, which its data lacks.")
                                        .arg(layout, field)
                                        .toStdString());
    return i;
}

QString fill(QString text, const QString &value)
{
    return text.replace(QLatin1String("{value}"), value);
}

// The lines of each run, a new run at every line that opens a page.
class RunTally {
public:
    void add(const Band &b)
    {
        // A page break before any line is counted opens no empty run: three lines, then a break
        // and two more lines, give the runs 3 and 2.
        if (b.newPage && n_ > 0) {
            lines_.runs << n_;
            n_ = 0;
        }
        ++n_;
    }
    LineCount done()
    {
        // No later break closes the last run, so it is added here; without lines the list stays
        // empty.
        if (n_ > 0)
            lines_.runs << n_;
        return lines_;
    }

private:
    LineCount lines_;
    qint64 n_ = 0;
};

} // namespace

// The grouping state as rows go by; the lines a row makes wait in `pending`.
class BandBuilder::State {
public:
    State(const ReportLayout &layout, const ReportRows &rows, const Progress &progress, bool countOnly, bool detailCells)
        : m_layout(layout), m_reader(rows.read()), m_progress(progress), m_total(rows.size()), m_countOnly(countOnly),
          m_detailCells(detailCells && !countOnly)
    {
        m_ncols = int(layout.columns.size());
        m_ngroups = int(layout.groups.size());
        for (const auto &c : layout.columns) {
            m_colIndex << requireField(rows, c.field, layout.name);
            m_colKind << patternKind(c.pattern);
            // A total needs a number pattern even where its column has none, so its footers fall
            // back to two decimals while the detail cells show the value as it is.
            m_footPattern << (c.pattern.isEmpty() ? QStringLiteral("0.00") : c.pattern);
        }
        for (const auto &g : layout.groups) {
            m_groupIndex << requireField(rows, g.field, layout.name);
            m_groupKind << patternKind(g.pattern);
        }
        m_sums.assign(size_t(m_ngroups + 1), std::vector<Decimal>(size_t(m_ncols)));
        m_current.resize(m_ngroups);
        m_values.resize(m_ngroups);
        m_totals = layout.hasTotals();
    }

    bool next(Band &band)
    {
        for (;;) {
            // The order matters: queued footers and headers leave before the detail line of the
            // row that caused them, and another row is read only when both are gone.
            if (!m_pending.empty()) {
                band = std::move(m_pending.front());
                m_pending.pop_front();
                return true;
            }
            if (m_detailReady) {
                m_detailReady = false;
                // Swapping hands the caller's old buffers to the next detail line for reuse.
                // m_detail then holds stale content, so take() has to reset or overwrite every
                // field of it.
                std::swap(band, m_detail);
                return true;
            }
            if (m_done)
                return false;
            if (!m_reader->next()) {
                // Set before the closing lines are queued; the loop then goes round again to drain
                // them and returns false after the last. Without rows m_started is still false, so
                // an empty report gets no grand total.
                m_done = true;
                if (m_started && m_totals) {
                    closeGroups(0);
                    if (m_layout.grandTotal)
                        footer(m_ngroups, Band::GrandTotal, m_layout.grandTotalCaption);
                }
                continue;
            }
            take();
        }
    }

    // Runs the rows through, counting the lines they make.
    LineCount count()
    {
        Band b;
        RunTally tally;
        while (next(b))
            tally.add(b);
        return tally.done();
    }

private:
    // Queues the total line of one level and clears that level's sums, so that the next group
    // starts afresh. The grand total sits at level m_ngroups in m_sums but its band carries level
    // 0. When only counting, the line is queued without cells, as no sums were kept.
    void footer(int level, Band::Kind kind, const QString &label)
    {
        Band b;
        b.kind = kind;
        b.level = kind == Band::GrandTotal ? 0 : level;
        b.label = label;
        if (!m_countOnly) {
            b.cells.reserve(m_ncols);
            b.values.reserve(m_ncols);
            b.values.resize(size_t(m_ncols));
            for (int c = 0; c < m_ncols; ++c) {
                if (m_layout.columns[c].total) {
                    b.cells << m_sums[size_t(level)][size_t(c)].format(m_footPattern[c]);
                    b.values[size_t(c)].kind = Cell::Number;
                    b.values[size_t(c)].number = m_sums[size_t(level)][size_t(c)];
                } else {
                    b.cells << QString();
                }
                m_sums[size_t(level)][size_t(c)] = Decimal();
            }
        }
        m_pending.push_back(std::move(b));
    }

    // Queues footers from the innermost group outwards to `from`; passing m_ngroups closes none.
    // It has to run while m_current still holds the old values, which the footer texts show.
    void closeGroups(int from)
    {
        if (!m_totals)
            return;
        for (int level = m_ngroups - 1; level >= from; --level)
            footer(level, Band::GroupFooter, fill(m_layout.groups[level].footer, m_current[level]));
    }

    // Reads the current row and queues the lines it causes: footers of the groups that end, then
    // headers of those that begin. The row's amounts are added only after that, or they would land
    // in the previous group's subtotals.
    void take()
    {
        for (int g = 0; g < m_ngroups; ++g) {
            m_reader->get(m_groupIndex[g], m_groupCell);
            m_values[g] = formatCell(m_groupCell, m_layout.groups[g].pattern, m_groupKind[g]);
        }
        int changed = m_ngroups;
        if (!m_started) {
            changed = 0;
        } else {
            for (int g = 0; g < m_ngroups; ++g) {
                // Formatted texts are compared, so the pattern decides what is a change: with
                // MM-yyyy, 3 and 20 March 2024 share a group. Only the row before counts, so a
                // value that returns later in unsorted data opens a new group.
                if (m_values[g] != m_current[g]) {
                    changed = g;
                    break;
                }
            }
        }
        bool breaks = false;
        if (m_started) {
            // A change in an outer group also closes the groups inside it, even when their own
            // values stayed the same.
            closeGroups(changed);
            for (int g = changed; g < m_ngroups; ++g)
                breaks = breaks || m_layout.groups[g].newPage;
        }
        for (int g = changed; g < m_ngroups; ++g) {
            m_current[g] = m_values[g];
            Band h;
            h.kind = Band::GroupHeader;
            h.level = g;
            h.label = fill(m_layout.groups[g].header, m_values[g]);
            // Only the outermost new header carries the break, even if just an inner group asks
            // for it. When groups 0 and 1 both change and group 1 has newPage, header 0 opens the
            // page and header 1 follows on it.
            h.newPage = breaks && g == changed;
            m_pending.push_back(std::move(h));
        }
        m_started = true;

        Band &d = m_detail;
        d.kind = Band::Detail;
        d.level = 0;
        d.newPage = false;
        d.label.clear();
        d.cells.resize(m_detailCells ? m_ncols : 0);
        d.values.resize(size_t(m_ncols));
        for (int c = 0; c < m_ncols; ++c) {
            Cell &v = d.values[size_t(c)];
            m_reader->get(m_colIndex[c], v);
            if (m_detailCells)
                d.cells[c] = formatCell(v, m_layout.columns[c].pattern, m_colKind[c]);
            // A null adds nothing to the totals and is no error.
            if (!m_layout.columns[c].total || v.isNull())
                continue;
            Decimal amount;
            try {
                // Converted even when only counting, so that countBands() rejects the same values
                // as a full build.
                amount = cellAmount(v);
            } catch (const std::exception &) {
                throw std::invalid_argument(QStringLiteral("The report %1 totals the field %2, whose value "
                                                           "\"%3\" is not a number.")
                                                .arg(m_layout.name, m_layout.columns[c].field, v.toVariant().toString())
                                                .toStdString());
            }
            // Each amount goes to every level directly: with two groups, to the subtotals 0 and 1
            // and to the grand total at 2. Clearing an inner subtotal therefore takes nothing from
            // the outer sums.
            if (!m_countOnly)
                for (int level = 0; level <= m_ngroups; ++level)
                    m_sums[size_t(level)][size_t(c)] += amount;
        }
        m_detailReady = true;
        ++m_read;
        if (m_progress && m_read % 2000 == 0 && !m_progress(m_read, m_total))
            throw Cancelled();
    }

    // Kept by reference, so the layout has to outlive the builder; the progress callback is
    // copied.
    const ReportLayout &m_layout;
    std::unique_ptr<RowReader> m_reader;
    Progress m_progress;
    qint64 m_total;
    bool m_countOnly;
    bool m_detailCells;
    int m_ncols = 0, m_ngroups = 0;
    QList<int> m_colIndex, m_groupIndex;
    QList<PatternKind> m_colKind, m_groupKind;
    QStringList m_footPattern;
    std::vector<std::vector<Decimal>> m_sums; // [level][column]; level m_ngroups is the grand total
    QStringList m_current, m_values;          // formatted group values in force, and of the row
    bool m_totals = false;
    bool m_started = false;
    bool m_done = false;
    bool m_detailReady = false;
    Cell m_groupCell;
    Band m_detail;
    std::deque<Band> m_pending;
    qint64 m_read = 0;

    friend LineCount countBands(const ReportLayout &, const ReportRows &, const Progress &);
};

BandBuilder::BandBuilder(const ReportLayout &layout, const ReportRows &rows, const Progress &progress, Cells cells)
    : m_state(std::make_unique<State>(layout, rows, progress, false, cells == Cells::Formatted))
{
}

// Defaulted here, where State is complete, because unique_ptr has to see the whole type to delete
// it.
BandBuilder::~BandBuilder() = default;

bool BandBuilder::next(Band &band) { return m_state->next(band); }

qint64 LineCount::lines() const
{
    qint64 n = 0;
    for (qint64 r : runs)
        n += r;
    return n;
}

// Each run is rounded up on its own, since it starts on a fresh page: runs of 61 and 5 lines at 60
// per page take 2 + 1 = 3 pages, though 66 lines in one run take 2. `perPage` divides, so it must
// be positive.
qint64 LineCount::pages(qint64 perPage) const
{
    qint64 n = 0;
    for (qint64 r : runs)
        n += (r + perPage - 1) / perPage;
    return std::max<qint64>(1, n);
}

LineCount LineCount::of(const std::vector<Band> &bands)
{
    RunTally tally;
    for (const Band &b : bands)
        tally.add(b);
    return tally.done();
}

LineCount countBands(const ReportLayout &layout, const ReportRows &rows, const Progress &progress)
{
    BandBuilder::State s(layout, rows, progress, true, false);
    return s.count();
}

std::vector<Band> buildBands(const ReportLayout &layout, const ReportRows &rows, const Progress &progress)
{
    BandBuilder builder(layout, rows, progress);
    std::vector<Band> bands;
    // A guess at the size, with a quarter more for headers and footers; the vector still grows if
    // groups are smaller.
    bands.reserve(size_t(rows.size() + rows.size() / 4 + 4));
    Band b;
    while (builder.next(b))
        bands.push_back(b);
    return bands;
}

std::vector<Band> buildBands(const ReportLayout &layout, const ReportTable &table, const Progress &progress)
{
    // The temporary rows live until the full expression ends, which covers the whole build.
    return buildBands(layout, *memoryRows(table), progress);
}

} // namespace kovra::report
