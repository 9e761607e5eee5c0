// A grouped trade register of 50,000 rows (500 clients, 100 trades each, with
// client subtotals and a grand total) read from the company's database and
// rendered to PDF and to .xlsx; against a plain loop over the same query that
// draws each page with QPainter, and one that writes the cells with
// libxlsxwriter. Peak memory of the report for 500,000 rows (KOVRA_BENCH_ROWS
// sets another number) against 50,000: each company filled beforehand, the
// report run in a process of its own that only opens the company.
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "report/Report.h"
#include "schema/Schema.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>

#include <xlsxwriter.h>

#include <dlfcn.h>

using namespace kovra;
using namespace kovra::report;

namespace {

constexpr int kRows = 50000;
// Read once, before main starts. It sizes only the larger memory run; the timed runs and the
// smaller memory run stay at kRows.
const int kBigRows = bench::envInt("KOVRA_BENCH_ROWS", 500000);

// The foundation catalogue with one table added for this benchmark. The column names are repeated
// in fill, kSelect and layout, so a renamed column has to change in all four.
db::Catalogue catalogue()
{
    db::Catalogue c = schema::foundationCatalogue();
    db::TableDecl t;
    t.name = QStringLiteral("RPTTRADES");
    t.columns = {db::Column::text(QStringLiteral("CLIENT"), 10), db::Column::date(QStringLiteral("TRN_DATE")),
                 db::Column::text(QStringLiteral("SYMBOL"), 10),  db::Column::date(QStringLiteral("EXPIRY")),
                 db::Column::integer(QStringLiteral("QTY")),      db::Column::numeric(QStringLiteral("RATE")),
                 db::Column::numeric(QStringLiteral("AMOUNT")),   db::Column::numeric(QStringLiteral("BROKERAGE"))};
    c.add(t);
    return c;
}

// Loads rows whose values depend only on i, so each engine and each run gets the same data. Client
// numbers advance every 100 rows: 50,000 rows give C00000 to C00499. A client's 100 dates are all
// different, because i % 250 cannot repeat within 100 consecutive rows, so kSelect's ordering has
// no ties.
void fill(db::Database &db, int rows)
{
    static const char *const symbols[] = {"USDINR", "EURINR", "GBPINR", "JPYINR"};
    // Values are matched to these columns by position: the calls in the loop below must keep this
    // order.
    db::BulkLoad load(db, QStringLiteral("RPTTRADES"),
                      {QStringLiteral("CLIENT"), QStringLiteral("TRN_DATE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRY"),
                       QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("AMOUNT"), QStringLiteral("BROKERAGE")});
    for (int i = 0; i < rows; ++i) {
        // Quantities run from 1 to 7 with the sign alternating by row, so subtotals mix buys and
        // sells: i = 0 gives 1, i = 1 gives -2, i = 7 gives -1.
        const int qty = (i % 7 + 1) * (i % 2 ? -1 : 1);
        // The rate is an integer scaled by 10,000, from 83.1250 to 83.1349. It is 64 bits wide
        // because the amount below multiplies it by up to 7,000, which passes the 32-bit range.
        // For i = 1: 831251 * -2 * 1000 = -1662502000, that is -166250.2000.
        const qint64 rate = 831250 + i % 100; // 4 places
        load.beginRow(i);
        load.text(QStringLiteral("C%1").arg(i / 100, 5, 10, QLatin1Char('0')));
        load.date(QDate(2024, 4, 1).addDays(i % 250));
        load.text(QByteArrayView(symbols[i % 4]));
        load.date(QDate(2024, 4, 26).addMonths(i % 3));
        load.integer(qty);
        load.number(FixedDecimal{rate, 4});
        load.number(FixedDecimal{rate * qty * 1000, 4});
        load.number(FixedDecimal{25 * (i % 9), 2});
    }
    load.finish();
}

// The plain loops read these columns by position (0 is the client, 1 to 7 the printed columns),
// while the report names its fields. Ordering by client first is what lets the plain loops start a
// group whenever the client changes.
const char *kSelect = "SELECT CLIENT, TRN_DATE, SYMBOL, EXPIRY, QTY, RATE, AMOUNT, BROKERAGE FROM {RPTTRADES} "
                      "ORDER BY CLIENT, TRN_DATE";

// Describes the register the plain loops imitate. CLIENT is selected but is not among the columns:
// it appears only in the group's header. plainPdf also takes its page layout from here, so both
// PDFs are drawn on the same page.
ReportLayout layout()
{
    ReportLayout l;
    l.name = QStringLiteral("TRADES");
    l.title = QStringLiteral("Client-wise Trade Register");
    l.setText(QStringLiteral("Period"), QStringLiteral("From 01-04-2024 To 31-03-2025"));
    l.columns = {{QStringLiteral("TRN_DATE"), QStringLiteral("Date"), 10, Align::Left, QStringLiteral("dd-MM-yyyy")},
                 {QStringLiteral("SYMBOL"), QStringLiteral("Symbol"), 10},
                 {QStringLiteral("EXPIRY"), QStringLiteral("Expiry"), 10, Align::Left, QStringLiteral("dd-MM-yyyy")},
                 {QStringLiteral("QTY"), QStringLiteral("Qty"), 8, Align::Right, QStringLiteral("0")},
                 {QStringLiteral("RATE"), QStringLiteral("Rate"), 10, Align::Right, QStringLiteral("0.0000")},
                 {QStringLiteral("AMOUNT"), QStringLiteral("Amount"), 14, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("BROKERAGE"), QStringLiteral("Brokerage"), 10, Align::Right, QStringLiteral(".00"), true}};
    ReportGroup g;
    g.field = QStringLiteral("CLIENT");
    g.header = QStringLiteral("Client : {value}");
    l.groups = {g};
    l.sql = QString::fromLatin1(kSelect);
    return l;
}

std::map<db::Engine, std::unique_ptr<bench::Company>> g_companies;

// Creates and fills an engine's company on first use, then hands the same one to each later
// benchmark. The reference holds until main clears g_companies.
db::Database &company(db::Engine e)
{
    auto &c = g_companies[e];
    if (!c) {
        c = std::make_unique<bench::Company>(e, catalogue());
        fill(c->db(), kRows);
    }
    return c->db();
}

QString outPath(const char *suffix)
{
    // One temporary directory serves the whole process, so each iteration writes over the file of
    // the one before.
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("trades.") + QLatin1String(suffix));
}

// ------------------------------------------------------------------ the report

void BM_ReportPdf(benchmark::State &state, db::Engine e)
{
    // Fetched before the loop, so that filling the company on first use is not counted in the
    // time.
    db::Database &db = company(e);
    for (auto _ : state)
        Report::run(db, layout())->exportPdf(outPath("pdf"));
    state.counters["rows"] = kRows;
}

void BM_ReportXlsx(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e);
    for (auto _ : state)
        Report::run(db, layout())->exportXlsx(outPath("xlsx"));
    state.counters["rows"] = kRows;
}

// ------------------------------------------------------------------ plain loops

// The same query drawn straight: title, period and headings on every page, a
// group line when the client changes, each value's plain text at its column
// (numbers against the column's right edge), the page number.
void plainPdf(db::Database &db, const QString &path)
{
    // The count is needed before any drawing: the footer shows the total number of pages and is
    // drawn as each page begins, and a finished page cannot be reopened.
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {RPTTRADES}")).toInt();
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageLayout(layout().pageLayout());
    QPainter p(&writer);
    QFont body = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    body.setPointSizeF(8);
    QFont bold = body;
    bold.setBold(true);
    // Measured in the writer's own pixels, so the resolution and page layout must be set before
    // this.
    const qreal w = writer.width(), h = writer.height();
    const QFontMetricsF fm(body, &writer);
    const qreal line = fm.height() * 1.2;
    // Six line heights are kept back: four above the rows for title, period and headings, one for
    // the footer, and at least one blank line between the last row and the footer.
    const int perPage = int((h - 6 * line) / line);
    // Rows plus one group line per client, divided by the page's lines and rounded up. With 60
    // lines a page, 50,000 rows and 500 clients make 50,500 lines, so (50500 + 59) / 60 = 842
    // pages. The division by 100 relies on fill giving each client 100 rows.
    const int pages = (rows + rows / 100 + perPage - 1) / perPage;
    const qreal widths[] = {10, 10, 10, 8, 10, 14, 10};
    qreal x[8] = {0};
    // Each column gets its layout width plus one unit of gap. The widths add up to 72 and the
    // seven gaps make 79, so the last edge, x[7], falls on the page's right side.
    for (int c = 0; c < 7; ++c)
        x[c + 1] = x[c] + w * (widths[c] + 1) / 79.0;
    const int align[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight, Qt::AlignRight,
                         Qt::AlignRight};
    const char *const captions[] = {"Date", "Symbol", "Expiry", "Qty", "Rate", "Amount", "Brokerage"};
    auto q = db.query(QString::fromLatin1(kSelect));
    // Starting with a full page makes the first call of room() draw the first page's headings.
    int page = 0, onPage = perPage;
    QString client;
    // Must be called before each line is drawn. It does nothing while the page has space;
    // otherwise it begins the next page, draws its fixed parts and resets the line count. The
    // painter has already opened the first page, so newPage() is skipped for that one. It leaves
    // the body font set when it starts a page.
    auto room = [&] {
        if (onPage < perPage)
            return;
        if (page > 0)
            writer.newPage();
        ++page;
        p.setFont(bold);
        p.drawText(QRectF(0, 0, w, line), Qt::AlignHCenter, QStringLiteral("Client-wise Trade Register"));
        p.setFont(body);
        p.drawText(QRectF(0, line, w, line), Qt::AlignHCenter, QStringLiteral("From 01-04-2024 To 31-03-2025"));
        p.setFont(bold);
        for (int c = 0; c < 7; ++c)
            p.drawText(QRectF(x[c], 2.5 * line, x[c + 1] - x[c], line), align[c], QLatin1String(captions[c]));
        p.setFont(body);
        p.drawText(QRectF(0, h - line, w, line), Qt::AlignHCenter, QStringLiteral("Page %1 of %2").arg(page).arg(pages));
        onPage = 0;
    };
    while (q.next()) {
        if (q.value(0).toString() != client) {
            client = q.value(0).toString();
            room();
            // Set after room(), which may switch back to the body font, and undone straight after
            // the line, since the rows are drawn and measured in the body font.
            p.setFont(bold);
            p.drawText(QRectF(0, (4 + onPage++) * line, w, line), Qt::AlignLeft, client);
            p.setFont(body);
        }
        room();
        // Drawing at a point places the text's baseline there, hence the added ascent; the group
        // line above is drawn in a rectangle and gives its top edge instead.
        const qreal y = (4 + onPage++) * line + fm.ascent();
        for (int c = 0; c < 7; ++c) {
            const QString text = q.value(c + 1).toString();
            const qreal at = align[c] == Qt::AlignRight ? x[c + 1] - fm.horizontalAdvance(text) : x[c];
            p.drawText(QPointF(at, y), text);
        }
    }
}

void BM_PlainPdf(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e);
    for (auto _ : state)
        plainPdf(db, outPath("pdf"));
    state.counters["rows"] = kRows;
}

// The writer's functions, loaded as the report library loads them (QuaZip
// defines minizip's names in this program as well).
struct Xlsx {
// Takes each pointer's type from the library's header, so calls are checked by the compiler. The
// name is used only inside decltype, which creates no link-time reference to the function.
#define KOVRA_FN(name) decltype(&::name) name = nullptr;
    KOVRA_FN(workbook_new_opt)
    KOVRA_FN(workbook_add_worksheet)
    KOVRA_FN(workbook_add_format)
    KOVRA_FN(workbook_close)
    KOVRA_FN(format_set_bold)
    KOVRA_FN(format_set_num_format)
    KOVRA_FN(worksheet_write_string)
    KOVRA_FN(worksheet_write_number)
    KOVRA_FN(worksheet_write_datetime)
#undef KOVRA_FN
};

const Xlsx &xlsx()
{
    // Loaded once and never unloaded, so the pointers stay valid until the process ends. If
    // loading throws, the static remains uninitialised and the next call tries again.
    static const Xlsx x = [] {
        Xlsx x;
        // RTLD_DEEPBIND makes the library look up its own symbols before the program's, so its zip
        // calls do not land in QuaZip's functions of the same names. RTLD_LOCAL keeps its names
        // from being offered to others.
        void *lib = dlopen("libxlsxwriter.so", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (!lib)
            lib = dlopen("libxlsxwriter.so.4", RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (!lib)
            throw std::runtime_error("no libxlsxwriter");
// The member's name is also the symbol looked up, so a function added here needs its KOVRA_FN line
// as well.
#define KOVRA_GET(name) x.name = reinterpret_cast<decltype(x.name)>(dlsym(lib, #name));
        KOVRA_GET(workbook_new_opt)
        KOVRA_GET(workbook_add_worksheet)
        KOVRA_GET(workbook_add_format)
        KOVRA_GET(workbook_close)
        KOVRA_GET(format_set_bold)
        KOVRA_GET(format_set_num_format)
        KOVRA_GET(worksheet_write_string)
        KOVRA_GET(worksheet_write_number)
        KOVRA_GET(worksheet_write_datetime)
#undef KOVRA_GET
        return x;
    }();
    return x;
}

void plainXlsx(db::Database &db, const QString &path)
{
    const Xlsx &x = xlsx();
    lxw_workbook_options options{};
    // Only the current row is held in memory, and it is flushed when a later row is begun. Rows
    // must therefore be written from top to bottom; the cells within one row may come in any
    // order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = x.workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet *sheet = x.workbook_add_worksheet(book, "Trades");
    lxw_format *date = x.workbook_add_format(book);
    x.format_set_num_format(date, "dd-mm-yyyy");
    lxw_format *money = x.workbook_add_format(book);
    x.format_set_num_format(money, "0.00");
    lxw_format *bold = x.workbook_add_format(book);
    x.format_set_bold(bold);
    auto q = db.query(QString::fromLatin1(kSelect));
    lxw_row_t row = 1;
    QString client;
    while (q.next()) {
        if (q.value(0).toString() != client) {
            client = q.value(0).toString();
            x.worksheet_write_string(sheet, row++, 0, client.toUtf8().constData(), bold);
        }
        // The numbers are query positions. The sheet has no client column, so each value goes one
        // column to the left: the trade date (1) to column 0, the expiry (3) to column 2.
        for (int c : {1, 3}) {
            const QDate d = db::Query::toDate(q.value(c));
            lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
            x.worksheet_write_datetime(sheet, row, lxw_col_t(c - 1), &dt, date);
        }
        x.worksheet_write_string(sheet, row, 1, q.value(2).toString().toUtf8().constData(), nullptr);
        for (int c : {4, 5, 6, 7})
            x.worksheet_write_number(sheet, row, lxw_col_t(c - 1), q.value(c).toDouble(), money);
        ++row;
    }
    // Assembles the .xlsx file and frees the workbook with its sheet and formats, so none of those
    // pointers may be used afterwards. Much of the writing happens here, which is why it belongs
    // in the timed work.
    x.workbook_close(book);
}

void BM_PlainXlsx(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e);
    for (auto _ : state)
        plainXlsx(db, outPath("xlsx"));
    state.counters["rows"] = kRows;
}

// ------------------------------------------------------------------ memory

// The process's own peak (VmHWM): the kernel's maximum resident size of a
// started process also counts what its parent held when it was started.
long peakKb()
{
    // Gives the peak in kB, or 0 when the status file cannot be opened or has no such entry.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// In a process of its own: the filled company at `location` opened, the
// report rendered once; prints the peak resident memory in kB.
int peakChild(db::Engine e, const QString &location, const QString &suffix)
{
    // Opens the company by its location instead of filling one, so that the load's memory does not
    // enter the peak.
    bench::Company c(e, location);
    QTemporaryDir dir;
    Report::run(c.db(), layout())->exportTo(dir.filePath(QStringLiteral("trades.") + suffix));
    // The parent reads the whole standard output as one number, so nothing else may be printed
    // there by this process.
    std::printf("%ld\n", peakKb());
    return 0;
}

// The companies the memory is measured on, by engine and rows, filled once.
std::map<std::pair<db::Engine, int>, std::unique_ptr<bench::Company>> g_filled;

double peakOf(db::Engine e, int rows, const char *suffix)
{
    // Kept by row count too, so the pdf and xlsx runs of one size share a company and each size is
    // filled once per engine.
    auto &c = g_filled[{e, rows}];
    if (!c) {
        c = std::make_unique<bench::Company>(e, catalogue());
        fill(c->db(), rows);
    }
    QProcess p;
    // Runs this same program again. The four arguments must match, in number and order, what main
    // tests for and reads.
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--peak-child"), QLatin1String(bench::engineName(e)), c->location(), QLatin1String(suffix)});
    // Waits without a limit, as the default of 30 seconds could cut off a large report. A process
    // that fails to start, crashes or returns an error stops the measurement instead of passing as
    // a figure.
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("the measuring process failed: " + p.readAllStandardError().toStdString());
    // From kB to MB: 204800 becomes 200.
    return p.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

void BM_Peak(benchmark::State &state, db::Engine e, const char *suffix, int rows)
{
    // The result is this figure, not the time, which also includes starting the process and, on a
    // size's first use, filling its company.
    double mb = 0;
    for (auto _ : state)
        mb = peakOf(e, rows, suffix);
    state.counters["peak_MB"] = mb;
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is built, which is when Qt chooses its platform.
    // A value already given by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the PDF
    // Tested before any benchmark is registered, so the measuring process renders one report and
    // leaves. Any engine name other than postgres is taken as SQLite.
    if (argc == 5 && qstrcmp(argv[1], "--peak-child") == 0)
        return peakChild(qstrcmp(argv[2], "postgres") == 0 ? db::Engine::Postgres : db::Engine::Sqlite,
                         QString::fromLocal8Bit(argv[3]), QString::fromLatin1(argv[4]));

    for (db::Engine e : bench::engines()) {
        const std::string at = std::string(" (") + bench::engineName(e) + ")";
        bench::add("PlainPdf", e, BM_PlainPdf)->Iterations(3);
        bench::add("ReportPdf", e, BM_ReportPdf)->Iterations(3);
        bench::add("PlainXlsx", e, BM_PlainXlsx)->Iterations(3);
        bench::add("ReportXlsx", e, BM_ReportXlsx)->Iterations(3);
        bench::ratio("report 50,000 rows to PDF / plain page-drawing loop" + at, bench::name("ReportPdf", e),
                     bench::name("PlainPdf", e), 1.3);
        bench::ratio("report 50,000 rows to .xlsx / plain libxlsxwriter" + at, bench::name("ReportXlsx", e),
                     bench::name("PlainXlsx", e), 2.0);
        for (const char *suffix : {"pdf", "xlsx"}) {
            // Builds the name both for registering a run and for the ratio that looks it up, so
            // the two cannot drift apart.
            auto peakName = [&](int rows) {
                return bench::name(std::string("Peak/") + suffix + "/" + std::to_string(rows), e);
            };
            // The runs start only in bench::run, after these loops have ended, so the lambda
            // copies its values. The copied suffix pointer remains good because it points to a
            // string literal.
            for (int rows : {kRows, kBigRows})
                benchmark::RegisterBenchmark(peakName(rows).c_str(),
                                             [e, suffix, rows](benchmark::State &s) { BM_Peak(s, e, suffix, rows); })
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            // Compares the peak_MB counter that BM_Peak sets instead of the run times.
            bench::ratio("peak memory, " + std::to_string(kBigRows) + " / 50000 rows, " + suffix + ", MB" + at,
                         peakName(kBigRows), peakName(kRows), 1.2, "peak_MB");
        }
    }
    // The result is held so that the companies can be closed while the application object still
    // exists; left to themselves, these globals would be destroyed after main had returned.
    const int rc = bench::run(argc, argv);
    g_companies.clear();
    g_filled.clear();
    return rc;
}
