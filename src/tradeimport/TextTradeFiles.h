#pragma once

#include "tradeimport/ImportContext.h"

#include <QByteArrayView>
#include <QDate>
#include <QSet>

#include <optional>

namespace kovra::tradeimport {

// The comma-separated trade text files of the NSE terminals, front ends and
// back offices that are read line by line. They differ only in where their
// fields stand and in a few choices, which their layout rows hold.
enum class TextTradeFile {
    TradeTxt,   // the single terminal's Trade.txt
    Now,        // the NOW terminal's file
    Notis,      // the NOTIS terminal's file
    FastTrade,  // the Fast Trade terminal's file
    Greek,      // the Greek terminal's file
    BackOffice, // the back office's daily export (NSE, USE, BSE)
};
void readTextTradeFile(ImportContext &ctx, TextTradeFile file);

// The fill report of a trading front end: its NSE currency fills.
void readFillReport(ImportContext &ctx);
// The back office's daily export of the MCX currency trades.
void readMcxBackOfficeFile(ImportContext &ctx);
// A small file of currency futures trades written by hand.
void readManualTradeFile(ImportContext &ctx);

// The terminal users ('A' rows) and the file client codes ('V' rows) of the
// terminal master whose trades a line-by-line reader imports, on `exchange`.
// A list without rows lets everything pass. Client codes are compared as
// stored; user ids with the stored codes trimmed, and without their leading
// zeros when `usersWithoutZeros`.
struct TerminalFilter {
    bool hasUsers = false, hasClients = false;
    QSet<QString> users, clients;

    static TerminalFilter load(db::Database &db, const QString &exchange, bool usersWithoutZeros);
    bool passes(const QString &user, const QString &client) const;
};

// The lots of a quantity text: the number it begins with, rounded to a whole
// number half to even (2.5 -> 2, 3.5 -> 4). None when the text begins with
// no number or the lots do not fit 32 bits.
std::optional<qint64> lotsOfText(QByteArrayView text);
// A maturity written as seconds from 1 January 1980: its day. None when the
// text is no whole number of seconds, or a negative one.
std::optional<QDate> dateFrom1980Seconds(QByteArrayView text);
// A fill report's "MM-DD-YYYY" date.
std::optional<QDate> monthFirstDate(QByteArrayView text);

} // namespace kovra::tradeimport
