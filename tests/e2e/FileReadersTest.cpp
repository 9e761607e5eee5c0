#include "DayRun.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/BankStatementImport.h"
#include "accounts/VoucherImport.h"
#include "charges/StampFiles.h"
#include "charges/StampPosting.h"
#include "clients/StaticCodes.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "delivery/ObligationImport.h"
#include "delivery/Warehouses.h"
#include "exports/CfTrades.h"
#include "margin/AdditionalMargin.h"
#include "margin/DailyMarginFile.h"
#include "margin/MarginImport.h"
#include "market/ClosingPrices.h"
#include "market/PositionFiles.h"
#include "market/RateEntry.h"
#include "masters/BranchUpdate.h"
#include "masters/CityStates.h"
#include "masters/ContractImport.h"
#include "penalties/PenaltyFile.h"
#include "positions/OpeningPositions.h"
#include "span/RiskParamImport.h"
#include "tradeimport/ActivePassive.h"
#include "tradeimport/CommodityImport.h"
#include "tradeimport/ImportRun.h"
#include "utilities/CompanySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kovra;

namespace filereaderstest {

const QDate kDay = e2e::Scenario::tradeDate();

// What a run told the operator: the words of its refusal, of its error or of
// its outcome.
template <typename Run>
QString told(Run &&run)
{
    try {
        return run();
    } catch (const Refusal &r) {
        return r.text();
    } catch (const masters::ContractImportError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

struct Reader {
    const char *name;
    const char *file; // the name it reads, in its folder
    // its window's words for a file not there (%1 the name given); empty:
    // it has none of its own, and the name is said not to exist
    const char *missing;
    // what the reader tells the operator of the file at the path, on the scenario's company
    std::function<QString(db::Database &db, const QString &path)> read;
};

QString done() { return QStringLiteral("read"); }

accounts::ImportContext voucherContext()
{
    accounts::ImportContext ctx;
    ctx.voucher.loginUser = QStringLiteral("OP1");
    ctx.voucher.finYrFrom = QDate(2025, 4, 1);
    ctx.voucher.finYrTo = QDate(2026, 3, 31);
    ctx.branch = QStringLiteral("B01");
    return ctx;
}

QString prices(db::Database &db, market::PriceFormat format, const QString &exchange, const QString &path)
{
    market::PriceRequest r;
    r.exchange = exchange;
    r.tradeDate = kDay;
    r.path = path;
    r.user = QStringLiteral("OP1");
    market::planPriceImport(db, format, r);
    return done();
}

// Every reader of a file the operator names, with the name it is given.
const QList<Reader> &readers()
{
    static const QList<Reader> all{
        {"closing prices (CN file)", "cn_prices.txt", "File Name is Missing or Invalid!",
         [](db::Database &db, const QString &path) { return prices(db, market::PriceFormat::CnFile, QStringLiteral("NSE"), path); }},
        {"closing prices (MCX)", "mcx_prices.csv", "Missing or Invalid File!",
         [](db::Database &db, const QString &path) { return prices(db, market::PriceFormat::Mcx, QStringLiteral("MCX"), path); }},
        {"closing prices (USE workbook)", "use_prices.xls", "Missing or Invalid File!",
         [](db::Database &db, const QString &path) { return prices(db, market::PriceFormat::UseWorkbook, QStringLiteral("NSE"), path); }},
        {"position file", "positions.csv", "Invalid or Missing File!",
         [](db::Database &db, const QString &path) {
             market::PositionRequest r;
             r.date = kDay;
             r.path = path;
             r.user = QStringLiteral("OP1");
             market::planPositionImport(db, market::PositionFormat::Nse, r);
             return done();
         }},
        {"reference rates", "ref_rates.csv", "Invalid File Name Or File Doesn't Exist",
         [](db::Database &db, const QString &path) {
             market::planRefRateImport(db, path);
             return done();
         }},
        {"opening positions", "opening_positions.csv", "Invalid or Missing File!",
         [](db::Database &db, const QString &path) {
             positions::OpeningRequest r = e2e::openingPositionsRequest(db, QFileInfo(path).path());
             r.path = path;
             positions::planOpeningPositions(db, r);
             return done();
         }},
        {"voucher text", "vouchers.csv", "",
         [](db::Database &db, const QString &path) {
             accounts::importVoucherText(db, voucherContext(),
                                         {path, QStringLiteral("16-06-2025"), QStringLiteral("HDFC01"), QStringLiteral("HDFC01"), QStringLiteral("NSE")});
             return done();
         }},
        {"voucher sheet (.xls)", "vouchers.xls", "",
         [](db::Database &db, const QString &path) {
             accounts::importWorkbook(db, voucherContext(), path, {});
             return done();
         }},
        {"voucher sheet (.xlsx)", "vouchers.xlsx", "",
         [](db::Database &db, const QString &path) {
             accounts::importWorkbook(db, voucherContext(), path, {});
             return done();
         }},
        {"bank statement (.xlsx)", "statement.xlsx", "",
         [](db::Database &db, const QString &path) {
             accounts::planStatementWorkbook(db, QStringLiteral("HDFC01"), path);
             return done();
         }},
        {"margin file (MG13)", "X_MG13.lis", "File does not exist",
         [](db::Database &db, const QString &path) {
             margin::ImportRequest r;
             r.exchange = QStringLiteral("NSE");
             r.tradeDate = kDay;
             r.path = path;
             r.box = QStringLiteral("Text3");
             r.user = QStringLiteral("OP1");
             return margin::importMarginFile(db, margin::MarginReader::NseMg13, r).text;
         }},
        {"additional margins", "additional_margins.csv", "Missing or Invalid File!",
         [](db::Database &db, const QString &path) {
             margin::importAdditionalMargins(db, {QStringLiteral("MCX"), kDay, path, false, false, QStringLiteral("Actual"), QStringLiteral("OP1")});
             return done();
         }},
        {"daily margins", "DLYMGN_16062025_01.CSV", "%1doesn't exist",
         [](db::Database &db, const QString &path) {
             margin::importDailyMargins(db, {path, kDay, false, QStringLiteral("OP1")});
             return done();
         }},
        {"penalty file", "penalty.csv", "File doesn't exist",
         [](db::Database &db, const QString &path) {
             penalties::PenaltyFileRequest r;
             r.exchange = QStringLiteral("NSE");
             r.tradeDate = kDay;
             r.postingDate = e2e::Scenario::postingDate();
             r.fileName = path;
             r.user = QStringLiteral("OP1");
             penalties::PostPenaltyFile(db, r);
             return done();
         }},
        {"risk parameters", "risk.xml", "Invalid File Name or Path.\nFile does not exist.",
         [](db::Database &db, const QString &path) {
             span::importRiskParameters(db, {QStringLiteral("NSE"), kDay, path, QStringLiteral("OP1")});
             return done();
         }},
        {"stamp file", "stamps.csv", "",
         [](db::Database &db, const QString &path) {
             charges::StampImportRequest r;
             r.exchange = QStringLiteral("NSE");
             r.fileType = QStringLiteral("01");
             r.tradeDate = kDay;
             r.path = path;
             r.proCode = db.scalar(QStringLiteral("SELECT MIN(PAR_CODE) FROM {CUPARTYMST}")).toString();
             r.user = QStringLiteral("OP1");
             return charges::importStampFile(db, r).message;
         }},
        {"bank stamp file", "bank_stamps.csv", "",
         [](db::Database &, const QString &path) {
             charges::BankStampRequest r;
             r.exchange = QStringLiteral("NSE");
             r.fileType = QStringLiteral("01");
             r.tradeDate = kDay;
             r.postingDate = e2e::Scenario::postingDate();
             r.path = path;
             charges::readBankStamp(r);
             return done();
         }},
        {"delivery obligations", "obligations.csv", "File Doesn't Exist",
         [](db::Database &db, const QString &path) {
             delivery::planObligationImport(db, {QStringLiteral("MCX"), QStringLiteral("16-06-2025"), QString(), path, QStringLiteral("OP1"), QString()});
             return done();
         }},
        {"warehouses", "warehouses.csv", "Missing or Invalid File!",
         [](db::Database &db, const QString &path) {
             delivery::importWarehouses(db, path);
             return done();
         }},
        {"contract master", "contracts.csv", "",
         [](db::Database &db, const QString &path) {
             masters::importContracts(db, masters::ContractLayout::Nse, path, kDay, {});
             return done();
         }},
        {"cities and states", "citystate.csv", "",
         [](db::Database &db, const QString &path) {
             masters::importCityStates(db, path);
             return done();
         }},
        {"branch update", "branches.txt", "",
         [](db::Database &db, const QString &path) {
             masters::BranchUpdate::run(db, path);
             return done();
         }},
        {"depository codes", "static_codes.txt", "",
         [](db::Database &db, const QString &path) {
             clients::importStaticCodes(db, clients::Depository::Nsdl, path);
             return done();
         }},
        {"trade file", "X_16062025_41207.TXT", "Trade File is Missing or Invalid",
         [](db::Database &db, const QString &path) {
             tradeimport::ImportRequest r = e2e::tradeImportRequest(db, QStringLiteral("NSE"), path);
             r.speedy = false; // the first bad line refuses the file (speedy lists each in its reject file)
             return tradeimport::ImportRun(db, {}).run(r, [](const tradeimport::ImportOutcome &) { return false; }).message;
         }},
        {"MCX trade file", "MCX_16062025.csv", "Missing or Invalid Trade File!",
         [](db::Database &db, const QString &path) {
             tradeimport::ImportRequest r = e2e::tradeImportRequest(db, QStringLiteral("MCX"), path);
             r.speedy = false;
             if (r.proCode.isEmpty()) // the reader asks for one before the file
                 r.proCode = db.scalar(QStringLiteral("SELECT MIN(PAR_CODE) FROM {CUPARTYMST}")).toString();
             return tradeimport::ImportRun(db, {}).run(r, [](const tradeimport::ImportOutcome &) { return false; }).message;
         }},
        {"commodity trade file", "commodity-trades.csv", "Missing or Invalid Trade File!",
         [](db::Database &db, const QString &path) {
             tradeimport::CommodityImportRequest r = e2e::commodityImportRequest(db, QFileInfo(path).path());
             r.fileName = path;
             tradeimport::planCommodityImport(db, r);
             return done();
         }},
        {"active and passive flags", "ACTIVEPASSIV20250616.csv", "",
         [](db::Database &db, const QString &path) {
             tradeimport::importActivePassive(db, path, QStringLiteral("OP1"));
             return done();
         }},
        {"CF trades", "cf_trades.txt", "",
         [](db::Database &db, const QString &path) {
             exports::importCfTrades(db, path, kDay, QStringLiteral("OP1"));
             return done();
         }},
        {"logo", "logo.bmp", "",
         [](db::Database &db, const QString &path) {
             utilities::importLogo(db, path);
             return done();
         }},
    };
    return all;
}

const Reader *readerNamed(const QString &name)
{
    for (const Reader &r : readers())
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

// The child: the reader of args[0] given the file args[1] on the company of
// args[2...], once warmed up on the small file beside it (args[1] with
// ".small" added), so that what its run needs besides the file is counted
// before; writes (on its output, where only its own words go) what it said
// and how much its peak resident memory grew
// with the file, in kB.
int readOnce(const QStringList &args)
{
    const Reader *reader = readerNamed(args.value(0));
    auto db = test::TestDb::openFromArgs(args.mid(2));
    if (!reader || !db)
        return 2;
    told([&] { return reader->read(*db, args.value(1) + QStringLiteral(".small")); });
    rusage before {}, after {};
    ::getrusage(RUSAGE_SELF, &before);
    const QString said = told([&] { return reader->read(*db, args.value(1)); });
    ::getrusage(RUSAGE_SELF, &after);
    std::fputs(qPrintable(QStringLiteral("%1\n@@ %2").arg(said).arg(after.ru_maxrss - before.ru_maxrss)), stdout);
    return 0;
}

constexpr qint64 kLongLine = 200'000'000;

// A file of one line of 200 million characters, kept sparse on the disk:
// its first bytes, then a hole that reads as NULs.
bool writeLongLine(const QString &path, const QByteArray &start)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(start) == start.size() && f.resize(kLongLine);
}

// A workbook whose first sheet's cell A1 holds 200 million characters, its
// sheet part deflated as it is written, a megabyte at a time.
bool writeLongCellBook(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    const auto part = [&zip](const char *name, const std::function<bool(QuaZipFile &)> &write) {
        QuaZipFile f(&zip);
        return f.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, Z_DEFLATED, 1) && write(f)
               && (f.close(), f.getZipError() == ZIP_OK);
    };
    const auto text = [](const QByteArray &bytes) { return [bytes](QuaZipFile &f) { return f.write(bytes) == bytes.size(); }; };
    const QByteArray chunk(1 << 20, 'x');
    return part("xl/workbook.xml", text("<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>"))
           && part("xl/worksheets/sheet1.xml",
                   [&](QuaZipFile &f) {
                       if (f.write("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>") <= 0)
                           return false;
                       for (qint64 n = 0; n < kLongLine; n += chunk.size())
                           if (f.write(chunk) != chunk.size())
                               return false;
                       return f.write("</t></is></c></row></sheetData></worksheet>") > 0;
                   })
           && (zip.close(), zip.getZipError() == ZIP_OK);
}

bool makeSocket(const QString &path)
{
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a {};
    a.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (s < 0 || size_t(name.size()) >= sizeof a.sun_path)
        return false;
    std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
    const bool made = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return made;
}

} // namespace filereaderstest

KOVRA_CHILD(readOnce, filereaderstest::readOnce)

namespace fr = filereaderstest;

// Every reader of a file the operator names goes through the one open and
// the one line reader, and says what it was given in the same words, after
// the words of its own window for a file not there. The
// price, position, voucher and workbook readers held a line of 200 million
// characters whole (up to a gigabyte) and then refused it by its content
// ("This is not a Valid NSE Currency Closing Rate File!", "The file holds no
// voucher lines"); they and others answered any name that was no file
// "File Name is Missing or Invalid!", "Invalid or Missing File!" or "The
// file ... cannot be read".
class FileReadersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestDb> m_db;
    QTemporaryDir m_files;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::TestDb>();
        e2e::Scenario().writeMasters(m_db->db());
        e2e::writeCommodityDay(m_db->db(), m_files.path());
    }

    // A line of 200 million characters is refused by its number, the reader
    // holding no more than its chunk (4 MiB) and the longest line it takes
    // (64 KiB): its peak resident memory grows by less than 16 MB with the
    // file, where the whole line took from 200 MB to a gigabyte. A workbook
    // is refused as no workbook, or by its cell of 200 million characters.
    void aLineOfTwoHundredMillionCharactersIsRefusedByItsNumber_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("shape"); // "line", or "cell": a workbook's cell A1 of the length
        QTest::addColumn<QString>("told");
        const QString byLine = QStringLiteral("Line 1: the line is longer than 65536 characters");
        for (const fr::Reader &r : fr::readers()) {
            const QString name = QLatin1String(r.name);
            const bool book = QFileInfo(QLatin1String(r.file)).suffix().startsWith(QLatin1String("xls"));
            const bool logo = name == QLatin1String("logo");
            // the risk parameter file is XML, whatever its lines: no XML at all here
            const bool xml = QLatin1String(r.file).endsWith(QLatin1String(".xml"));
            QTest::newRow(r.name) << name << "line"
                                  << (logo   ? QStringLiteral("is larger than")
                                      : book ? QStringLiteral("is not an Excel workbook")
                                      : xml  ? QStringLiteral("The risk parameter file cannot be read")
                                             : byLine);
            if (QLatin1String(r.file).endsWith(QLatin1String(".xlsx")))
                QTest::addRow("%s, its cell", r.name) << name << "cell" << "its cell A1 is longer than 65536 characters";
        }
    }
    void aLineOfTwoHundredMillionCharactersIsRefusedByItsNumber()
    {
        QFETCH(QString, reader);
        QFETCH(QString, shape);
        QFETCH(QString, told);
        const fr::Reader *r = fr::readerNamed(reader);
        QTemporaryDir dir(m_files.filePath(QStringLiteral("long-XXXXXX")));
        const QString path = dir.filePath(QLatin1String(r->file));
        QVERIFY(shape == QLatin1String("cell") ? fr::writeLongCellBook(path) : fr::writeLongLine(path, "16-06-2025,"));
        QFile small(path + QStringLiteral(".small"));
        QVERIFY(small.open(QIODevice::WriteOnly) && small.write("16-06-2025,x\n") > 0);
        small.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KOVRA_HOME"), dir.path()); // what a run writes besides, in the test's folder
        p.setProcessEnvironment(env);
        p.start(test::selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("readOnce"), reader, path} + m_db->childArgs());
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(said.section(QStringLiteral("\n@@ "), 0, 0).contains(told), qPrintable(said));
        const qint64 grewKb = said.section(QStringLiteral("\n@@ "), 1).toLongLong();
        QVERIFY2(grewKb < 16 * 1024, qPrintable(QStringLiteral("the peak grew by %1 kB").arg(grewKb)));
    }

    // A name where nothing stands is refused in the words of the reader's
    // own window, as they stand, whatever the engine; a reader whose window
    // has none says the name does not exist.
    void aFileNotThereIsToldInItsReadersWords_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("words"); // %1 the name given
        for (const fr::Reader &r : fr::readers())
            QTest::newRow(r.name) << QString::fromLatin1(r.name) << QString::fromUtf8(r.missing);
    }
    void aFileNotThereIsToldInItsReadersWords()
    {
        QFETCH(QString, reader);
        QFETCH(QString, words);
        const fr::Reader *r = fr::readerNamed(reader);
        QTemporaryDir dir(m_files.filePath(QStringLiteral("missing-XXXXXX")));
        const QString path = dir.filePath(QLatin1String(r->file));
        const QString said = fr::told([&] { return r->read(m_db->db(), path); });
        if (words.isEmpty())
            QVERIFY2(said.startsWith(path + QStringLiteral(" does not exist: ")) && said.contains(QStringLiteral("; choose a file that does.")),
                     qPrintable(said));
        else
            QCOMPARE(said, QString(words).replace(QStringLiteral("%1"), path));
    }

    // Each kind of thing that is no file the reader may read, under the name
    // it was given, is named in the one set of words, with what became of
    // the run and what to do: after the words of the reader's window for a
    // file not there, never in their place.
    void whatStandsAtTheNameIsNamedAlike_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        // %1 the name given, %2 the test's folder
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("mend");
        const struct {
            const char *kind, *entry, *mend;
        } kinds[] = {
            {"FIFO", "%1 is a FIFO of yours, not a file", "remove it"},
            {"socket", "%1 is a socket of yours, not a file", "remove it"},
            {"device", "%1 is a device of yours, not a file", "remove it"},
            {"folder", "%1 is a folder of yours, not a file", "remove it"},
            {"link to a FIFO", "%1 is a link to a FIFO of yours, not a file", "remove it"},
            {"link to nothing", "%1 is a link of yours to %2/gone, which does not exist", "choose a file that does"},
        };
        for (const fr::Reader &r : fr::readers())
            for (const auto &k : kinds)
                QTest::addRow("%s: %s", r.name, k.kind) << QString::fromLatin1(r.name) << k.kind << k.entry << k.mend;
    }
    void whatStandsAtTheNameIsNamedAlike()
    {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(QString, entry);
        QFETCH(QString, mend);
        if (kind == QLatin1String("device") && ::geteuid() != 0)
            QSKIP("a device is made by root");
        const fr::Reader *r = fr::readerNamed(reader);
        QTemporaryDir dir(m_files.filePath(QStringLiteral("kinds-XXXXXX")));
        const QString path = dir.filePath(QLatin1String(r->file));
        const QByteArray native = QFile::encodeName(path);
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        bool made = true;
        if (kind == QLatin1String("FIFO"))
            made = ::mkfifo(native.constData(), 0600) == 0;
        else if (kind == QLatin1String("socket"))
            made = fr::makeSocket(path);
        else if (kind == QLatin1String("device"))
            made = ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        else if (kind == QLatin1String("folder"))
            made = QDir().mkdir(path);
        else if (kind == QLatin1String("link to a FIFO"))
            made = ::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0 && QFile::link(fifo, path);
        else if (kind == QLatin1String("link to nothing"))
            made = QFile::link(dir.filePath(QStringLiteral("gone")), path);
        QVERIFY(made);
        const QString said = fr::told([&] { return r->read(m_db->db(), path); });
        const QString named = QString(entry).replace(QStringLiteral("%1"), path).replace(QStringLiteral("%2"), dir.path());
        QVERIFY2(said.contains(named + QStringLiteral(": ")) && said.contains(QStringLiteral("; %1.").arg(mend)),
                 qPrintable(QStringLiteral("%1\n  told %2").arg(named, said)));
        const QString words = QString::fromUtf8(r->missing).replace(QStringLiteral("%1"), path);
        QVERIFY2(said.startsWith(words.isEmpty() ? named : words + QLatin1Char('\n') + named), qPrintable(said));
    }
};

KOVRA_TEST(FileReadersTest)
#include "FileReadersTest.moc"
