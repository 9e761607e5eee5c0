#pragma once

#include "core/Decimal.h"
#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::brokerage {

// The rules of the brokerage master ("Brokerage Master"), its slab list
// ("Brokerage List") and the slab copy ("Slab Brok Copy"): CUBROKSLAB rows
// kept one at a time, each change copied into CUBROKSLAB_LOG.

// The brokerage types of the master's list and their codes.
QStringList brokTypeCaptions();                       // "Normal", "Delivery", "Same Day"
QString brokTypeCode(const QString &caption);          // "NN", "DL", "SD"; empty for anything else
QStringList slabInstruments();                        // "AllTyp", "FUTCUR", "OPTCUR", "FUTIRC"
QStringList slabBases();                              // "Value", "Unit", "Trade", "Order"
// The caption of the minimum's box for a basis.
QString minimumCaption(const QString &basis);

// Which slab: owner code, exchange, type code, instrument and symbol (blank:
// the slab of every symbol).
struct SlabSelection {
    QString owner;
    QString exchange;
    QString brokType = QStringLiteral("NN");
    QString instrument;
    QString symbol;
};

struct SlabPeriod {
    QDate from, to;
    // "dd-mm-yyyy-dd-mm-yyyy", as the date range list shows it.
    QString text() const;
    static std::optional<SlabPeriod> parse(const QString &text);
    friend bool operator==(const SlabPeriod &a, const SlabPeriod &b) { return a.from == b.from && a.to == b.to; }
};
// The period proposed when a selection has none: 01-01-2000 to 31-12-2050.
SlabPeriod defaultSlabPeriod();
// The selection's periods by start date.
QList<SlabPeriod> slabPeriods(db::Database &db, const SlabSelection &s);

// The numbers of one slab as the boxes hold them (nullopt: blank).
struct SlabRates {
    std::optional<Decimal> fixedBrok, fixMin, optionExpiry, fixedBrokSale, fixBrokNew, fixMinNew, shareRate;
    QString basis = QStringLiteral("Value");
};

struct StoredSlab {
    SlabRates rates;
    // "<owner> Code UPDATE by <user> on <dd-mm-yyyy>(<hh:mm:ss>) ", a part
    // missing where its column is empty.
    QString lastChange;
};
// The slab of the selection and period (the first of duplicates); nullopt when none.
std::optional<StoredSlab> loadSlab(db::Database &db, const SlabSelection &s, const SlabPeriod &period);

// Who makes a change: the login user, the workstation's address and host name.
struct Workstation {
    QString user;
    QString address;
    QString hostName;
};

// A save of the master. With `newFrom` set it starts a new period: the
// selected period ends the day before and a row from newFrom to newTo is
// added; otherwise the selected period's row is updated, or inserted.
struct SlabSave {
    SlabSelection selection;
    QString periodText;        // the date range list's text
    SlabRates rates;
    bool slabId = false;       // "Slab Id" chosen: CODETYPE "SLAB"
    QString sideFlag;          // "B" or "S" for a same-day slab
    bool newPeriod = false;    // either new-period box holds text
    QDate newFrom, newTo;      // the new period's boxes (invalid: blank or no date)
};

enum class SlabSaved { Added, Updated };

// Checks in this order and refuses (the master's messages, title "Validate")
// before writing anything: the exchange, the owner code, the date range,
// "Fixed Brok*", a new period that starts after the selected one; then a
// negative number, a number with more places than its column holds, a new
// period that ends before it starts, and a period that overlaps another of
// the same owner, exchange, type, instrument and symbol. Then writes in one
// transaction, with the log rows: "INSERT", or one "UPDATE" per row saved, or
// "UPDATE" (the row as it was) and "ADD" for a new period.
SlabSaved saveSlab(db::Database &db, const SlabSave &save, const Workstation &by);

// Deletes the rows of the selection's owner, exchange, type, instrument and
// period, of every symbol (the selection's symbol plays no part), each copied
// into the log as "DELETE" first. One transaction; returns the rows deleted.
int deleteSlabs(db::Database &db, const SlabSelection &s, const QString &periodText, const Workstation &by);

// New Slab: refuses ("Latest Date Range Must Be Selected", title "Error")
// unless the selected period ends on the latest end date of the owner's rows
// of the exchange and symbol (any type, instrument); returns the new period
// proposed: from today to 31-12-2050.
SlabPeriod proposeNewPeriod(db::Database &db, const SlabSelection &s, const QString &periodText);

// Groups of rows with one owner, end date, exchange, instrument and type.
struct DuplicateSlabKey {
    QString exchange, owner, instrument, brokType;
};
QList<DuplicateSlabKey> duplicateSlabKeys(db::Database &db);

// ADV_BROK_ENABLE of the first parameter row is "Y".
bool advanceBrokerageEnabled(db::Database &db);

// The slab list: the slabs of an exchange other than "COMMON", of the owners
// whose code begins with `ownerPrefix` (case counts), by owner and period.
struct SlabListRow {
    QString client;
    QDate from, to;
    QString brokType, symbol;
    std::optional<Decimal> fixed, minimum, sale;
};
QList<SlabListRow> slabList(db::Database &db, const QString &exchange, const QString &ownerPrefix);
// The report of the list (layout "Cl_Brok"): every non-COMMON slab of the exchange.
report::ReportLayout slabListReport(const QString &exchange);

// Slab copy: the named slab sets (owners whose CODETYPE is "SLAB").
QStringList slabSetNames(db::Database &db);
// Rows for the copy's grids: exchange, instrument, basis, from, to, rate, minimum.
QList<QStringList> slabSetRows(db::Database &db, const QString &set, bool optionPart);
QList<QStringList> clientSlabRows(db::Database &db, const QString &client);

// Gives a client the future rows of one set and the option rows of another
// (every exchange, type and period). A client with slabs gets copies from
// today to the sets' end dates, and its rows that start on its latest start
// date and are still open end yesterday; a client without keeps the sets'
// periods. Copies carry the set's name in CODETYPE; every row written is
// logged. Refuses "Code is Missing!" (field Text2 when the client is the
// missing one) and a client code not in the client master, before writing.
// One transaction; returns the rows copied.
int copySlabSets(db::Database &db, const QString &futureSet, const QString &optionSet, const QString &client,
                 const Workstation &by);

// The password gate of the brokerage master: on for a company with the
// setting "BrokMasterGate"; the password is the protected setting
// "BrokMasterPassword", compared whole and in constant time. No password
// configured opens nothing.
bool brokerageMasterGated(const QString &company);
bool brokeragePasswordMatches(const QString &typed, const QString &company);

} // namespace kovra::brokerage
