/*
 * Proves for each import in imports() that a file changed between its plan and its booking is
 * refused, with the listed tables left as they were. An entry pairs a prepare function, which
 * makes the company ready and returns the file's path, with a run function that plans, calls back,
 * and then books. The test changes the file inside that callback, so the change falls exactly
 * where the window's question would wait. Four kinds of change run in turn on one company and one
 * path, the file being put back from a kept copy after each refusal. The same-bytes case books for
 * real and so stands last, after the refusals have been checked.
 */
#include "DayRun.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/BankStatementImport.h"
#include "charges/StampPosting.h"
#include "core/Refusal.h"
#include "market/ClosingPrices.h"
#include "market/PositionFiles.h"
#include "market/RateEntry.h"
#include "report/XlsxBook.h"
#include "schema/Schema.h"
#include "tradeimport/ImportRun.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cctype>
#include <functional>
#include <optional>

using namespace kovra;
using namespace kovra::e2e;

namespace changedfiletest {

// What happens to the file while the import's question waits.
enum class Change { OtherBytes, CutShort, Grown, SameBytes };

// The file changed as `change` says: a byte of its middle line, under the
// same size and time of last change; cut short in its last line; a copy of
// its last line added; or the same bytes written again.
bool change(const QString &path, Change change)
{
    // The last argument is true for OtherBytes alone: that change has to keep the size and the
    // time of last change, so that nothing but the content can give it away.
    return test::rewriteFile(path, [change](QByteArray bytes) -> std::optional<QByteArray> {
        // The final newline is dropped first so that lastIndexOf finds the newline before the last
        // line and not the one that ends it: "a\nbc\n" gives "bc". Without any newline lastIndexOf
        // is -1 and the whole body counts as the last line. A workbook has no text lines, so there
        // it is whatever follows its last newline byte.
        const QByteArray body = bytes.endsWith('\n') ? bytes.chopped(1) : bytes;
        const QByteArray last = body.mid(body.lastIndexOf('\n') + 1);
        switch (change) {
        case Change::OtherBytes: {
            // a digit of the middle line made a letter: a line the reader would refuse
            qsizetype at = bytes.size() / 2;
            // The search starts in the middle and stops at the last byte, so the index stays
            // inside a file that is not empty, even when no digit follows. The cast matters for a
            // workbook: std::isdigit is undefined for a negative char. In the 48 bytes of the bank
            // stamp file it starts at byte 24, the "1" that opens the second line, and stops
            // there.
            while (at < bytes.size() - 1 && !std::isdigit(static_cast<unsigned char>(bytes[at])))
                ++at;
            // One byte takes the place of one byte, which keeps the size.
            bytes[at] = 'Z';
            break;
        }
        // The extra byte covers the newline, and makes a last line of one character lose something
        // too. For the 23 characters of "10,16-JUN-2025,X,1234.5" it takes 23 / 2 + 1 = 12 bytes,
        // the newline and 11 characters, leaving "10,16-JUN-20".
        case Change::CutShort: bytes.chop(last.size() / 2 + 1); break;
        case Change::Grown: bytes += last + '\n'; break;
        case Change::SameBytes: break;
        }
        // The same-bytes case also returns its bytes, so that the file is written again and not
        // merely left alone.
        return bytes;
    }, change == Change::OtherBytes);
}

// The rows of the tables an import books, each table's in a stable order.
QStringList rowsOf(db::Database &db, const QStringList &tables)
{
    QStringList out;
    for (const QString &t : tables) {
        QStringList rows;
        // Columns are read by position, so a column added to a table is compared without a change
        // here. A NULL cell gives empty text.
        for (auto q = db.query(QStringLiteral("SELECT * FROM {%1}").arg(t)); q.next();) {
            QStringList cells;
            for (int c = 0; c < q.columnCount(); ++c)
                cells << q.value(c).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        // A SELECT without ORDER BY promises no order; unsorted, two readings of an untouched
        // table could differ and look like a booking.
        rows.sort();
        out << t + QLatin1String(": ") + rows.join(QLatin1String("; "));
    }
    return out;
}

// Asks what an import's window asks, lets `meanwhile` change the file while
// the question waits, answers yes and books; returns how much it booked, and
// throws the Refusal it was told.
using Run = std::function<qint64(db::Database &db, const QString &path, const std::function<void()> &meanwhile)>;

// One import as the test drives it: prepare is called once for the company, then run once for each
// kind of change.
struct Import {
    // Names the test's data row, which is why it is a plain C string.
    const char *name;
    // Goes into the expected refusal word for word: "trade file" must give "The trade file <path>
    // changed after the question was asked".
    const char *what; // the file as the refusal names it
    // The tables compared before and after a refusal. Rows booked into a table not named here
    // would go unnoticed, so a new table of an import belongs in its list.
    QStringList tables;
    // The company made ready for the import; returns its file.
    std::function<QString(db::Database &db, const QString &folder)> prepare;
    // Has to call meanwhile after planning and before booking. If it is not called, the file stays
    // unchanged and the test fails with "the file was not changed".
    Run run;
};

// Builds the path and writes nothing: the day's file must already be in the folder when prepare
// returns, since the test copies it at once.
QString dayFile(const QString &folder, const char *use) { return QDir(folder).filePath(Scenario::fileName(QString::fromLatin1(use))); }

QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // An existing file of that name is emptied first, as WriteOnly does, and the QFile closes when
    // the function returns, so the caller finds the bytes on disk.
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    // A short write counts as a failure too; a file cut by accident would be taken for the one the
    // plan counted.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("the test's file cannot be written");
    return path;
}

// The window's question is asked: a plan that would not ask fails the test's setting up.
void asked(bool asks, const char *what)
{
    // A runtime_error and not a Refusal: the test catches Refusal as the import's own answer, and
    // would take a wrong setting up for a refused file.
    if (!asks)
        throw std::runtime_error(std::string(what) + " would not ask: the day is not set up to ask");
}

// The returned function keeps the pointer and not a copy of the text, so the exchange has to be a
// literal or something else that outlives it.
Run tradeImport(const char *exchange)
{
    return [exchange](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
        tradeimport::ImportRun run(db, {});
        const tradeimport::ImportOutcome out =
            run.run(tradeImportRequest(db, QString::fromLatin1(exchange), path), [&](const tradeimport::ImportOutcome &) {
                // This callback is the run's question: the file changes while it is being asked,
                // and true is the operator's yes.
                meanwhile();
                return true;
            });
        // The run reports a failure in its outcome. Throwing it again lets a Refusal reach the
        // test as it does from the imports that throw.
        if (out.error)
            std::rethrow_exception(out.error);
        // An outcome that is not ok and carries no exception has only its message, which is
        // wrapped as a Refusal so that the test can compare its words.
        if (!out.ok())
            throw Refusal(out.message);
        return out.booked;
    };
}

// Used both by the import made in advance and by the one under test; the second plan asks only if
// it finds the first under the same exchange and date.
market::PriceRequest mcxPrices(const QString &path)
{
    market::PriceRequest r;
    r.exchange = QStringLiteral("MCX");
    r.tradeDate = Scenario::tradeDate();
    r.path = path;
    r.user = QStringLiteral("OP1");
    return r;
}

// The day is fixed at 26-02-2010, not the scenario's trade date, and is shared by the earlier
// import and the repeated one so that the second finds the first.
market::PositionRequest nsePositions(const QString &path)
{
    market::PositionRequest r;
    r.date = QDate(2010, 2, 26);
    r.path = path;
    r.user = QStringLiteral("OP1");
    return r;
}

charges::BankStampRequest bankStamp(const QString &path)
{
    // Filled by position: the trade date comes before the posting date, and as both are QDate the
    // compiler would not notice them exchanged.
    return {QStringLiteral("NSE"), QStringLiteral("01"), Scenario::tradeDate(), Scenario::postingDate(), path, QStringLiteral("HDFC01"),
            QStringLiteral("STAMPDT"), false, QStringLiteral("OP1")};
}

QString statementWorkbook(const QString &folder)
{
    // The figures agree with each other: 1,200.00 credited, then 17.70 debited, leaves 1,182.30.
    // Amounts are written as text with their thousands separators.
    const QString path = QDir(folder).filePath(QStringLiteral("statement.xlsx"));
    report::XlsxBook book(path, QStringLiteral("Statement"));
    const QList<QStringList> rows = {
        {QStringLiteral("Account No : 50100012345678")},
        {QStringLiteral("Sr"), QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Cheque"), QStringLiteral("Dr/Cr"),
         QStringLiteral("Amount"), QStringLiteral("Balance")},
        {QStringLiteral("1"), QStringLiteral("17-06-2025"), QStringLiteral("NEFT from C0002"), QString(), QStringLiteral("Cr"),
         QStringLiteral("1,200.00"), QStringLiteral("1,200.00")},
        {QStringLiteral("2"), QStringLiteral("17-06-2025"), QStringLiteral("Bank charges"), QString(), QStringLiteral("Dr"),
         QStringLiteral("17.70"), QStringLiteral("1,182.30")},
    };
    // Empty strings get no cell at all, so the cheque column of both rows is missing from the
    // sheet and not filled with empty text.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                book.text(r, c, rows[r][c]);
    // The book is closed before its path is handed on, because the test copies the file straight
    // after prepare.
    book.close();
    return path;
}

// Every import that reads its file, asks, and books after the answer.
const QList<Import> &imports()
{
    // Both lists are static, so the data function's row index and the reference the test keeps
    // mean the same entry throughout.
    static const QStringList trades = {QStringLiteral("CUTRNMAST"), QStringLiteral("IMPORTLEGS"), QStringLiteral("DAYLOCK")};
    static const QList<Import> all = {
        {"Trade Import, NSE", "trade file", trades, [](db::Database &, const QString &folder) { return dayFile(folder, "nse-trades"); },
         tradeImport("NSE")},
        {"Trade Import, MCX", "trade file", trades, [](db::Database &, const QString &folder) { return dayFile(folder, "mcx-trades"); },
         tradeImport("MCX")},
        {"Daily Trade Import", "trade file", {QStringLiteral("COTRNMAST"), QStringLiteral("COIMPORTLEGS"), QStringLiteral("DAYTASK"), QStringLiteral("DAYLOCK")},
         [](db::Database &db, const QString &folder) {
             writeCommodityDay(db, folder);
             return QDir(folder).filePath(QStringLiteral("commodity-trades.csv"));
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             // The request is made from a folder, so the file's own folder is taken back out of
             // its path. The plan is kept across the callback, and the booking gets that plan and
             // not a new one.
             tradeimport::CommodityImportRequest r = commodityImportRequest(db, QFileInfo(path).path());
             const tradeimport::CommodityPlan plan = tradeimport::planCommodityImport(db, r);
             meanwhile();
             return tradeimport::applyCommodityImport(db, plan).clientRows;
         }},
        {"Generate Open Position", "position file", {QStringLiteral("POS_OPN"), QStringLiteral("COTRNMAST"), QStringLiteral("DAYLOCK")},
         [](db::Database &db, const QString &folder) {
             writeCommodityDay(db, folder);
             return QDir(folder).filePath(QStringLiteral("commodity-positions.csv"));
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             // As for the commodity trades, the folder goes in and the request finds the file
             // there; the path the test changes must be the file it finds.
             const positions::OpeningPlan plan = positions::planOpeningPositions(db, openingPositionsRequest(db, QFileInfo(path).path()));
             meanwhile();
             return positions::applyOpeningPositions(db, plan).rows;
         }},
        {"Closing Price Import, a day imported before", "price file",
         {QStringLiteral("CUDAILYPRICE"), QStringLiteral("CUSYMBOLCLOSPRICE"), QStringLiteral("DAYLOCK")},
         [](db::Database &db, const QString &folder) {
             const QString path = dayFile(folder, "mcx-prices");
             // A first import of the same day, without which the plan under test would have
             // nothing to ask about. Its rows are part of the picture taken before each change.
             market::applyPriceImport(db, market::planPriceImport(db, market::PriceFormat::Mcx, mcxPrices(path)));
             return path;
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             const market::PricePlan plan = market::planPriceImport(db, market::PriceFormat::Mcx, mcxPrices(path));
             asked(plan.askReimport, "the price import");
             meanwhile();
             return market::applyPriceImport(db, plan);
         }},
        {"Closing Rate Entry's file, a day imported before", "rate file", {QStringLiteral("RBIREFRATE")},
         [](db::Database &db, const QString &folder) {
             const QString path = dayFile(folder, "ref-rates");
             market::applyRefRateImport(db, market::planRefRateImport(db, path));
             return path;
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             const market::RefRatePlan plan = market::planRefRateImport(db, path);
             asked(plan.askReplace, "the rate import");
             meanwhile();
             return market::applyRefRateImport(db, plan);
         }},
        {"Position File Import, a day imported before", "position file", {QStringLiteral("CUPOSITION"), QStringLiteral("DAYLOCK")},
         [](db::Database &db, const QString &folder) {
             // The fixture is copied into the test's folder because the test rewrites its file,
             // and the shared fixture must stay as it is.
             QFile fixture(qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/market/ps03_nse.csv"));
             if (!fixture.open(QIODevice::ReadOnly))
                 throw std::runtime_error("no position file fixture");
             const QString path = writeFile(folder, QStringLiteral("ps03_nse.csv"), fixture.readAll());
             market::applyPositionImport(db, market::planPositionImport(db, market::PositionFormat::Nse, nsePositions(path)));
             return path;
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             const market::PositionPlan plan = market::planPositionImport(db, market::PositionFormat::Nse, nsePositions(path));
             asked(plan.found.imported, "the position import");
             meanwhile();
             return market::applyPositionImport(db, plan);
         }},
        {"Bank stamp posting from its file", "bank stamp file", {QStringLiteral("PARTYTRN"), QStringLiteral("DAYLOCK")},
         [](db::Database &, const QString &folder) {
             // Two equal lines, so the added line is one more good line: the refusal has to come
             // from the change and not from a line that cannot be read.
             return writeFile(folder, QStringLiteral("bank_stamp_nse.csv"), "10,16-JUN-2025,X,1234.5\n10,16-JUN-2025,X,1234.5\n");
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             const charges::BankStampPlan plan = charges::planBankStamp(db, bankStamp(path));
             meanwhile();
             return charges::postBankStamp(db, plan).lines;
         }},
        {"Bank Import of a statement workbook", "bank statement", {QStringLiteral("BANKDATA"), QStringLiteral("DAYLOCK")},
         [](db::Database &db, const QString &folder) {
             // the bank's account among the current assets, as the window lists banks
             db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets' WHERE PAR_CODE = 'HDFC01'"));
             return statementWorkbook(folder);
         },
         [](db::Database &db, const QString &path, const std::function<void()> &meanwhile) -> qint64 {
             const accounts::StatementImportPlan plan = accounts::planStatementWorkbook(db, QStringLiteral("HDFC01"), path);
             meanwhile();
             return accounts::applyStatementImport(db, QStringLiteral("OP1"), plan);
         }},
    };
    return all;
}

// A file changed between an import's question and its OK was booked as the
// question counted it (the commodity import), or read again and booked as
// it stood then (the price, rate and position files, the bank's stamp file
// and statement), or told as a bad line when cut short (Generate Open
// Position). Each import now refuses it in the same words, naming the file
// and what changed, and books nothing; the same bytes written again are the
// file counted and are booked.
class ChangedFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFileChangedWhileTheQuestionWaitsIsRefusedByEveryImport_data()
    {
        QTest::addColumn<int>("import");
        for (int i = 0; i < imports().size(); ++i)
            QTest::newRow(imports().at(i).name) << i;
    }
    void aFileChangedWhileTheQuestionWaitsIsRefusedByEveryImport()
    {
        QFETCH(int, import);
        const Import &im = imports().at(import);
        test::TestDb t;
        schema::upgrade(t.db());
        // From Masters to Masters: that step alone is run, so the company has its masters while
        // the imports of the later steps are still to be made.
        runDay(t.db(), Scenario(), t.folder(), Step::Masters, Step::Masters);
        const QString path = im.prepare(t.db(), t.folder());
        struct Case {
            const char *name;
            Change change;
            // A null pointer means the import must succeed; otherwise this is the start of the
            // words in the refusal's brackets.
            const char *told; // how the change is told; none: booked
        };
        for (const Case &c : {Case{"other bytes under the same size and time", Change::OtherBytes, "its content is not what was counted"},
                              Case{"cut short in its last line", Change::CutShort, "its size went from "},
                              Case{"a line added", Change::Grown, "its size went from "},
                              Case{"the same bytes written again", Change::SameBytes, nullptr}}) {
            const QString kept = path + QStringLiteral(".kept");
            // QFile::copy does not overwrite, so an earlier copy has to go first. The result is
            // not checked, as there may be none.
            QFile::remove(kept);
            QVERIFY(QFile::copy(path, kept));
            // Taken after prepare and anew for each change, so rows booked by an import made in
            // advance belong to the expected state.
            const QStringList before = rowsOf(t.db(), im.tables);
            bool changed = false;
            QString told;
            qint64 booked = 0;
            try {
                booked = im.run(t.db(), path, [&] { changed = change(path, c.change); });
            } catch (const Refusal &e) {
                told = e.text();
            }
            const QString where = QStringLiteral("%1, %2: ").arg(QLatin1String(c.name), told);
            QVERIFY2(changed, qPrintable(where + QStringLiteral("the file was not changed")));
            // Checked for refusals and bookings alike: a transaction left open would carry over
            // into the next change on this connection.
            QCOMPARE(db::Database::openTransactions(), 0);
            if (!c.told) {
                // The import must also have booked something; an empty refusal text alone would
                // let an import that did nothing pass.
                QVERIFY2(told.isEmpty() && booked > 0, qPrintable(where + QString::number(booked)));
                continue;
            }
            // The three values are put in by one arg() call, so a percent sign in the path is not
            // taken for a further placeholder.
            const QString starts = QStringLiteral("The %1 %2 changed after the question was asked (%3").arg(QLatin1String(im.what), path,
                                                                                                          QLatin1String(c.told));
            QVERIFY2(told.startsWith(starts) && told.endsWith(QLatin1String("). Nothing was imported: import the file again.")),
                     qPrintable(where));
            QVERIFY2(rowsOf(t.db(), im.tables) == before, qPrintable(where + QStringLiteral("something was booked")));
            // The original is renamed back over the same path, after the changed file is removed,
            // because QFile::rename does not replace an existing file. The next change then starts
            // from the bytes that prepare left.
            QVERIFY(QFile::remove(path) && QFile::rename(kept, path));
        }
    }
};

KOVRA_TEST(ChangedFileTest)

} // namespace changedfiletest

#include "ChangedFileTest.moc"
