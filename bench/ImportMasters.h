#pragma once
// The masters of a company an NSE trade file of the benches is imported
// into: the exchanges' parameters of member 90871 (broker BRK01, pro PRO01),
// the ADMIN user, `clients` clients C00000… with the broker and the pro, the
// futures contracts of `symbols` at `expiries`, and each client's brokerage
// settings (charged). The caller holds the transaction. Also the request
// that imports such a company's file.
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "masters/ContractName.h"
#include "tradeimport/ImportRun.h"

#include <QDate>
#include <QLocale>
#include <QTime>
#include <QStringList>

namespace kovra::bench {

inline void setUpImportMasters(db::Database &db, int clients, const QStringList &symbols, const QList<QDate> &expiries)
{
    for (const char *x : {"NSE", "BSE", "MCX", "USE"})
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE) "
                               "VALUES (?, 'BRK01', 'PRO01', '90871', 'Y', '27')"),
                {QString::fromLatin1(x)});
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
    const auto code = [](int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); };
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("GSTSTATECODE")});
        for (int i = 0; i < clients; ++i) {
            parties.beginRow(i);
            parties.text(code(i));
            parties.text(QStringLiteral("Client %1").arg(i));
            parties.text(QStringLiteral("27"));
        }
        for (const char *c : {"BRK01", "PRO01"}) {
            parties.beginRow(0);
            parties.text(QString::fromLatin1(c));
            parties.text(QString::fromLatin1(c));
            parties.null();
        }
        parties.finish();
    }
    for (const QString &s : symbols)
        for (const QDate &e : expiries)
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                                   "COMULTIPLIER) VALUES ('NSE', 'FUTCUR', ?, ?, ?, ?, ?)"),
                    {s, e, masters::contractName(QStringLiteral("FUTCUR"), s, e), s == QLatin1String("JPYINR") ? 100000 : 1000,
                     QVariant::fromValue(Decimal::fromString(s == QLatin1String("JPYINR") ? u"0.01" : u"1"))});
    db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD")});
    for (int i = 0; i < clients; ++i) {
        fixes.beginRow(i);
        fixes.text(code(i));
        fixes.text(QStringLiteral("NSE"));
        fixes.text(QStringLiteral("Charge"));
    }
    fixes.finish();
}

// The FTP trade file's line layout of the benches' day (15 Dec 2026, member 90871).
inline const QString kFtpTradeLayout =
    QStringLiteral("%1,11,%2,FUTCUR,%3,0,XX,,,,%4,1,%5,%6,%7,2,%8,90871,OPEN,15 Dec 2026 %9,15 Dec 2026 %9,%10,,15 Dec 2026 %9,%11\n");

// Trade i of the benches' day in `layout`: ten in a thousand are the firm's
// own trades, the rest carry one of `clients` client codes.
inline QByteArray tradeLine(const QString &layout, int i, int clients, int terminals, const QStringList &symbols, const QList<QDate> &expiries)
{
    const QString client = i % 100 == 7 ? QStringLiteral("90871") : QStringLiteral("C%1").arg(i % clients, 5, 10, QLatin1Char('0'));
    const QString time = QTime(9, 0).addSecs(i % 25000).toString(QStringLiteral("HH:mm:ss"));
    return layout.arg(i + 1)
        .arg(symbols[i % symbols.size()], QLocale::c().toString(expiries[(i / 7) % expiries.size()], QStringLiteral("dd MMM yyyy")))
        .arg(1 + i % terminals)
        .arg(i % 2 ? 1 : 2)
        .arg(1 + i % 20)
        .arg(QStringLiteral("83.%1").arg(1000 + i % 8999))
        .arg(client, time)
        .arg(Q_INT64_C(1000000000000000) + i)
        .arg(i % 3 ? QStringLiteral("111122223333%1").arg(i % 10) : QString())
        .toLatin1();
}

// The speedy, quiet import of a trade file of member 90871 (broker BRK01, pro
// PRO01) by ADMIN.
inline tradeimport::ImportRequest importRequest(const QString &exchange, const QDate &day, tradeimport::FileType type, const QString &file)
{
    tradeimport::ImportRequest r;
    r.exchange = exchange;
    r.tradeDate = day;
    r.fileType = type;
    r.fileName = file;
    r.speedy = true;
    r.proCode = QStringLiteral("PRO01");
    r.brokerCode = QStringLiteral("BRK01");
    r.memberId = QStringLiteral("90871");
    r.loginUser = QStringLiteral("ADMIN");
    r.quiet = true;
    return r;
}

} // namespace kovra::bench
