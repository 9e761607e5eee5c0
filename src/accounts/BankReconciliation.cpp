/*
 * Reconciles a bank account's ledger lines in PARTYTRN with the bank, through each line's
 * realisation date REALDATE and, for the statement comparison, the bank's own rows in BANKDATA. An
 * entry listed by showReconciliation comes back inside a RealDateChange to saveRealisationDates,
 * the one function here that writes to the database; the dates it stores then decide what
 * bankStatement and statementReconciliation count as cleared. The helpers in bankrecon build SQL
 * from text pieces and a separate bind list, so binds must be added in the order their
 * placeholders stand in the text. The report and CSV functions take the finished results and query
 * nothing, so figures and lists must be computed first.
 */
#include "accounts/BankReconciliation.h"

#include "accounts/Balances.h"
#include "accounts/VoucherBasics.h"
#include "common/DataLocks.h"
#include "common/InputRules.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "report/Report.h"
#include "core/DocumentFile.h"

#include <QDir>

#include <QLocale>

namespace kovra::accounts {

using db::Database;

namespace bankrecon {

// Compared as a whole narration by notOpening(), while the balances find opening rows with LIKE
// 'Op.Bal%' and ledgerSection with the prefix "Op."; this text satisfies all three tests.
const QString kOpeningNarration = QStringLiteral("Op.Balance");
// The menu entry whose edit right decides who may change realisation dates; the right is looked up
// by this text.
const QString kMenuCaption = QStringLiteral("Bank Reconciliation");

// Case does not matter, but an empty text is not "All": it leads to a filter on an empty EXCHANGE.
bool allExchanges(const QString &exchange) { return exchange.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0; }

// Keeps the amount a Decimal inside the QVariant, for SQL binds and report cells alike, with no
// detour through floating point.
QVariant money(const Decimal &d) { return QVariant::fromValue(d); }

// " AND EXCHANGE = ?" when one exchange is chosen.
QString exchangeCondition(const QString &exchange, QVariantList &binds)
{
    // With no condition there must be no bind either, so both are skipped together.
    if (allExchanges(exchange))
        return {};
    // The bind goes to the end of the list, so the returned text has to follow every placeholder
    // already bound and come before those bound later.
    binds << exchange;
    return QStringLiteral(" AND t.EXCHANGE = ?");
}

// The NULL test is needed because NULL <> 'Op.Balance' is not true in SQL, which would drop
// entries without a narration. Its one placeholder takes kOpeningNarration, which the caller
// binds.
QString notOpening() { return QStringLiteral(" AND (t.NARR IS NULL OR t.NARR <> ?)"); }

// Lists one side of the account, chosen by amountColumn ("DEBIT" or "CREDIT"). The column name
// becomes part of the SQL text and cannot be bound, so it must be a name fixed in the code.
QList<ReconEntry> readEntries(Database &db, const ReconCriteria &c, const char *amountColumn)
{
    const QString dp = db.dialect().dateParam();
    const QString amount = QStringLiteral("COALESCE(t.%1, 0)").arg(QString::fromLatin1(amountColumn));
    // The chosen column serves both the period and the sort order. On the realisation basis an
    // entry without a REALDATE fails the period comparison, so adding unrealisedOnly there leaves
    // an empty list.
    const QString dateColumn = c.realisationBasis ? QStringLiteral("t.REALDATE") : QStringLiteral("t.WDATE");
    // Follows the text below: account, opening narration, then the two ends of the period, both
    // inclusive. The optional conditions add their binds behind these in the order they are
    // appended.
    QVariantList binds{c.accountCode, kOpeningNarration, c.from, c.to};
    QString sql = QStringLiteral("SELECT t.PARTYTRN_ID, t.WDATE, t.NARR, t.SETTNO, t.CHQNO, t.EXCHANGE, %1 AS AMOUNT, t.REALDATE "
                                 "FROM {PARTYTRN} t WHERE t.PARTY_CD = ? AND %1 <> 0")
                      .arg(amount) +
                  notOpening() + QStringLiteral(" AND %1 >= %2 AND %1 <= %2").arg(dateColumn, dp);
    sql += exchangeCondition(c.exchange, binds);
    if (!c.chequeNo.isEmpty()) {
        sql += QStringLiteral(" AND t.CHQNO = ?");
        binds << c.chequeNo;
    }
    // Zero means no amount filter. The sign is dropped, so a typed -500 finds entries of 500 on
    // either side.
    if (!c.amount.isZero()) {
        sql += QStringLiteral(" AND %1 = ?").arg(amount);
        binds << money(c.amount.abs());
    }
    if (c.unrealisedOnly)
        sql += QStringLiteral(" AND t.REALDATE IS NULL");
    // The row number settles the order of entries with the same date, so repeated listings agree.
    sql += QStringLiteral(" ORDER BY %1, t.PARTYTRN_ID").arg(dateColumn);
    QList<ReconEntry> out;
    auto q = db.query(sql, binds);
    while (q.next()) {
        ReconEntry e;
        e.id = q.integer(0);
        e.wdate = q.date(1);
        e.narr = q.text(2);
        e.settNo = q.text(3);
        e.chqNo = q.text(4);
        e.exchange = q.text(5);
        e.amount = q.decimal(6);
        // Kept as it was read, since saveRealisationDates later compares it with the stored date
        // to notice a change by someone else.
        e.realDate = q.date(7);
        out << e;
    }
    return out;
}

Decimal sumAmounts(const QList<ReconEntry> &rows)
{
    Decimal total;
    for (const auto &r : rows)
        total = total + r.amount;
    return total;
}

// Sums the net of the account's lines that meet `where`, giving 0 when there are none. `where`
// must begin with " AND" and have its own %1 markers filled already, because arg() here fills only
// the SELECT part; the first bind must be the account code.
Decimal balance(Database &db, const QString &where, QVariantList binds)
{
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM {PARTYTRN} t WHERE t.PARTY_CD = ?").arg(netOf(QStringLiteral("t"))) +
                      where,
                  binds));
}

// Names an entry in the refusal messages by date, narration, cheque number if it has one, and
// amount, so that the operator can find it in the lists.
QString describe(const ReconEntry &e)
{
    QString text = DateText::format(e.wdate) + QLatin1Char(' ') + e.narr;
    if (!e.chqNo.isEmpty())
        text += QStringLiteral(" Chq ") + e.chqNo;
    return text + QLatin1Char(' ') + plainAmount(e.amount);
}

bool userMayEdit(Database &db, const QString &user) { return menuEditRight(db, kMenuCaption, user); }

// Checks three dates: the entry's own, the realisation date being replaced and the new one. One
// locked date is enough, so a date can neither be taken out of a locked day nor put into one.
// Dates that are not set are skipped.
bool touchesLockedDate(Database &db, const QString &user, const RealDateChange &c)
{
    QDate lock;
    for (const QDate &d : {c.shown.wdate, c.shown.realDate, c.wanted})
        if (d.isValid() && IsVoucherLocked(db, c.shown.exchange, d, user, lock))
            return true;
    return false;
}

// Entries whose realisation date is no longer the one shown (or which are gone).
QStringList changedSinceShown(Database &db, const QList<RealDateChange> &changes)
{
    QStringList names;
    for (const auto &c : changes) {
        auto q = db.query(QStringLiteral("SELECT REALDATE FROM {PARTYTRN} WHERE PARTYTRN_ID = ?"), {c.shown.id});
        if (!q.next() || q.date(0) != c.shown.realDate)
            names << describe(c.shown);
    }
    return names;
}

// Shared by the check before the transaction and the guarded updates inside it, so both ways of
// noticing a conflict read the same to the operator.
Refusal changedByAnother(const QStringList &names)
{
    return Refusal(QStringLiteral("Another operator changed these entries after they were shown; nothing was saved. "
                                  "Show the lists again:\n") +
                   names.join(QLatin1Char('\n')));
}

// One side's entries of the account (its amount column not 0) that meet
// `dateCondition`, whose binds follow the opening's; `notOpening` leaves out
// the opening entries, whose narration it tests.
QList<BankStatementEntry> sideEntries(Database &db, const QString &account, const QString &exchange, const char *amountColumn,
                                      const QString &notOpening, const QVariantList &openingBinds, const QString &dateCondition,
                                      const QVariantList &dateBinds)
{
    const QString amount = QStringLiteral("COALESCE(t.%1, 0)").arg(QString::fromLatin1(amountColumn));
    // Account, opening binds, date binds, then the exchange: the same order as the conditions in
    // the text. Moving a condition means moving its binds too.
    QVariantList binds{account};
    binds += openingBinds;
    binds += dateBinds;
    QString sql = QStringLiteral("SELECT t.WDATE, t.NARR, t.CHQNO, %1 FROM {PARTYTRN} t WHERE t.PARTY_CD = ? AND %1 <> 0").arg(amount) +
                  notOpening + dateCondition;
    sql += exchangeCondition(exchange, binds);
    sql += QStringLiteral(" ORDER BY t.WDATE, t.PARTYTRN_ID");
    QList<BankStatementEntry> out;
    auto q = db.query(sql, binds);
    while (q.next())
        out << BankStatementEntry{q.date(0), q.text(1), q.text(2), q.decimal(3)};
    return out;
}

// The entries outstanding on the as-on date: dated on or before it and not
// realised by it (no realisation date, or a later one).
QList<BankStatementEntry> outstandingEntries(Database &db, const QString &account, const QString &exchange, const QDate &asOn,
                                             const char *amountColumn, const QString &notOpening, QVariantList openingBinds)
{
    // The date marker stands twice in the condition, hence the as-on date is bound twice. As on 31
    // March, an entry dated 28 March and realised on 2 April is outstanding; one realised on 31
    // March itself is not.
    const QString dp = db.dialect().dateParam();
    return sideEntries(db, account, exchange, amountColumn, notOpening, openingBinds,
                       QStringLiteral(" AND t.WDATE <= %1 AND (t.REALDATE IS NULL OR t.REALDATE > %1)").arg(dp), {asOn, asOn});
}

// The statement's list of one side: on the posting basis the entries
// outstanding on the as-on date, on the realisation basis those realised by
// it; opening-balance rows never.
QList<BankStatementEntry> statementEntries(Database &db, const BankStatementArgs &a, const char *amountColumn)
{
    if (a.postingBasis)
        return outstandingEntries(db, a.accountCode, a.exchange, a.asOn, amountColumn, notOpening(), {kOpeningNarration});
    // There is no lower limit and no test of WDATE, so entries realised before the statement's
    // from date are listed as well. Entries without a REALDATE drop out, as a comparison with NULL
    // is not true.
    return sideEntries(db, a.accountCode, a.exchange, amountColumn, notOpening(), {kOpeningNarration},
                       QStringLiteral(" AND t.REALDATE <= %1").arg(db.dialect().dateParam()), {a.asOn});
}

Decimal sumOf(const QList<BankStatementEntry> &rows)
{
    Decimal total;
    for (const auto &r : rows)
        total += r.amount;
    return total;
}

} // namespace bankrecon


// The same test that saveRealisationDates makes, so a caller can ask beforehand whether a save
// would be refused for lack of the right.
bool mayEditReconciliation(Database &db, const QString &user) { return bankrecon::userMayEdit(db, user); }

// An account is offered only if its first group level begins with "Bank", its group is exactly
// 'Current Assets' and it has a name; a bank account kept under another group does not appear.
QList<BankAccount> bankAccounts(Database &db)
{
    QList<BankAccount> out;
    auto q = db.query(QStringLiteral("SELECT PAR_CODE, PAR_NAME FROM {CUPARTYMST} WHERE GROUPLEVEL1 LIKE 'Bank%' "
                                     "AND GROUPCODE = 'Current Assets' AND PAR_NAME IS NOT NULL ORDER BY PAR_NAME, PAR_CODE"));
    while (q.next())
        out << BankAccount{q.text(0), q.text(1)};
    return out;
}

// The cheque, amount and unrealised filters narrow the lists and their totals but not the opening
// balance. Opening and totals therefore describe the same set of entries only when those filters
// are off.
Reconciliation showReconciliation(Database &db, const ReconCriteria &c)
{
    Reconciliation r;
    r.debits = bankrecon::readEntries(db, c, "DEBIT");
    r.credits = bankrecon::readEntries(db, c, "CREDIT");
    r.totalDebit = bankrecon::sumAmounts(r.debits);
    r.totalCredit = bankrecon::sumAmounts(r.credits);
    const QString dp = db.dialect().dateParam();
    QVariantList binds{c.accountCode, c.from};
    // On the realisation basis opening rows count whatever their REALDATE, since the balance
    // brought forward needs them even when they carry none. The % after Op.Bal survives arg(),
    // which replaces a % only when a place number follows.
    QString where = c.realisationBasis ? QStringLiteral(" AND (t.REALDATE < %1 OR t.NARR LIKE 'Op.Bal%')").arg(dp)
                                       : QStringLiteral(" AND t.WDATE < %1").arg(dp);
    where += bankrecon::exchangeCondition(c.exchange, binds);
    r.opening = bankrecon::balance(db, where, binds);
    return r;
}

// Turns the typed text into a date, or into no value when it is blank, which callers can tell
// apart from a refusal. Both ends of the year are allowed: for a year from 1 April 2024 to 31
// March 2025, 31 March 2025 passes and 1 April 2025 is refused.
std::optional<QDate> realisationDate(const QString &text, const QDate &yearFrom, const QDate &yearTo)
{
    QString typed = text.trimmed();
    if (!IsValidDate(typed))
        throw Refusal(QStringLiteral("Invalid Date!"));
    if (typed.isEmpty())
        return std::nullopt;
    // parse() is dereferenced without a test, so this relies on the validity check and the empty
    // check above having run first.
    const QDate d = *DateText::parse(typed);
    if (d < yearFrom || d > yearTo)
        throw Refusal(QStringLiteral("Date Must be in Financial Year!"));
    return d;
}

// Saves all the changes or none. The right, the locks and the shown dates are checked before the
// transaction is opened, and the updates check the shown dates once more. Returns the number of
// entries changed.
int saveRealisationDates(Database &db, const QString &user, const QList<RealDateChange> &changes)
{
    if (changes.isEmpty())
        throw Refusal(QStringLiteral("No realisation date was changed."), QString(), QStringLiteral("Message"));
    if (!bankrecon::userMayEdit(db, user))
        throw Refusal(QStringLiteral("You have no right to change realisation dates."));
    // Collected over all changes before refusing, so the operator sees every locked entry at once
    // rather than one per attempt.
    QStringList locked;
    for (const auto &c : changes)
        if (bankrecon::touchesLockedDate(db, user, c))
            locked << bankrecon::describe(c.shown);
    if (!locked.isEmpty())
        throw Refusal(DataLockedMessage + QLatin1Char('\n') + locked.join(QLatin1Char('\n')), QString(), QStringLiteral("Validate"),
                      Messages::Icon::Critical);
    const QStringList stale = bankrecon::changedSinceShown(db, changes);
    if (!stale.isEmpty())
        throw bankrecon::changedByAnother(stale);

    // Each write names the date it replaces, so that a change made between
    // the check above and this transaction is still not written over.
    const QString dp = db.dialect().dateParam();
    QStringList lost;
    {
        db::Transaction tx(db);
        for (const auto &c : changes) {
            const bool wasEmpty = !c.shown.realDate.isValid();
            // The order of the placeholders in the UPDATE: new date, entry, and then, if there was
            // one, the old date.
            QVariantList binds{c.wanted, c.shown.id};
            QString sql = QStringLiteral("UPDATE {PARTYTRN} SET REALDATE = %1 WHERE PARTYTRN_ID = ? AND ").arg(dp);
            // An entry shown without a date needs IS NULL, because REALDATE = NULL matches no row
            // and the update would look like a conflict.
            if (wasEmpty) {
                sql += QStringLiteral("REALDATE IS NULL");
            } else {
                sql += QStringLiteral("REALDATE = %1").arg(dp);
                binds << c.shown.realDate;
            }
            // Anything but one updated row means the entry is gone or its date has moved on. The
            // loop continues so that all such entries are named. An entry listed twice is caught
            // as well: after 5 April became 7 April, a second change still expecting 5 April
            // updates nothing.
            if (db.exec(sql, binds) != 1)
                lost << bankrecon::describe(c.shown);
        }
        if (lost.isEmpty())
            tx.commit();
    }
    // Thrown after the block has closed, so the uncommitted transaction has ended before the
    // message reaches the operator.
    if (!lost.isEmpty())
        throw bankrecon::changedByAnother(lost);
    return int(changes.size());
}

// Puts together the book balance, the two lists and the bank balance, each from its own query. The
// posting or realisation basis changes the lists and their totals only; both balances are computed
// the same way on either.
BankStatement bankStatement(Database &db, const BankStatementArgs &a)
{
    BankStatement s;
    // Each total is the sum of its list: the same rows, the opening row in neither.
    s.deposits = bankrecon::statementEntries(db, a, "DEBIT");
    s.depositTotal = bankrecon::sumOf(s.deposits);
    s.cheques = bankrecon::statementEntries(db, a, "CREDIT");
    s.chequeTotal = bankrecon::sumOf(s.cheques);
    const QString dp = db.dialect().dateParam();
    {
        // The book balance goes by posting date alone and includes the opening rows, realised or
        // not.
        QVariantList binds{a.accountCode, a.asOn};
        const QString where = QStringLiteral(" AND t.WDATE <= %1").arg(dp) + bankrecon::exchangeCondition(a.exchange, binds);
        s.books = bankrecon::balance(db, where, binds);
    }
    // First part of the bank balance: everything realised before the from date, plus the opening
    // rows whatever their date.
    QVariantList p1Binds{a.accountCode, a.from};
    const QString p1 = QStringLiteral(" AND (t.REALDATE < %1 OR t.NARR LIKE 'Op.Bal%')").arg(dp) + bankrecon::exchangeCondition(a.exchange, p1Binds);
    // Second part: what was realised from the from date to the as-on date. The opening narration
    // is left out here because the first part has counted it. With 1 April to 30 June, a
    // realisation on 31 March falls in the first part, 1 April and 30 June in the second, and 1
    // July in neither.
    QVariantList p2Binds{a.accountCode, bankrecon::kOpeningNarration, a.from, a.asOn};
    const QString p2 = bankrecon::notOpening() + QStringLiteral(" AND t.REALDATE >= %1 AND t.REALDATE <= %1").arg(dp) +
                       bankrecon::exchangeCondition(a.exchange, p2Binds);
    s.bank = bankrecon::balance(db, p1, p1Binds) + bankrecon::balance(db, p2, p2Binds);
    return s;
}

std::shared_ptr<report::Report> bankStatementReport(const BankStatementArgs &a, const BankStatement &s)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("BankReconRP");
    l.title = QStringLiteral("Bank Reconciliation Statement");
    // The C locale keeps the month name English on every machine, as in 05-Apr-2024.
    const QLocale c = QLocale::c();
    const QString deposits = QStringLiteral("Less Amount Deposited But Not Credited by Bank");
    const QString cheques = QStringLiteral("ADD Cheques Issued But Not Presented into BANK");
    // The header carries its captions: the text print shows a field's value only.
    const auto header = [&l](const QString &caption, const QString &value) {
        l.setText(caption, caption + QStringLiteral(" : ") + value);
    };
    header(QStringLiteral("Bank Name"), a.bankName);
    header(QStringLiteral("As On Date"), c.toString(a.asOn, QStringLiteral("dd-MMM-yyyy")));
    header(QStringLiteral("Exchange"), a.exchange);
    header(QStringLiteral("Balance as per Our Books"), plainAmount(s.books));
    header(deposits, plainAmount(s.depositTotal));
    header(cheques, plainAmount(s.chequeTotal));
    header(QStringLiteral("Balance as per Bank Statements"), plainAmount(s.bank));
    l.linesPerPage = 60;
    l.columns = {report::textColumn("WDATE", "Date", 10, QStringLiteral("dd-MM-yyyy")),
                 report::textColumn("NARR", "Details", 50),
                 report::textColumn("CHQNO", "Chq. No", 10),
                 report::textColumn("DEBIT", "Deposit Amt", 14, QStringLiteral("0.00"), Align::Right),
                 report::textColumn("CREDIT", "Issued Amt", 14, QStringLiteral("0.00"), Align::Right)};
    // Positions in the column list above: 3 is DEBIT and 4 is CREDIT. Inserting or reordering
    // columns means changing these too.
    l.columns[3].total = true;
    l.columns[4].total = true;
    report::ReportGroup g;
    g.field = QStringLiteral("SECTION");
    g.footer = QStringLiteral("Total");
    l.groups = {g};
    // Totals stay within each section: one is subtracted and the other added, so a sum over both
    // columns' sections would say nothing about the balance.
    l.grandTotal = false;

    report::ReportTable t;
    // Each row below must give its values in this order. SECTION is no printed column; it carries
    // the section's caption and is the field the rows are grouped by.
    t.fields = {QStringLiteral("SECTION"), QStringLiteral("WDATE"), QStringLiteral("NARR"), QStringLiteral("CHQNO"),
                QStringLiteral("DEBIT"), QStringLiteral("CREDIT")};
    // All deposits go in before the cheques, so that each section's rows stand together. The
    // narration is cut to the column's 50 characters, and the amount column of the other side is
    // filled with a default Decimal.
    for (const auto &e : s.deposits)
        t.rows << QVariantList{deposits, e.wdate, e.narr.left(50), QString(), bankrecon::money(e.amount), bankrecon::money(Decimal())};
    for (const auto &e : s.cheques)
        t.rows << QVariantList{cheques, e.wdate, e.narr.left(50), e.chqNo, bankrecon::money(Decimal()), bankrecon::money(e.amount)};
    return std::make_shared<report::Report>(std::move(l), std::move(t));
}

} // namespace kovra::accounts

namespace kovra::accounts {

namespace bankrecon {

const QString kDeposited = QStringLiteral("Chq. Deposited But Not Cleared");
const QString kDebited = QStringLiteral("Debited By Bank Not Credited by us");
const QString kIssued = QStringLiteral("Cheque Issued but not Presented");
const QString kCredited = QStringLiteral("Credited by Bank Not Debited By us");

// Our receipts (A) or payments (C) the bank has not realised by the to date,
// of every exchange; opening entries (a narration beginning "Op.") are no
// deposits or cheques.
StatementReconSection ledgerSection(Database &db, const StatementReconArgs &a, const char *amountColumn)
{
    // The from date plays no part: an old entry still open at the to date belongs in the list,
    // however long before the period it was posted.
    StatementReconSection out;
    for (const BankStatementEntry &e : outstandingEntries(db, a.accountCode, QStringLiteral("All"), a.to, amountColumn,
                                                          QStringLiteral(" AND (t.NARR IS NULL OR NOT %1)")
                                                              .arg(db.dialect().startsWith(QStringLiteral("t.NARR"), QStringLiteral("Op."))),
                                                          {})) {
        out.lines << StatementReconLine{e.wdate, e.narr, e.chqNo, e.amount};
        out.total += e.amount;
    }
    return out;
}

// The bank's rows of the period not yet reconciled (an empty mark is not
// "R": such a row is listed), debits by their value date, credits by their
// booking date; both show the value date.
StatementReconSection bankSection(Database &db, const StatementReconArgs &a, const char *amountColumn, const char *dateColumn)
{
    // The date column is both the period test and the sort key, so a row in which it is NULL is
    // not listed even if its other date lies in the period.
    const QString dp = db.dialect().dateParam();
    const QString amount = QString::fromLatin1(amountColumn);
    auto q = db.query(QStringLiteral("SELECT VALUEDATE, NARR, REFNO, %1 FROM {BANKDATA} WHERE BANKCODE = ? AND %2 >= %3 "
                                     "AND %2 <= %3 AND %1 IS NOT NULL AND %1 <> 0 AND COALESCE(RECO_FLAG, ' ') <> 'R' "
                                     "ORDER BY %2, BANKDATA_ID")
                          .arg(amount, QString::fromLatin1(dateColumn), dp),
                      {a.accountCode, a.from, a.to});
    StatementReconSection out;
    while (q.next()) {
        out.lines << StatementReconLine{q.date(0), q.text(1), q.text(2), q.decimal(3)};
        out.total += q.decimal(3);
    }
    return out;
}

// Quotes each field through report::csvField, so a comma in a narration does not shift the
// columns, and ends the line with CR LF.
QString csvLine(const QStringList &fields)
{
    QStringList quoted;
    for (const QString &f : fields)
        quoted << report::csvField(f);
    return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

} // namespace bankrecon

// Compares the ledger with the bank's statement rows. The inputs are checked first, in the order
// account, from date, to date, so the first problem is the one reported. Both dates may be the
// same day.
StatementRecon statementReconciliation(Database &db, const StatementReconArgs &a)
{
    if (a.accountCode.isEmpty())
        throw Refusal(QStringLiteral("Choose the bank account."), QStringLiteral("Combo1"), QStringLiteral("Validate"));
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("From Date is after To Date."), QStringLiteral("Text1"), QStringLiteral("Validate"));
    const QString dp = db.dialect().dateParam();
    StatementRecon r;
    // Taken from BANK_OP as debit less credit without regard to the period; an account with no row
    // there opens at 0.
    r.opening = Decimal::fromVariant(db.scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(DEBIT, 0) - COALESCE(CREDIT, 0)), 0) "
                                                              "FROM {BANK_OP} WHERE BANKCODE = ?"),
                                               {a.accountCode}));
    // The sign is turned here, while bankStatement shows the same sum as it stands. For one
    // account and day over all exchanges, the two book balances therefore have opposite signs.
    r.books = -bankrecon::balance(db, QStringLiteral(" AND t.WDATE <= %1").arg(dp), {a.accountCode, a.to});
    // The latest statement's closing balance, not the sum of every statement's.
    r.bank = Decimal::fromVariant(db.scalar(QStringLiteral("SELECT LBALANCE FROM {BANKDATA} WHERE BANKCODE = ? AND NARR = 'Closing balance' "
                                                           "AND COALESCE(BOOKDATE, VALUEDATE) <= %1 "
                                                           "ORDER BY COALESCE(BOOKDATE, VALUEDATE) DESC, BANKDATA_ID DESC LIMIT 1")
                                                .arg(dp),
                                            {a.accountCode, a.to}));
    // The same side means different things in the two sources: a ledger debit is a deposit the
    // bank has yet to clear, a bank debit is a charge not yet matched in the books. The sections
    // are thus read in pairs, debits first, then credits.
    r.deposited = bankrecon::ledgerSection(db, a, "DEBIT");
    r.debited = bankrecon::bankSection(db, a, "DEBIT", "VALUEDATE");
    r.issued = bankrecon::ledgerSection(db, a, "CREDIT");
    r.credited = bankrecon::bankSection(db, a, "CREDIT", "BOOKDATE");
    return r;
}

// Writes BankRec.csv into the folder, first the figures and then the four lists, and returns its
// path. The folder is created if missing.
QString writeBankRecCsv(const QString &folder, const StatementRecon &r)
{
    const QString typed = folder.trimmed();
    if (typed.isEmpty())
        throw Refusal(QStringLiteral("Export Path is Missing!"), QStringLiteral("Text9"), QStringLiteral("Validate"));
    makeDocumentsFolderIfMissing(typed);
    // Tested after the attempt to create the folder, so a path that could not be created is
    // refused here, before any text is built.
    if (!QDir(typed).exists())
        throw Refusal(QStringLiteral("Export Path is Invalid!"), QStringLiteral("Text9"), QStringLiteral("Validate"));
    using bankrecon::csvLine;
    QString text = QStringLiteral("\r\n");
    // The empty first field puts the captions into the second column and the amounts into the
    // third.
    auto figure = [&](const QString &caption, const Decimal &d) { text += csvLine({QString(), caption, plainAmount(d)}); };
    figure(QStringLiteral("Balance as per our book"), r.books);
    figure(bankrecon::kDeposited, r.deposited.total);
    figure(bankrecon::kDebited, r.debited.total);
    figure(QStringLiteral("Net Dr"), r.netDr());
    text += QStringLiteral("\r\n");
    figure(bankrecon::kIssued, r.issued.total);
    figure(bankrecon::kCredited, r.credited.total);
    figure(QStringLiteral("Net Cr"), r.netCr());
    text += QStringLiteral("\r\n");
    figure(QStringLiteral("Bank Clos."), r.bank);
    text += QStringLiteral("\r\n");
    figure(QStringLiteral("Net Diff."), r.netDiff());
    text += QStringLiteral("\r\n");
    // The lists carry no caption in the file, so this order is what tells them apart; it is the
    // order of their totals above. An empty section still writes its heading line, which keeps the
    // count at four.
    const QList<const StatementReconSection *> sections{&r.deposited, &r.debited, &r.issued, &r.credited};
    for (int i = 0; i < sections.size(); ++i) {
        // The previous line has already ended, so these four line ends give four blank lines
        // between two lists.
        if (i > 0)
            text += QStringLiteral("\r\n\r\n\r\n\r\n");
        text += csvLine({QStringLiteral("Date"), QStringLiteral("Narration"), QStringLiteral("Amount"), QStringLiteral("ChequeNo")});
        for (const StatementReconLine &l : sections[i]->lines)
            text += csvLine({DateText::format(l.date), l.narr, l.amount.toFixed(2), l.chqNo});
    }
    const QString path = QDir(typed).filePath(QStringLiteral("BankRec.csv"));
    DocumentFile file(path);
    // The file is Latin-1, so characters outside that set, for instance in a narration, cannot be
    // kept.
    file.write(text.toLatin1());
    file.commit();
    return path;
}

// Prints the same four sections as the CSV file, with a single amount column, since each section
// holds one side only.
std::shared_ptr<report::Report> statementReconReport(const StatementReconArgs &a, const StatementRecon &r)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("BankRec");
    l.title = QStringLiteral("Bank Reconciliation");
    const auto header = [&l](const QString &caption, const QString &value) {
        l.setText(caption, caption + QStringLiteral(" : ") + value);
    };
    header(QStringLiteral("Bank"), a.bankName);
    header(QStringLiteral("Period"), DateText::format(a.from) + QStringLiteral(" to ") + DateText::format(a.to));
    header(QStringLiteral("Bank Opening Balance"), plainAmount(r.opening));
    header(QStringLiteral("Balance as per Our Book"), plainAmount(r.books));
    header(QStringLiteral("Balance as per Bank"), plainAmount(r.bank));
    header(QStringLiteral("Net Diff."), plainAmount(r.netDiff()));
    l.linesPerPage = 60;
    l.columns = {report::textColumn("WDATE", "Date", 10, QStringLiteral("dd-MM-yyyy")),
                 report::textColumn("NARR", "Narration", 50),
                 report::textColumn("CHQNO", "Cheque No.", 12),
                 report::textColumn("AMOUNT", "Amount", 14, QStringLiteral("0.00"), Align::Right)};
    // Position 3 is the AMOUNT column in the list above and has to follow it if columns are added.
    l.columns[3].total = true;
    report::ReportGroup g;
    g.field = QStringLiteral("SECTION");
    g.footer = QStringLiteral("Total Amount");
    l.groups = {g};
    l.grandTotal = false;
    report::ReportTable t;
    t.fields = {QStringLiteral("SECTION"), QStringLiteral("WDATE"), QStringLiteral("NARR"), QStringLiteral("CHQNO"), QStringLiteral("AMOUNT")};
    // The caption doubles as the value the rows are grouped by, so the four must stay different.
    // The pointers refer into r and avoid copying the lists.
    const QList<QPair<QString, const StatementReconSection *>> sections{
        {bankrecon::kDeposited, &r.deposited}, {bankrecon::kDebited, &r.debited}, {bankrecon::kIssued, &r.issued},
        {bankrecon::kCredited, &r.credited}};
    // A section without lines adds no row and so does not appear in the print, unlike in the CSV
    // file, where its heading remains.
    for (const auto &[caption, section] : sections)
        for (const StatementReconLine &e : section->lines)
            t.rows << QVariantList{caption, e.date, e.narr.left(50), e.chqNo, bankrecon::money(e.amount)};
    return std::make_shared<report::Report>(std::move(l), std::move(t));
}

} // namespace kovra::accounts
