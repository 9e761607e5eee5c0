// Internal to the custodial run: what it reads before it changes anything
// (the exchange's parameters, the day's clients, the slabs, the lots, the
// rates), read only, and refused whole where the day cannot be charged.
#pragma once

#include "billing/CustodialRun.h"
#include "charges/TaxMasters.h"
#include "core/Decimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::billing::custodial {

struct ExchangeParams {
    QString brokAccount, staxAccount, sbcAccount, kkcAccount, stampAccount, trxnAccount, sebiAccount, defaultState;
    QDate yearFrom, yearTo;
    Decimal staxPer;   // the exchange's current service tax, for brokerage taken from the trades
};

struct Client {
    QString code, name, gstReg, branch, stateCode;
    QString clientState, dealingState;
    bool unionTerritory = false;
    bool sameState = true;   // its state is the dealing state
    int places = 4;
    bool placesSet = false;
    bool round = false;
    bool inclusive = false;
    bool feeOn = false, stampOn = false;                       // the client's charge switches of the exchange
    bool trxnSwitch = false, stampSwitch = false, sebiSwitch = false;   // its custodial charge switches
};

// The client of a code, without a copy of it; a code not read gives a client of no settings.
inline const Client &clientOf(const QMap<QString, Client> &clients, const QString &code)
{
    static const Client none;
    const auto it = clients.constFind(code);
    return it == clients.cend() ? none : *it;
}

// The client of the rows, found again only when the code changes: the rows
// come client by client.
class ClientOfRows {
public:
    explicit ClientOfRows(const QMap<QString, Client> &clients) : m_clients(clients) {}
    const Client &operator()(const QString &code)
    {
        if (!m_client || code != m_code) {
            m_client = &clientOf(m_clients, code);
            m_code = code;
        }
        return *m_client;
    }

private:
    const QMap<QString, Client> &m_clients;
    QString m_code;
    const Client *m_client = nullptr;
};

struct Slab {
    qint64 id = 0;
    bool unit = false;   // on the "Unit" basis, else on "Value"
    Decimal buyPercent, sellPercent, perLot;
};

inline QString slabKey(const QString &client, const QString &type, const QString &instrument)
{
    return client + QLatin1Char('|') + type + QLatin1Char('|') + instrument;
}

struct Rates {
    Decimal combined, sbc, kkc;   // fractions
    charges::GstRates gst;
    Decimal trxnRate, sebiRate, stampRate;   // fractions of the traded value, where no GST stage prices the charges
};

ExchangeParams readExchange(db::Database &db, const QString &exchange);
// The clients of the day's custodial trades (brought and carried forward
// rows aside), given with the instruments each trades, as their master rows
// give them. Codes missing from the client master are refused.
QMap<QString, Client> readClients(db::Database &db, const CustodialRequest &r, const ExchangeParams &ex,
                                  const QList<QPair<QString, QString>> &instruments);

// The slabs valid on the trade date, one per client, kind and instrument:
// the latest period, then the row entered last.
QHash<QString, Slab> readSlabs(db::Database &db, const CustodialRequest &r);

// The one slab that prices a trade: for same-day quantity the client's
// same-day slab of the instrument, else its all-type one; for the rest (and
// same-day quantity without a same-day slab) its normal slab of the
// instrument, else the all-type one.
const Slab *slabFor(const QHash<QString, Slab> &slabs, const QString &client, const QString &instrument, bool sameDay, bool &sameDaySlab);
void requireSlabs(const CustodialRequest &r, const QHash<QString, Slab> &slabs, const QList<QPair<QString, QString>> &instruments);

// The market lot of each contract of the exchange, where a slab of the
// day prices by lots (else none is read): the first row of a name, none
// where it has no lot.
using Lots = QHash<QString, std::optional<Decimal>>;
Lots readLots(db::Database &db, const CustodialRequest &r, const QHash<QString, Slab> &slabs);

// The day's tax and charge rates, as fractions; a setting that is no rate
// refuses the run.
Rates readRates(db::Database &db, const CustodialRequest &r);

} // namespace kovra::billing::custodial
