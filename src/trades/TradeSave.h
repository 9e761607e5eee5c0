#pragma once

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "trades/TradeEdit.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::trades {

// A refusal that points at a cell of the grid: line and column from 1.
class LineRefusal : public Refusal {
public:
    LineRefusal(const QString &text, int line, int col)
        : Refusal(text, QStringLiteral("Grid1")), m_line(line), m_col(col)
    {}
    int line() const { return m_line; }
    int col() const { return m_col; }

private:
    int m_line, m_col;
};

// What a save is given: the grid as it stands and what it was loaded from.
struct SaveRequest {
    TradeScope scope;                     // what the boxes say now
    std::optional<TradeScope> loadedFrom; // the scope of the last Show/Add; none before any
    QString loginUser;
    QString instrumentType;               // "Index": the instrument type of new lines
    QString brokerCode;                   // before transfer: the reverse code of new legs
    QList<TradeLine> lines;               // the grid's lines, in order: line n is lines[n - 1]
    QHash<qint64, TradeLine> loaded;      // the loaded lines as they were loaded, by key
    QList<qint64> deletions;              // keys of loaded lines taken off the grid, in order
};

// The values a line writes into its row.
struct TradeRow {
    int line = 0;
    qint64 key = 0; // 0 for a new row
    QString clientCode, securityName, optionType, openClose, tradeStatus, tradeTime, orderTime;
    QString instrumentType, symbol, buySell;
    QString branch, rm, state, dealingState;
    QDate expiry;
    Decimal strike, units, lots, tradePrice, brokerage, netPrice, multiplier;
    QString tradeNo, orderNo; // digits: "0" where the line gives none
};

// What a save will do, worked out and checked before anything is written.
struct SavePlan {
    TradeScope scope;
    QString loginUser;
    QString brokerCode;
    QList<TradeRow> inserts;
    QList<TradeRow> updates;
    QList<qint64> deletions;
    // The lines as loaded, of the rows updated or deleted: a row that no
    // longer reads so was changed by another operator.
    QHash<qint64, TradeLine> loaded;

    bool isEmpty() const { return inserts.isEmpty() && updates.isEmpty() && deletions.isEmpty(); }
};

struct SaveResult {
    int inserted = 0, updated = 0, deleted = 0;
};

// The refusals of any change to a scope's rows: a date that is no date, a
// date locked for the user, and posted trades of the given clients on the
// date in the scope's table. Rows a change rewrites are found unposted by
// the change itself, inside its transaction.
void requireEditable(db::Database &db, const TradeScope &scope, const QString &loginUser, const QStringList &clients);

// Every refusal of a save, before anything is written: the screen's date and
// exchange must be those of the last Show/Add when it has loaded lines or
// deletions; a locked date ("Data is Locked for this date! ..."), new trades
// of a client whose trades of the date are posted; then every line that the save writes (new lines with a
// client code or anything typed, and loaded lines that differ from their
// row as loaded), in line order, with the first fault as a LineRefusal. Only
// those lines are written.
SavePlan planSave(db::Database &db, const SaveRequest &request);

// Writes the plan in one transaction: the deletions, the changed rows and the
// new rows (serials drawn from the common sequence). A row that another
// operator changed, deleted or posted since it was loaded refuses the whole
// save, naming its trade number; nothing is then written.
SaveResult applySave(db::Database &db, const SavePlan &plan);

// "Save These Entries?"
QString saveQuestion();
// What a save did, for the operator.
QString saveSummary(const SaveResult &r);

} // namespace kovra::trades
