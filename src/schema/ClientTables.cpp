/*
 * Declares the client master, its per-exchange settings, their two change logs and the smaller
 * tables around them, and arranges the columns of the logs. clientCatalogue builds the
 * declarations, deriving each log from its table through logCopyOf so that the two can't drift
 * apart by hand. The two order functions work later, on a resolved catalogue, and change it in
 * place: orderClientLogs follows the table's declared order, while orderOlderClientLogs follows
 * what a stored company already has. Where both are used the older order has to come last, since
 * orderClientLogs would move the audit columns behind the table's columns again.
 */
#include "schema/ClientTables.h"

#include "db/Dialect.h"

#include <algorithm>
#include <stdexcept>

namespace kovra::schema {

using db::Column;
using db::Index;
using db::TableDecl;

namespace clienttables {

Column t(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
// For days that carry no time, such as a trade date or the ends of a merge period. Columns of the
// audited tables use dt instead, because a plain date would lose the time of day.
Column d(const char *name) { return Column::date(QString::fromLatin1(name)); }
// A date of the audited client tables: its time of day is kept, and logged
// with it, whoever writes one (the audit log records other tools' changes too).
Column dt(const char *name) { return Column::timestamp(QString::fromLatin1(name)); }
// The defaults allow 18 digits in all, four of them after the point. OPBAL is the one column here
// that relies on them; rates such as INTROPER ask for 14 and 6, which leaves eight digits before
// the point.
Column n(const char *name, int precision = 18, int scale = 4) { return Column::numeric(QString::fromLatin1(name), precision, scale); }
// The default is passed as a bare letter and quoted here: "N" becomes the SQL text 'N'. Passing it
// already quoted would double the quotes. Without a default the column gets an empty default text,
// and a row that omits it holds null.
Column flag(const char *name, const char *def = nullptr)
{
    return Column::text(QString::fromLatin1(name), 1, false, def ? QStringLiteral("'%1'").arg(QLatin1String(def)) : QString());
}

// One row per client, keyed by PAR_CODE, which is also the only required column. It has to stay
// first in the list, because logCopyOf indexes the log by the first column of its source.
TableDecl partyMaster()
{
    TableDecl m;
    m.name = QStringLiteral("CUPARTYMST");
    m.columns = {
        Column::text(QStringLiteral("PAR_CODE"), 10, true), t("PAR_NAME", 100),
        t("PAR_ADD1", 100), t("PAR_ADD2", 100), t("PAR_ADD3", 100), t("PAR_ADD4", 100),
        t("PAR_ADD11", 35), t("PAR_ADD21", 35), t("PAR_ADD31", 35), t("PAR_ADD41", 35),
        t("PINCODE", 10), t("CITY", 20), t("STATE", 20), t("STATECODE", 10), t("GSTSTATECODE", 10),
        t("COUNTRY", 20), t("MOBILENOS", 60), t("RECORD_FILENO", 20), dt("DOB"), t("PHNOS", 60),
        t("EMAILNO", 100), t("CATG", 10), t("GROUPCLIENT", 50), t("GROUPCD", 10), t("GROUPADMIN", 10),
        t("BRANCHIND", 10), dt("INTRODATE"), n("ADJUSTAMT", 14, 2), t("CONTRACT_TYPE", 10), t("REMARKS", 255),
        t("FNAME", 25), t("ITAXNO", 10), t("GROUPLEVEL1", 50), t("GROUPCODE", 50),
        t("BANKACNO1", 20), t("BANKNAME1", 35), t("BANKADD11", 35), t("BANKADD12", 35), t("MICRNO", 16),
        t("AC_TYPE", 8), t("SUBBRANCHIND", 10), dt("INCORPDATE"), t("ROC_REGNO", 35), t("ROC_AUTH", 50),
        t("ROC_PLACE", 25), t("ROC_CONTPERSON", 35), t("ROC_CONTDESG", 35), t("ROC_CONTADD", 50),
        t("ROC_DR_NAME", 60), t("ROC_DR_ADD", 60), t("ROC_DR_PHONE", 60), t("ROC_DR_ITAXNO", 10),
        t("ROC_DR_EMAIL", 60), dt("INTERNET_INTRODATE_FO"), flag("BROK_STRIKEPREM"), t("RISK_CATG", 20),
        t("CIN", 30), flag("CINFLAG"), t("RMCODE", 10), t("UCICATG", 16), t("IFSC", 16),
        t("OCCUPATION", 2), t("OCCUPATION_OTH", 50), t("NATIONALITY", 1), t("NATIONALITY_OTH", 25),
        t("STDCODE", 10), t("GENDER", 2), t("MARITAL_STATUS", 2), flag("CPFLAG"),
        t("GROSSINCOMERANGE", 1), dt("GROSSINCOMEDATE"), dt("NETWORTHDATE"), n("NETWORTHINCOME", 30, 6),
        t("UCCSTATECD", 2), t("UCCSTATECD_OTH", 25), t("UCCCOUNTRYCD", 3), t("PER_UCCSTATECD", 2),
        t("PER_PINCODE", 6), t("PER_CITY", 25), t("PER_STATE", 25), t("PER_COUNTRY", 25), t("PEP", 1),
        dt("INPERSONDATE"), t("PLAN", 25), t("DIN1", 25), t("CLLOGINMODE", 10),
        t("ROC_CONTPERSON2", 25), t("ROC_CONTDESG2", 25), t("ROC_CONTADD2", 100), t("ROC_CONTPHONE2", 25),
        t("ROC_CONTITAXNO2", 10), t("ROC_CONTEMAIL2", 30), t("DIN2", 30),
        t("UCCCITYCD_MCX", 100), t("UCCSTATECD_MCX", 100), t("UCCCODE_MCX", 100), flag("CLTR_APPLY", "N"),
        t("CKYC_REFNO", 20), dt("CKYC_DATE"), flag("FATCA_FLAG"), flag("BROK_10_DISC"), flag("TOT_APPLIED"),
        t("GSTREGNO", 15),
        t("CUST_NAME", 150), t("CUST_PAN", 10), t("CUST_EMAIL", 60), t("CUST_ADDRESS", 255), t("CUST_CITY", 50),
        t("CUST_STATE", 150), t("CUST_STATEOTH", 75), t("CUST_COUNTRY", 100), t("CUST_PINCODE", 10),
        t("CUST_MOBILE", 17), n("CUST_ISD", 14, 0), n("CUST_STD", 10, 0), t("CUST_TELEPHONE", 60),
        flag("NOMINEEFLAG"), flag("POA"), flag("POA_FUND"), flag("POA_SEC"), t("ACTIVEFLAG", 4), flag("CONTRACT"),
        // kept by other parts of the system; the client save leaves them alone
        t("GROUPLEVEL2", 50), t("GROUPLEVEL3", 50), t("INTROBY", 10), t("SEBI_REGNO", 15), t("UCC_CODE", 35),
        t("CPCODE", 35), flag("INCLUDE_STAX"), n("MRATEDEC_FO", 1, 0), n("STPDECIMAL_FO", 22, 0),
        flag("STP_BROKROUND_FO"), flag("CUST_TRXN_CHRG"), flag("CUST_STAMP_DUTY"), flag("CUST_SEBI_CHRG"),
        flag("WEBEXPORTCLIENT"), flag("COMMONBANK"),
    };
    m.primaryKey = {QStringLiteral("PAR_CODE")};
    // The UCC export flag is kept per exchange (CUPARTYMST_FIXES.EXPFLAG).
    m.retiredColumns = {QStringLiteral("EXPFLAG")};
    return m;
}

// One row per client and exchange, so both key columns are required. The flag defaults differ on
// purpose from column to column: a row that omits them gets 'C' for TAX1APPLIED to TAX3APPLIED,
// 'N' for TAX4APPLIED and 'Y' for GST.
TableDecl exchangeSettings()
{
    TableDecl f;
    f.name = QStringLiteral("CUPARTYMST_FIXES");
    f.columns = {
        Column::text(QStringLiteral("PARTY_CD"), 10, true), Column::text(QStringLiteral("EXCHANGE"), 10, true),
        t("SHORTCODE", 20), n("OPBAL"), t("BROKERAGEMETHOD", 6), t("BROKUPTODECIMAL", 1), t("STAXMETHOD", 6),
        flag("STAXTURNFLAG"), flag("TRANSACTIONFEEAPPLIED"), flag("STAMPDUTYAPPLIED"), flag("STAXSTAMPFLAG", "N"),
        flag("TAX1APPLIED", "C"), flag("TAX2APPLIED", "C"), flag("TAX3APPLIED", "C"), flag("TAX4APPLIED", "N"),
        flag("STAXTAX1APPLIED", "C"), flag("STAXTAX2APPLIED", "C"), flag("STAXTAX3APPLIED", "C"), flag("GST", "Y"),
        flag("CONTRACTGENERATE"), flag("MTMPOSTINGAPPLIED_MG13"), flag("EXPFLAG"), flag("CL_ENABLED"),
        dt("ACSTATUSDATE"), t("REASON", 100), flag("SLABVSSHARING"), t("CASHMARGINACCOUNTCODE", 10),
        t("DAILYMARGINACCOUNTCODE", 10), t("MTMACCOUNTCODE", 10), t("MARGINACCOUNT", 10), t("INTROCODE", 10),
        t("INTROBY2", 10), n("INTROPER", 14, 6), n("INTMIN", 14, 6), n("INTAMT", 14, 2), n("INTAMTPER", 14, 6),
        flag("INTAPPL", "N"), t("DEALER", 10), t("CPCODE", 15), flag("CUSTODIAN"), flag("BROKSTRIKEPREM"),
        flag("UCCFLAG"), flag("MEMBER"), t("SPECIALMARGINACCOUNTCODE", 10),
    };
    f.primaryKey = {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")};
    // The index is unique over the pair: a short code may stand for one client on one exchange and
    // be used again on another, but not twice on the same exchange.
    f.indexes = {Index{QStringLiteral("CUPARTYMST_FIXES_SHORTCODE"), {QStringLiteral("SHORTCODE"), QStringLiteral("EXCHANGE")}, true}};
    return f;
}

} // namespace clienttables

using namespace clienttables;

namespace clienttables {

// Who changed a client, how, when and from where: the columns a log adds to its table's.
QList<Column> auditColumns()
{
    // Shared by logCopyOf and orderOlderClientLogs, so a column added here reaches both logs and
    // its place in the older order. A logged table must not have a column with one of these names,
    // as the log would then declare it twice.
    return {t("LOGIN_USERID", 10), t("STATUS", 10), Column::timestamp(QStringLiteral("CHNGDATE")), t("MACHINEIP", 100)};
}

// How an older company's logs come by their columns: the table's columns
// the upgrade adds to the table before it makes the log (so that a log it
// makes copies them), and those it adds to the log after its audit
// columns, each in the order the upgrade adds them.
struct OlderLog {
    const char *table, *log;
    QStringList beforeTheLog, afterTheAudit;
};

// Built on the first call and shared read-only after that. The order inside the lists matters, as
// orderOlderClientLogs walks them from front to back. A name the log doesn't declare is passed
// over there without an error, so a misspelt entry only sends its column to the end of the log.
const QList<OlderLog> &olderLogs()
{
    static const QList<OlderLog> logs = {
        {"CUPARTYMST", "CUPARTYMST_LOG",
         {"INTERNET_INTRODATE_FO", "PAR_ADD11", "PAR_ADD21", "PAR_ADD31", "PAR_ADD41", "MICRNO", "AC_TYPE", "SUBBRANCHIND", "CITY",
          "STATE", "COUNTRY", "INCORPDATE", "ROC_AUTH", "ROC_PLACE", "ROC_CONTPERSON", "ROC_CONTDESG", "ROC_CONTADD", "ROC_REGNO",
          "RECORD_FILENO"},
         // the first pass, the second pass and the update module after it
         {"ROC_DR_NAME", "ROC_DR_ADD", "ROC_DR_PHONE", "ROC_DR_ITAXNO", "ROC_DR_EMAIL", "CIN", "CINFLAG", "FNAME", "UCICATG", "IFSC",
          "OCCUPATION", "CLTR_APPLY", "GSTSTATECODE", "TOT_APPLIED", "CUST_NAME", "CUST_PAN", "CUST_EMAIL", "CUST_ADDRESS",
          "CUST_CITY", "CUST_STATE", "CUST_STATEOTH", "CUST_COUNTRY", "CUST_PINCODE", "CUST_MOBILE", "CUST_ISD", "CUST_STD",
          "CUST_TELEPHONE", "GROUPLEVEL2", "GROUPLEVEL3", "CKYC_REFNO", "CKYC_DATE", "FATCA_FLAG", "GSTREGNO"}},
        {"CUPARTYMST_FIXES", "CUPARTYMST_FIXES_LOG",
         {"MARGINACCOUNT", "INTAMT", "INTAMTPER", "DEALER", "UCCFLAG", "MEMBER", "EXPFLAG", "STAXSTAMPFLAG"},
         {"ACSTATUSDATE"}},
    };
    return logs;
}

} // namespace clienttables

// The source must have at least one column, since the first one is indexed. The log gets its
// columns as they stand at the time of the call, followed by the audit columns; the primary key is
// left out because one client is logged many times.
TableDecl logCopyOf(const TableDecl &source, const QString &logName)
{
    TableDecl log;
    log.name = logName;
    log.copyOf = source.name;
    // The loop works on a copy, so the source keeps its own rules. A log has to hold a row as it
    // was: with the default left in, a CLTR_APPLY that was not supplied would be logged as 'N',
    // and a not-null rule could refuse the entry.
    for (Column c : source.columns) {
        c.notNull = false;
        c.defaultSql.clear();
        log.columns.append(c);
    }
    log.columns += auditColumns();
    // Index names are built from the log's name to keep them distinct, for example
    // CUPARTYMST_LOG_CODE on PAR_CODE and CUPARTYMST_FIXES_LOG_CODE on PARTY_CD. The index is not
    // unique, as each change adds another row for the same client.
    log.indexes = {Index{logName + QStringLiteral("_CODE"), {source.columns.first().name}, false}};
    return log;
}

// Only moves columns the log already has; it neither adds nor removes any. Calling it again on the
// same catalogue changes nothing further.
void orderClientLogs(db::Catalogue &resolved)
{
    for (const auto &[source, logName] :
         {std::pair{"CUPARTYMST", "CUPARTYMST_LOG"}, std::pair{"CUPARTYMST_FIXES", "CUPARTYMST_FIXES_LOG"}}) {
        const TableDecl *table = resolved.table(QString::fromLatin1(source));
        auto log = std::find_if(resolved.tables.begin(), resolved.tables.end(),
                                [&](const TableDecl &t) { return t.name == QLatin1String(logName); });
        // A missing table or log is a mistake in the declarations, not in a company's data, hence
        // the logic_error. The message names both, whichever is absent. When the second pair
        // fails, the first log has already been reordered.
        if (!table || log == resolved.tables.end())
            throw std::logic_error(
                QStringLiteral("Nobody declares %1 or %2").arg(QLatin1String(source), QLatin1String(logName)).toStdString());
        QList<Column> ordered;
        // The table gives the order, but the column taken is the log's own, which is nullable and
        // has no default. A table column the log lacks is skipped.
        for (const Column &c : table->columns)
            if (const Column *copy = log->column(c.name))
                ordered << *copy;
        // What the table doesn't know keeps its relative order at the end: the audit columns, and
        // columns of the log alone such as DPID and DPCLIENTID.
        for (const Column &c : std::as_const(log->columns))
            if (!table->column(c.name))
                ordered << c;
        // Replaced only after both passes, because they read from the old list.
        log->columns = ordered;
    }
}

// Lines up a log that is still to be made with the columns an older company's table has in the
// database. The order is the stored table's columns, the upgrade's additions before the log, the
// audit columns, the additions after them, and then whatever is left.
void orderOlderClientLogs(db::Catalogue &resolved, const db::StoredSchema &stored)
{
    for (const OlderLog &older : olderLogs()) {
        const QString table = QString::fromLatin1(older.table), logName = QString::fromLatin1(older.log);
        // A company without the table is new and has no older order to follow, and a log that
        // exists already has its columns in place. Both keep the declared order.
        if (!stored.hasTable(table) || stored.hasTable(logName))
            continue;
        auto log = std::find_if(resolved.tables.begin(), resolved.tables.end(), [&](const TableDecl &t) { return t.name == logName; });
        // Unlike orderClientLogs, a log the catalogue doesn't declare is passed over here without
        // an error.
        if (log == resolved.tables.end())
            continue;
        QList<Column> ordered;
        // Each name counts once, at its first place, and unknown names are ignored. If the stored
        // table already has CITY, it stays where the table has it, and its later mention in
        // beforeTheLog does nothing. This lets the lists overlap with the stored columns whatever
        // state the company's table is in.
        const auto take = [&](const QString &name) {
            const Column *c = log->column(name);
            if (c && std::none_of(ordered.cbegin(), ordered.cend(), [&](const Column &o) { return o.name == c->name; }))
                ordered << *c;
        };
        // The stored tables are looked up by upper-case name. Stored columns that are no longer
        // declared, such as a retired EXPFLAG in the client master, drop out because the log has
        // no such column.
        for (const db::StoredColumn &c : stored.tables.value(table.toUpper()))
            take(c.name);
        for (const QString &c : older.beforeTheLog)
            take(c);
        // These have to come before afterTheAudit. For the settings log, ACSTATUSDATE then follows
        // MACHINEIP, unless the stored table already had it and placed it earlier.
        for (const Column &c : auditColumns())
            take(c.name);
        for (const QString &c : older.afterTheAudit)
            take(c);
        // Picks up the columns none of the lists named, in declared order. Without this pass the
        // assignment below would drop them from the log.
        for (const Column &c : std::as_const(log->columns))
            take(c.name);
        log->columns = ordered;
    }
}

// Tables made with add get their first columns here. For STATEMST, BRANCHMST, CUTRNMAST and
// CUPARTYMST_STATUS there is only an extend, so their base declarations have to come from another
// catalogue.
db::Catalogue clientCatalogue()
{
    db::Catalogue c;
    // Each declaration is built once and used for both the table and its log, which gives the log
    // the same column types and widths.
    const TableDecl master = partyMaster();
    const TableDecl fixes = exchangeSettings();
    c.add(master).add(fixes);
    c.add(logCopyOf(master, QStringLiteral("CUPARTYMST_LOG")));
    c.add(logCopyOf(fixes, QStringLiteral("CUPARTYMST_FIXES_LOG")));

    TableDecl bank;
    bank.name = QStringLiteral("BANKDETAILS");
    bank.columns = {t("CLIENTCODE", 10), t("BANKACNO", 20), t("BANKNAME", 35), t("BANKADD1", 35), t("BANKADD2", 35),
                    t("BANKADD3", 35), t("AC_TYPE", 8), t("MICRNO", 16), t("IFSC", 16),
                    Column::integer(QStringLiteral("SLNO")), t("STREAMTYPE", 10)};
    // The index is not unique and the table has no primary key: a client may have several
    // accounts, and the declaration doesn't stop the same account from being entered twice.
    bank.indexes = {Index{QStringLiteral("BANKDETAILS_CLIENT"), {QStringLiteral("CLIENTCODE"), QStringLiteral("BANKACNO")}, false}};
    c.add(bank);

    TableDecl list;
    list.name = QStringLiteral("CLIENT_LIST");
    list.columns = {Column::text(QStringLiteral("CODE"), 10, true), t("NAME", 100), t("PANNO", 10), t("GROUPCD", 10),
                    t("GROUPADMIN", 10), t("BRANCH", 10), flag("ODIN_EXP")};
    list.primaryKey = {QStringLiteral("CODE")};
    c.add(list);

    // What the client form reads of its neighbours' tables.
    c.extend(QStringLiteral("CUPARTYMST_STATUS"), QStringLiteral("1.0"), {},
             {Index{QStringLiteral("CUPARTYMST_STATUS_CODE"), {QStringLiteral("CODE")}, false}});
    c.extend(QStringLiteral("BRANCHMST"), QStringLiteral("1.0"),
             {t("NAME", 60), flag("ACOPENCHARGEYN", "N"), n("ACOPENCHARGE", 14, 2), t("INTCODE", 10), n("INTPER", 14, 6),
              t("RMCODE", 10)});
    // STATEMST and BRANCHMST are extended once more below under 1.5. A new column belongs in a
    // further extend with its own version, as these calls do, rather than in an earlier list.
    c.extend(QStringLiteral("STATEMST"), QStringLiteral("1.0"), {t("NAME", 50), t("STATEID", 10)});
    c.extend(QStringLiteral("CUTRNMAST"), QStringLiteral("1.0"), {t("CLIENTCODE", 10), d("TRADE_DATE")});
    // The settings log of a save keeps the client's depository account with
    // it, as the log summary shows them side by side.
    c.extend(QStringLiteral("CUPARTYMST_FIXES_LOG"), QStringLiteral("1.9"), {t("DPID", 16), t("DPCLIENTID", 16)});
    // The GST states whose codes split the tax of every bill, and the GSTIN
    // kept for each state.
    c.add(TableDecl{QStringLiteral("GSTSTATEMST"), {t("CODE", 10), t("NAME", 25), t("UT", 1), t("STATE_GSTIN", 50)}, {}, {}});
    c.extend(QStringLiteral("STATEMST"), QStringLiteral("1.5"), {t("STATE_GSTIN", 50)});
    // The branch master's own columns. PASSWORD is kept as the table has
    // always had it (plain text); nothing reads, shows or writes it.
    c.extend(QStringLiteral("BRANCHMST"), QStringLiteral("1.5"),
             {t("MANAGER", 30), t("EMAIL", 40), t("REGIONCODE", 10), t("BRGROUPCD", 10), t("BRGROUPADMIN", 10), t("BRGSTIN", 70),
              t("ACTIVE", 1), t("PASSWORD", 6)});
    c.extend(QStringLiteral("BRANCHMST_SUB"), QStringLiteral("1.5"),
             {t("MAINCODE", 6), t("SUBNAME", 30), t("MANAGER", 30), t("ADD1", 30), t("ADD2", 30), t("ADD3", 30), t("ADD4", 30),
              t("PHNOS", 30), t("PASSWORD", 6), t("MAIL", 50), t("ACTIVE", 1)});
    // The exchange's city and state codes for client registration; SEQNO
    // keeps the order of the file they came from.
    c.add(TableDecl{QStringLiteral("CITYSTATE"),
                    {t("CODE", 6), t("CITY", 150), t("STATE", 180), Column::integer(QStringLiteral("SEQNO"))}, {}, {}});
    // Only the first two columns are declared here; the rest of the table comes from the extend
    // under 1.5 above.
    c.add(TableDecl{QStringLiteral("BRANCHMST_SUB"), {t("SUBCODE", 10), t("RMCODE", 10)}, {}, {}});
    // Has no key, so nothing in the declaration limits it to one row. The remaining defaults and
    // ROWVERSION are added under 1.6 by clientDetailCatalogue.
    c.add(TableDecl{QStringLiteral("ACFIXES"),
                    {t("BROKMETHOD", 6), t("BROKDEC", 1), t("STAXMETHOD", 6), flag("TRNFEE"), flag("STAMPDTAPP"),
                     flag("CONTNOTE"), flag("MARGPOSTAPP"), flag("INT_CAL", "N"), flag("STAX_STAMP", "N"),
                     flag("CMACCOUNT"), flag("DMACCOUNT")},
                    {}, {}});
    c.add(TableDecl{QStringLiteral("PMT_PLAN"), {t("CODE", 10)}, {}, {}});
    // USER_ACTIVITY_LOG is declared with the audit log (AuditTables).
    // Who merged which client into which, over which days, and what moved.
    c.add(TableDecl{QStringLiteral("CLIENTMERGE_LOG"),
                    {Column::timestamp(QStringLiteral("MERGEDATE")), t("LOGIN_USERID", 20), t("EXCHANGE", 10), t("OLDCODE", 10),
                     t("NEWCODE", 10), d("DATEFROM"), d("DATETO"), t("CONTNAME", 80), Column::integer(QStringLiteral("ROWSMOVED")),
                     t("DETAIL", 1000)},
                    {}, {}});
    // One row per client a welcome-letter run handled: its outcome, so that
    // a second run mails only those not mailed before.
    c.add(TableDecl{QStringLiteral("WELCOMELETTER_LOG"),
                    {t("PAR_CODE", 10), t("EMAILNO", 100), t("FILENAME", 300), t("STATUS", 20), t("PROBLEM", 300),
                     t("LOGIN_USERID", 20), Column::timestamp(QStringLiteral("SENDDATE"))},
                    {},
                    {Index{QStringLiteral("WELCOMELETTER_LOG_CODE"), {QStringLiteral("PAR_CODE"), QStringLiteral("STATUS")}, false}}});
    return c;
}

} // namespace kovra::schema
