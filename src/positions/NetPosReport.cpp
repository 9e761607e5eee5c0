/*
 * Reads the net position rows and joins them with a page layout into a report. prepareNetPos runs
 * the checks, builds the query, takes the layout from the company's folder or from
 * comnetposLayout, and has netPosTable read the rows. netPosTable is also called on its own for
 * the grid, so a change to its columns reaches both. Layout and rows meet only through field
 * names, which must agree between the query, the column sets and the layout.
 */
#include "positions/NetPosReport.h"

#include "common/CompanyPatterns.h"
#include "core/DateText.h"
#include "db/Database.h"
#include "report/LayoutFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <array>

namespace kovra::positions {

using report::Align;
using report::ReportColumn;
using report::textColumn;
using report::ReportLayout;

namespace netposreport {

// The names netPosTable passes on as number columns. The set is built on the first call and kept,
// so the reference stays valid.
const QSet<QString> &numberColumns()
{
    static const QSet<QString> n = {
        QStringLiteral("STRIKEPRICE"), QStringLiteral("MULTIPLIER"), QStringLiteral("MKTLOT"), QStringLiteral("PURQTY"),
        QStringLiteral("PUR_VALUE"), QStringLiteral("SALEQTY"), QStringLiteral("SALE_VALUE"), QStringLiteral("NET_QTY"),
        QStringLiteral("AVGRATE"), QStringLiteral("NET_VALUE"), QStringLiteral("CLOSE_RATE"), QStringLiteral("MTM"),
        QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("TURNOVER"), QStringLiteral("STAMP"),
        QStringLiteral("TURNPER"), QStringLiteral("EXPO"), QStringLiteral("STAXTURN"), QStringLiteral("NSETAX"),
        QStringLiteral("TSTAMP"), QStringLiteral("TSTAX1"), QStringLiteral("TSTAX2"), QStringLiteral("TSTAX3"),
        QStringLiteral("TSTAX"), QStringLiteral("TAX4"), QStringLiteral("SBC_STAX"), QStringLiteral("KKC_STAX"),
        QStringLiteral("MARGIN"), QStringLiteral("FINBAL"), QStringLiteral("CGST"), QStringLiteral("SGST"),
        QStringLiteral("IGST"), QStringLiteral("UTT")};
    return n;
}

// The names passed on as date columns. The grid sorts by expiry in date order only if EXPIRYDATE
// arrives as a date.
const QSet<QString> &dateColumns()
{
    static const QSet<QString> d = {QStringLiteral("FDATE"), QStringLiteral("TDATE"), QStringLiteral("CLOSDATE"),
                                    QStringLiteral("EXPIRYDATE")};
    return d;
}

} // namespace netposreport

namespace {

// Two values of a row read alike: both null, or the same number or text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    // Null matches null alone, so a missing amount is not taken for a zero.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.metaType() == QMetaType::fromType<Decimal>() && b.metaType() == QMetaType::fromType<Decimal>())
        return a.value<Decimal>() == b.value<Decimal>();
    // The types must agree as well, because QVariant may find values of different types equal
    // after converting them.
    return a.metaType() == b.metaType() && a == b;
}

} // namespace

// True selects COMNETPOS_O, whose last column is the turnover instead of the exposure. It has no
// effect when the company's folder supplies a layout file.
bool netPosOtherLayout(const NetPosCompanyInfo &company)
{
    return companyInList(QStringLiteral("NetPosLayoutOFirms"), company.name, company.key, QStringLiteral("VAN*;QAR*"));
}

report::ReportTable netPosTable(db::Database &db, const NetPosQuery &query, const NetPosArgs &args)
{
    using namespace netposreport;
    // The columns the heading reads, found once in the statement's fields.
    struct At {
        bool found = false;
        int code, name, margin, finbal, nsetax, tstamp, tstax, gst[4];
    } at;
    // The text made last and the eleven values it was made from: seven single fields and the four
    // GST parts. Both live only as long as this one read.
    QString lastHeading;
    std::array<QVariant, 11> lastInputs;
    const auto heading = [&](const QStringList &fields, const QVariantList &row) {
        if (!at.found) {
            // A field the statement does not return gets index -1, for which row.value() gives an
            // empty value instead of failing.
            at = {true,
                  int(fields.indexOf(QStringLiteral("CODE"))),
                  int(fields.indexOf(QStringLiteral("NAME"))),
                  int(fields.indexOf(QStringLiteral("MARGIN"))),
                  int(fields.indexOf(QStringLiteral("FINBAL"))),
                  int(fields.indexOf(QStringLiteral("NSETAX"))),
                  int(fields.indexOf(QStringLiteral("TSTAMP"))),
                  int(fields.indexOf(QStringLiteral("TSTAX"))),
                  {int(fields.indexOf(QStringLiteral("CGST"))), int(fields.indexOf(QStringLiteral("SGST"))),
                   int(fields.indexOf(QStringLiteral("IGST"))), int(fields.indexOf(QStringLiteral("UTT")))}};
        }
        // A client's rows follow one another with the same heading: made once.
        const std::array<int, 11> inputs{at.code, at.name, at.margin, at.finbal, at.nsetax, at.tstamp, at.tstax,
                                         at.gst[0], at.gst[1], at.gst[2], at.gst[3]};
        // A null lastHeading marks the first row. After that the text is never null, since it
        // contains at least the " - ". All eleven values are compared, even those the arguments
        // leave out, so a change in one of them merely builds the same text again.
        bool same = !lastHeading.isNull();
        for (size_t k = 0; same && k < inputs.size(); ++k)
            same = sameValue(row.value(inputs[k]), lastInputs[k]);
        if (same)
            return lastHeading;
        // Kept before the new text is built, so that the values and lastHeading always belong to
        // the same row.
        for (size_t k = 0; k < inputs.size(); ++k)
            lastInputs[k] = row.value(inputs[k]);
        QString head = row.value(at.code).toString() + QStringLiteral(" - ") + row.value(at.name).toString();
        auto amount = [&](int i) { return Decimal::fromVariant(row.value(i)).format(u"0.00"); };
        if (args.includeMargin)
            head += QStringLiteral("   Margin: ") + amount(at.margin);
        if (args.includeFinbal)
            head += QStringLiteral("   Ledger Balance: ") + amount(at.finbal);
        if (args.includeTaxes) {
            // The GST figure is the sum of CGST, SGST, IGST and UTT: 9, 9, 0 and 0 show as 18.00.
            Decimal g;
            for (int i : at.gst)
                g += Decimal::fromVariant(row.value(i));
            head += QStringLiteral("   Trxn Chrg: ") + amount(at.nsetax) + QStringLiteral("   Stamp: ") + amount(at.tstamp) +
                    QStringLiteral("   S.Tax: ") + amount(at.tstax) + QStringLiteral("   GST: ") + g.format(u"0.00");
        }
        lastHeading = head;
        return head;
    };
    // The statement groups the trades per client and contract before it
    // joins the clients, contracts and prices to them: the server can size
    // neither grouping, and looping over one it takes for a row joins every
    // client to every position, while merging it with the contracts or the
    // prices on the exchange alone reads them again for each position: the
    // joins are hashed. Its sorts and groupings are given room.
    db::RoomyRead room(db, 64);
    // Both this and `room` are named locals so that they last until the read below is done; the
    // return value is complete before they are destroyed.
    db::JoinsWithoutLoops joins(db);
    // The name lists come out of hash sets and so have no fixed order; nothing may depend on a
    // name's position in them.
    return readTextPositionTable(db, query.sql, query.binds, QStringList(numberColumns().begin(), numberColumns().end()),
                                 QStringList(dateColumns().begin(), dateColumns().end()), heading);
}

// The layout used when the company has no file of its own. It leaves the title empty for
// prepareNetPos to fill in.
ReportLayout comnetposLayout(const NetPosArgs &a, const NetPosQuery &q, bool otherLayout)
{
    using namespace netposreport;
    ReportLayout l;
    l.name = otherLayout ? QStringLiteral("COMNETPOS_O") : QStringLiteral("COMNETPOS");
    l.setText(QStringLiteral("Heading"), a.asOn ? QString(QStringLiteral("Net Position As on ") + DateText::format(a.from))
                                                 : QStringLiteral("Net Position From ") + DateText::format(a.from) +
                                                       QStringLiteral(" To ") + DateText::format(a.to));
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange : ") + a.exchange + QStringLiteral("   Closing Price Date : ") +
                                              DateText::format(a.closeDate));
    l.setPaper(report::PaperA3, report::Orientation::Landscape);
    l.linesPerPage = 60;
    // One switch for all sums: it marks the value columns for totalling and turns on the grand
    // total. Quantities and rates are not marked, as adding them up across contracts would mean
    // little. The group footers are set either way.
    const bool totals = a.clientTotals;
    const char *avg = a.avgRateFormat ? "0.0000" : "0.00";
    l.columns = {textColumn("SYMBOL", "Symbol", 10), textColumn("INSTRUMENT_TYPE", "Type", 7),
                 textColumn("EXPIRYDATE", "Expiry", 10, QStringLiteral("dd-MM-yyyy"), Align::Left),
                 textColumn("STRIKEPRICE", "Strike", 9, QStringLiteral("0.00"), Align::Right), textColumn("OPTIONTYPE", "Opt", 3),
                 textColumn("PURQTY", "Buy Qty", 8, {}, Align::Right),
                 textColumn("PUR_VALUE", "Buy Value", 14, QStringLiteral("0.00"), Align::Right, totals),
                 textColumn("SALEQTY", "Sale Qty", 8, {}, Align::Right),
                 textColumn("SALE_VALUE", "Sale Value", 14, QStringLiteral("0.00"), Align::Right, totals),
                 textColumn("NET_QTY", "Net Qty", 8, {}, Align::Right),
                 textColumn("NET_VALUE", "Net Value", 14, QStringLiteral("0.00"), Align::Right, totals),
                 textColumn("AVGRATE", "Avg Rate", 11, QString::fromLatin1(avg), Align::Right),
                 textColumn("CLOSE_RATE", "Clos Rate", 11, QStringLiteral("0.0000"), Align::Right),
                 textColumn("MTM", "MTM", 14, QStringLiteral("0.00"), Align::Right, totals)};
    if (a.showBrok)
        l.columns << textColumn("BROK", "Brokerage", 11, QStringLiteral("0.00"), Align::Right, totals)
                  << textColumn("STAX", "S.Tax", 10, QStringLiteral("0.00"), Align::Right, totals);
    if (otherLayout)
        l.columns << textColumn("TURNOVER", "Turnover", 15, QStringLiteral("0.00"), Align::Right, totals);
    else
        l.columns << textColumn("EXPO", "Exposure", 15, QStringLiteral("0.00"), Align::Right, totals);
    // The user group is added before the client group, so that clients are grouped within each
    // user. It needs USERID in the rows, hence the test on the query and not on the arguments.
    if (q.userIdWise) {
        report::ReportGroup user;
        user.field = QStringLiteral("USERID");
        user.header = QStringLiteral("User Id : {value}");
        user.footer = QStringLiteral("User Id Total {value}");
        l.groups << user;
    }
    report::ReportGroup client;
    client.field = QStringLiteral("CLIENT");
    client.header = QStringLiteral("Client : {value}");
    client.footer = QStringLiteral("Client Total");
    l.groups << client;
    l.grandTotal = totals;
    if (!q.footer.isEmpty())
        l.setText(QStringLiteral("ReportMsg"), q.footer);
    return l;
}

PreparedNetPos prepareNetPos(db::Database &db, const NetPosArgs &args, const NetPosCompanyInfo &company)
{
    // Both checks come before the query is built, so nothing is read for the report until they
    // have returned.
    checkNetPosArgs(db, args);
    checkNetPosData(db, args);
    PreparedNetPos p;
    p.query = buildNetPosQuery(db, args, NetPosCompany::of(company.name, company.key));
    ReportLayout layout;
    if (!company.folder.isEmpty()) {
        // A report by user looks for its own file name. If that file is missing it goes to the
        // built-in layout and does not try comnetpos.rpt, which is meant for reports without the
        // user group.
        const QString file = QDir(company.folder).filePath(p.query.userIdWise ? QStringLiteral("comnetpos_id.rpt")
                                                                                : QStringLiteral("comnetpos.rpt"));
        if (QFileInfo::exists(file)) {
            layout = report::loadLayout(file);
            p.layoutFile = file;
        }
    }
    // layoutFile is set only after a file has loaded, so an empty name means the built-in layout,
    // here and for the caller.
    if (p.layoutFile.isEmpty())
        layout = comnetposLayout(args, p.query, netPosOtherLayout(company));
    // A title from the layout file wins; the company's name fills in only where there is none.
    if (layout.title.isEmpty())
        layout.title = company.name;
    // The statement is the program's: whatever the file says, no query of its own runs.
    layout.sql.clear();
    layout.binds.clear();
    // The layout must be final at this point, with its title set and its statement cleared,
    // because it is handed to the report together with the rows.
    p.report = std::make_shared<report::Report>(layout, netPosTable(db, p.query, args));
    return p;
}

} // namespace kovra::positions
