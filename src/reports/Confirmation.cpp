#include "reports/Confirmation.h"

#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "mail/MailRun.h"
#include "positions/PositionCommon.h"
#include "report/PrinterChoice.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace kovra::reports {

using positions::Sql;

const QStringList &confTradeTables()
{
    static const QStringList tables{QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST"), QStringLiteral("CUTRNMAST_SUMM")};
    return tables;
}

void checkConfArgs(const ConfArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("From Date is Missing"), QStringLiteral("Text4"));
    if (!a.to.isValid())
        throw Refusal(QStringLiteral("To Date is Missing"), QStringLiteral("Text6"));
    if (a.from > a.to)
        throw Refusal(QStringLiteral("From Date is after To Date"), QStringLiteral("Text4"));
    if (!confTradeTables().contains(a.tradeTable))
        throw Refusal(QStringLiteral("Unknown trade table ") + a.tradeTable);
}

namespace {

const QString kEff = QStringLiteral("COALESCE(t.EXCH_NEW, t.EXCHANGE)");

// The day summaries keep no time, serial, trade or order number, nor a posting flag.
bool isSummary(const ConfArgs &a) { return a.tradeTable == QLatin1String("CUTRNMAST_SUMM"); }

QString scopeCondition(const BranchScope &scope, QVariantList &binds) { return scope.condition(QStringLiteral("p"), binds); }

} // namespace

ConfQuery GetConfQry(db::Database &db, const ConfArgs &a)
{
    checkConfArgs(a);
    const QString d = db.dialect().dateParam();
    const bool summ = isSummary(a);
    auto col = [&](const char *c, const char *none) { return summ ? QString::fromLatin1(none) : QStringLiteral("t.") + QLatin1String(c); };
    const QString value = QStringLiteral("t.TRADEPRICE * t.TRN_QTY * t.MULTIPLIER + CASE WHEN f.BROKERAGEMETHOD IN ('Pay', 'Charge') "
                                         "THEN COALESCE(t.TRN_BROK, 0) ELSE 0 END");
    const QString qty = a.actualQty ? QStringLiteral("CASE WHEN COALESCE(c.MKTLOT, 0) <> 0 THEN t.TRN_QTY * 1.0 / c.MKTLOT ELSE t.TRN_QTY END")
                                    : QStringLiteral("t.TRN_QTY");
    // The firm's lines and the client's charges are the same on every row of
    // an exchange or a client: confirmationRows adds them, so that the rows
    // are sorted (and merged) without them.
    Sql base(QStringLiteral("SELECT %1 AS TRADE_TIME, t.CLIENTCODE AS CLNT, p.PAR_NAME, t.INSTRUMENT_TYPE AS INS_TYP, t.STRIKEPRICE AS STK, "
                            "t.SYMBOL, t.EXPIRYDATE, t.TRADE_DATE, t.TRADESTATUS AS TR_ST, t.MULTIPLIER, %2 AS TRN_QTY, t.TRADEPRICE, "
                            "t.NETPRICE, t.TRN_BROK AS BROK, CASE WHEN t.TRN_QTY > 0 THEN ABS(%3) ELSE 0 END AS PVALUE, "
                            "CASE WHEN t.TRN_QTY < 0 THEN ABS(%3) ELSE 0 END AS SVALUE, t.OPTIONTYPE, t.SECURITYNAME AS CONTRACT, "
                            "p.GROUPCLIENT, p.BRANCHIND, %4 AS EXCHANGE, %5 AS TRN_SLNO, COALESCE(t.USERID, '0') AS USERID, "
                            "%6 AS TRADENO, %7 AS ORDERNO "
                            "FROM {%8} t JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = %4 "
                            "JOIN {CUPARTYMST} p ON p.PAR_CODE = f.PARTY_CD JOIN {CUPARA} x ON x.EXCHANGE = f.EXCHANGE "
                            "LEFT JOIN {CUCONTRACTS} c ON c.EXCHANGE = %4 AND c.CONTNAME = t.SECURITYNAME")
                 .arg(col("TRADE_TIME", "NULL"), qty, value, kEff, col("TRN_SLNO", "0"), col("TRADENO", "NULL"), col("ORDERNO", "NULL"),
                      a.tradeTable));
    base.add(QStringLiteral(" WHERE t.TRADE_DATE >= %1 AND t.TRADE_DATE <= %1 AND COALESCE(t.REMARK, ' ') <> 'PS03'").arg(d), {a.from, a.to});
    if (a.exchange != QLatin1String("All"))
        base.add(QStringLiteral(" AND f.EXCHANGE = ?"), {a.exchange});
    if (!a.branch.isEmpty())
        base.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    if (!a.exchangeTrades)
        base.add(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {CUPARA} cm WHERE cm.EXCHANGE = t.EXCHANGE AND cm.COMCMID = t.CLIENTCODE)"));
    if (!a.userId.isEmpty())
        base.add(QStringLiteral(" AND t.USERID = ?"), {a.userId});
    if (!a.ctclId.isEmpty())
        base.add(QStringLiteral(" AND SUBSTR(t.CTCLID, 1, 12) = ?"), {a.ctclId});
    if (!a.clientFrom.isEmpty())
        base.add(QStringLiteral(" AND p.PAR_CODE >= ? AND p.PAR_CODE <= ?"), {a.clientFrom, a.clientTo});
    if (a.ignoreBfCf)
        base.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')"));
    if (!a.includeCl)
        base.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') <> 'CL'"));
    if (!a.contract.isEmpty())
        base.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
    if (!a.group.isEmpty())
        base.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    if (a.expiry.isValid())
        base.add(QStringLiteral(" AND t.EXPIRYDATE = %1 AND t.TRADE_DATE = t.EXPIRYDATE").arg(d), {a.expiry});
    if (a.outstanding && !summ)
        base.add(QStringLiteral(" AND t.POSTINGFLAG IS NULL"));
    QVariantList scopeBinds;
    const QString scope = scopeCondition(a.scope, scopeBinds);
    base.add(scope, scopeBinds);

    Sql s;
    if (a.merge) {
        const QString keys = QStringLiteral("CLNT, PAR_NAME, INS_TYP, STK, SYMBOL, EXPIRYDATE, TRADE_DATE, TR_ST, MULTIPLIER, TRADEPRICE, "
                                            "OPTIONTYPE, CONTRACT, GROUPCLIENT, BRANCHIND, EXCHANGE, USERID");
        s.add(QStringLiteral("SELECT MIN(TRADE_TIME) AS TRADE_TIME, CLNT, PAR_NAME, INS_TYP, STK, SYMBOL, EXPIRYDATE, TRADE_DATE, TR_ST, "
                             "MULTIPLIER, SUM(TRN_QTY) AS TRN_QTY, TRADEPRICE, MIN(NETPRICE) AS NETPRICE, SUM(BROK) AS BROK, "
                             "SUM(PVALUE) AS PVALUE, SUM(SVALUE) AS SVALUE, OPTIONTYPE, CONTRACT, GROUPCLIENT, BRANCHIND, EXCHANGE, "
                             "MIN(TRN_SLNO) AS TRN_SLNO, USERID, MIN(TRADENO) AS TRADENO, MIN(ORDERNO) AS ORDERNO FROM ("));
        s.add(base);
        s.add(QStringLiteral(") q GROUP BY ") + keys);
    } else {
        s = base;
    }
    return ConfQuery{s.text, s.binds};
}

namespace {

// The statement's columns by position, and where the added ones go.
namespace confrow {
enum Column {
    kTradeTime, kClnt, kParName, kInsTyp, kStk, kSymbol, kExpiry, kTradeDate, kTrSt, kMultiplier, kQty, kPrice, kNetPrice,
    kBrok, kPValue, kSValue, kOptionType, kContract, kGroupClient, kBranch, kExchange, kSerial, kUserId, kTradeNo, kOrderNo
};
} // namespace confrow

const QStringList &confirmationFields()
{
    static const QStringList fields = QStringLiteral("TRADE_TIME CLNT PAR_NAME INS_TYP STK SYMBOL EXPIRYDATE TRADE_DATE TR_ST MULTIPLIER "
                                                     "TRN_QTY TRADEPRICE NETPRICE BROK PVALUE SVALUE OPTIONTYPE CONTRACT GROUPCLIENT "
                                                     "COMPANY ADD1 ADD2 ADD3 ADD4 PHNOS BRANCHIND EXCHANGE TRN_SLNO STAX NSETAX STAMP "
                                                     "STAX_TURN USERID TRADENO ORDERNO RW CLIENT")
                                          .split(QLatin1Char(' '));
    return fields;
}

// The firm's name, address lines and phones of each exchange.
QHash<QString, QVariantList> firmLines(db::Database &db)
{
    QHash<QString, QVariantList> out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, COMPANY, ADD1, ADD2, ADD3, ADD4, PHNOS FROM {CUPARA}"));
    while (q.next())
        out.insert(q.text(0), {q.value(1), q.value(2), q.value(3), q.value(4), q.value(5), q.value(6)});
    return out;
}

// Each client's daily and expiry bill charges of the range, by client and
// exchange: STAX, NSETAX, STAMP, STAX_TURN.
QHash<QString, QVariantList> clientCharges(db::Database &db, const ConfArgs &a)
{
    const QString d = db.dialect().dateParam();
    Sql s(QStringLiteral("SELECT PARTY_CD, EXCHANGE, SUM(COALESCE(STAX, 0)), SUM(COALESCE(WNSETAX, 0)), SUM(COALESCE(STAMP, 0)), "
                         "SUM(COALESCE(STAXTURN, 0)) FROM {PARTYTRN} WHERE TR_DATE >= %1 AND TR_DATE <= %1 "
                         "AND SUBSTR(BILLNO, 1, 6) IN ('DLYMTM', 'DLYEXP')")
              .arg(d),
          {a.from, a.to});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND PARTY_CD >= ? AND PARTY_CD <= ?"), {a.clientFrom, a.clientTo});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND EXCHANGE = ?"), {a.exchange});
    s.add(QStringLiteral(" GROUP BY PARTY_CD, EXCHANGE"));
    QHash<QString, QVariantList> out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out.insert(q.text(0) + QLatin1Char('|') + q.text(1),
                   {QVariant::fromValue(q.decimal(2)), QVariant::fromValue(q.decimal(3)), QVariant::fromValue(q.decimal(4)),
                    QVariant::fromValue(q.decimal(5))});
    return out;
}

} // namespace

namespace {

// A text of the confirmation's order: a missing one comes before any other.
struct SortText {
    QString text;
    bool missing = true;
    explicit SortText(const QVariant &v) : text(v.toString()), missing(v.isNull()) {}
    int compare(const SortText &o) const
    {
        if (missing || o.missing)
            return int(o.missing) - int(missing);
        return text.compare(o.text);
    }
};

// Client by client, then by day and contract ("Date ContractWise") or by
// contract and day, then by time, exchange, serial and price.
void sortConfirmation(report::ReportTable &t, bool contractWise)
{
    struct Key {
        SortText client, contract, time, exchange;
        QDate day;
        bool noSerial;
        qint64 serial;
        Decimal price;
    };
    const int clnt = t.indexOf(QStringLiteral("CLNT")), day = t.indexOf(QStringLiteral("TRADE_DATE")),
              contract = t.indexOf(QStringLiteral("CONTRACT")), time = t.indexOf(QStringLiteral("TRADE_TIME")),
              exch = t.indexOf(QStringLiteral("EXCHANGE")), serial = t.indexOf(QStringLiteral("TRN_SLNO")),
              price = t.indexOf(QStringLiteral("TRADEPRICE"));
    std::vector<Key> keys;
    keys.reserve(size_t(t.rows.size()));
    for (const QVariantList &row : t.rows)
        keys.push_back({SortText(row[clnt]), SortText(row[contract]), SortText(row[time]), SortText(row[exch]), row[day].toDate(),
                        row[serial].isNull(), row[serial].toLongLong(), row[price].value<Decimal>()});
    auto less = [&](qsizetype x, qsizetype y) {
        const Key &a = keys[size_t(x)], &b = keys[size_t(y)];
        if (const int c = a.client.compare(b.client))
            return c < 0;
        const int byContract = a.contract.compare(b.contract);
        if (contractWise && a.day != b.day)
            return a.day < b.day;
        if (byContract)
            return byContract < 0;
        if (a.day != b.day)
            return a.day < b.day;
        if (const int c = a.time.compare(b.time))
            return c < 0;
        if (const int c = a.exchange.compare(b.exchange))
            return c < 0;
        if (a.noSerial != b.noSerial)
            return a.noSerial;
        if (a.serial != b.serial)
            return a.serial < b.serial;
        return a.price < b.price;
    };
    std::vector<qsizetype> order(size_t(t.rows.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::stable_sort(order.begin(), order.end(), less);
    QList<QVariantList> sorted;
    sorted.reserve(t.rows.size());
    for (qsizetype i : order)
        sorted << std::move(t.rows[i]);
    t.rows = std::move(sorted);
}

} // namespace

report::ReportTable confirmationRows(db::Database &db, const ConfArgs &a)
{
    using namespace confrow;
    if (const auto dup = positions::duplicateContract(db, a.from))
        throw Refusal(*dup);
    const ConfQuery q = GetConfQry(db, a);
    const QHash<QString, QVariantList> firms = firmLines(db);
    const QHash<QString, QVariantList> charges = a.withoutTaxes ? QHash<QString, QVariantList>() : clientCharges(db, a);
    const QVariant zero = QVariant::fromValue(Decimal());
    const QVariantList noCharges{zero, zero, zero, zero}, noFirm(6);
    report::ReportTable t;
    t.fields = confirmationFields();
    db::RowReader r(db, q.sql, q.binds);
    // Rows come client by client, and most texts stand on the row before:
    // those are taken again rather than made anew.
    QByteArray lastText[kOrderNo + 1];
    QVariant lastValue[kOrderNo + 1];
    auto text = [&](int c) -> QVariant {
        if (r.isNull(c))
            return QVariant();
        const QByteArrayView v = r.text(c);
        if (lastValue[c].isNull() || v != QByteArrayView(lastText[c])) {
            lastText[c] = v.toByteArray();
            lastValue[c] = QString::fromUtf8(v);
        }
        return lastValue[c];
    };
    auto date = [&](int c) -> QVariant {
        const QByteArrayView v = r.text(c);
        if (lastValue[c].isNull() || v != QByteArrayView(lastText[c])) {
            lastText[c] = v.toByteArray();
            lastValue[c] = r.date(c);
        }
        return lastValue[c];
    };
    auto whole = [&](int c) { return r.isNull(c) ? QVariant() : QVariant(r.integer(c)); };
    qint64 lastUnits[kOrderNo + 1] = {};
    int lastPlaces[kOrderNo + 1] = {};
    auto exact = [&](int c) -> QVariant {
        qint64 units = 0;
        int places = 0;
        if (!r.fixedPoint(c, units, places))
            return QVariant::fromValue(r.decimal(c).value_or(Decimal()));
        if (lastValue[c].isNull() || units != lastUnits[c] || places != lastPlaces[c]) {
            lastUnits[c] = units;
            lastPlaces[c] = places;
            lastValue[c] = QVariant::fromValue(r.decimal(c).value_or(Decimal()));
        }
        return lastValue[c];
    };
    QString client, exchange;
    QVariant clientName;
    QVariantList firm;
    bool started = false;
    while (r.next()) {
        QVariantList row;
        row.reserve(t.fields.size());
        row << text(kTradeTime) << text(kClnt) << text(kParName) << text(kInsTyp) << exact(kStk) << text(kSymbol) << date(kExpiry)
            << date(kTradeDate) << text(kTrSt) << exact(kMultiplier) << exact(kQty) << exact(kPrice) << exact(kNetPrice)
            << exact(kBrok) << exact(kPValue) << exact(kSValue) << text(kOptionType) << text(kContract) << text(kGroupClient);
        const QVariant rowExchange = text(kExchange);
        const QString rowClient = row[kClnt].toString();
        if (!started || rowClient != client)
            clientName = QVariant(rowClient + QStringLiteral("  ") + row[kParName].toString());
        if (!started || rowExchange.toString() != exchange)
            firm = firms.value(rowExchange.toString(), noFirm);
        started = true;
        client = rowClient;
        exchange = rowExchange.toString();
        row << firm << text(kBranch) << rowExchange << whole(kSerial) << noCharges << text(kUserId) << whole(kTradeNo)
            << (r.isNull(kOrderNo) ? QVariant() : QVariant(r.decimal(kOrderNo)->toString().left(19))) << QVariant(1) << clientName;
        t.rows << row;
    }
    sortConfirmation(t, a.contractWise);
    // the charges are the client's of the whole range: once per client and exchange
    const int clnt = t.indexOf(QStringLiteral("CLNT")), exch = t.indexOf(QStringLiteral("EXCHANGE")),
              stax = t.indexOf(QStringLiteral("STAX"));
    QSet<QString> charged;
    for (QVariantList &row : t.rows) {
        const QString key = row[clnt].toString() + QLatin1Char('|') + row[exch].toString();
        if (charged.contains(key))
            continue;
        charged.insert(key);
        const QVariantList c = charges.value(key, noCharges);
        for (int i = 0; i < c.size(); ++i)
            row[stax + i] = c[i];
    }
    return t;
}

namespace {

std::shared_ptr<report::Report> confirmationReport(report::ReportTable rows, const ConfArgs &a, const QString &company)
{
    report::ReportLayout l;
    l.name = a.contractWise ? QStringLiteral("COCONFIRM") : QStringLiteral("COCONFIRMDATE");
    l.title = QStringLiteral("Trade Confirmation");
    l.setText(QStringLiteral("Company"), company);
    l.setText(QStringLiteral("DRANGE"), QStringLiteral("From %1 To %2").arg(DateText::format(a.from), DateText::format(a.to)));
    l.orientation = report::Orientation::Landscape;
    l.linesPerPage = 60;
    const QString money = QStringLiteral("0.00");
    using report::Align;
    auto dateCol = report::textColumn("TRADE_DATE", "Date", 10, QStringLiteral("dd-MM-yyyy"));
    auto contract = report::textColumn("CONTRACT", "Contract", 24);
    if (a.contractWise)
        l.columns << dateCol << contract;
    else
        l.columns << contract << dateCol;
    l.columns << report::textColumn("TRADE_TIME", "Time", 8) << report::textColumn("TRN_QTY", "Qty", 10, QString(), Align::Right)
              << report::textColumn("TRADEPRICE", "Rate", 12, QStringLiteral("0.0000"), Align::Right)
              << report::textColumn("BROK", "Brok", 10, money, Align::Right, true)
              << report::textColumn("PVALUE", "Buy Value", 14, money, Align::Right, true)
              << report::textColumn("SVALUE", "Sell Value", 14, money, Align::Right, true)
              << report::textColumn("STAX", "S.Tax", 9, money, Align::Right, true)
              << report::textColumn("NSETAX", "Trn.Chg", 9, money, Align::Right, true)
              << report::textColumn("STAMP", "Stamp", 9, money, Align::Right, true)
              << report::textColumn("STAX_TURN", "Tax Turn", 9, money, Align::Right, true);
    report::ReportGroup g;
    g.field = QStringLiteral("CLIENT");
    g.header = QStringLiteral("Client : {value}");
    g.footer = QStringLiteral("Total {value}");
    l.groups << g;
    return std::make_shared<report::Report>(l, rows);
}

} // namespace

std::shared_ptr<report::Report> confirmationReport(db::Database &db, const ConfArgs &a, const QString &company)
{
    return confirmationReport(confirmationRows(db, a), a, company);
}

QString chooseConfirmationPrinter(report::ReportLayout &layout, bool contractWise, bool skipPrinterSelect,
                                  const QStringList &installedPrinters)
{
    if (contractWise && skipPrinterSelect)
        return QString();
    const QString device = report::lastDotMatrixPrinter(installedPrinters);
    if (!device.isEmpty())
        report::selectDotMatrixPrinter(layout, device, contractWise ? 4000 : 3500, 2400);
    return device;
}

QString confFileName(const QString &code, const QString &exchange, const QDate &from, bool pdf)
{
    return checkedPathPart(code, QStringLiteral("client code")) + QLatin1Char('_') + checkedPathPart(exchange, QStringLiteral("exchange"))
         + QStringLiteral("_CONF_DAV_") + positions::fileDate(from) + (pdf ? QStringLiteral(".pdf") : QString());
}

namespace {

// The trades of the range with their clients, as the export and mail lists read them.
Sql listBase(db::Database &db, const QString &columns, const QString &table, const ConfArgs &a)
{
    const QString d = db.dialect().dateParam();
    Sql s(QStringLiteral("SELECT DISTINCT %1 FROM {%2} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "WHERE t.TRADE_DATE >= %3 AND t.TRADE_DATE <= %3")
              .arg(columns, table, d),
          {a.from, a.to});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    if (!a.branch.isEmpty())
        s.add(QStringLiteral(" AND p.BRANCHIND = ?"), {a.branch});
    QVariantList binds;
    const QString scope = scopeCondition(a.scope, binds);
    s.add(scope, binds);
    return s;
}

Sql exportFilters(const ConfArgs &a)
{
    Sql s;
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (!a.userId.isEmpty())
        s.add(QStringLiteral(" AND t.USERID = ?"), {a.userId});
    if (!a.clientGroup.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE IN (SELECT CLIENTCD FROM {ACGROUP} WHERE GROUPID = ?)"), {a.clientGroup});
    return s;
}

QList<ConfClient> readClients(db::Database &db, const Sql &s)
{
    QList<ConfClient> out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out << ConfClient{q.text(0), q.text(1)};
    return out;
}

} // namespace

QList<ConfClient> confExportClients(db::Database &db, const ConfArgs &a)
{
    checkConfArgs(a);
    Sql s = listBase(db, QStringLiteral("t.CLIENTCODE, p.EMAILNO"), QStringLiteral("CUTRNMAST"), a);
    s.add(exportFilters(a));
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    s.add(QStringLiteral(" ORDER BY t.CLIENTCODE, p.EMAILNO"));
    return readClients(db, s);
}

QStringList confExportGroups(db::Database &db, const ConfArgs &a, const QStringList &groups)
{
    checkConfArgs(a);
    Sql s = listBase(db, QStringLiteral("p.GROUPCLIENT"), QStringLiteral("CUTRNMAST"), a);
    s.add(exportFilters(a));
    s.add(QStringLiteral(" AND p.GROUPCLIENT IS NOT NULL"));
    if (!groups.isEmpty()) {
        QStringList marks;
        QVariantList binds;
        for (const QString &g : groups) {
            marks << QStringLiteral("?");
            binds << g;
        }
        s.add(QStringLiteral(" AND p.GROUPCLIENT IN (%1)").arg(marks.join(QStringLiteral(", "))), binds);
    }
    s.add(QStringLiteral(" ORDER BY p.GROUPCLIENT"));
    QStringList out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out << q.text(0);
    return out;
}

QList<ConfClient> confMailClients(db::Database &db, const ConfArgs &a)
{
    checkConfArgs(a);
    Sql s = listBase(db, QStringLiteral("t.CLIENTCODE, p.EMAILNO"), a.tradeTable, a);
    if (a.ignoreBfCf)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')"));
    if (!a.includeCl)
        s.add(QStringLiteral(" AND COALESCE(t.TRADESTATUS, ' ') <> 'CL'"));
    if (!a.contract.isEmpty())
        s.add(QStringLiteral(" AND t.SECURITYNAME = ?"), {a.contract});
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    s.add(QStringLiteral(" ORDER BY t.CLIENTCODE, p.EMAILNO"));
    return readClients(db, s);
}

namespace {

// The confirmation read once and parted by client (or group), each part in
// the confirmation's order: the files of a run are cut from it rather than
// each read on its own.
class ConfParts {
public:
    ConfParts(db::Database &db, const ConfArgs &a, const QString &key) : m_all(confirmationRows(db, a))
    {
        const int at = m_all.indexOf(key);
        for (qsizetype i = 0; i < m_all.rows.size(); ++i)
            m_rows[m_all.rows[i][at].toString()] << i;
    }
    report::ReportTable part(const QString &key) const
    {
        report::ReportTable t;
        t.fields = m_all.fields;
        for (qsizetype i : m_rows.value(key))
            t.rows << m_all.rows[i];
        return t;
    }

private:
    report::ReportTable m_all;
    QHash<QString, QList<qsizetype>> m_rows;
};

// One confirmation written whole to `folder`; empty when it lists no trade.
QString writeConfirmation(const report::ReportTable &rows, const ConfArgs &a, const QString &company, const QString &folder,
                          const QString &code, bool pdf)
{
    if (rows.isEmpty())
        return QString();
    const auto report = confirmationReport(rows, a, company);
    const QString path = documentPath(folder, {}, confFileName(code, a.exchange, a.from, pdf));
    if (pdf)
        report->exportPdf(path);
    else
        report->writeText(path);
    return path;
}

} // namespace

QStringList exportConfirmations(db::Database &db, const ConfArgs &a, const QString &company, const QString &folder, bool byGroup,
                                bool pdf, const QStringList &groups)
{
    QStringList files;
    if (byGroup) {
        const QStringList chosen = confExportGroups(db, a, groups);
        ConfArgs every = a;
        every.group.clear();
        const ConfParts parts(db, every, QStringLiteral("GROUPCLIENT"));
        for (const QString &g : chosen) {
            ConfArgs one = a;
            one.group = g;
            const QString f = writeConfirmation(parts.part(g), one, company, folder, g, false);
            if (!f.isEmpty())
                files << f;
        }
        return files;
    }
    const QList<ConfClient> clients = confExportClients(db, a);
    const ConfParts parts(db, a, QStringLiteral("CLNT"));
    for (const ConfClient &c : clients) {
        ConfArgs one = a;
        one.clientFrom = one.clientTo = c.code;
        const QString f = writeConfirmation(parts.part(c.code), one, company, folder, c.code, pdf);
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

QString ConfMailResult::message() const
{
    QStringList lines{failed || noAddress ? QStringLiteral("Confirmation mail run finished with problems")
                                          : QStringLiteral("Confirmation Report Emailed to Clients Successfully"),
                      QStringLiteral("%1 mailed").arg(sent)};
    if (noTrades)
        lines << QStringLiteral("%1 without trades, not mailed").arg(noTrades);
    if (noAddress)
        lines << QStringLiteral("%1 without an e-mail address").arg(noAddress);
    if (failed)
        lines << QStringLiteral("%1 not sent").arg(failed);
    return (lines + problems).join(QLatin1Char('\n'));
}

ConfMailResult mailConfirmations(db::Database &db, const ConfArgs &a, const QString &company, const QString &folder,
                                 const QList<ConfClient> &clients, bool pdf, const QString &body,
                                 const std::function<void(const MailMessage &)> &send, const QString &user)
{
    mail::ClientMailing how{QStringLiteral("TradeConfirmation"), a.exchange, a.from, a.to, user};
    how.removeOnceMailed = false;
    mail::ClientMailRun run(db, how, send);
    MailMessage m;
    m.subject = QStringLiteral("Trade Confirmation");
    m.body = body;
    const ConfParts parts(db, a, QStringLiteral("CLNT"));
    for (const ConfClient &c : clients)
        run.mail(c.code, c.email, m, [&](QString &file) {
            ConfArgs one = a;
            one.clientFrom = one.clientTo = c.code;
            file = writeConfirmation(parts.part(c.code), one, company, folder, c.code, pdf);
            return !file.isEmpty();
        });
    const mail::ClientMailCounts &t = run.counts();
    return {t.sent, t.failed, t.noAddress, t.nothing, t.problems};
}

} // namespace kovra::reports

namespace kovra::reports {

QPair<QDate, QDate> financialYearDates(db::Database &db)
{
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} ORDER BY EXCHANGE LIMIT 1"));
    if (!q.next())
        return {};
    return {q.date(0), q.date(1)};
}

} // namespace kovra::reports
