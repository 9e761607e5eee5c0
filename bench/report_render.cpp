// Renders a 50,000-row grouped report (500 clients, 100 trades each, with
// client subtotals and a grand total) to PDF and to .xlsx.
#include "core/Decimal.h"
#include "report/Report.h"

#include <QDate>
#include <QGuiApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace kovra;
using namespace kovra::report;

namespace {

std::shared_ptr<Report> bigReport()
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

    ReportTable t;
    t.fields = {QStringLiteral("CLIENT"), QStringLiteral("TRN_DATE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRY"),
                QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("AMOUNT"), QStringLiteral("BROKERAGE")};
    const QStringList symbols{QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("GBPINR"),
                              QStringLiteral("JPYINR")};
    t.rows.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        const int qty = (i % 7 + 1) * (i % 2 ? -1 : 1);
        const Decimal rate = Decimal::fromString(u"83.1250") + Decimal(i % 100) / Decimal(10000);
        t.rows << QVariantList{QStringLiteral("C%1").arg(i / 100, 5, 10, QLatin1Char('0')),
                               QDate(2024, 4, 1).addDays(i % 250), symbols[i % 4], QDate(2024, 4, 26).addMonths(i % 3),
                               qty, QVariant::fromValue(rate), QVariant::fromValue(rate * Decimal(qty * 1000)),
                               QVariant::fromValue(Decimal::fromString(u"0.25") * Decimal(i % 9))};
    }
    return std::make_shared<Report>(l, std::move(t));
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void renderTo(benchmark::State &state, const char *suffix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.") + QLatin1String(suffix));
    for (auto _ : state) {
        auto r = bigReport(); // each run lays the report out afresh
        r->exportTo(path);
    }
    state.counters["rows"] = 50000;
    state.counters["peak_rss_MB"] = double(peakKb()) / 1024.0;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

void BM_ReportToPdf(benchmark::State &state) { renderTo(state, "pdf"); }
void BM_ReportToXlsx(benchmark::State &state) { renderTo(state, "xlsx"); }

} // namespace

BENCHMARK(BM_ReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportToXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
