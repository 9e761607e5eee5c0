#pragma once

#include "db/Database.h"

#include <QString>
#include <QStringList>

namespace kovra::mail {

// The report footers and mail bodies kept per report type (REPORTMSG), in the
// order of the form's list: "Financial Ledger", "Net Position", "Bill",
// "Email Body", "Margin", "Email-Fin", "Email-Bill", "Email-Margin",
// "Welcome Letter", "Email-Confirmation", "Email-NetPosition".
QStringList reportTypes();

// The text kept for a type; empty when it has none.
QString reportMessage(db::Database &db, const QString &type);

// Keeps `text` as the type's text (the type keeps one row). An empty text is
// refused ("Report Message is Missing").
void saveReportMessage(db::Database &db, const QString &type, const QString &text);

// The body of the mails that carry a document type ("CONTRACT_NOTE", ...):
// the text of its mail type, "Your A/c Statements" when it has none.
QString mailBodyFor(db::Database &db, const QString &documentType);

inline const QString DefaultMailBody = QStringLiteral("Your A/c Statements");

} // namespace kovra::mail
