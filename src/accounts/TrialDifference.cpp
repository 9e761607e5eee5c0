#include "accounts/TrialDifference.h"

#include "accounts/VoucherBasics.h"
#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "schema/AuditTables.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace kovra::accounts {

namespace {

using db::Database;

// The bills concerned: daily MTM and expiry bills, by the first six
// characters of their number.
const QString kBillFilter = QStringLiteral("SUBSTR(BILLNO, 1, 6) IN ('DLYMTM', 'DLYEXP')");

// The swap reads and changes bills; whoever may edit the trial balance may mend it.
const QString kRightMenu = QStringLiteral("Trial Balance");

struct BillKey {
    QDate date;
    QString billNo, client;
    friend bool operator<(const BillKey &a, const BillKey &b)
    {
        return std::tie(a.date, a.billNo, a.client) < std::tie(b.date, b.billNo, b.client);
    }
};

// The net (credit - debit, an empty amount 0) of each client's bill, either
// side, without the bills that net to 0. `table` is PARTYTRN or CUSTOCKTRN;
// `code` its client column. `one` narrows to one bill.
QMap<BillKey, Decimal> billNets(Database &db, const QString &table, const QString &code, const SameSideBill *one = nullptr)
{
    QString sql = QStringLiteral("SELECT WDATE, BILLNO, %2, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {%1} WHERE ")
                      .arg(table, code)
                  + kBillFilter;
    QVariantList binds;
    if (one) {
        sql += QStringLiteral(" AND WDATE = ? AND BILLNO = ? AND %1 = ?").arg(code);
        binds = {one->date, one->billNo, one->client};
    }
    sql += QStringLiteral(" GROUP BY WDATE, BILLNO, %1").arg(code);
    QMap<BillKey, Decimal> nets;
    for (auto q = db.query(sql, binds); q.next();) {
        // Amounts are kept to four places: a sum read back as a double is exact to them.
        const Decimal net = q.decimal(3).roundHalfAway(4);
        if (!net.isZero())
            nets.insert(BillKey{q.date(0), q.text(1), q.text(2)}, net);
    }
    return nets;
}

QList<SameSideBill> pairUp(const QMap<BillKey, Decimal> &ledger, const QMap<BillKey, Decimal> &detail)
{
    QList<SameSideBill> out;
    for (auto it = ledger.cbegin(); it != ledger.cend(); ++it) {
        const auto d = detail.constFind(it.key());
        if (d == detail.cend() || d.value() != it.value())
            continue;
        const Decimal net = it.value();
        out.append({it.key().date, it.key().billNo, it.key().client, net.sign() < 0 ? net.abs() : Decimal(),
                    net.sign() > 0 ? net : Decimal()});
    }
    return out;
}

// The bill as it stands now, when it still stands as shown.
bool standsAsShown(Database &db, const SameSideBill &b)
{
    const auto found = pairUp(billNets(db, QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD"), &b),
                              billNets(db, QStringLiteral("CUSTOCKTRN"), QStringLiteral("CLIENTCODE"), &b));
    return found.size() == 1 && found.first() == b;
}

// Each bill day's lock, every exchange the bills' detail rows are of, in one
// order so that two runs never wait for each other in a ring.
void lockBillDays(Database &db, const QString &user, const QList<SameSideBill> &bills)
{
    QSet<QPair<QString, QDate>> days;
    for (const SameSideBill &b : bills) {
        auto q = db.query(QStringLiteral("SELECT DISTINCT COALESCE(EXCHANGE, '') FROM {CUSTOCKTRN} "
                                         "WHERE WDATE = ? AND BILLNO = ? AND CLIENTCODE = ?"),
                          {b.date, b.billNo, b.client});
        while (q.next())
            days.insert({q.text(0), b.date});
    }
    QList<QPair<QString, QDate>> ordered(days.begin(), days.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return std::tie(a.second, a.first) < std::tie(b.second, b.first);
    });
    for (const auto &[exchange, day] : ordered)
        LockDay(db, DayRun::Bills, exchange, day, user);
}

} // namespace

QStringList codesMissing(Database &db, const QString &exchange, MissingIn where)
{
    const QString absent = where == MissingIn::ClientMaster
                               ? QStringLiteral("NOT EXISTS (SELECT 1 FROM {CUPARTYMST} M WHERE M.PAR_CODE = T.PARTY_CD)")
                               : QStringLiteral("NOT EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} F WHERE F.PARTY_CD = T.PARTY_CD "
                                                "AND F.EXCHANGE = T.EXCHANGE)");
    QStringList codes;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT T.PARTY_CD FROM {PARTYTRN} T WHERE T.EXCHANGE = ? AND ") + absent
                               + QStringLiteral(" ORDER BY T.PARTY_CD"),
                           {exchange});
         q.next();)
        codes << q.text(0);
    return codes;
}

QList<SameSideBill> sameSideBills(Database &db)
{
    return pairUp(billNets(db, QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD")),
                  billNets(db, QStringLiteral("CUSTOCKTRN"), QStringLiteral("CLIENTCODE")));
}

bool maySwapBillSides(Database &db, const QString &user) { return menuEditRight(db, kRightMenu, user); }

namespace {

void requireSwapRight(Database &db, const QString &user)
{
    if (!maySwapBillSides(db, user))
        throw Refusal(QStringLiteral("You have no right to edit the Trial Balance: the bills' detail rows are left as they are."),
                      QStringLiteral("Command3"), QStringLiteral("Validate"));
}

} // namespace

QList<SameSideBill> planBillSwap(Database &db, const QString &user)
{
    requireSwapRight(db, user);
    return sameSideBills(db);
}

BillSwapResult swapBillSides(Database &db, const QString &user, const QList<SameSideBill> &shown)
{
    requireSwapRight(db, user);
    if (shown.isEmpty())
        throw Refusal(QStringLiteral("No bill is shown: nothing to swap."), QStringLiteral("Command3"), QStringLiteral("Validate"));

    BillSwapResult r;
    db::Transaction tx(db);
    lockBillDays(db, user, shown);
    for (const SameSideBill &b : shown) {
        // Another operator may have mended or reposted the bill since it was shown.
        if (!standsAsShown(db, b)) {
            ++r.unchanged;
            continue;
        }
        r.rows += db.exec(QStringLiteral("UPDATE {CUSTOCKTRN} SET DEBIT = CREDIT, CREDIT = DEBIT "
                                         "WHERE WDATE = ? AND CLIENTCODE = ? AND BILLNO = ?"),
                          {b.date, b.client, b.billNo});
        ++r.bills;
        schema::writeActivityLog(db, QStringLiteral("TRIAL_DIFFERENCE_SWAP"),
                                 QStringLiteral("%1 %2 %3: detail rows of %4 %5 moved to the %6 side")
                                     .arg(DateText::format(b.date), b.billNo, b.client,
                                          b.debit.isZero() ? QStringLiteral("credit") : QStringLiteral("debit"),
                                          (b.debit.isZero() ? b.credit : b.debit).toFixed(2),
                                          b.debit.isZero() ? QStringLiteral("debit") : QStringLiteral("credit")));
    }
    tx.commit();
    return r;
}

QString billSwapDone(const BillSwapResult &r)
{
    QString text = QStringLiteral("Updation Completed.....\n%1 bill(s): %2 detail row(s) changed sides").arg(r.bills).arg(r.rows);
    if (r.unchanged > 0)
        text += QStringLiteral("; %1 bill(s) left as they were: changed since they were shown").arg(r.unchanged);
    return text;
}

} // namespace kovra::accounts
