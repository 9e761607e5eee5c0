#pragma once

#include "charges/BillTypes.h"
#include "charges/TaxMasters.h"
#include "core/Decimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The day's trade rows of one client summed per contract, status, side and
// the few other things a charge or a posting tells apart. Every charge of a
// bill is worked out from these sums, whether one client is billed or all.
struct TradeGroup {
    QString client, instrument, symbol, optionType, securityName, status, exchNew;
    QString brcode, clientState, dealingState, userId, orgClientId, bookType, bookTypeName, ctclId, remark;
    QDate expiry;
    Decimal strike, multiplier;
    bool passive = false;      // APFLAG "P"
    bool priceZero = false;    // TRADEPRICE 0
    bool trnxSymbol = false;   // symbol listed in TRNX_SYMB
    int side = 1;              // +1 buys, -1 sells, 0 rows of no quantity
    Decimal absQty;            // sum of |TRN_QTY|
    Decimal turnover;          // sum of |TRN_QTY| x rupee price x MULTIPLIER
    Decimal netTurnover;       // the same at the net price
    Decimal qty;               // sum of TRN_QTY
    Decimal units;             // sum of UNIT
    Decimal brokerage;         // sum of TRN_BROK
    Decimal priceQty, netPriceQty; // sum of TRADEPRICE x TRN_QTY and NETPRICE x TRN_QTY
    qint64 rows = 0;
    qint64 rowsWithoutUnit = 0;    // rows whose lot count is empty
    Decimal qtyWithoutUnit;        // their quantity
    qint64 rowsWithoutRate = 0;    // cross-currency rows without their reference rate
    QString strikeText, multiplierText; // the two numbers as keys

    // The contract of a bill's detail rows: instrument, symbol, expiry, multiplier.
    QString contractKey() const;

    bool isOption() const { return instrument.startsWith(QLatin1String("OPT")); }
    bool isInterestFuture() const { return instrument.startsWith(QLatin1String("FUTIR")); }
    bool isPosition() const { return status == QLatin1String("BF") || status == QLatin1String("CF"); }
    bool isExercise() const { return status == QLatin1String("EX") || status == QLatin1String("AS"); }
    // Signed money of the rows: buys negative, sells positive (the client's side).
    Decimal amount() const { return side > 0 ? -turnover : turnover; }
    Decimal strikeTurnover() const { return absQty * strike * multiplier; }
    // The execution exchange, "NSE" when empty.
    QString executedOn() const { return exchNew.isEmpty() ? QStringLiteral("NSE") : exchNew; }
};

// What the day's rows that a bill's groups do not hold (the other kinds' rows,
// and its own rows without a client) lack: the contracts (SECURITYNAME) of
// those without a lot count, and the cross-currency symbols of those without
// a reference rate. `read` is false where the load could not tell.
struct RowsBesideGroups {
    bool read = false;
    QSet<QString> contractsWithoutUnit;
    QSet<QString> symbolsWithoutRate;
};

} // namespace kovra::charges

// A group holds no pointer into itself: a list grows by moving its bytes.
Q_DECLARE_TYPEINFO(kovra::charges::TradeGroup, Q_RELOCATABLE_TYPE);

namespace kovra::charges {

using ClientGroups = QList<TradeGroup>;

// The trade groups of a day and exchange by client (sorted by client code):
// the rows of the bill type (every futures and option row when `billType` is
// empty), of one client when `client` is given. With `crossSymbols` the
// groups also count their rows of those symbols that lack a reference rate.
QMap<QString, ClientGroups> LoadTradeGroups(db::Database &db, const QDate &date, const QString &exchange,
                                            const QString &billType, const QString &client, bool markTrnxSymbols,
                                            const QStringList &crossSymbols = {});
// The same groups, with the day's rows marked posted in the same pass: every
// row of the day and exchange (of `client` when given) that `marking` (a
// condition on a CUTRNMAST row) selects and that is not yet marked gets
// POSTINGFLAG 'Y' as it is read, whether or not the bill type reads it.
// Where the engine returns a change's rows only once it has made the whole
// change (Dialect::streamsReturnedRows), the rows are read, then marked.
// With `beside`, for a day of every client, the same pass tells what the
// day's rows beside the groups lack.
QMap<QString, ClientGroups> LoadAndMarkTradeGroups(db::Database &db, const QDate &date, const QString &exchange,
                                                   const QString &billType, const QString &client, bool markTrnxSymbols,
                                                   const QStringList &crossSymbols, const QString &marking,
                                                   RowsBesideGroups *beside = nullptr);
struct ClientMaster;

namespace billcalc_detail {
// The bill amount (GROSSAMT) and the brokerage with its turnover, of every
// option instrument or of currency options only.
Decimal billAmount(const ClientGroups &groups, bool currencyOptionsOnly);
Decimal billBrokerage(const ClientMaster &c, const ClientGroups &groups, bool currencyOptionsOnly, Decimal *turnover);
// The same groups summed and ordered by the engine's own GROUP BY.
QMap<QString, ClientGroups> TradeGroupsSummedBySql(db::Database &db, const QDate &date, const QString &exchange,
                                                   const QString &billType, const QString &client, bool markTrnxSymbols,
                                                   const QStringList &crossSymbols = {});
}

// A client with its settings for the exchange.
struct ClientMaster {
    QString code, name, branch, stateCode, gstState, gstRegNo;
    bool totApplied = false;
    bool hasFixes = false;
    QString trxn, stamp, tax1, tax2, tax3, tax4;         // C, P or N
    QString staxTurn, staxStamp, staxTax1, staxTax2, staxTax3;
    QString staxMethod, brokerageMethod;
    bool gst = true;

    bool paying() const { return isPayingMethod(brokerageMethod); }
    bool ignoresBrokerage() const { return brokerageMethod.trimmed().compare(QLatin1String("Ignore"), Qt::CaseInsensitive) == 0; }
};
// Clients with a CUPARTYMST row (and their settings for the exchange when
// they have them); all clients when `clients` is empty.
QHash<QString, ClientMaster> LoadClientMasters(db::Database &db, const QString &exchange, const QStringList &clients = {});

// The exchange's switches and accounts (CUPARA).
struct ExchangeSwitches {
    QString exchange;
    bool activeFlag = false, turnTaxOnExpiry = true, tax1OnCl = true, tax2OnCl = true, tax3OnExp = true;
    bool stampOnExpiry = true, stampOnCl = true, stampRound = true, maxStampCombBill = false, staxTurnActivate = false;
    QString stampControl, nseTaxCd, tax1Control, tax2Control, tax3Control, tax4Control, defStCode;
    QString sbcCode, kkcCode;
    QDate sbcFrom, kkcFrom;
    // Throws DbError when the exchange has no parameter row.
    static ExchangeSwitches load(db::Database &db, const QString &exchange);
};

// Everything about one exchange, day and bill type that a calculator reads:
// switches, the tax master of the day and the service-tax, GST and cess rates.
struct ChargeDay {
    QDate date;
    QString exchange, billType;
    CompanySettings company;
    ExchangeSwitches ex;
    TaxMasterDay rates;
    Decimal staxStampPer, staxTrxnPer, staxTax1Per, staxTax2Per, staxTax3Per; // on each charge
    bool trnxSymbFlag = false;
    bool staxOnTurnover = false;                            // service tax on the transaction charge
    GstRates gst;
    Decimal sbcPer, kkcPer;

    bool optionBill() const { return isOptionBill(billType); }
    bool expiryBill() const { return isExpiryBill(billType); }
    // Service tax on brokerage (GetStaxPer). An exchange whose rate cannot be
    // chosen (no NEWSTAXDATE) fails only the calculators that read it: the
    // error is raised here, not by load.
    const Decimal &staxPer() const;
    void setStaxPer(const Decimal &per)
    {
        m_staxPer = per;
        m_staxError.clear();
    }
    static ChargeDay load(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                          const CompanySettings &company);

private:
    Decimal m_staxPer;
    QString m_staxError;
};

// An amount of a bill. Read from a stored bill it may have been empty, which
// reads as 0 but is not 0: it stays empty until a value is put in it, 0
// included, so that writing the bill back writes what a calculation made of
// it and leaves alone what it did not touch.
class BillAmount : public Decimal {
public:
    BillAmount() = default;
    explicit BillAmount(const Decimal &v) : Decimal(v) {}
    static BillAmount empty()
    {
        BillAmount a;
        a.m_empty = true;
        return a;
    }
    bool isEmpty() const { return m_empty; }

    BillAmount &operator=(const Decimal &v) { return put(v); }
    BillAmount &operator+=(const Decimal &v) { return put(*this + v); }
    BillAmount &operator-=(const Decimal &v) { return put(*this - v); }
    BillAmount &operator*=(const Decimal &v) { return put(*this * v); }
    BillAmount &operator/=(const Decimal &v) { return put(*this / v); }
    // Equal in value and in being empty: an empty amount differs from 0.
    bool sameAs(const BillAmount &o) const { return m_empty == o.m_empty && Decimal(*this) == Decimal(o); }

private:
    BillAmount &put(const Decimal &v)
    {
        Decimal::operator=(v);
        m_empty = false;
        return *this;
    }
    bool m_empty = false;
};

// One bill row of CUBILL. Amounts are exact; charges hold paise.
struct Bill {
    QDate bdate, billDate;
    QString client, billNo, exchange, billType;
    BillAmount grossAmt, brok, stax, nseTax, staxTurn, stamp, netAmt, staxStamp, tax1, tax2, staxTax1, staxTax2, tax3,
        staxTax3, turnover, tax4, controlTax4, controlStamp, controlTax1, controlTrnx, controlStaxTax4, sbc, kkc, cgst,
        sgst, igst, utt, totalChrg, tot;
    QString brcode, clientState, dealingState, dealingBrcode, utState, tax1Gst, tax2Gst, tax3Gst, tax4Gst, gstBillNo,
        gstRegNo;
    // What the TAX4 calculator left: whether TAX4 applies and which charges it contains.
    bool tax4Applied = false;
    QString sepTax4;

    // GROSSAMT less every charge, tax and cess of the bill.
    Decimal charges() const;
    void computeNet() { netAmt = grossAmt - charges(); }
    // True when the stamp, transaction charge or TAX1 was moved into TAX4.
    bool stampInTax4() const { return tax4Applied && sepTax4.size() > 0 && sepTax4.at(0) == QLatin1Char('1'); }
    bool trnxInTax4() const { return tax4Applied && sepTax4.size() > 1 && sepTax4.at(1) == QLatin1Char('1'); }
};

} // namespace kovra::charges

Q_DECLARE_TYPEINFO(kovra::charges::Bill, Q_RELOCATABLE_TYPE);

namespace kovra::charges {

// The stamp, TAX3 and top-up the client's other bills of the day already carry.
struct EarlierBills {
    QHash<QString, Decimal> stampByType;   // |STAMP + CONTROL_STAMP| per bill type
    Decimal tax3, tot;
    Decimal stampSum, tax3Sum;             // STAMP + CONTROL_STAMP and TAX3 summed with their signs
};
// The client's other bills of the trade date and exchange: those of other
// bill types than `billType`, or every bill of the day when it is empty (the
// caller has removed the bills it is about to make).
QHash<QString, EarlierBills> LoadEarlierBills(db::Database &db, const QDate &date, const QString &exchange,
                                              const QString &billType, const QString &client);

// --- the calculators: plain functions over the sums of one client ---
//
// These build a client's bill client by client. Amounts are charges to the
// paisa; the service taxes on the charges are returned unrounded, and the
// bill stores them to the paisa.

// -1 when the client is paid the charge (switch "P" or the paying brokerage
// method), 0 when the switch is "N", else +1.
int chargeSign(const QString &chargeSwitch, const ClientMaster &c);
// Service tax on a charge at `percent`, to the paisa: 0 when the switch is
// "N"; it takes the charge's sign (the steps that replace a charge of the
// stored bills bring its tax up to date so).
Decimal serviceTax(const Decimal &charge, const Decimal &percent, const QString &staxSwitch);

// Bill amount, brokerage and turnover count the currency options of an
// option bill only; the charges count every option instrument.
Decimal CalcBillAmount(const ClientGroups &groups);
// Brokerage of the bill (the client's method applied per contract) and its turnover.
Decimal CalcBrokTurnover(const ClientMaster &c, const ClientGroups &groups, Decimal *turnover);
Decimal CalcTrxnTax(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups);
Decimal CalcTax1(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups);
Decimal CalcTax2(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups);
Decimal CalcTax3(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier);
Decimal CalcTax4(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, bool *applied, QString *sepTax4);
Decimal CalcStampDuty(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier);

// Service tax on brokerage, to the paisa: the method "Charge" or "Pay",
// written so; the brokerage of the trades with their own sign.
Decimal CalcStaxOnBrok(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups);
// Service tax on the transaction charge, on the stamp and on TAX2: on the
// charge as the bill has it, with its sign.
Decimal CalcStaxOnTrxnTax(const ChargeDay &day, const ClientMaster &c, const Decimal &trxnTax);
Decimal CalcStaxOnStamp(const ChargeDay &day, const ClientMaster &c, const Decimal &stamp);
Decimal CalcStaxOnTax2(const ChargeDay &day, const ClientMaster &c, const Decimal &tax2);
// Service tax on TAX1 and on TAX3: on the charge the rates give, whatever
// the charge's own switch; the tax switch "P" pays it back.
Decimal CalcStaxOnTax1(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups);
Decimal CalcStaxOnTax3(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier);

// The cap of the client's stamp rate on a stamp of the bill (a positive
// amount) as the bills built client by client take it: per bill, or one cap
// for the client's bills of the day taken in the order of their types,
// never below 0.
Decimal CapStamp(const ChargeDay &day, const ClientMaster &c, const Decimal &amount, const EarlierBills &earlier);
// The cap as the bills of all clients at once take it: the cap, taken level
// by level, less the stamp the client's bills of the day already carry,
// whatever their type (`earlier` holds every bill of the day); a bill after
// bills over the cap carries the negative difference. A cap of 0 is none.
Decimal CapStampOfTheDay(const ChargeDay &day, const ClientMaster &c, const Decimal &amount, const EarlierBills &earlier);

// A client's bill of the day before any amount: its dates, client, exchange,
// type and number.
Bill billHeading(const ChargeDay &day, const ClientMaster &c, const QDate &postingDate);

// The whole bill of one client: every calculator, then the split of a TAX4
// that contains other charges into the control columns.
Bill BuildBill(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier,
               const QDate &postingDate);
// Moves the charges TAX4 contains into the control columns and spreads TAX4
// over them and the company's own part.
void SplitTax4(Bill &b, const Decimal &staxPer);

// The bill of one client as the computation of all clients at once works it
// out from the day's sums: its rates taken level by level, its caps over the
// day's bills, its signs for the paying method. `groups` may be empty: a
// client with only other bills of the day gets its bill of zeros.
Bill BuildSetBill(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier,
                  const QDate &postingDate);

// SBC and KKC cess on the bill's service taxes, in proportion to their rates.
void ApplyCess(const ChargeDay &day, Bill &b);

} // namespace kovra::charges
