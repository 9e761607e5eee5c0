#include "tradeimport/CommodityImport.h"

#include "brokerage/PerTradeBrokerage.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "tradeimport/ImportRun.h"
#include "tradeimport/Readers.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace kovra::tradeimport {

namespace {

const QString kWorkTable = QStringLiteral("COIMPORTLEGS");

QString digitsWithoutZeros(const QString &text)
{
    QString t = text.trimmed();
    int i = 0;
    while (i < t.size() - 1 && t.at(i) == QLatin1Char('0'))
        ++i;
    return t.mid(i);
}

bool allDigits(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

// The number at the head of a text, as far as it reads as one ("  5.5x" is 5.5, "x" is 0).
Decimal leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t.at(end) == QLatin1Char('-') || t.at(end) == QLatin1Char('+')))
        ++end;
    bool dot = false;
    while (end < t.size() && (t.at(end).isDigit() || (!dot && t.at(end) == QLatin1Char('.')))) {
        dot = dot || t.at(end) == QLatin1Char('.');
        ++end;
    }
    return Decimal::parse(QStringView(t).left(end)).value_or(Decimal());
}

int monthOf(QStringView name)
{
    static const QStringList months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return int(months.indexOf(name.toString().toUpper())) + 1;
}

// "26 MAR 2026" or "26MAR2026".
QDate exchangeDate(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    if (t.size() != 9)
        return {};
    bool okDay = false, okYear = false;
    const int d = t.left(2).toInt(&okDay);
    const int y = t.right(4).toInt(&okYear);
    const int m = monthOf(QStringView(t).mid(2, 3));
    if (!okDay || !okYear || m == 0)
        return {};
    return QDate(y, m, d);
}

Refusal lineRefusal(int line, const QString &what)
{
    return Refusal(QStringLiteral("Line %1 of the trade file: %2").arg(line).arg(what), QStringLiteral("Text2"));
}

// The MCX trade file, comma-separated: one trade a line, no heading.
void readMcxCsv(const CommodityImportRequest &request, CommodityPlan &plan)
{
    QFile f(request.fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Refusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Text2"));
    int lineNo = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromLatin1(f.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        ++lineNo;
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fl = line.split(QLatin1Char(','));
        const bool futures = fl.size() > 3 && fl.at(3) == QLatin1String("FUTCOM");
        const int needed = futures || lineNo == 1 ? 25 : 16;
        if (fl.size() < needed)
            throw lineRefusal(lineNo, QStringLiteral("%1 fields where the MCX trade file has %2").arg(fl.size()).arg(needed));
        if (futures || lineNo == 1) {
            const QDate date = exchangeDate(fl.at(23).left(11));
            if (!date.isValid())
                throw lineRefusal(lineNo, QStringLiteral("the trade date \"%1\" is no date").arg(fl.at(23).left(11)));
            if (date != request.tradeDate)
                throw Refusal(wrongDateText() + QStringLiteral(" (line %1)").arg(lineNo), QStringLiteral("Text2"),
                              QStringLiteral("Message"));
        }
        if (!futures) {
            ++plan.otherInstruments;
            continue;
        }
        CommodityLeg leg;
        leg.line = lineNo;
        leg.tradeNo = digitsWithoutZeros(fl.at(0));
        if (!allDigits(leg.tradeNo))
            throw lineRefusal(lineNo, QStringLiteral("the trade number \"%1\" is no number").arg(fl.at(0).trimmed()));
        leg.orderNo = digitsWithoutZeros(fl.at(24));
        if (!leg.orderNo.isEmpty() && !allDigits(leg.orderNo))
            throw lineRefusal(lineNo, QStringLiteral("the order number \"%1\" is no number").arg(fl.at(24).trimmed()));
        leg.instrumentType = fl.at(3);
        leg.symbol = fl.at(4).trimmed();
        leg.expiry = exchangeDate(fl.at(5));
        if (!leg.expiry.isValid())
            throw lineRefusal(lineNo, QStringLiteral("the expiry date \"%1\" is no date").arg(fl.at(5).trimmed()));
        leg.securityName = leg.instrumentType + leg.symbol + fl.at(5).trimmed();
        leg.userId = fl.at(13).trimmed();
        const qint64 lots = wholeLots(leadingNumber(fl.at(15)));
        leg.lots = fl.at(14) == QLatin1String("1") ? lots : -lots;
        const auto price = Decimal::parse(fl.at(16));
        if (!price)
            throw lineRefusal(lineNo, QStringLiteral("the trade price \"%1\" is no number").arg(fl.at(16)));
        leg.price = *price;
        leg.orgClientId = fl.at(18).trimmed();
        leg.tmid = fl.at(19).trimmed();
        leg.tradeDate = request.tradeDate;
        leg.tradeTime = fl.at(23).mid(12).trimmed();
        // The user id filter of the window compares the field as it stands.
        leg.userId = fl.at(13).trimmed();
        if (leg.userId.isEmpty() || (!request.userIdFilter.isEmpty() && fl.at(13) != request.userIdFilter)) {
            ++plan.filtered;
            continue;
        }
        plan.legs << leg;
    }
}

QSet<QString> listOf(db::Database &db, const QString &exchange, const QString &type)
{
    QSet<QString> s;
    auto q = db.query(QStringLiteral("SELECT BRANCHCODE FROM {COBRANCHFILE} WHERE EXCHANGE = ? AND RECORDTYPE = ?"),
                      {exchange, type});
    while (q.next())
        if (!q.text(0).isEmpty())
            s.insert(q.text(0));
    return s;
}

QString legKey(const QString &tradeNo, const QString &orderNo) { return tradeNo + QLatin1Char('|') + orderNo; }

// The terminal lists, the day's legs, the contracts and the clients.
void resolveLegs(db::Database &db, CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    const QSet<QString> allowedUsers = listOf(db, r.exchange, QStringLiteral("A"));
    const QSet<QString> allowedClients = listOf(db, r.exchange, QStringLiteral("V"));

    QSet<QString> seen;
    auto q = db.query(QStringLiteral("SELECT TRADENO, ORDERNO FROM {COIMPORTLEGS} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"),
                      {r.exchange, r.tradeDate});
    while (q.next())
        // An empty order number is empty on both sides of the test (never 0).
        seen.insert(legKey(digitsWithoutZeros(q.text(0)), q.isNull(1) ? QString() : digitsWithoutZeros(q.text(1))));

    QHash<QString, QPair<Decimal, Decimal>> contracts; // name: lot, multiplier
    auto c = db.query(QStringLiteral("SELECT CONTNAME, MKTLOT, COMULTIPLIER FROM {COCONTRACTS} WHERE EXCHANGE = ?"), {r.exchange});
    while (c.next())
        contracts.insert(c.text(0), {c.decimal(1), c.decimal(2)});

    // The terminal master's mappings of the exchange (user id: client, pro client).
    QHash<QString, QPair<QString, QString>> terminals;
    auto t = db.query(QStringLiteral("SELECT BRANCHCODE, CLIENTID, PROCLIENT FROM {COBRANCHFILE} "
                                     "WHERE EXCHANGE = ? AND RECORDTYPE IS NULL"),
                      {r.exchange});
    while (t.next()) {
        if (terminals.contains(t.text(0)))
            throw Refusal(QStringLiteral("Duplicate Entry Exist in Data! User id %1 has two terminal rows on %2")
                              .arg(t.text(0), r.exchange));
        terminals.insert(t.text(0), {t.text(1), t.text(2)});
    }

    QList<CommodityLeg> kept;
    QStringList missing;
    for (CommodityLeg leg : plan.legs) {
        if ((!allowedUsers.isEmpty() && !allowedUsers.contains(leg.userId))
            || (!allowedClients.isEmpty() && !allowedClients.contains(leg.orgClientId))) {
            ++plan.filtered;
            continue;
        }
        const QString key = legKey(leg.tradeNo, leg.orderNo);
        if (seen.contains(key)) {
            ++plan.duplicates;
            continue;
        }
        seen.insert(key);
        const auto contract = contracts.constFind(leg.securityName);
        if (contract == contracts.constEnd()) {
            missing << QStringLiteral("%1 (line %2)").arg(leg.securityName).arg(leg.line);
            continue;
        }
        leg.lotSize = contract->first;
        leg.multiplier = contract->second;

        const auto terminal = terminals.constFind(leg.userId);
        if (leg.orgClientId == leg.tmid && !leg.tmid.isEmpty()) {
            // The member's own trades: the terminal's pro client, else the pro code.
            leg.clientCode = terminal != terminals.constEnd() && !terminal->second.isEmpty() ? terminal->second : r.proCode;
        } else if (terminal != terminals.constEnd() && !terminal->first.isEmpty()) {
            leg.clientCode = terminal->first;
        } else if (r.shortBasis) {
            leg.clientCode = db.scalarSingle(QStringLiteral("SELECT PARTY_CD FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND SHORTCODE = ?"),
                                             {r.exchange, leg.orgClientId})
                                 .toString();
        } else if (ClientExists(db, leg.orgClientId)) {
            leg.clientCode = leg.orgClientId;
        }
        if (leg.clientCode.isEmpty())
            throw lineRefusal(leg.line, QStringLiteral("no client has the code \"%1\"").arg(leg.orgClientId));
        kept << leg;
    }
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("Trade Import is Cancelled,Some Contracts are Missing. Import Contract Master then Import Trade File Again\n")
                          + missing.join(QLatin1Char('\n')),
                      QString(), QStringLiteral("Message"));
    plan.legs = kept;
}

void writeLegs(db::Database &db, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    db::BulkLoad load(db, kWorkTable,
                      {"IMP_EXCHANGE", "IMP_DATE", "TRADENO", "ORDERNO", "TRADE_DATE", "TRADE_TIME", "INSTRUMENT_TYPE",
                       "SYMBOL", "EXPIRYDATE", "SECURITYNAME", "TRADEPRICE", "TRN_QTY", "UNIT", "USERID", "ORGCLIENTID",
                       "TMID", "CLIENTCODE", "EXCHANGE", "IMP_FLAG"});
    for (const CommodityLeg &leg : plan.legs) {
        load.beginRow(leg.line);
        load.text(r.exchange);
        load.date(r.tradeDate);
        load.text(leg.tradeNo);
        load.text(leg.orderNo);
        load.date(leg.tradeDate);
        load.text(leg.tradeTime);
        load.text(leg.instrumentType);
        load.text(leg.symbol);
        load.date(leg.expiry);
        load.text(leg.securityName);
        load.number(leg.price);
        load.number(Decimal(leg.lots) * leg.lotSize);
        load.integer(leg.lots);
        load.text(leg.userId);
        load.text(leg.orgClientId);
        load.text(leg.tmid);
        load.text(leg.clientCode);
        load.text(r.exchange);
        load.text(QStringLiteral("Y"));
    }
    load.finish();
}

// The client rows and, opposite each, the exchange-side row.
void writeTrades(db::Database &db, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    const auto serials = db.nextSequenceSpan(2 * plan.legs.size());
    qint64 serial = serials.first;
    db::BulkLoad load(db, QStringLiteral("COTRNMAST"),
                      {"TRN_SLNO", "TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE",
                       "OPTIONTYPE", "TRADEPRICE", "NETPRICE", "TRADE_TIME", "TRN_QTY", "UNIT", "MULTIPLIER", "USERID",
                       "ORDERNO", "ORGCLIENTID", "TMID", "CLIENTCODE", "SECURITYNAME", "BOOKTYPE", "BOOKTYPENAME",
                       "MKT_TYPE", "OPENCLOSFLAG", "EXCHANGE", "TRADESTATUS", "BROKFLAG", "TRN_BROK", "BROKROUND", "IMP_FLAG"});
    for (const CommodityLeg &leg : plan.legs) {
        const Decimal qty = Decimal(leg.lots) * leg.lotSize;
        for (int side = 0; side < 2; ++side) {
            load.beginRow(leg.line);
            load.integer(serial++);
            load.text(leg.tradeNo);
            load.date(leg.tradeDate);
            load.text(leg.instrumentType);
            load.text(leg.symbol);
            load.date(leg.expiry);
            load.number(Decimal());
            load.text(QStringLiteral("FF"));
            load.number(leg.price);
            load.number(leg.price);
            load.text(leg.tradeTime);
            load.number(side == 0 ? qty : Decimal() - qty);
            load.integer(leg.lots);
            load.number(leg.multiplier);
            load.text(leg.userId);
            load.text(leg.orderNo);
            load.text(leg.orgClientId);
            load.text(leg.tmid);
            load.text(side == 0 ? leg.clientCode : r.exchangeCode);
            load.text(leg.securityName);
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("01"));
            load.text(QStringLiteral("OPEN"));
            load.text(r.exchange);
            load.text(QStringLiteral("11"));
            load.text(QStringLiteral("NN"));
            load.number(Decimal());
            load.number(Decimal());
            load.text(QStringLiteral("Y"));
        }
    }
    load.finish();
}

qint64 priceClients(db::Database &db, const CommodityPlan &plan)
{
    if (!plan.request.calculateBrokerage)
        return 0;
    QStringList clients;
    for (const CommodityLeg &leg : plan.legs)
        if (!clients.contains(leg.clientCode))
            clients << leg.clientCode;
    clients << plan.request.exchangeCode;
    qint64 n = 0;
    for (const QString &c : clients)
        n += brokerage::ImportBrokerage(db, QStringLiteral("COTRNMAST"), c, plan.request.tradeDate, plan.request.exchange);
    return n;
}

bool markDay(db::Database &db, const CommodityImportRequest &r)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM {COTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IS NULL"),
                  {r.tradeDate, r.exchange}))
        return false;
    if (db.exec(QStringLiteral("UPDATE {DAYTASK} SET TRDIMP = 'OK' WHERE EXCHANGE = ? AND DDATE = ?"), {r.exchange, r.tradeDate}) == 0)
        db.exec(QStringLiteral("INSERT INTO {DAYTASK} (EXCHANGE, DDATE, TRDIMP) VALUES (?, ?, 'OK')"), {r.exchange, r.tradeDate});
    return true;
}

} // namespace

std::optional<QString> commodityTradeFileName(const QString &exchange, CommodityFileType type, const QDate &date,
                                              const QString &folder, const QString &memberId)
{
    const QString at = folder + QLatin1Char('\\');
    if (exchange == QLatin1String("NCDEX") && type == CommodityFileType::Csv)
        return at + exchange + QStringLiteral("_TR01_") + memberId + QLatin1Char('_') + date.toString(QStringLiteral("ddMMyyyy"))
               + QStringLiteral(".CSV");
    if (exchange == QLatin1String("NCDEX") && type == CommodityFileType::Text)
        return at + QStringLiteral("TRADECOM.TXT");
    if (exchange == QLatin1String("MCX") && type == CommodityFileType::Csv)
        return at + QStringLiteral("TRD") + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CSV");
    if (exchange == QLatin1String("MCX") && type == CommodityFileType::Text)
        return at + date.toString(QStringLiteral("MMdd")) + QStringLiteral("TRD.TXT");
    return std::nullopt;
}

std::optional<CommodityDefaults> commodityDefaults(db::Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COMCMID, PROCODE, DEFTRADETYPE, DEFTRADEIMPORTBASIS, NSETRDID FROM {CUPARA} "
                                     "WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        return std::nullopt;
    CommodityDefaults d;
    d.exchangeCode = q.text(0);
    d.proCode = q.text(1);
    if (q.text(2) == QLatin1String("C"))
        d.fileType = CommodityFileType::Csv;
    else if (q.text(2) == QLatin1String("T"))
        d.fileType = CommodityFileType::Text;
    if (q.text(3) == QLatin1String("S") || q.text(3) == QLatin1String("A"))
        d.shortBasis = q.text(3) == QLatin1String("S");
    d.memberId = q.text(4);
    d.folder = GetImportFolder(db, exchange);
    return d;
}

QStringList commodityUserIds(db::Database &db)
{
    QStringList ids;
    auto q = db.query(QStringLiteral("SELECT DISTINCT BRANCHCODE FROM {COBRANCHFILE} WHERE BRANCHCODE IS NOT NULL ORDER BY BRANCHCODE"));
    while (q.next())
        ids << q.text(0);
    return ids;
}

qint64 wholeLots(const Decimal &lots) { return lots.roundHalfEven(0).toLongLong(); }

CommodityPlan planCommodityImport(db::Database &db, const CommodityImportRequest &request)
{
    for (const auto &[code, box] : {std::pair{request.proCode, "Text4"}, std::pair{request.exchangeCode, "Text5"}})
        if (code.isEmpty() || !ClientExists(db, code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QString::fromLatin1(box));
    if (!request.tradeDate.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (IsTradeLocked(db, request.tradeDate, request.loginUser, request.exchange))
        throw Refusal(DataLockedMessage, QString(), QStringLiteral("Validate"), Messages::Icon::Critical);
    if (request.fileName.isEmpty() || !QFileInfo(request.fileName).isFile())
        throw Refusal(QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Text2"));

    CommodityPlan plan;
    plan.request = request;
    if (request.exchange == QLatin1String("MCX") && request.fileType == CommodityFileType::Csv)
        readMcxCsv(request, plan);
    else
        throw Refusal(notAvailableText());
    resolveLegs(db, plan);
    return plan;
}

CommodityResult applyCommodityImport(db::Database &db, const CommodityPlan &plan)
{
    const CommodityImportRequest &r = plan.request;
    db::Transaction tx(db);
    LockDay(db, DayRun::TradeImport, r.exchange, r.tradeDate, r.loginUser);
    const CommodityPlan again = planCommodityImport(db, r);
    if (again.legs.size() != plan.legs.size() || again.duplicates != plan.duplicates)
        throw Refusal(QStringLiteral("Another import of %1 %2 ran meanwhile. Import the file again.")
                          .arg(r.exchange, r.tradeDate.toString(QStringLiteral("dd-MM-yyyy"))));
    CommodityResult result;
    if (!again.legs.isEmpty()) {
        writeLegs(db, again);
        writeTrades(db, again);
        result.clientRows = again.legs.size();
        result.exchangeRows = again.legs.size();
        result.priced = priceClients(db, again);
    }
    result.dayMarked = markDay(db, r);
    tx.commit();
    return result;
}

QString commodityImportQuestion(const CommodityPlan &plan)
{
    return QStringLiteral("Import %1 trades of %2 %3?")
        .arg(plan.legs.size())
        .arg(plan.request.exchange, plan.request.tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
}

QString commodityImportDone(const CommodityPlan &plan, const CommodityResult &result)
{
    return QStringLiteral("Trade Imported Successfully\n%1 trades imported, %2 exchange-side rows, %3 already imported, "
                          "%4 of other terminals or clients, %5 trades priced")
        .arg(result.clientRows)
        .arg(result.exchangeRows)
        .arg(plan.duplicates)
        .arg(plan.filtered)
        .arg(result.priced);
}

} // namespace kovra::tradeimport
