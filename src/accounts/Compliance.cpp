/*
 * Builds a daily table that sets each client's margin against its funds, reports from that table,
 * and keeps the numbered interest periods. calculateCompliance clears a range of PCRTABLE, inserts
 * one row per exchange, client and day found in CUMARGIN, and then fills the balances by updates.
 * complianceReport reads those stored rows and computes nothing but the shortfall, so a range has
 * to be calculated before it can be reported. Both build their filters with rangeCondition, which
 * keeps the deleted, inserted, updated and reported rows to the same selection. The interest cycle
 * functions work on INTCYCLE alone, except that ledger postings in PARTYTRN block a deletion.
 */
#include "accounts/Compliance.h"

#include "accounts/ClientLedger.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/Settings.h"
#include "db/Dialect.h"

namespace kovra::accounts {

namespace {

using db::Database;

// Stops at the first problem and names the box to correct. A null date counts as invalid, an
// inverted range is charged to the To box, and a range of a single day passes.
void checkRange(const QDate &from, const QDate &to)
{
    if (!from.isValid())
        throw Refusal(QStringLiteral("Enter a valid From date (dd-mm-yyyy)."), QStringLiteral("Text1"));
    if (!to.isValid())
        throw Refusal(QStringLiteral("Enter a valid To date (dd-mm-yyyy)."), QStringLiteral("Text2"));
    if (to < from)
        throw Refusal(QStringLiteral("Invalid Date Range!"), QStringLiteral("Text2"));
}

// The range's rows, of one exchange (not "ALL") and of the listed clients.
QString rangeCondition(const ComplianceArgs &a, const QString &alias, const QString &dateColumn, const QString &codeColumn,
                       const QString &dp, QVariantList &binds)
{
    // The date placeholder stands twice, so the first day and the last are bound separately and
    // both belong to the range. Values are appended to binds in the order of their placeholders,
    // which means a new condition must add its text and its value at the same point.
    QString s = QStringLiteral("%1%2 >= %3 AND %1%2 <= %3").arg(alias, dateColumn, dp);
    binds << a.from << a.to;
    if (a.exchange.compare(QLatin1String("ALL"), Qt::CaseInsensitive) != 0) {
        s += QStringLiteral(" AND %1EXCHANGE = ?").arg(alias);
        binds << a.exchange;
    }
    // An empty list adds no condition and so selects every client. Three codes give "IN (?, ?, ?)"
    // with three values bound.
    if (!a.clients.isEmpty()) {
        QStringList marks;
        for (const QString &c : a.clients) {
            marks << QStringLiteral("?");
            binds << c;
        }
        s += QStringLiteral(" AND %1%2 IN (%3)").arg(alias, codeColumn, marks.join(QStringLiteral(", ")));
    }
    return s;
}

// The setting may be kept under the company's prefix or under its name; either one being on is
// enough.
bool initialMarginCompany(const QString &compPrefix, const QString &companyName)
{
    return Settings::flag(QStringLiteral("ComplianceInitialMargin"), compPrefix)
           || Settings::flag(QStringLiteral("ComplianceInitialMargin"), companyName);
}

} // namespace

QStringList complianceClients(Database &db, const QString &text)
{
    QStringList out;
    if (text.trimmed().isEmpty())
        return out;
    // A piece left empty by a doubled or trailing comma is refused, so "A1,,B2" and "A1," both
    // fail, while " a1, b2" gives A1 and B2. Blank text has already returned an empty list, which
    // the range filter reads as every client.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString code = piece.trimmed().toUpper();
        if (code.isEmpty())
            throw Refusal(QStringLiteral("The client list has an empty code."), QStringLiteral("Text3"));
        if (!ClientExists(db, code))
            throw Refusal(QStringLiteral("Invalid Client Code: %1").arg(code), QStringLiteral("Text3"), QStringLiteral("Validate"),
                          Messages::Icon::Warning);
        out << code;
    }
    return out;
}

int calculateCompliance(Database &db, const ComplianceArgs &a, const QString &compPrefix, const QString &companyName)
{
    checkRange(a.from, a.to);
    if (a.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the exchange."), QStringLiteral("Combo1"));
    const QString dp = db.dialect().dateParam();
    QString link;
    // The link is resolved before the transaction begins, so a missing capital-market database
    // refuses the run while the old rows are still in place.
    if (a.includeCapital) {
        link = equityLink(db);
        if (link.isEmpty())
            throw Refusal(QStringLiteral("The capital-market segment's database is not configured."), QStringLiteral("Check1"));
    }
    // This choice affects NSE rows only. MCX, USE and BSE take MARGIN in either case, and a row of
    // another exchange gets a margin of 0.
    const QString nseMargin = initialMarginCompany(compPrefix, companyName) ? QStringLiteral("m.INITMARGIN") : QStringLiteral("m.MARGIN");

    db::Transaction tx(db);
    // The rows have no key: a second calculation waits for this one, and
    // then deletes what it wrote before writing the range again.
    LockCompany(db, DayRun::Compliance, a.user);
    {
        QVariantList binds;
        // PCRTABLE is filtered by the same days, exchange and clients as the insert below. A
        // narrower delete would leave old rows beside the new ones and double the report's sums.
        const QString where = rangeCondition(a, QString(), QStringLiteral("TRADE_DATE"), QStringLiteral("CODE"), dp, binds);
        db.exec(QStringLiteral("DELETE FROM {PCRTABLE} WHERE ") + where, binds);
    }
    int rows = 0;
    {
        QVariantList binds;
        // DISTINCT reduces several imported margin rows of one client and day to one output row,
        // and the subquery then picks which of them supplies the margin. With an MG13 row of SLNO
        // 5 and another file's row of SLNO 9, the MG13 row wins because file type sorts before
        // SLNO.
        const QString where = rangeCondition(a, QStringLiteral("c."), QStringLiteral("WDATE"), QStringLiteral("CLIENTCD"), dp, binds);
        // The margin of the client's MG13 row (the latest imported when there are several; any file's when none is MG13).
        rows = db.exec(QStringLiteral("INSERT INTO {PCRTABLE} (EXCHANGE, CODE, TRADE_DATE, FINBAL, MARGIN) "
                                      "SELECT d.EXCHANGE, d.CLIENTCD, d.WDATE, 0, COALESCE((SELECT CASE m.EXCHANGE WHEN 'NSE' THEN %1 "
                                      "WHEN 'MCX' THEN m.MARGIN WHEN 'USE' THEN m.MARGIN WHEN 'BSE' THEN m.MARGIN ELSE 0 END "
                                      "FROM {CUMARGIN} m WHERE m.WDATE = d.WDATE AND m.EXCHANGE = d.EXCHANGE AND m.CLIENTCD = d.CLIENTCD "
                                      "ORDER BY CASE WHEN m.FILETYPE = 'MG13' THEN 0 ELSE 1 END, m.SLNO DESC LIMIT 1), 0) "
                                      "FROM (SELECT DISTINCT c.EXCHANGE, c.CLIENTCD, c.WDATE FROM {CUMARGIN} c "
                                      "WHERE c.CLIENTCD IS NOT NULL AND %2) d")
                           .arg(nseMargin, where),
                       binds);
    }
    {
        QVariantList binds;
        // FINBAL adds up all ledger rows to the end of the trade date, with no lower limit. The
        // COALESCE on BILLNO keeps rows without a bill number, which a plain <> would drop.
        // SEC_VAL multiplies the net deposited quantity by the latest price up to that day and by
        // the percentage: 100 in, 40 out, price 50 and VARIANCE 80 give 60 * 50 * 80 / 100 = 2400.
        // A missing VARIANCE counts as 100, and a scrip with no price yet adds nothing.
        const QString where = rangeCondition(a, QStringLiteral("p."), QStringLiteral("TRADE_DATE"), QStringLiteral("CODE"), dp, binds);
        db.exec(QStringLiteral("UPDATE {PCRTABLE} AS p SET FINBAL = COALESCE((SELECT SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) "
                               "FROM {PARTYTRN} t WHERE t.PARTY_CD = p.CODE AND t.EXCHANGE = p.EXCHANGE AND t.WDATE <= p.TRADE_DATE "
                               "AND UPPER(COALESCE(t.BILLNO, ' ')) <> 'CDSMARG'), 0), "
                               "SEC_VAL = COALESCE((SELECT SUM((COALESCE(d.DQTYCREDIT, 0) - COALESCE(d.DQTYDEBIT, 0)) * pr.CLOSPRICE "
                               "* COALESCE(s.VARIANCE, 100) / 100) FROM {SECURITYDEPOSIT} d "
                               "JOIN {SHAREMST} s ON s.SH_CODE = d.SCRIPCD "
                               "JOIN {SECURITYVALUEPRICE} pr ON pr.SCRIPCD = d.SCRIPCD AND pr.VALUEDATE = "
                               "(SELECT MAX(x.VALUEDATE) FROM {SECURITYVALUEPRICE} x WHERE x.SCRIPCD = d.SCRIPCD "
                               "AND x.VALUEDATE <= p.TRADE_DATE) "
                               "WHERE d.CLIENTCD = p.CODE AND d.TRXDATE <= p.TRADE_DATE), 0) WHERE ")
                    + where,
                binds);
        // CMFINBAL is written only here, since the insert does not name the column. The linked
        // ledger is summed without an exchange condition, so a client's rows on several exchanges
        // for one day carry the same capital-market balance.
        if (!link.isEmpty()) {
            QVariantList b2;
            const QString w2 = rangeCondition(a, QStringLiteral("p."), QStringLiteral("TRADE_DATE"), QStringLiteral("CODE"), dp, b2);
            db.exec(QStringLiteral("UPDATE {PCRTABLE} AS p SET CMFINBAL = COALESCE((SELECT SUM(COALESCE(t.CREDIT, 0) - "
                                   "COALESCE(t.DEBIT, 0)) FROM {PARTYTRN@%1} t WHERE t.PARTY_CD = p.CODE AND t.WDATE <= p.TRADE_DATE), 0) "
                                   "WHERE ")
                        .arg(link)
                        + w2,
                    b2);
        }
    }
    tx.commit();
    // The count comes from the insert; the updates only fill in rows already counted.
    return rows;
}

QList<ComplianceLine> complianceReport(Database &db, const ComplianceArgs &a, ComplianceLayout layout)
{
    checkRange(a.from, a.to);
    const QString dp = db.dialect().dateParam();
    QVariantList binds;
    const QString where = rangeCondition(a, QStringLiteral("p."), QStringLiteral("TRADE_DATE"), QStringLiteral("CODE"), dp, binds);
    QString sql;
    // The three queries return the same eight columns in the same positions, with NULL where a
    // layout has no value, so one loop reads them all. The grouped layouts add up daily balances:
    // a client with 100 on each of three days shows 300 per client, not 100.
    switch (layout) {
    case ComplianceLayout::PerClient:
        sql = QStringLiteral("SELECT p.CODE, m.PAR_NAME, NULL, SUM(p.CMFINBAL), SUM(p.FINBAL), SUM(p.MARGIN), SUM(p.SEC_VAL), "
                             "COUNT(p.CMFINBAL) FROM {PCRTABLE} p JOIN {CUPARTYMST} m ON m.PAR_CODE = p.CODE WHERE %1 "
                             "GROUP BY p.CODE, m.PAR_NAME ORDER BY p.CODE, m.PAR_NAME");
        break;
    case ComplianceLayout::PerDay:
        sql = QStringLiteral("SELECT NULL, NULL, p.TRADE_DATE, SUM(p.CMFINBAL), SUM(p.FINBAL), SUM(p.MARGIN), SUM(p.SEC_VAL), "
                             "COUNT(p.CMFINBAL) FROM {PCRTABLE} p JOIN {CUPARTYMST} m ON m.PAR_CODE = p.CODE WHERE %1 "
                             "GROUP BY p.TRADE_DATE ORDER BY p.TRADE_DATE");
        break;
    case ComplianceLayout::Detail:
        sql = QStringLiteral("SELECT p.CODE, m.PAR_NAME, p.TRADE_DATE, p.CMFINBAL, p.FINBAL, p.MARGIN, p.SEC_VAL, "
                             "CASE WHEN p.CMFINBAL IS NULL THEN 0 ELSE 1 END FROM {PCRTABLE} p "
                             "JOIN {CUPARTYMST} m ON m.PAR_CODE = p.CODE WHERE %1 ORDER BY p.CODE, p.TRADE_DATE, p.EXCHANGE");
        break;
    }
    QList<ComplianceLine> out;
    auto q = db.query(sql.arg(where), binds);
    while (q.next()) {
        ComplianceLine l;
        l.code = q.text(0);
        l.name = q.text(1);
        l.day = q.date(2);
        l.cmFinBal = q.decimal(3);
        l.finBal = q.decimal(4);
        l.margin = q.decimal(5);
        l.secVal = q.decimal(6);
        // The eighth column counts the rows that hold a CMFINBAL, which tells a stored balance of
        // zero from one that was not calculated.
        l.hasCmFinBal = q.integer(7) > 0;
        // A negative result means the funds do not cover the margin. A balance of 1000, securities
        // of 500 and a margin of 2000 give -500; a capital-market balance of 700, when asked for,
        // turns that into 200.
        l.shortfall = l.finBal + l.secVal - l.margin + (a.includeCapital ? l.cmFinBal : Decimal(0));
        out << l;
    }
    if (out.isEmpty())
        throw Refusal(QStringLiteral("Data is not calculated for this date"));
    return out;
}

// --- interest cycles ------------------------------------------------------------------------

QList<InterestCycle> interestCycles(Database &db)
{
    QList<InterestCycle> out;
    // Cycle numbers are text, so they are cast to sort by value; as text, "10000" would come below
    // "9999".
    auto q = db.query(QStringLiteral("SELECT CYCLENO, PERIODFROM, PERIODTO FROM {INTCYCLE} ORDER BY CAST(CYCLENO AS INTEGER) DESC"));
    while (q.next())
        out.append({q.text(0), q.date(1), q.date(2)});
    return out;
}

QString createInterestCycle(Database &db, const QDate &from, const QDate &to)
{
    auto refuse = [](const QString &text, const char *field) {
        return Refusal(text, QString::fromLatin1(field), QString(), Messages::Icon::None);
    };
    if (!from.isValid())
        throw refuse(QStringLiteral("Enter the first day of the cycle (dd-mm-yyyy)."), "Text1");
    if (!to.isValid())
        throw refuse(QStringLiteral("Enter the last day of the cycle (dd-mm-yyyy)."), "Text2");
    if (to < from)
        throw refuse(QStringLiteral("The cycle ends before it begins."), "Text2");
    const QString dp = db.dialect().dateParam();
    // The cycles held and read inside the add: another operator's cycle of
    // the same days added a moment ago refuses this one, and two cycles never
    // take one number.
    const QString covering = QStringLiteral("SELECT 1 FROM {INTCYCLE} WHERE PERIODFROM <= %1 AND PERIODTO >= %1").arg(dp);
    // A clashing cycle either contains the new first day, contains the new last day, or lies
    // wholly inside the new period. The covering query tests the first two and this one the third:
    // against a cycle of 1 to 10 April, 5 to 15 April fails the first test and 25 March to 15
    // April fails this one.
    const QString enclosed = QStringLiteral("SELECT CYCLENO FROM {INTCYCLE} WHERE PERIODFROM >= %1 AND PERIODTO <= %1 ORDER BY CYCLENO").arg(dp);
    // as committed before the hold: a cycle found only under it was added meanwhile
    const bool before = db.exists(covering, {from, from}) || db.exists(covering, {to, to}) || db.exists(enclosed, {from, to});
    db::Transaction tx(db);
    const QString who = HoldMaster(db, QStringLiteral("INTCYCLE"), {});
    for (const QDate &d : {from, to})
        if (db.exists(covering, {d, d}))
            throw refuse(SavedMeanwhileText(QStringLiteral("This cycle is already created."), before, who), d == from ? "Text1" : "Text2");
    {
        auto q = db.query(enclosed, {from, to});
        if (q.next())
            throw refuse(SavedMeanwhileText(QStringLiteral("The period encloses the interest cycle %1.").arg(q.text(0)), before, who), "Text1");
    }
    // On an empty table MAX is NULL, which converts to 0, so the first cycle becomes "0001". After
    // "0012" comes "0013", and after "9999" the padding simply has no effect and "10000" follows.
    // Deleting the highest cycle frees its number for the next one.
    const qint64 last = db.scalar(QStringLiteral("SELECT MAX(CAST(CYCLENO AS INTEGER)) FROM {INTCYCLE}")).toLongLong();
    const QString number = QString::number(last + 1).rightJustified(4, QLatin1Char('0'));
    db.exec(QStringLiteral("INSERT INTO {INTCYCLE} (CYCLENO, PERIODFROM, PERIODTO) VALUES (?, ?, ?)"), {number, from, to});
    tx.commit();
    return number;
}

void deleteInterestCycle(Database &db, const QString &number)
{
    if (number.isEmpty())
        throw Refusal(QStringLiteral("No Interest Cycle Selected."), QString(), QString(), Messages::Icon::None);
    if (!db.exists(QStringLiteral("SELECT 1 FROM {INTCYCLE} WHERE CYCLENO = ?"), {number}))
        throw Refusal(QStringLiteral("Interest Cycle %1 does not exist.").arg(number), QString(), QString(), Messages::Icon::None);
    // Interest postings are recognised by a bill number that starts with "PEN/" and the cycle
    // number. The 4 is the length of "PEN/", so cycle "0007" compares the first 8 characters with
    // "PEN/0007" and whatever follows is ignored.
    if (db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE SUBSTR(BILLNO, 1, %1) = ?").arg(number.size() + 4),
                  {QString(QStringLiteral("PEN/") + number)}))
        throw Refusal(QStringLiteral("Interest Cycle Can Not Deleted Because Some Posting Found."), QString(), QString(),
                      Messages::Icon::None);
    db.exec(QStringLiteral("DELETE FROM {INTCYCLE} WHERE CYCLENO = ?"), {number});
}

} // namespace kovra::accounts
