/*
 * Keeps a master of expense heads and a dated schedule of what each client is charged under them,
 * and posts the charges due on a day to the ledger table PARTYTRN. Heads and schedule rows are
 * checked when saved, and the posting joins them again, so a change to a head's account, narration
 * or duration reaches the next posting. A posting reads and computes its ledger lines first, then
 * writes them in one transaction under a lock on the exchange and month, since a month takes one
 * posting. Writes to the schedule hold it client by client and repeat their checks inside the
 * transaction. Bad input or a conflict leaves as a thrown Refusal, many of them naming the input
 * it concerns.
 */
#include "charges/Expenses.h"

#include "charges/BillTypes.h"
#include "charges/TaxMasters.h"
#include "charges/RateMasters.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QSet>

namespace kovra::charges {

namespace expenses_detail {

// Used both to show dates and to parse them back: saveSchedule reads the text that scheduleRows
// wrote, so the two directions have to share this one format.
const QString kDayFormat = QStringLiteral("dd-MM-yyyy");

void require(const QString &value, const char *message, const char *field)
{
    if (value.isEmpty())
        throw Refusal(QString::fromLatin1(message), QString::fromLatin1(field), QStringLiteral("Validate"),
                      Messages::Icon::Critical);
}

// One schedule row due on the posting date, joined with its head, its client and the states that
// decide the GST. The texts are copied onto each ledger line of the charge.
struct Charge {
    QString client, head, account, narration, duration, taxable, branch, clientState, dealingState, ut;
    Decimal amount;
};

// One ledger row to be. Either debit or credit carries the amount and the other stays nil.
// etaxClient is empty on the client's own line and names the client on the lines of the other
// accounts; brok is set on GST lines only and holds the amount that was taxed.
struct Line {
    int charge; // index of its charge: the lines of one charge share a control number
    QString party, etaxClient;
    Decimal debit, credit;
    std::optional<Decimal> brok;
};

QDate monthStart(const QDate &d) { return QDate(d.year(), d.month(), 1); }
// Goes by the first of the next month less one day, so month lengths and leap years need no table:
// 15-02-2024 gives 01-02, then 01-03, then 29-02-2024.
QDate monthEnd(const QDate &d) { return monthStart(d).addMonths(1).addDays(-1); }

} // namespace expenses_detail

// The closed list of codes, EXP-01 to EXP-20. The zero padding makes text order equal number
// order, and the EXP prefix becomes the start of the ledger bill number, by which a month's
// postings are found and deleted.
QStringList expenseHeadCodes()
{
    QStringList codes;
    for (int i = 1; i <= 20; ++i)
        codes << QStringLiteral("EXP-%1").arg(i, 2, 10, QLatin1Char('0'));
    return codes;
}

// These words are stored values, spelled exactly so in expenseDue as well. A word changed here
// alone would no longer match there, and a quarterly head would fall through to being due every
// month.
QStringList expenseDurations() { return {QStringLiteral("Monthly"), QStringLiteral("Quaterly"), QStringLiteral("Yearly")}; }

// Inserts the head, or overwrites the one stored under the same code. Schedule rows hold their own
// charge and tax flag, so a new amount here does not change clients already scheduled.
QString saveExpenseHead(db::Database &db, const ExpenseHead &h)
{
    using expenses_detail::require;
    // The checks run in this order and stop at the first empty value, so one message is given at a
    // time.
    require(h.code, "Exp Type is Mising", "Combo1");
    require(h.duration, "Exp Duration is Mising", "Combo2");
    require(h.name, "Exp Name is Mising", "Text1");
    require(h.controlAccount, "Exp ControlAc is Mising", "Text2");
    require(h.narration, "Exp Narration is Mising", "Text3");
    require(h.taxable, "Exp Stax is Mising", "Combo3");
    require(h.amount, "Exp Amount is Mising", "Text4");
    if (!expenseHeadCodes().contains(h.code) || !expenseDurations().contains(h.duration) ||
        (h.taxable != QLatin1String("Y") && h.taxable != QLatin1String("N")))
        throw Refusal(QStringLiteral("Invalid value!"));
    // The amount arrives as typed text. Zero is accepted, while text that does not parse and a
    // negative amount are refused.
    const std::optional<Decimal> amount = Decimal::parse(h.amount);
    if (!amount || *amount < Decimal())
        throw Refusal(QStringLiteral("Invalid value!"), QStringLiteral("Text4"));
    // The order has to match the list of values bound below, since names and values are paired by
    // position only.
    const QStringList columns{QStringLiteral("EXPNO"),        QStringLiteral("EXPNAME"),      QStringLiteral("EXPDURATION"),
                              QStringLiteral("EXPCONTROLNO"), QStringLiteral("EXPNARRATION"), QStringLiteral("EXPSTAX"),
                              QStringLiteral("EXPAMT")};
    // Kept to the column's two places as the database rounds (SQLite would
    // keep every place typed).
    db.exec(db.dialect().upsert(db.table(QStringLiteral("EXPMST")), columns, {QStringLiteral("EXPNO")}),
            {h.code, h.name, h.duration, h.controlAccount, h.narration, h.taxable, QVariant::fromValue(amount->roundHalfAway(2))});
    return QStringLiteral("Successfully Updated");
}

// A head still named by a schedule row, even one of a past period, is kept: the posting joins the
// schedule to the heads, and rows without their head would drop out of it without a message.
QString deleteExpenseHead(db::Database &db, const QString &code)
{
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Exp Type is Mising"), QStringLiteral("Combo1"), QStringLiteral("Validate"),
                      Messages::Icon::Critical);
    const int scheduled =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM {EXPENSES_SCHEDULE} WHERE EXPTYPE = ?"), {code}).toInt();
    if (scheduled > 0)
        throw Refusal(QStringLiteral("%1 is charged by %2 schedule rows! Remove them from the schedule first.")
                          .arg(code)
                          .arg(scheduled));
    // The number of rows deleted tells whether the head existed, so no separate lookup is needed.
    if (db.exec(QStringLiteral("DELETE FROM {EXPMST} WHERE EXPNO = ?"), {code}) == 0)
        throw Refusal(QStringLiteral("No expense head %1 is stored!").arg(code));
    return QStringLiteral("Successfully Deleted");
}

namespace expenses_detail {

// Reads by position, so the indexes follow the order of kHeadColumns. A stored null amount becomes
// an empty text and not "0.00", which keeps "not set" apart from nil.
ExpenseHead headOf(const db::Query &q)
{
    ExpenseHead h;
    h.code = q.text(0);
    h.name = q.text(1);
    h.duration = q.text(2);
    h.controlAccount = q.text(3);
    h.narration = q.text(4);
    h.taxable = q.text(5);
    h.amount = q.isNull(6) ? QString() : q.decimal(6).toFixed(2);
    return h;
}

// Shared by both head queries and read back by headOf: a column added or moved here needs the same
// change there.
const QString kHeadColumns = QStringLiteral("EXPNO, EXPNAME, EXPDURATION, EXPCONTROLNO, EXPNARRATION, EXPSTAX, EXPAMT");

// The head number a schedule row keeps beside the code: "EXP-07" gives 7.
QVariant headNumber(const QString &code)
{
    bool ok = false;
    // Takes what follows the first dash, at most four characters. Anything that is not a number
    // gives a null, which is then stored as a null EXPNO.
    const int n = code.section(QLatin1Char('-'), 1).left(4).toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

} // namespace expenses_detail

QList<ExpenseHead> expenseHeads(db::Database &db)
{
    QList<ExpenseHead> heads;
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM {EXPMST} WHERE EXPNO IS NOT NULL ORDER BY EXPNO").arg(expenses_detail::kHeadColumns));
    while (q.next())
        heads.append(expenses_detail::headOf(q));
    return heads;
}

// With an empty code this gives the first head by code and not nothing. Callers that want one
// particular head therefore have to test for an empty code themselves, as scheduleRowFor and
// saveSchedule do.
std::optional<ExpenseHead> expenseHead(db::Database &db, const QString &code)
{
    QString sql = QStringLiteral("SELECT %1 FROM {EXPMST} WHERE EXPNO IS NOT NULL").arg(expenses_detail::kHeadColumns);
    QVariantList binds;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" AND EXPNO = ?");
        binds << code;
    }
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY EXPNO LIMIT 1"), binds);
    if (!q.next())
        return std::nullopt;
    return expenses_detail::headOf(q);
}

// A blank client lists the rows of all clients. Dates and charges come back as text for the grid,
// and saveSchedule parses the same texts again when it looks for overlaps.
QList<ScheduleRow> scheduleRows(db::Database &db, const QString &client)
{
    using expenses_detail::kDayFormat;
    QString sql = QStringLiteral("SELECT EXPSCH_ID, CLIENTCD, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG FROM {EXPENSES_SCHEDULE} "
                                 "WHERE CLIENTCD IS NOT NULL");
    QVariantList binds;
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCD = ?");
        binds << client.trimmed();
    }
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY CLIENTCD, DATEFROM, EXPTYPE, EXPSCH_ID"), binds);
    QList<ScheduleRow> rows;
    while (q.next()) {
        ScheduleRow r;
        r.id = q.value(0).toLongLong();
        r.client = q.text(1);
        r.head = q.text(2);
        r.from = q.date(3).toString(kDayFormat);
        r.to = q.date(4).toString(kDayFormat);
        // A null charge stays an empty text, so it can be told from a charge of 0.00.
        r.charges = q.isNull(5) ? QString() : q.decimal(5).toFixed(2);
        r.taxable = q.text(6);
        rows.append(r);
    }
    return rows;
}

// The distinct from and to pairs, oldest first. Rows that share a start but end on different days
// give separate periods.
QList<Period> schedulePeriods(db::Database &db, const QString &client)
{
    QString sql = QStringLiteral("SELECT DISTINCT DATEFROM, DATETO FROM {EXPENSES_SCHEDULE} WHERE CLIENTCD IS NOT NULL");
    QVariantList binds;
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCD = ?");
        binds << client.trimmed();
    }
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY DATEFROM, DATETO"), binds);
    QList<Period> periods;
    while (q.next())
        periods.append({q.date(0), q.date(1)});
    return periods;
}

// A proposal for a new grid row, with nothing stored: the default period, and the head's own
// amount and tax flag as starting values. With an unknown or empty head those two are left unset.
ScheduleRow scheduleRowFor(db::Database &db, const QString &client, const QString &head)
{
    ScheduleRow r;
    r.client = client;
    r.head = head;
    const Period whole = Period::defaultPeriod();
    r.from = whole.from.toString(expenses_detail::kDayFormat);
    r.to = whole.to.toString(expenses_detail::kDayFormat);
    // The test for an empty head is needed because expenseHead answers an empty code with the
    // first head, whose amount would otherwise be proposed.
    if (const std::optional<ExpenseHead> h = expenseHead(db, head); h && !head.isEmpty()) {
        r.charges = h->amount;
        r.taxable = h->taxable;
    }
    return r;
}

// Works in stages: each grid row is checked, overlaps are looked for, then the clients are held
// and the overlaps looked for again, and only then is anything written. One bad row therefore
// refuses the whole grid before the first change.
QString saveSchedule(db::Database &db, const QList<ScheduleRow> &rows)
{
    using expenses_detail::kDayFormat;
    // Points into the caller's list, which outlives the call, and keeps the parsed dates and
    // charge beside it so the write does not parse them again.
    struct Checked {
        const ScheduleRow *row;
        QDate from, to;
        QVariant charges;
    };
    // What the schedule will hold, to check overlaps against: the stored rows
    // the grid neither changes nor removes, and the grid's own.
    QList<Checked> kept;
    // The ids of stored rows the grid speaks for. Their stored versions are left out of the
    // overlap check, since otherwise a row whose dates were edited would clash with its own old
    // period.
    QSet<qint64> touched;
    QSet<QString> clients;
    for (const ScheduleRow &r : rows) {
        // Noted before the skip below, so that a row marked for removal also stops counting
        // against the period that replaces it.
        if (r.id != 0)
            touched.insert(r.id);
        if (r.remove || r.client.trimmed().isEmpty())
            continue;
        const QString client = r.client.trimmed();
        if (!ClientExists(db, client))
            throw Refusal(QStringLiteral("Invalid Client Code! %1").arg(client), QStringLiteral("Grid1"));
        // The second test catches the empty head, for which the lookup alone would find the first
        // head and pass.
        if (!expenseHead(db, r.head) || r.head.isEmpty())
            throw Refusal(QStringLiteral("Invalid Expense Type for %1: %2").arg(client, r.head), QStringLiteral("Grid1"));
        const QDate from = QDate::fromString(r.from.trimmed(), kDayFormat), to = QDate::fromString(r.to.trimmed(), kDayFormat);
        if (!from.isValid() || !to.isValid())
            throw Refusal(QStringLiteral("Invalid Date! %1 %2").arg(client, r.head), QStringLiteral("Grid1"));
        // Equal dates are allowed: both ends belong to the period, so it then covers a single day.
        if (to < from)
            throw Refusal(QStringLiteral("Invalid Date Entered! %1 %2: %3 is before %4").arg(client, r.head, r.to, r.from),
                          QStringLiteral("Grid1"));
        const QVariant charges = rateBox(r.charges, QStringLiteral("Grid1"));
        if (r.taxable != QLatin1String("Y") && r.taxable != QLatin1String("N"))
            throw Refusal(QStringLiteral("Exp S.Tax of %1 %2 must be Y or N!").arg(client, r.head), QStringLiteral("Grid1"));
        kept.append({&r, from, to, charges});
        clients.insert(client);
    }
    int added = 0, changed = 0, deleted = 0;
    QStringList held = clients.values();
    // Sorted because a set has no fixed order. Two saves sharing clients A and B both hold A
    // first, so neither can sit on one client while waiting for the other.
    held.sort();
    // A head scheduled twice over the stored rows the save leaves as they are.
    const auto overlap = [&]() -> QString {
        // Built afresh at each call, so the second call, made inside the transaction, reads the
        // stored rows again. Only clients of the rows being saved are loaded, as only their
        // schedules can gain an overlap.
        QList<QPair<QString, Period>> others; // client|head and period of stored rows left as they are
        for (const QString &client : held)
            for (const ScheduleRow &s : scheduleRows(db, client))
                if (!touched.contains(s.id))
                    others.append({s.client + QLatin1Char('|') + s.head,
                                   {QDate::fromString(s.from, kDayFormat), QDate::fromString(s.to, kDayFormat)}});
        for (const Checked &c : kept)
            others.append({c.row->client.trimmed() + QLatin1Char('|') + c.row->head, {c.from, c.to}});
        // Compares every pair once, under the same client and head. Both ends count as inside the
        // period: 01-04-2024 to 30-06-2024 clashes with a period starting 30-06-2024, but not with
        // one starting 01-07-2024.
        for (int i = 0; i < others.size(); ++i)
            for (int j = i + 1; j < others.size(); ++j)
                if (others[i].first == others[j].first && others[i].second.from <= others[j].second.to
                    && others[j].second.from <= others[i].second.to)
                    return QStringLiteral("%1 is scheduled twice over %2 and %3: the periods of one head may not overlap!")
                        .arg(QString(others[i].first).replace(QLatin1Char('|'), QLatin1Char(' ')), others[i].second.text(),
                             others[j].second.text());
        return QString();
    };
    // as committed before the hold: an overlap found only under it was saved meanwhile
    const bool overlapBefore = !overlap().isEmpty();
    db::Transaction tx(db);
    // The clients' schedules held, in one order, and read inside the save:
    // another operator's rows saved a moment ago are checked against too.
    QString who;
    // The hold is the initialiser of the if, so it is taken for each client in the list. The
    // condition only decides whose name is kept, which is the first one that is not empty.
    for (const QString &client : held)
        if (const QString last = HoldMaster(db, QStringLiteral("EXPENSES_SCHEDULE"), {client}); who.isEmpty())
            who = last;
    if (const QString twice = overlap(); !twice.isEmpty())
        throw Refusal(SavedMeanwhileText(twice, overlapBefore, who), QStringLiteral("Grid1"));

    // A row with id 0 was never stored, so marking it for removal simply leaves it out.
    for (const ScheduleRow &r : rows)
        if (r.remove && r.id != 0)
            deleted += db.exec(QStringLiteral("DELETE FROM {EXPENSES_SCHEDULE} WHERE EXPSCH_ID = ?"), {r.id});
    for (const Checked &c : kept) {
        const ScheduleRow &r = *c.row;
        // The order serves both statements below, and the update appends the id for its WHERE. The
        // head number is derived again from the code each time, so EXPNO and EXPTYPE cannot drift
        // apart when a row changes its head.
        const QVariantList values{r.client.trimmed(), expenses_detail::headNumber(r.head), r.head, c.from, c.to, c.charges, r.taxable};
        if (r.id != 0) {
            changed += db.exec(QStringLiteral("UPDATE {EXPENSES_SCHEDULE} SET CLIENTCD = ?, EXPNO = ?, EXPTYPE = ?, DATEFROM = ?, "
                                              "DATETO = ?, CHARGES = ?, STAXFLAG = ? WHERE EXPSCH_ID = ?"),
                               QVariantList(values) << r.id);
        } else {
            db.exec(QStringLiteral("INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPNO, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    values);
            ++added;
        }
    }
    tx.commit();
    // Reached with three zeros when, for example, the grid held only blank rows or new rows marked
    // for removal.
    if (added + changed + deleted == 0)
        return QStringLiteral("Nothing to save: the grid holds no schedule row.");
    return QStringLiteral("Successfully Inserted: %1 rows added, %2 saved again, %3 deleted.").arg(added).arg(changed).arg(deleted);
}

// Counts whole months from the start of the financial year and ignores the day. With a start of
// 01-04-2024, July 2024 gives 7 - 4 = 3 and January 2025 gives 12 + 1 - 4 = 9, both due quarterly;
// a yearly head is due in April only.
bool expenseDue(const QString &duration, const QDate &date, const QDate &yearStart)
{
    // Without a stored year start, April of the date's own calendar year is taken, which for
    // January to March lies after the date.
    const QDate start = yearStart.isValid() ? yearStart : QDate(date.year(), 4, 1);
    const int months = ((date.year() - start.year()) * 12 + date.month() - start.month()) % 12;
    // The remainder of a negative number is negative in C++. February against April of the same
    // year gives 2 - 4 = -2, brought to 10 here, the eleventh month of the year.
    const int inYear = months < 0 ? months + 12 : months;
    if (duration == QLatin1String("Quaterly"))
        return inYear % 3 == 0;
    if (duration == QLatin1String("Yearly"))
        return inYear == 0;
    // Monthly heads, and any duration not matched above, are due every month.
    return true;
}

// Copies the client's rows of the latest period into a new open-ended one and ends the old one the
// day before. With a new start of 01-04-2025 the old rows end on 31-03-2025, whatever their end
// was, and the copies run from 01-04-2025 to kOpenEnd.
QString openSchedulePeriod(db::Database &db, const QString &client, const QDate &chosenFrom, const QDate &chosenTo,
                           const QDate &newStart, const QString &zeroCharges)
{
    if (client.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    if (!chosenFrom.isValid() || !chosenTo.isValid())
        throw Refusal(QStringLiteral("Date Range is Missing!"), QStringLiteral("Combo5"));
    if (!newStart.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text9"));
    // The new start has to lie after the old one, so that the old period keeps at least one day
    // once it is cut to the day before.
    if (newStart <= chosenFrom || newStart > kOpenEnd)
        throw Refusal(QStringLiteral("Invalid Date Entered!"), QStringLiteral("Text9"));
    const QString latestFrom = QStringLiteral("SELECT MAX(DATEFROM) FROM {EXPENSES_SCHEDULE} WHERE CLIENTCD = ?");
    // as committed before the hold: a later period found only under it was opened meanwhile
    const bool latestBefore = db::Query::toDate(db.scalar(latestFrom, {client})) == chosenFrom;
    db::Transaction tx(db);
    // The client's schedule held and its latest period read inside: a period
    // another operator opened a moment ago makes the chosen one not the latest.
    const QString who = HoldMaster(db, QStringLiteral("EXPENSES_SCHEDULE"), {client});
    // MAX over no rows gives a null, which is how a client without any schedule is told from one
    // whose latest period is another than the chosen one.
    const QVariant latest = db.scalar(latestFrom, {client});
    if (latest.isNull())
        throw Refusal(QStringLiteral("No schedule of %1 to carry into a new period!").arg(client));
    if (db::Query::toDate(latest) != chosenFrom)
        throw Refusal(SavedMeanwhileText(QStringLiteral("Latest Date Range Must Be Selected"), !latestBefore, who), QStringLiteral("Combo5"));
    const QVariantList chosen{client, chosenFrom, chosenTo};
    const bool zero = zeroCharges == QLatin1String("Y"), keep = zeroCharges == QLatin1String("N");
    // "Y" copies the rows with a charge of 0 and the flag Y, "N" keeps the charges and sets the
    // flag N, and any other value carries both columns over. Only these fixed fragments enter the
    // SQL text, never the parameter itself. Rows of 0 are not posted until a charge is entered, as
    // dueCharges passes over them.
    const QString charges = zero ? QStringLiteral("0") : QStringLiteral("CHARGES");
    const QString flag = zero ? QStringLiteral("'Y'") : keep ? QStringLiteral("'N'") : QStringLiteral("STAXFLAG");
    // The copy has to come before the update below: it finds its rows by the old end date, which
    // the update changes. The two new dates are bound first because their placeholders stand in
    // the select list, ahead of the WHERE.
    const int copied = db.exec(QStringLiteral("INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPNO, EXPTYPE, DATEFROM, DATETO, CHARGES, STAXFLAG) "
                                              "SELECT CLIENTCD, EXPNO, EXPTYPE, ?, ?, %1, %2 FROM {EXPENSES_SCHEDULE} "
                                              "WHERE CLIENTCD = ? AND DATEFROM = ? AND DATETO = ?")
                                   .arg(charges, flag),
                               QVariantList{newStart, kOpenEnd} << chosen);
    // The start was the latest, yet no row has it together with the chosen end date, so there was
    // nothing to carry over.
    if (copied == 0)
        throw Refusal(SavedMeanwhileText(QStringLiteral("Latest Date Range Must Be Selected"), !latestBefore, who), QStringLiteral("Combo5"));
    // Cannot touch the copies just made, because they start on the new date and the WHERE asks for
    // the old one.
    db.exec(QStringLiteral("UPDATE {EXPENSES_SCHEDULE} SET DATETO = ? WHERE CLIENTCD = ? AND DATEFROM = ? AND DATETO = ?"),
            QVariantList{newStart.addDays(-1)} << chosen);
    tx.commit();
    return QStringLiteral("Successfully update");
}

namespace expenses_detail {

// The exchange's tax accounts, default state and year start.
struct ExpensePara {
    QString staxAccount, sbcAccount, kkcAccount, defaultState;
    QDate yearStart;
};

ExpensePara readExpensePara(db::Database &db, const QString &exchange)
{
    db::Query para = db.query(QStringLiteral("SELECT STAXCD, SBCCONTROLCODE, KKCCONTROLCODE, DEF_STCODE, FINYRFROM "
                                             "FROM {CUPARA} WHERE EXCHANGE = ?"),
                              {exchange});
    if (!para.next())
        throw Refusal(QStringLiteral("No parameters of exchange %1!").arg(exchange), QStringLiteral("Combo8"));
    ExpensePara p{para.text(0).trimmed(), para.text(1).trimmed(), para.text(2).trimmed(), para.text(3).trimmed(), para.date(4)};
    // A read left open holds its view of the file: SQLite would refuse the
    // posting's transaction at once once another operator had written.
    para.raw().finish();
    return p;
}

// Refuses a month whose expense charges are posted already, naming the
// month's first posting, who posted it and when.
void refuseMonthPosted(db::Database &db, const QString &exchange, const QDate &date)
{
    // Looks at the whole calendar month, so a posting of 05-07 refuses one for 31-07. The type G
    // and the EXP prefix are the marks writeExpenseLines puts on its rows, and these conditions
    // have to change together with it.
    db::Query q = db.query(QStringLiteral("SELECT VALUE_DATE, USERID, CHNGDATE, CHNGTIME FROM {PARTYTRN} WHERE EXCHANGE = ? "
                                          "AND TRN_TYPE = 'G' AND BILLNO LIKE 'EXP%' AND VALUE_DATE BETWEEN ? AND ? "
                                          "ORDER BY VALUE_DATE, PARTYTRN_ID LIMIT 1"),
                           {exchange, monthStart(date), monthEnd(date)});
    if (!q.next())
        return;
    // Composed while the row can still be read; the statement is finished after that and before
    // the throw.
    const QString text = QStringLiteral("Expense Charge Already Posted in this Month: %1 (by %2)")
                             .arg(q.date(0).toString(kDayFormat),
                                  DateText::whoAndWhen(q.text(1), q.date(2), QTime::fromString(q.text(3), QStringLiteral("HH:mm:ss"))));
    q.raw().finish();
    throw Refusal(text);
}

// The schedule's charges due on the date (above nil, of a head whose
// period falls on it). Refuses a head scheduled twice for a client on the
// date and a head without its control account.
QList<Charge> dueCharges(db::Database &db, const QDate &date, const ExpensePara &para)
{
    QList<Charge> charges;
    QSet<QString> seen;
    // The inner joins leave out a schedule row whose head or client is not in its master. The
    // outer joins keep a client without a known branch or state, and the defaults below fill those
    // gaps.
    db::Query q = db.query(
        QStringLiteral("SELECT S.CLIENTCD, S.EXPTYPE, S.CHARGES, S.STAXFLAG, H.EXPCONTROLNO, H.EXPNARRATION, H.EXPDURATION, "
                       "P.BRANCHIND, P.GSTSTATECODE, B.STCODE, ST.UT FROM {EXPENSES_SCHEDULE} S "
                       "JOIN {EXPMST} H ON H.EXPNO = S.EXPTYPE JOIN {CUPARTYMST} P ON P.PAR_CODE = S.CLIENTCD "
                       "LEFT JOIN {BRANCHMST} B ON B.CODE = P.BRANCHIND LEFT JOIN {STATEMST} ST ON ST.STATEID = P.GSTSTATECODE "
                       "WHERE S.DATEFROM <= ? AND S.DATETO >= ? ORDER BY S.CLIENTCD, S.EXPTYPE, S.EXPSCH_ID"),
        {date, date});
    while (q.next()) {
        Charge c;
        c.client = q.text(0);
        c.head = q.text(1);
        // Rounded to two places before any tax is taken, so the taxes are computed on the very
        // amount that is posted.
        c.amount = q.decimal(2).roundHalfAway(2);
        c.taxable = q.text(3);
        c.account = q.text(4).trimmed();
        c.narration = q.text(5);
        c.duration = q.text(6);
        c.branch = q.text(7);
        // Only a null takes the default state here; an empty text stays empty, and taxLinesOf then
        // charges IGST. The dealing state below takes the default in both cases.
        c.clientState = q.isNull(8) ? para.defaultState : q.text(8);
        c.dealingState = q.isNull(9) || q.text(9).isEmpty() ? para.defaultState : q.text(9);
        c.ut = q.isNull(10) ? QStringLiteral("N") : q.text(10);
        // Passed over before the duplicate check, so a second row of 0, or a head not due this
        // month, does not refuse the run.
        if (!(c.amount > Decimal()) || !expenseDue(c.duration, date, para.yearStart))
            continue;
        // One bill number per client, head and date: two rows valid together
        // would post the head twice under one number.
        if (seen.contains(c.client + QLatin1Char('\x1f') + c.head))
            throw Refusal(QStringLiteral("%1 has two schedule rows of %2 valid on %3! Correct the schedule first.")
                              .arg(c.client, c.head, date.toString(kDayFormat)));
        seen.insert(c.client + QLatin1Char('\x1f') + c.head);
        if (c.account.isEmpty())
            throw Refusal(QStringLiteral("The control account of %1 is empty!").arg(c.head));
        charges.append(c);
    }
    return charges;
}

// The day's tax rates.
struct ExpenseRates {
    Decimal stax, sbc, kkc;
    GstRates gst;
};

// The tax lines of charge i, of a taxable head: service tax and its cess,
// and GST between the client's states, each not nil credited to its
// account. Refuses a tax due to an account not set.
QList<Line> taxLinesOf(int i, const Charge &c, const ExpensePara &para, const ExpenseRates &rates, const QString &exchange)
{
    QList<Line> taxes;
    if (c.taxable != QLatin1String("Y"))
        return taxes;
    // An account is asked for only when its rate is not zero, so a tax no longer charged needs
    // none. Each tax is rounded by itself: 1234.50 at 9 percent is 111.105, posted as 111.11.
    const auto tax = [&](const QString &account, const Decimal &rate, const char *what, bool gstLine) {
        if (rate.isZero())
            return;
        if (account.isEmpty())
            throw Refusal(QStringLiteral("The %1 account of %2 is empty: %3 cannot be posted!")
                              .arg(QString::fromLatin1(what), exchange, c.head));
        taxes.append({i, account, c.client, Decimal(), (c.amount * rate / Decimal(100)).roundHalfAway(2),
                      gstLine ? std::optional<Decimal>(c.amount) : std::nullopt});
    };
    tax(para.staxAccount, rates.stax, "service tax", false);
    tax(para.sbcAccount, rates.sbc, "SBC", false);
    tax(para.kkcAccount, rates.kkc, "KKC", false);
    const QString state = c.dealingState;
    // Without a dealing state the account name is empty, which makes the tax step refuse instead
    // of posting to an account that is only a prefix.
    const auto gstAccount = [&](const char *prefix) { return state.isEmpty() ? QString() : QString::fromLatin1(prefix) + state; };
    // The accounts carry the dealing state's code. With client and dealing state both 27 and no
    // union territory, the lines go to CGST-27 and SGST-27.
    if (!c.clientState.isEmpty() && c.clientState == state && c.ut == QLatin1String("N")) {
        tax(gstAccount("CGST-"), rates.gst.cgst, "CGST", true);
        tax(gstAccount("SGST-"), rates.gst.sgst, "SGST", true);
    } else if (!c.clientState.isEmpty() && c.clientState == state && c.ut == QLatin1String("Y")) {
        tax(gstAccount("CGST-"), rates.gst.cgst, "CGST", true);
        tax(gstAccount("UTT-"), rates.gst.utt, "UTT", true);
    } else {
        // Taken when the states differ, and also when the client's state is empty or the territory
        // flag is neither Y nor N. A client of 29 dealt with from 27 is credited to IGST-27.
        tax(gstAccount("IGST-"), rates.gst.igst, "IGST", true);
    }
    return taxes;
}

// Every charge's lines: the client debited with the charge and its taxes,
// the head's control account credited with the charge, then the taxes.
QList<Line> expenseLines(const QList<Charge> &charges, const ExpensePara &para, const ExpenseRates &rates, const QString &exchange)
{
    QList<Line> lines;
    for (int i = 0; i < charges.size(); ++i) {
        const Charge &c = charges.at(i);
        const QList<Line> taxes = taxLinesOf(i, c, para, rates, exchange);
        // Added up from the rounded tax lines and not computed from a total rate, so debit and
        // credits agree to the last place. A charge of 100.00 with CGST and SGST at 9 percent
        // debits the client 118.00 against credits of 100.00, 9.00 and 9.00.
        Decimal debit = c.amount;
        for (const Line &t : taxes)
            debit = debit + t.credit;
        lines.append({i, c.client, QString(), debit, Decimal(), std::nullopt});
        lines.append({i, c.account, c.client, Decimal(), c.amount, std::nullopt});
        lines.append(taxes);
    }
    return lines;
}

// The lines into the ledger in one bulk load, each charge's under one
// control number drawn in the transaction; gives how many.
int writeExpenseLines(db::Database &db, const QString &exchange, const QDate &date, const QString &user, const QList<Charge> &charges,
                      const QList<Line> &lines)
{
    // One number per charge, at the same index as the charge, so a line finds its own through
    // l.charge and all lines of a charge share it.
    const QList<qint64> controlNumbers = db.nextSequences(charges.size());
    // Makes the bill number head, dash and date, such as EXP-07-05072024.
    const QString billDate = date.toString(QStringLiteral("ddMMyyyy"));
    // The values in the loop below are matched to these columns by position, so both lists have to
    // keep the same order and count.
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("NARR"),
                       QStringLiteral("BILLNO"), QStringLiteral("USERID"), QStringLiteral("CONTROLNO"), QStringLiteral("TRN_TYPE"),
                       QStringLiteral("BRCODE"), QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD"),
                       QStringLiteral("PARTY_CD"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("ETAX_CLIENT"),
                       QStringLiteral("BROK"), QStringLiteral("CHNGDATE"), QStringLiteral("CHNGTIME")});
    // When the month was posted, told to a run the month refuses.
    const QDateTime now = db::Clock::now(db);
    // Text in the form refuseMonthPosted parses to say when the month was posted. It is taken
    // once, so all rows of a run carry the same time.
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    qint64 n = 0;
    for (const Line &l : lines) {
        const Charge &c = charges.at(l.charge);
        load.beginRow(++n);
        load.text(exchange);
        load.date(date);
        load.date(date);
        load.text(c.narration);
        load.text(QString(c.head + QLatin1Char('-') + billDate));
        load.text(user.toUpper());
        load.integer(controlNumbers.at(l.charge));
        load.text(QStringLiteral("G"));
        load.text(c.branch);
        load.text(c.clientState);
        load.text(c.dealingState);
        load.text(l.party);
        load.number(l.debit);
        load.number(l.credit);
        // An absent value still has to be loaded as a null: skipping it would shift the values
        // after it into the wrong columns.
        if (l.etaxClient.isEmpty())
            load.null();
        else
            load.text(l.etaxClient);
        if (l.brok)
            load.number(*l.brok);
        else
            load.null();
        load.date(now.date());
        load.text(time);
    }
    return int(load.finish());
}

} // namespace expenses_detail

// The computing steps run outside the transaction, so the month's lock is held only for the second
// check and the load.
ExpensePostingCount postExpenses(db::Database &db, const QString &exchange, const QDate &date, const QString &user)
{
    using namespace expenses_detail;
    if (exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo8"));
    if (!date.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));

    // Everything the run needs is read and checked before it writes.
    const ExpensePara para = readExpensePara(db, exchange);
    refuseMonthPosted(db, exchange, date);
    const ExpenseRates rates{GetStaxPer(db, date, exchange), GetSbcPer(db, date, exchange), GetKkcPer(db, date, exchange),
                             GstRates::load(db, date, exchange)};
    const QList<Charge> charges = dueCharges(db, date, para);
    const QList<Line> lines = expenseLines(charges, para, rates, exchange);
    QSet<QString> clients;
    for (const Charge &c : charges)
        clients.insert(c.client);

    ExpensePostingCount count;
    // Returns before the transaction and the lock. No row is written, so the month does not count
    // as posted and another date in it can still be run.
    if (charges.isEmpty()) {
        count.message = QStringLiteral("No expense charge of %1 is due on %2: nothing posted.").arg(exchange, date.toString(kDayFormat));
        return count;
    }

    db::Transaction tx(db);
    // The month's postings one at a time: one that ended while this one
    // waited refuses it as a posted month does.
    LockDay(db, DayRun::Expenses, exchange, monthStart(date), user);
    // The first check came before the lock, and another run may have posted the month since then.
    // Only this one, made under the lock, keeps two runs from both writing.
    refuseMonthPosted(db, exchange, date);
    count.lines = writeExpenseLines(db, exchange, date, user, charges, lines);
    tx.commit();
    count.charges = charges.size();
    count.clients = clients.size();
    count.message = QStringLiteral("Expense charges of %1 posted for %2: %3 charges of %4 clients, %5 ledger lines.")
                        .arg(exchange, date.toString(kDayFormat))
                        .arg(count.charges)
                        .arg(count.clients)
                        .arg(count.lines);
    return count;
}

// Takes the same month lock as the posting, so a deletion and a posting of one month do not run
// side by side. Once the rows are gone, refuseMonthPosted no longer finds them and the month can
// be posted again.
ExpensePostingCount deleteExpensePosting(db::Database &db, const QString &exchange, const QDate &date, const QString &user)
{
    using namespace expenses_detail;
    if (exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo8"));
    if (!date.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));
    ExpensePostingCount count;
    db::Transaction tx(db);
    LockDay(db, DayRun::Expenses, exchange, monthStart(date), user);
    // The postings of that date only, not of its whole month.
    count.lines = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE EXCHANGE = ? AND TRN_TYPE = 'G' AND BILLNO LIKE 'EXP%' "
                                         "AND VALUE_DATE = ?"),
                          {exchange, date});
    tx.commit();
    const QString day = date.toString(kDayFormat);
    // Finding nothing to delete is not refused: the caller gets a count of 0 and a message saying
    // so.
    count.message = count.lines == 0
                        ? QStringLiteral("No expense posting of %1 on %2: nothing deleted.").arg(exchange, day)
                        : QStringLiteral("Expense postings of %1 on %2 deleted: %3 ledger lines.").arg(exchange, day).arg(count.lines);
    return count;
}

} // namespace kovra::charges
