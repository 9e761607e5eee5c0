/*
 * Fills a database with a currency futures company and its generated trades. The company step
 * writes tax rates, branches, states and clients through SQL and two bulk loads, and leaves the
 * commit to its caller. The day generator upgrades the schema, opens the transaction, runs that
 * step, adds closing prices and reference rates, then bulk loads the trades and commits everything
 * together. The two steps are tied by the client code format, which both build for themselves, and
 * the trade rows are tied to the column list by position alone.
 */
#pragma once

// The company a generated billing day is billed in and the generated futures
// days, without the benchmark library: the bill run benchmarks bill them, and
// the billing tests post such a day too.
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QRandomGenerator>
#include <QStringList>

namespace kovra::bench {

// A Friday, the Monday after it and the Tuesday. No weekday lies between the first two, so a
// position dated kBillPrevious comes straight before kBillDay.
inline const QDate kBillPrevious(2025, 6, 13);
inline const QDate kBillDay(2025, 6, 16);
inline const QDate kBillPosting(2025, 6, 17);

// The exchange's parameters, GST, branches and states, the charge rates in
// `rateColumn` of TAXMASTER (transaction, stamp, SEBI fee), the day's
// reference rate and `clients` clients K000000... with their fixes. Inside
// the caller's transaction.
inline void setUpBillingCompany(db::Database &db, int clients, const char *rateColumn, const char *trxnRate, const char *stampRate)
{
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP1', 0)"));
    // The bound dates fill FINYRFROM, FINYRTO and NEWSTAXDATE in that order; the three days above
    // fall inside this financial year.
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, MTMDAYS, STAXPER, NEWSTAXDATE, STAXCD, NSETAXCD, "
                           "STAMPDUTYCONTROL, TAX1CONTROL, STAXSTAMP_CONTROL, STAX_TAX1, BROKACCOUNT, COMBROKCODE, DEF_STCODE, "
                           "COMCMID, COMCLGBANK, STAMPDUTYNARR, TAX1NARR) VALUES ('NSE', ?, ?, 1, 0, ?, 'STAX', 'TRXN', 'STAMPDT', "
                           "'SEBIFEE', 'STXSTAMP', 'STXSEBI', 'BROK', 'BROK2', '27', 'CM01', 'CLGBANK', 'Stamp Duty', 'SEBI Fee')"),
            {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1)});
    // Two halves of 9 add up to the 18 of IGST below: on a taxable 1000, CGST and SGST give 90 +
    // 90, IGST 180.
    for (const char *type : {"CGST", "SGST", "UTT"})
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, 9)"),
                {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'IGST', ?, ?, 18)"),
            {QDate(2017, 7, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES ('NSE', 'TRXNTAX', 'Y'), ('NSE', 'STAMP', 'N'), "
                           "('NSE', 'TAX1', 'Y')"));
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('B27', '27'), ('B29', '29')"));
    db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, UT) VALUES ('MH', '27', 'N'), ('KA', '29', 'N')"));
    // A column name cannot be a bound value, so `rateColumn` is spliced into the statement text
    // and must name a real TAXMASTER column. The rates stay text, so no binary rounding touches
    // them here.
    for (const auto &r : {std::pair{"TRXNTAX", trxnRate}, std::pair{"STAMP", stampRate}, std::pair{"TAX1", "0.0001"}})
        db.exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, %1) "
                               "VALUES ('NSE', ?, 'ZZZZZZ', 'CLIENT', ?, ?, ?)")
                    .arg(QLatin1String(rateColumn)),
                {QString::fromLatin1(r.first), QDate(2000, 1, 1), QDate(2050, 12, 31), QString::fromLatin1(r.second)});
    // Covers kBillDay alone; generateFuturesDays adds the later days itself.
    db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.45)"), {kBillDay});
    db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"),
                                                            QStringLiteral("BRANCHIND"), QStringLiteral("GSTSTATECODE")});
    db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"),
                                                                 QStringLiteral("BROKERAGEMETHOD"), QStringLiteral("STAXMETHOD")});
    for (int c = 0; c < clients; ++c) {
        // Zero-padded to six digits, so client 42 is K000042. generateFuturesDays repeats this
        // format to name its clients; change both together, or the trades point at clients that do
        // not exist.
        const QString code = QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0'));
        parties.beginRow(c);
        parties.text(code);
        parties.text(QString(QStringLiteral("Client ") + code));
        // Clients 0, 3, 6 and so on sit in branch B29 of state 29, while the next line gives every
        // client state 27. The data thus holds clients whose branch state matches their own and
        // clients whose does not.
        parties.text(c % 3 ? QStringLiteral("B27") : QStringLiteral("B29"));
        parties.text(QStringLiteral("27"));
        fixes.beginRow(c);
        fixes.text(code);
        fixes.text(QStringLiteral("NSE"));
        // One client in ten, starting with K000000, gets "Pay" instead of "Charge".
        fixes.text(c % 10 == 0 ? QStringLiteral("Pay") : QStringLiteral("Charge"));
        fixes.text(QStringLiteral("Charge"));
    }
    // Both loads were filled side by side; each is finished here, before the caller goes on to its
    // own rows and the commit.
    parties.finish();
    fixes.finish();
}

// The trade columns the benchmarks load, in this order.
inline QStringList billTradeColumns()
{
    // The `row` lambda in generateFuturesDays writes its values by position, so a column added or
    // moved here needs the same change there.
    return {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"),
            QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"),
            QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK"), QStringLiteral("TRADESTATUS"),
            QStringLiteral("MULTIPLIER"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("TRADENO"),
            QStringLiteral("BROKRECAL"), QStringLiteral("UNIT"), QStringLiteral("BOOKTYPE"), QStringLiteral("USERID")};
}

// The futures days of the daily bill benchmarks, Monday on: every client
// carries a June position from the Friday before, and `trades` trades fall at
// random over three contracts and the clients, day after day.
inline void generateFuturesDays(db::Database &db, int clients, int trades, int days)
{
    // Runs ahead of the transaction, since the inserts below need their tables to be there.
    schema::upgrade(db);
    db::Transaction tx(db);
    setUpBillingCompany(db, clients, "FUTPER", "0.0035", "0.0002");
    // These three lists are parallel: one index picks contract, expiry and symbol. The random draw
    // of 3 and the tests for index 2 below rely on their length and order.
    const QStringList contracts{QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                QStringLiteral("FUTCUREURINR26JUN2025")};
    const QList<QDate> expiries{QDate(2025, 6, 26), QDate(2025, 7, 29), QDate(2025, 6, 26)};
    const QStringList symbols{QStringLiteral("USDINR"), QStringLiteral("USDINR"), QStringLiteral("EURINR")};
    // Days are consecutive calendar days, weekends included: d = 5 is Saturday 21 June, and d = 10
    // is the expiry of the June contracts. Closing prices rise by 0.01 a day, so contract 1 on d =
    // 2 closes at 83.5 + 0.3 + 0.02 = 83.82.
    for (int d = 0; d < days; ++d) {
        for (int i = 0; i < contracts.size(); ++i)
            db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, ?)"),
                    {kBillDay.addDays(d), contracts.at(i), QStringLiteral("%1").arg((i == 2 ? 90.1 : 83.5 + i * 0.3) + d * 0.01)});
        // Day 0 is skipped because setUpBillingCompany has already inserted its rate.
        if (d > 0)
            db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.45)"), {kBillDay.addDays(d)});
    }
    // The fixed seed yields the same number sequence on each run. An added or removed draw shifts
    // all the later ones and so changes the generated trades.
    QRandomGenerator rnd(20250616);
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"), billTradeColumns());
    // Writes one row in the order of billTradeColumns. `n` serves as both row number and trade
    // number, and `price` fills the trade price and the net price alike.
    auto row = [&](qint64 n, const QString &client, const QDate &date, int contract, qint64 qty, const Decimal &price,
                   const Decimal &brok, const QString &status) {
        load.beginRow(n);
        load.text(client);
        load.date(date);
        load.text(QStringLiteral("NSE"));
        load.text(QStringLiteral("FUTCUR"));
        load.text(symbols.at(contract));
        load.date(expiries.at(contract));
        load.text(contracts.at(contract));
        load.number(Decimal(qty));
        load.number(price);
        load.number(price);
        load.number(brok);
        load.text(status);
        load.number(Decimal(1000));
        load.number(Decimal());
        load.text(QStringLiteral("FX"));
        load.integer(n);
        load.text(QStringLiteral("Y"));
        // Converted before dividing: as integers, 5 / 1000 would give 0.
        load.number(Decimal(qty) / Decimal(1000));
        load.text(QStringLiteral("RL"));
        load.text(QStringLiteral("U1"));
    };
    // Quantities run from -3 to 3 by client, so client 3, 10 or 17 gets a row of quantity 0.
    for (int c = 0; c < clients; ++c)
        row(c + 1, QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0')), kBillPrevious, 0, (c % 7) - 3, Decimal::fromString(u"83.4"),
            Decimal(), QStringLiteral("CF"));
    // Trades are dealt to the days in turn by i % days, so `days` must be at least 1 whenever
    // there are trades. Their numbers follow the carried rows: with 100 clients, the first trade
    // is 101.
    for (int i = 0; i < trades; ++i) {
        const int contract = int(rnd.bounded(3));
        const qint64 qty = (rnd.bounded(2) ? 1 : -1) * qint64(1 + rnd.bounded(20));
        // Built from integers to stay decimal: 90.0000 to 90.0399 for the EURINR contract, 83.0000
        // to 83.0399 for the others.
        const Decimal price = Decimal(contract == 2 ? 9000 : 8300) / Decimal(100) + Decimal(int(rnd.bounded(400))) / Decimal(10000);
        row(clients + i + 1, QStringLiteral("K%1").arg(int(rnd.bounded(clients)), 6, 10, QLatin1Char('0')), kBillDay.addDays(i % days),
            contract, qty, price, Decimal(int(rnd.bounded(500))) / Decimal(100), QStringLiteral("11"));
    }
    load.finish();
    tx.commit();
}

// One such day, the day billed.
inline void generateFuturesDay(db::Database &db, int clients, int trades) { generateFuturesDays(db, clients, trades, 1); }

} // namespace kovra::bench
