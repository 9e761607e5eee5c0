/*
 * Writes the rows that scheme brokerage is computed from, starts the computation and reads the
 * trades back as text. A test first adds clients, schemes, rates and trades, then calls run(),
 * then compares state(). The writers and the reader work on the database held by the base company,
 * so the order of calls matters.
 */
#pragma once

#include "BrokerageFixture.h"

#include "brokerage/SchemeBrokerage.h"

namespace kovra::test {

// A brokerage company with writers of the scheme rows.
struct SchemeCompany : BrokerageCompany {
    SchemeCompany()
    {
        contract(QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("USDINR"));
    }

    // A client introduced on 01-01-2025 and on `scheme` for all of 2025.
    void schemeClient(const QString &code, const QString &scheme)
    {
        // A client already on file is kept, so a second call can put the same client on another
        // scheme.
        if (!t->exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code}))
            client(code);
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTERNET_INTRODATE_FO = ? WHERE PAR_CODE = ?"), {QDate(2025, 1, 1), code});
        t->exec(QStringLiteral("INSERT INTO {SCHEMEMST} (CLIENTCD, SCHEME, DATEFR, DATETO) VALUES (?, ?, ?, ?)"),
                {code, scheme, QDate(2025, 1, 1), QDate(2025, 12, 31)});
    }

    // An aggregate filled in member order: {"ZZZZZZ", "LOT", "25"} sets client, scheme and fixed
    // amount and leaves the rest at these defaults.
    struct Rate {
        QString client = QStringLiteral("ZZZZZZ");
        QString scheme = QStringLiteral("LOT");
        const char *fixed = "0";
        const char *fut = nullptr;
        const char *opt = nullptr;
        QString category = QStringLiteral("Lower");
        QString calcType = QStringLiteral("Value");
    };
    void rate(const Rate &r)
    {
        t->exec(QStringLiteral("INSERT INTO {FIXBROKMAST} (BROKTYPE, CLIENTCD, DATEFR, DATETO, FIXAMT, FIXPER, FIXPEROPT, CATG, CALC_TYPE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {r.scheme, r.client, QDate(2025, 1, 1), QDate(2050, 12, 31), dec(r.fixed), dec(r.fut), dec(r.opt), r.category,
                 r.calcType});
    }
    void terminalCharge(const QString &ctcl, const char *amount)
    {
        t->exec(QStringLiteral("INSERT INTO {CALL_TRADE_MST} (EXCHANGE, CTCLID, SLBFROM, SLBTO, AMT) VALUES ('NSE', ?, ?, ?, ?)"),
                {ctcl, QDate(2000, 1, 1), QDate(2050, 12, 31), dec(amount)});
    }

    // Both ends of the range are day(16), so one day is computed; without an argument the client
    // is passed empty.
    brokerage::SchemeResult run(const QString &client = QString())
    {
        return brokerage::SchemeBrokerageRun(db(), {QStringLiteral("NSE"), day(16), day(16), client, QStringLiteral("ADMIN")});
    }
    // Every trade's brokerage, recalculated flag and remark, by serial.
    QStringList state()
    {
        // The serials are gathered first, and the block ends the query before col() and text()
        // read each trade.
        QList<qint64> serials;
        {
            auto q = t->query(QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} ORDER BY TRN_SLNO"));
            while (q.next())
                serials.append(q.value(0).toLongLong());
        }
        QStringList out;
        for (const qint64 s : serials) {
            // Trimming drops the blanks left by an empty flag or remark, giving "50 Y" for a trade
            // without a remark.
            out << QStringLiteral("%1 %2 %3").arg(col(s, QStringLiteral("TRN_BROK")), text(s, QStringLiteral("BROKRECAL")),
                                                  text(s, QStringLiteral("REMARK")))
                       .trimmed();
        }
        return out;
    }
};

} // namespace kovra::test
