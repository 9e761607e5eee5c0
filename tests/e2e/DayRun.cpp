#include "DayRun.h"

#include "billing/BillRun.h"
#include "charges/BrokerageRecal.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "margin/MarginImport.h"
#include "margin/MarginPosting.h"
#include "market/ClosingPrices.h"
#include "tradeimport/ImportDefaults.h"
#include "tradeimport/ImportRun.h"

#include <QDir>

#include <stdexcept>

namespace kovra::e2e {

namespace {

[[noreturn]] void fail(const QString &step, const QString &why)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(step, why).toStdString());
}

void importPrices(db::Database &db, market::PriceFormat format, const QString &exchange, const QString &path)
{
    market::PriceRequest r;
    r.exchange = exchange;
    r.tradeDate = Scenario::tradeDate();
    r.path = path;
    const market::PricePlan plan = market::planPriceImport(db, format, r);
    if (market::applyPriceImport(db, plan) == 0)
        fail(QStringLiteral("prices"), QStringLiteral("nothing imported from %1").arg(path));
}

} // namespace

// The day's trade file of one exchange through the trade import, as the
// import window runs it, without brokerage (the recalculation prices the day).
void importTrades(db::Database &db, const QString &exchange, const QString &path)
{
    tradeimport::ImportRequest r;
    r.exchange = exchange;
    r.tradeDate = Scenario::tradeDate();
    r.fileType = tradeimport::FileType::FtpFile;
    r.fileName = path;
    // the codes the window proposes from the exchange's parameters
    const tradeimport::ExchangeDefaults d = tradeimport::exchangeDefaults(db, exchange, r.tradeDate, r.fileType, {});
    r.speedy = d.speedy;
    r.shortNameBasis = d.basis != QLatin1String("Actual Code");
    r.proCode = d.proCode;
    r.brokerCode = d.brokerCode;
    r.memberId = d.memberId;
    r.loginUser = QStringLiteral("OP1");
    tradeimport::ImportRun run(db, {});
    const tradeimport::ImportOutcome out = run.run(r, [](const tradeimport::ImportOutcome &) { return true; });
    if (out.error)
        std::rethrow_exception(out.error);
    if (!out.ok())
        fail(QStringLiteral("trades ") + exchange,
             out.message + QLatin1Char(' ') + out.missingCodes.join(QLatin1Char('|')) + QLatin1Char(' ') + out.notes.join(QLatin1Char('|')));
    if (!out.transferred || out.booked == 0)
        fail(QStringLiteral("trades ") + exchange, QStringLiteral("nothing booked: ") + out.notes.join(QLatin1Char('|')));
}

namespace {

QString money(const Decimal &d) { return d.toFixed(2); }

} // namespace

void runDay(db::Database &db, const Scenario &scenario, const QString &folder, Step from, Step upTo,
            const std::function<void()> &afterEachBill)
{
    const QDir dir(folder);
    auto runs = [&](Step s) { return int(from) <= int(s) && int(s) <= int(upTo); };
    try {
        if (runs(Step::Masters)) {
            scenario.writeMasters(db);
            scenario.writeDayFiles(folder);
        }
        if (runs(Step::Prices)) {
            importPrices(db, market::PriceFormat::CsvFut, QStringLiteral("NSE"), dir.filePath(Scenario::fileName(QStringLiteral("nse-fut-prices"))));
        importPrices(db, market::PriceFormat::CsvOpt, QStringLiteral("NSE"), dir.filePath(Scenario::fileName(QStringLiteral("nse-opt-prices"))));
        importPrices(db, market::PriceFormat::Mcx, QStringLiteral("MCX"), dir.filePath(Scenario::fileName(QStringLiteral("mcx-prices"))));
        }
        if (runs(Step::Trades)) {
            importTrades(db, QStringLiteral("NSE"), dir.filePath(Scenario::fileName(QStringLiteral("nse-trades"))));
            importTrades(db, QStringLiteral("MCX"), dir.filePath(Scenario::fileName(QStringLiteral("mcx-trades"))));
        }
        for (const QString &exchange : Scenario::exchanges()) {
            if (!runs(Step::Brokerage))
                break;
            charges::RecalcRequest r;
            r.exchange = exchange;
            r.from = r.to = Scenario::tradeDate();
            r.workTables = true;
            r.user = QStringLiteral("OP1");
            charges::PrepareRecalcWorkTables(db);
            const charges::RecalcResult result = charges::BrokerageRecal(db, r);
            for (const charges::PassResult &pass : result.passes)
                if (!pass.notDefined.isEmpty())
                    fail(QStringLiteral("brokerage ") + exchange, QStringLiteral("brokerage not defined for %1 rows").arg(pass.notDefined.rows.size()));
        }
        // the futures' daily bills, the expiring futures' bills, the options' bills
        const QList<QPair<QString, QString>> bills = {
            {QStringLiteral("NSE"), charges::kDlyMtm}, {QStringLiteral("NSE"), charges::kOptDly},
            {QStringLiteral("MCX"), charges::kDlyMtm}, {QStringLiteral("MCX"), charges::kDlyExp}};
        for (const auto &[exchange, billType] : bills) {
            if (!runs(Step::Bills))
                break;
            billing::BillRunRequest r;
            r.billType = billType;
            r.exchange = exchange;
            r.tradeDate = Scenario::tradeDate();
            r.postingDate = Scenario::postingDate();
            r.previousDay = Scenario::previousDay();
            r.user = QStringLiteral("OP1");
            r.loginId = QStringLiteral("op1");
            r.machine = QStringLiteral("10.0.0.7");
            r.appVersion = QStringLiteral("1.0.0");
            const billing::DayQuestions q = billing::CheckDay(db, r);
            if (q.refRateMissing || !q.clientsWithoutBrokerage.isEmpty())
                fail(QStringLiteral("bills %1 %2").arg(exchange, billType), QStringLiteral("the day is not ready to bill"));
            const billing::DayOutcome out = billing::PostDay(db, r);
            if (out.status != billing::DayOutcome::Status::Posted)
                fail(QStringLiteral("bills %1 %2").arg(exchange, billType), out.message);
            if (afterEachBill)
                afterEachBill();
        }
        if (runs(Step::Margins)) {
            margin::ImportRequest r;
            r.exchange = QStringLiteral("NSE");
            r.tradeDate = Scenario::tradeDate();
            r.path = dir.filePath(Scenario::fileName(QStringLiteral("nse-margins")));
            r.box = QStringLiteral("Text3");
            r.proCode = QStringLiteral("PRO01");
            const margin::ImportOutcome in = margin::importMarginFile(db, margin::MarginReader::NseMg13, r);
            if (in.kind != margin::ImportOutcome::Kind::Imported || in.count != scenario.nseMargins().size())
                fail(QStringLiteral("margins"), in.text);
            margin::MarginPostingRequest post;
            post.basics = {QStringLiteral("NSE"), Scenario::tradeDate(), Scenario::previousDay(), Scenario::tradeDate(),
                           QStringLiteral("EMARG"), QStringLiteral("OP1")};
            margin::applyMarginPosting(db, margin::planMarginPosting(db, post));
        }
    } catch (const Refusal &e) {
        fail(QStringLiteral("refused"), e.text());
    }
}

QStringList billLines(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, CLIENTID, BILLNO, GROSSAMT, BROK, NSETAX, STAMP, TAX1, CGST, SGST, IGST, NETAMT "
                                          "FROM {CUBILL} ORDER BY EXCHANGE, CLIENTID, BILLNO"));
    while (q.next()) {
        QStringList row{q.text(0), q.text(1), q.text(2)};
        for (int i = 3; i < 12; ++i)
            row << money(q.decimal(i));
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

QStringList ledgerLines(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT PARTY_CD, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                          "GROUP BY PARTY_CD ORDER BY PARTY_CD"));
    while (q.next()) {
        const Decimal dr = q.decimal(2), cr = q.decimal(3);
        out << QStringLiteral("ledger %1 lines %2 Dr %3 Cr %4 balance %5")
                   .arg(q.text(0), q.text(1), money(dr), money(cr), money(dr - cr));
    }
    db::Query s = db.query(QStringLiteral("SELECT CLIENTCODE, EXCHANGE, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)), "
                                          "SUM(COALESCE(BROK, 0)) FROM {CUSTOCKTRN} GROUP BY CLIENTCODE, EXCHANGE ORDER BY CLIENTCODE, EXCHANGE"));
    while (s.next())
        out << QStringLiteral("positions %1 %2 lines %3 Dr %4 Cr %5 brokerage %6")
                   .arg(s.text(0), s.text(1), s.text(2), money(s.decimal(3)), money(s.decimal(4)), money(s.decimal(5)));
    return out;
}

QStringList trialBalance(db::Database &db)
{
    QStringList out;
    Decimal dr, cr;
    for (const char *table : {"PARTYTRN", "CUSTOCKTRN"}) {
        db::Query q = db.query(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {%1}").arg(QLatin1String(table)));
        q.next();
        out << QStringLiteral("%1 Dr %2 Cr %3").arg(QLatin1String(table), money(q.decimal(0)), money(q.decimal(1)));
        dr += q.decimal(0);
        cr += q.decimal(1);
    }
    out << QStringLiteral("total Dr %1 Cr %2 difference %3").arg(money(dr), money(cr), money(dr - cr));
    return out;
}

} // namespace kovra::e2e
