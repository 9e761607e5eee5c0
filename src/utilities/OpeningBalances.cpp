/*
 * Replaces the ledger's opening-balance rows with rows built from the accounts' settings, in two
 * steps with a question between them. planOpeningBalances counts the rows that would go and reads
 * the settings. Its plan feeds the question and then applyOpeningBalances, which goes ahead only
 * while the settings still equal the plan. The counts it returns end up in the closing message.
 */
#include "utilities/OpeningBalances.h"

#include "common/OpeningBalance.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"

namespace kovra::utilities {

namespace openingbalances_detail {

// Shared by the count and the delete, so both pick rows by the same rule. The rows written below,
// "Op.Balance" with type "O", match it too, so a second run replaces those of the first.
const QString kOpeningRows = QStringLiteral("FROM {PARTYTRN} WHERE UPPER(NARR) = 'OP.BALANCE' AND TRN_TYPE = 'O'");

// The ORDER BY matters: the plan and the later re-read are compared position by position, so a
// different order alone would count as a change.
QList<AccountOpening> settings(db::Database &db)
{
    QList<AccountOpening> out;
    for (auto q = db.query(QStringLiteral("SELECT PARTY_CD, EXCHANGE, OPBAL FROM {CUPARTYMST_FIXES} "
                                          "WHERE PARTY_CD IS NOT NULL ORDER BY PARTY_CD, EXCHANGE"));
         q.next();)
        out << AccountOpening{q.text(0), q.text(1), q.decimal(2)};
    return out;
}

} // namespace openingbalances_detail
using namespace openingbalances_detail;

OpeningPlan planOpeningBalances(db::Database &db, const QDate &finYrFrom)
{
    if (!finYrFrom.isValid())
        throw Refusal(QStringLiteral("The financial year is not known"));
    OpeningPlan p;
    p.finYrFrom = finYrFrom;
    p.existing = db.scalar(QStringLiteral("SELECT COUNT(*) ") + kOpeningRows).toLongLong();
    p.accounts = settings(db);
    return p;
}

QString openingQuestion(const OpeningPlan &p)
{
    // The date is the day before the year begins: a year from 1 April 2015 gives 31 March 2015.
    return QStringLiteral("Replace the %1 opening balances of the ledger with %2 from the accounts' settings, dated %3?")
        .arg(p.existing)
        .arg(p.accounts.size())
        .arg(DateText::format(p.finYrFrom.addDays(-1)));
}

OpeningResult applyOpeningBalances(db::Database &db, const OpeningPlan &p)
{
    OpeningResult r;
    db::Transaction t(db);
    // Compared inside the transaction and before the delete, so a refusal leaves the ledger's rows
    // in place.
    if (settings(db) != p.accounts)
        throw Refusal(QStringLiteral("The accounts' opening balances changed meanwhile: run it again."));
    r.removed = db.exec(QStringLiteral("DELETE ") + kOpeningRows);
    // Without settings rows no numbers are drawn; the delete above still stands and no row is
    // written.
    const QList<qint64> controls = p.accounts.isEmpty() ? QList<qint64>() : db.nextSequences(p.accounts.size());
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("NARR"), QStringLiteral("DEBIT"),
                       QStringLiteral("CREDIT"), QStringLiteral("TRN_TYPE"), QStringLiteral("VALUE_DATE"),
                       QStringLiteral("CONTROLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("BILLNO"), QStringLiteral("SEGMENT")});
    for (int i = 0; i < p.accounts.size(); ++i) {
        const AccountOpening &a = p.accounts[i];
        const OpeningEntry e = openingEntry(a.exchange, a.amount, p.finYrFrom);
        // Rows are numbered from 1, and the values must follow in the order of the column list
        // above.
        load.beginRow(i + 1);
        load.text(a.account);
        load.date(e.date);
        load.text(u"Op.Balance");
        load.number(e.debit);
        load.number(e.credit);
        load.text(u"O");
        load.date(e.date);
        load.integer(controls.value(i));
        load.text(a.exchange);
        load.text(e.billNo);
        load.text(e.segment);
    }
    r.written = load.finish();
    t.commit();
    return r;
}

QString openingDone(const OpeningPlan &p, const OpeningResult &r)
{
    return QStringLiteral("Balance Updated Successfully!\n%1 opening balances written, dated %2; %3 rows replaced.")
        .arg(r.written)
        .arg(DateText::format(p.finYrFrom.addDays(-1)))
        .arg(r.removed);
}

} // namespace kovra::utilities
