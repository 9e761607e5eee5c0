// The loading of a bill's day: the trade groups (summed in one pass, or by
// the engine where that pass gives up; marked posted in the same pass for a
// posting), the clients' settings, the exchange's switches, the day's rates
// and the client's other bills of the day. Reads only, but for the marking.
#include "charges/BillCalc.h"

#include "charges/TradeGroupPass.h"
#include "core/Beside.h"

#include "db/Database.h"
#include "db/Dialect.h"

#include <stdexcept>

namespace kovra::charges {

namespace billload_detail {

QString upper(const QString &s) { return s.trimmed().toUpper(); }

bool flagOn(const QString &value, bool empty)
{
    const QString v = upper(value);
    if (v.isEmpty())
        return empty;
    return v != QLatin1String("N");
}

// The day's rows of `marking` not yet marked, marked posted in one
// statement: in the order stored where they lie together (`stretch`, the
// day's dayStretch()), not found one by one through the day index.
void markDay(db::Database &db, const QDate &date, const QString &exchange, const QString &client, const QString &marking,
             const db::Dialect::StoredStretch &stretch)
{
    QVariantList binds{date, exchange};
    QString own;
    if (!client.isEmpty()) {
        own = QStringLiteral(" AND CLIENTCODE = ?");
        binds.append(client);
    }
    db.exec(QStringLiteral("UPDATE {CUTRNMAST}%1 SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND EXCHANGE = ?%2 AND (%3) "
                           "AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')%4")
                .arg(stretch.tableSuffix, own, marking,
                     stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition)),
            binds);
}

// Whether `pass` ran through: false where it gave up (a number or sum the
// one-pass read cannot hold exactly), and the engine's own sums are read.
template <typename Pass>
bool passed(Pass &&pass)
{
    try {
        pass();
        return true;
    } catch (const tradegroup_detail::GiveUp &) {
    } catch (const std::overflow_error &) {
    }
    return false;
}

} // namespace billload_detail

using namespace billload_detail;

QString TradeGroup::contractKey() const
{
    // Made for every group by every bill: one string, the expiry written
    // out as Qt::ISODate writes it (nothing for no date or a year past 9999).
    const QString multiplied = multiplierText.isEmpty() ? multiplier.toString() : multiplierText;
    QString key;
    key.reserve(instrument.size() + symbol.size() + multiplied.size() + 13);
    key.append(instrument).append(u'|').append(symbol).append(u'|');
    int y = 0, m = 0, d = 0;
    expiry.getDate(&y, &m, &d);
    if (expiry.isValid() && y >= 0 && y <= 9999) {
        const char16_t date[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                                   char16_t(u'0' + y % 10),    u'-',
                                   char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),
                                   u'-',                       char16_t(u'0' + d / 10),
                                   char16_t(u'0' + d % 10)};
        key.append(QStringView(date, 10));
    }
    key.append(u'|').append(multiplied);
    return key;
}

tradegroup_detail::DayTradeFilter tradegroup_detail::dayTradeFilter(const QDate &date, const QString &exchange,
                                                                    const QString &billType, const QString &client,
                                                                    const QStringList &crossSymbols)
{
    DayTradeFilter f;
    f.condition = billType.isEmpty() ? QStringLiteral("(INSTRUMENT_TYPE LIKE 'FUT%' OR INSTRUMENT_TYPE LIKE 'OPT%')")
                                     : billTypeCondition(billType);
    f.cross = QStringLiteral("0");
    if (!crossSymbols.isEmpty()) {
        QStringList marks;
        for (const QString &s : crossSymbols) {
            marks.append(QStringLiteral("?"));
            f.binds.append(s);
        }
        f.cross = QStringLiteral("CASE WHEN REF_PRICE IS NULL AND SYMBOL IN (%1) THEN 1 ELSE 0 END").arg(marks.join(QLatin1Char(',')));
    }
    f.binds << date << exchange;
    if (!client.isEmpty()) {
        f.condition += QStringLiteral(" AND CLIENTCODE = ?");
        f.binds.append(client);
    }
    return f;
}

// The groups summed by the engine itself: the way for rows whose numbers the
// one-pass read cannot hold exactly.
QMap<QString, ClientGroups> billcalc_detail::TradeGroupsSummedBySql(db::Database &db, const QDate &date, const QString &exchange,
                                              const QString &billType, const QString &client, bool markTrnxSymbols,
                                              const QStringList &crossSymbols)
{
    const QString trnx = markTrnxSymbols
                             ? QStringLiteral("CASE WHEN SYMBOL IN (SELECT SYMBOL FROM {TRNX_SYMB} WHERE SYMBOL IS NOT NULL) THEN 1 ELSE 0 END")
                             : QStringLiteral("CASE WHEN 1 = 0 THEN 1 ELSE 0 END");
    const QString keys =
        QStringLiteral("CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COALESCE(STRIKEPRICE, 0), OPTIONTYPE, SECURITYNAME, "
                       "COALESCE(MULTIPLIER, 1), COALESCE(TRADESTATUS, ' '), COALESCE(EXCH_NEW, ' '), "
                       "CASE WHEN APFLAG = 'P' THEN 1 ELSE 0 END, CASE WHEN TRADEPRICE = 0 THEN 1 ELSE 0 END, %1, "
                       "BRCODE, CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, CTCLID, REMARK, "
                       "CASE WHEN TRN_QTY < 0 THEN -1 WHEN TRN_QTY = 0 THEN 0 ELSE 1 END")
            .arg(trnx);
    const tradegroup_detail::DayTradeFilter f = tradegroup_detail::dayTradeFilter(date, exchange, billType, client, crossSymbols);
    const QString &condition = f.condition, &cross = f.cross;
    const QVariantList &binds = f.binds;
    // The rupee price at four places; a price that has no more places is
    // taken as it stands, which spares the rounding of most rows.
    auto rupee = [](const char *price) {
        return QStringLiteral("CASE WHEN REF_PRICE IS NULL AND CAST(%1 * 10000 AS INTEGER) = %1 * 10000 THEN %1 "
                              "ELSE ROUND(%1 * COALESCE(REF_PRICE, 1), 4) END")
            .arg(QLatin1String(price));
    };
    const QString sql =
        QStringLiteral("SELECT %1, SUM(ABS(TRN_QTY)), "
                       "SUM(ABS(TRN_QTY) * %3 * COALESCE(MULTIPLIER, 1)), "
                       "SUM(ABS(TRN_QTY) * %4 * COALESCE(MULTIPLIER, 1)), "
                       "SUM(TRN_QTY), SUM(UNIT), SUM(COALESCE(TRN_BROK, 0)), SUM(TRADEPRICE * TRN_QTY), "
                       "SUM(NETPRICE * TRN_QTY), COUNT(*), SUM(CASE WHEN UNIT IS NULL THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN UNIT IS NULL THEN TRN_QTY ELSE 0 END), SUM(%5) "
                       "FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IS NOT NULL AND %2 "
                       "GROUP BY %1")
            .arg(keys, condition, rupee("TRADEPRICE"), rupee("NETPRICE"), cross);
    QMap<QString, ClientGroups> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        // Built in place: a group is large and costly to copy.
        const QString client = q.text(0);
        ClientGroups &list = out[client];
        // Room for a client's usual groups at once: a group is large, and
        // growing the list a step at a time moves them again and again.
        if (list.capacity() == 0)
            list.reserve(16);
        TradeGroup &g = list.emplaceBack();
        g.client = client;
        g.instrument = q.text(1);
        g.symbol = q.text(2);
        g.expiry = q.date(3);
        g.strike = q.decimal(4);
        g.optionType = q.text(5);
        g.securityName = q.text(6);
        g.multiplier = q.decimal(7);
        g.status = q.text(8).trimmed();
        g.exchNew = q.text(9).trimmed();
        g.passive = q.integer(10) == 1;
        g.priceZero = q.integer(11) == 1;
        g.trnxSymbol = q.integer(12) == 1;
        g.brcode = q.text(13);
        g.clientState = q.text(14);
        g.dealingState = q.text(15);
        g.userId = q.text(16);
        g.orgClientId = q.text(17);
        g.bookType = q.text(18);
        g.bookTypeName = q.text(19);
        g.ctclId = q.text(20);
        g.remark = q.text(21);
        g.side = int(q.integer(22));
        g.absQty = q.decimal(23);
        g.turnover = q.decimal(24);
        g.netTurnover = q.decimal(25);
        g.qty = q.decimal(26);
        g.units = q.decimal(27);
        g.brokerage = q.decimal(28);
        g.priceQty = q.decimal(29);
        g.netPriceQty = q.decimal(30);
        g.rows = q.integer(31);
        g.rowsWithoutUnit = q.integer(32);
        g.qtyWithoutUnit = q.decimal(33);
        g.rowsWithoutRate = q.integer(34);
        g.strikeText = g.strike.toString();
        g.multiplierText = g.multiplier.toString();
    }
    return out;
}

QMap<QString, ClientGroups> LoadTradeGroups(db::Database &db, const QDate &date, const QString &exchange,
                                            const QString &billType, const QString &client, bool markTrnxSymbols,
                                            const QStringList &crossSymbols)
{
    QMap<QString, ClientGroups> groups;
    bool marked = false;
    if (passed([&] {
            groups = tradegroup_detail::groupsSummedInOnePass(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols,
                                                              nullptr, marked);
        }))
        return groups;
    return billcalc_detail::TradeGroupsSummedBySql(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols);
}

QMap<QString, ClientGroups> LoadAndMarkTradeGroups(db::Database &db, const QDate &date, const QString &exchange,
                                                   const QString &billType, const QString &client, bool markTrnxSymbols,
                                                   const QStringList &crossSymbols, const QString &marking,
                                                   RowsBesideGroups *beside)
{
    // Told only by a pass that read every row; a selective run's reads not.
    RowsBesideGroups found;
    RowsBesideGroups *besideRead = beside && client.isEmpty() ? &found : nullptr;
    if (beside)
        *beside = {};
    // The read and the marking take the day's rows where they lie, found once:
    // nothing is written between them.
    const db::Dialect::StoredStretch stretch = tradegroup_detail::dayStretch(db, date, exchange, client);
    QMap<QString, ClientGroups> groups;
    bool marked = false;
    // An engine that returns a change's rows only once it has made the whole
    // change reads the rows, then marks them; the groups are made of the sums
    // on a second thread meanwhile.
    if (!db.dialect().streamsReturnedRows()) {
        std::vector<tradegroup_detail::Sums> sums;
        const bool summed = passed([&] {
            sums = tradegroup_detail::sumsInOnePass(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols, nullptr,
                                                    marked, &stretch, besideRead);
        });
        // The read took every row, whether its groups are made or not.
        if (summed && besideRead)
            *beside = std::move(found);
        // The sums and the groups outlive the second thread (`making` goes
        // first, waiting for it); the engine's null order is its own copy.
        core::Beside making;
        if (summed)
            making.start([&groups, &sums, nullsFirst = db.dialect().nullsSortFirst()] {
                groups = tradegroup_detail::tradeGroupsOf(sums, nullsFirst);
            });
        markDay(db, date, exchange, client, marking, stretch);
        if (summed && passed([&] { making.wait(); }))
            return groups;
        return billcalc_detail::TradeGroupsSummedBySql(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols);
    }
    if (passed([&] {
            groups = tradegroup_detail::groupsSummedInOnePass(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols,
                                                              &marking, marked, &stretch, besideRead);
        })) {
        if (besideRead)
            *beside = std::move(found);
        return groups;
    }
    // Given up before the marking ran: the rows are marked now, then summed
    // by the engine as they stand.
    if (!marked)
        markDay(db, date, exchange, client, marking, stretch);
    return billcalc_detail::TradeGroupsSummedBySql(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols);
}

QHash<QString, ClientMaster> LoadClientMasters(db::Database &db, const QString &exchange, const QStringList &clients)
{
    QString sql = QStringLiteral(
        "SELECT m.PAR_CODE, m.PAR_NAME, m.BRANCHIND, m.STATECODE, m.GSTSTATECODE, m.GSTREGNO, m.TOT_APPLIED, "
        "f.PARTY_CD, f.TRANSACTIONFEEAPPLIED, f.STAMPDUTYAPPLIED, f.TAX1APPLIED, f.TAX2APPLIED, f.TAX3APPLIED, "
        "f.TAX4APPLIED, f.STAXTURNFLAG, f.STAXSTAMPFLAG, f.STAXTAX1APPLIED, f.STAXTAX2APPLIED, f.STAXTAX3APPLIED, "
        "f.STAXMETHOD, f.BROKERAGEMETHOD, f.GST "
        "FROM {CUPARTYMST} m LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = m.PAR_CODE AND f.EXCHANGE = ?");
    QVariantList binds{exchange};
    if (!clients.isEmpty() && clients.size() <= 500) {
        QStringList marks;
        for (const QString &c : clients) {
            marks.append(QStringLiteral("?"));
            binds.append(c);
        }
        sql += QStringLiteral(" WHERE m.PAR_CODE IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    QHash<QString, ClientMaster> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        ClientMaster c;
        c.code = q.text(0);
        c.name = q.text(1);
        c.branch = q.text(2);
        c.stateCode = q.text(3);
        c.gstState = q.text(4);
        c.gstRegNo = q.text(5);
        c.totApplied = upper(q.text(6)) == QLatin1String("Y");
        c.hasFixes = !q.isNull(7);
        c.trxn = chargeSwitch(q.text(8));
        c.stamp = chargeSwitch(q.text(9));
        c.tax1 = chargeSwitch(q.text(10));
        c.tax2 = chargeSwitch(q.text(11));
        c.tax3 = chargeSwitch(q.text(12));
        c.tax4 = chargeSwitch(q.text(13));
        c.staxTurn = chargeSwitch(q.text(14));
        c.staxStamp = chargeSwitch(q.text(15));
        c.staxTax1 = chargeSwitch(q.text(16));
        c.staxTax2 = chargeSwitch(q.text(17));
        c.staxTax3 = chargeSwitch(q.text(18));
        c.staxMethod = q.text(19);
        c.brokerageMethod = q.text(20);
        c.gst = upper(q.text(21)) != QLatin1String("N");
        out.insert(c.code, c);
    }
    return out;
}

ExchangeSwitches ExchangeSwitches::load(db::Database &db, const QString &exchange)
{
    db::Query q = db.query(QStringLiteral(
                               "SELECT ACTIVE_FLAG, TURNTAXONEXPIRY, TAX1ONCL, TAX2ONCL, TAX3ONEXP, STAMPONEXPIRY, STAMPONCL, "
                               "STAMPROUND, MAX_STAMP_COMB_BILL, STAXTURN_ACTIVATE, STAMPDUTYCONTROL, NSETAXCD, TAX1CONTROL, "
                               "TAX2CONTROL, TAX3CONTROL, TAX4CONTROL, DEF_STCODE, SBCCONTROLCODE, KKCCONTROLCODE, SBCAPPDATE, "
                               "KKCAPPDATE FROM {CUPARA} WHERE EXCHANGE = ?"),
                           {exchange});
    if (!q.next())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("No parameters (CUPARA) for exchange %1").arg(exchange));
    ExchangeSwitches s;
    s.exchange = exchange;
    s.activeFlag = upper(q.text(0)) == QLatin1String("Y");
    s.turnTaxOnExpiry = flagOn(q.text(1), true);
    s.tax1OnCl = flagOn(q.text(2), true);
    s.tax2OnCl = flagOn(q.text(3), true);
    s.tax3OnExp = flagOn(q.text(4), true);
    s.stampOnExpiry = flagOn(q.text(5), true);
    s.stampOnCl = flagOn(q.text(6), true);
    s.stampRound = flagOn(q.text(7), true);
    s.maxStampCombBill = upper(q.text(8)) == QLatin1String("Y");
    s.staxTurnActivate = upper(q.text(9)) == QLatin1String("Y");
    s.stampControl = q.text(10);
    s.nseTaxCd = q.text(11);
    s.tax1Control = q.text(12);
    s.tax2Control = q.text(13);
    s.tax3Control = q.text(14);
    s.tax4Control = q.text(15);
    s.defStCode = q.text(16);
    s.sbcCode = q.text(17);
    s.kkcCode = q.text(18);
    s.sbcFrom = q.date(19);
    s.kkcFrom = q.date(20);
    return s;
}

const Decimal &ChargeDay::staxPer() const
{
    if (!m_staxError.isEmpty())
        throw db::DbError(db::DbError::Kind::Other, m_staxError);
    return m_staxPer;
}

ChargeDay ChargeDay::load(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                          const CompanySettings &company)
{
    ChargeDay d;
    d.date = date;
    d.exchange = exchange;
    d.billType = billType;
    d.company = company;
    d.ex = ExchangeSwitches::load(db, exchange);
    d.rates = TaxMasterDay::load(db, date);
    if (const auto per = StaxPerIfDated(db, date, exchange))
        d.setStaxPer(*per);
    else
        d.m_staxError = StaxUndatedText(exchange);
    d.staxStampPer = StaxMasterPer(db, exchange, d.ex.stampControl, date);
    d.staxTrxnPer = StaxMasterPer(db, exchange, d.ex.nseTaxCd, date);
    d.staxTax1Per = StaxMasterPer(db, exchange, d.ex.tax1Control, date);
    d.staxTax2Per = StaxMasterPer(db, exchange, d.ex.tax2Control, date);
    d.staxTax3Per = StaxMasterPer(db, exchange, d.ex.tax3Control, date);
    d.trnxSymbFlag = SetTrnxSymbFlag(date, company);
    d.staxOnTurnover = d.ex.staxTurnActivate;
    d.gst = GstRates::load(db, date, exchange);
    auto cess = [&](const QString &code, const QDate &from) {
        if (code.isEmpty() || !from.isValid() || date < from)
            return Decimal();
        return CessTypePer(db, code, date, exchange);
    };
    d.sbcPer = cess(d.ex.sbcCode, d.ex.sbcFrom);
    d.kkcPer = cess(d.ex.kkcCode, d.ex.kkcFrom);
    return d;
}

QHash<QString, EarlierBills> LoadEarlierBills(db::Database &db, const QDate &date, const QString &exchange,
                                              const QString &billType, const QString &client)
{
    QString sql = QStringLiteral("SELECT CLIENTID, BILLTYPE, BILLNO, STAMP, CONTROL_STAMP, TAX3, TOT FROM {CUBILL} "
                                 "WHERE BDATE = ? AND EXCHANGE = ?");
    QVariantList binds{date, exchange};
    if (!billType.isEmpty()) {
        sql += QStringLiteral(" AND BILLNO NOT LIKE ?");
        binds.append(QString(billType + QLatin1Char('%')));
    }
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTID = ?");
        binds.append(client);
    }
    QHash<QString, EarlierBills> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        EarlierBills &e = out[q.text(0)];
        QString type = q.text(1);
        if (type.isEmpty())
            type = q.text(2).section(QLatin1Char('/'), 0, 0);
        e.stampByType[type] += (q.decimal(3) + q.decimal(4)).abs();
        e.tax3 += q.decimal(5).abs();
        e.tot += q.decimal(6);
        e.stampSum += q.decimal(3) + q.decimal(4);
        e.tax3Sum += q.decimal(5);
    }
    return out;
}

} // namespace kovra::charges
