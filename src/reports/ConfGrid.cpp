#include "reports/ConfGrid.h"

#include "common/CompanyPatterns.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "positions/PositionCommon.h"
#include "report/Report.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace kovra::reports {

using positions::NetPosSheet;

bool confGridClientBlocks(const QString &companyName, const QString &companyKey)
{
    return companyInList(QStringLiteral("ConfGridClientNetFirms"), companyName, companyKey, QStringLiteral("DORSY*"));
}

namespace {

const QStringList kBlockCaptions{"Trade Date", "Contract", "Expiry Date", "Trade Type", "Traded Qty", "Strike Price",
                                 "Option Type", "Mkt. Rate", "Net. Rate", "Tot.Brok.", "Brok Flag", "Debit",
                                 "Credit", "Trade Time", "Trade No.", "Order No."};
const QStringList kStandardCaptions{"Trade Date", "Trade Time", "Symbol", "StrikePrice", "Opt Type", "Expiry Date",
                                    "Type", "Qty.", "Trade Price", "Brok.", "Debit", "Credit",
                                    "User Id", "Trade No.", "Order No.", "Exchange"};

Decimal num(const QVariant &v) { return v.isNull() ? Decimal() : Decimal::fromVariant(v); }
QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
QString day(const QVariant &v) { return v.isNull() ? QString() : DateText::format(v.toDate()); }

struct Row {
    const report::ReportTable &t;
    const QVariantList &r;
    QVariant operator[](const char *f) const { return r.value(t.indexOf(QString::fromLatin1(f))); }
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
    s.setText(row, 1, QStringLiteral("Client:  %1   %2").arg(text(x["CLNT"]), text(x["PAR_NAME"])));
    s.merge(row, 1, 16);
    positions::GridCell &c = s.at(row, 1);
    c.bold = c.centred = true;
    c.blue = blue;
}

} // namespace

positions::NetPosSheet layConfGrid(const report::ReportTable &table, const ConfGridTitles &t, bool blocks)
{
    NetPosSheet s;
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

    // A client's trades together, then by day, time and serial.
    QList<int> order(table.rows.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int i) {
        const Row x{table, table.rows[i]};
        return std::make_tuple(text(x["CLNT"]), x["TRADE_DATE"].toDate(), text(x["TRADE_TIME"]), num(x["TRN_SLNO"]), i);
    };
    std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });

    int row = 6;
    Decimal qty, debit, credit, allQty, allDebit, allCredit;
    auto totalRow = [&](int r, const QString &label, const Decimal &q, const Decimal &d, const Decimal &c) {
        s.setText(r, 3, label);
        s.setNumber(r, 8, q, QStringLiteral("0"));
        s.setNumber(r, 11, d, QStringLiteral("0.00"));
        s.setNumber(r, 12, c, QStringLiteral("0.00"));
        s.setBold(r, 1, 16);
    };
    for (int k = 0; k < order.size(); ++k) {
        const Row x{table, table.rows[order[k]]};
        const Row prev{table, table.rows[order[k == 0 ? 0 : k - 1]]};
        const bool newClient = k == 0 || text(x["CLNT"]) != text(prev["CLNT"]);
        const bool newDay = newClient || x["TRADE_DATE"].toDate() != prev["TRADE_DATE"].toDate();
        if (blocks ? newClient : newDay) {
            clientLine(s, row++, x, !blocks);
            if (!blocks)
                captions(s, row++, kStandardCaptions);
        }
        if (blocks) {
            s.setText(row, 1, day(x["TRADE_DATE"]));
            s.setText(row, 2, text(x["CONTRACT"]).left(12));
            s.setText(row, 3, day(x["EXPIRYDATE"]));
            s.setText(row, 4, text(x["TR_ST"]));
            s.setNumber(row, 5, num(x["TRN_QTY"]));
            s.setNumber(row, 6, num(x["STK"]), QStringLiteral("0.00"));
            s.setText(row, 7, text(x["OPTIONTYPE"]));
            s.setNumber(row, 8, num(x["TRADEPRICE"]), QStringLiteral("0.0000"));
            s.setNumber(row, 9, num(x["NETPRICE"]), QStringLiteral("0.0000"));
            s.setNumber(row, 10, num(x["BROK"]), QStringLiteral("0.00"));
            s.setNumber(row, 12, num(x["PVALUE"]), QStringLiteral("0.00"));
            s.setNumber(row, 13, num(x["SVALUE"]), QStringLiteral("0.00"));
            s.setText(row, 14, text(x["TRADE_TIME"]));
            s.setText(row, 15, text(x["TRADENO"]));
            s.setText(row, 16, text(x["ORDERNO"]));
        } else {
            s.setText(row, 1, day(x["TRADE_DATE"]));
            s.setText(row, 2, text(x["TRADE_TIME"]));
            s.setText(row, 3, text(x["SYMBOL"]));
            s.setNumber(row, 4, num(x["STK"]), QStringLiteral("0.0000"));
            s.setText(row, 5, text(x["OPTIONTYPE"]));
            s.setText(row, 6, day(x["EXPIRYDATE"]));
            s.setText(row, 7, text(x["TR_ST"]));
            s.setNumber(row, 8, num(x["TRN_QTY"]));
            s.setNumber(row, 9, num(x["TRADEPRICE"]), QStringLiteral("0.0000"));
            s.setNumber(row, 10, num(x["BROK"]), QStringLiteral("0.00"));
            s.setNumber(row, 11, num(x["PVALUE"]), QStringLiteral("0.00"));
            s.setNumber(row, 12, num(x["SVALUE"]), QStringLiteral("0.00"));
            s.setText(row, 13, text(x["USERID"]));
            s.setText(row, 14, text(x["TRADENO"]));
            s.setText(row, 15, text(x["ORDERNO"]));
            s.setText(row, 16, text(x["EXCHANGE"]));
        }
        ++row;
        qty += num(x["TRN_QTY"]);
        debit += num(x["PVALUE"]);
        credit += num(x["SVALUE"]);
        const bool last = k + 1 == order.size();
        const Row next{table, last ? table.rows[order[k]] : table.rows[order[k + 1]]};
        const bool closes = last || text(next["CLNT"]) != text(x["CLNT"])
                         || (!blocks && next["TRADE_DATE"].toDate() != x["TRADE_DATE"].toDate());
        if (!closes)
            continue;
        if (blocks) {
            s.setText(row, 1, QStringLiteral("Client Net"));
            s.setNumber(row, 12, debit, QStringLiteral("0.00"));
            s.setNumber(row, 13, credit, QStringLiteral("0.00"));
            ++row;
        } else {
            totalRow(row, QStringLiteral("** G Client Totals"), qty, debit, credit);
            row += 3;
        }
        allQty += qty;
        allDebit += debit;
        allCredit += credit;
        qty = debit = credit = Decimal();
    }
    if (!blocks && !order.isEmpty())
        totalRow(row - 1, QStringLiteral("* Totals"), allQty, allDebit, allCredit);
    s.ensureRow(row);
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
    positions::writeComplete(path, [&](const QString &p) {
        DocumentFile f(p);
        f.write(out.toUtf8());
        f.commit();
    });
}

} // namespace kovra::reports
