#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// The log of the documents signed and mailed (DIGITAL_LOGFILE, written by the
// mailing), reported and deleted by document date, type, exchange and client.
struct DigitalLogQuery {
    QDate from, to;
    QString docType;
    QString exchange;   // "ALL": every exchange
    QString client;     // empty: every client
    bool bySendDate = false;   // the day each mail was sent (its time aside), not the document's date
};

// The document types each form offers.
QStringList DigitalLogReportTypes();
QStringList DigitalLogDeleteTypes();
// The segment text of an exchange ("CDS-NSE", "CDS-MSEI" for MCX ...); the
// previous text for "ALL" or another exchange.
QString SegmentText(const QString &exchange, const QString &previous);

// The rows of the report: each log row with its client's name and the firm of
// its exchange; rows of an unknown client or exchange are left out. By time sent.
report::ReportTable DigitalLogRows(db::Database &db, const DigitalLogQuery &query, const QString &segment);
// The layout "rptdigitallog", directed to the dot-matrix printer when one of
// the log's printers is installed (the last of them in the list).
report::ReportLayout DigitalLogLayout(const QList<QString> &installedPrinters);

// Deletes the matching log rows in one transaction, and logs the deletion in
// the status log (CURRENT_STATUS, status "DELETION", one row per document
// date deleted, with the user and machine). Refuses empty or inverted dates
// before anything is deleted. Returns the rows deleted.
int DeleteDigitalLog(db::Database &db, const DigitalLogQuery &query, const QString &user, const QString &machine);

} // namespace kovra::contractnotes
