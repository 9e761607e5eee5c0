#pragma once

#include "margin/DepositMargin.h"
#include "margin/MarginGrid.h"
#include "margin/MarginReportFile.h"
#include "margin/MarginStatements.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// What the margin edit window does differently on its two desks: the
// NSE/BSE/USE desk (any of the exchanges of its list, either margin file
// type, the interest-rate futures' own table) and the MCX (MSEI) desk (the
// MG13 rows of exchange "MCX" only, with their regular and special margins).

// The exchanges of the window's list, and the one it opens on.
QStringList deskExchanges(DepositDesk desk);
QString deskOpeningExchange(DepositDesk desk, const QString &mainExchange);

// The rows the boxes choose. The MCX desk has one exchange and file type and
// no interest-rate futures, whatever is passed.
MarginScope deskScope(DepositDesk desk, const QDate &date, const QString &exchange, const QString &fileType,
                      bool interestFutures);

// The client margin reporting file of the day, in the exchange's folder.
QString deskReportingFileName(db::Database &db, DepositDesk desk, const QString &exchange, const QDate &date, const QString &exportFolder);

// "Show(F8)": the rows of the scope. On the NSE/BSE/USE desk "Total Init
// Margin" adds the special margins when the company's setting
// InitTotalAddsSpecMargin says so; the MCX desk's never does.
MarginDay showDeskMargins(db::Database &db, DepositDesk desk, const MarginScope &scope, const QString &company);

// "Save(F9)": the grid's changed rows, into the desk's own margin columns
// (extreme loss and initial margin; the MCX desk's regular and special margins).
MarginSaveResult saveDeskMargins(db::Database &db, DepositDesk desk, const MarginScope &shown,
                                 const QList<MarginEdit> &changed, const QString &user, const QString &machine);

// The question Save asks when the boxes have moved on from the day shown.
QString otherDayQuestion(DepositDesk desk, const MarginScope &shown);

// The bulk settings Save runs for its two boxes, in order: "Make Deposit
// Margin=Total Margin" and "Make Deposit Margin=Total Margin +1500" (on the
// MCX desk, the rows that carry deposits).
BulkDeposit equalMarginBulk();
BulkDeposit plus1500Bulk(DepositDesk desk);
// Refuses, naming `box`, a user without the bulk right: asked before Save
// writes anything, so a refused Save leaves the grid's rows unsaved.
void refuseBulkWithoutRight(db::Database &db, const QString &user, const QString &box);

// "Export ": the rows the reporting file holds short of their margin, and the
// file written, with what was written said. The MCX desk's file takes the
// date, the path (trimmed) and the format only.
int deskShortRows(db::Database &db, DepositDesk desk, const ReportFileInput &in);
QString writeDeskReportingFile(db::Database &db, DepositDesk desk, const ReportFileInput &in);

// Whether the exchange's parameters leave the ELM out of the variance: the
// NSE/BSE/USE desk reads a missing setting as "no", the MCX desk as nothing
// to say (the boxes stay as they are).
std::optional<bool> deskExcludesElm(db::Database &db, DepositDesk desk, const QString &exchange);

// The switches of "Update Deposit Margin" before the window's boxes set
// theirs: the MCX desk counts none of the other desk's components.
DepositOptions deskDepositOptions(DepositDesk desk);

// "Update Deposit Margin"'s company variants: the MCX desk always matches the
// depository id of a DP POA holding.
DepositSettings deskDepositSettings(DepositDesk desk, const QString &company);

// The statements' price date: the MCX desk of a company pricing at one date
// (setting SecurityPricesOfOneDate) takes the price date the last deposit
// update found; else none (each scrip's latest price).
QDate statementPriceDate(DepositDesk desk, const QString &company, const QDate &lastPriceDate);

// "View(F11)" goes to the dot-matrix printer for the lists, and for the
// statements only on the MCX desk of a company whose setting
// MarginStatementDotMatrix asks for it.
bool viewsOnDotMatrix(DepositDesk desk, MarginReportKind kind, const QString &company);

} // namespace kovra::margin
