// libFuzzer target of the exchange trade file readers: each input is written
// as the trade file and imported through the full run (reader, validation,
// transfer) on an SQLite company, then the operator's Cancel rolls it back.
// FUZZ_READER names the reader (FOimportFTP, FOimportFTP_New, mcximportCSV,
// mcximportCSV_New, USEimportOld, USEimportCSV, BSEImport, BSEimportCSV,
// MSE_CDS_TRD_MCX, FOimportPS03, NSENOTISImport, VANWEBImport, NSEImportTR01,
// NSEIMPORTTR01_New, NSEIMPORTTR01_New_MCX, NSEIMPORTTR01_New_BSE, NCLIMPORTTR01_2_New,
// NCLIMPORTTR01_2_New_BSE, NCLIMPORTTR01_2_New_MCX, NCLIMPORT, BSEIMPORTTRCM_BSE, ICCL_BFX_TR02,
// mcximportTXT, ODIN_mcximportTXT, TWS_mcximportTXT, MCXIMPORTTXT_GREEK, mcximportCSV_NewGreek, USEimportTXT,
// USEimportOMNI, USEimport_Manual, USE_NOW, torvin, torvin_BSE, torvin_USE, BONIMP_BSE, QTImport, FOimportTXT,
// FOimportTXT_Now, FOimportTXT_Notis, FOimport_FastTrd, FOimport_Greek, FOimport_vantel, MCXIMPORT_VANTEL, fynmnul).
// A crash, a hang, a sanitizer report, an
// error the run did not turn into a plain refusal, or a transaction left open
// is a finding. Built and run by tests/fuzz/run-fuzz.sh.
#include "core/Decimal.h"
#include "db/Database.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "tradeimport/ImportRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kovra;
using namespace kovra::tradeimport;

namespace {

// Created once and never deleted, so it lasts as long as the connection below.
QCoreApplication *g_app = nullptr;
// Holds the database and the trade file. It is not deleted either, so its destructor can't remove
// the folder from under the open database.
QTemporaryDir *g_dir = nullptr;
// Kept for the whole process: the connection must not close after Qt has gone.
db::Database *g_db = nullptr;
// Filled once at start and the same for each input; only the contents of the file it names change.
ImportRequest g_request;

// Gives the readers something to match, so that an input can get past the lookups of members,
// clients and contracts. The codes here and those in requestFor must stay in step.
void seed(db::Database &db)
{
    schema::upgrade(db);
    // BRK01, PRO01 and 90871 are the broker, proprietary and member codes that the request
    // carries.
    for (const char *x : {"NSE", "BSE", "MCX", "USE"})
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE) "
                               "VALUES (?, 'BRK01', 'PRO01', '90871', 'Y', '27')"),
                {QString::fromLatin1(x)});
    // The same user as the request's loginUser.
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
    // The first two are the codes of the exchange rows above; C001, C002 and C100 are the clients
    // that the branch and member rows below point to.
    for (const char *c : {"BRK01", "PRO01", "C001", "C002", "C100"})
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                {QString::fromLatin1(c), QString::fromLatin1(c)});
    // Four exchanges by two types make eight contracts. They expire on 29 December 2026, two weeks
    // after the request's trade date, so they are still running on that day. The name comes from
    // the program's own function, so it follows any change to the way names are formed.
    for (const char *x : {"NSE", "BSE", "MCX", "USE"})
        for (const char *type : {"FUTCUR", "OPTCUR"})
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                                   "COMULTIPLIER) VALUES (?, ?, 'USDINR', ?, ?, 1000, 1)"),
                    {QString::fromLatin1(x), QString::fromLatin1(type), QDate(2026, 12, 29),
                     masters::contractName(QString::fromLatin1(type), QStringLiteral("USDINR"), QDate(2026, 12, 29))});
    // The rows differ in which columns are NULL, so that lookups by branch code, by record type
    // and by CTCLID each have a row to find.
    db.exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE, CLIENTID, PROCLIENT, CTCLID) VALUES "
                           "('NSE', NULL, '101', 'C001', 'C002', NULL), ('NSE', 'P', 'AB', 'C002', NULL, NULL), "
                           "('MCX', NULL, '301', 'C001', NULL, '000111222333'), ('BSE', NULL, '501', 'C001', NULL, NULL)"));
    // Trades of member 66666 on BSE have a client to go to, C100.
    db.exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE) VALUES ('66666', 'C100', 'BSE')"));
    // Pairs the request's own member id with the code IGN1, on BSE only.
    db.exec(QStringLiteral("INSERT INTO {TRADEIGNORE} (TMID, CODE, EXCHANGE) VALUES ('90871', 'IGN1', 'BSE')"));
}

// Turns a reader's name into the request that leads the import to it. The run is not told the
// name: exchange, file type and the speedy flag stand for it.
ImportRequest requestFor(const QString &reader, const QString &folder)
{
    struct Choice {
        const char *exchange;
        FileType type;
        // Can be all that separates two readers: FOimportFTP and FOimportFTP_New are both NSE with
        // FtpFile and differ only here, while mcximportCSV differs from FOimportFTP only in its
        // exchange.
        bool speedy;
        const char *file;
    };
    // A new reader needs a row here. Where a file name carries a date it is 15122026, which is the
    // trade date set below; change both together.
    static const QHash<QString, Choice> choices = {
        {QStringLiteral("FOimportFTP"), {"NSE", FileType::FtpFile, false, "trades.txt"}},
        {QStringLiteral("FOimportFTP_New"), {"NSE", FileType::FtpFile, true, "trades.txt"}},
        {QStringLiteral("mcximportCSV"), {"MCX", FileType::FtpFile, false, "trades.txt"}},
        {QStringLiteral("mcximportCSV_New"), {"MCX", FileType::FtpFile, true, "trades.txt"}},
        {QStringLiteral("USEimportOld"), {"USE", FileType::FtpFile, false, "trades.txt"}},
        {QStringLiteral("USEimportCSV"), {"USE", FileType::FtpFile, true, "trades.txt"}},
        {QStringLiteral("BSEImport"), {"BSE", FileType::FtpFile, false, "trades.txt"}},
        {QStringLiteral("BSEimportCSV"), {"BSE", FileType::FtpFile, true, "trades.txt"}},
        {QStringLiteral("MSE_CDS_TRD_MCX"), {"MCX", FileType::MseCdsTrd, true, "MSE_CDS_TRD_MCX_15122026.csv"}},
        {QStringLiteral("FOimportPS03"), {"NSE", FileType::PositionFile, true, "trades.txt"}},
        {QStringLiteral("NSENOTISImport"), {"NSE", FileType::AdminNotis, true, "trades.txt"}},
        {QStringLiteral("VANWEBImport"), {"NSE", FileType::VantelWeb, true, "trades.txt"}},
        {QStringLiteral("NSEImportTR01"), {"NSE", FileType::Tr01, false, "NSE_TR01_15122026.csv"}},
        {QStringLiteral("NSEIMPORTTR01_New"), {"NSE", FileType::Tr01, true, "NSE_TR01_15122026.csv"}},
        {QStringLiteral("NSEIMPORTTR01_New_MCX"), {"MCX", FileType::Tr02, true, "MSEI_TR02_15122026.csv"}},
        {QStringLiteral("NSEIMPORTTR01_New_BSE"), {"BSE", FileType::Tr01, true, "BSE_TR01_15122026.csv"}},
        {QStringLiteral("NCLIMPORTTR01_2_New"), {"NSE", FileType::NclTr02, true, "NCL_TR02_15122026.csv"}},
        {QStringLiteral("NCLIMPORTTR01_2_New_BSE"), {"BSE", FileType::NclTr01, true, "NCL_TR01_BSE_15122026.csv"}},
        {QStringLiteral("NCLIMPORTTR01_2_New_MCX"), {"MCX", FileType::NclTr01, true, "NCL_TR01_15122026.csv"}},
        {QStringLiteral("NCLIMPORT"), {"NSE", FileType::Ncl, true, "NCL_15122026.csv"}},
        {QStringLiteral("BSEIMPORTTRCM_BSE"), {"BSE", FileType::Trcm, true, "TRCM_15122026.csv"}},
        {QStringLiteral("ICCL_BFX_TR02"), {"BSE", FileType::IcclBfxTr02, true, "ICCL_BFX_TR02_15122026.csv"}},
        {QStringLiteral("mcximportTXT"), {"MCX", FileType::TradeTxt, false, "trades.txt"}},
        {QStringLiteral("ODIN_mcximportTXT"), {"MCX", FileType::TradeTxtOdion, false, "trades.txt"}},
        {QStringLiteral("TWS_mcximportTXT"), {"MCX", FileType::TradeTxtTws, false, "trades.txt"}},
        {QStringLiteral("MCXIMPORTTXT_GREEK"), {"MCX", FileType::Greek, false, "trades.txt"}},
        {QStringLiteral("mcximportCSV_NewGreek"), {"MCX", FileType::Greek, true, "trades.txt"}},
        {QStringLiteral("USEimportTXT"), {"USE", FileType::TradeTxt, true, "trades.txt"}},
        {QStringLiteral("USEimportOMNI"), {"USE", FileType::OmniSys, false, "trades.txt"}},
        {QStringLiteral("USEimport_Manual"), {"USE", FileType::Manual, false, "trades.txt"}},
        {QStringLiteral("USE_NOW"), {"USE", FileType::NowFile, false, "trades.txt"}},
        {QStringLiteral("torvin"), {"NSE", FileType::Kex, false, "trades.txt"}},
        {QStringLiteral("torvin_BSE"), {"BSE", FileType::Kex, false, "trades.txt"}},
        {QStringLiteral("torvin_USE"), {"SGX", FileType::Kex, false, "trades.txt"}},
        {QStringLiteral("BONIMP_BSE"), {"BSE", FileType::Us, false, "trades.txt"}},
        {QStringLiteral("QTImport"), {"NSE", FileType::QtImport, true, "trades.txt"}},
        {QStringLiteral("FOimportTXT"), {"NSE", FileType::TradeTxt, true, "trades.txt"}},
        {QStringLiteral("FOimportTXT_Now"), {"NSE", FileType::NowFile, true, "trades.txt"}},
        {QStringLiteral("FOimportTXT_Notis"), {"NSE", FileType::NotisFile, true, "trades.txt"}},
        {QStringLiteral("FOimport_FastTrd"), {"NSE", FileType::FastTrade, true, "trades.txt"}},
        {QStringLiteral("FOimport_Greek"), {"NSE", FileType::Greek, true, "trades.txt"}},
        {QStringLiteral("FOimport_vantel"), {"NSE", FileType::VantelBackoffice, true, "trades.txt"}},
        {QStringLiteral("MCXIMPORT_VANTEL"), {"MCX", FileType::VantelBackoffice, true, "trades.txt"}},
        {QStringLiteral("fynmnul"), {"NSE", FileType::FynMnul, true, "trades.txt"}},
    };
    // Looked up with constFind so that an unknown name is told apart from a found one. It stops
    // the process at the start, as fuzzing some other reader in its place would go unnoticed.
    const auto it = choices.constFind(reader);
    if (it == choices.constEnd()) {
        fprintf(stderr, "FUZZ_READER names no reader: %s\n", qPrintable(reader));
        abort();
    }
    ImportRequest r;
    r.exchange = QString::fromLatin1(it->exchange);
    r.tradeDate = QDate(2026, 12, 15);
    r.fileType = it->type;
    r.speedy = it->speedy;
    // With the folder /tmp/x, FOimportFTP reads /tmp/x/trades.txt.
    r.fileName = folder + QLatin1Char('/') + QString::fromLatin1(it->file);
    r.proCode = QStringLiteral("PRO01");
    r.brokerCode = QStringLiteral("BRK01");
    r.memberId = QStringLiteral("90871");
    r.loginUser = QStringLiteral("ADMIN");
    return r;
}

} // namespace

// libFuzzer calls this once, before the first input. The order matters: the folder must exist
// before the variable and the database path can name it, and the tables must be seeded before an
// import runs.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // QCoreApplication keeps a reference to argc, so it is given libFuzzer's own variable and not
    // a local copy.
    g_app = new QCoreApplication(*argc, *argv);
    g_dir = new QTemporaryDir;
    qputenv("KOVRA_HOME", g_dir->path().toLocal8Bit());
    db::DataSource source;
    source.engine = db::Engine::Sqlite;
    source.path = g_dir->filePath(QStringLiteral("company.db"));
    // release() gives up the smart pointer's ownership, so nothing closes the connection at exit.
    g_db = db::Database::open(source, {}, QStringLiteral("KOVRA"), true).release();
    // Seeded once for all inputs. Each input meets the same rows only because the import before it
    // was rolled back.
    seed(*g_db);
    // Without the variable the target fuzzes FOimportFTP.
    const QString reader = qEnvironmentVariable("FUZZ_READER", QStringLiteral("FOimportFTP"));
    g_request = requestFor(reader, g_dir->path());
    return 0;
}

// Called for each input in the same process, so whatever one call leaves behind is met by the
// next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        // The inner block closes the file, and so flushes it, before the import opens it.
        QFile f(g_request.fileName);
        // Truncating matters when an input is shorter than the last one, whose tail would
        // otherwise remain. A failed open aborts, since the run would then read the previous
        // input.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        // The data has no terminating zero, so its length is passed; an input of size 0 gives an
        // empty file.
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // A new run for each input, so no state of the object carries over.
    ImportRun run(*g_db, {});
    // The callback is asked before the import is kept; false is the operator's Cancel.
    const ImportOutcome out = run.run(g_request, [](const ImportOutcome &) { return false; });
    // Removed at once, or reject files would pile up in the folder over many inputs.
    if (!out.rejectFile.isEmpty())
        QFile::remove(out.rejectFile);
    // Checked before the outcome, so that a run which both failed and left a transaction open is
    // reported for the transaction.
    if (db::Database::openTransactions() != 0) {
        fprintf(stderr, "a transaction was left open\n");
        abort();
    }
    // Only Failed counts as a finding; a refusal is an expected answer to a malformed file.
    // abort() is what makes libFuzzer save the input as a crash.
    if (out.kind == ImportOutcome::Kind::Failed) {
        fprintf(stderr, "the run failed instead of refusing: %s\n", qPrintable(out.message));
        abort();
    }
    // Zero lets libFuzzer keep the input in its corpus if it reached new code.
    return 0;
}
