#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The stamp-duty files of a trading day, as the exchanges and clearing
// corporations issue them, held in CUSTAMPFILE by date, exchange and file
// type: member totals ('11' clearing, '10' trading member), client totals
// ('20', what matching and posting read) and contract rows ('30', what the
// bill run's stamp summary reads).

enum class StampLayout {
    Nse01,    // a trading member's NSE file: "10" member, "20" client, "30" contract
    Nse02,    // a clearing member's NSE file: one level deeper, "10" to "40"
    Bse01,    // BSE, a header line, "10" member totals and "20" contracts
    Bse02,    // the same layout, charged first through the trading members
    Standard, // the clearing corporations' layout: two header lines, 33 fields
};

inline const QStringList StampFileTypes{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("CM"),
                                        QStringLiteral("TM")};

// The caption of the standard-layout box for an exchange: "ICCL" for BSE, else "NCL".
QString standardLayoutCaption(const QString &exchange);

// The reader of an exchange and file type: the standard layout whenever it
// is ticked, else NSE and BSE files of type "01" and "02". Any other choice is
// refused with a message saying what can be read.
StampLayout stampLayoutFor(const QString &exchange, const QString &fileType, bool standard);

enum class ImportBasis { ActualCode, ShortCode };

struct StampImportRequest {
    QString exchange;
    QString fileType; // "01", "02", "CM", "TM"
    QDate tradeDate;
    QString path;
    ImportBasis basis = ImportBasis::ActualCode;
    bool deleteOnly = false;
    QString proCode;
    bool standard = false; // the standard-layout box
    QString user;          // the operator, who holds the day while its rows are replaced
};

struct StampImportResult {
    qint64 lines = 0;    // record lines read (header lines aside)
    qint64 rows = 0;     // rows written
    int replaced = 0;    // rows of the earlier import removed
    bool memberCheck = false; // the missing codes are trading members
    QList<QPair<QString, QString>> missing; // code, reason ("Client Code Missing", "TM Code Missing")
    // What the operator is told, and under which title.
    QString message;
    QString title;
};

// Imports one stamp file. The checks come first (file name, pro code, a
// posted day, the file's date and every line), the file is read and its
// codes resolved in full, and only then are the earlier rows of the date,
// exchange and file type replaced, in one transaction. A bad line is refused
// naming it, and nothing changes.
StampImportResult importStampFile(db::Database &db, const StampImportRequest &request);

// True when the client stamp of the date, exchange and file type is posted:
// the import then leaves its rows alone.
bool clientStampPosted(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &fileType);
// The import's refusal of a posted day, naming who posted it and when:
// "STAMP Posted for this Date!,Changes Not Allowed" and "Posted by OP2 on
// 16-06-2025 at 10:15:02." below it.
QString stampPostedText(db::Database &db, const QDate &tradeDate, const QString &exchange, const QString &fileType);

// One client whose file stamp and bill stamp differ.
struct StampMatchRow {
    QString code; // empty for the file rows without a client account
    Decimal fileStamp;
    Decimal billStamp;
    Decimal diff;
};

// The clients of the date and exchange whose file stamp (client rows of every
// file type imported) differs from the stamp of their bills, by code, the rows
// without a client account last.
QList<StampMatchRow> matchStamp(db::Database &db, const QDate &tradeDate, const QString &exchange);

} // namespace kovra::charges
