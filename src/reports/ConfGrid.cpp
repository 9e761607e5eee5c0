/*
 * Lays confirmation rows out as a sheet held in memory and writes such a sheet as CSV. The table's
 * columns are found by name, then row numbers rather than rows are sorted, and one pass over them
 * compares each trade with its neighbours to decide where a heading opens and where a total
 * closes. The same pass serves both layouts, told apart by one flag. The CSV text is taken from
 * the finished sheet's shown cells, so the layout must be complete before it is written.
 */
#include "reports/ConfGrid.h"

#include "common/CompanyPatterns.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "positions/PositionCommon.h"
#include "report/Report.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <tuple>
#include <vector>

namespace kovra::reports {

using positions::NetPosSheet;

bool confGridClientBlocks(const QString &companyName, const QString &companyKey)
{
    return companyInList(QStringLiteral("ConfGridClientNetFirms"), companyName, companyKey, QStringLiteral("DORSY*"));
}

namespace {

// Both lists must hold sixteen captions in column order: captions() reads entries 0 to 15 without
// checking the length, and the cell numbers in layConfGrid follow the same positions. "Debit" at
// entry 11 here heads column 12, while the standard list has it at entry 10 for column 11.
const QStringList kBlockCaptions{"Trade Date", "Contract", "Expiry Date", "Trade Type", "Traded Qty", "Strike Price",
                                 "Option Type", "Mkt. Rate", "Net. Rate", "Tot.Brok.", "Brok Flag", "Debit",
                                 "Credit", "Trade Time", "Trade No.", "Order No."};
const QStringList kStandardCaptions{"Trade Date", "Trade Time", "Symbol", "StrikePrice", "Opt Type", "Expiry Date",
                                    "Type", "Qty.", "Trade Price", "Brok.", "Debit", "Credit",
                                    "User Id", "Trade No.", "Order No.", "Exchange"};

// A null becomes zero, so that missing values can take part in the sort keys and the sums.
Decimal num(const QVariant &v) { return v.isNull() ? Decimal() : Decimal::fromVariant(v); }
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
QString day(const QVariant &v) { return v.isNull() ? QString() : DateText::format(v.toDate()); }

// The table's columns the grid reads, each found by its name once.
namespace col {
// The order must match kFieldNames entry for entry, since columnsOf pairs the two by number.
// kFieldCount stays last because it sizes both arrays.
enum Field {
    kBrok, kClnt, kContract, kExchange, kExpirydate, kNetprice, kOptiontype, kOrderno, kParName, kPvalue, kStk, kSvalue,
    kSymbol, kTradeno, kTradeprice, kTradeDate, kTradeTime, kTrnQty, kTrnSlno, kTrSt, kUserid, kFieldCount
};
} // namespace col
const char *const kFieldNames[col::kFieldCount] = {
    "BROK", "CLNT", "CONTRACT", "EXCHANGE", "EXPIRYDATE", "NETPRICE", "OPTIONTYPE", "ORDERNO", "PAR_NAME", "PVALUE", "STK", "SVALUE",
    "SYMBOL", "TRADENO", "TRADEPRICE", "TRADE_DATE", "TRADE_TIME", "TRN_QTY", "TRN_SLNO", "TR_ST", "USERID"};
using Columns = std::array<int, col::kFieldCount>;
Columns columnsOf(const report::ColumnTable &t)
{
    Columns at;
    for (int f = 0; f < col::kFieldCount; ++f)
        at[size_t(f)] = t.indexOf(QString::fromLatin1(kFieldNames[f]));
    return at;
}

// A view of one table row that holds references, so the column list and the table must outlive it.
// A column the table lacks has a negative index and reads as a null value, which num, text and day
// then turn into zero or an empty string.
struct Row {
    const Columns &at;
    const report::ColumnTable &t;
    qint64 r;
    QVariant operator[](col::Field f) const { return at[size_t(f)] < 0 ? QVariant() : t.value(r, at[size_t(f)]); }
};

void captions(NetPosSheet &s, int row, const QStringList &texts)
{
    for (int c = 1; c <= 16; ++c) {
        s.setText(row, c, texts[c - 1]);
        s.at(row, c).bold = true;
    }
}

void clientLine(NetPosSheet &s, int row, const Row &x, bool blue)
{
    // Both values go in with one arg call, so a "%2" inside a client code is left as it is rather
    // than replaced by the name.
    s.setText(row, 1, QStringLiteral("Client:  %1   %2").arg(text(x[col::kClnt]), text(x[col::kParName])));
    s.merge(row, 1, 16);
    positions::GridCell &c = s.at(row, 1);
    c.bold = c.centred = true;
    c.blue = blue;
}

} // namespace

positions::NetPosSheet layConfGrid(const report::ReportTable &table, const ConfGridTitles &t, bool blocks)
{
    return layConfGrid(report::ColumnTable::fromTable(table), t, blocks);
}

positions::NetPosSheet layConfGrid(const report::ColumnTable &table, const ConfGridTitles &t, bool blocks)
{
    NetPosSheet s;
    // Rows 0 to 4 carry the five titles and row 5 the captions, which makes six. The body's
    // starting row below has to change together with this number.
    s.fixedRows = 6;
    s.setShape(7, 17);
    s.widths = {{0, 20}, {1, 75}, {2, 75}, {3, 110}, {4, 80}, {5, 80}, {6, 50}, {7, 50}, {8, 90}, {9, 90}, {10, 90}, {11, 90}};
    const QStringList titles{t.company, t.add1 + QLatin1Char(' ') + t.add2, t.add3 + QLatin1Char(' ') + t.add4,
                             QStringLiteral("Trade Confirmation "), QStringLiteral("Exchange :-") + t.exchange};
    for (int r = 0; r < titles.size(); ++r) {
        s.setText(r, 1, titles[r]);
        s.merge(r, 1, 16);
        s.at(r, 1).bold = s.at(r, 1).centred = true;
    }
    captions(s, 5, blocks ? kBlockCaptions : kStandardCaptions);
    for (int c = 6; c <= 16; ++c)
        s.rightAligned.insert(c);

    // A client's trades together, then by day, time and serial: each row's key made once.
    const Columns at = columnsOf(table);
    // Tuples compare field by field, so the order of the fields is the sort order. The row number
    // comes last: it makes each key distinct, and trades alike in the other fields keep the
    // table's order although std::sort is not stable. Times compare as text, so "09:15:00" comes
    // before "10:02:00".
    std::vector<std::tuple<QString, QDate, QString, Decimal, int>> keys;
    keys.reserve(size_t(table.size()));
    for (int i = 0; i < table.size(); ++i) {
        const Row x{at, table, i};
        keys.emplace_back(text(x[col::kClnt]), x[col::kTradeDate].toDate(), text(x[col::kTradeTime]), num(x[col::kTrnSlno]), i);
    }
    std::sort(keys.begin(), keys.end());
    QList<int> order;
    order.reserve(table.size());
    for (const auto &k : keys)
        order << std::get<4>(k);

    int row = 6;
    // The first three sum the section that is open and go back to zero when it closes; the other
    // three gather the closed sections for the "* Totals" row.
    Decimal qty, debit, credit, allQty, allDebit, allCredit;
    // Columns 8, 11 and 12 are quantity, debit and credit of the standard layout. The block layout
    // has its values elsewhere and writes its own "Client Net" row.
    auto totalRow = [&](int r, const QString &label, const Decimal &q, const Decimal &d, const Decimal &c) {
        s.setText(r, 3, label);
        s.setNumber(r, 8, q, QStringLiteral("0"));
        s.setNumber(r, 11, d, QStringLiteral("0.00"));
        s.setNumber(r, 12, c, QStringLiteral("0.00"));
        s.setBold(r, 1, 16);
    };
    for (int k = 0; k < order.size(); ++k) {
        const Row x{at, table, order[k]};
        // The first trade stands in as its own predecessor to keep the index valid; the k == 0
        // test settles newClient before that row is compared.
        const Row prev{at, table, order[k == 0 ? 0 : k - 1]};
        const bool newClient = k == 0 || text(x[col::kClnt]) != text(prev[col::kClnt]);
        const bool newDay = newClient || x[col::kTradeDate].toDate() != prev[col::kTradeDate].toDate();
        // A change of day opens a section in the standard layout but not in the block layout,
        // where the single caption row at the top serves the whole sheet.
        if (blocks ? newClient : newDay) {
            clientLine(s, row++, x, !blocks);
            if (!blocks)
                captions(s, row++, kStandardCaptions);
        }
        if (blocks) {
            s.setText(row, 1, day(x[col::kTradeDate]));
            s.setText(row, 2, text(x[col::kContract]).left(12));
            s.setText(row, 3, day(x[col::kExpirydate]));
            s.setText(row, 4, text(x[col::kTrSt]));
            s.setNumber(row, 5, num(x[col::kTrnQty]));
            s.setNumber(row, 6, num(x[col::kStk]), QStringLiteral("0.00"));
            s.setText(row, 7, text(x[col::kOptiontype]));
            s.setNumber(row, 8, num(x[col::kTradeprice]), QStringLiteral("0.0000"));
            s.setNumber(row, 9, num(x[col::kNetprice]), QStringLiteral("0.0000"));
            s.setNumber(row, 10, num(x[col::kBrok]), QStringLiteral("0.00"));
            // Column 11, headed "Brok Flag", gets no value, so debit and credit stand one column
            // further right than in the standard layout.
            s.setNumber(row, 12, num(x[col::kPvalue]), QStringLiteral("0.00"));
            s.setNumber(row, 13, num(x[col::kSvalue]), QStringLiteral("0.00"));
            s.setText(row, 14, text(x[col::kTradeTime]));
            s.setText(row, 15, text(x[col::kTradeno]));
            s.setText(row, 16, text(x[col::kOrderno]));
        } else {
            s.setText(row, 1, day(x[col::kTradeDate]));
            s.setText(row, 2, text(x[col::kTradeTime]));
            s.setText(row, 3, text(x[col::kSymbol]));
            s.setNumber(row, 4, num(x[col::kStk]), QStringLiteral("0.0000"));
            s.setText(row, 5, text(x[col::kOptiontype]));
            s.setText(row, 6, day(x[col::kExpirydate]));
            s.setText(row, 7, text(x[col::kTrSt]));
            s.setNumber(row, 8, num(x[col::kTrnQty]));
            s.setNumber(row, 9, num(x[col::kTradeprice]), QStringLiteral("0.0000"));
            s.setNumber(row, 10, num(x[col::kBrok]), QStringLiteral("0.00"));
            s.setNumber(row, 11, num(x[col::kPvalue]), QStringLiteral("0.00"));
            s.setNumber(row, 12, num(x[col::kSvalue]), QStringLiteral("0.00"));
            s.setText(row, 13, text(x[col::kUserid]));
            s.setText(row, 14, text(x[col::kTradeno]));
            s.setText(row, 15, text(x[col::kOrderno]));
            s.setText(row, 16, text(x[col::kExchange]));
        }
        ++row;
        qty += num(x[col::kTrnQty]);
        debit += num(x[col::kPvalue]);
        credit += num(x[col::kSvalue]);
        const bool last = k + 1 == order.size();
        const Row next{at, table, last ? order[k] : order[k + 1]};
        // This is the opening test applied to the following trade, so a section opened above is
        // closed exactly once. The two conditions must stay in step, or totals would run across
        // sections.
        const bool closes = last || text(next[col::kClnt]) != text(x[col::kClnt])
                         || (!blocks && next[col::kTradeDate].toDate() != x[col::kTradeDate].toDate());
        if (!closes)
            continue;
        if (blocks) {
            s.setText(row, 1, QStringLiteral("Client Net"));
            s.setNumber(row, 12, debit, QStringLiteral("0.00"));
            s.setNumber(row, 13, credit, QStringLiteral("0.00"));
            ++row;
        } else {
            totalRow(row, QStringLiteral("** G Client Totals"), qty, debit, credit);
            // Leaves two empty rows below the total. One client with two trades on one day takes
            // rows 6 (client), 7 (captions), 8 and 9 (trades) and 10 (total), which moves row to
            // 13. "* Totals" then goes to row 12, and ensureRow(14) keeps rows 13 and 14 empty
            // below it.
            row += 3;
        }
        allQty += qty;
        allDebit += debit;
        allCredit += credit;
        qty = debit = credit = Decimal();
    }
    // The standard layout ends with two empty rows below "* Totals", the
    // client blocks with one below the last "Client Net".
    const bool grandTotal = !blocks && !order.isEmpty();
    if (grandTotal)
        totalRow(row - 1, QStringLiteral("* Totals"), allQty, allDebit, allCredit);
    s.ensureRow(grandTotal ? row + 1 : row);
    return s;
}

QString confGridFileName(const QDate &from)
{
    return QStringLiteral("DAV_Trade_Confirmation") + positions::fileDate(from) + QStringLiteral(".csv");
}

void writeConfGridCsv(const QString &path, const positions::NetPosSheet &s)
{
    QString out;
    for (int r = 0; r < s.rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < s.columnCount(); ++c)
            cells << report::csvField(s.shown(r, c));
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    // The callback writes to the path it is handed, which need not be the final one, and commit()
    // has to come after the whole text is written.
    positions::writeComplete(path, [&](const QString &p) {
        DocumentFile f(p);
        f.write(out.toUtf8());
        f.commit();
    });
}

} // namespace kovra::reports
