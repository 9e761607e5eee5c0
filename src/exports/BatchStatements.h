#pragma once

#include "exports/NetOpenPosition.h"

#include <QStringList>

namespace kovra::exports {

// A client's statement: the client-wise net position report as on a day, of
// one exchange or all of them, with the choices the report's window opens
// with otherwise.
struct NetPositionStatementParams {
    QDate asOn;
    QString exchange;     // "All" or empty: every exchange
    QString client;
    QString companyName;  // the firm's name: its first five characters name the file
    QString companyKey;   // the company's settings section
    QDate today;          // the closing prices' day, as the window opens
    bool openOnly = false; // "Open Position Only"
    ClientScope scope;
};

// Writes the client's net position report as the report's text export does
// ("NetPos_<client>_<first five characters of the company name>.txt") in
// `folder` (which must exist). Returns the file's path; throws
// DocumentError when it cannot be written.
QString writeNetPositionStatement(db::Database &db, const NetPositionStatementParams &params, const QString &folder);

// The batch: one statement per client with an open position on the day,
// each in "<root>/<client>/<run date dd-MM-yyyy>".
struct ClientBatchChoice {
    QString root;
    QDate asOn;
    QDate runDate;
    QString exchange;       // "All" or empty: every exchange
    QString branch;         // "All" or empty: every branch; a client without one is of "HO"
    QString clientFrom, clientTo; // a range when "Client From" is filled
    QString companyName;
    QString companyKey;     // the company's settings section
    bool openOnly = false;  // "Open Position Only"
    ClientScope scope;      // the operator's reach
};

struct ClientBatchResult {
    QStringList written;    // the statements' paths, in client order
    QStringList failures;   // "client: what went wrong", for clients the run went past
};

// The clients the batch takes, in code order.
QStringList batchClients(db::Database &db, const ClientBatchChoice &choice);

// Refuses a root that is not an existing folder. A client whose folder or
// file cannot be made is listed and the batch goes on with the next one.
ClientBatchResult runClientBatch(db::Database &db, const ClientBatchChoice &choice);

} // namespace kovra::exports
