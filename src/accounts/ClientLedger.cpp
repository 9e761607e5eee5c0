/*
 * Gathers one client's ledger for a period, with opening, running and closing balances, and serves
 * what hangs on it: the workbook, the printed statement, the jump from a line to its voucher or
 * bill, and the bill view. clientLedger joins up to three sources in one UNION and walks the
 * sorted rows once; the workbook writer takes its result, while the statement builds a query of
 * its own from the same arguments. A line's key leads through drillTarget to the bill number and
 * exchange that clientBill asks for. Balances are credit minus debit throughout, so a negative one
 * means the client owes.
 */
#include "accounts/ClientLedger.h"

#include "accounts/Statements.h"
#include "common/ExchangeParams.h"
#include "common/LinkedDatabase.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Settings.h"
#include "db/Dialect.h"
#include "report/XlsxBook.h"

#include <QLocale>

namespace kovra::accounts {

namespace {

using db::Database;

// Shared by clientLedger, which marks lines as openable, and drillTarget, which opens them. A
// prefix added here also needs a condition in clientBill, or its bill opens without trade lines.
const QStringList kOpenablePrefixes{QStringLiteral("DLYMTM"), QStringLiteral("DLYEXP"), QStringLiteral("MTMEDY"),
                                    QStringLiteral("OPTDLY"), QStringLiteral("OPTEXP")};

// The Selection list's condition on a ledger line (alias t); empty for none.
QString selectionCondition(const QString &selection, bool equity)
{
    // The values are fixed SQL text and the selection serves just as the key, so nothing typed
    // reaches the statement. "All" has no entry and gives an empty condition.
    static const QHash<QString, QString> own{
        {QStringLiteral("Daily MTM Bills"), QStringLiteral("t.BILLNO LIKE 'DLYMTM%'")},
        {QStringLiteral("Expiry Bills"), QStringLiteral("SUBSTR(t.BILLNO, 1, 6) IN ('DLYEXP', 'MTMEDY')")},
        {QStringLiteral("Margin"), QStringLiteral("t.BILLNO = 'CDSMarg'")},
        {QStringLiteral("Voucher All"), QStringLiteral("t.TRN_TYPE = 'V'")},
        {QStringLiteral("Bank Entries"), QStringLiteral("t.BILLNO LIKE 'B%' AND t.TRN_TYPE = 'V'")},
        {QStringLiteral("Cash Book Entries"), QStringLiteral("t.BILLNO LIKE 'C%' AND t.TRN_TYPE = 'V'")},
        {QStringLiteral("Journal Entries"), QStringLiteral("t.BILLNO LIKE 'JV%' AND t.TRN_TYPE = 'V'")},
        {QStringLiteral("Additional Margin"), QStringLiteral("t.BILLNO = 'F&OADMG'")},
        {QStringLiteral("CuBills"), QStringLiteral("SUBSTR(t.BILLNO, 1, 6) IN ('DLYMTM', 'DLYEXP', 'MTMEDY', 'OPTDLY', 'OPTEXP')")},
        {QStringLiteral("Option Bills"), QStringLiteral("SUBSTR(t.BILLNO, 1, 6) IN ('OPTDLY', 'OPTEXP')")},
    };
    if (equity) {
        static const QSet<QString> equityLines{QStringLiteral("Daily MTM Bills"), QStringLiteral("Expiry Bills"),
                                               QStringLiteral("Bank Entries"), QStringLiteral("Cash Book Entries"),
                                               QStringLiteral("Journal Entries"), QStringLiteral("Additional Margin")};
        // The equity ledger posts margin under its own bill number, so the condition of the
        // client's ledger would find nothing there.
        if (selection == QLatin1String("Margin"))
            return QStringLiteral("t.BILLNO = 'F&OMarg'");
        // A selection outside the set puts no condition on the equity lines: "Option Bills"
        // narrows the client's own ledger, while the equity lines of the period are all taken.
        if (!equityLines.contains(selection))
            return QString();
    }
    return own.value(selection);
}

// Lines that are no opening-balance postings; a line without narration is one of them.
const QString kNotOpening = QStringLiteral("(t.NARR IS NULL OR t.NARR NOT LIKE 'Op.Bal%')");

} // namespace

LedgerYear ledgerYear(Database &db, const QString &exchange)
{
    LedgerYear y;
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO, COALESCE(VALDATEINFIN, 'Y') FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    // Without a row for the exchange, or with an empty date in it, the fields stay as LedgerYear
    // starts them. A missing VALDATEINFIN is read as 'Y', so the value date is hidden just where
    // 'N' is stored.
    if (q.next()) {
        if (!q.isNull(0))
            y.from = q.date(0);
        if (!q.isNull(1))
            y.to = q.date(1);
        y.hideValueDate = q.text(2) == QLatin1String("N");
    }
    return y;
}

QString equityLink(Database &db)
{
    const QString link = Settings::value(QStringLiteral("EquityLink"), QString(), QStringLiteral("NSE")).toUpper();
    // The link name becomes part of a table name in the SQL and cannot be bound as a value, so
    // anything but a plain identifier is turned down here.
    if (link.isEmpty() || !db::isIdentifier(link))
        return QString();
    // Asks the linked database for a column of its ledger table before a query relies on it. A
    // failure counts as no link, so the client's own ledger still opens; clientLedger reports the
    // outcome in equityIncluded.
    try {
        return ColumnExistsAtLink(db, QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD"), link, link) ? link : QString();
    } catch (const std::exception &) {
        return QString(); // not configured: left out quietly
    }
}

// Translates a selection into the entry type that ledgerStatement hands to the statement query. An
// unknown selection gives an empty type.
QString ledgerTypeOf(const QString &selection)
{
    static const QHash<QString, QString> codes{
        {QStringLiteral("Additional Margin"), QStringLiteral("ADDMRG")}, {QStringLiteral("All"), QStringLiteral("ALL")},
        {QStringLiteral("Bank Entries"), QStringLiteral("BANK")},         {QStringLiteral("Cash Book Entries"), QStringLiteral("CASH")},
        {QStringLiteral("CuBills"), QStringLiteral("BILL")},              {QStringLiteral("Daily MTM Bills"), QStringLiteral("MTM")},
        {QStringLiteral("Expiry Bills"), QStringLiteral("EXP")},          {QStringLiteral("Journal Entries"), QStringLiteral("JV")},
        {QStringLiteral("Margin"), QStringLiteral("MARG")},               {QStringLiteral("Option Bills"), QStringLiteral("OPTBILL")},
        {QStringLiteral("Voucher All"), QStringLiteral("VOUALL")},
    };
    return codes.value(selection);
}

// These texts are also the keys in selectionCondition and ledgerTypeOf. A text changed here alone
// would raise no error: the window would list every line and the statement would get an empty
// entry type.
QStringList ledgerSelections()
{
    return {QStringLiteral("Additional Margin"), QStringLiteral("All"),          QStringLiteral("Bank Entries"),
            QStringLiteral("Cash Book Entries"), QStringLiteral("CuBills"),      QStringLiteral("Daily MTM Bills"),
            QStringLiteral("Expiry Bills"),      QStringLiteral("Journal Entries"), QStringLiteral("Margin"),
            QStringLiteral("Option Bills"),      QStringLiteral("Voucher All")};
}

// Runs before any query in clientLedger and ledgerStatement, so both refuse the same input. The
// first failing check decides the message and the field named; a period of one day, with equal
// dates, passes.
void checkLedgerArgs(const ClientLedgerArgs &a)
{
    if (a.code.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("From Date is Missing!"), QStringLiteral("Text11"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("To Date is Missing!"), QStringLiteral("Text12"));
    if (a.to < a.from)
        throw Refusal(QStringLiteral("Invalid Date Range!"), QStringLiteral("Text12"));
}


// Works in order: opening balance, then the lines with the balance carried from it, then the
// margin accounts added to the closing balance. The parts depend on this order, as each starts
// from the figure before it.
ClientLedger clientLedger(Database &db, const ClientLedgerArgs &a)
{
    checkLedgerArgs(a);
    const QString dp = db.dialect().dateParam();
    const QString code = a.code.trimmed().toUpper();
    const bool all = a.exchange == QLatin1String("All");
    const QString link = a.includeEquity ? equityLink(db) : QString();
    ClientLedger out;
    out.equityIncluded = !link.isEmpty();

    // Opening balance: every line before the first day, opening postings included.
    if (!a.ignoreOpening) {
        // Credit minus debit: credits of 1,500 and debits of 2,000 before the first day open the
        // ledger at -500.
        QString sql = QStringLiteral("SELECT SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) FROM {PARTYTRN} t "
                                     "WHERE t.PARTY_CD = ? AND t.WDATE < %1")
                          .arg(dp);
        QVariantList binds{code, a.from};
        if (!all) {
            sql += QStringLiteral(" AND t.EXCHANGE = ?");
            binds << a.exchange;
        }
        // The test for NULL is needed because NULL <> 'CDSMarg' is not true in SQL, and a line
        // without a bill number would drop out of the balance.
        if (!a.showMargin)
            sql += QStringLiteral(" AND (t.BILLNO IS NULL OR t.BILLNO <> 'CDSMarg')");
        out.opening = Decimal::fromVariant(db.scalar(sql, binds));
        // The linked ledger is taken whole here, without the exchange or the margin condition,
        // just as its lines are further down.
        if (!link.isEmpty())
            out.opening += Decimal::fromVariant(db.scalar(QStringLiteral("SELECT SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) "
                                                                         "FROM {PARTYTRN@%1} t WHERE t.PARTY_CD = ? AND t.WDATE < %2")
                                                              .arg(link, dp),
                                                          {code, a.from}));
    }

    // The lines: this ledger, the equity segment's, the unreleased vouchers.
    const QString dateColumn = a.realDate ? QStringLiteral("t.REALDATE") : QStringLiteral("t.WDATE");
    // The columns LedgerLineOrder orders by, named as it names them.
    QString sql = QStringLiteral("SELECT t.WDATE AS wdate, t.NARR AS narr, t.BILLNO AS billno, CAST(t.CHQNO AS VARCHAR(20)) AS chqno, "
                                 "t.VALUE_DATE AS vdate, COALESCE(t.DEBIT, 0) AS debit, COALESCE(t.CREDIT, 0) AS credit, "
                                 "t.PARTYTRN_ID AS trn_id, t.TRN_TYPE AS ttype, t.TR_DATE AS trd, 'L' AS src, t.EXCHANGE AS exch, "
                                 "t.USERID AS usr, t.CONTROLNO AS ctl, t.TRNSLNO AS ln, t.NARR AS lnarr "
                                 "FROM {PARTYTRN} t WHERE t.PARTY_CD = ? AND %1 >= %2 AND %1 <= %2 AND %3")
                      .arg(dateColumn, dp, kNotOpening);
    // The values of all branches of the UNION share this one list and must stand in the order of
    // the question marks. Each branch therefore appends its text and its values together.
    QVariantList binds{code, a.from, a.to};
    if (!a.showMargin)
        sql += QStringLiteral(" AND (t.BILLNO IS NULL OR t.BILLNO <> 'CDSMarg')");
    if (!all) {
        sql += QStringLiteral(" AND t.EXCHANGE = ?");
        binds << a.exchange;
    }
    if (const QString c = selectionCondition(a.selection, false); !c.isEmpty())
        sql += QStringLiteral(" AND ") + c;
    // Used for the client's own and the equity lines. Comparing the first characters instead of
    // using LIKE keeps a typed % or _ an ordinary character: "chq" becomes SUBSTR(UPPER(t.NARR),
    // 1, 3) = 'CHQ'. A line without narration does not match.
    auto prefix = [&](QString &s, QVariantList &b) {
        if (!a.narrPrefix.isEmpty()) {
            s += QStringLiteral(" AND SUBSTR(UPPER(t.NARR), 1, %1) = ?").arg(a.narrPrefix.size());
            b << a.narrPrefix.toUpper();
        }
    };
    prefix(sql, binds);
    if (a.excludeOptMtm)
        sql += QStringLiteral(" AND (t.BILLNO IS NULL OR SUBSTR(t.BILLNO, 1, 6) <> 'OPTMTM')");
    if (!link.isEmpty()) {
        // A UNION pairs columns by position, so this list must keep the number and order of the
        // first SELECT; the casts give the empty columns a type. The id is NULL because a
        // PARTYTRN_ID of the linked database would point to a different line in this one.
        sql += QStringLiteral(" UNION ALL SELECT t.WDATE, t.NARR, t.BILLNO, CAST(t.CHQNO AS VARCHAR(20)), t.VALUE_DATE, "
                              "COALESCE(t.DEBIT, 0), COALESCE(t.CREDIT, 0), NULL, t.TRN_TYPE, t.TR_DATE, 'E', CAST(NULL AS VARCHAR(10)), "
                              "CAST(NULL AS VARCHAR(20)), CAST(NULL AS BIGINT), CAST(NULL AS BIGINT), t.NARR "
                              "FROM {PARTYTRN@%4} t WHERE t.PARTY_CD = ? AND %1 >= %2 AND %1 <= %2 AND %3")
                   .arg(dateColumn, dp, kNotOpening, link);
        binds << code << a.from << a.to;
        if (const QString c = selectionCondition(a.selection, true); !c.isEmpty())
            sql += QStringLiteral(" AND ") + c;
        prefix(sql, binds);
    }
    if (a.includeUnreleased) {
        // Vouchers not yet released, cancelled ones left out, picked by voucher date and shown
        // under their entry date. Their debit and credit stand as the client's own and enter the
        // running balance the same way round as ledger lines. The selection and the narration
        // prefix do not narrow them.
        sql += QStringLiteral(" UNION ALL SELECT date(v.ENTRYDATE), v.NARR, v.VOUTYPE, CAST(NULL AS VARCHAR(20)), date(v.ENTRYDATE), "
                              "COALESCE(v.DEBIT, 0), COALESCE(v.CREDIT, 0), NULL, 'A', v.ENTRYDATE, 'V', v.EXCHANGE, v.USERID, v.CONTROLNO, "
                              "CAST(NULL AS BIGINT), v.NARR FROM {VOUFILE} v "
                              "WHERE v.CLIENTCODE = ? AND v.VOUDATE >= %1 AND v.VOUDATE <= %1 "
                              "AND (v.STATUS IS NULL OR v.STATUS <> 'Cancel') AND v.VOUNO = 'UnPosted'")
                   .arg(dp);
        binds << code << a.from << a.to;
        if (!all) {
            sql += QStringLiteral(" AND v.EXCHANGE = ?");
            binds << a.exchange;
        }
    }
    // Rows from the other sources have NULL as trn_id and ln. This tells LedgerLineOrder whether
    // such rows can be among those it sorts.
    const LedgerLines lines = link.isEmpty() && !a.includeUnreleased ? LedgerLines::OfTheLedger : LedgerLines::WithOthers;
    // The UNION is wrapped as l so that the order can use the column names given in the first
    // SELECT. Both texts go into one arg() call, which does not search the inserted SQL for
    // markers again.
    sql = QStringLiteral("SELECT * FROM (%1) l ORDER BY %2").arg(sql, LedgerLineOrder(a.orderBy, QStringLiteral("l"), lines));

    // Kept unrounded while each line shows a rounded copy, so rounding does not build up. From
    // zero, two credits of 0.125 show 0.12 and then 0.25; carrying the rounded figure on would end
    // at 0.24.
    Decimal running = out.opening;
    {
        auto q = db.query(sql, binds);
        while (q.next()) {
            // Columns are read by their position in the first SELECT, so a column added there in
            // the middle moves every index after it.
            ClientLedgerLine l;
            l.date = q.date(0);
            l.narr = q.text(1);
            l.billNo = q.text(2);
            l.chqNo = q.text(3);
            l.valueDate = q.date(4);
            l.debit = q.decimal(5);
            l.credit = q.decimal(6);
            l.key = q.integer(7);
            l.trnType = q.text(8);
            l.exchange = q.text(11);
            l.user = q.text(12);
            l.source = q.text(10).isEmpty() ? QLatin1Char('L') : q.text(10).at(0);
            running += l.credit - l.debit;
            out.totalDebit += l.debit;
            out.totalCredit += l.credit;
            l.balance = running.roundHalfEven(2);
            // Lines of the equity ledger and unreleased vouchers stay closed, since drillTarget
            // needs a PARTYTRN_ID of this database. Of the client's own lines, any voucher line
            // opens, and a bill line does when its number begins with a known prefix.
            l.openable = l.source == QLatin1Char('L')
                         && (l.trnType == QLatin1String("V")
                             || std::any_of(kOpenablePrefixes.begin(), kOpenablePrefixes.end(),
                                            [&](const QString &p) { return l.billNo.startsWith(p); }));
            out.lines << l;
        }
    }
    out.closing = running.roundHalfEven(2);

    // The client's margin accounts: of one exchange, or of each of its exchanges for "All".
    QList<QPair<QString, QPair<QString, QString>>> settings; // exchange -> daily, cash
    {
        QString s = QStringLiteral("SELECT EXCHANGE, DAILYMARGINACCOUNTCODE, CASHMARGINACCOUNTCODE FROM {CUPARTYMST_FIXES} "
                                   "WHERE PARTY_CD = ?");
        QVariantList b{code};
        if (!all) {
            s += QStringLiteral(" AND EXCHANGE = ?");
            b << a.exchange;
        }
        auto q = db.query(s + QStringLiteral(" ORDER BY EXCHANGE"), b);
        while (q.next())
            settings.append({q.text(0), {q.text(1), q.text(2)}});
    }
    // The settings were read into a list first, so their query is finished before GetLedgerBalance
    // runs. Each margin account is asked for with the exchange it was set up for, and for "All"
    // the results add up; an empty account code is skipped.
    for (const auto &s : settings) {
        if (!s.second.first.isEmpty())
            out.dailyMargin += GetLedgerBalance(db, s.second.first, s.first, a.from, a.to);
        if (!s.second.second.isEmpty())
            out.cashMargin += GetLedgerBalance(db, s.second.second, s.first, a.from, a.to);
    }
    // Starts from the unrounded running balance, so the sum is rounded once and not on top of the
    // rounded closing.
    out.closingPlusOther = (running + out.cashMargin + out.dailyMargin).roundHalfEven(2);
    // Covers the client's waiting vouchers of every date and exchange, whatever the arguments say,
    // so it can differ from the sum of the voucher lines listed. It is reported by itself and not
    // added to a balance here.
    out.unreleased = Decimal::fromVariant(db.scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {VOUFILE} "
                                                                   "WHERE CLIENTCODE = ? AND (STATUS IS NULL OR STATUS <> 'Cancel') "
                                                                   "AND VOUNO = 'UnPosted'"),
                                                    {code}));
    return out;
}

// Nets the deposited quantity of each scrip up to the date, multiplies it by the latest price on
// or before that date and takes VARIANCE percent of it, 100 when none is set. With 150 in, 50 out,
// a price of 250 and a variance of 80, the scrip counts 100 * 250 * 80 / 100 = 20,000. A scrip
// without such a price, or not in SHAREMST, adds nothing, because the joins drop it.
Decimal securityValue(Database &db, const QString &client, const QDate &date)
{
    const QString dp = db.dialect().dateParam();
    return Decimal::fromVariant(db.scalar(
        QStringLiteral("SELECT SUM(q.qty * p.CLOSPRICE * COALESCE(s.VARIANCE, 100) / 100) FROM "
                       "(SELECT SCRIPCD, SUM(COALESCE(DQTYCREDIT, 0) - COALESCE(DQTYDEBIT, 0)) AS qty FROM {SECURITYDEPOSIT} "
                       "WHERE CLIENTCD = ? AND TRXDATE <= %1 GROUP BY SCRIPCD) q "
                       "JOIN {SHAREMST} s ON s.SH_CODE = q.SCRIPCD "
                       "JOIN {SECURITYVALUEPRICE} p ON p.SCRIPCD = q.SCRIPCD AND p.VALUEDATE = "
                       "(SELECT MAX(x.VALUEDATE) FROM {SECURITYVALUEPRICE} x WHERE x.SCRIPCD = q.SCRIPCD AND x.VALUEDATE <= %1) "
                       "WHERE q.qty <> 0")
            .arg(dp),
        {client, date, date}));
}

void writeLedgerWorkbook(const QString &path, const ClientLedger &ledger, const ClientLedgerArgs &args, const QString &company,
                         const QString &clientName)
{
    report::XlsxBook book(path, QStringLiteral("Ledger"));
    book.text(0, 0, company, true);
    book.text(1, 0, QStringLiteral("Date From - ") + DateText::format(args.from) + QStringLiteral(" To ") + DateText::format(args.to), true);
    book.text(2, 0, QStringLiteral("Client Code - ") + args.code + QStringLiteral(" - Name - ") + clientName, true);
    const QStringList heads{QStringLiteral("Date"),       QStringLiteral("Narration"), QStringLiteral("Bill No"),
                            QStringLiteral("Cheque No"),  QStringLiteral("Value Date"), QStringLiteral("Debit"),
                            QStringLiteral("Credit"),     QStringLiteral("Net")};
    for (int c = 0; c < heads.size(); ++c)
        book.text(3, c, heads[c], true);
    // Rows count from 0: three title rows and the headings fill rows 0 to 3, so four rows are
    // frozen and the data begins at row 4.
    book.freezeRows(4);
    int r = 4;
    const QString money = QStringLiteral("0.00"), day = QStringLiteral("dd-MM-yyyy");
    // The row is left out for a zero opening. The balances of the lines already contain the
    // opening, so nothing is recalculated here.
    if (!ledger.opening.isZero()) {
        book.date(r, 0, args.from, day);
        book.text(r, 1, QStringLiteral("Opening Balance"));
        book.text(r, 4, QStringLiteral("O"));
        // The sign picks the column: an opening of -500 is written as debit 500, credit 0 and net
        // -500.
        book.number(r, 5, ledger.opening.sign() < 0 ? ledger.opening.abs() : Decimal(0), money);
        book.number(r, 6, ledger.opening.sign() > 0 ? ledger.opening : Decimal(0), money);
        book.number(r, 7, ledger.opening, money);
        ++r;
    }
    for (const auto &l : ledger.lines) {
        book.date(r, 0, l.date, day);
        book.text(r, 1, l.narr);
        book.text(r, 2, l.billNo);
        book.text(r, 3, l.chqNo);
        // A line without a value date leaves its cell empty.
        if (l.valueDate.isValid())
            book.date(r, 4, l.valueDate, day);
        book.number(r, 5, l.debit, money);
        book.number(r, 6, l.credit, money);
        book.number(r, 7, l.balance, money);
        ++r;
    }
    for (int c = 0; c < heads.size(); ++c)
        book.columnWidth(c, c == 1 ? 40 : 14);
    book.close();
}

// Finds what a ledger line opens. Key 0 or a key without a row returns the target untouched; a
// line that is neither voucher nor bill returns with its number and exchange filled in but its
// kind as it started.
DrillTarget drillTarget(Database &db, qint64 key)
{
    DrillTarget t;
    if (key == 0)
        return t;
    auto q = db.query(QStringLiteral("SELECT BILLNO, EXCHANGE, CONTROLNO FROM {PARTYTRN} WHERE PARTYTRN_ID = ?"), {key});
    if (!q.next())
        return t;
    t.billNo = q.text(0);
    t.exchange = q.text(1);
    t.controlNo = q.integer(2);
    for (const char *p : {"BRV", "BPV", "CPV", "CRV", "JV"})
        if (t.billNo.startsWith(QLatin1String(p))) {
            t.kind = DrillTarget::Voucher;
            // The type is the first three characters without spaces: "BRV12" gives "BRV", and "JV
            // 7" gives "JV", where the trimming is needed.
            t.vouType = t.billNo.left(3).trimmed();
            if (t.exchange.isEmpty())
                t.exchange = QStringLiteral("NSE");
            return t;
        }
    // The prefixes all have six characters and differ, so at most one can match and the loop needs
    // no break.
    for (const QString &p : kOpenablePrefixes)
        if (t.billNo.startsWith(p)) {
            t.kind = DrillTarget::Bill;
            t.expiryDay = p == QLatin1String("MTMEDY");
        }
    return t;
}

// Prints through the ledger statement's query instead of the rows clientLedger found, with the one
// client as both ends of the party range. The settings for equity, unreleased vouchers, real dates
// and option MTM are not handed on.
std::shared_ptr<report::Report> ledgerStatement(Database &db, const ClientLedgerArgs &a, const QString &company)
{
    checkLedgerArgs(a);
    FinLedgerArgs f;
    f.FromDate = a.from;
    f.ToDate = a.to;
    f.FromParty = f.ToParty = a.code.trimmed().toUpper();
    f.Exchange = a.exchange;
    f.EntryType = ledgerTypeOf(a.selection);
    f.NarrationPrefix = a.narrPrefix;
    f.ShowMargin = a.showMargin;
    f.IgnoreOpening = a.ignoreOpening;
    const BuiltQuery built = BuildFinLedgerQuery(db, f);
    // in the order of the window's lines
    return statementReport(db, built, company, a.from, a.to, a.orderBy);
}

// --- the bill view ----------------------------------------------------------------------

ClientBill clientBill(Database &db, const QString &exchange, const QDate &billDate, const QString &billNo, const QString &shown)
{
    if (!billDate.isValid())
        throw Refusal(QStringLiteral("The bill has no date."));
    const QString dp = db.dialect().dateParam();
    ClientBill b;
    // The first six characters of the bill number decide both the caption and which trades belong
    // to the bill.
    const QString type = billNo.left(6);
    static const QHash<QString, QString> captions{
        {QStringLiteral("DLYMTM"), QStringLiteral("Client MTM/Difference Bill")},
        {QStringLiteral("DLYEXP"), QStringLiteral("Client Future tExpiry Bill")},
        {QStringLiteral("OPTDLY"), QStringLiteral("Option Bill")},
        {QStringLiteral("OPTEXP"), QStringLiteral("Option Expiry Bill")},
    };
    b.caption = type == QLatin1String("MTMEDY") ? QStringLiteral("Client Expiry Bill")
                                                : captions.value(type, QStringLiteral("Client MTM/Difference Bill"));
    // The clearing bank's bill is the clearing member's.
    QString client = shown;
    // The replaced code is the one both queries below use, for the trades and for the stored
    // charges.
    if (client == GetClearingBank(db, exchange))
        client = GetClearingMemberId(db, exchange);

    // Splits a day's trades among the bill types: options against the rest, and trades on the
    // expiry date against earlier ones. For OPTDLY a missing status is read as a blank, since NULL
    // NOT IN (...) is not true and would lose the trade. An unknown type gets 1 = 0, which keeps
    // the SQL valid and lists no trades, while the charges are still read.
    QString condition;
    if (type == QLatin1String("DLYMTM"))
        condition = QStringLiteral("f.TRADE_DATE <> f.EXPIRYDATE AND f.INSTRUMENT_TYPE NOT LIKE 'OPT%'");
    else if (type == QLatin1String("OPTDLY"))
        condition = QStringLiteral("f.INSTRUMENT_TYPE LIKE 'OPT%' AND COALESCE(f.TRADESTATUS, ' ') NOT IN ('AS', 'EX')");
    else if (type == QLatin1String("DLYEXP") || type == QLatin1String("MTMEDY"))
        condition = QStringLiteral("f.TRADE_DATE = f.EXPIRYDATE AND f.INSTRUMENT_TYPE NOT LIKE 'OPT%'");
    else if (type == QLatin1String("OPTEXP"))
        condition = QStringLiteral("f.TRADE_DATE = f.EXPIRYDATE AND f.INSTRUMENT_TYPE LIKE 'OPT%' AND f.TRADESTATUS IN ('AS', 'EX')");
    else
        condition = QStringLiteral("1 = 0");

    {
        // The join to CUBILL ties the trades to a stored bill: without a bill of this number for
        // the client, day and exchange, no line is listed. The client also needs a
        // CUPARTYMST_FIXES row for the exchange, which supplies the brokerage method.
        auto q = db.query(QStringLiteral("SELECT f.INSTRUMENT_TYPE, f.SYMBOL, f.EXPIRYDATE, f.OPTIONTYPE, f.MULTIPLIER, f.TRN_QTY, "
                                         "f.TRADEPRICE, COALESCE(f.TRN_BROK, 0), COALESCE(f.REF_PRICE, 1), f.TRADESTATUS, "
                                         "p1.BROKERAGEMETHOD FROM {CUTRNMAST} f "
                                         "JOIN {CUPARTYMST_FIXES} p1 ON p1.PARTY_CD = f.CLIENTCODE AND p1.EXCHANGE = f.EXCHANGE "
                                         "JOIN {CUBILL} c ON c.CLIENTID = f.CLIENTCODE AND c.BDATE = f.TRADE_DATE AND c.EXCHANGE = f.EXCHANGE "
                                         "WHERE f.CLIENTCODE = ? AND f.TRADE_DATE = %1 AND f.EXCHANGE = ? AND c.BILLNO = ? AND %2 "
                                         "ORDER BY f.SECURITYNAME, f.INSTRUMENT_TYPE, f.SYMBOL")
                              .arg(dp, condition),
                          {client, billDate, exchange, billNo});
        const QLocale c = QLocale::c();
        while (q.next()) {
            BillLine l;
            l.contract = q.text(0) + q.text(1) + c.toString(q.date(2), QStringLiteral("ddMMMyyyy")).toUpper();
            l.optionType = q.text(3);
            l.multiplier = q.decimal(4);
            l.qty = q.decimal(5);
            l.rate = q.decimal(6);
            l.brok = q.decimal(7);
            const Decimal ref = q.decimal(8);
            l.status = q.text(9);
            const bool chargesBrokerage = q.text(10) == QLatin1String("Pay") || q.text(10) == QLatin1String("Charge");
            const Decimal value = (l.rate * l.qty * l.multiplier * ref).roundHalfAway(2);
            // The value carries the sign of the quantity, so brokerage is added before the sign is
            // dropped. With brokerage of 5, a purchase of 1,000 becomes 1,005 and a sale of -1,000
            // becomes 995: it raises the cost and lowers the proceeds.
            const Decimal withBrok = chargesBrokerage ? (value + l.brok).abs() : value.abs();
            if (l.qty.sign() > 0)
                l.purchase = withBrok;
            else if (l.qty.sign() < 0)
                l.sale = withBrok;
            // Lines marked BF or CF count in the purchase and sale totals but not in the turnover.
            // EX and AS lines get a rate of 0 and so a turnover of 0.
            if (l.status != QLatin1String("BF") && l.status != QLatin1String("CF")) {
                const Decimal rate = l.status == QLatin1String("EX") || l.status == QLatin1String("AS")
                                         ? Decimal(0)
                                         : (l.rate * ref).roundHalfAway(4);
                // Turnover uses the rate already rounded to four places: 0.12345 becomes 0.1235,
                // and 1,000 units with multiplier 1 give 123.50, not 123.45. A quantity of zero
                // takes the second branch and gives 0.
                if (l.qty.sign() > 0)
                    l.buyTurn = (l.qty * rate * l.multiplier).roundHalfAway(2);
                else
                    l.saleTurn = (l.qty.abs() * rate * l.multiplier).roundHalfAway(2);
            }
            // the totals are the sums of the lines listed
            b.totalPurchase += l.purchase;
            b.totalSale += l.sale;
            b.buyTurnover += l.buyTurn;
            b.saleTurnover += l.saleTurn;
            b.lines << l;
        }
    }
    {
        // The charges and the net amount are taken as stored with the bill, not worked out from
        // the lines above. Without a row they stay as ClientBill starts them.
        auto q = db.query(QStringLiteral("SELECT NSETAX, STAX, STAMP, STAX_TURN, STAX_STAMP, TAX1, STAX_TAX1, TAX2, STAX_TAX2, TAX3, "
                                         "STAX_TAX3, TAX4, NETAMT, BROK, SBC_STAX, KKC_STAX, CGST, SGST, IGST, UTT FROM {CUBILL} "
                                         "WHERE BILLNO = ? AND CLIENTID = ? AND EXCHANGE = ? AND BDATE = %1")
                              .arg(dp),
                          {billNo, client, exchange, billDate});
        if (q.next()) {
            // Pairs each field with a column of the SELECT by position. A column added or moved
            // there needs the same change here and in the loop's count of 20.
            Decimal *fields[] = {&b.nsetax, &b.stax, &b.stamp, &b.staxTurn, &b.staxStamp, &b.tax1, &b.staxTax1,
                                 &b.tax2,   &b.staxTax2, &b.tax3, &b.staxTax3, &b.tax4, &b.netAmt, &b.brokerage,
                                 &b.sbc,    &b.kkc,  &b.cgst, &b.sgst, &b.igst, &b.utt};
            for (int i = 0; i < 20; ++i)
                *fields[i] = q.decimal(i);
        }
    }
    {
        auto q = db.query(QStringLiteral("SELECT TAX1NARR, TAX2NARR, TAX3NARR, TAX4NARR, STAMPDUTYNARR FROM {CUPARA} WHERE EXCHANGE = ?"),
                          {exchange});
        // Remembers whether the exchange has a row, so that name() reads a column just when there
        // is one. A missing row and an empty name both give the default caption.
        const bool row = q.next();
        auto name = [&](int i, const QString &def) { return row && !q.text(i).isEmpty() ? q.text(i) : def; };
        b.tax1Name = name(0, QStringLiteral("Tax1 Charges"));
        b.tax2Name = name(1, QStringLiteral("Tax2 Charges"));
        b.tax3Name = name(2, QStringLiteral("Tax3 Charges"));
        b.tax4Name = name(3, QStringLiteral("Tax4 Charges"));
        b.stampName = name(4, QStringLiteral("Other Charges"));
    }
    return b;
}

} // namespace kovra::accounts
