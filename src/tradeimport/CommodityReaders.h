#pragma once

#include "core/PlainFile.h"
#include "tradeimport/CommodityImport.h"

namespace kovra::tradeimport {

// What a commodity trade file layout means beyond its fields: the frame's
// steps read it, the field maps of CommodityReaders.cpp fill the legs.
struct CommodityRules {
    QString exchange;
    bool inLots = true;        // quantities are lots: TRN_QTY = lots x MKTLOT, UNIT the lots
    bool clientList = true;    // the exchange's 'V' list of client ids narrows the file
    bool sideInTrades = false; // BUYSELLIND reaches the trades, swapped on the exchange-side row
    bool extraProPair = false; // the company's extra pro member and client count as pro trades
    // What makes a trade the same as one the day holds: trade and order
    // number, and for the NCDEX files the signed quantity (and, for a sell
    // of the two-sided file, the trade time).
    enum class Same { TradeOrder, TradeOrderQuantity, TradeOrderQuantitySellTime } same = Same::TradeOrder;
    // An empty file box says "Specify the file to import." (the text files)
    // rather than "Missing or Invalid Trade File!".
    bool asksForTheFile = false;
    // The title "File Doesn't belong to given date" is shown under.
    QString wrongDayTitle = QStringLiteral("Message");

    // The words a file not there is refused in: "Missing or Invalid Trade
    // File!", but the text files' readers, which open the file as named
    // without looking for it first, have none of their own.
    MissingFileWords missingFile() const
    {
        return asksForTheFile ? MissingFileWords::named() : MissingFileWords(QStringLiteral("Missing or Invalid Trade File!"));
    }
};
const CommodityRules &commodityRules(CommodityLayout layout);

// Reads the whole file of the request by its layout into `plan.legs`, in
// file order, counting the lines of other instruments and those the
// window's user id leaves out. Every line is checked as it is read (fields,
// numbers, dates, the day of every trade); a refusal names the line.
// `memberId` is the member's trading id, the pro trades' member of the
// layouts whose lines name none.
void readCommodityFile(const CommodityImportRequest &request, CommodityLayout layout, const QString &memberId,
                       CommodityPlan &plan);

} // namespace kovra::tradeimport
