#pragma once

#include "brokerage/PerTradeBrokerage.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kovra::db {
class RowReader;
}

namespace kovra::brokerage {

// One group of same-day pairing: a client's rows of one trade date, exchange,
// contract, option type and strike price ("BF" and "CF" rows left out).
struct SameDayGroup {
    QDate tradeDate;
    QString client;
    QString exchange;
    QString contract;   // SECURITYNAME
    QString optionType; // OPTIONTYPE
    std::optional<Decimal> strike;
    // The trade table: the ordinary trades or the custodial ones (CUCTRNMAST).
    QString table = QStringLiteral("CUTRNMAST");
};

// A row cut by setBFlag: the serial of the row that kept the matched quantity
// and of the row added with the remainder.
struct SameDayCut {
    qint64 cutSerial = 0;
    qint64 addedSerial = 0;
};

// setBFlag: pairs the bought and sold quantities of one group. The rows that
// carry the matched quantity get BROKFLAG "SD", the rest of the larger side
// "NN" (an empty flag only). Rows are matched in ascending TRN_SLNO; a row only
// partly matched is cut: it keeps the matched quantity and a new row with the
// remainder is added (split), a full copy of the cut row with a new serial,
// "NN" and BROKRECAL "Y", its lots shared out in proportion. Rows of the group
// without a serial are given one first. Returns the rows added (0 or 1).
// When `cut` is given it receives the serials of a row cut.
int setBFlag(db::Database &db, const SameDayGroup &group, SameDayCut *cut = nullptr);

// The work table the day's pairing writes through; made before the run's
// transaction opens, as every work table must be.
void PrepareSameDayWorkTable(db::Database &db);

// setBFlag over every group of one trade date and exchange of a trade table at
// once: the day's rows are read in one statement, paired here, and the flags,
// the cut rows and the rows added reach the table through the work table in a
// few statements whatever the number of groups. `paired` chooses the groups:
// it is asked with the client and the instrument type of each client,
// contract, option type, strike and instrument that was both bought and sold
// on the day; a group is paired when it says yes for any of them. Runs inside
// the caller's transaction; PrepareSameDayWorkTable must have run first.
// With `replaceFlags` the day's flags are first taken as cleared (every row of
// the day, paired or not, ends with the flag of this pairing or none), and only
// rows whose flag changes are written.
struct SameDayDayResult {
    int groups = 0;          // groups paired
    QList<SameDayCut> cuts;  // rows cut, in group order
};
SameDayDayResult setBFlagForDay(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired,
                                bool replaceFlags = false);

// The rows of one trade date and exchange of a trade table ("BF" and "CF"
// rows left out) as the day's pairing reads them, read once, before anything
// is written, for the pairing and for its caller: `columns` are more
// select-list expressions of the table, and `row` hears each row read with the
// index of its first such column and the row's place in the read. Places only
// grow: a row read again gets a new place, and its earlier place holds nothing.
class SameDayDayRead {
public:
    using RowSink = std::function<void(const db::RowReader &row, int firstColumn, int place)>;
    // A client's contract, option type and strike: the key of a group.
    struct Key {
        QString client, contract, optionType;
        std::optional<Decimal> strike;
    };
    SameDayDayRead(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange,
                   const QString &columns = QString(), RowSink row = {});
    ~SameDayDayRead();
    SameDayDayRead(const SameDayDayRead &) = delete;
    SameDayDayRead &operator=(const SameDayDayRead &) = delete;

    // Rows the caller changed since they were read: the rows of these
    // serials are taken as gone, and those of them still of the day are read
    // again.
    void readAgain(db::Database &db, const QList<qint64> &serials);
    // The same in one statement whatever their number: `serialsSql` selects
    // the serials (a portable SELECT of one column, binding `binds`).
    void readAgain(db::Database &db, const QList<qint64> &serials, const QString &serialsSql, const QVariantList &binds);
    // Each client and instrument of the rows read, once, in order.
    QList<QPair<QString, QString>> clientsAndInstruments() const;
    // The row at a place (known to the sink already): its group's key and
    // its instrument, as numbers that rows of the same key or instrument
    // share, and what they stand for.
    int keyOf(int place) const;
    int instrumentOf(int place) const;
    int keyCount() const;
    // The key of a client's contract, option type and strike given as
    // UTF-8 texts (an empty text for null), or -1 where the read has none.
    int findKey(QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, const std::optional<Decimal> &strike) const;
    const Key &key(int key) const;
    const QString &instrument(int instrument) const;
    // Each key's place in the order of client, contract and option type (as
    // QString compares them), then strike: as a number (none first) or as
    // its text. Keys that order alike share a place; gives the places taken.
    enum class StrikeOrder { Number, Text };
    int keyPlaces(StrikeOrder order, std::vector<int> &placeOf) const;

    struct Data;
    std::unique_ptr<Data> d;

private:
    // Takes the rows of these serials as gone; gives the serials, each once.
    QList<qint64> markGone(const QList<qint64> &serials);
};

// The same pairing of rows read already, for a caller that goes on with the
// day's rows: `rows` then tells what each place of the read holds once the
// pairing is written, and `added` the
// rows it added. Rows that had to be numbered first are read again.
// `whenPlanned`, when given, is called once `rows` is whole, before the
// pairing writes anything; the read and `rows` do not change after it.
struct SameDayRowState {
    char flag = 0;        // 'S' ("SD"), 'N' ("NN"), '?' (another flag), 0 (none)
    Decimal quantity;     // signed TRN_QTY
    bool gone = false;    // the row is no longer of the day
};
struct SameDayAddedRow {
    int copyOf = 0;        // the place of the row it copies
    SameDayRowState state; // always "NN"
};
struct SameDayDayRows {
    QList<SameDayRowState> rows;
    QList<SameDayAddedRow> added;
};
SameDayDayResult setBFlagForDay(db::Database &db, SameDayDayRead &day,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags,
                                SameDayDayRows &rows, const std::function<void()> &whenPlanned = {});

// The rule of the same-day brokerage for one trade: FIXEDBROK for a buy
// (TRN_QTY above 0), FIXEDBROKSALE for a sale; on the "Value" basis a nonzero
// rate is raised to FIXMIN per unit; on any other basis to FIXMIN per lot.
// `lot` is the contract's market lot (needed only off the "Value" basis).
TradeOutcome priceSameDayTrade(const Slab *slab, const ClientBrokerage &settings, const TradeInputs &trade,
                               const std::optional<Decimal> &lot);

// BcalSDNew: prices the client's "SD" rows of one contract, date and exchange
// (every option type and strike) at the client's same-day ("SD") slabs, the
// slab of the trade's instrument before the "AllTyp" one; no "COMMON" slab.
// Rows priced 0 and the generated position rows are left alone. A trade on a
// lot basis whose contract has no usable lot is left as it was. Returns the
// rows written.
int BcalSDNew(db::Database &db, const QString &exchange, const QString &client, const QString &contract,
              const QDate &tradeDate);

} // namespace kovra::brokerage
