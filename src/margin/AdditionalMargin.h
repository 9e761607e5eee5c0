#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Import of Addtional Margin": a day's additional margin file of MCX or
// NCDEX into ADDMARGIN, one row per margin line with the client code the
// file gives, then each row's client found from that code.
enum class AdditionalLayout {
    Mcx,      // addmargin.txt: every line a margin line
    NcdexNew, // NCDEX_CAM10_<member>_<DDMMYYYY>.CSV: a title line, the date in the name
    NcdexOld, // a title line, the date in field 1 of each margin line
};

struct AdditionalMarginRequest {
    QString exchange;      // Combo1: "MCX" or "NCDEX"
    QDate marginDate;      // DTP1
    QString path;          // TxtFileName
    bool oldLayout = false; // Option2 "Old" (NCDEX only)
    bool deleteOnly = false; // Check1
    QString basis;         // Combo2 "Import Basis": "Actual" (the file code is the client code) or "Short"
    QString user{};        // the operator, who holds the day while its rows are replaced
};

struct AdditionalMarginResult {
    bool deleteOnly = false;
    qint64 deleted = 0, stored = 0;
    qint64 mapped = 0, unmapped = 0; // rows of the day given a client, and left without one
    QString summary() const;
};

// The file the window proposes: NCDEX's import folder and
// NCDEX_CAM10_<member id>_<DDMMYYYY>.CSV, MCX's import folder and
// addmargin.txt; empty for any other exchange.
QString defaultAdditionalMarginPath(db::Database &db, const QString &exchange, const QDate &day);

// The date an NCDEX new-layout name carries: the eight digits after the
// member id `member` ("<member>_DDMMYYYY"); without a member id, the last
// part of the name. Invalid when they are no date.
QDate additionalMarginDateOfName(const QString &path, const QString &member);

// Checks the request and reads the whole file first: an exchange other than
// MCX and NCDEX, no basis, a layout the name contradicts, a missing file, a
// file of another date, a short line, a line without a client code or with a
// margin that is no number is refused naming it, and nothing changes. Then,
// in one transaction: the exchange's rows of the margin date are replaced by
// the file's (with "Delete Only", removed), codes the operator mapped by
// hand are kept for the same file codes, and the other rows are given their
// client by the basis.
AdditionalMarginResult importAdditionalMargins(db::Database &db, const AdditionalMarginRequest &request);

// "Updation of Addtional Margin": one row of a day and exchange.
struct AdditionalMarginRow {
    qint64 id = 0;
    QString client, name, fileCode, instrument, symbol;
    Decimal margin;
};
struct AdditionalMarginDay {
    QList<AdditionalMarginRow> rows;
    Decimal total;
};
// The rows of the exchange (trimmed) and day, in the order they were stored.
AdditionalMarginDay additionalMarginRows(db::Database &db, const QString &exchange, const QDate &day);

struct AdditionalMarginEntry {
    qint64 id = 0;
    QString client; // as typed; trimmed; empty clears the row's client
};
// Writes the client codes that changed, in one transaction, as set by hand,
// and returns how many rows changed. No rows, a code that is no client, or a
// row no longer stored for the exchange is refused before anything is written.
int updateAdditionalMargins(db::Database &db, const QString &exchange, const QList<AdditionalMarginEntry> &entries);

} // namespace kovra::margin
