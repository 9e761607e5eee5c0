#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace kovra::db {
class Database;
class Query;
} // namespace kovra::db

namespace kovra::report {

// Told how far a long step has come (total -1 when unknown). Returning false
// cancels the step, which then throws Cancelled.
using Progress = std::function<bool(qint64 done, qint64 total)>;

class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("The report was cancelled.") {}
};

enum class Align { Left, Right, Center };

// Portrait and landscape keep the layouts' own codes.
enum class Orientation { Portrait = 1, Landscape = 2 };

// Paper codes of the layouts. A user paper size is given in tenths of a millimetre.
enum PaperCode { PaperA3 = 8, PaperA4 = 9, Paper10x14 = 16, PaperUser = 256 };

struct ReportColumn {
    QString field;   // the data column it shows
    QString caption; // heading
    int width = 10;  // in characters: the text print's width, the PDF's proportion
    Align align = Align::Left;
    QString pattern; // "0.00", ".00", "dd-MM-yyyy"; empty shows the value as it is
    bool total = false; // summed into group subtotals and the grand total
};

// A column given in one line: data column, heading, width, then its pattern,
// alignment and whether it is summed into the totals, when it has them.
ReportColumn textColumn(const char *field, const char *caption, int width, const QString &pattern = {},
                        Align align = Align::Left, bool total = false);

// A break on a data column: a header line when its value changes and a footer
// line with the subtotals before the next value. "{value}" in the texts is the
// group's value (formatted with the pattern when one is given).
struct ReportGroup {
    QString field;
    QString header = QStringLiteral("{value}");
    QString footer = QStringLiteral("Total {value}");
    QString pattern;
    // Each value after the first starts on a new page of the text print and
    // the PDF (its header heads the page); the spreadsheet and CSV go on.
    bool newPage = false;
};

struct ReportLayout {
    QString name;
    QString title;
    // Named text fields printed under the title, in order.
    QList<QPair<QString, QString>> texts;
    int paperCode = PaperA4;
    QSizeF userPaper; // tenths of a millimetre, with PaperUser
    Orientation orientation = Orientation::Portrait;
    int linesPerPage = 60; // the text print's page length
    QString printer;       // device name of a printer chosen for this layout
    QList<ReportColumn> columns;
    QList<ReportGroup> groups; // outermost first; the data comes sorted by them
    bool grandTotal = true;
    QString grandTotalCaption = QStringLiteral("Grand Total");
    // The query: values are bound, never pasted into the text.
    QString sql;
    QVariantList binds;

    // Sets a text field, adding it when the layout has none of that name.
    void setText(const QString &name, const QString &value);
    QString text(const QString &name) const;
    void setPaper(int code, Orientation o);
    void setUserPaper(int widthTenthsMm, int heightTenthsMm);
    QPageLayout pageLayout() const;
    bool hasTotals() const;
};

// The page size of a paper code; throws std::invalid_argument for an unknown code.
QPageSize pageSizeOf(int paperCode, const QSizeF &userPaper = QSizeF());

// A result read into memory: the rows a report or grid shows.
struct ReportTable {
    QStringList fields;
    QList<QVariantList> rows;

    int indexOf(const QString &field) const; // without regard to case; -1 when absent
    bool isEmpty() const { return rows.isEmpty(); }
};

// Reads the rest of a query from its current row.
ReportTable readAll(db::Query &q, const Progress &progress = {});
// Runs the layout's query with its bound values.
ReportTable fetch(db::Database &db, const ReportLayout &layout, const Progress &progress = {});

// What kind of value a display pattern formats.
enum class PatternKind { None, Number, Date };
PatternKind patternKind(const QString &pattern);

// A value as a pattern shows it: numbers exactly (Decimal::format), dates by a
// "dd-MM-yyyy" style pattern, null as empty. A value that does not fit the
// pattern's kind is shown as it is.
QString formatValue(const QVariant &value, const QString &pattern);
// The same with the pattern's kind worked out before (a renderer does it once per column).
QString formatValue(const QVariant &value, const QString &pattern, PatternKind kind);

} // namespace kovra::report
