#pragma once

#include "SameDayRace.h"
#include "TestDb.h"

#include "common/DayLock.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "penalties/PenaltyFile.h"

#include <QFile>

#include <functional>

using namespace kovra;
using namespace kovra::penalties;

namespace penaltytest {

inline Decimal dec(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// An NSE company in Maharashtra (27) with GST at 9 + 9 (18 across states,
// 9 UTT): A1 of the head office in 27, B2 of Uttar Pradesh (09), U3 of a
// Chandigarh branch (04, a union territory), the penalty control account and
// the GST heads the postings need.
struct PenaltyCompany {
    test::TestDb t;
    static inline const QDate tradeDate{2025, 1, 3};
    static inline const QDate postingDate{2025, 1, 10};

    PenaltyCompany()
    {
        auto &d = t.db();
        d.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, SHORTCONTROLCD, STAXCD, NSETRDID, DEF_STCODE) "
                              "VALUES ('NSE', ?, ?, 'SHORTPEN', 'STAX', '90001', '27')"),
               {QDate(2024, 4, 1), QDate(2025, 3, 31)});
        d.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OP1')"));
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('HO', 'Head office', '27')"));
        d.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('CH', 'Chandigarh', '04')"));
        d.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, STATEID, NAME, UT) VALUES ('04', '04', 'Chandigarh', 'Y')"));
        client("A1", "27", "HO", "SA1");
        client("B2", "09", "HO", "SB2");
        client("U3", "04", "CH", "SU3");
        for (const char *account : {"SHORTPEN", "CGST-27", "SGST-27", "IGST-27", "CGST-04", "UTT-04"})
            d.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                   {QString::fromLatin1(account), QString::fromLatin1(account)});
        for (const auto &[type, rate] : {std::pair{"CGST", "9"}, {"SGST", "9"}, {"IGST", "18"}, {"UTT", "9"}})
            d.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, ?)"),
                   {QString::fromLatin1(type), QDate(2024, 4, 1), QDate(2025, 3, 31), QVariant::fromValue(dec(rate))});
    }
    void client(const char *code, const char *state, const char *branch, const char *shortCode)
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, GSTSTATECODE, BRANCHIND) VALUES (?, ?, ?, ?)"),
                {QString::fromLatin1(code), QString(QStringLiteral("Client ") + QLatin1String(code)), QString::fromLatin1(state),
                 QString::fromLatin1(branch)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES (?, 'NSE', ?)"),
                {QString::fromLatin1(code), QString::fromLatin1(shortCode)});
    }
    QString file(const QString &name, const QString &text) const
    {
        const QString path = t.folder() + QLatin1Char('/') + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(text.toLatin1());
        return path;
    }
    static QString fixture() { return qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/penalties/nse_shortfall_penalty.csv"); }
    static PenaltyFileRequest request(const QString &path = fixture())
    {
        PenaltyFileRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = tradeDate;
        r.postingDate = postingDate;
        r.fileName = path;
        r.user = QStringLiteral("op1");
        r.machine = QStringLiteral("10.0.0.7");
        return r;
    }
    // The penalty lines of the ledger and the penalty rows, as text, in a fixed order.
    QStringList ledger()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT PARTY_CD, DEBIT, CREDIT, ETAX_CLIENT, BILLNO, GSTBILLNO, CBILLNO, NARR "
                                              "FROM {PARTYTRN} ORDER BY CONTROLNO, PARTYTRN_ID"));
        while (q.next())
            out << QStringLiteral("%1 Dr %2 Cr %3 | %4 %5 %6 %7 | %8")
                       .arg(q.text(0), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2), q.text(3), q.text(4), q.text(5), q.text(6),
                            q.text(7));
        db::Query p = t->query(QStringLiteral("SELECT CODE, SHORTFAL_AMT, PENALTY_AMT, FILETYPE FROM {PENALTY_TB} ORDER BY CODE, FILETYPE"));
        while (p.next())
            out << QStringLiteral("PENALTY_TB %1 %2 %3 %4").arg(p.text(0), p.isNull(1) ? QStringLiteral("-") : p.decimal(1).toFixed(2),
                                                                p.decimal(2).toFixed(2), p.text(3));
        return out;
    }
    // Debits less credits of each control number: every bill balances.
    QStringList unbalanced()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT CONTROLNO, SUM(DEBIT) - SUM(CREDIT) FROM {PARTYTRN} GROUP BY CONTROLNO"));
        while (q.next())
            if (!q.decimal(1).isZero())
                out << q.text(0);
        return out;
    }
};

inline QString refusalOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QString();
}

// Runs `run` while another operator, OP2, posts the day's penalty file again
// and holds the day (the child "repostPenaltyFile", its lines stamped
// 10-01-2025 11:00:00). OP2's posting ends once `run` waits for the day (on
// SQLite for the company's write lock), however long `run` takes to come
// to it. Gives what `run` was refused.
inline QString whileOp2Reposts(PenaltyCompany &c, const std::function<void()> &run)
{
    test::HoldingOperator op2(c.t, QStringLiteral("repostPenaltyFile"));
    if (!op2.holds())
        qFatal("OP2 did not hold the day: %s", qPrintable(op2.output()));
    const test::HoldingOperator *holder = &op2;
    const ScopedDayWaitWatch waits([holder](const QString &waiting) {
        if (!waiting.isEmpty())
            holder->letGo();
    });
    const QString refused = refusalOf(run);
    if (!op2.ended())
        qFatal("OP2's posting did not end well: %s", qPrintable(op2.output()));
    return refused;
}

} // namespace penaltytest
