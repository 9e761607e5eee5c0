#include "margin/DepositMargin.h"
#include "margin/FundsT1.h"

#include "charges/WorkingDays.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/TableDecl.h"

#include <QSet>

#include <algorithm>

namespace kovra::margin {

using db::Database;

DepositSettings DepositSettings::load(const QString &company)
{
    DepositSettings s;
    s.SecurityValueFromRateFile = Settings::flag(QStringLiteral("SecurityValueFromRateFile"), company);
    s.DematPercentFromRateFileOnly = Settings::flag(QStringLiteral("DematPercentFromRateFileOnly"), company);
    s.DpPoaWithoutDpIdMatch = Settings::flag(QStringLiteral("DpPoaWithoutDpIdMatch"), company);
    s.SecurityPricesOfOneDate = Settings::flag(QStringLiteral("SecurityPricesOfOneDate"), company);
    return s;
}

QString DepositRunResult::message() const
{
    QString m = QStringLiteral("Data Updated Successfully\n%1 client(s) worked out, %2 margin row(s) written, %3 deposit(s) "
                               "brought down to the margin.")
                    .arg(clients)
                    .arg(rows)
                    .arg(capped);
    if (proRows > 0)
        m += QStringLiteral("\nDeposit set to the margin on %1 own-account (PRO) row(s).").arg(proRows);
    if (mtmRan)
        m += QStringLiteral("\nT+1 funds of %1 client(s) written, MTM loss credited on %2 row(s).").arg(mtmClients).arg(mtmCredited);
    if (!skipped.isEmpty())
        m += QStringLiteral("\nLeft out:\n") + skipped.join(QLatin1Char('\n'));
    return m;
}

QString depositRowsCondition(const QString &alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1WDATE = ? AND %1EXCHANGE = ? AND %1CLIENTCD IS NOT NULL "
                          "AND COALESCE(%1FILETYPE, 'MG13') NOT IN ('MG16', 'MG17')")
        .arg(a);
}

namespace {

// The components, by the name of their work column and the letter the run's
// breakdown uses.
const QStringList &componentNames()
{
    static const QStringList names = {QStringLiteral("F"),   QStringLiteral("C"),   QStringLiteral("K"),  QStringLiteral("O"),
                                      QStringLiteral("COM"), QStringLiteral("MCX"), QStringLiteral("BSE"), QStringLiteral("S"),
                                      QStringLiteral("SK"),  QStringLiteral("D"),   QStringLiteral("P"),  QStringLiteral("R"),
                                      QStringLiteral("U"),   QStringLiteral("B")};
    return names;
}

// The clients of the run, each once, with the accounts the components read.
// PARTY_CD, not CLIENTCD: the margin table's update reads these tables in
// subqueries where an unqualified CLIENTCD must mean the margin row's.
const QString Clients = QStringLiteral("DEPOSIT_CLIENTS");
// Every client's amount of each component, written once when all are known.
const QString Parts = QStringLiteral("DEPOSIT_PARTS");

// Indexed once they are filled: each is filled by one statement.
db::TableDecl clientsTable()
{
    db::TableDecl clients;
    clients.name = Clients;
    clients.columns = {db::Column::text(QStringLiteral("PARTY_CD"), 10), db::Column::text(QStringLiteral("MARGINACCOUNT"), 10),
                       db::Column::text(QStringLiteral("CASHACCOUNT"), 10)};
    clients.indexes = {{QStringLiteral("DEPOSIT_CLIENTS_IDX"), {QStringLiteral("PARTY_CD")}, true}};
    return clients;
}

db::TableDecl partsTable()
{
    db::TableDecl parts;
    parts.name = Parts;
    parts.columns = {db::Column::text(QStringLiteral("PARTY_CD"), 10)};
    for (const QString &c : componentNames())
        parts.columns << db::Column::numeric(QStringLiteral("V_") + c);
    parts.indexes = {{QStringLiteral("DEPOSIT_PARTS_IDX"), {QStringLiteral("PARTY_CD")}, true}};
    return parts;
}

void createWorkTables(Database &db)
{
    db.createWorkTable(clientsTable(), Database::WorkIndexes::AfterFill);
    db.createWorkTable(partsTable(), Database::WorkIndexes::AfterFill);
}

// The components' amounts, gathered as statements and written in one pass:
// each is a select of (pc, amt) rows, one per client at most, and a
// client's part is the sum of its component's amounts (0 without any).
// Adding each component to a row of the client as it came would write every
// client's row once per component. Components that read the company's own
// ledger take their balances from one grouped pass over it (one row per
// account), met at the account of the client each needs.
class ComponentSums {
public:
    // A select of (pc, amt) rows met at the clients' column `account`.
    void add(const QString &component, const QString &select, const QVariantList &binds,
             const QString &account = QStringLiteral("PARTY_CD"))
    {
        Q_ASSERT(componentNames().contains(component));
        m_sums.push_back({component, select, binds, account, QStringLiteral("amt"), {}});
    }

    // One select of (pc, and one column per component) rows, one per client
    // at most, giving each of `columns` (component, column) its amount.
    void addShared(const QList<std::pair<QString, QString>> &columns, const QString &select, const QVariantList &binds)
    {
        Q_ASSERT(!columns.isEmpty());
        m_sums.push_back({columns.first().first, select, binds, QStringLiteral("PARTY_CD"), columns.first().second, columns.mid(1)});
    }

    // The grouped pass over the ledger: a select of (acc, and one column per
    // balance) rows, one per account.
    void setLedgerPass(const QString &select, const QVariantList &binds)
    {
        m_pass = select;
        m_passBinds = binds;
    }

    // `component` takes the pass's `balance` of the account in the clients'
    // column `account`.
    void addFromPass(const QString &component, const QString &account, const QString &balance)
    {
        Q_ASSERT(componentNames().contains(component) && !m_pass.isEmpty());
        m_sums.push_back({component, QString(), {}, account, balance, {}});
    }

    // Every client's parts: the component selects joined to the clients as
    // whole sets, in the order they were added. The pass met at the client's
    // own account leads, its rows met at the clients' index as they come
    // (RIGHT JOIN: every client still has its row), so the pass's rows are
    // not indexed again for that meeting.
    void write(Database &db) const
    {
        QString from = QStringLiteral("%1 dc").arg(Clients);
        QString joins;
        QVariantList binds = m_passBinds;
        QHash<QString, QStringList> terms;
        QHash<QString, QString> passJoins; // the pass joined once per client account
        for (qsizetype i = 0; i < m_sums.size(); ++i) {
            const Sum &sum = m_sums.at(i);
            QString alias = QStringLiteral("a%1").arg(i);
            if (sum.select.isEmpty()) {
                if (passJoins.contains(sum.account)) {
                    alias = passJoins.value(sum.account);
                } else {
                    passJoins.insert(sum.account, alias);
                    if (sum.account == QLatin1String("PARTY_CD"))
                        from = QStringLiteral("lg %1 RIGHT JOIN %2 dc ON %1.acc = dc.PARTY_CD").arg(alias, Clients);
                    else
                        joins += QStringLiteral(" LEFT JOIN lg %1 ON %1.acc = dc.%2").arg(alias, sum.account);
                }
                terms[sum.component] << QStringLiteral("COALESCE(%1.%2, 0)").arg(alias, sum.balance);
                continue;
            }
            joins += QStringLiteral(" LEFT JOIN (%1) %2 ON %2.pc = dc.%3").arg(sum.select, alias, sum.account);
            binds << sum.binds;
            terms[sum.component] << QStringLiteral("COALESCE(%1.%2, 0)").arg(alias, sum.balance);
            for (const auto &[component, column] : sum.more)
                terms[component] << QStringLiteral("COALESCE(%1.%2, 0)").arg(alias, column);
        }
        QStringList columns, values;
        for (const QString &c : componentNames()) {
            columns << QStringLiteral("V_") + c;
            values << (terms.contains(c) ? terms.value(c).join(QStringLiteral(" + ")) : QStringLiteral("0"));
        }
        const QString with = m_pass.isEmpty() ? QString() : QStringLiteral("WITH lg AS (%1) ").arg(m_pass);
        db.exec(QStringLiteral("INSERT INTO %1 (PARTY_CD, %2) %6SELECT dc.PARTY_CD, %3 FROM %4%5")
                    .arg(Parts, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), from, joins, with),
                binds);
    }

private:
    struct Sum {
        QString component, select;
        QVariantList binds;
        QString account; // the clients' column the pass or select is met at
        QString balance; // the column of the pass or select
        QList<std::pair<QString, QString>> more; // further (component, column) of the select
    };
    QList<Sum> m_sums;
    QString m_pass;
    QVariantList m_passBinds;
};

// The balance (credit less debit) of ledger rows of `ledger` for the account
// in column `account` of the work rows, up to the as-on date. The clients
// lead (CROSS JOIN keeps SQLite from turning the join round): each client's
// lines are found through the ledger's account index, in client order, so
// neither the whole ledger is read nor its rows sorted for the grouping.
QString balanceOf(const QString &ledger, const QString &account, const QString &extra)
{
    return QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS amt "
                          "FROM %1 w CROSS JOIN %2 t WHERE t.PARTY_CD = w.%3 AND t.WDATE <= ?%4 GROUP BY w.PARTY_CD")
        .arg(Clients, ledger, account, extra);
}

struct Run {
    Database &db;
    const DepositRunInput &in;
    const DepositOptions &o;
    QStringList skipped;
    QSet<QString> done; // components worked out

    QString exchangeFilter(const QString &alias, QVariantList &binds) const
    {
        if (o.allExchanges)
            return QString();
        binds << in.exchange;
        return QStringLiteral(" AND %1.EXCHANGE = ?").arg(alias);
    }

    // Is the link there and does it have every table the component reads?
    // Not configured: the component is skipped and said. Configured but not
    // answering: the run is refused before anything is written.
    bool linkReady(const QString &key, const QStringList &tables, const QString &what)
    {
        const SegmentLink link = in.links.of(key);
        if (!link.configured()) {
            skipped << QStringLiteral("%1: no %2 database is configured.").arg(what, key);
            return false;
        }
        for (const QString &t : tables)
            if (!linkAnswers(db, link, t))
                throw Refusal(QStringLiteral("The %1 database (link %2) does not answer, or has no %3: \"%4\" cannot be worked out. "
                                             "Nothing was updated.")
                                  .arg(key, link.linkName, t, what),
                              QString());
        return true;
    }

    QString linked(const QString &table, const QString &key) const
    {
        return QStringLiteral("{%1@%2}").arg(table, in.links.of(key).linkName);
    }

    QVariant asOn() const { return in.asOnDate; }
    bool mcxDesk() const { return in.desk == DepositDesk::Mcx; }

    // MCX is always the other currency segment, whatever the run's exchange:
    // MCX for this desk, NSE for the MCX desk (one of two fixed codes,
    // written into the text).
    QString otherSegment() const { return mcxDesk() ? QStringLiteral("NSE") : QStringLiteral("MCX"); }

    // The latest value date of the exchange's postings of a bill on or before
    // the margin date; the margin date without one.
    QDate latestPostingDate(const QString &billCondition) const
    {
        auto q = db.query(QStringLiteral("SELECT MAX(VALUE_DATE) FROM {PARTYTRN} WHERE %1 AND EXCHANGE = ? AND VALUE_DATE <= ?")
                              .arg(billCondition),
                          {in.exchange, in.marginDate});
        const QDate d = q.next() ? q.date(0) : QDate();
        return d.isValid() ? d : in.marginDate;
    }

    // The option MTM postings' bill numbers, of the ledger rows t.
    QString optMtm() const { return db.dialect().startsWith(QStringLiteral("t.BILLNO"), QStringLiteral("OPTMTM")); }

    // The capital-market rates of a scrip: the NSE settlement's closing rate,
    // else the BSE settlement's clearing rate.
    QString capitalRateJoins(const QString &scrip, QVariantList &b) const
    {
        b << in.nseSettlementNo << in.bseSettlementNo;
        return QStringLiteral(" LEFT JOIN %1 rf ON rf.RATE_CODE = %3 AND rf.RATE_SETTNO = ? "
                              "LEFT JOIN %2 cg ON cg.CLG_SCRIPCD = %3 AND cg.CLG_SETTNO = ?")
            .arg(linked(QStringLiteral("RATEFILE"), QStringLiteral("NSE")), linked(QStringLiteral("CLGRATE"), QStringLiteral("NSE")), scrip);
    }
};

// The day's margin table the update reads and writes.
QString depositTable(const DepositRunInput &in)
{
    const MarginScope scope{in.marginDate, in.exchange, QString(), in.interestFutures};
    return QStringLiteral("{%1}").arg(scope.table());
}

// Refuses, before anything is read for the update: an empty as-on date,
// margin date or exchange, a day without imported client margins, and
// clients of the day without settings on the exchange (their margin accounts
// would be unknown).
void checkDepositDay(Database &db, const DepositRunInput &in, const QString &table, const QVariantList &scopeBinds)
{
    if (!in.asOnDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text6"));
    if (!in.marginDate.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    if (in.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo2"));
    if (!db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(table, depositRowsCondition(QString())), scopeBinds))
        throw Refusal(QStringLiteral("No client margins of %1 on %2 are imported: import the day's margin files first.")
                          .arg(in.exchange, DateText::format(in.marginDate)),
                      QStringLiteral("Text1"));
    {
        QStringList missing;
        auto q = db.query(QStringLiteral("SELECT DISTINCT m.CLIENTCD FROM %1 m WHERE %2 AND NOT EXISTS "
                                         "(SELECT 1 FROM {CUPARTYMST_FIXES} f WHERE f.PARTY_CD = m.CLIENTCD AND f.EXCHANGE = ?) "
                                         "ORDER BY m.CLIENTCD")
                              .arg(table, depositRowsCondition(QStringLiteral("m"))),
                          scopeBinds + QVariantList{in.exchange});
        while (q.next())
            missing << q.text(0);
        if (!missing.isEmpty())
            throw Refusal(QStringLiteral("These clients have no settings on %1, so their margin accounts are unknown: %2.\n"
                                         "Nothing was updated.")
                              .arg(in.exchange, missing.join(QStringLiteral(", "))),
                          QString());
    }
}

// The linked components that run.
struct LinkedParts {
    bool capital = false, optionSell = false, otherMargin = false, commodity = false, bse = false;
    bool capitalSecurities = false, capitalStock = false, fdr = false;
    QStringList depositories; // "DP", "DPC": the depositories whose holdings count
};

// Which linked components run, decided (and their links checked) before
// anything is written: one whose segment database is not configured is left
// out and named in the run's skipped; one configured but not answering
// refuses the update.
LinkedParts planLinkedParts(Run &run)
{
    const DepositRunInput &in = run.in;
    const DepositOptions &o = run.o;
    LinkedParts p;
    p.capital = o.capitalBalance &&
                         run.linkReady(QStringLiteral("NSE"), {QStringLiteral("PARTYTRN"), QStringLiteral("PARTYMST")},
                                       QStringLiteral("Include Balance of Capital"));
    p.optionSell = p.capital && o.optionSellValue &&
                            run.linkReady(QStringLiteral("NSE"), {QStringLiteral("FOTRNMAST"), QStringLiteral("FODAILYPRICE")},
                                          QStringLiteral("Include Option Sell Value(Cap)"));
    p.otherMargin = p.capital && o.otherExchangeMargin &&
                             (!o.initMarginFo || run.linkReady(QStringLiteral("NSE"), {QStringLiteral("FOMARGIN")},
                                                               QStringLiteral("Include Margin- Oth Exch")));
    p.commodity = o.commodityBalance &&
                           run.linkReady(QStringLiteral("COM"), {QStringLiteral("PARTYTRN"), QStringLiteral("PARTYMST_FIXES")},
                                         QStringLiteral("Fin Bal of Commodity"));
    p.bse = o.bseBalance && run.linkReady(QStringLiteral("BSE"), {QStringLiteral("PARTYTRN"), QStringLiteral("PARTYMST")},
                                                   QStringLiteral("Fin Bal of Bse DataBase"));
    const QStringList capitalRates = {QStringLiteral("SHAREMST"), QStringLiteral("RATEFILE"), QStringLiteral("CLGRATE")};
    p.capitalSecurities = o.capitalSecurityValue &&
                                   run.linkReady(QStringLiteral("NSE"), capitalRates + QStringList{QStringLiteral("SECURITYDEPOSIT")},
                                                 QStringLiteral("Include Capital Sec val"));
    p.capitalStock = o.capitalStock &&
                              run.linkReady(QStringLiteral("NSE"), capitalRates + QStringList{QStringLiteral("DEMATLGR")},
                                            QStringLiteral("Include Capital Stock"));
    p.fdr = o.capitalFdr && run.linkReady(QStringLiteral("NSE"), {QStringLiteral("FDR_ENTRY")},
                                                    QStringLiteral("Include Capital FDR"));
    if (o.dpPoa && run.linkReady(QStringLiteral("NSE"), capitalRates + QStringList{QStringLiteral("PARTYMST")},
                                 QStringLiteral("DPPOA"))) {
        for (const QString &key : {QStringLiteral("DP"), QStringLiteral("DPC")}) {
            if (in.links.of(key).configured()) {
                if (run.linkReady(key, {QStringLiteral("HOLDINGMST"), QStringLiteral("PARA")}, QStringLiteral("DPPOA")))
                    p.depositories << key;
            }
        }
        if (p.depositories.isEmpty())
            run.skipped << QStringLiteral("DPPOA: no depository database (DP, DPC) is configured.");
    }
    return p;
}

// The T+1 funds pass of the update, as its switches ask for it.
FundsT1Request fundsT1Of(const DepositRunInput &in)
{
    const DepositOptions &o = in.options;
    FundsT1Request t1;
    t1.marginDate = in.marginDate;
    t1.t1Date = in.nextWorkingDay;
    t1.exchange = in.exchange;
    t1.ledger = o.finBalance;
    t1.securities = o.securityValue;
    t1.cashMargin = o.cashMargin;
    t1.allExchanges = o.allExchanges;
    t1.capital = in.links.nse;
    t1.nseSettlementNo = in.nseSettlementNo;
    t1.bseSettlementNo = in.bseSettlementNo;
    t1.capitalBalance = o.capitalBalance;
    t1.balanceKind = o.balanceKind;
    t1.capitalMarginAccount = o.capitalMarginAccount;
    t1.optionSellValue = o.optionSellValue;
    t1.capitalSecurities = o.capitalSecurityValue;
    t1.capitalStock = o.capitalStock;
    t1.ignoreIliquidCapital = o.ignoreIliquidCapital;
    t1.varianceApply = o.varianceApply;
    t1.dematPercentFromRateFileOnly = in.settings.DematPercentFromRateFileOnly;
    t1.user = in.user;
    t1.machine = in.machine;
    return t1;
}

// Each client of the day's margin rows once, however many rows it has, with
// the margin and cash accounts the components meet, in the indexed work
// table; returns how many.
int fillDepositClients(Database &db, const DepositRunInput &in, const QString &table, const QVariantList &scopeBinds)
{
    const int clients = db.exec(QStringLiteral("INSERT INTO %1 (PARTY_CD, MARGINACCOUNT, CASHACCOUNT) "
                           "SELECT c.CLIENTCD, COALESCE(f.MARGINACCOUNT, c.CLIENTCD), f.CASHMARGINACCOUNTCODE "
                           "FROM (SELECT DISTINCT m.CLIENTCD FROM %2 m WHERE %3) c "
                           "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = c.CLIENTCD AND f.EXCHANGE = ?")
                .arg(Clients, table, depositRowsCondition(QStringLiteral("m"))),
            scopeBinds + QVariantList{in.exchange});
    db.indexWorkTable(clientsTable());
    // Planned by their true count, every component joins the clients by hash
    // rather than hashing the whole ledger to meet them.
    db.refreshWorkTableStatistics(Clients);
    return clients;
}

// The ledger here, read once for F, C and MCX: every account's balance up to
// the as-on date, of the run's exchange (own) and of the other currency
// segment (other), summed where the rows are grouped rather than once for
// each client account that needs them.
void addLedgerPass(Run &run, ComponentSums &sums)
{
    const DepositRunInput &in = run.in;
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const QString otherSegment = run.otherSegment();
    const bool ownBalance = o.finBalance || o.cashMargin;
    if (ownBalance || o.mcxBalance) {
        const QString amount = QStringLiteral("COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)");
        const QString otherIs = QStringLiteral("t.EXCHANGE = '%1'").arg(otherSegment);
        QStringList balances;
        QVariantList b;
        QString where = QStringLiteral("t.WDATE <= ?");
        if (ownBalance && o.mcxBalance) {
            if (o.allExchanges) {
                balances << QStringLiteral("SUM(%1) AS own").arg(amount);
            } else {
                balances << QStringLiteral("SUM(CASE WHEN t.EXCHANGE = ? THEN %1 END) AS own").arg(amount);
                b << in.exchange;
                where += QStringLiteral(" AND t.EXCHANGE IN (?, '%1')").arg(otherSegment);
            }
            balances << QStringLiteral("SUM(CASE WHEN %1 THEN %2 END) AS other").arg(otherIs, amount);
            b << asOn;
            if (!o.allExchanges)
                b << in.exchange;
        } else if (ownBalance) {
            balances << QStringLiteral("SUM(%1) AS own").arg(amount);
            b << asOn;
            where += run.exchangeFilter(QStringLiteral("t"), b);
        } else {
            balances << QStringLiteral("SUM(%1) AS other").arg(amount);
            b << asOn;
            where += QStringLiteral(" AND ") + otherIs;
        }
        sums.setLedgerPass(QStringLiteral("SELECT t.PARTY_CD AS acc, %1 FROM {PARTYTRN} t WHERE %2 GROUP BY t.PARTY_CD")
                               .arg(balances.join(QStringLiteral(", ")), where),
                           b);
    }
}

// S: securities deposited here, under the client's margin account: each
// account's holdings valued once, in scrip order (the holdings lead the
// scrips and prices: CROSS JOIN keeps SQLite from turning the join round),
// met at the margin account of each client.
void addSecurityValue(Run &run, ComponentSums &sums, const QDate &priceDate)
{
    const DepositRunInput &in = run.in;
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const bool mcxDesk = run.mcxDesk();
    if (o.securityValue) {
        QVariantList b{asOn};
        QString deposits = QStringLiteral("SELECT d.CLIENTCD AS acc, d.SCRIPCD AS sc, "
                                          "SUM(COALESCE(d.DQTYCREDIT, 0) - COALESCE(d.DQTYDEBIT, 0)) AS q "
                                          "FROM {SECURITYDEPOSIT} d WHERE d.TRXDATE <= ?");
        if (in.settings.SecurityValueFromRateFile || mcxDesk) {
            deposits += QStringLiteral(" AND (d.EXCHANGE IS NULL OR d.EXCHANGE = ?)");
            b << in.exchange;
        }
        deposits += QStringLiteral(" GROUP BY d.CLIENTCD, d.SCRIPCD");
        QString select;
        if (!in.settings.SecurityValueFromRateFile && mcxDesk && in.settings.SecurityPricesOfOneDate) {
            // Only the prices of the one date: a scrip without one drops out.
            select = QStringLiteral("SELECT h.acc AS pc, SUM(h.q * p.CLOSPRICE * COALESCE(s.VARIANCE, 100) / 100) AS amt "
                                    "FROM (%1) h CROSS JOIN {SHAREMST} s CROSS JOIN {SECURITYVALUEPRICE} p "
                                    "WHERE s.SH_CODE = h.sc AND p.SCRIPCD = h.sc AND p.VALUEDATE = ? AND h.q <> 0%2 "
                                    "GROUP BY h.acc")
                         .arg(deposits,
                              o.ignoreIliquidCurrency ? QStringLiteral(" AND COALESCE(s.ILIQUID, 'N') = 'N'") : QString());
            b << priceDate;
        } else if (!in.settings.SecurityValueFromRateFile) {
            // The price in force on the as-on date: the latest one on or
            // before it, so an old price never stands beside a newer one;
            // found once per scrip, not for each holding.
            select = QStringLiteral("SELECT h.acc AS pc, SUM(h.q * p.CLOSPRICE * COALESCE(s.VARIANCE, 100) / 100) AS amt "
                                    "FROM (%1) h CROSS JOIN {SHAREMST} s CROSS JOIN (%3) p "
                                    "WHERE s.SH_CODE = h.sc AND p.SCRIPCD = h.sc AND h.q <> 0%2 GROUP BY h.acc")
                         .arg(deposits,
                              mcxDesk && o.ignoreIliquidCurrency ? QStringLiteral(" AND COALESCE(s.ILIQUID, 'N') = 'N'") : QString(),
                              pricesInForce());
            b << asOn;
        } else {
            const QString percent = o.excludeElm ? QStringLiteral("COALESCE(rn.RATE_VAR_NOELM, s.VARIANCE_NOELM, s.VARIANCE, 100)")
                                                 : QStringLiteral("COALESCE(rn.RATE_VAR, s.VARIANCE, 100)");
            select = QStringLiteral("SELECT h.acc AS pc, SUM(h.q * COALESCE(rn.CLOS, rb.CLOS, 0) * %2 / 100) AS amt "
                                    "FROM (%1) h CROSS JOIN {SHAREMST} s "
                                    "LEFT JOIN {RATEFILE} rn ON rn.RATE_CODE = h.sc AND rn.RATE_SETTNO = 'N' AND rn.WDATE = ? "
                                    "LEFT JOIN {RATEFILE} rb ON rb.RATE_CODE = h.sc AND rb.RATE_SETTNO = 'B' AND rb.WDATE = ? "
                                    "WHERE s.SH_CODE = h.sc AND h.q <> 0%3 GROUP BY h.acc")
                         .arg(deposits, percent,
                              o.ignoreIliquidCurrency ? QStringLiteral(" AND COALESCE(s.ILIQUID, 'N') = 'N'") : QString());
            b << asOn << asOn;
        }
        sums.add(QStringLiteral("S"), select, b, QStringLiteral("MARGINACCOUNT"));
        run.done << QStringLiteral("S");
    }
}

// SK and D: the securities deposited in the capital market and its demat
// stock, valued at its rates.
void addCapitalHoldings(Run &run, ComponentSums &sums, const LinkedParts &linked)
{
    const DepositRunInput &in = run.in;
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const bool mcxDesk = run.mcxDesk();
    if (linked.capitalSecurities) {
        QVariantList b{asOn};
        const QString holdings = QStringLiteral("SELECT d.CLIENTCD AS pc, d.SCRIPCD AS sc, "
                                                "SUM(COALESCE(d.DQTYCREDIT, 0) - COALESCE(d.DQTYDEBIT, 0)) AS q "
                                                "FROM %1 d WHERE d.TRXDATE <= ? GROUP BY d.CLIENTCD, d.SCRIPCD")
                                     .arg(run.linked(QStringLiteral("SECURITYDEPOSIT"), QStringLiteral("NSE")));
        const QString joins = run.capitalRateJoins(QStringLiteral("h.sc"), b);
        const QString percent = o.varianceApply ? QStringLiteral("COALESCE(rf.RATE_VAR, s.VARIANCE, 100)") : QStringLiteral("100");
        sums.add(QStringLiteral("SK"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(h.q * COALESCE(rf.CLOS, cg.CLG_RATE, 0) * %4 / 100) AS amt "
                                "FROM %1 w JOIN (%2) h ON h.pc = w.PARTY_CD JOIN %3 s ON s.SH_CODE = h.sc%5 "
                                "WHERE h.q <> 0 GROUP BY w.PARTY_CD")
                     .arg(Clients, holdings, run.linked(QStringLiteral("SHAREMST"), QStringLiteral("NSE")), percent, joins),
                 b);
        run.done << QStringLiteral("SK");
    }

    if (linked.capitalStock) {
        QVariantList b{asOn};
        const QString stock = QStringLiteral("SELECT d.CLIENTCD AS pc, d.SCRIPCD AS sc, SUM(COALESCE(d.CREDIT, 0) - COALESCE(d.DEBIT, 0)) AS q "
                                             "FROM %1 d WHERE d.TRXTYPE = 'C' AND d.DDATE <= ? GROUP BY d.CLIENTCD, d.SCRIPCD")
                                  .arg(run.linked(QStringLiteral("DEMATLGR"), QStringLiteral("NSE")));
        const QString joins = run.capitalRateJoins(QStringLiteral("h.sc"), b);
        QString percent = QStringLiteral("100");
        if (o.varianceApply)
            percent = in.settings.DematPercentFromRateFileOnly ? QStringLiteral("COALESCE(rf.RATE_VAR, 100)")
                      : mcxDesk                                ? QStringLiteral("COALESCE(s.VARIANCE, 100)")
                                                               : QStringLiteral("COALESCE(rf.RATE_VAR, cg.RATE_VAR, s.VARIANCE, 100)");
        sums.add(QStringLiteral("D"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(h.q * COALESCE(rf.CLOS, cg.CLG_RATE, 0) * %4 / 100) AS amt "
                                "FROM %1 w JOIN (%2) h ON h.pc = w.PARTY_CD JOIN %3 s ON s.SH_CODE = h.sc%5 "
                                "WHERE h.q <> 0%6 GROUP BY w.PARTY_CD")
                     .arg(Clients, stock, run.linked(QStringLiteral("SHAREMST"), QStringLiteral("NSE")), percent, joins,
                          o.ignoreIliquidCapital ? QStringLiteral(" AND (rf.RATE_CODE IS NULL OR COALESCE(rf.ILIQUID, 'N') = 'N')")
                                                 : QString()),
                 b);
        run.done << QStringLiteral("D");
    }
}

// F: the ledger here, with the last margin debit added back; C: the ledger
// balance of the client's cash margin account.
void addOwnLedger(Run &run, ComponentSums &sums)
{
    Database &db = run.db;
    const DepositOptions &o = run.o;
    const QString optMtm = run.optMtm();
    // F: the ledger here, with the last margin debit added back.
    if (o.finBalance) {
        sums.addFromPass(QStringLiteral("F"), QStringLiteral("PARTY_CD"), QStringLiteral("own"));
        const QDate postingDate = run.latestPostingDate(QStringLiteral("BILLNO = 'CDSMarg'"));
        QVariantList a{postingDate};
        const QString ex2 = run.exchangeFilter(QStringLiteral("t"), a);
        sums.add(QStringLiteral("F"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.DEBIT, 0) - COALESCE(t.CREDIT, 0)) AS amt FROM %1 w "
                                "JOIN {PARTYTRN} t ON t.PARTY_CD = w.PARTY_CD WHERE t.VALUE_DATE = ? AND t.BILLNO = 'CDSMarg' "
                                "AND t.DEBIT <> 0%2 GROUP BY w.PARTY_CD")
                     .arg(Clients, ex2),
                 a);
        if (o.ignoreOptionMtm) {
            const QDate mtmDate = run.latestPostingDate(db.dialect().startsWith(QStringLiteral("BILLNO"), QStringLiteral("OPTMTM")));
            QVariantList m{mtmDate};
            const QString ex3 = run.exchangeFilter(QStringLiteral("t"), m);
            sums.add(QStringLiteral("F"),
                     QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.DEBIT, 0) - COALESCE(t.CREDIT, 0)) AS amt FROM %1 w "
                                    "JOIN {PARTYTRN} t ON t.PARTY_CD = w.PARTY_CD WHERE t.VALUE_DATE = ? AND %2 "
                                    "AND t.DEBIT <> 0%3 GROUP BY w.PARTY_CD")
                         .arg(Clients, optMtm, ex3),
                     m);
        }
        run.done << QStringLiteral("F");
    }

    if (o.cashMargin) {
        sums.addFromPass(QStringLiteral("C"), QStringLiteral("CASHACCOUNT"), QStringLiteral("own"));
        run.done << QStringLiteral("C");
    }
}

// K and O: the capital market's ledger (its balance kind, its margin
// account, its option sales) and the other exchange's margin there.
void addCapitalLedger(Run &run, ComponentSums &sums, const LinkedParts &linked)
{
    Database &db = run.db;
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const QString optMtm = run.optMtm();
    if (linked.capital) {
        const QString ledger = run.linked(QStringLiteral("PARTYTRN"), QStringLiteral("NSE"));
        const QString parties = run.linked(QStringLiteral("PARTYMST"), QStringLiteral("NSE"));
        QString bills;
        if (o.initMarginFo)
            bills += QStringLiteral(" AND (t.BILLNO IS NULL OR t.BILLNO <> 'F&OMarg')");
        if (o.ignoreOptionMtm)
            bills += QStringLiteral(" AND (t.BILLNO IS NULL OR NOT %1)").arg(optMtm);
        // The base counts only when its sign is of the balance kind chosen.
        const QString gate = o.balanceKind == BalanceKind::Credit  ? QStringLiteral("SIGN(x.b) > 0")
                             : o.balanceKind == BalanceKind::Debit ? QStringLiteral("SIGN(x.b) < 0")
                                                                   : QStringLiteral("x.b <> 0");
        sums.add(QStringLiteral("K"),
                 QStringLiteral("SELECT x.pc AS pc, x.b AS amt FROM (SELECT w.PARTY_CD AS pc, "
                                "SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS b FROM %1 w JOIN %2 t ON t.PARTY_CD = w.PARTY_CD "
                                "WHERE t.WDATE <= ?%3 GROUP BY w.PARTY_CD) x WHERE %4")
                     .arg(Clients, ledger, bills, gate),
                 {asOn});
        if (o.capitalMarginAccount)
            sums.add(QStringLiteral("K"),
                     QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS amt FROM %1 w "
                                    "JOIN %2 p ON p.PAR_CODE = w.PARTY_CD JOIN %3 t ON t.PARTY_CD = p.MARGINACCOUNT "
                                    "WHERE t.WDATE <= ? GROUP BY w.PARTY_CD")
                         .arg(Clients, parties, ledger),
                     {asOn});
        if (linked.optionSell)
            sums.add(QStringLiteral("K"),
                     QStringLiteral("SELECT s.pc AS pc, SUM(s.q * COALESCE(p.CLOSPRICE, 0)) AS amt FROM "
                                    "(SELECT w.PARTY_CD AS pc, f.SECURITYNAME AS sn, f.OPTIONTYPE AS ot, f.STRIKEPRICE AS sp, "
                                    "SUM(f.TRN_QTY) AS q FROM %1 w JOIN %2 f ON f.CLIENTCODE = w.PARTY_CD "
                                    "WHERE f.TRADE_DATE <= ? AND f.EXPIRYDATE >= ? AND %4 "
                                    "GROUP BY w.PARTY_CD, f.SECURITYNAME, f.OPTIONTYPE, f.STRIKEPRICE) s "
                                    "JOIN %3 p ON p.WDATE = ? AND p.CONTNAME = s.sn AND COALESCE(p.STRIKEPRICE, 0) = COALESCE(s.sp, 0) "
                                    "AND COALESCE(p.OPTIONTYPE, 'FX') = COALESCE(s.ot, 'FX') WHERE s.q < 0 GROUP BY s.pc")
                         .arg(Clients, run.linked(QStringLiteral("FOTRNMAST"), QStringLiteral("NSE")),
                              run.linked(QStringLiteral("FODAILYPRICE"), QStringLiteral("NSE")),
                              db.dialect().startsWith(QStringLiteral("f.INSTRUMENT_TYPE"), QStringLiteral("OPT"))),
                     {asOn, asOn, asOn});
        run.done << QStringLiteral("K");
        if (linked.otherMargin) {
            if (o.initMarginFo)
                sums.add(QStringLiteral("O"),
                         QStringLiteral("SELECT w.PARTY_CD AS pc, 0 - SUM(COALESCE(m.INITMARGIN, 0)) AS amt FROM %1 w "
                                        "JOIN %2 m ON m.CLIENTCD = w.PARTY_CD WHERE m.WDATE = ? GROUP BY w.PARTY_CD")
                             .arg(Clients, run.linked(QStringLiteral("FOMARGIN"), QStringLiteral("NSE"))),
                         {asOn});
            else
                sums.add(QStringLiteral("O"),
                         QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS amt FROM %1 w "
                                        "JOIN %2 p ON p.PAR_CODE = w.PARTY_CD JOIN %3 t ON t.PARTY_CD = p.FODAILYMARGINCODE "
                                        "WHERE t.WDATE <= ? GROUP BY w.PARTY_CD")
                             .arg(Clients, parties, ledger),
                         {asOn});
            run.done << QStringLiteral("O");
        }
    }
}

// COM, MCX and BSE: the balances of the commodity segment, of the other
// currency segment and of the BSE database, with their daily-margin accounts.
void addOtherSegments(Run &run, ComponentSums &sums, const LinkedParts &linked)
{
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const QString otherSegment = run.otherSegment();

    if (linked.commodity) {
        const QString ledger = run.linked(QStringLiteral("PARTYTRN"), QStringLiteral("COM"));
        sums.add(QStringLiteral("COM"), balanceOf(ledger, QStringLiteral("PARTY_CD"), QString()), {asOn});
        // The first daily-margin account of the client's settings there.
        sums.add(QStringLiteral("COM"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS amt FROM %1 w "
                                "JOIN (SELECT PARTY_CD AS pc, MIN(DAILYMARGINACCOUNTCODE) AS acc FROM %2 GROUP BY PARTY_CD) f "
                                "ON f.pc = w.PARTY_CD JOIN %3 t ON t.PARTY_CD = f.acc WHERE t.WDATE <= ? GROUP BY w.PARTY_CD")
                     .arg(Clients, run.linked(QStringLiteral("PARTYMST_FIXES"), QStringLiteral("COM")), ledger),
                 {asOn});
        run.done << QStringLiteral("COM");
    }

    if (o.mcxBalance) {
        const QString &other = otherSegment;
        sums.addFromPass(QStringLiteral("MCX"), QStringLiteral("PARTY_CD"), QStringLiteral("other"));
        sums.add(QStringLiteral("MCX"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS amt FROM %1 w "
                                "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = w.PARTY_CD AND f.EXCHANGE = '%2' "
                                "JOIN {PARTYTRN} t ON t.PARTY_CD = f.DAILYMARGINACCOUNTCODE "
                                "WHERE t.WDATE <= ? AND t.EXCHANGE = '%2' GROUP BY w.PARTY_CD")
                     .arg(Clients, other),
                 {asOn});
        run.done << QStringLiteral("MCX");
    }

    if (linked.bse) {
        const QString ledger = run.linked(QStringLiteral("PARTYTRN"), QStringLiteral("BSE"));
        sums.add(QStringLiteral("BSE"), balanceOf(ledger, QStringLiteral("PARTY_CD"), QString()), {asOn});
        sums.add(QStringLiteral("BSE"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)) AS amt FROM %1 w "
                                "JOIN %2 p ON p.PAR_CODE = w.PARTY_CD JOIN %3 t ON t.PARTY_CD = p.FODAILYMARGINCODE "
                                "WHERE t.WDATE <= ? GROUP BY w.PARTY_CD")
                     .arg(Clients, run.linked(QStringLiteral("PARTYMST"), QStringLiteral("BSE")), ledger),
                 {asOn});
        run.done << QStringLiteral("BSE");
    }
}

// The vouchers are grouped by their own client, as the plain sums are: the
// clients meet the groups in the one pass, not each voucher first.
const QString kVoucherAmount = QStringLiteral("COALESCE(v.CREDIT, 0) - COALESCE(v.DEBIT, 0)");
const QString kReceipt = QStringLiteral("v.VOUTYPE = 'BRV' AND v.VOUDATE > ? AND v.VOUDATE <= ?");   // binds as-on, next day
const QString kUncleared = QStringLiteral("v.VOUNO = 'UnPosted' AND v.VOUDATE <= ? AND v.STATUS IS NULL");   // binds as-on

// Both B and U run: one grouped read of the vouchers up to the later date
// gives both, each summing its own vouchers in the order they are read alone.
bool vouchersTogether(const DepositOptions &o) { return o.bankReceipts && o.unclearedCheques; }

// B: the bank receipts after the as-on date up to the next working day (with
// U when both run).
void addReceipts(Run &run, ComponentSums &sums, const QDate &nextDay)
{
    const DepositRunInput &in = run.in;
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const QString &amount = kVoucherAmount, &receipt = kReceipt, &uncleared = kUncleared;

    if (vouchersTogether(o)) {
        QVariantList b{asOn, nextDay, asOn, std::max(in.asOnDate, nextDay), asOn, nextDay, asOn};
        const QString ex = run.exchangeFilter(QStringLiteral("v"), b);
        sums.addShared({{QStringLiteral("B"), QStringLiteral("b")}, {QStringLiteral("U"), QStringLiteral("u")}},
                       QStringLiteral("SELECT v.CLIENTCODE AS pc, SUM(CASE WHEN %1 THEN %3 END) AS b, SUM(CASE WHEN %2 THEN %3 END) AS u "
                                      "FROM {VOUFILE} v WHERE v.VOUDATE <= ? AND ((%1) OR (%2))%4 GROUP BY v.CLIENTCODE")
                           .arg(receipt, uncleared, amount, ex),
                       b);
        run.done << QStringLiteral("B") << QStringLiteral("U");
    } else if (o.bankReceipts) {
        QVariantList b{asOn, nextDay};
        const QString ex = run.exchangeFilter(QStringLiteral("v"), b);
        sums.add(QStringLiteral("B"),
                 QStringLiteral("SELECT v.CLIENTCODE AS pc, SUM(%1) AS amt FROM {VOUFILE} v WHERE %2%3 GROUP BY v.CLIENTCODE")
                     .arg(amount, receipt, ex),
                 b);
        run.done << QStringLiteral("B");
    }
}

// P: the holdings under power of attorney in each depository, valued at the
// capital market's rates.
void addDepositories(Run &run, ComponentSums &sums, const LinkedParts &linked)
{
    const DepositRunInput &in = run.in;
    const DepositOptions &o = run.o;
    for (const QString &dp : linked.depositories) {
        QVariantList b{in.bseSettlementNo, in.nseSettlementNo};
        const QString idMatch = in.settings.DpPoaWithoutDpIdMatch ? QString() : QStringLiteral(" AND hm.MAINDPID = pa.DPCODE");
        // A holding is valued at the closing rate, else the clearing rate;
        // one without a clearing rate still counts at its closing rate.
        sums.add(QStringLiteral("P"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, ROUND(SUM(h.hold * rf.RATE_VAR / 100 * COALESCE(rf.CLOS, cg.CLG_RATE, 0)), 2) AS amt "
                                "FROM %1 w JOIN (SELECT pm.PAR_CODE AS pc, s.ISINCODE AS isin, s.SH_CODE AS sc, SUM(hm.HOLDING) AS hold "
                                "FROM %2 hm JOIN %3 pa ON 1 = 1%8 JOIN %4 pm ON pm.DPACCOUNTNO = hm.CLIENTID "
                                "JOIN %5 s ON s.ISINCODE = hm.ISINCODE WHERE pm.POAFLAG = 'Y' AND hm.BFACTYPE = '11' "
                                "GROUP BY pm.PAR_CODE, s.ISINCODE, s.SH_CODE) h ON h.pc = w.PARTY_CD "
                                "LEFT JOIN %6 cg ON cg.CLG_SCRIPCD = h.sc AND cg.CLG_SETTNO = ? "
                                "JOIN %7 rf ON rf.RATE_CODE = h.sc AND rf.RATE_SETTNO = ? "
                                "WHERE rf.RATE_VAR IS NOT NULL%9 GROUP BY w.PARTY_CD")
                     .arg(Clients, run.linked(QStringLiteral("HOLDINGMST"), dp), run.linked(QStringLiteral("PARA"), dp),
                          run.linked(QStringLiteral("PARTYMST"), QStringLiteral("NSE")),
                          run.linked(QStringLiteral("SHAREMST"), QStringLiteral("NSE")),
                          run.linked(QStringLiteral("CLGRATE"), QStringLiteral("NSE")),
                          run.linked(QStringLiteral("RATEFILE"), QStringLiteral("NSE")), idMatch,
                          o.ignoreIliquidCapital ? QStringLiteral(" AND COALESCE(rf.ILIQUID, 'N') = 'N'") : QString()),
                 b);
        run.done << QStringLiteral("P");
    }
}

// U alone: the cheques not yet cleared up to the as-on date.
void addUncleared(Run &run, ComponentSums &sums)
{
    const DepositOptions &o = run.o;
    const QVariant asOn = run.asOn();
    const QString &amount = kVoucherAmount, &uncleared = kUncleared;
    if (o.unclearedCheques && !vouchersTogether(o)) {
        QVariantList b{asOn};
        const QString ex = run.exchangeFilter(QStringLiteral("v"), b);
        sums.add(QStringLiteral("U"),
                 QStringLiteral("SELECT v.CLIENTCODE AS pc, SUM(%1) AS amt FROM {VOUFILE} v WHERE %2%3 GROUP BY v.CLIENTCODE")
                     .arg(amount, uncleared, ex),
                 b);
        run.done << QStringLiteral("U");
    }
}

// R: the capital market's fixed deposits not released, in force on the
// as-on date.
void addFdr(Run &run, ComponentSums &sums, const LinkedParts &linked)
{
    const QVariant asOn = run.asOn();
    if (linked.fdr) {
        sums.add(QStringLiteral("R"),
                 QStringLiteral("SELECT w.PARTY_CD AS pc, SUM(COALESCE(f.AMT, 0)) AS amt FROM %1 w JOIN %2 f ON f.CODE = w.PARTY_CD "
                                "WHERE f.RELDATE IS NULL AND f.DATETO >= ? GROUP BY w.PARTY_CD")
                     .arg(Clients, run.linked(QStringLiteral("FDR_ENTRY"), QStringLiteral("NSE"))),
                 {asOn});
        run.done << QStringLiteral("R");
    }
}

// The margin rows: every column is written, a component switched off (or
// left out) as 0; the deposit is the sum of those that ran. No deposit stands
// above its row's margin afterwards, and with "Ignore PRO" the firm's own
// rows stand covered by their margin.
void writeMarginRows(Run &run, const QString &table, const QVariantList &scopeBinds, DepositRunResult &result)
{
    Database &db = run.db;
    const DepositOptions &o = run.o;
    // A component that did not run is 0 in every row of the parts, so only
    // those that ran are added up.
    const auto sumOf = [&](const QStringList &cs) {
        QStringList terms;
        for (const QString &c : cs)
            if (run.done.contains(c))
                terms << QStringLiteral("w.V_") + c;
        return terms.isEmpty() ? QStringLiteral("0") : terms.join(QStringLiteral(" + "));
    };
    QStringList columns = {QStringLiteral("DEPOSITMARGIN = ") +
                               sumOf({QStringLiteral("F"), QStringLiteral("S"), QStringLiteral("C"), QStringLiteral("K"),
                                      QStringLiteral("D"), QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("SK"),
                                      QStringLiteral("R"), QStringLiteral("O")}),
                           QStringLiteral("MARGINCR = 0")};
    const struct {
        const char *column;
        QStringList components;
    } breakdown[] = {{"SECURITYCR", {QStringLiteral("S"), QStringLiteral("SK")}},
                     {"CASHCR", {QStringLiteral("C"), QStringLiteral("F"), QStringLiteral("K"), QStringLiteral("O")}},
                     {"COMBAL", {QStringLiteral("COM")}},
                     {"MCXNSEBAL", {QStringLiteral("MCX")}},
                     {"BSEBAL", {QStringLiteral("BSE")}},
                     {"BANKRECP", {QStringLiteral("B")}},
                     {"DEMVAL", {QStringLiteral("D")}},
                     {"DPPOA", {QStringLiteral("P")}},
                     {"FDRVAL", {QStringLiteral("R")}}};
    for (const auto &b : breakdown)
        columns << QString::fromLatin1(b.column) + QStringLiteral(" = ") + sumOf(b.components);
    // The work table names its client PARTY_CD, so every bare column here is the margin row's.
    result.rows = db.exec(QStringLiteral("UPDATE %1 SET %2, ROWVERSION = ROWVERSION + 1 FROM %4 w WHERE w.PARTY_CD = CLIENTCD AND %3")
                              .arg(table, columns.join(QStringLiteral(", ")), depositRowsCondition(QString()), Parts),
                          scopeBinds);
    // No deposit stands above its row's margin; a row without a margin keeps its deposit.
    result.capped = db.exec(QStringLiteral("UPDATE %1 SET DEPOSITMARGIN = MARGIN WHERE %2 AND MARGIN IS NOT NULL "
                                           "AND DEPOSITMARGIN > MARGIN")
                                .arg(table, depositRowsCondition(QString())),
                            scopeBinds);
    // The firm's own rows (file codes "PRO" and at least one more character,
    // letter case kept on both engines) stand covered by their margin.
    if (o.ignorePro)
        result.proRows = db.exec(QStringLiteral("UPDATE %1 SET DEPOSITMARGIN = MARGIN, ROWVERSION = ROWVERSION + 1 "
                                                "WHERE WDATE = ? AND FILETYPE = 'MG13' AND EXCHANGE = ? "
                                                "AND SUBSTR(ACTUALCODE, 1, 3) = 'PRO' AND LENGTH(ACTUALCODE) > 3")
                                     .arg(table),
                                 scopeBinds);
}

// The activity-log row of the update, naming the components that ran.
void logDepositRun(const Run &run, const DepositRunResult &result)
{
    const DepositRunInput &in = run.in;
    QStringList ran(run.done.begin(), run.done.end());
    ran.sort();
    logMarginActivity(run.db, in.user, in.machine, QStringLiteral("DEPOSIT_MARGIN_UPDATE"),
                      QStringLiteral("%1 %2 as on %3: %4 client(s), %5 row(s), %6 capped; components %7")
                          .arg(in.exchange, DateText::format(in.marginDate), DateText::format(in.asOnDate))
                          .arg(result.clients)
                          .arg(result.rows)
                          .arg(result.capped)
                          .arg(ran.isEmpty() ? QStringLiteral("none") : ran.join(QLatin1Char(','))));
}

} // namespace

DepositRunResult updateDepositMargin(Database &db, const DepositRunInput &in)
{
    const DepositOptions &o = in.options;
    const QString table = depositTable(in);
    const QVariantList scopeBinds = {in.marginDate, in.exchange};
    checkDepositDay(db, in, table, scopeBinds);

    Run run{db, in, o, {}, {}};
    const LinkedParts linked = planLinkedParts(run);
    const QDate nextDay = o.bankReceipts ? charges::NextWorkingDay(db, in.asOnDate, in.exchange, GetMtmDays(db, in.exchange))
                                         : QDate();

    // The T+1 funds pass closes the update, in its transaction: refused
    // here, before anything is written, when it cannot run.
    FundsT1Request t1;
    if (o.includeMtmT1) {
        t1 = fundsT1Of(in);
        checkFundsT1(db, t1);
    }

    DepositRunResult result;
    result.skipped = run.skipped;
    result.previousRateDate = previousRateDate(db, in.marginDate);
    result.securityPriceDate = securityPriceDate(db, in.marginDate);

    createWorkTables(db);
    db::Transaction tx(db);
    // Another operator's update of the day ends first, before anything of
    // the day is read.
    LockDay(db, DayRun::Deposit, in.exchange, in.marginDate, in.user);
    // The day as checked: its margins imported meanwhile removed, or a
    // client added without settings, refuses before anything is written.
    checkDepositDay(db, in, table, scopeBinds);
    // Each component groups a ledger by client: room for the groupings of
    // the whole run to stay in memory, to the transaction's end.
    db::RoomyRead room(db, 64);
    result.clients = fillDepositClients(db, in, table, scopeBinds);
    // Every client's parts, the components in the order their selects join.
    ComponentSums sums;
    addLedgerPass(run, sums);
    addSecurityValue(run, sums, result.securityPriceDate);
    addCapitalHoldings(run, sums, linked);
    addOwnLedger(run, sums);
    addCapitalLedger(run, sums, linked);
    addOtherSegments(run, sums, linked);
    addReceipts(run, sums, nextDay);
    addDepositories(run, sums, linked);
    addUncleared(run, sums);
    addFdr(run, sums, linked);
    sums.write(db);
    db.indexWorkTable(partsTable());

    writeMarginRows(run, table, scopeBinds, result);
    if (o.includeMtmT1) {
        const FundsT1Result t = runFundsT1(db, t1);
        result.mtmRan = true;
        result.mtmClients = t.clients;
        result.mtmCredited = t.credited;
        result.capped += t.capped;
        result.skipped << t.skipped;
        // The report prices securities at the rate date before the T+1 date.
        result.previousRateDate = previousRateDate(db, t1.t1Date);
    }
    logDepositRun(run, result);
    tx.commit();
    return result;
}

Decimal depositComponent(Database &db, const QString &client, const QString &component)
{
    if (!componentNames().contains(component))
        return Decimal();
    auto q = db.query(QStringLiteral("SELECT V_%1 FROM %2 WHERE PARTY_CD = ?").arg(component, Parts), {client});
    return q.next() ? q.decimal(0) : Decimal();
}

} // namespace kovra::margin
