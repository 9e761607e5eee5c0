#pragma once

#include "core/FileSeal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::market {

// The clearing position files (PS03 and its kin), one reader each.
enum class PositionFormat {
    Nse,   // NSE position file
    Ncl,   // NSE clearing corporation's file: a header line, three more fields
    Use,   // USE position file
    Bse,   // BSE position file
    Iccl,  // ICCL (the BSE segment's clearing corporation): a header line
    Mcx,   // MCX position file
    Ncdex, // NCDEX position file
};

// The reader "Import(F9)" runs for an exchange and the NCL/ICCL box.
std::optional<PositionFormat> positionFormatFor(const QString &exchange, bool clearingBox);

struct PositionRequest {
    QDate date;                   // DTP1
    QString path;                 // Text1
    bool interestFutures = false; // "NSE Interest Future Index": NSE and NCL work on the FUTIRC rows only
    bool mapClients = false;      // company setting MapPositionClients (NSE and NCL)
    QString fileBox = QStringLiteral("Text1");
    QString user;                 // the operator, who holds the day while its positions are replaced
};

// The rows one import owns: a day of one exchange, narrowed for NSE to the
// interest-rate futures or to the rest (the BSE file and the ICCL file share
// the BSE day).
struct PositionScope {
    QDate date;
    QString exchange;
    QString where;       // SQL condition beyond date and exchange
    QVariantList binds;  // its values
};
PositionScope positionScope(PositionFormat format, const PositionRequest &request);

// The scope as the question finds it: whether an earlier import exists (the
// window asks "Position File Already Imported for this Date!" first), and the
// runs of the exchange's day so far, counted first: a run that finds more
// when it takes the day was overtaken since the question.
struct PositionsFound {
    bool imported = false;
    qint64 dayRuns = 0;
};
PositionsFound positionsFound(db::Database &db, const PositionScope &scope);

// "Delete Only": removes the scope's rows in one transaction under the day's
// hold; another operator's run of the day since the question refuses it.
void deletePositions(db::Database &db, const PositionScope &scope, const PositionsFound &found, const QString &user);

struct PositionPlan {
    PositionFormat format = PositionFormat::Nse;
    PositionScope scope;
    QStringList columns;           // CUPOSITION columns, in the order of each row's values
    QList<QVariantList> rows;      // typed values (QString, QDate, Decimal, null)
    QList<qint64> lines;           // the source line of each row
    qint64 linesRead = 0;          // data lines read, those a filter skipped included
    bool mapClients = false;
    QString user;
    PositionsFound found; // before the file was read
    CountedFile file;     // the file as the plan read it
};

// Reads and checks the whole file: a missing file, a file of another date (any
// line of the clearing files; the first line of the MCX and NCDEX files, whose
// rows all take the chosen date), a line that does not fit the layout or a
// file with nothing in scope is refused with a message, and nothing changes.
PositionPlan planPositionImport(db::Database &db, PositionFormat format, const PositionRequest &request);

// Replaces the scope's rows by the plan's in one transaction; returns the
// rows stored. Refused, naming them, when another operator's run of the day
// came since the plan.
int applyPositionImport(db::Database &db, const PositionPlan &plan);

// The position report of a day and exchange (PS03RP), its query built here.
report::ReportLayout positionReportLayout(const QDate &date, const QString &exchange, bool mtmSummary);

} // namespace kovra::market
