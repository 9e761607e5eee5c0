#include "common/LedgerQuery.h"
#include "common/SqlText.h"
#include "core/Refusal.h"

#include "db/Dialect.h"

namespace kovra {

namespace {

using db::DbError;

QString entryTypeCondition(const QString &type)
{
    static const QHash<QString, QString> conditions{
        {QStringLiteral("MTM"), QStringLiteral("t.BILLNO LIKE 'DLYMTM%'")},
        {QStringLiteral("EXP"), QStringLiteral("SUBSTR(t.BILLNO, 1, 6) IN ('DLYEXP', 'MTMEDY')")},
        {QStringLiteral("MARG"), QStringLiteral("t.BILLNO = 'F&OMarg'")},
        {QStringLiteral("BANK"), QStringLiteral("t.BILLNO LIKE 'B%' AND t.TRN_TYPE = 'V'")},
        {QStringLiteral("CASH"), QStringLiteral("t.BILLNO LIKE 'C%' AND t.TRN_TYPE = 'V'")},
        {QStringLiteral("JV"), QStringLiteral("t.BILLNO LIKE 'JV%' AND t.TRN_TYPE = 'V'")},
        {QStringLiteral("VOUALL"), QStringLiteral("t.TRN_TYPE = 'V'")},
        {QStringLiteral("ADDMRG"), QStringLiteral("t.BILLNO = 'F&OADMG'")},
        {QStringLiteral("BILL"), QStringLiteral("SUBSTR(t.BILLNO, 1, 6) IN ('DLYMTM', 'DLYEXP', 'MTMEDY', 'OPTDLY', 'OPTEXP')")},
        {QStringLiteral("OPTBILL"), QStringLiteral("SUBSTR(t.BILLNO, 1, 6) IN ('OPTDLY', 'OPTEXP')")},
    };
    return conditions.value(type);
}

} // namespace

const QString kOrderColumns = QStringLiteral("t.TR_DATE AS trd, t.CONTROLNO AS ctl, t.TRNSLNO AS ln, t.NARR AS lnarr, "
                                             "t.VALUE_DATE AS vdate");
const QString kNoOrderColumns = QStringLiteral("CAST(NULL AS DATE) AS trd, CAST(NULL AS BIGINT) AS ctl, CAST(NULL AS BIGINT) AS ln, "
                                               "CAST(NULL AS VARCHAR(255)) AS lnarr, CAST(NULL AS DATE) AS vdate");

QString LedgerLineOrder(const QString &orderBy, const QString &alias, LedgerLines lines)
{
    const QString a = alias + QLatin1Char('.');
    const auto keys = [&](std::initializer_list<const char *> columns) {
        QStringList out;
        for (const char *c : columns)
            out << QStringLiteral("CASE WHEN %1%2 IS NULL THEN 1 ELSE 0 END, %1%2").arg(a, QLatin1String(c));
        return out.join(QStringLiteral(", "));
    };
    const bool mixed = lines == LedgerLines::WithOthers;
    // Lines of one day (of one narration, bill or value date) come as they
    // were posted: each source's in the order of the voucher's control
    // number and line.
    const QString day = a + QStringLiteral("wdate");
    const QString posted = QStringLiteral(", ") + (mixed ? a + QStringLiteral("src, ") : QString()) + keys({"ctl", "ln"});
    QString order;
    if (orderBy == QLatin1String("Narration"))
        order = keys({"lnarr"}) + QStringLiteral(", ") + day + posted;
    else if (orderBy == QLatin1String("Bill No"))
        order = keys({"billno"}) + QStringLiteral(", ") + day + posted;
    else if (orderBy == QLatin1String("Value Date"))
        order = keys({"vdate"}) + QStringLiteral(", ") + day + posted;
    else
        order = day + QStringLiteral(", ") + keys({"trd"}) + posted;
    // The line's key breaks the ties that are left. The lines of another
    // segment and the unreleased vouchers have none: what they show breaks
    // theirs, so that the running balance comes out the same at every run.
    order += QStringLiteral(", ") + keys({"trn_id"});
    if (mixed)
        order += QStringLiteral(", ") + keys({"lnarr", "billno", "chqno", "vdate"}) + QStringLiteral(", %1debit, %1credit, ").arg(a)
                 + keys({"trd", "exch", "usr"});
    return order;
}

BuiltQuery BuildFinLedgerQuery(db::Database &db, const FinLedgerArgs &a)
{
    if (!a.FromDate.isValid() || !a.ToDate.isValid())
        throw Refusal(QStringLiteral("The ledger needs a valid from and to date"));
    const QString dp = db.dialect().dateParam();
    const bool allExchanges = a.Exchange == QLatin1String("All");

    auto footer = db.query(QStringLiteral("SELECT REPORTFOOTER FROM {REPORTMSG} WHERE REPORTTYPE = 'Financial Ledger'"));
    const QString reportMsg = footer.next() ? footer.text(0) : QString();

    // Filters on the client (alias m).
    Sql client;
    if (!a.Branch.isEmpty())
        client.add(QStringLiteral(" AND m.BRANCHIND = ?"), {a.Branch});
    if (!a.FromParty.isEmpty())
        client.add(QStringLiteral(" AND m.PAR_CODE >= ? AND m.PAR_CODE <= ?"), {a.FromParty, a.ToParty});
    // Filters on a ledger entry (alias t). Entries without a narration count
    // as not narrated "Op.Bal...".
    Sql entry;
    entry.add(QStringLiteral(" AND COALESCE(t.NARR, '') NOT LIKE 'Op.Bal%'"));
    if (!allExchanges)
        entry.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.Exchange});
    if (!a.ShowMargin)
        entry.add(QStringLiteral(" AND (t.BILLNO IS NULL OR t.BILLNO <> 'CDSMarg')"));
    if (!a.NarrationPrefix.isEmpty())
        entry.add(QStringLiteral(" AND SUBSTR(UPPER(t.NARR), 1, %1) = ?").arg(a.NarrationPrefix.size()),
                  {a.NarrationPrefix.toUpper()});

    // The balance of each client's daily margin accounts (of its exchange
    // rows) over the period, worked out once per client and joined in.
    Sql sql;
    sql.add(QStringLiteral("WITH margin AS (SELECT mf.PARTY_CD AS party_cd, "
                           "SUM(COALESCE(p.CREDIT, 0) - COALESCE(p.DEBIT, 0)) AS bal FROM {CUPARTYMST_FIXES} mf "
                           "JOIN {CUPARTYMST} m ON m.PAR_CODE = mf.PARTY_CD "
                           "JOIN {PARTYTRN} p ON p.PARTY_CD = mf.DAILYMARGINACCOUNTCODE AND p.EXCHANGE = mf.EXCHANGE "
                           "WHERE p.WDATE >= %1 AND p.WDATE <= %1")
                .arg(dp),
            {a.FromDate, a.ToDate});
    if (!allExchanges)
        sql.add(QStringLiteral(" AND mf.EXCHANGE = ?"), {a.Exchange});
    sql.add(client).add(QStringLiteral(" GROUP BY mf.PARTY_CD) "));

    // The columns every line begins with.
    const Sql head = Sql().add(QStringLiteral("SELECT 'Y' AS ack, COALESCE(CAST(? AS VARCHAR(1000)), '') AS ReportMsg, "
                                              "%1 AS FDate, %1 AS TDate, ")
                                   .arg(dp),
                               {reportMsg, a.FromDate, a.ToDate});

    if (!a.IgnoreOpening) {
        const QString debit = QStringLiteral("SUM(CASE WHEN o.dr - o.cr > 0 THEN o.dr - o.cr ELSE 0 END)");
        const QString credit = QStringLiteral("SUM(CASE WHEN o.cr - o.dr > 0 THEN o.cr - o.dr ELSE 0 END)");
        sql.add(head)
            .add(QStringLiteral("%1 AS wdate, '***Opening Balance' AS NARR, CAST(NULL AS VARCHAR(25)) AS billno, "
                                "CAST(NULL AS VARCHAR(20)) AS chqno, CAST(NULL AS VARCHAR(1)) AS trn_flag, ob.party_cd AS party_cd, "
                                "ob.debit AS debit, ob.credit AS credit, ob.credit - ob.debit AS total, ob.par_name AS par_name, "
                                "mg.bal AS MarginBal, CAST(NULL AS BIGINT) AS trn_id, %4 FROM (SELECT o.party_cd AS party_cd, "
                                "o.par_name AS par_name, "
                                "%2 AS debit, %3 AS credit")
                     .arg(dp, debit, credit, kNoOrderColumns),
                 {a.FromDate})
            .add(QStringLiteral(" FROM (SELECT f.PARTY_CD AS party_cd, m.PAR_NAME AS par_name, "
                                "CASE WHEN f.OPBAL < 0 THEN -f.OPBAL ELSE 0 END AS dr, "
                                "CASE WHEN f.OPBAL > 0 THEN f.OPBAL ELSE 0 END AS cr "
                                "FROM {CUPARTYMST_FIXES} f JOIN {CUPARTYMST} m ON m.PAR_CODE = f.PARTY_CD WHERE 1 = 1"));
        if (!allExchanges)
            sql.add(QStringLiteral(" AND f.EXCHANGE = ?"), {a.Exchange});
        sql.add(client)
            .add(QStringLiteral(" UNION ALL SELECT t.PARTY_CD, m.PAR_NAME, COALESCE(t.DEBIT, 0), COALESCE(t.CREDIT, 0) "
                                "FROM {PARTYTRN} t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD WHERE t.WDATE < %1")
                     .arg(dp),
                 {a.FromDate})
            .add(entry)
            .add(client)
            .add(QStringLiteral(") o GROUP BY o.party_cd, o.par_name) ob LEFT JOIN margin mg ON mg.party_cd = ob.party_cd "
                                "UNION ALL "));
    }
    sql.add(head)
        .add(QStringLiteral("t.WDATE AS wdate, REPLACE(t.NARR, 'MCX', 'MSEI') AS NARR, t.BILLNO AS billno, "
                            "CAST(t.CHQNO AS VARCHAR(20)) AS chqno, t.TRN_FLAG AS trn_flag, t.PARTY_CD AS party_cd, "
                            "COALESCE(t.DEBIT, 0) AS debit, COALESCE(t.CREDIT, 0) AS credit, "
                            "COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0) AS total, m.PAR_NAME AS par_name, "
                            "m.bal AS MarginBal, t.PARTYTRN_ID AS trn_id, %2 FROM {PARTYTRN} t JOIN (SELECT c.PAR_CODE, c.PAR_NAME, c.BRANCHIND, "
                            "mg.bal FROM {CUPARTYMST} c LEFT JOIN margin mg ON mg.party_cd = c.PAR_CODE) m "
                            "ON m.PAR_CODE = t.PARTY_CD "
                            "WHERE t.WDATE >= %1 AND t.WDATE <= %1 AND COALESCE(t.TRN_FLAG, ' ') <> 'X'")
                 .arg(dp, kOrderColumns),
             {a.FromDate, a.ToDate})
        .add(entry)
        .add(client);
    const QString type = entryTypeCondition(a.EntryType);
    if (!type.isEmpty())
        sql.add(QStringLiteral(" AND ") + type);
    return {sql.text, sql.binds};
}

} // namespace kovra
