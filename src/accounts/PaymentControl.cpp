/*
 * Builds the SQL of two payment control reports, runs it as printed reports, and turns one of them
 * into grid rows and a workbook. Each query is a UNION ALL of parts gathered in PcParts: a part
 * yields a party's branch, group, code and name, and fills one numbered figure while leaving zero
 * in the others. The outer SELECT sums the figures per party, so several parts can feed one figure
 * and a party may be missing from some. One report also refills two session work tables that its
 * query reads, so its SQL has to run in that session before the next build. The grid relies on
 * rows sorted by branch, because it closes a total when the branch changes.
 */
#include "accounts/PaymentControl.h"
#include "common/SqlText.h"

#include "common/Lookups.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/TableDecl.h"
#include "report/XlsxBook.h"

#include <QLocale>
#include <QRegularExpression>

namespace kovra::accounts {

using db::Database;
using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;

// A named namespace: the folder is built as one unity source.
namespace paycontrol {

using PcSql = Sql;

// Goes into the SQL as quoted text rather than as a bind, so the value must not contain a quote
// character.
const QString kClients = QStringLiteral("Sundry Debtors/Creditors");
// The party columns of a part: the account m.
const QString kParty = QStringLiteral("m.BRANCHIND AS br, m.GROUPCLIENT AS gc, m.PAR_CODE AS code, m.PAR_NAME AS name");
// Names beginning so mark the auxiliary margin accounts.
const QString kNotMarginName = QStringLiteral("COALESCE(SUBSTR(m.PAR_NAME, 1, 3), ' ') NOT IN ('SM-', 'DM-')");

// Gives the figure columns of one part: count 3, at 1 and expression X yield "0 AS f0, X AS f1, 0
// AS f2". UNION ALL needs the same number of columns from its parts, so the unused figures are
// written as zeros instead of being left out.
QString figureList(int count, int at, const QString &expr)
{
    QStringList f;
    for (int i = 0; i < count; ++i)
        f << (i == at ? expr : QStringLiteral("0")) + QStringLiteral(" AS f%1").arg(i);
    return f.join(QStringLiteral(", "));
}

// Credit minus debit, so a positive net means the party is in credit. A null amount counts as nil,
// which keeps a line with only one side filled from being lost. It names the alias t, so a part
// using it must give its ledger table that alias.
const QString kLedgerNet = QStringLiteral("COALESCE(SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)), 0)");

// Collects the parts of one query. The caller picks the number of figures, calls the part methods
// in turn and then wraps `inner` in the outer SELECT. It keeps references to the database and the
// arguments, so both must outlive it.
struct PcParts {
    Database &db;
    const PaymentControlArgs &a;
    // The number of figure columns, 11 or 12 here. It has to equal the length of the caller's list
    // of names, because the outer query sums f0 up to the last name.
    int figures;
    // The dialect's placeholder for a date. It is written into the text wherever a date is
    // compared, and each place it is written needs its own date among the binds.
    QString dp;
    // The UNION ALL so far, text and binds together. Binds are positional, so fragments must be
    // added in the order in which they stand in the SQL.
    PcSql inner;

    // The payment control report's client condition also asks for the PAN.
    bool pan = false;

    PcParts(Database &d, const PaymentControlArgs &args, int n) : db(d), a(args), figures(n), dp(d.dialect().dateParam()) {}

    // The four narrowings; the exchange on `exchangeColumn` (none when empty).
    PcSql narrow(const QString &exchangeColumn, bool exchange = true) const
    {
        // Each condition starts with AND and is added only when its argument narrows. An exchange
        // NCDEX with a client C1 on t.EXCHANGE gives " AND t.EXCHANGE = ? AND m.PAR_CODE = ?" with
        // those two binds. "All" is what switches the exchange off; for client, branch and group
        // it is an empty text. The account table must be joined as m.
        PcSql f;
        if (exchange && !exchangeColumn.isEmpty() && a.exchange != QLatin1String("All"))
            f.add(QStringLiteral(" AND %1 = ?").arg(exchangeColumn), {a.exchange});
        if (!a.client.isEmpty())
            f.add(QStringLiteral(" AND m.PAR_CODE = ?"), {a.client});
        if (!a.branch.isEmpty())
            f.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.branch});
        if (!a.group.isEmpty())
            f.add(QStringLiteral(" AND m.GROUPCLIENT = ?"), {a.group});
        return f;
    }
    QString clientTest() const
    {
        // The text starts with AND, so it has to follow a condition that already stands after
        // WHERE. The name test replaces a null prefix by a blank, as NOT IN on a null is not true
        // and would drop an account without a name.
        return QStringLiteral(" AND m.GROUPCODE = '%1' AND %2").arg(kClients, kNotMarginName) + panTest(QStringLiteral("m"));
    }
    QString panTest(const QString &account) const
    {
        // Takes the alias as an argument because the firm's bills test the account that was posted
        // to, not the account m they are shown under.
        return pan ? QStringLiteral(" AND %1.ITAXNO IS NOT NULL").arg(account) : QString();
    }

    // SELECT party, figures FROM/WHERE body [narrowing] tail
    void part(int figure, const QString &value, const PcSql &body, const PcSql &narrowing, const QString &tail,
              const QVariantList &valueBinds = {})
    {
        // UNION ALL and not UNION: two margin rows of one client with equal amounts are identical
        // rows, and UNION would merge them into one and lose an amount.
        if (!inner.text.isEmpty())
            inner.add(QStringLiteral(" UNION ALL "));
        // The value's binds come first because the select list stands before FROM; the days in
        // debit use this to pass the current date. The narrowing follows the body's WHERE and
        // precedes the tail, since the tail may hold GROUP BY and HAVING.
        inner.add(QStringLiteral("SELECT ") + kParty + QStringLiteral(", ") + figureList(figures, figure, value) + QLatin1Char(' '),
                  valueBinds)
            .add(body)
            .add(narrowing)
            .add(tail);
    }
    static QString perParty(const QString &sumExpr, bool nonZero)
    {
        // Groups by the same four columns that kParty selects, so a change to one needs the same
        // change in the other. With nonZero a party whose sum is nil gives no row, which cannot
        // alter the outer sums. Without it the sum expression is not read, and callers pass an
        // empty text.
        QString t = QStringLiteral(" GROUP BY m.BRANCHIND, m.GROUPCLIENT, m.PAR_CODE, m.PAR_NAME");
        if (nonZero)
            t += QStringLiteral(" HAVING %1 <> 0").arg(sumExpr);
        return t;
    }
    // The net of the clients' ledger lines `where` picks, a party's figure
    // when it is not zero.
    void ledgerNet(int figure, const PcSql &where)
    {
        // The caller's `where` follows WHERE directly and so must start with a condition, not with
        // AND. The same net expression is both selected and tested in HAVING, so the two cannot
        // drift apart.
        part(figure, kLedgerNet,
             PcSql().add(QStringLiteral("FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD WHERE ")).add(where).add(clientTest()),
             narrow(QStringLiteral("t.EXCHANGE")), perParty(kLedgerNet, true));
    }
    // The parts both reports share, each as its own figure.
    void vouchersAndInterest()
    {
        // The brackets around the OR matter: AND binds tighter, so without them the date limit
        // would cover only the vouchers, and the client test and narrowings only the interest
        // lines.
        ledgerNet(0, PcSql().add(QStringLiteral("t.WDATE <= %1 AND (t.TRN_TYPE = 'V' OR t.SCRIPCD = 'INTCOM')").arg(dp), {a.tradeDate}));
    }
    void firmMargin()
    {
        // The credits are posted to the margin control account of an exchange but shown under that
        // exchange's COMCMID account, with the sign turned: credits of 300 and 200 appear as -500.
        // They share figure 3 with the clients' initial margin. The narrowing is empty, so the
        // chosen exchange, client, branch and group do not limit this part.
        part(3, QStringLiteral("0 - COALESCE(SUM(t.CREDIT), 0)"),
             PcSql().add(QStringLiteral("FROM {PARTYTRN} t JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE AND x.CODLYMARGINCONTROL = t.PARTY_CD "
                                        "JOIN {CUPARTYMST} m ON m.PAR_CODE = x.COMCMID WHERE t.WDATE = %1 AND t.BILLNO = 'F&OMarg'")
                             .arg(dp),
                         {a.tradeDate}),
             PcSql(), perParty(QString(), false));
    }
    void cashMarginVouchers()
    {
        // Reads the ledger of the cash margin account but groups by the client m that owns it, so
        // the money appears on the client's row. The exchange is part of the join, so a line
        // counts only for the client's setup row of the same exchange. Unlike the voucher figure,
        // it runs up to the financial date.
        part(4, kLedgerNet,
             PcSql().add(QStringLiteral("FROM {CUPARTYMST_FIXES} f JOIN {CUPARTYMST} m ON m.PAR_CODE = f.PARTY_CD "
                                        "JOIN {PARTYTRN} t ON t.PARTY_CD = f.CASHMARGINACCOUNTCODE AND t.EXCHANGE = f.EXCHANGE "
                                        "WHERE t.TRN_TYPE = 'V' AND t.WDATE <= %1 AND ")
                                 .arg(dp)
                             + kNotMarginName + panTest(QStringLiteral("m")),
                         {a.financialDate}),
             narrow(QStringLiteral("f.EXCHANGE")), perParty(kLedgerNet, true));
    }
    // Every ledger line to the financial date but the opening balance (a line
    // without narration counts).
    void netBalance()
    {
        // NOT LIKE on a null narration is neither true nor false and would drop the line, so null
        // is tested on its own. The opening balance lines are left out here; the balance held with
        // the account is figure 9.
        ledgerNet(2, PcSql().add(QStringLiteral("1 = 1 AND t.WDATE <= %1 AND (t.NARR IS NULL OR t.NARR NOT LIKE 'Op.Balance%')").arg(dp),
                                 {a.financialDate}));
    }
    void turnover()
    {
        // The absolute quantity makes purchases and sales add up instead of cancelling: 10 bought
        // and 10 sold at 100 with a multiplier of 5 give 5000 + 5000 = 10000. Rows marked BF or CF
        // are not counted, while a null status is.
        part(5, QStringLiteral("COALESCE(SUM(ABS(c.TRN_QTY) * c.TRADEPRICE * c.MULTIPLIER), 0)"),
             PcSql().add(QStringLiteral("FROM {CUTRNMAST} c JOIN {CUPARTYMST} m ON m.PAR_CODE = c.CLIENTCODE WHERE c.TRADE_DATE = %1 "
                                        "AND COALESCE(c.TRADESTATUS, ' ') NOT IN ('BF', 'CF')")
                             .arg(dp),
                         {a.tradeDate})
                 .add(clientTest()),
             narrow(QStringLiteral("c.EXCHANGE")), perParty(QString(), false));
    }
    // The exposure of the positions carried forward, at the day's closing
    // prices; the exchange asked for on `exchangeColumn`.
    void exposure(const QString &exchangeColumn)
    {
        // The price must match on contract, date and exchange. As this is an inner join, a
        // position without a price row for the day adds nothing. A contract that expires on the
        // trade date is left out, since its expiry has to be later. The join makes the two
        // exchange columns equal, so narrowing on c or on d picks the same rows.
        part(6, QStringLiteral("COALESCE(SUM(ABS(c.TRN_QTY) * d.CLOSPRICE * c.MULTIPLIER), 0)"),
             PcSql().add(QStringLiteral("FROM {CUTRNMAST} c JOIN {CUPARTYMST} m ON m.PAR_CODE = c.CLIENTCODE "
                                        "JOIN {CUDAILYPRICE} d ON d.CONTNAME = c.SECURITYNAME AND d.WDATE = c.TRADE_DATE "
                                        "AND d.EXCHANGE = c.EXCHANGE WHERE c.TRADESTATUS = 'CF' AND c.TRADE_DATE = %1 "
                                        "AND c.EXPIRYDATE > c.TRADE_DATE")
                             .arg(dp),
                         {a.tradeDate})
                 .add(clientTest()),
             narrow(exchangeColumn), perParty(QString(), false));
    }
    void brokerage()
    {
        // Kept in a variable because it is needed twice, as the selected figure and as the HAVING
        // test that drops parties without brokerage.
        const QString brok = QStringLiteral("COALESCE(SUM(COALESCE(c.TRN_BROK, 0)), 0)");
        part(8, brok,
             PcSql().add(QStringLiteral("FROM {CUTRNMAST} c JOIN {CUPARTYMST} m ON m.PAR_CODE = c.CLIENTCODE WHERE c.TRADE_DATE = %1").arg(dp),
                         {a.tradeDate})
                 .add(clientTest()),
             narrow(QStringLiteral("c.EXCHANGE")), perParty(brok, true));
    }
    void openingBalance()
    {
        // The opening amounts are stored per account and exchange, so with "All" a client's rows
        // are added together. No date limits them.
        const QString op = QStringLiteral("COALESCE(SUM(COALESCE(f.OPBAL, 0)), 0)");
        part(9, op,
             PcSql().add(QStringLiteral("FROM {CUPARTYMST_FIXES} f JOIN {CUPARTYMST} m ON m.PAR_CODE = f.PARTY_CD WHERE 1 = 1")).add(clientTest()),
             narrow(QStringLiteral("f.EXCHANGE")), perParty(op, true));
    }
    // A day's rows of a timestamp column: from the day's start to the next day's.
    PcSql onDay(const QString &column, const QDate &d) const
    {
        // A half-open range: for 5 March it takes from the start of 5 March up to, but not
        // including, the start of 6 March, so a row stamped 23:59 still counts. The text begins
        // with AND, and the two placeholders take the two dates in that order.
        return paycontrol::PcSql().add(QStringLiteral(" AND %1 >= %2 AND %1 < %2").arg(column, dp), {d, d.addDays(1)});
    }
};

ReportColumn pamount(const char *field, const char *caption, int width = 13)
{
    return textColumn(field, caption, width, QStringLiteral("0.00"), Align::Right, true);
}

void companyHeading(Database &db, ReportLayout &l)
{
    // the parameter row that carries an address, else the first
    auto q = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2 FROM {CUPARA} "
                                     "ORDER BY CASE WHEN ADD1 IS NULL THEN 1 ELSE 0 END, EXCHANGE"));
    // Without a parameter row the layout keeps the title it had. The sort puts rows with a null
    // ADD1 last, so a row with an address wins, and the exchange settles ties.
    if (q.next()) {
        l.title = q.text(0);
        QStringList address;
        // Blank address lines are skipped, so the joined text has no stray comma when only one is
        // filled; if both are blank no address is set.
        for (int i = 1; i <= 2; ++i)
            if (!q.text(i).trimmed().isEmpty())
                address << q.text(i).trimmed();
        if (!address.isEmpty())
            l.setText(QStringLiteral("Address"), address.join(QStringLiteral(", ")));
    }
}

report::ReportGroup pgroup(const char *field, const char *header, const char *footer)
{
    report::ReportGroup g;
    g.field = QString::fromLatin1(field);
    g.header = QString::fromLatin1(header);
    g.footer = QString::fromLatin1(footer);
    return g;
}

} // namespace paycontrol

// Throws a Refusal at the first argument that fails, naming the field concerned. The dates are
// tested first, before a database lookup is needed. An empty client, branch or group means no
// narrowing and passes. An empty exchange has no such meaning: it is looked up like a code, and
// only "All" skips the lookup.
void checkPaymentControlArgs(Database &db, const PaymentControlArgs &a)
{
    if (!a.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Trade Date (dd-mm-yyyy)."), QStringLiteral("DTP1"));
    if (!a.financialDate.isValid())
        throw Refusal(QStringLiteral("Enter the Financial Date (dd-mm-yyyy)."), QStringLiteral("DTP2"));
    if (!a.client.isEmpty() && !ClientExists(db, a.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
    if (!a.branch.isEmpty() && !BranchExists(db, a.branch))
        throw Refusal(QStringLiteral("The branch \"%1\" does not exist.").arg(a.branch), QStringLiteral("Text1"));
    if (!a.group.isEmpty() && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE GROUPCLIENT = ?"), {a.group}))
        throw Refusal(QStringLiteral("No client belongs to the group \"%1\".").arg(a.group), QStringLiteral("Combo2"));
    if (a.exchange != QLatin1String("All")
        && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange}))
        throw Refusal(QStringLiteral("The exchange \"%1\" is not set up.").arg(a.exchange), QStringLiteral("Combo1"));
}

// Tells whether the last-day profit and loss choice starts switched on for a company. The setting
// is a list parted by commas or semicolons, and an entry ending in * matches by prefix. "WOF*"
// matches "wof01", while "ABC" matches "abc" but not "ABC1".
bool pcrLastDayPnlDefault(const QString &companyCode)
{
    const QString list = Settings::value(QStringLiteral("PcrLastDayPnlFirms"), companyCode, QStringLiteral("WOF*"));
    // Taken by value because the entry is trimmed in place. An entry of blanks only survives
    // SkipEmptyParts, so it is tested again after trimming.
    for (QString p : list.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p.isEmpty())
            continue;
        // An entry of just * leaves an empty prefix, which starts any text, so it matches whatever
        // company is asked for.
        if (p.endsWith(QLatin1Char('*')) ? companyCode.startsWith(p.chopped(1), Qt::CaseInsensitive)
                                         : companyCode.compare(p, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// --- Payment Control Report-II ----------------------------------------------------------

BuiltQuery paymentControl2Query(Database &db, const PaymentControlArgs &a)
{
    // Comes first so that a refusal is raised before SQL is put together.
    checkPaymentControlArgs(db, a);
    // Eleven figures, f0 to f10; the last is the additional margin. The numbers in the section
    // comments count the parts, not the figures, and run to 13 because figures 3 and 7 are each
    // fed by two parts.
    paycontrol::PcParts p(db, a, 11);
    const QString dp = p.dp;
    const QString ledgerExchange = QStringLiteral("t.EXCHANGE");
    const QString net = paycontrol::kLedgerNet;
    // 1 vouchers and interest
    p.vouchersAndInterest();
    // 2 bills
    p.ledgerNet(1, paycontrol::PcSql().add(QStringLiteral("1 = 1 AND t.WDATE <= %1 AND t.SCRIPCD IN ('DLYMTM', 'DLYEXP', 'MTMEDY')").arg(dp),
                                           {a.tradeDate}));
    // 3 net balance
    p.netBalance();
    // 4 initial margin of the clients, one row per margin row: the margin
    // files' rule for every exchange
    p.part(3,
           QStringLiteral("CASE c.EXCHANGE WHEN 'MCX' THEN CASE WHEN c.MARGIN IS NULL OR c.SPLMGN IS NULL THEN 0 ELSE c.MARGIN + "
                          "c.SPLMGN + COALESCE(c.TENDERMGN, 0) + COALESCE(c.DELVMGN, 0) + COALESCE(c.SPREADBEN, 0) END "
                          "WHEN 'NCDEX' THEN CASE WHEN c.INITMARGIN IS NULL OR c.MTMVALUE IS NULL THEN 0 ELSE c.INITMARGIN + "
                          "c.MTMVALUE END ELSE COALESCE(c.MARGIN, 0) END"),
           paycontrol::PcSql().add(QStringLiteral("FROM {CUMARGIN} c JOIN {CUPARTYMST} m ON m.PAR_CODE = c.CLIENTCD WHERE c.WDATE = %1 "
                                    "AND COALESCE(c.FILETYPE, 'MG13') NOT IN ('MG17', 'MG16')")
                         .arg(dp),
                     {a.tradeDate})
               .add(p.clientTest()),
           p.narrow(QStringLiteral("c.EXCHANGE")), QString());
    // 5 the firm's margin, under its clearing member code
    p.firmMargin();
    // 6 cash margin: the vouchers of the client's cash margin accounts
    p.cashMarginVouchers();
    // 7 turnover
    p.turnover();
    // 8 exposure of the positions carried forward, at the day's closing prices
    p.exposure(QStringLiteral("c.EXCHANGE"));
    // 9 the day's bills of the clients
    p.part(7, net,
           paycontrol::PcSql().add(QStringLiteral("FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                    "LEFT JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE WHERE t.SCRIPCD IN ('DLYMTM', 'DLYEXP') "
                                    "AND t.PARTY_CD <> COALESCE(x.COMCMID, ' ')"))
               .add(p.onDay(QStringLiteral("t.TR_DATE"), a.tradeDate))
               .add(p.clientTest()),
           p.narrow(ledgerExchange), paycontrol::PcParts::perParty(net, true));
    // 10 the day's bills of the firm, under its clearing member code
    p.part(7, net,
           paycontrol::PcSql().add(QStringLiteral("FROM {PARTYTRN} t JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE "
                                    "AND (t.PARTY_CD = x.COMCLGBANK OR t.PARTY_CD = x.COMCMID) "
                                    "JOIN {CUPARTYMST} pa ON pa.PAR_CODE = t.PARTY_CD JOIN {CUPARTYMST} m ON m.PAR_CODE = x.COMCMID "
                                    "WHERE t.SCRIPCD IN ('DLYMTM', 'DLYEXP') "
                                    "AND COALESCE(SUBSTR(pa.PAR_NAME, 1, 3), ' ') NOT IN ('SM-', 'DM-')"))
               .add(p.onDay(QStringLiteral("t.TR_DATE"), a.tradeDate)),
           paycontrol::PcSql(), paycontrol::PcParts::perParty(net, true));
    // 11 brokerage
    p.brokerage();
    // 12 additional margin
    const QString add = QStringLiteral("COALESCE(SUM(COALESCE(x.MARGIN, 0)), 0)");
    // Figure 10 is summed and shown, but it stays out of the test that decides whether a party is
    // listed.
    p.part(10, add,
           paycontrol::PcSql().add(QStringLiteral("FROM {ADDMARGIN} x JOIN {CUPARTYMST} m ON m.PAR_CODE = x.CLIENTCD WHERE x.WDATE = %1").arg(dp),
                     {a.tradeDate}),
           p.narrow(QStringLiteral("x.EXCHANGE")), paycontrol::PcParts::perParty(add, true));
    // 13 opening balance
    p.openingBalance();

    // The position is the link: names[i] labels figure i, so the order must follow the figure
    // numbers given to the parts. The report's columns find their values by these names.
    const QStringList names{QStringLiteral("voucher"),  QStringLiteral("profit_loss"), QStringLiteral("Net_Bal"),
                            QStringLiteral("initmargin"), QStringLiteral("cash_margin"), QStringLiteral("turnover"),
                            QStringLiteral("exposure"), QStringLiteral("MTM"),         QStringLiteral("Brok"),
                            QStringLiteral("opbal"),    QStringLiteral("AddMgn")};
    QStringList sums, listed;
    // Builds the select list and the listing test side by side. Only f0 to f9 enter the test, so a
    // party that has nothing but additional margin is not listed. The test is on the total of
    // those figures, not on each one.
    for (int i = 0; i < names.size(); ++i) {
        sums << QStringLiteral("SUM(i.f%1) AS %2").arg(i).arg(names[i]);
        if (i < 10)
            listed << QStringLiteral("SUM(i.f%1)").arg(i);
    }
    // The inner binds go before the exchange, as their placeholders stand earlier in the text. The
    // subquery shuts out null codes because one null in a NOT IN list would keep the condition
    // from being true for any party. With "All" it finds no exchange of that name unless one is
    // set up so, and the firm's own rows then stay in.
    paycontrol::PcSql out;
    out.add(QStringLiteral("SELECT COALESCE(i.br, 'Not Def') AS Branch, COALESCE(i.gc, 'Not Def') AS groupclient, i.code AS PARTY_CD, "
                           "i.name AS Name, ")
            + sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM ("))
        .add(p.inner)
        .add(QStringLiteral(") i WHERE i.code NOT IN (SELECT x.COMCMID FROM {CUPARA} x WHERE x.EXCHANGE = ? AND x.COMCMID IS NOT NULL) "
                            "GROUP BY COALESCE(i.br, 'Not Def'), COALESCE(i.gc, 'Not Def'), i.code, i.name HAVING ")
                 + listed.join(QStringLiteral(" + ")) + QStringLiteral(" <> 0 ORDER BY 1, 2, %1").arg(a.orderByName ? 4 : 3),
             {a.exchange});
    return {out.text, out.binds};
}

std::shared_ptr<report::Report> paymentControl2Report(Database &db, const PaymentControlArgs &a)
{
    using namespace paycontrol;
    const BuiltQuery q = paymentControl2Query(db, a);
    ReportLayout l;
    l.name = QStringLiteral("PCR_WOF");
    companyHeading(db, l);
    l.setText(QStringLiteral("Title"), QStringLiteral("Payment Control Report-II"));
    // The C locale keeps the month names English whatever the user's language, as in 05-Mar-2024.
    l.setText(QStringLiteral("dtrange"), QStringLiteral("Trade Date: %1  Financial Date: %2")
                                             .arg(QLocale::c().toString(a.tradeDate, QStringLiteral("dd-MMM-yyyy")),
                                                  QLocale::c().toString(a.financialDate, QStringLiteral("dd-MMM-yyyy"))));
    l.setPaper(report::PaperA3, report::Orientation::Landscape);
    // The field names are the aliases of the outer SELECT, so renaming one there means renaming it
    // here. The order is free and differs from the order of the figures.
    l.columns = {textColumn("PARTY_CD", "Code", 10),
                 textColumn("Name", "Name", 26),
                 pamount("opbal", "Op.Bal"),
                 pamount("voucher", "Voucher"),
                 pamount("profit_loss", "Profit/Loss"),
                 pamount("Net_Bal", "Net Bal"),
                 pamount("initmargin", "Init.Margin"),
                 pamount("cash_margin", "Cash Margin"),
                 pamount("AddMgn", "Add.Margin"),
                 pamount("turnover", "TurnOver", 15),
                 pamount("exposure", "Exposure", 15),
                 pamount("MTM", "MTM"),
                 pamount("Brok", "Brokerage")};
    // The groups follow the first two sort keys of the query, branch and then client group, so the
    // rows of a group arrive together.
    l.groups = {pgroup("Branch", "Branch : {value}", "Branch Total {value}"),
                pgroup("groupclient", "  Group : {value}", "  Group Total {value}")};
    l.sql = q.sql;
    l.binds = q.binds;
    l.linesPerPage = 60;
    return report::Report::run(db, l);
}

// --- Payment Control Report ---------------------------------------------------------------

namespace paycontrol {

// Rebuilds this session's two work tables; another operator's run has its own.
void buildWorkTables(Database &db, const PaymentControlArgs &a)
{
    // One row per party and ledger date: BAL is that day's net and RUNBAL the net of all days up
    // to it. The second table is worked out from this one, so the two inserts cannot change
    // places.
    db::TableDecl runbal;
    runbal.name = QStringLiteral("RUNBAL_DAV");
    runbal.columns = {db::Column::text(QStringLiteral("PARTY_CODE"), 10), db::Column::date(QStringLiteral("BDATE")),
                      db::Column::numeric(QStringLiteral("BAL")), db::Column::numeric(QStringLiteral("RUNBAL"))};
    db::TableDecl due;
    due.name = QStringLiteral("DRDUEDATE_DAV");
    due.columns = {db::Column::text(QStringLiteral("PARTY_CODE"), 10), db::Column::date(QStringLiteral("DRDUEDATE"))};
    // Both tables are created before the inserts. The statements name them without the braces that
    // the other tables carry.
    db.createWorkTable(runbal);
    db.createWorkTable(due);

    // The clients' whole ledger, without a date bound: the days in debit
    // count to today, so a client back in credit after the trade date has none.
    paycontrol::PcSql days;
    // Here a client may belong to the group by either group column. The part that later reads the
    // due dates tests GROUPCODE again, so that stricter test decides what reaches the report.
    days.add(QStringLiteral("SELECT t.PARTY_CD AS pc, t.WDATE AS bd, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS bal "
                            "FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                            "WHERE (m.GROUPCODE = '%1' OR m.GROUPLEVEL1 = '%1')")
                 .arg(kClients),
             {});
    // The exchange has to be applied here, because the due date table has no exchange column to
    // filter later. The client group is not applied here; the part that reads the due dates
    // narrows by it.
    if (a.exchange != QLatin1String("All"))
        days.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (!a.client.isEmpty())
        days.add(QStringLiteral(" AND m.PAR_CODE = ?"), {a.client});
    if (!a.branch.isEmpty())
        days.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.branch});
    days.add(QStringLiteral(" GROUP BY t.PARTY_CD, t.WDATE"));
    // A party with +100 on 1 April, -150 on 3 April and -20 on 7 April gets running balances of
    // 100, -50 and -70. The total is below zero and the last day not in debit is 1 April, so the
    // second insert stores 3 April, the first ledger date after it. A party whose total is nil or
    // in credit gets no due date, nor does one whose running balance was below zero from its first
    // day on.
    db.exec(QStringLiteral("INSERT INTO RUNBAL_DAV (PARTY_CODE, BDATE, BAL, RUNBAL) SELECT d.pc, d.bd, d.bal, "
                           "SUM(d.bal) OVER (PARTITION BY d.pc ORDER BY d.bd ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM (")
                + days.text + QStringLiteral(") d"),
            days.binds);
    // In debit since the first day after the last day the running balance was nil or in credit.
    db.exec(QStringLiteral("INSERT INTO DRDUEDATE_DAV (PARTY_CODE, DRDUEDATE) SELECT r.PARTY_CODE, MIN(r.BDATE) FROM RUNBAL_DAV r "
                           "JOIN (SELECT PARTY_CODE, SUM(BAL) AS total, MAX(CASE WHEN RUNBAL >= 0 THEN BDATE END) AS mx "
                           "FROM RUNBAL_DAV GROUP BY PARTY_CODE) x ON x.PARTY_CODE = r.PARTY_CODE "
                           "WHERE x.total < 0 AND x.mx IS NOT NULL AND r.BDATE > x.mx GROUP BY r.PARTY_CODE"));
}

} // namespace paycontrol

// Returns only the SQL, but also fills the work tables as a side effect. The query reads them when
// it is run, so a second call with other arguments in the same session changes what an earlier
// returned query would find.
BuiltQuery paymentControlQuery(Database &db, const PaymentControlArgs &a)
{
    checkPaymentControlArgs(db, a);
    paycontrol::buildWorkTables(db, a);
    paycontrol::PcParts p(db, a, 12);
    // Must be set before the first part is added, because the parts read it while they build their
    // text.
    p.pan = true; // a client without a PAN is left out of every client figure
    const QString dp = p.dp;
    const QString ledgerExchange = QStringLiteral("t.EXCHANGE");
    const QString net = paycontrol::kLedgerNet;
    // 1 vouchers and interest
    p.vouchersAndInterest();
    // 2 bills, of the trade date only or up to it
    paycontrol::PcSql pnl;
    // The opening "1 = 1" lets the conditions that follow all start with AND.
    pnl.add(QStringLiteral("1 = 1 AND t.SCRIPCD IN ('DLYMTM', 'DLYEXP', 'MTMEDY', 'OPTDLY', 'OPTEXP', 'OPTMTM')"));
    // The two choices differ in column as well as in range: one asks for VALUE_DATE equal to the
    // trade date, the other for WDATE up to it. Each adds exactly one date bind.
    if (a.lastDayPnl)
        pnl.add(QStringLiteral(" AND t.VALUE_DATE = %1").arg(dp), {a.tradeDate});
    else
        pnl.add(QStringLiteral(" AND t.WDATE <= %1").arg(dp), {a.tradeDate});
    p.ledgerNet(1, pnl);
    // 3 net balance
    p.netBalance();
    // 4 initial margin, one row per margin row: special and regular margin of
    // the MCX files, the file's margin of every other exchange
    p.part(3,
           QStringLiteral("CASE WHEN c.EXCHANGE = 'MCX' THEN COALESCE(c.SPLMGN, 0) + COALESCE(c.REGMGN, 0) "
                          "ELSE COALESCE(c.MARGIN, 0) END"),
           paycontrol::PcSql().add(QStringLiteral("FROM {CUMARGIN} c JOIN {CUPARTYMST} m ON m.PAR_CODE = c.CLIENTCD WHERE c.WDATE = %1 "
                                    "AND COALESCE(c.FILETYPE, 'MG13') NOT IN ('MG17', 'MG16')")
                         .arg(dp),
                     {a.tradeDate})
               .add(p.clientTest()),
           p.narrow(QStringLiteral("c.EXCHANGE")), QString());
    // 5 the firm's margin, under its clearing member code
    p.firmMargin();
    // 6 cash margin vouchers
    p.cashMarginVouchers();
    // 7 the opening balance of the client's "SM-" cash margin account
    p.part(4, QStringLiteral("COALESCE(s.OPBAL, 0)"),
           paycontrol::PcSql().add(QStringLiteral("FROM {CUPARTYMST_FIXES} f JOIN {CUPARTYMST} m ON m.PAR_CODE = f.PARTY_CD "
                                    "JOIN {CUPARTYMST_FIXES} s ON s.PARTY_CD = f.CASHMARGINACCOUNTCODE AND s.EXCHANGE = f.EXCHANGE "
                                    "JOIN {CUPARTYMST} sm ON sm.PAR_CODE = s.PARTY_CD WHERE sm.PAR_NAME LIKE 'SM-%' "
                                    "AND m.GROUPCODE = '%1'")
                         .arg(paycontrol::kClients)),
           p.narrow(QStringLiteral("f.EXCHANGE")), QString());
    // 8 turnover
    p.turnover();
    // 9 exposure
    p.exposure(QStringLiteral("d.EXCHANGE"));
    // 10 the day's bills of the clients
    const QString bills = QStringLiteral("t.SCRIPCD IN ('DLYMTM', 'DLYEXP', 'OPTDLY', 'OPTEXP')");
    // The firm's own COMCMID account is left out because the next part adds its bills to the same
    // figure, and they would be counted twice. The LEFT JOIN keeps bills of an exchange without a
    // parameter row; the blank put in for the missing code differs from a real party code, so they
    // pass the test.
    p.part(7, net,
           paycontrol::PcSql().add(QStringLiteral("FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                    "LEFT JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE WHERE ")
                     + bills + QStringLiteral(" AND t.PARTY_CD <> COALESCE(x.COMCMID, ' ')"))
               .add(p.onDay(QStringLiteral("t.TR_DATE"), a.tradeDate))
               .add(p.clientTest()),
           p.narrow(ledgerExchange), paycontrol::PcParts::perParty(net, true));
    // 11 the day's bills of the firm
    p.part(7, net,
           paycontrol::PcSql().add(QStringLiteral("FROM {PARTYTRN} t JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE "
                                    "AND (t.PARTY_CD = x.COMCLGBANK OR t.PARTY_CD = x.COMCMID) "
                                    "JOIN {CUPARTYMST} pa ON pa.PAR_CODE = t.PARTY_CD JOIN {CUPARTYMST} m ON m.PAR_CODE = x.COMCMID "
                                    "WHERE ")
                     + bills + QStringLiteral(" AND COALESCE(SUBSTR(pa.PAR_NAME, 1, 3), ' ') NOT IN ('SM-', 'DM-')")
                     + p.panTest(QStringLiteral("pa")))
               .add(p.onDay(QStringLiteral("t.TR_DATE"), a.tradeDate)),
           paycontrol::PcSql(), paycontrol::PcParts::perParty(net, true));
    // 12 brokerage
    p.brokerage();
    // 13 opening balance
    p.openingBalance();
    // 14 vouchers entered and not released
    const QString unrel = QStringLiteral("COALESCE(SUM(COALESCE(v.CREDIT, 0) - COALESCE(v.DEBIT, 0)), 0)");
    // Credit minus debit, the same sign as the ledger net, so an unreleased receipt shows as
    // positive when it is entered as a credit. It runs up to the financial date and requires both
    // the UnPosted number and a null status.
    p.part(11, unrel,
           paycontrol::PcSql().add(QStringLiteral("FROM {VOUFILE} v JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE WHERE v.VOUDATE <= %1 "
                                    "AND v.VOUNO = 'UnPosted' AND v.STATUS IS NULL")
                         .arg(dp),
                     {a.financialDate})
               .add(p.clientTest()),
           p.narrow(QStringLiteral("v.EXCHANGE")), paycontrol::PcParts::perParty(unrel, true));
    // 15 days in debit, counted to the database's current date, not to the
    // trade date; the heading names the date they count to.
    p.part(10, QStringLiteral("MAX(%1)").arg(db.dialect().daysBetween(QStringLiteral("?"), QStringLiteral("r.DRDUEDATE"))),
           paycontrol::PcSql().add(QStringLiteral("FROM DRDUEDATE_DAV r JOIN {CUPARTYMST} m ON m.PAR_CODE = r.PARTY_CODE WHERE m.GROUPCODE = '%1'")
                                       .arg(paycontrol::kClients)
                                   + p.panTest(QStringLiteral("m"))),
           p.narrow(QString(), false), paycontrol::PcParts::perParty(QString(), false), {db::Clock::today(db)});

    // Twelve names for f0 to f11 in the order of the figure numbers. Figure 10 is the days in
    // debit here, whereas the other report uses that number for additional margin.
    const QStringList names{QStringLiteral("voucher"),    QStringLiteral("profit_loss"), QStringLiteral("Net_Bal"),
                            QStringLiteral("initmargin"), QStringLiteral("cash_margin"), QStringLiteral("turnover"),
                            QStringLiteral("exposure"),   QStringLiteral("MTM"),         QStringLiteral("Brok"),
                            QStringLiteral("opbal"),      QStringLiteral("DEBIT_DAYS"),  QStringLiteral("UNRELVOU")};
    QStringList sums, listed;
    // All twelve figures enter the listing test, so days in debit or unreleased vouchers alone are
    // enough to list a client.
    for (int i = 0; i < names.size(); ++i) {
        sums << QStringLiteral("SUM(i.f%1) AS %2").arg(i).arg(names[i]);
        listed << QStringLiteral("SUM(i.f%1)").arg(i);
    }
    paycontrol::PcSql out;
    // ADDMARGIN is a constant nil, so the result has that column although no part computes it. The
    // rows are sorted by branch, group and code; the choice of ordering by name is not consulted
    // here.
    out.add(QStringLiteral("SELECT COALESCE(i.br, 'Not Def') AS Branch, COALESCE(i.gc, 'Not Def') AS groupclient, i.code AS PARTY_CD, "
                           "i.name AS Name, ")
            + sums.join(QStringLiteral(", ")) + QStringLiteral(", 0 AS ADDMARGIN FROM ("))
        .add(p.inner)
        .add(QStringLiteral(") i WHERE i.code NOT IN (SELECT x.COMCMID FROM {CUPARA} x WHERE x.EXCHANGE = ? AND x.COMCMID IS NOT NULL) "
                            "GROUP BY COALESCE(i.br, 'Not Def'), COALESCE(i.gc, 'Not Def'), i.code, i.name HAVING ")
                 + listed.join(QStringLiteral(" + ")) + QStringLiteral(" <> 0 ORDER BY 1, 2, 3"),
             {a.exchange});
    return {out.text, out.binds};
}

// The last date is a parameter because the days in debit do not count to the trade date. The
// report passes the database's current date, the same source the query uses, so heading and
// figures agree.
QString paymentControlDateRange(const PaymentControlArgs &a, const QDate &debitDaysTo)
{
    const QLocale c = QLocale::c();
    return QStringLiteral("Report Date: ") + c.toString(a.tradeDate, QStringLiteral("dd-MMM-yyyy")) + QStringLiteral("  Financial Date: ")
        + c.toString(a.financialDate, QStringLiteral("dd-MMM-yyyy")) + QStringLiteral("  Debit Days to: ")
        + c.toString(debitDaysTo, QStringLiteral("dd-MMM-yyyy"));
}

// The flag changes the layout's name and columns only. Both forms run the same query, so a client
// listed in one is listed in the other even if the narrow form shows none of its non-zero figures.
std::shared_ptr<report::Report> paymentControlReport(Database &db, const PaymentControlArgs &a, bool type4)
{
    using namespace paycontrol;
    const BuiltQuery q = paymentControlQuery(db, a);
    ReportLayout l;
    l.name = type4 ? QStringLiteral("PCR_NAR_WOF") : QStringLiteral("PCR");
    companyHeading(db, l);
    l.setText(QStringLiteral("Title"), QStringLiteral("Payment Control Report"));
    l.setText(QStringLiteral("dtrange"), paymentControlDateRange(a, db::Clock::today(db)));
    l.setPaper(report::PaperA3, report::Orientation::Landscape);
    if (type4)
        // the narrow layout: balances, margin and the days in debit
        l.columns = {textColumn("PARTY_CD", "Code", 10),   textColumn("Name", "Name", 30),
                     pamount("Net_Bal", "Net Bal", 15), pamount("initmargin", "Init.Margin", 15),
                     pamount("cash_margin", "Cash Margin", 15), pamount("UNRELVOU", "Uncl.Cheque", 15),
                     textColumn("DEBIT_DAYS", "Dr.Days", 8, QStringLiteral("0"), Align::Right)};
    else
        l.columns = {textColumn("PARTY_CD", "Code", 10),
                     textColumn("Name", "Name", 24),
                     pamount("opbal", "Op.Bal"),
                     pamount("voucher", "Voucher"),
                     pamount("profit_loss", "Profit/Loss"),
                     pamount("Net_Bal", "Net Bal"),
                     pamount("initmargin", "Init.Margin"),
                     pamount("cash_margin", "Cash Margin"),
                     pamount("turnover", "TurnOver", 15),
                     pamount("exposure", "Exposure", 15),
                     pamount("MTM", "MTM"),
                     pamount("Brok", "Brokerage"),
                     pamount("UNRELVOU", "Uncl.Cheque"),
                     textColumn("DEBIT_DAYS", "Dr.Days", 7, QStringLiteral("0"), Align::Right)};
    // Only the branch is a group here, although the query sorts by client group within it.
    l.groups = {pgroup("Branch", "Branch : {value}", "Branch Total {value}")};
    l.sql = q.sql;
    l.binds = q.binds;
    l.linesPerPage = 60;
    return report::Report::run(db, l);
}

// --- the grid -----------------------------------------------------------------------------

Decimal pcrShortMargin(const Decimal &net, const Decimal &margin) { return net - margin; }

// The net as a percentage of the margin, to two places: net 150 on a margin of 200 gives 75.00,
// and net 1 on a margin of 3 gives 33.33. A nil margin returns 0 because the division would have
// no result.
Decimal pcrSafety(const Decimal &net, const Decimal &margin)
{
    if (margin.isZero())
        return Decimal(0);
    return (net / margin * Decimal(100)).roundHalfAway(2);
}

QString pcrGridTitle(const QString &exchange) { return QStringLiteral("Payment Control Report    ") + exchange; }

QStringList pcrGridHeadings()
{
    // Four text columns and then 13 figures. The order must match the cells that pcrGridRows
    // builds, as the workbook pairs headings and cells by position alone.
    return {QStringLiteral("Branch"),      QStringLiteral("Group"),          QStringLiteral("Code"),
            QStringLiteral("Name"),        QStringLiteral("Op. Bal"),        QStringLiteral("Vou. Bal"),
            QStringLiteral("Profit Loss"), QStringLiteral("Net Bal"),        QStringLiteral("Initial Margin"),
            QStringLiteral("ShortMgn"),    QStringLiteral("Safety"),         QStringLiteral("MTM"),
            QStringLiteral("TurnOver"),    QStringLiteral("Exposure"),       QStringLiteral("Brokerage"),
            QStringLiteral("Debit days"),  QStringLiteral("Uncleared Cheque")};
}

QList<PcrGridRow> pcrGridRows(Database &db, const PaymentControlArgs &a)
{
    const BuiltQuery q = paymentControlQuery(db, a);
    report::ReportTable t;
    {
        // The result is read into memory inside its own block, so the query object is gone before
        // the rows are worked on.
        auto r = db.query(q.sql, q.binds);
        t = report::readAll(r);
    }
    // Columns are found by alias, so the order of the SELECT list may change without harm, but an
    // alias may not.
    auto col = [&](const char *name) { return t.indexOf(QString::fromLatin1(name)); };
    const int cBranch = col("Branch"), cGroup = col("groupclient"), cCode = col("PARTY_CD"), cName = col("Name");
    const int figures[] = {col("opbal"), col("voucher"), col("profit_loss"), col("Net_Bal"), col("initmargin")};
    const int tail[] = {col("MTM"), col("turnover"), col("exposure"), col("Brok"), col("DEBIT_DAYS"), col("UNRELVOU")};

    QList<PcrGridRow> out;
    // With no clients there is no grand total row either, and the first row read below is known to
    // exist.
    if (t.rows.isEmpty())
        return out;
    Decimal branch[13], grand[13];
    // Writes one total row and sets the sums back to zero, so the branch array is ready for the
    // next branch. Two blank texts stand in for code and name to keep the figures in the columns
    // of the client rows.
    auto totalRow = [&](PcrGridRow::Kind kind, const QString &first, const QString &label, Decimal (&s)[13]) {
        PcrGridRow r;
        r.kind = kind;
        r.cells = {first, label, QString(), QString()};
        for (auto &v : s) {
            r.cells << v.toString();
            v = 0;
        }
        out << r;
    };
    // The first branch is taken before the loop so that the first row does not look like a change
    // of branch.
    QString current = t.rows.first().value(cBranch).toString();
    for (int i = 0; i < t.rows.size(); ++i) {
        const QVariantList &row = t.rows[i];
        auto dec = [&](int c) { return Decimal::fromVariant(row.value(c)); };
        // With a net of 150 and a margin of 200 the short margin is 150 - 200 = -50, so a negative
        // value means the net does not cover the margin.
        const Decimal net = dec(figures[3]), margin = dec(figures[4]);
        const Decimal shortMargin = pcrShortMargin(net, margin), safety = pcrSafety(net, margin);
        // The positions decide three things at once: the heading a value falls under, its number
        // format below, and the slot of the totals it is added to. Moving one means changing all
        // of these.
        const Decimal values[13] = {dec(figures[0]), dec(figures[1]), dec(figures[2]), net,        margin,
                                    shortMargin,     safety,          dec(tail[0]),    dec(tail[1]), dec(tail[2]),
                                    dec(tail[3]),    dec(tail[4]),    dec(tail[5])};
        PcrGridRow r;
        const QString group = row.value(cGroup).toString();
        r.cells = {row.value(cBranch).toString(), group.isEmpty() ? QStringLiteral("**Not Def**") : group,
                   row.value(cCode).toString(), row.value(cName).toString()};
        for (int k = 0; k < 13; ++k) {
            // the initial margin, the exposure and the two counts as they come; the rest with two places
            const bool general = k == 4 || k == 9 || k == 11 || k == 12;
            r.cells << (general ? values[k].toString() : values[k].toFixed(2));
            // The sums take the unrounded values, not the cell texts, so rounding to two places
            // does not build up in the totals.
            branch[k] += values[k];
            grand[k] += values[k];
        }
        out << r;
        const bool last = i + 1 == t.rows.size();
        // Looks ahead to see whether the branch ends here. For branches A, A, B the totals follow
        // the second and the third row. The test for the last row comes first, since there is no
        // next row to read after it.
        if (last || t.rows[i + 1].value(cBranch).toString() != current) {
            totalRow(PcrGridRow::BranchTotal, current, QStringLiteral("BranchNet:-"), branch);
            if (!last)
                current = t.rows[i + 1].value(cBranch).toString();
        }
    }
    // The last branch total has already been written inside the loop, so this row closes the list.
    totalRow(PcrGridRow::GrandTotal, QString(), QStringLiteral("Grand Total:-"), grand);
    return out;
}

// Lays out the title in row 0, the headings in row 1 and the data from row 2 on, which is why two
// rows are frozen.
void writePcrWorkbook(const QString &path, const QString &title, const QList<PcrGridRow> &rows)
{
    report::XlsxBook book(path, QStringLiteral("PCR"));
    book.text(0, 0, title, true);
    const QStringList heads = pcrGridHeadings();
    for (int c = 0; c < heads.size(); ++c)
        book.text(1, c, heads[c], true);
    book.freezeRows(2);
    int r = 2;
    for (const auto &row : rows) {
        const bool bold = row.kind != PcrGridRow::Client;
        for (int c = 0; c < row.cells.size(); ++c) {
            const QString &v = row.cells[c];
            // Cells from column 4 on are turned back from text into numbers, so they must stay
            // plain decimal texts without thousands separators. Columns 15 and 16, the debit days
            // and the uncleared cheques, are displayed without decimals and the others with two.
            // Empty cells are not written. On client rows only branch, group and code are bold;
            // total rows are bold throughout.
            if (c >= 4 && !v.isEmpty())
                book.number(r, c, Decimal::fromString(v), c == 4 + 11 || c == 4 + 12 ? QStringLiteral("0") : QStringLiteral("0.00"),
                            bold);
            else if (!v.isEmpty())
                book.text(r, c, v, bold || c < 3);
        }
        ++r;
    }
    // Column 3 holds the client's name, the longest text of the sheet's four text columns in the
    // printed layouts too.
    book.columnWidth(3, 30);
    book.close();
}

} // namespace kovra::accounts
