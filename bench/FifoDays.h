/*
 * Prepares the input of a two-day FIFO run and the request that starts it. The loader writes
 * closing prices, clients and trades in one transaction, then refreshes the statistics of those
 * three tables. Nothing is random: contract, quantity, price and time all follow from the client
 * and trade indexes. The request and the trades share the same day constants and exchange, so the
 * run's period covers exactly the days loaded.
 */
#pragma once
// The two days' trades the FIFO benchmarks match: `clients` clients of
// `perClient` trades each over two futures and a call, half on each day, as
// an import leaves them, with the clients and the closing prices; committed
// and measured.
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "fifo/FifoRun.h"

#include <QDate>
#include <QStringList>

namespace kovra::bench {

inline const QDate kFifoDay1(2025, 6, 16), kFifoDay2(2025, 6, 17), kFifoExpiry(2025, 6, 26);

// Proceed with "FIFO-2" over the two days, as the benchmarks run it.
inline fifo::ProceedRequest fifoTwoDaysRequest()
{
    // The period is passed as text, day first: 16-06-2025 to 17-06-2025.
    fifo::ProceedRequest r;
    r.exchange = QStringLiteral("NSE");
    r.mode = fifo::FifoMode::DayThenPeriod;
    r.fromText = kFifoDay1.toString(QStringLiteral("dd-MM-yyyy"));
    r.toText = kFifoDay2.toString(QStringLiteral("dd-MM-yyyy"));
    r.user = QStringLiteral("BENCH");
    return r;
}

inline void loadFifoDays(db::Database &db, int clients, int perClient)
{
    const QStringList contracts = {QStringLiteral("USDINR25JUNFUT"), QStringLiteral("EURINR25JUNFUT"), QStringLiteral("USDINR25JUN86CE")};
    db::Transaction tx(db);
    // Prices are dated three days before kFifoDay1, on Friday 13 June. The "CE" ending marks the
    // call, which gets strike 86; futures get strike 0 and type FX. The trades below apply the
    // same test, so both sides agree on the contract.
    for (const QString &c : contracts)
        db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                               "VALUES (?, 'NSE', ?, ?, ?, 85.5)"),
                {kFifoDay1.addDays(-3), c, c.endsWith(QLatin1String("CE")) ? 86 : 0,
                 c.endsWith(QLatin1String("CE")) ? QStringLiteral("CE") : QStringLiteral("FX")});
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND")});
        for (int c = 0; c < clients; ++c) {
            parties.beginRow(c + 1);
            parties.text(QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0')));
            parties.text(QStringLiteral("Client number %1").arg(c));
            parties.text(QStringLiteral("B%1").arg(c % 12));
        }
        parties.finish();
    }
    {
        db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                            {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADENO"), QStringLiteral("ORDERNO"), QStringLiteral("TRADE_DATE"),
                             QStringLiteral("TRADE_TIME"), QStringLiteral("TRADESTATUS"), QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"),
                             QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                             QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("MULTIPLIER"), QStringLiteral("TRN_QTY"),
                             QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"), QStringLiteral("USERID"), QStringLiteral("ORGCLIENTID")});
        // Takes one number per trade in a single request. The cast comes before the
        // multiplication, so a large product does not overflow int. `line` counts from 1 across
        // all clients, hence the - 1 below: the first trade gets `first` itself.
        const qint64 first = db.nextSequenceSpan(qint64(clients) * perClient).first;
        qint64 line = 0;
        for (int c = 0; c < clients; ++c) {
            const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
            for (int t = 0; t < perClient; ++t) {
                // Contracts rotate with the trade and start one further for each client: client 1
                // begins with EURINR.
                const QString &k = contracts[(c + t) % contracts.size()];
                const bool option = k.endsWith(QLatin1String("CE"));
                // t / 3 holds for three trades, so each contract gets the same quantity once per
                // round. Client 0 trades +1000, -2000, -3000, +4000, then -1000; client 1 starts
                // one step on, at -2000. The mixed signs and sizes give the matching partly closed
                // lots.
                const int qty = ((t / 3 + c) % 3 ? -1 : 1) * 1000 * (1 + (c + t / 3) % 4);
                trades.beginRow(++line);
                trades.integer(first + line - 1);
                trades.integer(900000 + line);
                trades.text(QStringLiteral("1300000000%1").arg(line));
                // With an odd `perClient` the extra trade falls on the second day: of 5 trades, 2
                // are on the first day and 3 on the second.
                trades.date(t < perClient / 2 ? kFifoDay1 : kFifoDay2);
                // Times do not rise with the load order: for client 0, trade 6 is at 15:06:00 and
                // trade 7 at 09:07:00.
                trades.text(QStringLiteral("%1:%2:%3").arg(9 + t % 7, 2, 10, QLatin1Char('0')).arg(t % 60, 2, 10, QLatin1Char('0')).arg(c % 60, 2, 10, QLatin1Char('0')));
                trades.text(QStringLiteral("11"));
                trades.text(code);
                trades.text(QStringLiteral("NSE"));
                // Relies on each contract name starting with a six-letter symbol.
                trades.text(k.left(6));
                trades.text(option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR"));
                trades.number(Decimal(option ? 86 : 0));
                trades.text(option ? QStringLiteral("CE") : QStringLiteral("FX"));
                trades.date(kFifoExpiry);
                trades.text(k);
                trades.number(Decimal(1));
                trades.number(Decimal(qty));
                // Prices climb in steps of 0.0025 over nine trades, from 85.25 to 85.27; the net
                // price stays 0.01 above, whatever the sign of the quantity.
                trades.number(Decimal::fromString(QStringLiteral("85.25")) + Decimal(t % 9) / Decimal(400));
                trades.number(Decimal::fromString(QStringLiteral("85.26")) + Decimal(t % 9) / Decimal(400));
                trades.text(QStringLiteral("U%1").arg(c % 30));
                trades.text(QString(QStringLiteral("ORG") + code));
            }
        }
        trades.finish();
    }
    // Committed first, so the statistics are taken over the stored rows.
    tx.commit();
    for (const char *t : {"CUTRNMAST", "CUPARTYMST", "CUDAILYPRICE"})
        db.refreshStatistics(QString::fromLatin1(t));
}

} // namespace kovra::bench
