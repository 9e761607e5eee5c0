#pragma once

#include "report/ReportLayout.h"
#include "report/ReportRows.h"

#include <memory>
#include <vector>

namespace kovra::report {

// One line of a report body, already formatted. Every renderer (PDF, printer,
// spreadsheet, CSV, text print) lays out the same lines.
struct Band {
    enum Kind { GroupHeader, Detail, GroupFooter, GrandTotal };
    Kind kind = Detail;
    int level = 0;     // the group's depth (0 = outermost) for headers and footers
    QString label;     // header and footer text
    QStringList cells; // one per layout column; footers fill only the total columns
    std::vector<Cell> values; // the unformatted values (detail: the row's; footers: the totals, or null)
    bool newPage = false; // a header of a group that starts a new page
};

// How many lines a report makes, in runs: a group that starts each value on
// a new page ends a run before its header. The paged renderers count their
// pages run by run.
struct LineCount {
    QList<qint64> runs; // the lines of each run; none for an empty report
    LineCount() = default;
    LineCount(qint64 lines) // one run
    {
        if (lines > 0)
            runs << lines;
    }
    qint64 lines() const;
    // The pages of `perPage` body lines each; at least 1.
    qint64 pages(qint64 perPage) const;
    static LineCount of(const std::vector<Band> &bands);
};

// The lines of a report, one after the other, made as they are asked for: a
// renderer draws a page, a sheet row or a text line and forgets it, so that
// memory does not grow with the report.
class BandSource {
public:
    virtual ~BandSource() = default;
    // Refills `band` with the next line; false after the last.
    virtual bool next(Band &band) = 0;
};

// Breaks the rows into groups, formats every cell and adds the subtotals and
// grand total, as the rows are read. Throws std::invalid_argument when a
// column or group names a field the rows lack (at once), or when a total
// column holds a value that is no number (when it is reached). `progress`
// counts rows and may cancel (Cancelled).
class BandBuilder : public BandSource {
public:
    // ValuesOnly leaves the detail lines' cells empty, for a renderer that
    // writes the values themselves (the spreadsheet).
    enum class Cells { Formatted, ValuesOnly };
    BandBuilder(const ReportLayout &layout, const ReportRows &rows, const Progress &progress = {},
                Cells cells = Cells::Formatted);
    ~BandBuilder() override;
    bool next(Band &band) override;

    class State;

private:
    std::unique_ptr<State> m_state;
};

// Lines made before.
class BandList : public BandSource {
public:
    explicit BandList(const std::vector<Band> &bands) : m_bands(bands) {}
    bool next(Band &band) override
    {
        if (m_at >= m_bands.size())
            return false;
        band = m_bands[m_at++];
        return true;
    }

private:
    const std::vector<Band> &m_bands;
    size_t m_at = 0;
};

// How many lines the layout makes of the rows: one pass that formats only the
// group values and checks the fields and the totals as BandBuilder does.
LineCount countBands(const ReportLayout &layout, const ReportRows &rows, const Progress &progress = {});

// Every line at once, in memory (small reports, tests).
std::vector<Band> buildBands(const ReportLayout &layout, const ReportRows &rows, const Progress &progress = {});
std::vector<Band> buildBands(const ReportLayout &layout, const ReportTable &table, const Progress &progress = {});

} // namespace kovra::report
