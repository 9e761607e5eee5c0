/*
 * Builds the custodian contract notes of a run of days: it reads a client's custodial charges from
 * the database, turns them into an XHTML page and writes a file for each note that passes its
 * checks. RunCustodianNotes drives it: after the checks it walks the days, lists their notes and
 * hands them one by one to writeCustodianNote, which gathers trade rows, master data and levies
 * into a CustodianNote and lets the chosen layout make the page. An empty contract number, passed
 * through the whole chain, means one note for all of the client's contracts of the day.
 * CustodianNotePage is the live layout; its writers must run in order, because they share one open
 * table and the bill needs the totals of the trades.
 */
#include "contractnotes/CustodianNotes.h"

#include "charges/WorkingDays.h"
#include "common/ActivityLog.h"
#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "common/Lookups.h"

#include "contractnotes/AmountWords.h"
#include "contractnotes/CustodianLayouts.h"
#include "contractnotes/NoteHtml.h"
#include "core/DocumentFile.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace kovra::contractnotes {

namespace {

using db::Database;

// The order is a contract with the SELECT in CustodianRows: four parts of the GST on brokerage,
// four on the transaction charge, four on the SEBI charge, each group as CGST, SGST, IGST, UTT.
// The row reader picks them by position, so a change here needs the same change in the outer
// column list and in the index arithmetic.
const char *const kGstParts[12] = {"CGST",           "SGST",           "IGST",           "UTT",
                                   "TRXN_CHRG_CGST", "TRXN_CHRG_SGST", "TRXN_CHRG_IGST", "TRXN_CHRG_UTT",
                                   "SEBI_CHRG_CGST", "SEBI_CHRG_SGST", "SEBI_CHRG_IGST", "SEBI_CHRG_UTT"};

// Keeps a database null apart from a zero, so that the page can leave an unknown brokerage blank
// while it still prints a real zero as a figure.
std::optional<Decimal> optionalDecimal(const db::Query &q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    return q.decimal(i);
}

// A missing levy becomes a single space, so its line still appears on the bill without a figure.
QString orBlank(const std::optional<Decimal> &v) { return v ? zero00(*v) : QStringLiteral(" "); }

} // namespace

// Sums the charge rows by contract, option type, strike and side in an inner query, then joins the
// result to the contract numbers issued to the client that day. The join is an inner one, so
// trades without a matching contract number give no row, and a client with none gets an empty
// list. With an empty contNo the rows of every contract come back.
QList<CustodianRow> CustodianRows(Database &db, const QString &exchange, const QString &client, const QDate &date,
                                  const QString &contNo)
{
    QStringList parts, groupParts;
    // The twelve names are built twice: with an alias for the inner SELECT and without one for the
    // GROUP BY. They are grouped by rather than summed, so charge rows of one contract and side
    // whose GST differs stay apart as separate trade rows.
    for (const char *p : kGstParts) {
        parts << QStringLiteral("COALESCE(c.%1, 0) AS %1").arg(QLatin1String(p));
        groupParts << QStringLiteral("COALESCE(c.%1, 0)").arg(QLatin1String(p));
    }
    // TRN_QTY is signed, buys positive and sells negative, while Q counts the same units without a
    // sign. QV is quantity times market rate, so QV divided by Q gives the average rate. BROK,
    // DEBIT and STAX are summed without COALESCE, which leaves them null when no row of the group
    // has a value.
    QString sql = QStringLiteral(
                      "SELECT cp.CONTNO, g.CONTNAME, g.OPTIONTYPE, g.STRIKE, g.BSFLAG, g.INCLUDE_STAX, g.TRN_QTY, g.QV, g.Q, "
                      "g.TRN_BROK, g.DEBIT, g.STAX, g.CUST_TRXN, g.CUST_SEBI, g.CUST_STAMP, g.STAX_TRXN, "
                      "g.CGST, g.SGST, g.IGST, g.UTT, g.TRXN_CHRG_CGST, g.TRXN_CHRG_SGST, g.TRXN_CHRG_IGST, g.TRXN_CHRG_UTT, "
                      "g.SEBI_CHRG_CGST, g.SEBI_CHRG_SGST, g.SEBI_CHRG_IGST, g.SEBI_CHRG_UTT FROM ("
                      "SELECT c.CONTNAME, c.OPTIONTYPE, COALESCE(c.STRIKEPRICE, 0) AS STRIKE, c.BSFLAG, c.EXCHANGE, c.TRADE_DATE, "
                      "COALESCE(p.INCLUDE_STAX, 'N') AS INCLUDE_STAX, %1, "
                      "SUM(CASE WHEN c.BSFLAG = 'BUY' THEN COALESCE(c.CUST_QTY, 0) ELSE 0 - COALESCE(c.CUST_QTY, 0) END) AS TRN_QTY, "
                      "SUM(COALESCE(c.CUST_QTY, 0) * COALESCE(c.MKTRATE, 0)) AS QV, SUM(COALESCE(c.CUST_QTY, 0)) AS Q, "
                      "SUM(c.BROK) AS TRN_BROK, SUM(c.DEBIT) AS DEBIT, SUM(c.STAX) AS STAX, "
                      "SUM(COALESCE(c.CUST_TRXN, 0)) AS CUST_TRXN, SUM(COALESCE(c.CUST_SEBI, 0)) AS CUST_SEBI, "
                      "SUM(COALESCE(c.CUST_STAMP, 0)) AS CUST_STAMP, SUM(COALESCE(c.STAX_TRXN, 0)) AS STAX_TRXN "
                      "FROM {CUST_CUCHARGES} c JOIN {CUPARTYMST} p ON p.PAR_CODE = c.CLIENTCD "
                      "WHERE c.TRADE_DATE = ? AND c.EXCHANGE = ? AND c.CLIENTCD = ? "
                      "GROUP BY c.CONTNAME, c.OPTIONTYPE, COALESCE(c.STRIKEPRICE, 0), c.BSFLAG, c.EXCHANGE, c.TRADE_DATE, "
                      "COALESCE(p.INCLUDE_STAX, 'N'), %2) g "
                      "JOIN {CUCPARTYCONT} cp ON cp.CONTNAME = g.CONTNAME AND cp.STRIKEPRICE = g.STRIKE "
                      "AND cp.OPTIONTYPE = g.OPTIONTYPE AND cp.EXCHANGE = g.EXCHANGE AND cp.BSFLAG = g.BSFLAG "
                      "AND cp.PDATE = g.TRADE_DATE AND cp.PARTY_CD = ?")
                      .arg(parts.join(QStringLiteral(", ")), groupParts.join(QStringLiteral(", ")));
    // The client is bound twice, once for the charge rows and once for the contract numbers. The
    // optional contract number is the last placeholder in the text, so its value must be the last
    // one bound.
    QVariantList binds{date, exchange, client, client};
    if (!contNo.isEmpty()) {
        sql += QStringLiteral(" AND cp.CONTNO = ?");
        binds << contNo;
    }
    // Within a contract name BUY sorts before SELL. writeTrades closes a scrip whenever the name
    // changes between neighbouring rows, so this order decides where its summaries fall.
    sql += QStringLiteral(" ORDER BY g.CONTNAME, g.BSFLAG, cp.CONTSLNO");
    QList<CustodianRow> rows;
    auto q = db.query(sql, binds);
    while (q.next()) {
        CustodianRow r;
        // A note over all contracts carries no single number, so the field is left empty even
        // though the query returned one; the page then shows a blank number.
        r.contNo = contNo.isEmpty() ? QString() : q.text(0);
        r.contName = q.text(1);
        r.optionType = q.text(2);
        r.strike = q.decimal(3);
        r.side = q.text(4);
        // A null setting was turned into N by the query, so a client without one counts as not
        // included. Any value other than N counts as included, and the levies query tests the same
        // way.
        const bool included = q.text(5) != QLatin1String("N");
        r.secName = r.contName + QLatin1Char('-') + r.optionType + QLatin1Char('-') + r.strike.toString();
        r.qty = q.decimal(6);
        const Decimal units = q.decimal(8);
        // The weighted average rate, to four decimals. 10 units at 83.10 and 20 at 83.25 give 2496
        // / 30 = 83.2. A group with no units gets rate zero instead of a division by zero.
        r.rate = units.isZero() ? Decimal() : (q.decimal(7) / units).roundHalfAway(4);
        // The sign follows the money: a purchase is negative and a sale positive. Buying 30 at
        // 83.2 gives -2496. Later steps subtract charges from this figure, which makes a purchase
        // cost more and a sale bring in less.
        r.total = -(r.qty * r.rate);
        r.brok = optionalDecimal(q, 9);
        r.debit = optionalDecimal(q, 10);
        r.stax = optionalDecimal(q, 11);
        r.trxn = q.decimal(12);
        r.sebi = q.decimal(13);
        r.stamp = q.decimal(14);
        r.staxTrxn = q.decimal(15);
        Decimal gst[12];
        for (int i = 0; i < 12; ++i)
            gst[i] = q.decimal(16 + i);
        // The GST on brokerage is also kept by itself, because a row's own net on the page deducts
        // just this part, whatever the client's setting.
        r.brokCgst = gst[0];
        r.brokSgst = gst[1];
        r.brokIgst = gst[2];
        r.brokUtt = gst[3];
        // When the client's brokerage does not include the tax, the GST on the transaction and
        // SEBI charges is added to that on brokerage. With 9, 2 and 1 the row carries 12; for a
        // client whose brokerage includes it, the row carries 9.
        r.cgst = included ? gst[0] : gst[0] + gst[4] + gst[8];
        r.sgst = included ? gst[1] : gst[1] + gst[5] + gst[9];
        r.igst = included ? gst[2] : gst[2] + gst[6] + gst[10];
        r.utt = included ? gst[3] : gst[3] + gst[7] + gst[11];
        rows << r;
    }
    return rows;
}

// Returns the levies printed under the trades, in one query of sums. A null side asks for the
// whole day of the client on the exchange; otherwise the row passed in supplies the contract,
// strike, option type and side to sum. The two cases differ in how nulls and GST are treated and
// in where the stamp duty comes from.
CustodianLevies CustodianNoteLevies(Database &db, const QString &exchange, const QString &client, const QDate &date,
                                    const CustodianRow *side)
{
    // All contracts: every charge row of the client, day and exchange, each
    // column's nulls counted as 0, the GST on brokerage and on the
    // transaction charge. One contract: the charge rows of the note's side,
    // summed as its trade row sums them (brokerage and service tax null only
    // when every row's is), and its GST as that row carries it (with the GST
    // on the charges and the SEBI fee unless the client's brokerage includes
    // it) summed over the whole side, as every other levy of the note is:
    // rows of one side whose GST differs are apart in the trade rows.
    const auto orZero = [](const char *column) { return QStringLiteral("COALESCE(c.%1, 0)").arg(QLatin1String(column)); };
    // The position in this list is the column number read back below: 0 to 5 for brokerage,
    // service tax, tax on the transaction charge, transaction charge, SEBI fee and stamp duty, 6
    // to 9 for the GST parts, 10 for the debit, and 11 for the row count appended last. Inserting
    // a sum in the middle shifts the later indexes.
    QStringList sums;
    sums << (side ? QStringLiteral("c.BROK") : orZero("BROK")) << (side ? QStringLiteral("c.STAX") : orZero("STAX"))
         << orZero("STAX_TRXN") << orZero("CUST_TRXN") << orZero("CUST_SEBI") << orZero("CUST_STAMP");
    for (const char *part : {"CGST", "SGST", "IGST", "UTT"}) {
        const QString own = orZero(part), charge = QStringLiteral("COALESCE(c.TRXN_CHRG_%1, 0)").arg(QLatin1String(part));
        // With GST of 9 on brokerage, 2 on the transaction charge and 1 on the SEBI fee, one side
        // gives 12 for a client marked N and 9 for one who is not. The whole note gives 11 in both
        // cases, as it takes the first two and ignores the setting.
        sums << (side ? QStringLiteral("%1 + CASE WHEN COALESCE(p.INCLUDE_STAX, 'N') = 'N' THEN %2 + COALESCE(c.SEBI_CHRG_%3, 0) "
                                       "ELSE 0 END")
                            .arg(own, charge, QLatin1String(part))
                      : own + QStringLiteral(" + ") + charge);
    }
    sums << orZero("DEBIT");
    QString sql = QStringLiteral("SELECT ");
    for (const QString &e : std::as_const(sums))
        sql += QStringLiteral("SUM(%1), ").arg(e);
    sql += QStringLiteral("COUNT(*) FROM {CUST_CUCHARGES} c JOIN {CUPARTYMST} p ON p.PAR_CODE = c.CLIENTCD "
                          "WHERE c.TRADE_DATE = ? AND c.EXCHANGE = ? AND c.CLIENTCD = ?");
    QVariantList binds{date, exchange, client};
    if (side) {
        // The strike is compared through the same COALESCE that CustodianRows groups by, so a
        // charge row with a null strike is found again by the row's strike of 0.
        sql += QStringLiteral(" AND c.CONTNAME = ? AND COALESCE(c.STRIKEPRICE, 0) = ? AND c.OPTIONTYPE = ? AND c.BSFLAG = ?");
        binds << side->contName << QVariant::fromValue(side->strike) << side->optionType
              << (side->buy() ? QStringLiteral("BUY") : QStringLiteral("SELL"));
    }
    CustodianLevies l;
    auto q = db.query(sql, binds);
    // A sum without GROUP BY returns one row even when nothing matched, so the row count, not
    // next(), tells whether there were charges. Without any, the levies stay as
    // default-constructed.
    if (!q.next() || q.integer(11) == 0)
        return l;
    l.brokerage = optionalDecimal(q, 0);
    // The printed service tax is the tax on brokerage plus the tax on the transaction charge. When
    // the first is null for the whole side, the figure stays unset and its line is blank.
    if (!q.isNull(1))
        l.serviceTax = q.decimal(1) + q.decimal(2);
    l.transaction = q.decimal(3);
    l.sebi = q.decimal(4);
    l.stamp = q.decimal(5);
    l.cgst = q.decimal(6);
    l.sgst = q.decimal(7);
    l.igst = q.decimal(8);
    l.utt = q.decimal(9);
    l.net = q.decimal(10);
    // For the whole note the sum of the charge rows is replaced by what the ledger holds under
    // CSTAMP. If nothing has been posted the stamp duty becomes unset rather than zero. The net is
    // not recomputed from it: it remains the sum of the debits.
    if (!side) {
        // the stamp duty as the custodial stamp-duty posting put it in the ledger
        const QVariant posted = db.scalar(QStringLiteral("SELECT SUM(DEBIT) FROM {PARTYTRN} WHERE PARTY_CD = ? AND VALUE_DATE = ? "
                                                         "AND EXCHANGE = ? AND SCRIPCD = 'CSTAMP'"),
                                          {client, date, exchange});
        l.stamp = posted.isNull() ? std::nullopt : std::optional<Decimal>(Decimal::fromVariant(posted));
    }
    return l;
}

// Reads the firm's details from the parameters of one exchange, so the registration number, member
// code and signatories can differ by exchange. An exchange without a parameter row is refused.
CustodianFirm LoadCustodianFirm(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COMPANY, CONTADD1, CONTADD2, CONTADD3, PHNOS, FAXNO, CINNO, GREV_EMAIL, COMP_OFF_NAME, "
                                     "COMP_OFF_EMAIL, COMP_OFF_CONT_NO, COSEBIREGNNO, PANNO, GSTIN, PLACE, AUTHSIGN1, AUTHSIGN2, "
                                     "AUTHSIGN3, EMAIL, STAXREGNO, NSETRDID, CORPORATE_OFFICE, COMP_LOGO_URL "
                                     "FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        throw Refusal(QStringLiteral("Exchange %1 has no parameters").arg(exchange));
    CustodianFirm f;
    f.exchange = exchange;
    // The pointers stand in the order of the SELECT's 23 columns, and the loop pairs them by
    // position. A column added to one list needs its field at the same place in the other, or the
    // later details land in the wrong fields.
    QString *fields[] = {&f.company,        &f.contAdd1,        &f.contAdd2,          &f.contAdd3,  &f.phones,
                         &f.fax,            &f.cin,             &f.grievanceEmail,    &f.complianceName,
                         &f.complianceEmail, &f.complianceContact, &f.sebiRegNo,     &f.pan,       &f.gstin,
                         &f.place,          &f.authSign1,       &f.authSign2,         &f.authSign3, &f.email,
                         &f.staxRegNo,      &f.memberCode,      &f.corporateOffice,   &f.logoUrl};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = q.text(i);
    return f;
}

// Collects the page settings of one company. The logo address and includeBfCf, which this page
// also reads, are not set here and keep their defaults.
CustodianPageOptions CustodianSettings(const QString &company)
{
    CustodianPageOptions o;
    o.regulatorLogoUrl = Settings::value(QStringLiteral("RegulatorLogoUrl"), company);
    o.bseSite = Settings::value(QStringLiteral("BseWebSite"), company);
    o.mseiSite = Settings::value(QStringLiteral("MseiWebSite"), company);
    o.nseSite = Settings::value(QStringLiteral("NseWebSite"), company);
    o.useSite = Settings::value(QStringLiteral("UseWebSite"), company);
    o.nseArbitrationPage = Settings::value(QStringLiteral("NseArbitrationPageUrl"), company);
    o.bseArbitrationPage = Settings::value(QStringLiteral("BseArbitrationPageUrl"), company);
    o.mseiComplaintEmail = Settings::value(QStringLiteral("MseiComplaintEmail"), company);
    o.removeByLaws = Settings::flag(QStringLiteral("CustodianRemoveByLaws"), company);
    // The regulator's logo file is embedded as a data address, so a page using it needs no access
    // to the file afterwards. A blank, unreadable or unsupported file yields an empty string
    // rather than an error.
    o.regulatorLogoData = ImageDataAddress(Settings::value(QStringLiteral("RegulatorLogoFile"), company));
    return o;
}

// Turns an image file into text that can stand directly in an img source. The type is chosen by
// the file's extension alone, in any letter case, so logo.JPG becomes image/jpeg; the content is
// not examined. Callers get an empty string for a blank path, another extension or a file that
// cannot be opened.
QString ImageDataAddress(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QString();
    static const QList<QPair<QString, QString>> types{{QStringLiteral("png"), QStringLiteral("image/png")},
                                                      {QStringLiteral("gif"), QStringLiteral("image/gif")},
                                                      {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
                                                      {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}};
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString type;
    for (const auto &t : types)
        if (t.first == suffix)
            type = t.second;
    PlainFile f(path);
    if (type.isEmpty() || !f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(f.readAll().toBase64());
}

namespace {

// The capital-market and derivatives segments a note lists, each with a
// registration number and a client code.
QStringList noteSegments()
{
    // The names are already escaped for HTML (F&amp;O), so they are written as they are; escaping
    // them again would show the entity on the page. The registration table compares them with the
    // exchange's cdSegment, so a spelling changed here has to match there. Both segment tables
    // take their columns from this list.
    return QStringList{QStringLiteral("NSE CM"),  QStringLiteral("NSE F&amp;O"),  QStringLiteral("NSE CD"),
                       QStringLiteral("BSE CM"),  QStringLiteral("BSE F&amp;O"),  QStringLiteral("BSE CD"),
                       QStringLiteral("MSEI CM"), QStringLiteral("MSEI F&amp;O"), QStringLiteral("MSEI CD"),
                       QStringLiteral("USE CD")};
}

// The page's head and styles, and the note's title.
void writeNoteHead(PageText &out, const CustodianPageOptions &opt)
{
    // Opens the document, the body and an outer table cell that stays open around the whole note.
    // writeClauses closes them at the end of the page.
    out << QStringLiteral("<!DOCTYPE html>");
    out << QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    out << QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/><title>Contract Note</title>");
    out << QStringLiteral("<style type=\"text/css\">table { border: 1px solid #993300; border-collapse: collapse; } "
                          "td { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 10px; border: 1px solid black; } "
                          "th { border: 1px solid black; font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 11px; }"
                          "</style></head>");
    out << QStringLiteral("<body bgcolor=\"#FFFFFF\">");
    out << QStringLiteral("<table border=\"0\" width=\"100%\"><tr style=\"color:black\"><td>");
    out << QStringLiteral("<p align=\"center\"><b><font size=\"+1\">%1</font></b></p>")
               .arg(opt.includeBfCf ? QStringLiteral("CONTRACT NOTE") : QStringLiteral("CONTRACT NOTE CUM BILL"));
}

// The firm: its name, logos, addresses, compliance officer and the client's dealing office.
void writeFirmHeader(PageText &out, const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &opt)
{
    // A client whose branch is not in the master has no branch on the note; an empty one stands
    // in, so the dealing office prints blank instead of failing.
    const NoteBranch branch = note.branch.value_or(NoteBranch{});
    out << QStringLiteral("<table width=\"100%\"><tr><td align=\"center\" valign=\"top\"><table border=\"0\" width=\"100%\">");
    out << QStringLiteral("<tr><td width=\"19%\" rowspan=\"2\" align=\"left\">%1</td>"
                          "<td width=\"18%\"></td><td colspan=\"2\"><b><font size=\"+1\">%2</font></b></td>"
                          "<td rowspan=\"2\" align=\"right\">%3</td></tr>")
               .arg(logoImage(opt.logoUrl), escOrBlank(firm.company), logoImage(opt.regulatorLogoUrl));
    out << QStringLiteral("<tr><td width=\"18%\"></td><td width=\"60%\" colspan=\"2\"><b>ADDRESS : </b>%1,%2,%3<br/>"
                          "<b>TELEPHONE NO : </b>%4<br/><b>FAX NO : </b>%5<br/><b>CIN NO. : </b>%6</td></tr>")
               .arg(escOrBlank(firm.contAdd1), escOrBlank(firm.contAdd2), escOrBlank(firm.contAdd3), escOrBlank(firm.phones),
                    escOrBlank(firm.fax), escOrBlank(firm.cin));
    out << QStringLiteral("</table></td></tr>");
    out << QStringLiteral("<tr><td align=\"center\"><b>NAME OF COMPLIANCE OFFICER : </b>%1<b> EMAIL : </b>%2<br/>"
                          "<b> TELEPHONE NO. : </b>%3<b> EMAIL ID FOR INVESTOR COMPLAINT : </b> %4</td></tr>")
               .arg(esc(firm.complianceName), esc(firm.complianceEmail), esc(firm.complianceContact),
                    escOrBlank(firm.grievanceEmail));
    out << QStringLiteral("<tr><td align=\"center\"><b>DEALING OFFICES ADDRESS : </b>%1,%2,%3,%4<b> TELEPHONE NO : </b> %5<br/>"
                          "<b> FAX NO : </b>%6</td></tr>")
               .arg(escOrBlank(branch.add1), escOrBlank(branch.add2), escOrBlank(branch.add3), escOrBlank(branch.add4),
                    escOrBlank(branch.phones), escOrBlank(branch.fax));
    out << QStringLiteral("</table><br/>");
}

// The firm's registration in every segment: its own number in its own, "NA" elsewhere.
void writeRegistrations(PageText &out, const CustodianFirm &firm)
{
    const QStringList segments = noteSegments();
    // An exchange without texts gives a null pointer. Its own segment is then empty, matches none
    // of the names, and every column reads NA.
    const CustodianExchangeTexts *texts = CustodianTextsOf(firm.exchange);
    const QString ownSegment = texts ? texts->cdSegment : QString();
    // Headings and values grow in the same loop, which keeps each number under its own segment.
    QString head = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>");
    QString regs = QStringLiteral("<tr>");
    for (const QString &s : segments) {
        head += QStringLiteral("<th>SEBI REG.NO.(%1)</th>").arg(s);
        regs += QStringLiteral("<td>%1</td>").arg(s == ownSegment ? esc(firm.sebiRegNo) : QStringLiteral("NA"));
    }
    out << head + QStringLiteral("</tr>");
    out << regs + QStringLiteral("</tr></table><br/>");
}

// The note's number, trade date and client, with the client codes of every segment left blank.
void writeNoteClient(PageText &out, const CustodianNote &note)
{
    const QStringList segments = noteSegments();
    // The page is XHTML, where XML itself defines just five named entities; the numeric form of
    // the non-breaking space works without a document type that declares it.
    const QString nbsp = QStringLiteral("&#160;");
    out << QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">");
    // The number comes from the first trade row, which is blank on a note over all contracts. The
    // check for no rows matters because the heading can also be written through the public
    // function, outside the run that turns such notes away.
    out << QStringLiteral("<tr><th>CONTRACT NOTE NO.</th><td>%1</td><th>%2</th><th>NSE CM</th><th>BSE CM</th><th>MSEI CM</th>"
                          "<th>F&amp;O</th></tr>")
               .arg(escOrBlank(note.rows.isEmpty() ? QString() : note.rows.first().contNo), nbsp);
    // a currency note settles in the derivatives segment: under F&O
    out << QStringLiteral("<tr><th rowspan=\"2\">TRADE DATE</th><td rowspan=\"2\">%1</td><th>SETTLEMENT NO.</th><td></td><td></td>"
                          "<td></td><td>%2</td></tr>")
               .arg(note.date.toString(QStringLiteral("dd-MM-yyyy")), esc(note.settlementNo));
    // The date is valid only when the run loaded the day's settlement for the layout; otherwise
    // the cell stays empty, as does the settlement number above it.
    out << QStringLiteral("<tr><th>SETTLEMENT DATE</th><td></td><td></td><td></td><td>%1</td></tr>")
               .arg(note.settlementDate.isValid() ? note.settlementDate.toString(QStringLiteral("dd-MM-yyyy")) : QString());
    // One arg call takes at most nine strings, so the tenth value, the client code, goes in a
    // second call that fills the remaining %10.
    out << QStringLiteral("<tr><td align=\"left\">Name of the Client<br/>Address of the Client<br/>PAN of Client<br/>UCC of Client<br/>"
                          "Trading Back office code*</td><td>%1<br/>%2,%3,%4,%5,%6,%7<br/>%8<br/>%9<br/>%10</td>"
                          "<td></td><td></td><td></td><td></td><td></td></tr>")
               .arg(esc(note.name), escOrBlank(note.add1), escOrBlank(note.add2), escOrBlank(note.add3), escOrBlank(note.add4),
                    escOrBlank(note.city), escOrBlank(note.state), esc(note.pan), escOrBlank(note.uniqueCode))
               .arg(escOrBlank(note.client));
    out << QStringLiteral("</table><br/>");
    QString codes = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td></td>");
    QString empty = QStringLiteral("<tr><td>*Trading/ Back Office Code (If Different from UCC)</td>");
    for (const QString &s : segments) {
        codes += QStringLiteral("<td>%1</td>").arg(s);
        empty += QStringLiteral("<td></td>");
    }
    out << codes + QStringLiteral("</tr>");
    out << empty + QStringLiteral("</tr></table><br/>");
    out << QStringLiteral("<table border=\"0\" width=\"100%\" style=\"border-collapse:collapse\" align=\"left\">"
                          "<tr><td><b>Sir/Madam</b></td></tr>"
                          "<tr><td><b>I/We have this day done by your order and on your account the following transactions:</b></td></tr>"
                          "</table><br/>");
}

// The sums of the trades: of the scrip last written and of the whole note.
struct NoteTotals {
    // The two kinds of total are net of different things: the scrip values are less every charge
    // on the row, the note values less brokerage and its GST only. Sold quantities are negative,
    // and so are bought values.
    Decimal scripBuyQty, scripBuyValue, scripSaleQty, scripSaleValue, noteBuy, noteSale;
};

// The trades, each scrip closed by its summary; returns the totals of the last
// scrip and of the note.
NoteTotals writeTrades(PageText &out, const CustodianFirm &firm, const CustodianNote &note)
{
    const QString nbsp = QStringLiteral("&#160;");
    const bool bse = firm.exchange == QLatin1String("BSE");
    const QStringList captions =
        bse ? QStringList{QStringLiteral("Order No."), QStringLiteral("Order Time"), QStringLiteral("Trade No."),
                          QStringLiteral("Trade Time"), QStringLiteral("Contract Description "),
                          QStringLiteral("Quantity Bought for you "), QStringLiteral("Quantity Sold for you"),
                          QStringLiteral("Gross Rate per Unit (Rs.)"), QStringLiteral("Gross Total (Rs.)"),
                          QStringLiteral("Brokerage* (Total)(Rs.)"), QStringLiteral("Service Tax* (Total)(Rs.)"),
                          QStringLiteral("Net Total (Rs)")}
            : QStringList{QStringLiteral("Order No."), QStringLiteral("Order Time"), QStringLiteral("Trade No."),
                          QStringLiteral("Trade Time"), QStringLiteral("Contract Description"), QStringLiteral("Quantity"),
                          QStringLiteral("Buy / Sell"), QStringLiteral("Gross Rate per Contract (Rs.)"),
                          QStringLiteral("Total (Rs.)"), QStringLiteral("Brokerage* (Total)(Rs.)"),
                          QStringLiteral("Service Tax* (Total)(Rs.)"),
                          QStringLiteral("Total (inclusive / net of brokerage &amp; service tax) (Rs)")};
    // Widths and captions are matched by index, so both caption lists need the same twelve columns
    // as this array and as the trade rows below.
    static const int widths[12] = {7, 7, 7, 7, 20, 7, 5, 7, 7, 7, 7, 7};
    out << QStringLiteral("<table width=\"100%\" border=\"1\" style=\"border-collapse:collapse;border-color:black;font-size:11px\">");
    QString h = QStringLiteral("<tr style=\"color:white;background-color:black;font-weight:bold\">");
    for (int i = 0; i < 12; ++i)
        h += QStringLiteral("<td width=\"%1%\" valign=\"top\">%2</td>").arg(widths[i]).arg(captions.at(i));
    out << h + QStringLiteral("</tr>");

    NoteTotals t;
    // Writes the two summary lines of the scrip whose totals t holds at the moment of the call. It
    // has to run before those totals are cleared. Values print with the sign turned, so a purchase
    // of -2506 shows as 2506. Net quantity is bought less sold: 30 bought and -10 sold give 20.
    // Net value goes the other way, sales less purchases.
    auto summary = [&] {
        out << QStringLiteral("<tr style=\"font-size:11px;color:black\"><td rowspan=\"2\">Scrip Summary</td><td colspan=\"2\">Buy Qty.  %1</td>"
                              "<td colspan=\"2\">  Buy Value  %2</td><td>Net Qty. </td><td colspan=\"3\">%3</td>"
                              "<td rowspan=\"2\"></td><td rowspan=\"2\"></td><td rowspan=\"2\"></td></tr>")
                   .arg(plain(t.scripBuyQty), zero00(-t.scripBuyValue), plain(t.scripBuyQty.abs() - t.scripSaleQty.abs()));
        out << QStringLiteral("<tr style=\"font-size:11px;color:black\"><td colspan=\"2\">Sell Qty.  %1</td>"
                              "<td colspan=\"2\">  Sell Value  %2</td><td>Net Value. </td><td colspan=\"3\">%3</td></tr>")
                   .arg(plain(t.scripSaleQty), zero00(-t.scripSaleValue), zero00(t.scripSaleValue.abs() - t.scripBuyValue.abs()));
    };
    QString previous;
    for (int i = 0; i < note.rows.size(); ++i) {
        const CustodianRow &r = note.rows.at(i);
        // A new name closes the scrip before it. Rows of one scrip that are not neighbours
        // therefore get separate summaries. The first row has nothing to close, hence the test on
        // i. The note's own totals are left alone by the reset and keep running.
        if (i > 0 && r.secName != previous) {
            summary();
            t.scripBuyQty = t.scripBuyValue = t.scripSaleQty = t.scripSaleValue = Decimal();
        }
        const Decimal brok = r.brok.value_or(Decimal());
        // Subtracting suits both sides because of the sign of the total. With a brokerage of 10
        // and no other charge, a purchase of -2496 becomes -2506 and a sale of 2496 becomes 2486.
        // The GST taken here may include that on the charges, depending on the client's setting.
        const Decimal scripValue = r.total - brok - r.trxn - r.sebi - r.stamp - r.staxTrxn - r.cgst - r.sgst - r.igst - r.utt;
        // the row's own net: its value less its brokerage and the brokerage's GST
        const Decimal ownNet = r.total - brok - r.brokCgst - r.brokSgst - r.brokIgst - r.brokUtt;
        // The other branch takes anything that is not a purchase as a sale. In a run that holds,
        // since writeCustodianNote turns away a note with any other side before its page is made.
        if (r.buy()) {
            t.scripBuyQty += r.qty;
            t.scripBuyValue += scripValue;
            t.noteBuy += ownNet;
        } else {
            t.scripSaleQty += r.qty;
            t.scripSaleValue += scripValue;
            t.noteSale += ownNet;
        }
        // Order and trade numbers and times stay blank because a row is a sum over charge rows,
        // not a single trade. A missing brokerage prints as a space, a missing service tax as 0.
        out << QStringLiteral("<tr style=\"font-size:11px;color:black\"><td align=\"left\"> </td><td align=\"left\"> </td>"
                              "<td align=\"left\"> </td><td align=\"right\"> </td><td align=\"left\">%1%2</td>"
                              "<td align=\"right\">%3</td><td align=\"right\">%4</td><td align=\"right\">%5</td>"
                              "<td align=\"right\">%6</td><td align=\"right\">%7</td><td align=\"right\"> %8 </td>"
                              "<td align=\"right\">%9</td></tr>")
                   .arg(nbsp, esc(r.secName), plain(r.qty), esc(r.side), fixed0000(r.rate), fixed00(r.total),
                        r.brok ? zero00(*r.brok) : QStringLiteral(" "), r.stax ? zero00(*r.stax) : QStringLiteral("0"))
                   .arg(fixed00(ownNet));
        previous = r.secName;
    }
    // No later row closes the last scrip, so it is done here. Its totals are not cleared: they go
    // back to the caller, and a note with a contract number takes its bill values from them.
    summary();
    out << QStringLiteral("</table>");

    return t;
}

// The bill: buy, sale and net values (of the whole note when it has no number,
// else of its last scrip), the levies, and the net amount in figures and words.
void writeBillTotals(PageText &out, const CustodianNote &note, const NoteTotals &t)
{
    // An empty number selects the totals of the whole note. A numbered note uses those of the last
    // scrip, which are less all the charges, so its values are not netted the same way as those of
    // a note over all contracts.
    const bool all = note.contNo.isEmpty();
    const Decimal buyValue = all ? -t.noteBuy : -t.scripBuyValue;
    const Decimal saleValue = all ? -t.noteSale : -t.scripSaleValue;
    // Sales less purchases, so money the client owes is negative: sales of 2486 against purchases
    // of 2506 give -20. The magnitudes are used because the stored totals carry opposite signs.
    const Decimal netValue = all ? t.noteSale.abs() - t.noteBuy.abs() : t.scripSaleValue.abs() - t.scripBuyValue.abs();
    const QString chargesTable = QStringLiteral("<table width=\"50%\" align=\"center\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                                "style=\"font-size:11px;color:black;border-collapse:collapse\">");
    out << QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr><td width=\"66%\">&#160;</td></tr></table>");
    out << QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr style=\"font-size:10px;color:black\">"
                          "<td colspan=\"12\"><b>OTHER LEVIES, (AS APPLICABLE)     : </b></td></tr></table>");
    out << chargesTable;
    out << QStringLiteral("<tr><td width=\"35%\">Total Buy Value.</td><td>%1</td><td width=\"25%\">Total Sale Value.</td>"
                          "<td align=\"right\" width=\"15%\"> %2 </td></tr>")
               .arg(zero00(buyValue), zero00(saleValue));
    out << QStringLiteral("</table>");
    out << chargesTable;
    out << QStringLiteral("<tr><td width=\"40%\">Total Net Value</td><td>Rs.</td><td align=\"right\" width=\"15%\">%1</td></tr>")
               .arg(fixed00(netValue));
    out << QStringLiteral("</table>");
    out << QString();
    out << chargesTable;
    // One line of the levies table. The value comes in already formatted, so the caller decides
    // between a figure and a blank.
    auto levy = [&](const QString &label, const QString &value) {
        out << QStringLiteral("<tr><td width=\"40%\">%1</td><td>Rs.</td><td align=\"right\" width=\"15%\">%2</td></tr>").arg(label, value);
    };
    const CustodianLevies &l = note.levies;
    levy(QStringLiteral("Total Brokerage"), orBlank(l.brokerage));
    levy(QStringLiteral("Service Tax"), orBlank(l.serviceTax));
    levy(QStringLiteral("Transaction Tax"), orBlank(l.transaction));
    levy(QStringLiteral("SEBI Tax"), orBlank(l.sebi));
    levy(QStringLiteral("Stamp Duty"), orBlank(l.stamp));
    const QList<QPair<QString, Decimal>> gst{{QStringLiteral("CGST"), l.cgst},
                                             {QStringLiteral("SGST"), l.sgst},
                                             {QStringLiteral("IGST"), l.igst},
                                             {QStringLiteral("UTT"), l.utt}};
    // GST lines appear just for the parts above zero, unlike the levies before them, whose lines
    // are written even when blank.
    for (const auto &g : gst)
        if (g.second.sign() > 0)
            levy(g.first, zero00(g.second));
    // The net is the summed debit of the charge rows, not the values above less the levies listed.
    // It is rounded once, half away from zero, and that one figure is used for both digits and
    // words, so the two cannot disagree: 1250.455 prints as 1250.46 in both forms.
    const Decimal net = l.net.roundHalfAway(2);
    out << QStringLiteral("<tr><td width=\"40%\"><b>Net Amount Due to Us/You </b></td><td><b>Rs.</b></td>"
                          "<td align=\"right\" width=\"15%\"><b>%1</b></td></tr>")
               .arg(zero00(net));
    out << QStringLiteral("<tr><td align=\"right\" width=\"15%\" colspan=\"3\"><b>%1</b></td></tr>").arg(AmountInWords(net));
    out << QStringLiteral("</table>");
}

// The clauses, the place and date, and the firm's signatories; closes the page.
void writeClauses(PageText &out, const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &opt)
{
    out << QStringLiteral("<br/><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    out << QStringLiteral("<tr style=\"font-size:10px;color:black\"><td colspan=\"2\"><b></b></td></tr>");
    out << QStringLiteral("<tr style=\"font-size:10px;color:black\"><td colspan=\"2\"><b> </b></td></tr>");
    // The apostrophe in the word before website is passed in as a numeric reference, which keeps
    // the page pure ASCII.
    out << QStringLiteral("<tr style=\"font-size:11px;color:black\"><td colspan=\"2\">Details of trade-wise levies shall be provided "
                          "on request.<br/> &#160;The transactions in this contract note cum bill are governed by and subject to "
                          "the Rules, Bye-laws, Regulations and Circulars of the respective exchanges on which they were executed "
                          "and of the Securities and Exchange<br/>Board of India issued from time to time. The exchanges provide "
                          "complaint resolution, arbitration and appellate arbitration facilities at the Regional Arbitration "
                          "Centres (RAC); the client may approach the nearest centre, details of which are<br/>available on the "
                          "respective exchange%1s website. Please visit %2 for BSE, %3 for MSEI, %4 for NSE and %5 for USE.</td> </tr>")
               .arg(QStringLiteral("&#8217;"), esc(opt.bseSite), esc(opt.mseiSite), esc(opt.nseSite), esc(opt.useSite));
    // The right-hand cell is left open on purpose: the signatories' table and the caption under it
    // go inside before the cell is closed.
    out << QStringLiteral("<tr style=\"font-size:11px;color:black\"><td width=\"60%\">Place:&#160;<b>%1</b><br/> Date&#160;:&#160;%2</td>"
                          " <td width=\"40%\" align=\"center\">Yours Faithfully,<br/> For <b>%3 <br/>Pan No. %4 <br/> GSTIN No. : %5 </b><br/> ")
               .arg(escOrBlank(firm.place), note.date.toString(QStringLiteral("dd-MM-yyyy")), esc(firm.company),
                    escOrBlank(firm.pan), escOrBlank(firm.gstin));
    // The first signatory is written whatever it holds; the second and third are added with a
    // comma only when present, so no stray comma ends the list.
    QString signatories = esc(firm.authSign1);
    if (!firm.authSign2.isEmpty())
        signatories += QStringLiteral(", ") + esc(firm.authSign2);
    if (!firm.authSign3.isEmpty())
        signatories += QStringLiteral(", ") + esc(firm.authSign3);
    out << QStringLiteral("<table border=\"0\" height=\"17\"> <tr> <td style=\"font-size:12px;color:black\" height=\"13\"><br/>%1</td> "
                          "</tr> </table>")
               .arg(signatories);
    out << QStringLiteral("Name &amp; Signature of Partner / Proprietor / Authorized Signatory</td>");
    out << QStringLiteral("</tr></table>");
    // These tags end the outer cell, row and table opened by writeNoteHead. They must stay last,
    // and in step with that opening, for the XHTML to be well formed.
    out << QStringLiteral("</td></tr>");
    out << QStringLiteral("</table>");
    out << QStringLiteral("</body>");
    out << QStringLiteral("</html>");
}

} // namespace

// Writes the parts of the page above the trades. It returns with the outer table cell still open,
// so a page that starts with it has to close that cell, its row and table, the body and the
// document itself.
void WriteCustodianBillHeading(PageText &out, const CustodianFirm &firm, const CustodianNote &note,
                               const CustodianPageOptions &opt)
{
    writeNoteHead(out, opt);
    writeFirmHeader(out, firm, note, opt);
    writeRegistrations(out, firm);
    writeNoteClient(out, note);
}

// The live page from start to end. The trades come before the bill both on paper and by need,
// since writeTrades returns the totals the bill prints.
QByteArray CustodianNotePage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &opt)
{
    PageText out;
    // Sets room aside by the number of rows to spare repeated growth of the buffer; ten rows ask
    // for 24000.
    out.reserve(16000 + note.rows.size() * 800);
    WriteCustodianBillHeading(out, firm, note, opt);
    const NoteTotals totals = writeTrades(out, firm, note);
    writeBillTotals(out, note, totals);
    writeClauses(out, firm, note, opt);
    return out.bytes();
}

// Client ab12 on 5 March 2024 on NSE with contract number X/17 gives
// CUCN_CUST_AB12_05032024_NSE_17.html. Only the part after the last slash is used, since a slash
// cannot stand in a file name; a number without one is used whole. A note over all contracts has
// no such ending.
QString CustodianNoteFileName(const QString &client, const QDate &date, const QString &exchange, const QString &contNo)
{
    QString name = QStringLiteral("CUCN_CUST_") + client.toUpper() + QLatin1Char('_') + date.toString(QStringLiteral("ddMMyyyy"))
                   + QLatin1Char('_') + exchange;
    if (!contNo.isEmpty())
        name += QLatin1Char('_') + contNo.section(QLatin1Char('/'), -1);
    return name + QStringLiteral(".html");
}

// A contract is settled under the month and year it expires in: an expiry on 27 March 2024 gives
// 032024.
QString CustodianSettlementNo(const QDate &expiry) { return expiry.toString(QStringLiteral("MMyyyy")); }

// The naming that takes the contract number by position instead of by slash: it skips the first
// four characters and uses up to ten after them, so ABCD0000000123XY gives 0000000123. The
// underscore before it is written even when the number is too short to leave anything.
QString CustodianLayoutFileName(const QString &client, const QDate &date, const QString &exchange, const QString &contNo)
{
    return QStringLiteral("CUCN_CUST_") + client.toUpper() + QLatin1Char('_') + date.toString(QStringLiteral("ddMMyyyy"))
           + QLatin1Char('_') + exchange + QLatin1Char('_') + contNo.mid(4, 10) + QStringLiteral(".html");
}

// Sets just the page and the file name; the other members keep their defaults. Where a layout has
// no figures function, the run reports the net of the levies and its words.
CustodianLayout LiveCustodianLayout()
{
    CustodianLayout live;
    live.page = &CustodianNotePage;
    live.fileName = &CustodianNoteFileName;
    return live;
}

// Describes the note with the highest serial number on the exchange, the later date deciding
// between equal serials. If the parameters hold a start date for the numbering, notes before it
// are ignored; without a valid one all are considered. No note at all gives an empty text.
QString LastCustodianNoteText(Database &db, const QString &exchange)
{
    const QDate start = db::Query::toDate(
        db.scalar(QStringLiteral("SELECT COCONTINITDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}));
    QString sql = QStringLiteral("SELECT CONTNO, PDATE FROM {CUCPARTYCONT} WHERE EXCHANGE = ?");
    QVariantList binds{exchange};
    if (start.isValid()) {
        sql += QStringLiteral(" AND PDATE >= ?");
        binds << start;
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY CONTSLNO DESC, PDATE DESC LIMIT 1"), binds);
    if (!q.next())
        return QString();
    return QStringLiteral("Last Contract Note No. ") + q.text(0) + QStringLiteral(" Date : ")
           + q.date(1).toString(QStringLiteral("dd-MM-yyyy"));
}

// Throws on the first condition that fails and changes nothing, so the run calls it before it
// creates a folder or log. The exchange is tested first because the layout and range checks depend
// on it.
void CheckCustodianRun(Database &db, const CustodianRunRequest &r)
{
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange in the main window first"));
    if (!r.layout.exchanges.contains(r.exchange))
        throw Refusal(QStringLiteral("There is no custodian contract note layout for exchange %1").arg(r.exchange));
    refuseNoteRunRange(db, r.exchange, r.from, r.to, r.client);
    if (r.baseFolder.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter the File Path"), QStringLiteral("Text4"));
    // Choosing the by-law setting without the right to it stops the whole run, rather than going
    // on with the setting ignored.
    if (r.byLawsChosen && !r.byLawsRight)
        throw Refusal(QStringLiteral("Only the administrator may change whether the notes carry the by-law extracts"),
                      QStringLiteral("Check4"));
}

namespace {

// The client's master rows a note prints. A layout that needs them all names
// the first one missing; the others print what there is.
QString loadNoteMasters(Database &db, const QString &exchange, const QString &code, bool required, CustodianNote &note)
{
    // The returned text names what is missing, and empty means the note can go on. Branch and
    // exchange settings are joined with LEFT JOIN, so a client lacking them is still found. A
    // client absent from the master is a problem for every layout, required or not.
    auto q = db.query(QStringLiteral("SELECT p.PAR_NAME, p.PAR_ADD1, p.PAR_ADD2, p.PAR_ADD3, p.PAR_ADD4, p.CITY, p.STATE, "
                                     "p.ITAXNO, x.SHORTCODE, b.CODE, b.ADD1, b.ADD2, b.ADD3, b.ADD4, b.PHNOS, b.FAX, "
                                     "x.PARTY_CD, COALESCE(p.BRANCHIND, 'HO'), p.PINCODE "
                                     "FROM {CUPARTYMST} p LEFT JOIN {CUPARTYMST_FIXES} x ON x.PARTY_CD = p.PAR_CODE "
                                     "AND x.EXCHANGE = ? LEFT JOIN {BRANCHMST} b ON b.CODE = COALESCE(p.BRANCHIND, 'HO') "
                                     "WHERE p.PAR_CODE = ?"),
                      {exchange, code});
    if (!q.next())
        return QStringLiteral("the client is not in the client master");
    note.name = q.text(0);
    note.add1 = q.text(1);
    note.add2 = q.text(2);
    note.add3 = q.text(3);
    note.add4 = q.text(4);
    note.city = q.text(5);
    note.state = q.text(6);
    note.pan = q.text(7);
    note.pin = q.text(18);
    // Without a short code for this exchange, the client's own code is printed as the unique code.
    note.uniqueCode = q.text(8).isEmpty() ? code : q.text(8);
    // A null branch code means the join found no branch row. The note's branch then stays unset,
    // which the heading prints as blanks.
    if (!q.isNull(9))
        note.branch = NoteBranch{q.text(10), q.text(11), q.text(12), q.text(13), q.text(14), q.text(15)};
    if (!required)
        return QString();
    // These checks come after the fields are filled and apply only to layouts that need every
    // master row. A client with no branch of its own is looked up under HO, so the message can
    // name HO.
    if (q.isNull(9))
        return QStringLiteral("branch %1 is not in the branch master").arg(q.text(17));
    if (q.isNull(16))
        return QStringLiteral("the client has no settings for exchange %1").arg(exchange);
    return QString();
}

// The settlement of a day's custodial trades: the exchange's settlement date
// of the day (its MTM days on, past holidays, as the daily bills settle) and
// the expiry of each contract traded, from the contract master.
struct DaySettlement {
    QDate date;
    QHash<QString, QDate> expiries;   // by contract name
};

// Loaded once for a day and shared by its notes, so the settlement date and expiries are not
// looked up again for each client. An empty client loads the contracts of all clients; otherwise
// just those the client traded.
DaySettlement loadDaySettlement(Database &db, const QString &exchange, const QDate &day, const QString &client)
{
    DaySettlement s;
    s.date = charges::NextWorkingDay(db, day, exchange, GetMtmDays(db, exchange));
    QString sql = QStringLiteral("SELECT DISTINCT k.CONTNAME, k.EXPIRYDATE FROM {CUST_CUCHARGES} c JOIN {CUCONTRACTS} k "
                                 "ON k.EXCHANGE = c.EXCHANGE AND k.CONTNAME = c.CONTNAME WHERE c.TRADE_DATE = ? AND c.EXCHANGE = ?");
    QVariantList binds{day, exchange};
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND c.CLIENTCD = ?");
        binds << client;
    }
    auto q = db.query(sql, binds);
    while (q.next())
        s.expiries.insert(q.text(0), q.date(1));
    return s;
}

// The note's settlement numbers, each once in the order of its rows, and the day's settlement date.
void settleNote(const DaySettlement &s, CustodianNote &note)
{
    // Rows expiring in March, March and April 2024 give "032024, 042024". A contract without a
    // valid expiry adds nothing, so the text can end up empty while the settlement date is still
    // set.
    QStringList numbers;
    for (const CustodianRow &row : std::as_const(note.rows)) {
        const auto expiry = s.expiries.constFind(row.contName);
        if (expiry == s.expiries.cend() || !expiry->isValid())
            continue;
        const QString number = CustodianSettlementNo(*expiry);
        if (!numbers.contains(number))
            numbers << number;
    }
    note.settlementNo = numbers.join(QStringLiteral(", "));
    note.settlementDate = s.date;
}

// One note of the run: rejected without trades, named in the problems when
// its file name or a master row it needs is wanting, else written.
void writeCustodianNote(Database &db, const CustodianRunRequest &r, const CustodianFirm &firm, const QString &code,
                        const QDate &date, const QString &contNo, const DaySettlement *settlement, NoteRunLog &log,
                        NoteRunResult &result)
{
    // The steps run from gathering to writing, and any return before writeDocument leaves no file
    // and no log entry. A note without trades is only counted as rejected; the other failures
    // handled here are listed as problems with the client's code, and the run carries on.
    CustodianNote note;
    note.client = code;
    note.date = date;
    note.contNo = contNo;
    note.rows = CustodianRows(db, r.exchange, code, date, contNo);
    if (note.rows.isEmpty()) {
        ++result.rejected;
        return;
    }
    QString path;
    // The path is settled before masters and levies are read, so a client whose name cannot be
    // formed costs no further queries.
    try {
        path = NoteDocumentPath(r.baseFolder, date, code, r.perClientFolder, r.layout.fileName(code, date, r.exchange, contNo));
    } catch (const DocumentError &e) {
        result.problems << QStringLiteral("Client %1: %2").arg(code, e.text());
        return;
    }
    const QString missing = loadNoteMasters(db, r.exchange, code, r.layout.mastersRequired, note);
    if (!missing.isEmpty()) {
        result.problems << QStringLiteral("Client %1: %2").arg(code, missing);
        return;
    }
    // This has to come before the levies and the page: both treat a row that is not a purchase as
    // a sale, so an unknown side would be counted as one.
    for (const CustodianRow &row : std::as_const(note.rows))
        if (row.side != QLatin1String("BUY") && row.side != QLatin1String("SELL")) {
            result.problems << QStringLiteral("Client %1: %2 has the side \"%3\", neither BUY nor SELL").arg(code, row.secName, row.side);
            return;
        }
    // A numbered note passes its first row, and the levies are summed for that row's contract and
    // side. The pointer refers into note.rows and is used only during the call.
    note.levies = CustodianNoteLevies(db, r.exchange, code, date, contNo.isEmpty() ? nullptr : &note.rows.first());
    if (settlement)
        settleNote(*settlement, note);
    // the page is made whole before its file is written, and the file takes
    // its name before the log lists it
    QByteArray page;
    try {
        page = r.layout.page(firm, note, r.page);
    } catch (const NoteRejected &e) {
        result.problems << QStringLiteral("Client %1: %2").arg(code, e.text());
        return;
    }
    // Not covered by the catch blocks above: an error while writing leaves this function and ends
    // the run, whereas a rejected page only skips its own note.
    writeDocument(path, page);
    log.add(date, code);
    ++result.generated;
    WrittenNote w;
    w.client = code;
    w.date = date;
    w.path = path;
    w.contNo = contNo;
    // A layout may work out its own figures for the result. Otherwise they are the rounded net and
    // its words, as writeBillTotals prints them, so the report agrees with the live page.
    if (r.layout.figures) {
        w.figures = r.layout.figures(note);
    } else {
        w.figures.netAmount = note.levies.net.roundHalfAway(2);
        w.figures.words = AmountInWords(*w.figures.netAmount);
    }
    result.notes.append(w);
}

} // namespace

// Runs the notes from the first to the last day, both included, and returns counts, problems and
// the files written. A refusal or a failed write leaves by exception without a result; a cancelled
// run returns normally with what was done so far.
NoteRunResult RunCustodianNotes(Database &db, const CustodianRunRequest &r, const NoteRunProgress &progress)
{
    CheckCustodianRun(db, r);
    const QString client = r.client.trimmed();
    // Read before the folder is made, so an exchange without parameters is refused with nothing
    // created on disk. The same firm data serves every note of the run.
    const CustodianFirm firm = LoadCustodianFirm(db, r.exchange);
    NoteRunResult result;
    makeDocumentFolder(r.baseFolder);
    NoteRunLog log(r.logPath, QStringLiteral("currency_cust.log"));
    // Leaving out the by-law extracts is recorded with user and machine before the first note is
    // written, so the entry is made even if the run later stops.
    if (r.page.removeByLaws)
        logUserActivity(db, r.user, r.machine, QStringLiteral("CUSTODIAN_BYLAWS"),
                        QStringLiteral("Custodian notes of %1 from %2 to %3 without the by-law extracts")
                            .arg(r.exchange, DateText::format(r.from), DateText::format(r.to)));
    DocumentRun documents;
    const auto runDays = [&] {
        for (QDate date = r.from; date <= r.to; date = date.addDays(1)) {
            // the notes of the day: (client, contract number) pairs, or clients
            QString sql = QStringLiteral("SELECT DISTINCT c.PARTY_CD, %1 FROM {CUCPARTYCONT} c")
                              .arg(r.allContracts ? QStringLiteral("''") : QStringLiteral("c.CONTNO"));
            QVariantList binds;
            // The branch narrows the run only when no client is named. Its placeholder sits in the
            // JOIN, ahead of the WHERE, so it must be bound before the date and exchange.
            if (client.isEmpty() && !r.branch.isEmpty()) {
                sql += QStringLiteral(" JOIN {CUPARTYMST} p ON p.PAR_CODE = c.PARTY_CD AND p.BRANCHIND = ?");
                binds << r.branch;
            }
            sql += QStringLiteral(" WHERE c.PDATE = ? AND c.EXCHANGE = ?");
            binds << date << r.exchange;
            if (!client.isEmpty()) {
                sql += QStringLiteral(" AND c.PARTY_CD = ?");
                binds << client;
            }
            QList<QPair<QString, QString>> notes;
            {
                // The list is read to the end and the query goes out of scope before the notes are
                // written, as each of them runs queries of its own. Having the full list also
                // gives the progress call its total.
                auto q = db.query(sql + QStringLiteral(" ORDER BY 1, 2"), binds);
                while (q.next())
                    notes.append({q.text(0), q.text(1)});
            }
            // Days without notes, such as holidays, are passed over here, before a dated folder
            // would be created for them.
            if (notes.isEmpty())
                continue;
            makeDocumentFolder(r.baseFolder, {date.toString(QStringLiteral("ddMMyyyy"))});
            std::optional<DaySettlement> settlement;
            // Only layouts that print a settlement pay for this lookup; for the others a null
            // pointer reaches writeCustodianNote and the note's settlement fields stay empty.
            if (r.layout.settlement)
                settlement = loadDaySettlement(db, r.exchange, date, client);
            int done = 0;
            for (const auto &[code, contNo] : notes) {
                writeCustodianNote(db, r, firm, code, date, contNo, settlement ? &*settlement : nullptr, log, result);
                ++done;
                // Called after each note, whether it was written, rejected or listed as a problem.
                // done and the list size concern the current day, while the generated and rejected
                // counts run over the whole range. A false answer stops between notes, never
                // inside one, and the return leaves both loops.
                if (progress && !progress(date, done, int(notes.size()), result.generated, result.rejected)) {
                    result.cancelled = true;
                    return;
                }
            }
        }
    };
    // The log is kept on a failure too, so that it covers the notes already written; the error
    // then goes on to the caller.
    try {
        runDays();
    } catch (...) {
        log.keep();
        throw;
    }
    log.keep();
    // Reached after a full run and after a cancelled one, but not when an exception passed
    // through.
    documents.finish();
    return result;
}

} // namespace kovra::contractnotes
