/*
 * Builds two client listings as report layouts: heading texts, columns, the SQL and the values for
 * its question marks. Neither builder touches the database; the SQL is put together piece by piece
 * from the choices, and the one query run here is the list of account groups. Two things must stay
 * in step when a listing is changed: the values must follow the order of the question marks in the
 * finished SQL, and a column's field name must match a name in the SELECT list.
 */
#include "clients/ClientListings.h"

#include "core/DateText.h"
#include "db/Database.h"

namespace kovra::clients {

namespace {

const QString kDate = QStringLiteral("dd-MM-yyyy");

// An invalid date becomes empty text, so an empty date box prints as a blank in the headings.
QString dateText(const QDate &d) { return d.isValid() ? DateText::format(d) : QString(); }

// The four address lines joined by `separator` (a missing line leaves only its separator).
QString address(const QString &alias, const QString &separator)
{
    // The result is an SQL expression and not an address. The separator is put between SQL quotes
    // as it stands, so it must not contain a quote itself.
    QStringList parts;
    // In standard SQL a null joined with || makes the whole expression null, so without COALESCE
    // one missing line would blank the entire address. With a blank as separator, the lines "12
    // Hill Road", null, "Pune", null give "12 Hill Road", two blanks, "Pune" and a closing blank.
    for (int i = 1; i <= 4; ++i)
        parts << QStringLiteral("COALESCE(%1.PAR_ADD%2, '')").arg(alias).arg(i);
    return parts.join(QStringLiteral(" || '%1' || ").arg(separator));
}

// The end date that marks a slab as still open. It is matched by equality, so a slab that ends on
// another day, even a later one, is not taken as open.
const QDate kOpenSlab(2050, 12, 31);

} // namespace

report::ReportLayout clientDetailReport(const ClientDetailChoice &c)
{
    report::ReportLayout l;
    l.name = QStringLiteral("ClientList_Ins_RP");
    l.title = QStringLiteral("Client Detail");
    l.setText(QStringLiteral("Exchange"), c.exchange);
    if (c.openDateBasis)
        l.setText(QStringLiteral("OpenDate"), QStringLiteral("A/c Open Date From %1 To %2").arg(dateText(c.openFrom), dateText(c.openTo)));
    // The period is printed when either activity filter is ticked. If both are, the heading says
    // Active.
    if (c.activeOnly || c.inactiveOnly)
        l.setText(QStringLiteral("Active"), QStringLiteral("%1 For the Period From %2 To %3")
                                                .arg(c.activeOnly ? QStringLiteral("Active") : QStringLiteral("InActive"),
                                                     dateText(c.activeFrom), dateText(c.activeTo)));
    l.paperCode = report::PaperUser;
    l.setUserPaper(3500, 2400);
    l.grandTotal = false;
    // At most 204 characters with the gaps: a 13.6-inch line at 15 characters an inch.
    l.columns = {report::textColumn("SHORTCODE", "Short Code", 12),
                 report::textColumn("PAR_CODE", "Code", 10),
                 report::textColumn("NAME", "Name", 30),
                 report::textColumn("ADDRESS", "Address", 35),
                 report::textColumn("BANKNAME1", "Bank", 20),
                 report::textColumn("BANKACNO1", "Bank A/c No.", 18),
                 report::textColumn("ITAXNO", "PAN", 10),
                 report::textColumn("EMAILNO", "E-Mail", 25),
                 report::textColumn("MOBILENOS", "Mobile", 15),
                 report::textColumn("INTRODATE", "Open Date", 10, kDate),
                 report::textColumn("CL_ENABLED", "Enabled", 7)};
    // The window's choices travel on every row, for a heading that prints them.
    l.sql = QStringLiteral(
                "SELECT CAST(? AS VARCHAR(10)) AS OPENDATE1, CAST(? AS VARCHAR(10)) AS OPENDATE2, "
                "CAST(? AS VARCHAR(10)) AS ACTDATE1, CAST(? AS VARCHAR(10)) AS ACTDATE2, "
                "CAST(? AS VARCHAR(1)) AS OPENDATEFLAG, CAST(? AS VARCHAR(1)) AS ACTIVEFLAG, "
                "pm.INTRODATE, pf.SHORTCODE, pm.PAR_CODE, SUBSTR(pm.PAR_NAME, 1, 50) AS NAME, %1 AS ADDRESS, "
                "pm.BANKNAME1, pm.BANKACNO1, pm.ITAXNO, pm.EMAILNO, pm.MOBILENOS, pf.CL_ENABLED "
                "FROM {CUPARTYMST} pm JOIN {CUPARTYMST_FIXES} pf ON pf.PARTY_CD = pm.PAR_CODE AND pf.EXCHANGE = ? "
                "WHERE SUBSTR(pm.GROUPCODE, 1, 3) = 'Sun' AND SUBSTR(pm.PAR_NAME, 1, 3) <> 'SM-' "
                "AND SUBSTR(pm.PAR_NAME, 1, 3) <> 'DM-' AND SUBSTR(pm.PAR_NAME, 1, 4) <> 'MTM-'")
                .arg(address(QStringLiteral("pm"), QStringLiteral(" ")));
    // The order follows the question marks: four date texts and two flags in the SELECT list, then
    // the exchange in the join. The filters below add their condition and their values together,
    // which keeps the two aligned. ACTIVEFLAG is "N" for an inactive listing as well as for an
    // unfiltered one.
    l.binds = {dateText(c.openFrom), dateText(c.openTo), dateText(c.activeFrom), dateText(c.activeTo),
               c.openDateBasis ? QStringLiteral("Y") : QStringLiteral("N"), c.activeOnly ? QStringLiteral("Y") : QStringLiteral("N"),
               c.exchange};
    if (c.openDateBasis) {
        // An empty box binds as null: no client is listed.
        l.sql += QStringLiteral(" AND pm.INTRODATE >= ? AND pm.INTRODATE <= ?");
        l.binds << c.openFrom << c.openTo;
    }
    // The condition is shared by both activity filters and takes three values: exchange, first day
    // and last day. A trade on either end day counts. EXISTS keeps one row per client however many
    // trades there are, which a join would not.
    const QString traded = QStringLiteral("EXISTS (SELECT 1 FROM {CUTRNMAST} t WHERE t.CLIENTCODE = pm.PAR_CODE AND t.EXCHANGE = ? "
                                          "AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?)");
    if (c.activeOnly) {
        l.sql += QStringLiteral(" AND ") + traded;
        l.binds << c.exchange << c.activeFrom << c.activeTo;
    }
    if (c.inactiveOnly) {
        // A comparison with a null date is not true, so with an empty box EXISTS finds no trade
        // and its negation holds for every client. With both filters ticked the two conditions
        // contradict each other and the listing is empty.
        l.sql += QStringLiteral(" AND NOT ") + traded;
        l.binds << c.exchange << c.activeFrom << c.activeTo;
    }
    l.sql += QStringLiteral(" ORDER BY pm.PAR_CODE");
    return l;
}

QStringList partyListFields()
{
    // These captions are also keys. The party listing looks them up in the ticked fields and pairs
    // them by position with its own list of columns, so a caption added, moved or respelled here
    // needs the same change there.
    return {QStringLiteral("Address"),          QStringLiteral("Phone No."), QStringLiteral("E-Mail ID"),
            QStringLiteral("Branch"),           QStringLiteral("Group"),     QStringLiteral("A/c Opening Date"),
            QStringLiteral("UCI Code"),         QStringLiteral("Pan No."),   QStringLiteral("Opening Bal."),
            QStringLiteral("Brokerage")};
}

report::ReportLayout partyListReport(const PartyListChoice &c)
{
    // "BOTH" is recognised in capitals only; other non-blank text is taken as the name of an
    // exchange.
    const bool byExchange = !c.exchange.trimmed().isEmpty() && c.exchange.trimmed() != QLatin1String("BOTH");
    const QString exchange = c.exchange.trimmed();
    report::ReportLayout l;
    l.name = c.detail ? QStringLiteral("ClientListDetail") : QStringLiteral("ClientList");
    l.title = QStringLiteral("Client Master Printing");
    l.setText(QStringLiteral("Exchange"), byExchange ? exchange : QStringLiteral("BOTH"));
    l.paperCode = report::PaperUser;
    l.setUserPaper(3500, 2400);
    l.grandTotal = false;

    // Holds the values for the question marks in the FROM part. Those of the WHERE part are
    // gathered separately, because that text comes later in the finished SQL.
    QVariantList binds;
    // The account's open slab of the exchange: "AllTyp" first, then by type,
    // instrument and the order entered, so that each account has one row.
    QString slab = QStringLiteral("LEFT JOIN {CUBROKSLAB} s ON s.SLB_ID = (SELECT s2.SLB_ID FROM {CUBROKSLAB} s2 "
                                  "WHERE s2.SLB_CLIENTCD = p.PAR_CODE AND s2.SLBTO = ?");
    binds << kOpenSlab;
    if (byExchange) {
        slab += QStringLiteral(" AND s2.EXCHANGE = ?");
        binds << exchange;
    }
    // The ordering decides which slab wins before LIMIT 1 cuts the rest. An account with slab 3
    // for one instrument and slab 9 for "AllTyp" gets slab 9, since the CASE gives it 0 against 1.
    // Among several "AllTyp" slabs the type comes first and then the lower SLB_ID.
    slab += QStringLiteral(" ORDER BY CASE WHEN s2.SLB_INSTRUMENT = 'AllTyp' THEN 0 ELSE 1 END, s2.SLB_BROKTYPE, "
                           "s2.SLB_INSTRUMENT, s2.SLB_ID LIMIT 1)");
    // The left join leaves these columns null for an account without an open slab, which then
    // shows "Not Def" and zero rates.
    const QString brokerage = QStringLiteral("COALESCE(s.BROKTYPE, 'Not Def') AS Btype, COALESCE(s.SLB_BROKTYPE, 'Not Def') AS Btype1, "
                                             "COALESCE(s.FIXEDBROK, 0) AS Fixbrok, COALESCE(s.FIXMIN, 0) AS fmin");
    QString from = QStringLiteral(" FROM {CUPARTYMST} p ") + slab;
    QStringList where;
    // This makes the slab a requirement. It is added before the two listings part, so the detail
    // listing also drops accounts without an open slab of the chosen exchange, whether or not
    // Brokerage is ticked.
    if (byExchange)
        where << QStringLiteral("s.SLB_ID IS NOT NULL");

    if (!c.detail) {
        // At most 163 characters with the gaps: a 13.6-inch line at 12 characters an inch.
        l.columns = {report::textColumn("PAR_CODE", "Code", 10),
                     report::textColumn("PAR_NAME", "Name", 30),
                     report::textColumn("Address", "Address", 36),
                     report::textColumn("PHNOS", "Phone", 15),
                     report::textColumn("Btype", "Brok Type", 9),
                     report::textColumn("Btype1", "Slab Type", 9),
                     report::textColumn("Fixbrok", "Brokerage", 12, QStringLiteral("0.0000"), report::Align::Right),
                     report::textColumn("fmin", "Minimum", 10, QStringLiteral("0.0000"), report::Align::Right),
                     report::textColumn("ITAXNO", "PAN", 10),
                     report::textColumn("INTRODATE", "Open Date", 10, kDate)};
        l.sql = QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, %1 AS Address, p.PHNOS, %2, p.ITAXNO, p.INTRODATE")
                    .arg(address(QStringLiteral("p"), QString()), brokerage);
    } else {
        // The settings row: the exchange's, or with every exchange the first by name.
        from += QStringLiteral(" JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE AND f.EXCHANGE = ");
        // This join stands after the slab join in the SQL, so its exchange is bound after the
        // slab's values. That is why a chosen exchange appears twice in the list.
        if (byExchange) {
            from += QStringLiteral("?");
            binds << exchange;
        } else {
            // An account with settings on exchanges AX and BX is joined to the AX row alone, so it
            // stays one row, and its UCI code and opening balance are those of AX.
            from += QStringLiteral("(SELECT MIN(f2.EXCHANGE) FROM {CUPARTYMST_FIXES} f2 WHERE f2.PARTY_CD = p.PAR_CODE)");
        }
        const auto on = [&](const char *caption) { return c.fields.contains(QString::fromLatin1(caption)); };
        // A field that is not ticked is still selected, as NULL under its usual name, so the query
        // returns the same set of column names whatever was chosen.
        const auto pick = [&](const char *caption, const QString &expr, const char *name) {
            return on(caption) ? QStringLiteral("%1 AS %2").arg(expr, QLatin1String(name)) : QStringLiteral("NULL AS %1").arg(QLatin1String(name));
        };
        // The captions here must be spelled as in partyListFields(). One that differs would raise
        // no error: its field would come out as NULL even when ticked.
        QStringList select{QStringLiteral("p.PAR_CODE"), QStringLiteral("p.PAR_NAME"),
                           pick("Address", address(QStringLiteral("p"), QString()), "Address"), pick("Phone No.", QStringLiteral("p.PHNOS"), "PHNOS"),
                           pick("E-Mail ID", QStringLiteral("p.EMAILNO"), "EMAILNO"), pick("Branch", QStringLiteral("p.BRANCHIND"), "BRANCHIND"),
                           pick("Group", QStringLiteral("p.GROUPCLIENT"), "GROUPCLIENT"), pick("A/c Opening Date", QStringLiteral("p.INTRODATE"), "INTRODATE"),
                           pick("UCI Code", QStringLiteral("f.SHORTCODE"), "SHORTCODE"), pick("Pan No.", QStringLiteral("p.ITAXNO"), "ITAXNO"),
                           pick("Opening Bal.", QStringLiteral("f.OPBAL"), "OpBal")};
        if (on("Brokerage"))
            select << brokerage;
        else
            select << QStringLiteral("NULL AS Btype, NULL AS Btype1, NULL AS Fixbrok, NULL AS fmin");
        l.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", "));
        l.columns = {report::textColumn("PAR_CODE", "Code", 10), report::textColumn("PAR_NAME", "Name", 30)};
        // The candidates from which the ticked columns are taken. Their order does not matter
        // across captions, but the columns of one caption appear in the order they have here.
        const QList<report::ReportColumn> optional = {
            report::textColumn("Address", "Address", 40), report::textColumn("PHNOS", "Phone", 15), report::textColumn("EMAILNO", "E-Mail", 25),
            report::textColumn("BRANCHIND", "Branch", 8), report::textColumn("GROUPCLIENT", "Group", 12), report::textColumn("INTRODATE", "Open Date", 10, kDate),
            report::textColumn("SHORTCODE", "UCI Code", 12), report::textColumn("ITAXNO", "PAN", 10),
            report::textColumn("OpBal", "Opening Bal.", 14, QStringLiteral("0.00"), report::Align::Right),
            report::textColumn("Btype", "Brok Type", 9), report::textColumn("Btype1", "Slab Type", 9),
            report::textColumn("Fixbrok", "Brokerage", 12, QStringLiteral("0.0000"), report::Align::Right),
            report::textColumn("fmin", "Minimum", 10, QStringLiteral("0.0000"), report::Align::Right)};
        const QStringList fields = partyListFields();
        // Each caption's columns, in the listing's order.
        const QList<QStringList> columnsOf = {
            {QStringLiteral("Address")}, {QStringLiteral("PHNOS")}, {QStringLiteral("EMAILNO")}, {QStringLiteral("BRANCHIND")},
            {QStringLiteral("GROUPCLIENT")}, {QStringLiteral("INTRODATE")}, {QStringLiteral("SHORTCODE")}, {QStringLiteral("ITAXNO")},
            {QStringLiteral("OpBal")},
            {QStringLiteral("Btype"), QStringLiteral("Btype1"), QStringLiteral("Fixbrok"), QStringLiteral("fmin")}};
        // Index i ties a caption to its columns: i = 0 is Address with one column, i = 9 is
        // Brokerage with four. Walking the caption list and not the ticked set gives a fixed
        // column order, as a QSet has none.
        for (int i = 0; i < fields.size(); ++i)
            if (c.fields.contains(fields[i]))
                for (const report::ReportColumn &col : optional)
                    if (columnsOf[i].contains(col.field))
                        l.columns << col;
    }
    QVariantList whereBinds;
    // One valid date alone sets no filter. The comma keeps the condition and its values in a
    // single statement under the if, so one cannot be added without the other; the filters below
    // do the same.
    if (c.from.isValid() && c.to.isValid())
        where << QStringLiteral("p.INTRODATE >= ? AND p.INTRODATE <= ?"), whereBinds << c.from << c.to;
    if (!c.branch.trimmed().isEmpty())
        where << QStringLiteral("p.BRANCHIND = ?"), whereBinds << c.branch.trimmed();
    if (!c.clientGroup.trimmed().isEmpty())
        where << QStringLiteral("p.GROUPCLIENT = ?"), whereBinds << c.clientGroup.trimmed();
    if (!c.accountGroup.trimmed().isEmpty())
        where << QStringLiteral("p.GROUPCODE = ?"), whereBinds << c.accountGroup.trimmed();
    l.sql += from;
    if (!where.isEmpty())
        l.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    l.sql += QStringLiteral(" ORDER BY p.PAR_CODE");
    // For a detail listing of exchange AX and branch B1 without dates, the values are the
    // open-slab date, AX, AX and B1: slab end, slab exchange, settings exchange, branch.
    l.binds = binds + whereBinds;
    return l;
}

QStringList accountGroupCodes(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT GROUPCODE FROM {CUPARTYMST} WHERE GROUPCODE IS NOT NULL ORDER BY GROUPCODE"));
}

} // namespace kovra::clients
