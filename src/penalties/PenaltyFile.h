#pragma once

#include "charges/TaxMasters.h"
#include "core/Decimal.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::penalties {

// The exchange's shortfall penalty file: a header line, then one record per
// line (fields separated by ",", no quoting) up to the end of the file or a
// line whose first field begins with "Penal". Field 0 of every record is its
// date. Which fields name the client and hold the amounts depends on the
// exchange, the file type and whether GST is charged (see fieldsOf()).
struct PenaltyLayout {
    int code = 1;       // the client code, or the trading member's id (file types 2 and 3)
    int cpCode = -1;    // the participant code tried after the member's id; -1: none
    int shortfall = -1; // -1: the layout has no shortfall
    int penalty = 3;
    bool byMember = false;  // the code is a trading member's id, mapped to its client
    bool penaltyRows = true; // a PENALTY_TB row per record
    int width() const;      // fields a record needs
};
PenaltyLayout fieldsOf(const QString &exchange, int fileType, bool withGst);

// One record as read and resolved.
struct PenaltyRecord {
    qint64 line = 0;
    QDate date;
    QString code;   // the file's code, apostrophes removed
    QString cpCode; // the participant code (field 1 on MCX member files), as given
    Decimal shortfall;
    bool hasShortfall = false;
    Decimal penalty;
    QString client; // the client the record is charged to
};

// What the operator chose on the form.
struct PenaltyFileRequest {
    QString exchange;
    int fileType = 1; // 1, 2 or 3
    QDate tradeDate;
    QDate postingDate;
    QString fileName;
    bool shortCodes = false;  // the file names clients by their short code on the exchange
    bool includeGst = true;
    bool deleteOnly = false;  // only remove the earlier run of the exchange, date and file type
    bool matchCpCodes = false; // member files: participant codes tried after the member ids
    QString user;
    QString machine;
    // Reverses the provisional penalties of the trade date inside the run's
    // transaction after the posting; returns the lines it wrote. Not set: no reversal.
    std::function<qint64(db::Database &)> reverseProvisional;
};

struct PenaltyFileOutcome {
    qint64 records = 0;       // records posted
    qint64 ledgerLines = 0;   // ledger lines written
    qint64 penaltyRows = 0;   // PENALTY_TB rows written
    qint64 removedLines = 0;  // ledger lines of the earlier run removed
    QString removedBy;        // whose they were, and when (PostersOf)
    qint64 removedRows = 0;   // PENALTY_TB rows of the earlier run removed
    qint64 reversalLines = 0; // lines of the provisional reversal
    bool withGst = false;
    QStringList skipped;      // lines whose code is no client, "code (line n)": not posted
    QString message;
};

// A client of the exchange as a penalty invoice sees it: its name, GST
// registration, own state and the state it is dealt from (its branch's),
// either taken as the exchange's default state when not set.
struct PenaltyClient {
    QString name, clientState, dealingState, gstReg;
    bool unionTerritory = false;
};
// Every client opened on the exchange, or only the client `only`.
QHash<QString, PenaltyClient> PenaltyClientsOf(db::Database &db, const QString &exchange, const QString &defaultState,
                                               const QString &only = {});

// The GST on a penalty: CGST and SGST (or UTT in a union territory) within
// the dealing state, IGST across states or when the client's state is
// unknown; each to the paisa, half to even.
struct PenaltyGst {
    Decimal cgst, sgst, igst, utt;
    Decimal total() const { return cgst + sgst + igst + utt; }
};
PenaltyGst SplitPenaltyGst(const Decimal &penalty, const charges::GstRates &rates, const QString &clientState,
                           const QString &dealingState, bool unionTerritory);

// The invoice number of a penalty: "PND", the dealing state, the posting
// month as "JAN25", "/" and the serial: PND27JAN25/4.
QString PenaltyInvoiceNo(const QString &dealingState, const QDate &postingDate, qint64 serial);

// Reads and checks the whole file: every record dated the trade date, wide
// enough for its layout, with readable amounts. Throws Refusal naming the line.
QList<PenaltyRecord> ReadPenaltyFile(const QString &path, const PenaltyLayout &layout, const QDate &tradeDate);

// The posting run: every check first (refusals leave the ledger as it was),
// then in one transaction under the day's hold the earlier run of the
// exchange, trade date and file type removed, the new lines posted and the
// provisional penalties reversed. A penalty run of the day that another
// operator ended since the run was asked for stands: the run is refused,
// naming them.
PenaltyFileOutcome PostPenaltyFile(db::Database &db, const PenaltyFileRequest &request);

} // namespace kovra::penalties
