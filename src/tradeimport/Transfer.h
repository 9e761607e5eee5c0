#pragma once

#include "db/Database.h"
#include "tradeimport/ImportTypes.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::tradeimport {

// What a transfer moves: the legs of one slice of the import legs (the
// waiting ones), the firm's codes and the trade date and exchange.
struct TransferArgs {
    QString sliceExchange;  // the slice of IMPORTLEGS
    QDate sliceDate;
    QString brokerCode;     // the account of the contra rows without a reverse code
    QString memberId;       // the firm's trading member id
    QDate tradeDate;
    QString exchange;
    std::function<void(const QString &)> caption; // the progress label
    bool listClients = false; // tell the clients of the client rows (to price them)
    // Price the client rows as they are booked (the engine's import pricing),
    // and tell which other rows of the booked clients are still to be priced.
    bool priceBooked = false;
};

struct TransferResult {
    qint64 clientRows = 0;
    qint64 contraRows = 0;
    qint64 custodianRows = 0;
    qint64 custodianContraRows = 0;
    qint64 setAside = 0; // legs that met neither the own nor the custodian rule
    qint64 ignored = 0;  // legs of ignored terminal user ids
    QList<QPair<QString, QString>> bookedClients; // client and exchange of the client rows
    // With priceBooked: the client rows were priced as they were booked; the
    // serials of those rows, and whether other rows of the booked clients on
    // the date may need pricing (an earlier import's, or a contra row booked
    // under a booked client's code).
    bool priced = false;
    QList<QPair<qint64, qint64>> pricedSerials;
    bool othersToPrice = true;
    QStringList notes;

    qint64 booked() const { return clientRows + contraRows + custodianRows + custodianContraRows; }
};

// A run that stages its legs in a work table writes them to the day's legs
// once, at its end (see the import run). A transfer of staged legs leaves the
// legs it took unmarked and lists their slice here, and the stage's write
// marks them: no staged leg is rewritten only to be marked. While a slice is
// listed, every leg of it that waits counts as transferred. The stage makes
// the list for its connection while it stages the legs.
class StagedMarks {
public:
    explicit StagedMarks(const db::Database &db);
    ~StagedMarks();
    StagedMarks(const StagedMarks &) = delete;
    StagedMarks &operator=(const StagedMarks &) = delete;

    // The list of the run that stages its legs on `db`, if one does.
    static StagedMarks *of(const db::Database &db);
    void add(const QString &exchange, const QDate &date);
    // Takes the slice off the list; whether it was listed.
    bool take(const QString &exchange, const QDate &date);
    bool holds(const QString &exchange, const QDate &date) const { return m_slices.contains(qMakePair(exchange, date)); }
    const QList<QPair<QString, QDate>> &slices() const { return m_slices; }

private:
    const db::Database &m_db;
    StagedMarks *m_outer;
    QList<QPair<QString, QDate>> m_slices;
};

// The standard transfer: every waiting leg of the slice lands in exactly one
// of the trade table (the firm's own trades, with the contra row on the
// broker's side) and its custodian twin (custodial trades, with theirs), or is
// set aside and reported; then the trades of the date get their GST state
// codes and reference rates. Runs inside the caller's transaction.
TransferResult TransferImportedTrades(db::Database &db, const TransferArgs &args, const CompanySettings &settings);

// The user-id-wise transfer: own and custodial trades told apart by the
// trading member id alone; contra rows on the terminal's broker code.
TransferResult TransferImportedTrades2(db::Database &db, const TransferArgs &args);

} // namespace kovra::tradeimport
