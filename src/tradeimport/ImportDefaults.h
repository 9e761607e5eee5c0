#pragma once

#include "db/Database.h"
#include "tradeimport/ImportTypes.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::tradeimport {

// What the trade import window takes from an exchange's parameters when the
// exchange (or the trade date, or the file type "FTP File") is chosen.
struct ExchangeDefaults {
    QString basis;       // "Actual Code" or "Short Name"
    QString proCode;     // PROCODE
    QString brokerCode;  // COMCMID
    QString memberId;    // NSETRDID
    std::optional<QString> fileName; // the proposed file; none: the box keeps its text
    bool speedy = true;  // "Using Speedy Import"
};

// Throws DbError when the exchange has no parameter row.
ExchangeDefaults exchangeDefaults(db::Database &db, const QString &exchange, const QDate &tradeDate, FileType type,
                                  const CompanySettings &settings);

// The file name the window proposes for an exchange, file type and day, from
// the exchange's folder (or the fixed folders of the company setting).
std::optional<QString> proposedFileName(const QString &exchange, FileType type, const QDate &tradeDate,
                                        const QString &memberId, const QString &folder, bool fixedFolders);

} // namespace kovra::tradeimport
