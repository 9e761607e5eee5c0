// Internal to the custodial run: the charge rows and what they are made
// from. The day's trades summed exactly per contract, side and kind, each
// charge row priced once (slab, service tax or GST, statutory charges) and
// in the order of its key's text, so that a run writes the same rows for
// the same day every time.
#pragma once

#include "billing/CustodialReads.h"
#include "brokerage/SameDayBrokerage.h"
#include "charges/TaxMasters.h"
#include "db/RowReader.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kovra::billing::custodial {

// A client's contract, option type and strike, as the day read holds them.
using ContractKey = brokerage::SameDayDayRead::Key;

struct ChargeRow {
    int key = -1;   // the day read's key of its client, contract, option type and strike
    const ContractKey *id = nullptr;   // and what that key stands for
    const Client *of = nullptr;        // its client's settings
    int sign = 0;   // 1: a buy, -1: a sale, 0: no side (brokerage taken from the trades)
    bool futures = false;   // its contract is of futures
    Decimal quantity, rate, amount, brok, stax, sbc, kkc, staxTrxn, turnover, turnoverSp;
    std::optional<Decimal> turnoverBse;
    Decimal transaction, stamp, sebi;
    GstParts gst, trxnGst, sebiGst;
    QString gstBillNo;
    std::optional<qint64> gstNo;
    bool billCopied = false;
    const QString &client() const { return id->client; }
    const QString &contract() const { return id->contract; }
    // "BUY", "SELL" or empty.
    QString side() const { return sign > 0 ? QStringLiteral("BUY") : sign < 0 ? QStringLiteral("SELL") : QString(); }
    // The service tax is charged on top of the brokerage (brokerage taken from
    // the trades, or the ZEMA setting), not carved out of the amount.
    bool taxOnTop = false;
    // What the row's DEBIT holds: the service tax only when the amount contains it.
    Decimal debit() const
    {
        const Decimal charges = brok + gst.total() + transaction + trxnGst.total() + stamp + sebi + sebiGst.total();
        return taxOnTop ? charges : charges + stax + sbc + kkc;
    }
};

struct TradeGroup {
    int key = 0;   // the day read's key of its client, contract, option type and strike
    const ContractKey *id = nullptr;   // and what that key stands for
    const QString *instrument = nullptr;
    const QString &client() const { return id->client; }
    const QString &contract() const { return id->contract; }
    bool sameDay = false;
    bool bse = false;   // executed on BSE
    int sign = 1;
    Decimal value, multiplier, quantity, rows, brokRound, trnBrok;   // value: sum of |quantity| x price
};

// The day's trades summed per contract, instrument, same-day flag, side,
// multiplier and exchange of execution. The sums the charge rows take from
// them (quantity and quantity x price) are exact, so trades at different
// prices share a group. The trades come from the pairing's read of the day:
// each row's price and brokerage as read, its flag and quantity as the
// pairing left them, and the rows the pairing added. Only what the run's
// kind of brokerage takes is read: the multiplier where brokerage is taken
// from the trades or the variant prices on it, the exchange of execution for
// the variant, the trades' brokerage where it is taken from them (groups
// that differ in nothing else would add up to the same charge rows).
class DayTrades {
public:
    explicit DayTrades(const CustodialRequest &r) : m_multiplier(r.plumarNew || !r.system), m_bse(r.plumarNew), m_own(!r.system) {}

    // What the groups take of each row, besides the pairing's own columns.
    QString columns() const
    {
        QString out = QStringLiteral("TRADEPRICE");
        if (m_multiplier)
            out += QStringLiteral(", COALESCE(MULTIPLIER, 1)");
        if (m_bse)
            out += QStringLiteral(", CASE WHEN EXCH_NEW = 'BSE' THEN 1 ELSE 0 END");
        if (m_own)
            out += QStringLiteral(", BROKROUND, TRN_BROK");
        return out;
    }

    // One row of the read: the pairing's columns first (client, contract,
    // option type, strike, instrument), then ours from `c`.
    // `place`: the row's place in the read, the next one.
    void add(const db::RowReader &q, int c, int place)
    {
        Q_ASSERT(size_t(place) == m_price.size());
        m_kindOfRow.push_back(-1);
        m_price.push_back(q.decimal(c++).value_or(Decimal()));
        if (m_multiplier)
            m_multiplierOf.push_back(q.decimal(c++));
        if (m_bse)
            m_bseOf.push_back(q.integer(c++) == 1);
        if (m_own) {
            m_brokRound.push_back(q.decimal(c).value_or(Decimal()));
            m_trnBrok.push_back(q.decimal(c + 1).value_or(Decimal()));
        }
    }

    // `day`: the read that gave the rows.
    QList<TradeGroup> groups(const brokerage::SameDayDayRead &day, const brokerage::SameDayDayRows &paired);

private:
    // The kind of each row not yet given one: its read's key and
    // instrument, multiplier and exchange of execution.
    void kinds(const brokerage::SameDayDayRead &day);

    struct Kind {
        int instrument = 0;
        std::optional<Decimal> multiplier;
        bool bse = false;
    };
    bool m_multiplier, m_bse, m_own;
    std::vector<std::vector<int>> m_byKey;   // kinds by the read's key
    struct First {
        int instrument = -1, kind = -1;
    };
    std::vector<First> m_first;   // the first kind of each key
    std::vector<Kind> m_kindOf;
    std::vector<TradeGroup> m_kinds;
    std::vector<int> m_keyOfKind;   // the read's key of each kind
    // Each row read, by its place: its kind in m_kinds (the group but for
    // its flag and side; -1 until given one) and what it adds to the sums.
    std::vector<int> m_kindOfRow;
    std::vector<Decimal> m_price, m_brokRound, m_trnBrok;
    std::vector<std::optional<Decimal>> m_multiplierOf;
    std::vector<char> m_bseOf;
};

QString contractKey(const ContractKey &k);

// What each charge row bears once priced: under GST the charges of the tax
// master and GST on them and on the brokerage (GST replaces service tax: a
// row under GST carries none); else the service tax cess parts carved out of
// the tax, the tax taken to the paisa first, as the charge row keeps it.
class TaxStage {
public:
    // Reads what the rows take: the tax master of the day, under GST.
    TaxStage(db::Database &db, const CustodialRequest &r, const Rates &rates) : m_r(r), m_rates(rates), m_gst(rates.gst.any())
    {
        if (m_gst)
            m_master.emplace(charges::TaxMasterDay::load(db, m_r.tradeDate));
    }

    void apply(ChargeRow &row)
    {
        if (m_gst)
            applyGst(row);
        else
            carveCess(row);
    }

private:
    void carveCess(ChargeRow &row) const;

    // The master rows a row may take: of a tax type and exchange.
    enum Charge { Trxn, TrxnNse, TrxnBse, Stamp, Sebi, kCharges };
    struct Found {
        const charges::TaxRateRow *slab = nullptr;
        bool onTurnover = true;   // the charge is on the turnover, else on the second basis
        Decimal futures, option;  // its rates, in percent
    };

    Decimal charge(Charge which, bool on, const Client &c, bool futures, const Decimal &turnover, const Decimal &second);

    void applyGst(ChargeRow &row);

    const CustodialRequest &m_r;
    const Rates &m_rates;
    const bool m_gst;
    std::optional<charges::TaxMasterDay> m_master;
    const Client *m_found = nullptr;
    std::array<std::optional<Found>, kCharges> m_slabs;
};

// Brokerage from the client's slabs: one row per contract, side and slab,
// each through the tax stage as it is made.
QList<ChargeRow> slabRows(const CustodialRequest &r, const QList<TradeGroup> &trades, const QMap<QString, Client> &clients,
                          const QHash<QString, Slab> &slabs, const Lots &lots, const Rates &rates, TaxStage &tax);

// Brokerage the trades carry: one row per contract, both sides together.
QList<ChargeRow> ownBrokerageRows(const QList<TradeGroup> &trades, const QMap<QString, Client> &clients, const ExchangeParams &ex);

} // namespace kovra::billing::custodial
