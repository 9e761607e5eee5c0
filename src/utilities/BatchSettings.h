#pragma once

#include "db/Database.h"

#include <QString>

#include <optional>

namespace kovra::utilities {

// One exchange's settings of the unattended daily batch (a row of
// CUBATCH_PATH): which steps run, the folders, the member id and the
// transfer account. The folders are kept as typed; nothing here runs or
// opens them. The transfer password is not part of the row: it is a
// protected setting (batchPasswordSetting).
struct BatchSettings {
    QString exchange;
    bool tradeImport = false, closingImport = false, marginImport = false, positionImport = false;
    bool brokerage = false, billPosting = false, marginPosting = false, contractNote = false;
    bool contractHtml = false, schemeBrokerage = false, newBill = false, optionMtm = false;
    QString path, memberId, htmlPath;
    QString ftpUser, ftpHost;
};

// The protected setting that holds an exchange's transfer password.
QString batchPasswordSetting(const QString &exchange);

// The exchange's row; nothing when it has none (or the company lacks the table).
std::optional<BatchSettings> readBatchSettings(db::Database &db, const QString &exchange);
// The password the transfer account of the exchange has: the protected one,
// else a plain one an earlier version left in the row; empty when none.
QString storedBatchPassword(db::Database &db, const QString &exchange, const QString &company);

// Refuses, naming its box, an empty exchange or a text longer than its column.
void checkBatchSettings(const BatchSettings &s);
// Replaces the exchange's row with `s` in one transaction; the other
// exchanges' rows are untouched. `password` typed is kept in the protected
// settings of `company`; empty keeps the stored one, and a plain password of
// an earlier version is moved there and cleared from the row.
void saveBatchSettings(db::Database &db, const BatchSettings &s, const QString &password, const QString &company);

// Whether the transfer account logs in: an FTP session that must switch to
// TLS (with the server's certificate checked) before the user id and password
// are sent, then lists the home folder. False for a host that is no host name,
// cannot be reached within the timeout, offers no TLS or refuses the log-in.
bool ftpAccountWorks(const QString &host, const QString &user, const QString &password, int timeoutSeconds = 20);

} // namespace kovra::utilities
