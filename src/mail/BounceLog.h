#pragma once

#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDate>

namespace kovra::mail {

// The bounce mail log: the bounces recorded from `from` to `to` (both
// included), of one client when `client` is given, with the client's name,
// under the firm's name and address. The texts "datefrm" and "Period" carry
// the range as typed.
report::ReportLayout bounceLogReport(db::Database &db, const QString &fromText, const QString &toText,
                                     const QString &client);

// The client's name; empty when there is no such client.
QString clientName(db::Database &db, const QString &code);

} // namespace kovra::mail
