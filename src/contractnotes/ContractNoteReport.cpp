/*
 * Builds the tables and layouts of the two contract note reports and the list of contract numbers.
 * A rows function runs its query and appends values by position under a fixed list of field names;
 * the matching layout function picks columns from that table by the same names, so the two must
 * change together. The standard report takes its charges from the day's bills inside one query,
 * while the pre-printed one first sums the ledger per client in memory and then attaches those
 * sums to each trade. Text helpers for padding, typed dates and number columns stand beside them.
 */
#include "contractnotes/ContractNoteReport.h"

#include "charges/TaxMasters.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "report/LayoutFile.h"

#include <QFile>

namespace kovra::contractnotes {

namespace {

// Keeps the figure a Decimal inside the variant instead of turning it into text, so the layout's
// number formats have a number to work on.
QVariant money(const Decimal &d) { return QVariant::fromValue(d); }

// The tax rate in percent for the exchange on the date. An exchange whose NEWSTAXDATE is null gets
// zero and GetStaxPer is not asked at all.
Decimal staxPercent(db::Database &db, const QString &exchange, const QDate &date)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ? AND NEWSTAXDATE IS NOT NULL"), {exchange}))
        return Decimal();
    return charges::GetStaxPer(db, date, exchange);
}

} // namespace

// Goes through the text of the value and back out of Decimal, so a number comes out in Decimal's
// own notation. Text that does not parse as a number is returned unchanged, not dropped.
QString numberText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    const auto d = Decimal::parse(v.toString());
    return d ? d->toString() : v.toString();
}

// One row for each trade, with the firm, branch and client columns repeated on it. An invalid date
// returns the table with its fields but no rows, so the layout still finds its columns.
report::ReportTable StandardNoteRows(db::Database &db, const NoteReportRequest &r)
{
    report::ReportTable t;
    // The order here is the order in which the loop below appends values: 24 texts, seven columns
    // from PDATE to SECURITYNAME, seven figures and the two values, 40 in all. A field added in
    // one place only shifts everything after it.
    t.fields = {QStringLiteral("BRNAME"),    QStringLiteral("BRADD1"),     QStringLiteral("BRADD2"),     QStringLiteral("BRADD3"),
                QStringLiteral("BRADD4"),    QStringLiteral("BRPHNOS"),    QStringLiteral("COMPANY"),    QStringLiteral("COMPADD1"),
                QStringLiteral("COMPADD2"),  QStringLiteral("COMPADD3"),   QStringLiteral("COMPADD4"),   QStringLiteral("COSEBIREGNNO"),
                QStringLiteral("AUTHSIGN1"), QStringLiteral("AUTHSIGN2"),  QStringLiteral("AUTHSIGN3"),  QStringLiteral("AUTHSIGN4"),
                QStringLiteral("NSETRDID"),  QStringLiteral("PAR_CODE"),   QStringLiteral("PAR_NAME"),   QStringLiteral("PAR_ADD1"),
                QStringLiteral("PAR_ADD2"),  QStringLiteral("ITAXNO"),     QStringLiteral("PAR_ADD3"),   QStringLiteral("PAR_ADD4"),
                QStringLiteral("PDATE"),     QStringLiteral("CONTNO"),     QStringLiteral("ORDERNO"),    QStringLiteral("ORDER_TIME"),
                QStringLiteral("TRADENO"),   QStringLiteral("TRADE_TIME"), QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"),
                QStringLiteral("TRADEPRICE"), QStringLiteral("BROK"),      QStringLiteral("stax"),       QStringLiteral("nsetax"),
                QStringLiteral("stamp"),     QStringLiteral("TRN_BROK"),   QStringLiteral("BUYVALUE"),   QStringLiteral("SALEVALUE")};
    if (!r.date.isValid())
        return t;
    // The inner joins decide what is reported: a trade drops out when its client has no contract
    // number for the day or no bill, while a missing branch only leaves blanks. The bills are
    // summed per client before the join, as several bills would otherwise repeat each trade. The
    // charges are therefore day totals standing on every trade row of the client and must not be
    // added up over rows. COALESCE on TRADESTATUS keeps trades with a null status, which NOT IN
    // would lose.
    QString sql = QStringLiteral(
        "SELECT b.NAME, b.ADD1, b.ADD2, b.ADD3, b.ADD4, b.PHNOS, pa.COMPANY, pa.ADD1, pa.ADD2, pa.ADD3, pa.ADD4, pa.COSEBIREGNNO, "
        "pa.AUTHSIGN1, pa.AUTHSIGN2, pa.AUTHSIGN3, pa.AUTHSIGN4, pa.NSETRDID, p.PAR_CODE, p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, "
        "p.ITAXNO, p.PAR_ADD3, p.PAR_ADD4, fp.PDATE, fp.CONTNO, f.ORDERNO, f.ORDER_TIME, f.TRADENO, f.TRADE_TIME, "
        "f.SECURITYNAME, f.TRN_QTY, f.TRADEPRICE, f.NETPRICE, bl.STAX, bl.NSETAX, bl.STAMP, f.TRN_BROK, f.MULTIPLIER "
        "FROM {CUTRNMAST} f JOIN {CUPARTYMST} p ON p.PAR_CODE = f.CLIENTCODE "
        "LEFT JOIN {BRANCHMST} b ON b.CODE = p.BRANCHIND "
        "JOIN {CUPARA} pa ON pa.EXCHANGE = f.EXCHANGE "
        "JOIN {CUPARTYCONT} fp ON fp.PARTY_CD = f.CLIENTCODE AND fp.PDATE = f.TRADE_DATE AND fp.EXCHANGE = f.EXCHANGE "
        "JOIN (SELECT CLIENTID, SUM(COALESCE(STAX, 0)) AS STAX, SUM(COALESCE(NSETAX, 0)) AS NSETAX, "
        "SUM(COALESCE(STAMP, 0)) AS STAMP FROM {CUBILL} WHERE BDATE = ? AND EXCHANGE = ? GROUP BY CLIENTID) bl "
        "ON bl.CLIENTID = f.CLIENTCODE "
        "WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND COALESCE(f.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    // Date and exchange stand twice because the bill subquery comes before the outer WHERE in the
    // text and takes the first pair.
    QVariantList binds{r.date, r.exchange, r.date, r.exchange};
    // The range applies only when both ends are given; a single end is ignored and all clients are
    // reported.
    if (!r.clientFrom.isEmpty() && !r.clientTo.isEmpty()) {
        sql += QStringLiteral(" AND f.CLIENTCODE >= ? AND f.CLIENTCODE <= ?");
        binds << r.clientFrom << r.clientTo;
    }
    // PAR_CODE leads so that a client's rows stay together for the layout's group on that field.
    sql += QStringLiteral(" ORDER BY p.PAR_CODE, f.ORDER_TIME, f.SECURITYNAME, f.TRADENO");
    auto q = db.query(sql, binds);
    while (q.next()) {
        QVariantList row;
        // Columns 0 to 23 are plain texts whose order in the SELECT is already that of the fields.
        for (int i = 0; i <= 23; ++i)
            row << q.text(i);
        row << q.date(24) << q.text(25) << numberText(q.value(26)) << q.text(27) << numberText(q.value(28)) << q.text(29)
            << q.text(30);
        const Decimal qty = q.decimal(31), price = q.decimal(32), net = q.decimal(33), brok = q.decimal(37);
        // The third figure, BROK, is the distance between net price and trade price per unit;
        // TRN_BROK, the last, is the stored brokerage of the trade.
        row << money(qty) << money(price) << money((net - price).abs()) << money(q.decimal(34)) << money(q.decimal(35))
            << money(q.decimal(36)) << money(brok);
        // the note's values: the trade's value less its brokerage, purchases positive
        const Decimal value = qty * price * q.decimal(38) + brok;
        // Sales have a negative quantity, and TRN_BROK is added with its stored sign. A quantity
        // of -2 at 83.25 with multiplier 1000 and TRN_BROK 20 gives -166500 + 20 = -166480 under
        // SALEVALUE and zero under BUYVALUE. A zero quantity falls on the sale side.
        row << (qty.sign() > 0 ? money(value) : money(Decimal())) << (qty.sign() > 0 ? money(Decimal()) : money(value));
        t.rows << row;
    }
    return t;
}

// Describes how the rows of StandardNoteRows are printed; it reads no data itself, and only the
// exchange and date of the request enter the heading.
report::ReportLayout StandardNoteLayout(const NoteReportRequest &r)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("CurrContNew");
    l.title = QStringLiteral("Contract Note");
    l.setText(QStringLiteral("Exchange"), r.exchange);
    l.setText(QStringLiteral("Trade Date"), r.date.toString(QStringLiteral("dd-MM-yyyy")));
    l.setPaper(report::PaperA4, report::Orientation::Landscape);
    l.linesPerPage = 60;
    // The first text of each column must be a field name of StandardNoteRows. The bill charges are
    // left out here, being day totals repeated on each trade.
    l.columns = {{QStringLiteral("CONTNO"), QStringLiteral("Contract No."), 12, Align::Left, QString(), false},
                 {QStringLiteral("ORDERNO"), QStringLiteral("Order No."), 12, Align::Left, QString(), false},
                 {QStringLiteral("TRADE_TIME"), QStringLiteral("Trade Time"), 9, Align::Left, QString(), false},
                 {QStringLiteral("SECURITYNAME"), QStringLiteral("Contract"), 24, Align::Left, QString(), false},
                 {QStringLiteral("TRN_QTY"), QStringLiteral("Quantity"), 9, Align::Right, QString(), false},
                 {QStringLiteral("TRADEPRICE"), QStringLiteral("Rate"), 11, Align::Right, QStringLiteral("0.0000"), false},
                 {QStringLiteral("TRN_BROK"), QStringLiteral("Brokerage"), 10, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("BUYVALUE"), QStringLiteral("Buy Value"), 14, Align::Right, QStringLiteral("0.00"), true},
                 {QStringLiteral("SALEVALUE"), QStringLiteral("Sale Value"), 14, Align::Right, QStringLiteral("0.00"), true}};
    l.groups = {{QStringLiteral("PAR_CODE"), QStringLiteral("Client : {value}"), QStringLiteral("Total {value}"), QString()}};
    return l;
}

// Reads CONTLINE in ascending order and uses the first value found. Null, zero and negative values
// all fall back to 35, so the caller gets a positive page length.
int PrePrintedLinesPerPage(db::Database &db)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT CONTLINE FROM {CUPARAMETERS} ORDER BY CONTLINE"));
    const int n = v.isNull() ? 0 : int(db::Query::toInteger(v));
    return n > 0 ? n : 35;
}

// Takes the layout from the program folder or builds a default one, then puts the request's
// heading and the page length on whichever was chosen.
report::ReportLayout PrePrintedNoteLayout(db::Database &db, const NoteReportRequest &r)
{
    using report::Align;
    report::ReportLayout l;
    const QString file = programFile(QStringLiteral("focont.rpt"));
    if (QFile::exists(file)) {
        // Replaces the whole layout object, so anything set on it before this point would be lost.
        l = report::loadLayout(file);
    } else {
        l.name = QStringLiteral("FOCONT");
        l.title = QStringLiteral("Contract Note");
        // These names are the lower-case fields of PrePrintedNoteRows, where purchases and sales
        // have columns of their own; a trade fills one side and leaves zeros on the other.
        l.columns = {{QStringLiteral("contno"), QStringLiteral("Contract No."), 12, Align::Left, QString(), false},
                     {QStringLiteral("trade_time"), QStringLiteral("Time"), 9, Align::Left, QString(), false},
                     {QStringLiteral("securityname"), QStringLiteral("Contract"), 26, Align::Left, QString(), false},
                     {QStringLiteral("purqty"), QStringLiteral("Buy Qty"), 8, Align::Right, QString(), false},
                     {QStringLiteral("purprice"), QStringLiteral("Buy Rate"), 10, Align::Right, QStringLiteral("0.0000"), false},
                     {QStringLiteral("saleqty"), QStringLiteral("Sale Qty"), 8, Align::Right, QString(), false},
                     {QStringLiteral("saleprice"), QStringLiteral("Sale Rate"), 10, Align::Right, QStringLiteral("0.0000"), false},
                     {QStringLiteral("pur_brok"), QStringLiteral("Brok(B)"), 9, Align::Right, QStringLiteral("0.00"), true},
                     {QStringLiteral("sale_brok"), QStringLiteral("Brok(S)"), 9, Align::Right, QStringLiteral("0.00"), true},
                     {QStringLiteral("purvalue"), QStringLiteral("Buy Value"), 14, Align::Right, QStringLiteral("0.00"), true},
                     {QStringLiteral("salevalue"), QStringLiteral("Sale Value"), 14, Align::Right, QStringLiteral("0.00"), true}};
        l.groups = {{QStringLiteral("par_code"), QStringLiteral("Client : {value}"), QStringLiteral("Total {value}"), QString()}};
    }
    // Set after both branches on purpose of order: heading texts and lines per page from the
    // database take the place of what a loaded file may hold.
    l.setText(QStringLiteral("Exchange"), r.exchange);
    l.setText(QStringLiteral("Trade Date"), r.date.toString(QStringLiteral("dd-MM-yyyy")));
    l.linesPerPage = PrePrintedLinesPerPage(db);
    return l;
}

// Works in two passes: the day's taxes are first summed per client into a hash, then the trades
// are read and each row looks up its client there. This keeps the ledger out of the trade query,
// where its many rows per client would multiply the trades.
report::ReportTable PrePrintedNoteRows(db::Database &db, const NoteReportRequest &r)
{
    report::ReportTable t;
    // The 47 names follow the order of the values appended in the loop below, and the match is by
    // position only.
    t.fields = {QStringLiteral("par_code"),   QStringLiteral("shortnm"),    QStringLiteral("par_name"),  QStringLiteral("par_add1"),
                QStringLiteral("par_add2"),   QStringLiteral("par_add3"),   QStringLiteral("par_add4"),  QStringLiteral("city"),
                QStringLiteral("pincode"),    QStringLiteral("contno"),     QStringLiteral("pdate"),     QStringLiteral("orderno"),
                QStringLiteral("ORDER_TIME"), QStringLiteral("tradeno"),    QStringLiteral("trade_time"), QStringLiteral("purqty"),
                QStringLiteral("purprice"),   QStringLiteral("pur_brok"),   QStringLiteral("purstax"),   QStringLiteral("purvalue"),
                QStringLiteral("securityname"), QStringLiteral("saleqty"),  QStringLiteral("saleprice"), QStringLiteral("sale_brok"),
                QStringLiteral("salestax"),   QStringLiteral("salevalue"),  QStringLiteral("netprice"),  QStringLiteral("ins_typ"),
                QStringLiteral("symbol"),     QStringLiteral("expirydate"), QStringLiteral("trade_date"), QStringLiteral("tradestatus"),
                QStringLiteral("strk"),       QStringLiteral("totalstt"),   QStringLiteral("fstax"),     QStringLiteral("OPSTAX"),
                QStringLiteral("stax"),       QStringLiteral("op_nsetax"),  QStringLiteral("DEBIT"),     QStringLiteral("fut_nsetax"),
                QStringLiteral("STAX2"),      QStringLiteral("wnsetax2"),   QStringLiteral("DEBIT3"),    QStringLiteral("STAX3"),
                QStringLiteral("wnsetax3"),   QStringLiteral("ITAXNO"),     QStringLiteral("MULTIPLIER")};
    if (!r.date.isValid())
        return t;
    const Decimal pct = staxPercent(db, r.exchange, r.date);
    // The account to which stamp duty is posted for this exchange; when it is empty the stamp
    // query further down is skipped.
    const QString stampControl =
        db.scalar(QStringLiteral("SELECT STAMPDUTYCONTROL FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}).toString();

    // the ledger's taxes of the day's bills, per client
    struct Ledger {
        // One client's sums for the day. The fields start at zero and stay there when a query
        // finds nothing for the client.
        Decimal fstax, opstax, stax2, stax3, opNse, futNse, wnse2, wnse3, debit, stt;
    };
    QHash<QString, Ledger> ledger;
    // Runs a query that yields a client code and an amount, and adds the amount to the chosen
    // field of that client. It adds instead of assigning, so two queries may feed one field, as
    // happens with `debit`.
    auto sumBy = [&](const QString &sql, const QVariantList &binds, Decimal Ledger::*field) {
        auto q = db.query(sql, binds);
        while (q.next())
            ledger[q.text(0)].*field += q.decimal(1);
    };
    // On rows of the account 'ETAX' the client stands in ETAX_CLIENT, so the grouping is by that
    // column and not by PARTY_CD. The prefix of BILLNO separates the kinds of bill, one field for
    // each.
    const QString etax = QStringLiteral("SELECT ETAX_CLIENT, SUM(COALESCE(STAX, 0)) FROM {PARTYTRN} WHERE PARTY_CD = 'ETAX' "
                                        "AND TR_DATE = ? AND EXCHANGE = ? AND BILLNO LIKE ? GROUP BY ETAX_CLIENT");
    sumBy(etax, {r.date, r.exchange, QStringLiteral("CEXP%")}, &Ledger::fstax);
    sumBy(etax, {r.date, r.exchange, QStringLiteral("OPEX%")}, &Ledger::opstax);
    sumBy(etax, {r.date, r.exchange, QStringLiteral("CDLY%")}, &Ledger::stax2);
    sumBy(etax, {r.date, r.exchange, QStringLiteral("OPTD%")}, &Ledger::stax3);
    // These amounts stand on the client's own ledger rows, hence the grouping by PARTY_CD. The
    // prefix 'OPTDLY%' is narrower than the 'OPTD%' used above, which takes these bills as well.
    const QString own = QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(WNSETAX, 0)) FROM {PARTYTRN} WHERE TR_DATE = ? "
                                       "AND EXCHANGE = ? AND BILLNO LIKE ? GROUP BY PARTY_CD");
    sumBy(own, {r.date, r.exchange, QStringLiteral("OPTDLY%")}, &Ledger::opNse);
    sumBy(own, {r.date, r.exchange, QStringLiteral("CDLY%")}, &Ledger::futNse);
    sumBy(own, {r.date, r.exchange, QStringLiteral("CEXP%")}, &Ledger::wnse2);
    sumBy(own, {r.date, r.exchange, QStringLiteral("OPEX%")}, &Ledger::wnse3);
    sumBy(QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(DEBIT, 0)) FROM {PARTYTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? "
                         "AND NARR LIKE 'OTH%' GROUP BY PARTY_CD"),
          {r.date, r.exchange}, &Ledger::debit);
    // Stamp duty is credited to the control account with the client in ETAX_CLIENT, and is added
    // on top of the 'OTH' charges already in `debit`: 30 of those and 12 of stamp give 42.
    if (!stampControl.isEmpty())
        sumBy(QStringLiteral("SELECT ETAX_CLIENT, SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} WHERE PARTY_CD = ? AND TR_DATE = ? "
                             "AND EXCHANGE = ? AND (BILLNO LIKE 'CDLY%' OR BILLNO LIKE 'OPTD%' OR BILLNO LIKE 'OPEX%' "
                             "OR BILLNO LIKE 'CEXP%') GROUP BY ETAX_CLIENT"),
              {stampControl, r.date, r.exchange}, &Ledger::debit);
    sumBy(QStringLiteral("SELECT CLIENTCODE, SUM(COALESCE(TOTALSTT, 0)) FROM {STTFILEFO} WHERE STTDATE = ? AND RECORDTYPE = '20' "
                         "GROUP BY CLIENTCODE"),
          {r.date}, &Ledger::stt);

    // The contract number is left joined so that an option trade without one stays in, while the
    // last condition asks a futures trade to have one. Only the first three letters of the
    // instrument type are compared.
    QString sql = QStringLiteral(
        "SELECT p.PAR_CODE, p.SHORTNM, p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.CITY, p.PINCODE, "
        "fp.CONTNO, fp.PDATE, f.ORDERNO, f.ORDER_TIME, f.TRADENO, f.TRADE_TIME, f.TRADESTATUS, f.TRN_QTY, f.TRADEPRICE, "
        "f.TRN_BROK, f.MULTIPLIER, f.INSTRUMENT_TYPE, f.SECURITYNAME, f.OPTIONTYPE, f.STRIKEPRICE, f.NETPRICE, f.SYMBOL, "
        "f.EXPIRYDATE, f.TRADE_DATE, p.ITAXNO "
        "FROM {CUTRNMAST} f JOIN {CUPARTYMST} p ON p.PAR_CODE = f.CLIENTCODE "
        "LEFT JOIN {CUPARTYCONT} fp ON fp.PARTY_CD = f.CLIENTCODE AND fp.PDATE = f.TRADE_DATE AND fp.EXCHANGE = f.EXCHANGE "
        "WHERE f.TRADE_DATE = ? AND f.EXCHANGE = ? AND COALESCE(f.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
        "AND (SUBSTR(f.INSTRUMENT_TYPE, 1, 3) = 'OPT' OR (SUBSTR(f.INSTRUMENT_TYPE, 1, 3) = 'FUT' AND fp.CONTNO IS NOT NULL))");
    QVariantList binds{r.date, r.exchange};
    // Limits the rows to the user's own branch or sub-branch; a flag with any other value adds no
    // condition.
    if (r.userFlag == QLatin1String("BRANCH")) {
        sql += QStringLiteral(" AND p.BRANCHIND = ?");
        binds << r.userBranch;
    } else if (r.userFlag == QLatin1String("SUBBRANCH")) {
        sql += QStringLiteral(" AND p.SUBBRANCHIND = ?");
        binds << r.userSubBranch;
    }
    if (!r.client.isEmpty()) {
        sql += QStringLiteral(" AND f.CLIENTCODE = ?");
        binds << r.client;
    }
    sql += QStringLiteral(" ORDER BY p.PAR_CODE, f.ORDER_TIME, f.SECURITYNAME, f.TRADENO");
    auto q = db.query(sql, binds);
    while (q.next()) {
        const QString code = q.text(0);
        // Looks the client up without inserting; one without ledger rows gets an entry of zeros.
        const Ledger l = ledger.value(code);
        // A null CONTNO means that the left join found no number for this client and day.
        const bool numbered = !q.isNull(9);
        const QString status = q.text(15);
        const Decimal qty = q.decimal(16), price = q.decimal(17), brok = q.decimal(18), mult = q.decimal(19);
        const QString ins = q.text(20).left(3);
        const bool buy = qty.sign() > 0;
        // The absolute quantity is used here because the side is already told by `buy`; each side
        // then applies the brokerage with its own sign.
        const Decimal value = qty.abs() * price * mult;
        // The tax on the brokerage's absolute amount: a brokerage of -50 at 18 percent gives 9.
        const Decimal taxOfBrok = (brok.abs() * pct / Decimal(100));
        QVariantList row;
        for (int i = 0; i <= 8; ++i)
            row << q.text(i);
        // The date column is null on a trade without a number. The time column shows the trade
        // time only for status "11" or "12"; with another status the status itself stands in its
        // place.
        row << q.text(9) << (numbered ? QVariant(q.date(10)) : QVariant()) << numberText(q.value(11)) << q.text(12)
            << numberText(q.value(13))
            << ((status == QLatin1String("11") || status == QLatin1String("12")) ? q.text(14) : status);
        // The purchase side; the sale side below mirrors it. Unused fields are zero instead of
        // null, so columns can be added up. `saleqty` keeps the negative sign of TRN_QTY.
        row << money(buy ? qty : Decimal()) << money(buy ? price : Decimal()) << money(buy ? brok.abs() : Decimal())
            << money(buy ? taxOfBrok : Decimal()) << money(buy ? value + brok : Decimal());
        const QString name = q.text(21);
        // Options get type and strike behind the name, without a blank between the two: type CE
        // and strike 84 add " CE84".
        row << (ins == QLatin1String("FUT") ? name : name + QLatin1Char(' ') + q.text(22) + q.decimal(23).toString());
        row << money(buy ? Decimal() : qty) << money(buy ? Decimal() : price) << money(buy ? Decimal() : brok.abs())
            << money(buy ? Decimal() : taxOfBrok) << money(buy ? Decimal() : value - brok);
        row << money(q.decimal(24)) << ins << q.text(25) << q.date(26) << q.date(27) << status << money(q.decimal(23));
        // Gives a day total only to trades that have a contract number; the others show zero.
        auto dayFigure = [&](const Decimal &v) { return money(numbered ? v : Decimal()); };
        // These are the client's totals for the day, repeated on each of the client's rows. The
        // STT skips the number check, and the two WNSETAX sums for deliveries depend on the
        // instrument type instead. Two fields, `stax` and `DEBIT3`, are always zero but must be
        // appended to keep the positions.
        row << money(l.stt) << dayFigure(l.fstax) << dayFigure(l.opstax) << money(Decimal())
            << money(ins == QLatin1String("OPT") ? l.opNse : Decimal()) << dayFigure(l.debit)
            << money(ins == QLatin1String("FUT") ? l.futNse : Decimal()) << dayFigure(l.stax2) << dayFigure(l.wnse2)
            << money(Decimal()) << dayFigure(l.stax3) << dayFigure(l.wnse3) << q.text(28) << money(mult);
        t.rows << row;
    }
    return t;
}

// Reads the numbers with both dates included. The inner join leaves out a number whose client has
// no master row, and an invalid date at either end gives an empty table.
report::ReportTable ContractNumberList(db::Database &db, const QDate &from, const QDate &to, const QString &clientFrom,
                                       const QString &clientTo)
{
    report::ReportTable t;
    t.fields = {QStringLiteral("PARTY_CD"), QStringLiteral("PAR_NAME"), QStringLiteral("TR_DATE"), QStringLiteral("CONTNO")};
    if (!from.isValid() || !to.isValid())
        return t;
    QString sql = QStringLiteral("SELECT c.PARTY_CD, p.PAR_NAME, c.PDATE, c.CONTNO FROM {CUPARTYCONT} c "
                                 "JOIN {CUPARTYMST} p ON p.PAR_CODE = c.PARTY_CD WHERE c.PDATE >= ? AND c.PDATE <= ?");
    QVariantList binds{from, to};
    if (!clientFrom.isEmpty() && !clientTo.isEmpty()) {
        sql += QStringLiteral(" AND c.PARTY_CD >= ? AND c.PARTY_CD <= ?");
        binds << clientFrom << clientTo;
    }
    // The sorting is done on the date column in the query, because the rows carry the date as
    // dd-MM-yyyy text, which would sort by day first.
    auto q = db.query(sql + QStringLiteral(" ORDER BY c.PDATE, c.PARTY_CD, c.EXCHANGE"), binds);
    while (q.next())
        t.rows << QVariantList{q.text(0), q.text(1), q.date(2).toString(QStringLiteral("dd-MM-yyyy")), q.text(3)};
    return t;
}

QString LPAD(const QString &text, int width) { return text.size() >= width ? text : text.rightJustified(width, QLatin1Char(' ')); }
QString RPAD(const QString &text, int width) { return text.size() >= width ? text : text.leftJustified(width, QLatin1Char(' ')); }

// Cuts by position only: two characters, two characters, then the rest. The century "20" is added
// just for a text of exactly six characters, so "050199" becomes "05-01-2099", and a shorter one
// such as "0501" comes back as "05-01-".
QString setdateformat(const QString &text)
{
    // The length is tested before the third character is read, which a text of one or two
    // characters does not have.
    if (text.isEmpty() || (text.size() >= 3 && text.at(2) == QLatin1Char('-')))
        return text;
    return text.left(2) + QLatin1Char('-') + text.mid(2, 2) + QLatin1Char('-') + (text.size() == 6 ? QStringLiteral("20") : QString())
           + text.mid(4);
}

} // namespace kovra::contractnotes
