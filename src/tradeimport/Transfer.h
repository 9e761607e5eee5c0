#pragma once

#include "db/Database.h"
#include "tradeimport/ImportTypes.h"

#include <QDate>
#include <QHash>
#include <QVariant>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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
    // Count the rows, write none: every check runs and every count is the
    // one the copies would make (each copies the legs it counted), but no
    // serial is drawn and the trade tables are left alone. For a pass that
    // is rolled back whatever it finds, where nothing after the transfer
    // reads the rows it books.
    bool countOnly = false;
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

// A run that writes its legs already marked as transferred (see the import
// run) lists here, for each slice it writes so, the highest leg id the
// table held before the slice's legs of the run still waiting: a leg of the
// slice marked 'Y' above it is the run's and waits for its transfer. A
// transfer of the slice moves the mark past every leg it took, so no booked
// leg is written again only to be marked; the run's end unmarks the legs no
// transfer took. The run makes the list for its connection.
class MarkedLegs {
public:
    explicit MarkedLegs(const db::Database &db);
    ~MarkedLegs();
    MarkedLegs(const MarkedLegs &) = delete;
    MarkedLegs &operator=(const MarkedLegs &) = delete;

    // The list of the run that writes marked legs on `db`, if one does.
    static MarkedLegs *of(const db::Database &db);
    void open(const QString &exchange, const QDate &date, qint64 after);
    bool holds(const QString &exchange, const QDate &date) const { return m_slices.contains(qMakePair(exchange, date)); }
    // The slice's mark; none for a slice whose legs are written unmarked.
    std::optional<qint64> after(const QString &exchange, const QDate &date) const;
    // The slice's legs up to `last` are booked.
    void passed(const QString &exchange, const QDate &date, qint64 last);
    const QHash<QPair<QString, QDate>, qint64> &slices() const { return m_slices; }

private:
    const db::Database &m_db;
    MarkedLegs *m_outer;
    QHash<QPair<QString, QDate>, qint64> m_slices;
};

// A waiting leg of the slice, on the legs aliased W: unmarked, or marked as
// it was written by the run and not booked yet. It binds :markedafter (see
// markedAfterValue). Defined here, so that a constant of another source file
// built from it is made after it, whatever the order the files start in.
inline const QString kWaitingLeg = QStringLiteral(" (W.IMP_FLAG IS NULL OR (W.IMP_FLAG = 'Y' AND W.IMP_ID > :markedafter)) ");
// The same with the mark bound by place ("?").
inline const QString kWaitingLegAt = QStringLiteral(" (W.IMP_FLAG IS NULL OR (W.IMP_FLAG = 'Y' AND W.IMP_ID > ?)) ");
// The value of :markedafter for a slice (null: its legs are written unmarked).
QVariant markedAfterValue(const db::Database &db, const QString &exchange, const QDate &date);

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
