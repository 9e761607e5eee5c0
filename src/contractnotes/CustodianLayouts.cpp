/*
 * Builds the HTML pages of custodian contract notes in a centred, a member-heading and a cum bill
 * layout, and turns a company's setting into the layout to use. Each page function makes one
 * LayoutWriter, which looks up the exchange's texts and totals the note's rows before any markup
 * is written; the heading, trade table, levies and closing terms are then appended to its one
 * output buffer. The order of those calls is the order of the page, and a heading must have closed
 * or left open exactly the tables that the following parts expect. SumCustodianNote is the single
 * source of the totals, for the printed page as well as for the figures a layout reports about a
 * note. The fixed wording is read once from built-in texts and shared by later pages.
 */
#include "contractnotes/CustodianLayouts.h"

#include "contractnotes/AmountWords.h"
#include "contractnotes/NoteHtml.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "core/Settings.h"

#include <QFile>
#include <QHash>

namespace kovra::contractnotes {

namespace {

// The numeric form of a non-breaking space needs no entity declaration, so it holds in XML parsing
// as well as in HTML; the pages declare the XHTML namespace.
const QString kLayoutNbsp = QStringLiteral("&#160;");

// The layouts' fixed texts, built into the program beside them; each line of
// a text is a line of the note.
struct LayoutTexts {
    // layoutTexts fills these fields by position, so a field added, removed or moved here needs
    // the same change in its list of file names. Otherwise a note silently prints the wrong terms.
    QStringList memberTerms, otherTerms, cumBillTerms;
    QStringList extractsXI, extractsXIV;   // the arbitration extracts of chapter XI and of chapter XIV
};

// A text that cannot be opened is a broken build rather than a bad note, so it throws a plain
// runtime_error and not one of the refusals used for wrong input.
QStringList readLayoutText(const char *name)
{
    PlainFile f(QStringLiteral(":/contractnotes/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing built-in text ") + name);
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // Splitting a text that ends in a newline gives an empty last piece: "a", "b" and a final
    // newline split into three. The empty pieces at the end are dropped so that they do not become
    // lines of the note; empty lines in the middle stay.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

const LayoutTexts &layoutTexts()
{
    // Read on first use and kept for the life of the program; the language makes this
    // initialisation run once even when several threads arrive together. If a text is missing the
    // exception leaves the static unset, so the next call tries again.
    static const LayoutTexts texts{readLayoutText("terms_member.html"), readLayoutText("terms_other.html"), readLayoutText("terms_cumbill.html"),
                                  readLayoutText("extracts_xi.html"), readLayoutText("extracts_xiv.html")};
    return texts;
}

const QList<CustodianExchangeTexts> &exchangeTexts()
{
    // One entry for each exchange, filled by position in the order of the fields of
    // CustodianExchangeTexts. These texts are written into the page as they stand, without esc, so
    // a markup character in one of them must already be in its HTML form. USE is there for the cum
    // bill alone: the other layouts turn it away through billOnly in LayoutWriter::textsOf.
    static const QList<CustodianExchangeTexts> texts{
        {QStringLiteral("NSE"), QStringLiteral("(Currency Derivatives Segment of NSE)"), false,
         QStringLiteral("(Pursuant to Regulation 3.6)"), true, true, true, QStringLiteral("National Stock Exchange of India Limited"),
         QStringLiteral("The National Stock Exchange of India Ltd."), QStringLiteral("NSE CD")},
        {QStringLiteral("BSE"), QStringLiteral("(Currency Derivatives Segment of BSE)"), false,
         QStringLiteral("(Pursuant to Regulation 3.6)"), true, true, true, QStringLiteral("Mumbai Stock Exchange of India Limited"),
         QStringLiteral("Mumbai Stock Exchange of India Limited"), QStringLiteral("BSE CD")},
        {QStringLiteral("MCX"), QStringLiteral("(Currency Derivatives Segment of MSEI Stock Exchange Limited)"), true,
         QStringLiteral("(Regulation 3.6)"), false, false, false, QStringLiteral("MSEI Stock Exchange Limited"),
         QStringLiteral("MSEI Stock Exchange Limited"), QStringLiteral("MSEI CD")},
        {QStringLiteral("USE"), QString(), false, QString(), false, true, false, QString(), QString(), QStringLiteral("USE CD"), true},
    };
    return texts;
}

// The first signatory is written unconditionally, the second and third only when filled, each with
// its own leading comma. With "A", nothing and "C" the result is "A, C". Names are escaped one by
// one, so the result is ready for the page and must not be escaped again.
QString layoutSignatories(const CustodianFirm &firm)
{
    QString s = esc(firm.authSign1);
    for (const QString *sign : {&firm.authSign2, &firm.authSign3})
        if (!sign->isEmpty())
            s += QStringLiteral(", ") + esc(*sign);
    return s;
}

// Keeps "no value" apart from zero: a missing amount prints as a blank cell, an amount of zero as
// a figure.
QString valueOrBlank(const std::optional<Decimal> &v) { return v ? zero00(*v) : QStringLiteral(" "); }

// The sections the firm's other layouts share, written in the order of the page.
struct LayoutWriter {
    // The writer holds references to the firm, the note and the options, not copies, so the
    // caller's objects must outlive it. The page functions meet this by keeping the writer as a
    // local that ends before their arguments do.
    const CustodianFirm &firm;
    const CustodianNote &note;
    const CustodianPageOptions &opt;
    const CustodianExchangeTexts &texts;
    // Decides which terms are printed, whether GST lines appear and whether GST is taken off the
    // net. It is handed to SumCustodianNote as well, so the printed lines and the net agree.
    const bool cumBill;
    PageText out;
    // Totalled once in the constructor. Its contracts refer to the note's rows by index, so it is
    // valid only together with the same, unchanged note.rows.
    CustodianNoteSums sums;

    LayoutWriter(const CustodianFirm &f, const CustodianNote &n, const CustodianPageOptions &o, bool bill)
        : firm(f), note(n), opt(o), texts(textsOf(f, bill)), cumBill(bill), sums(SumCustodianNote(n.rows, bill))
    {
        // The room asked for grows with the number of trades: a note of ten rows reserves 29,000.
        out.reserve(20000 + n.rows.size() * 900);
    }

    // Runs in the constructor's initialiser list, so an exchange without texts, or one kept for
    // the cum bill, is rejected before any part of the page exists. The reference it returns
    // points into the static list and stays valid.
    static const CustodianExchangeTexts &textsOf(const CustodianFirm &f, bool bill)
    {
        const CustodianExchangeTexts *t = CustodianTextsOf(f.exchange);
        if (!t || (t->billOnly && !bill))
            throw NoteRejected(QStringLiteral("there is no custodian note text for exchange %1").arg(f.exchange));
        return *t;
    }

    // The number on the rows wins over the one on the note; the note's own number is used when
    // there are no rows to take it from.
    QString contNo() const { return note.rows.isEmpty() ? note.contNo : note.rows.first().contNo; }
    QString date() const { return note.date.toString(QStringLiteral("dd-MM-yyyy")); }

    void tradeTable();
    void contractSummary(const CustodianContractSums &c);
    void levies();
    void closingTerms();
    void arbitrationExtracts();
    void finish()
    {
        out << QStringLiteral("</body>");
        out << QStringLiteral("</html>");
    }
};

void LayoutWriter::tradeTable()
{
    // The first arg call fills %1, the width, and the second fills %2, the text; the percent sign
    // after %1 is literal. The headings come to twelve cells, and each trade row and summary below
    // must fill the same twelve columns.
    const QString cell = QStringLiteral("<td width=\"%1%\" align=\"center\">%2</td>");
    const bool unit = texts.unitHeadings;
    out << QStringLiteral(" <table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" style=\"font-size:11px;border-collapse:collapse;"
                          "border-color:black;\" width=\"100%\"><tr style=\"color:white;font-weight:bold;\" bgcolor=\"black\">");
    out << QStringLiteral(" ") + cell.arg(7).arg(QStringLiteral("Order No.")) + cell.arg(7).arg(QStringLiteral("Order Time"))
               + cell.arg(7).arg(QStringLiteral("Trade No.")) + cell.arg(7).arg(QStringLiteral("Trade Time"));
    // the quantity columns always hold the quantity bought and the quantity sold
    out << QStringLiteral(" ") + cell.arg(20).arg(QStringLiteral("Contract Description"))
               + cell.arg(7).arg(QStringLiteral("Quantity Bought for you")) + cell.arg(5).arg(QStringLiteral("Quantity Sold for you"))
               + cell.arg(7).arg(unit ? QStringLiteral("Gross Rate per Unit (Rs.)") : QStringLiteral("Gross Rate per Contract (Rs.)"));
    out << QStringLiteral(" ") + cell.arg(7).arg(unit ? QStringLiteral("Gross Total (Rs.)") : QStringLiteral("Total (Rs.)"))
               + cell.arg(7).arg(QStringLiteral("Brokerage* (Total)(Rs.)")) + cell.arg(7).arg(QStringLiteral("Service Tax* (Total)(Rs.)"))
               + cell.arg(7).arg(unit ? QStringLiteral("Net Total (Rs)")
                                      : QStringLiteral("Total (inclusive / net of brokerage &amp; service tax) (Rs)"))
               + QStringLiteral("</tr>");
    const QString left = QStringLiteral("      <td align=\"left\">%1</td>");
    const QString right = QStringLiteral("      <td align=\"right\">%1</td>");
    // Goes contract by contract, not in the order of the rows: trades in A, B, A print as both A
    // rows, the summary of A, the B row and the summary of B. as_const keeps the loop from
    // detaching the shared list and copying it.
    for (const CustodianContractSums &c : std::as_const(sums.contracts)) {
        for (const int i : c.rows) {
            const CustodianRow &r = note.rows.at(i);
            out << QStringLiteral("<tr style=\"font-size:11px;color:black;\">");
            // the custodian's trades carry no order or trade numbers and times
            for (int blank = 0; blank < 3; ++blank)
                out << left.arg(QStringLiteral(" "));
            out << right.arg(QStringLiteral(" "));
            out << left.arg(kLayoutNbsp + esc(r.secName));
            // The side that did not trade shows "0" and not a blank, so a purchase of 50 prints 50
            // and 0, a sale of 50 prints 0 and 50.
            out << right.arg(r.buy() ? plain(r.qty) : QStringLiteral("0"));
            out << right.arg(r.buy() ? QStringLiteral("0") : plain(r.qty));
            out << right.arg(fixed0000(r.rate));
            out << right.arg(fixed00(r.total));
            out << right.arg(valueOrBlank(r.brok));
            // Unlike brokerage, a missing service tax prints as "0" and not as a blank.
            out << right.arg(QLatin1Char(' ') + (r.stax ? zero00(*r.stax) : QStringLiteral("0")) + QLatin1Char(' '));
            out << right.arg(fixed00(CustodianRowNet(r)));
            out << QStringLiteral("</tr>");
        }
        contractSummary(c);
    }
    out << QStringLiteral("</table>");
    out << QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr><td width=\"66%\">&#160;</td></tr></table>");
}

// Writes two table rows that share cells. The caption and the three blank cells at the right span
// both rows, so the first row fills 1+2+2+1+3+3 = 12 columns and the second writes just 2+2+1+3 =
// 8. Changing a colspan or rowspan in one row means changing the other too.
void LayoutWriter::contractSummary(const CustodianContractSums &c)
{
    out << QStringLiteral("<tr style=\"font-size:11px;color:black;\">");
    out << QStringLiteral("     <td rowspan=\"2\" align=\"left\">Scrip Summary</td>");
    // Values are printed with their sign turned. A buy with a total of -1000 and brokerage of 10
    // is summed as -1010 and shown as a buy value of 1010; a sale of 1000 with the same brokerage
    // is summed as 990 and shown as -990.
    out << QStringLiteral("     <td colspan=\"2\" align=\"left\">Buy Qty.  %1</td><td colspan=\"2\" align=\"left\">  Buy Value  %2</td>")
               .arg(plain(c.buyQty), zero00(-c.buyValue));
    // Taken from the absolute quantities, so the result does not depend on whether sales are
    // stored with a minus sign: 100 bought and 40 sold gives 60, the reverse gives -60.
    out << QStringLiteral("     <td align=\"left\">Net Qty. </td><td colspan=\"3\" align=\"left\">%1 </td>")
               .arg(plain(c.buyQty.abs() - c.sellQty.abs()));
    for (int blank = 0; blank < 3; ++blank)
        out << QStringLiteral("     <td rowspan=\"2\" align=\"left\"> </td>");
    out << QStringLiteral("</tr>");
    out << QStringLiteral("<tr style=\"font-size:11px;color:black;\">");
    out << QStringLiteral("     <td colspan=\"2\" align=\"left\">Sell Qty.  %1</td><td colspan=\"2\" align=\"left\">  Sell Value  %2</td>")
               .arg(plain(c.sellQty), zero00(-c.sellValue));
    // Sales less purchases, the opposite direction to the net quantity: bought for 1010 and sold
    // for 990 gives -20, money the client has paid out on balance.
    out << QStringLiteral("     <td align=\"left\">Net Value. </td><td colspan=\"3\" align=\"left\">%1</td>")
               .arg(zero00(c.sellValue.abs() - c.buyValue.abs()));
    out << QStringLiteral("</tr>");
}

void LayoutWriter::levies()
{
    const QString half = QStringLiteral("<table width=\"50%\" align=\"center\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                        "style=\"font-size:11px;color:black;border-collapse:collapse;\">");
    out << QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" width=\"100%\"><tr style=\"font-size:10px;color:black;\">"
                          "<td colspan=\"12\"><b>OTHER LEVIES, (AS APPLICABLE)     : </b></td></tr></table>");
    out << half;
    out << QStringLiteral("<tr><td width=\"35%\">Total Buy Value.</td><td>%1</td><td width=\"25%\">Total Sale Value.</td>"
                          "<td align=\"right\" width=\"15%\"> %2 </td></tr>")
               .arg(zero00(-sums.buyValue), zero00(-sums.sellValue));
    out << QStringLiteral("</table>");
    out << half;
    out << QStringLiteral("<tr><td width=\"40%\">Total Net Value</td><td>Rs.</td><td align=\"right\" width=\"15%\">%1</td></tr>")
               .arg(fixed00(sums.netValue()));
    out << QStringLiteral("</table>");
    out << QString();
    out << half;
    const auto levy = [&](const QString &label, const QString &value) {
        out << QStringLiteral("<tr><td width=\"40%\">%1</td><td>Rs.</td><td align=\"right\" width=\"15%\">%2</td></tr>").arg(label, value);
    };
    // Stays blank when no row of the note carries brokerage; the levies below it have no such
    // state and print as figures.
    levy(QStringLiteral("Total Brokerage"), valueOrBlank(sums.brokerage));
    levy(QStringLiteral("Service Tax"), zero00(sums.serviceTax));
    levy(QStringLiteral("Transaction Tax"), zero00(sums.transaction));
    levy(QStringLiteral("SEBI Tax"), zero00(sums.sebi));
    levy(QStringLiteral("Stamp Duty"), zero00(sums.stamp));
    // The GST lines belong to the cum bill, and a line appears only for an amount above zero.
    // SumCustodianNote uses the same test when it takes GST off the net, so the two must change
    // together or the printed lines would no longer explain the net amount.
    if (cumBill)
        for (const auto &[label, value] : {std::pair{"CGST", sums.cgst}, std::pair{"SGST", sums.sgst},
                                           std::pair{"IGST", sums.igst}, std::pair{"UTT", sums.utt}})
            if (value.sign() > 0)
                levy(QLatin1String(label), zero00(value));
    // The label, the figure and the words all start from the rounded net, so they cannot
    // contradict each other. A net of -0.004 rounds to zero and prints as plain "Net Amount" with
    // "ZERO ONLY", not as a debt of nothing.
    const Decimal net = sums.net.roundHalfAway(2);
    // a negative net is the client's to pay, a positive one the firm's
    const QString label = net.sign() < 0   ? QStringLiteral("Net Amount Due to Us")
                          : net.sign() > 0 ? QStringLiteral("Net Amount Due to You")
                                           : QStringLiteral("Net Amount");
    out << QStringLiteral("<tr><td width=\"40%\"><b>%1</b></td><td><b>Rs.</b></td><td align=\"right\" width=\"15%\"><b>%2</b></td></tr>")
               .arg(label, zero00(net));
    out << QStringLiteral("<tr><td align=\"right\" width=\"15%\" colspan=\"3\"><b>%1</b></td></tr>").arg(CustodianAmountWords(net));
    out << QStringLiteral("</table>");
}

void LayoutWriter::closingTerms()
{
    out << QStringLiteral("<br/><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">");
    out << QStringLiteral("<tr style=\"font-size:10px;color:black;\"><td colspan=\"2\"><b></b></td></tr>");
    out << QStringLiteral("<tr style=\"font-size:10px;color:black;\"><td colspan=\"2\"><b> </b></td></tr>");
    const LayoutTexts &fixed = layoutTexts();
    // The cum bill's terms take precedence over the exchange's choice between member and other
    // terms, which is why cumBill is tested first.
    const QStringList &terms = cumBill ? fixed.cumBillTerms : texts.memberTerms ? fixed.memberTerms : fixed.otherTerms;
    // BSE has an arbitration page of its own; each other exchange, MCX and USE included, gets the
    // NSE one.
    const QString arbitrationPage = texts.code == QLatin1String("BSE") ? opt.bseArbitrationPage : opt.nseArbitrationPage;
    // Each line is taken by value because replace changes it in place; the terms themselves are
    // shared by later notes and must keep their placeholders. The exchange name comes from the
    // fixed table and goes in as it is, while the addresses come from the options and are escaped.
    for (QString line : terms) {
        line.replace(QStringLiteral("{EXCHANGE}"), texts.exchangeName)
            .replace(QStringLiteral("{ARBITRATION_PAGE}"), esc(arbitrationPage))
            .replace(QStringLiteral("{BSE_SITE}"), esc(opt.bseSite))
            .replace(QStringLiteral("{MSEI_SITE}"), esc(opt.mseiSite))
            .replace(QStringLiteral("{NSE_SITE}"), esc(opt.nseSite))
            .replace(QStringLiteral("{USE_SITE}"), esc(opt.useSite));
        out << line;
    }
    // The five values go in through one arg call, which fills the places in a single pass. With
    // chained calls, a company name that contains something like %4 would be taken for a place
    // still to be filled.
    out << QStringLiteral("<tr style=\"font-size:11px;color:black;\"><td width=\"60%\">Place:&#160;<b>%1</b><br/> Date&#160;:&#160;%2</td>"
                          " <td width=\"40%\" align=\"center\">Yours Faithfully,<br/> For <b>%3 <br/>Pan No. %4 <br/> STax. Regn. No. : %5 </b><br/> ")
               .arg(escOrBlank(firm.place), date(), esc(firm.company), escOrBlank(firm.pan), escOrBlank(firm.staxRegNo));
    out << QStringLiteral("<table border=\"0\" height=\"17\"> <tr> <td style=\"font-size:12px;color:black;\" height=\"13\"><br/>%1</td> "
                          "</tr> </table>")
               .arg(layoutSignatories(firm));
    out << QStringLiteral("Name &amp; Signature of Partner / Proprietor / Authorized Signatory</td>");
    out << QStringLiteral("</tr></table>");
}

// The extracts of the by-laws on arbitration: chapter XI on a note of a
// member exchange unless the company removes them, chapter XIV on the others.
void LayoutWriter::arbitrationExtracts()
{
    // Removing the by-laws has an effect on exchanges with member terms only; the others print
    // their extracts whatever the option says.
    if (texts.memberTerms && opt.removeByLaws)
        return;
    // each exchange's block made once, as the lines of the note
    static const QHash<QString, QString> blocks = [] {
        QHash<QString, QString> b;
        const LayoutTexts &fixed = layoutTexts();
        for (const CustodianExchangeTexts &t : exchangeTexts())
            b.insert(t.code, (t.memberTerms ? fixed.extractsXI : fixed.extractsXIV)
                                 .join(QLatin1String("\r\n"))
                                 .replace(QStringLiteral("{EXCHANGE}"), t.exchangeName));
        return b;
    }();
    out << blocks.value(texts.code);
}

// The page's opening shared by the centred and member-heading layouts: the
// document head and the logo row, which stands whole with or without the
// company's logo.
void pageOpening(LayoutWriter &w)
{
    PageText &out = w.out;
    const CustodianFirm &f = w.firm;
    out << QStringLiteral("<!DOCTYPE html>");
    out << QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    out << QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/><title>Currency Segment</title></head>");
    out << QStringLiteral("<body style=\"border:0\" bgcolor=\"#9EDAF8\">");
    out << QStringLiteral("<table border=\"0\" width=\"100%\">");
    // Without the company's logo an empty cell is written in its place, so the regulator's logo
    // stays in the right-hand column.
    out << QStringLiteral("<tr><td width=\"100%\" align=\"left\" height=\"175\" colspan=\"4\" valign=\"top\"><table width=\"100%\"><tr>"
                          "<td valign=\"top\">%1</td>")
               .arg(w.opt.showLogo ? logoImage(f.logoUrl) : QString());
    out << QStringLiteral(" <td align=\"right\" valign=\"top\"> </td> ");
    out << QStringLiteral(" <td valign=\"top\" align=\"right\">%1</td></tr></table></td></tr>").arg(logoImage(w.opt.regulatorLogoData));
}

// --- the centred layout ---

void centredHeading(LayoutWriter &w)
{
    PageText &out = w.out;
    const CustodianFirm &f = w.firm;
    pageOpening(w);
    out << QStringLiteral("<tr><td width=\"25%\">&#160;</td>");
    out << QStringLiteral("<td width=\"25%\" colspan=\"2\"><div align=\"center\"><font face=\"Courier New\"><b>Contract Note</b></font></div></td>");
    out << QStringLiteral("<td width=\"25%\">&#160;</td></tr>");
    const QString centred = QStringLiteral("<tr><td colspan=\"4\" align=\"center\">%1</td></tr>");
    out << centred.arg(QStringLiteral("<font size=\"-1\"><strong>%1</strong></font>").arg(w.texts.segment));
    // Exchanges flagged for it show the complaint address between two empty rows, above the
    // regulation text.
    if (w.texts.complaintLine) {
        out << centred.arg(QString());
        out << centred.arg(QStringLiteral("MSEI Email ID : ") + esc(w.opt.mseiComplaintEmail));
        out << centred.arg(QString());
    }
    out << centred.arg(w.texts.regulation);
    if (w.texts.companyBlock) {
        // A note without a branch gets an empty one, so the dealing office lines keep their places
        // in the heading with blank values.
        const NoteBranch b = w.note.branch.value_or(NoteBranch{});
        out << centred.arg(kLayoutNbsp);
        out << centred.arg(QStringLiteral("<font size=\"4\" face=\"Verdana\"><b>%1</b></font>").arg(escOrBlank(f.company)));
        const auto line = [&](const QString &html) {
            out << centred.arg(QStringLiteral("<font size=\"1\" face=\"Verdana\">%1</font>").arg(html));
        };
        line(escOrBlank(f.contAdd1));
        line(escOrBlank(f.contAdd2));
        line(escOrBlank(f.contAdd3));
        line(QStringLiteral("Phones: ") + escOrBlank(f.phones) + QStringLiteral(", Fax: ") + escOrBlank(f.fax) + QLatin1Char(' '));
        line(QStringLiteral("Email ID : ") + escOrBlank(f.email) + QLatin1Char(' '));
        line(QStringLiteral("Investor Grievance Email ID : ") + escOrBlank(f.grievanceEmail) + QLatin1Char(' '));
        line(QStringLiteral("Pan No. : ") + escOrBlank(f.pan) + QLatin1Char(' '));
        line(QStringLiteral("SEBI REGN NO. : ") + escOrBlank(f.sebiRegNo) + QStringLiteral(" , STax. Regn. No. : ") + escOrBlank(f.staxRegNo));
        line(QStringLiteral("TRADING MEMBER CODE NO. : ") + escOrBlank(f.memberCode) + QLatin1Char(' '));
        line(QStringLiteral("<b>Dealing Office Address</b>"));
        line(escOrBlank(b.add1) + QLatin1Char(',') + escOrBlank(b.add2) + QLatin1Char(',') + escOrBlank(b.add3) + QLatin1Char(',')
             + escOrBlank(b.add4) + QLatin1Char(' '));
        line(QStringLiteral("Phones: ") + escOrBlank(b.phones) + QStringLiteral("  Fax: ") + escOrBlank(b.fax) + QLatin1Char(' '));
        // Without a corporate office the caption is left out, but its line and the address line
        // are still written, so the signatories stay at the same height.
        line(QStringLiteral("<b>") + (f.corporateOffice.isEmpty() ? QString() : QStringLiteral("Corporate Office Address."))
             + QStringLiteral(" </b>"));
        line(esc(f.corporateOffice));
        line(QStringLiteral("<b>Names Of Authorised Signatories</b>"));
        line(layoutSignatories(f));
    }
    const QString box = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" align=\"center\" style=\"color:black;"
                                       "font-size:11px;border-collapse:collapse;border-color:black;\" width=\"100%\">");
    out << QStringLiteral("<tr><td></td><td colspan=\"2\">");
    // arg belongs to the literal alone, since a member call binds tighter than the plus; the
    // opening tag in box is joined on afterwards. The same form is used for the headings in
    // memberHeading.
    out << box + QStringLiteral("<tr><td valign=\"bottom\" align=\"center\">CONTRACT NOTE NO.  %1<br/> TRADE DATE         %2"
                                "<br/>Compliance Officer Name : %3<br/>Contact No : %4<br/>Email : %5<br/>CIN No.: %6</td></tr></table>")
                     .arg(esc(w.contNo()), w.date(), esc(f.complianceName), esc(f.complianceContact), esc(f.complianceEmail),
                          esc(f.cin));
    // Closes the cell and the row opened just before the first box, so the two boxes stand in one
    // cell and must be written as a pair.
    out << kLayoutNbsp + box
               + QStringLiteral("<tr><td valign=\"bottom\" align=\"left\"><font size=\"1\" face=\"Verdana\">To be stamped as per the "
                                "provisions applicable under the relevant Stamp Act</font></td></tr></table></td><td></td></tr>");
}

void centredClient(LayoutWriter &w)
{
    PageText &out = w.out;
    const CustodianNote &n = w.note;
    out << QStringLiteral("  <tr><td><font size=\"-1\">To</font></td><td colspan=\"2\">&#160;</td><td></td></tr>");
    // Each row fills the outer table's four columns: the label, the value across two, and an empty
    // one.
    const auto row = [&](const QString &label, const QString &value) {
        out << QStringLiteral(" <tr> <td colspan=\"1\"><font size=\"2\" face=\"Verdana\">%1</font></td><td colspan=\"2\">"
                              "<font size=\"2\" face=\"Verdana\">%2</font></td><td></td></tr>")
                   .arg(label, value);
    };
    row(QStringLiteral("Name of the Constituent:"), escOrBlank(n.name));
    row(QStringLiteral("Address of the Constituent:"), escOrBlank(n.add1) + QStringLiteral(", ") + escOrBlank(n.add2) + QLatin1Char(',')
                                                           + escOrBlank(n.add3) + QLatin1Char(',') + escOrBlank(n.add4) + QLatin1Char(' '));
    row(QStringLiteral("City:"), escOrBlank(n.city) + QLatin1Char(' '));
    row(QStringLiteral("State:"), escOrBlank(n.state) + QLatin1Char(' '));
    row(QStringLiteral("Pin Code:"), escOrBlank(n.pin) + QLatin1Char(' '));
    row(QStringLiteral("Unique Client Code No.:"), escOrBlank(n.uniqueCode) + QLatin1Char(' '));
    // The unique client code and the trading code are the same value here, printed under two
    // captions; the member heading does the same.
    row(QStringLiteral("Trading Code No. of the Constituent:"), escOrBlank(n.uniqueCode));
    row(QStringLiteral("PAN of Constituent:"), escOrBlank(n.pan));
    out << QStringLiteral(" <tr><td>&#160;</td><td>&#160;</td><td colspan=\"2\">&#160;</td></tr>");
    out << QStringLiteral(" <tr><td><font size=\"-1\">Sir/ Madam,</font></td><td>&#160;</td><td colspan=\"2\">&#160;</td></tr>");
    out << QStringLiteral(" <tr><td colspan=\"4\">") + kLayoutNbsp.repeated(11)
               + QStringLiteral("<font size=\"-1\"> I / We have this day done by your order and on your account the following "
                                "transactions :</font></td></tr>");
    // This closing tag ends the table that pageOpening began; the trade table that follows is a
    // table of its own.
    out << QStringLiteral(" <tr><td colspan=\"4\">&#160;</td></tr></table><br/>");
}

// --- the member-heading layout ---

void memberHeading(LayoutWriter &w)
{
    PageText &out = w.out;
    const CustodianFirm &f = w.firm;
    const CustodianNote &n = w.note;
    pageOpening(w);
    out << QStringLiteral("<tr><td colspan=\"4\" width=\"100%\"><table border=\"0\" width=\"100%\">");
    out << QStringLiteral("<tr style=\"color:black;\">");
    out << QStringLiteral("<td width=\"30%\" align=\"left\" valign=\"bottom\" height=\"88\">");
    const QString officer = QStringLiteral("<tr><td valign=\"middle\" align=\"left\" width=\"25%\"><span style=\"font-size: 11px; "
                                           "font-weight: 700\">%1</span></td><td valign=\"middle\" align=\"left\" width=\"75%\">%2</td></tr>");
    const QString middle = QStringLiteral("<td width=\"50%\" align=\"center\" valign=\"top\" rowspan=\"2\">");
    // Both branches must end in the same state: the left cell opened above closed, the narrow
    // spacer written, and the middle cell written and closed. The code after them goes straight on
    // with the next cell of the same row.
    if (w.texts.companyBlock) {
        out << QStringLiteral("<span style=\"font-size: 9pt\"><table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" style=\"color:black;"
                              "font-size:10px;border-collapse:collapse;border-color:gray;\" width=\"100%\">");
        out << QStringLiteral("<tr><td valign=\"middle\" align=\"center\" width=\"100%\" colspan=\"2\"><p align=\"left\"><b>Compliance "
                              "Officer  Details :</b></p></td></tr>");
        out << officer.arg(QStringLiteral("Name"), esc(f.complianceName));
        out << officer.arg(QStringLiteral("Phone No."), esc(f.complianceContact));
        out << officer.arg(QStringLiteral("Email ID"), esc(f.complianceEmail));
        out << QStringLiteral("</table></span></td><td width=\"1%\" align=\"center\" valign=\"middle\" rowspan=\"2\"> </td>");
        const NoteBranch b = n.branch.value_or(NoteBranch{});
        const QString lead = QStringLiteral("           ");
        out << middle + QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" style=\"color:black;font-size:10px;"
                                       "border-collapse:collapse;\"><tr><td align=\"center\"> <b>CONTRACT NOTE</b> <br/> <strong>%1</strong>"
                                       "</td></tr></table> <br/>")
                            .arg(w.texts.segment);
        out << QStringLiteral(" <table border=\"0\" cellspacing=\"0\" cellpadding=\"0\" style=\"font-size:11px;color:black;"
                              "border-collapse:collapse;\" height=\"14\"><tr><td height=\"14\"><p align=\"center\">&#160;&#160;")
                   + lead + QStringLiteral("<span style=\"font-weight:bold\"><font size=\"4\">") + escOrBlank(f.company)
                   + QStringLiteral("</font></span> ") + lead + QStringLiteral("<br/><span style=\"font-size:11px;\"><b>Member:")
                   + w.texts.memberOf + QStringLiteral("</b> ") + lead + QStringLiteral("<br/> Regd. Off.:") + escOrBlank(f.contAdd1)
                   + QLatin1Char(',') + escOrBlank(f.contAdd2) + QLatin1Char(',') + escOrBlank(f.contAdd3) + lead
                   + QStringLiteral("<br/>") + (f.corporateOffice.isEmpty() ? QString() : QStringLiteral("Corporate Office Address.:"))
                   + esc(f.corporateOffice) + lead + QStringLiteral("<br/> Phones:") + escOrBlank(f.phones)
                   + QStringLiteral("&#160; Fax:") + escOrBlank(f.fax) + lead + QStringLiteral("<br/><b>&#160;E-mail:") + escOrBlank(f.email)
                   + QStringLiteral("</b> ") + lead + QStringLiteral("<br/> Investor Complaint Mail ID&#160;:&#160;") + escOrBlank(f.grievanceEmail)
                   + lead + QStringLiteral("<br/> SEBI REGN NO. ") + escOrBlank(f.sebiRegNo) + lead + QStringLiteral("<br/> STax. Regn. No. : ")
                   + escOrBlank(f.staxRegNo) + lead + QStringLiteral("<br/> Trading Member Code No.:") + escOrBlank(f.memberCode)
                   + QStringLiteral("&#160;&#160;CIN No&#160;:&#160;") + esc(f.cin) + lead + QStringLiteral("<br/> Dealing Address :")
                   + escOrBlank(b.add1) + QLatin1Char(',') + escOrBlank(b.add2) + QLatin1Char(',') + escOrBlank(b.add3) + QLatin1Char(',')
                   + escOrBlank(b.add4) + lead + QStringLiteral("<br/> Phones:") + escOrBlank(b.phones) + QStringLiteral("&#160; Fax:")
                   + escOrBlank(b.fax) + QStringLiteral("</span></p></td></tr></table>&#160; </td>");
    } else {
        out << QStringLiteral("</td><td width=\"1%\" align=\"center\" valign=\"middle\" rowspan=\"2\"> </td>");
        out << middle + QStringLiteral("<font size=\"-1\"><strong>%1</strong></font><br/>").arg(w.texts.segment);
        if (w.texts.complaintLine)
            out << QStringLiteral("MSEI Email ID : ") + esc(w.opt.mseiComplaintEmail) + QStringLiteral("<br/>");
        out << w.texts.regulation + QStringLiteral("</td>");
    }
    const QString pad = QStringLiteral("                ");
    out << QStringLiteral("        <td width=\"1%\" align=\"center\" valign=\"middle\" rowspan=\"2\"> </td> "
                          "        <td width=\"30%\" valign=\"top\" align=\"left\" height=\"179\" rowspan=\"2\"><p align=\"left\">&#160;</p> "
                          "            <br/> "
                          "            <table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" style=\"color:black;font-size:11px;"
                          "border-collapse:collapse;border-color:gray;\" width=\"100%\"> ")
               + pad + QStringLiteral("<tr><td valign=\"bottom\" align=\"left\" width=\"45%\">Contract Note No.</td> ") + pad
               + QStringLiteral("    <td valign=\"bottom\" align=\"left\">") + esc(w.contNo()) + QStringLiteral("</td> </tr> ") + pad
               + QStringLiteral("<tr><td valign=\"bottom\" align=\"left\">Trade Date</td> ") + pad
               + QStringLiteral("    <td valign=\"bottom\" align=\"left\">") + w.date()
               + QStringLiteral("</td> </tr> </table> <br/> </td> </tr> ");
    // Second row of the nested table. It holds a single cell because the four cells to the right
    // of the compliance box span both rows, which puts the client's address directly under that
    // box.
    out << QStringLiteral("        <tr style=\"color:black;\"> <td width=\"30%\" align=\"left\" valign=\"bottom\" height=\"87\">"
                          "<span style=\"font-size: 9pt\">To ")
               + pad + QStringLiteral("<br/>&#160;") + escOrBlank(n.name) + pad + QStringLiteral("<br/>&#160;") + escOrBlank(n.add1) + pad
               + QStringLiteral("<br/>&#160; ") + escOrBlank(n.add2) + pad + QStringLiteral("<br/>&#160; ") + escOrBlank(n.add3) + pad
               + QStringLiteral("<br/>&#160; ") + escOrBlank(n.add4) + pad + QStringLiteral("<br/> ") + pad
               + QStringLiteral("<br/>&#160;Unique Client Code:&#160;") + esc(n.uniqueCode) + pad
               + QStringLiteral("<br/>&#160;Client Code&#160;:&#160;") + esc(n.uniqueCode) + pad + QStringLiteral("<br/> &#160;PAN No.")
               + escOrBlank(n.pan) + pad + QStringLiteral("<br/> &#160;</span> </td> </tr> </table></td></tr>");
    out << QStringLiteral("<tr><td><font size=\"-1\">Sir/ Madam,</font></td><td>&#160;</td><td colspan=\"2\">&#160;</td></tr> "
                          " <tr><td colspan=\"4\">")
               + kLayoutNbsp.repeated(11)
               + QStringLiteral("<font size=\"-1\"> I / We have this day done by your order and on your account the following "
                                "transactions :</font></td> </tr><tr><td colspan=\"4\">&#160;</td></tr></table><br/> ");
}

} // namespace

// Compares the code trimmed and in capitals, so " nse " finds NSE. MSEI's texts are kept under the
// code MCX, and asking for "MSEI" finds nothing. The result is null for an unknown exchange;
// otherwise it points into the static list, so the caller may keep it and must not delete it.
const CustodianExchangeTexts *CustodianTextsOf(const QString &exchange)
{
    const QString code = exchange.trimmed().toUpper();
    for (const CustodianExchangeTexts &t : exchangeTexts())
        if (t.code == code)
            return &t;
    return nullptr;
}

// The row's total less its brokerage, service tax and levies, with missing amounts counted as
// zero: 1000 less 10, 1.80, 0.50, 0.10, 0.20 and 0.10 gives 987.30. GST is not taken off here even
// on a cum bill, so there the row nets add up to the note's net before GST.
Decimal CustodianRowNet(const CustodianRow &r)
{
    return r.total - r.brok.value_or(Decimal()) - r.stax.value_or(Decimal()) - r.trxn - r.sebi - r.stamp - r.staxTrxn;
}

// Makes one pass over the rows, grouping them by contract name in the order in which each name
// first appears. Trades of one contract need not be adjacent. No rows give zero totals and no
// brokerage.
CustodianNoteSums SumCustodianNote(const QList<CustodianRow> &rows, bool cumBill)
{
    CustodianNoteSums s;
    Decimal gross, stax, staxTrxn;
    for (int i = 0; i < rows.size(); ++i) {
        const CustodianRow &r = rows.at(i);
        auto c = std::find_if(s.contracts.begin(), s.contracts.end(),
                              [&](const CustodianContractSums &x) { return x.secName == r.secName; });
        if (c == s.contracts.end()) {
            s.contracts.append(CustodianContractSums{r.secName, {}, {}, {}, {}, {}});
            // Appending may move the list's storage, so the iterator from the search is dropped
            // and taken afresh.
            c = s.contracts.end() - 1;
        }
        // The index is stored, not the row; tradeTable looks it up again in the same list.
        c->rows << i;
        const Decimal brok = r.brok.value_or(Decimal());
        // Buy and sell values include brokerage but no tax or levy; those come off once, in the
        // note's net.
        const Decimal value = r.total - brok;
        if (r.buy()) {
            c->buyQty += r.qty;
            c->buyValue += value;
            s.buyValue += value;
        } else {
            c->sellQty += r.qty;
            c->sellValue += value;
            s.sellValue += value;
        }
        // The total exists only once some row has brokerage, which lets the levies print a blank
        // instead of zero when none was charged.
        if (r.brok)
            s.brokerage = s.brokerage.value_or(Decimal()) + *r.brok;
        gross += r.total;
        stax += r.stax.value_or(Decimal());
        staxTrxn += r.staxTrxn;
        s.transaction += r.trxn;
        s.sebi += r.sebi;
        s.stamp += r.stamp;
        s.cgst += r.cgst;
        s.sgst += r.sgst;
        s.igst += r.igst;
        s.utt += r.utt;
    }
    // The service tax on the transaction charges is kept apart from that on brokerage in the rows,
    // but the note shows the two as one figure.
    s.serviceTax = stax + staxTrxn;
    // Totals are added with their own signs and charges come off in either direction. A buy of
    // -1000 and a sale of 1500 with brokerage of 25 and service tax of 5 leave 500 - 25 - 5 = 470,
    // which is the firm's to pay. On a cum bill with CGST and SGST of 2 each it becomes 466.
    s.net = gross - s.brokerage.value_or(Decimal()) - s.serviceTax - s.transaction - s.sebi - s.stamp;
    if (cumBill)
        for (const Decimal &gst : {s.cgst, s.sgst, s.igst, s.utt})
            if (gst.sign() > 0)
                s.net -= gst;
    return s;
}

// Tests the rounded amount, so 0.004 also reads "ZERO ONLY", but passes the amount on unrounded.
// The callers here round to two places first, which keeps words and figures alike.
QString CustodianAmountWords(const Decimal &amount)
{
    if (amount.roundHalfAway(2).isZero())
        return QStringLiteral("ZERO ONLY");
    return AmountInWords(amount);
}

// Passes false for the cum bill flag, so GST is neither printed nor taken off, and an exchange
// meant for the cum bill alone, such as USE, is rejected.
QByteArray CentredCustodianPage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &opt)
{
    LayoutWriter w(firm, note, opt, false);
    centredHeading(w);
    centredClient(w);
    w.tradeTable();
    w.levies();
    w.closingTerms();
    w.arbitrationExtracts();
    w.finish();
    return w.out.bytes();
}

// Differs from the centred page in its heading alone; memberHeading also writes the client's
// address and the salutation.
QByteArray MemberCustodianPage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &opt)
{
    LayoutWriter w(firm, note, opt, false);
    memberHeading(w);
    w.tradeTable();
    w.levies();
    w.closingTerms();
    w.arbitrationExtracts();
    w.finish();
    return w.out.bytes();
}

QByteArray CumBillCustodianPage(const CustodianFirm &firm, const CustodianNote &note, const CustodianPageOptions &opt)
{
    LayoutWriter w(firm, note, opt, true);
    // the heading of the live layout, the firm's logo of the note's exchange
    // and the regulator's carried in the note
    CustodianPageOptions heading = opt;
    // The changes are made on a copy that goes to the heading only. The writer keeps the caller's
    // options, from which the closing terms take their sites and arbitration page.
    heading.logoUrl = firm.logoUrl;
    heading.regulatorLogoUrl = opt.regulatorLogoData;
    WriteCustodianBillHeading(w.out, firm, note, heading);
    w.tradeTable();
    w.levies();
    w.closingTerms();
    // Closes the cell, row and table that the bill's heading leaves open around the trades, levies
    // and terms. The arbitration extracts are not part of this page, so the option to remove
    // by-laws has no effect on it.
    w.out << QStringLiteral("</td></tr>");
    w.out << QStringLiteral("</table>");
    w.finish();
    return w.out.bytes();
}

// Case and outer spaces do not matter, and an empty name means the live layout. An unknown name
// gives no value instead of falling back to live, so that a misspelt setting is noticed by the
// caller.
std::optional<CustodianLayoutKind> CustodianLayoutNamed(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty() || n == QLatin1String("LIVE"))
        return CustodianLayoutKind::Live;
    if (n == QLatin1String("CENTRED"))
        return CustodianLayoutKind::Centred;
    if (n == QLatin1String("MEMBER"))
        return CustodianLayoutKind::MemberHeading;
    if (n == QLatin1String("CUMBILL"))
        return CustodianLayoutKind::CumBill;
    return std::nullopt;
}

CustodianLayout CustodianLayoutOf(CustodianLayoutKind kind)
{
    // Gives a function that works out a note's figures from its rows, the same way the page does.
    // The flag is captured by value because the function lives on in the layout after figuresOf
    // has returned. It must match the flag the page function gives its LayoutWriter, or the
    // reported net would differ from the printed one.
    const auto figuresOf = [](bool cumBill) {
        return [cumBill](const CustodianNote &note) {
            NoteFigures f;
            const CustodianNoteSums s = SumCustodianNote(note.rows, cumBill);
            f.buyValue = -s.buyValue;
            f.sellValue = -s.sellValue;
            // The running net keeps its full precision; the net amount beside it is rounded to two
            // places, and the words are made from the rounded one.
            f.runningNet = s.net;
            f.netAmount = s.net.roundHalfAway(2);
            f.words = CustodianAmountWords(*f.netAmount);
            return f;
        };
    };
    switch (kind) {
    case CustodianLayoutKind::Centred:
        return CustodianLayout{&CentredCustodianPage, &CustodianLayoutFileName, true, false, figuresOf(false)};
    case CustodianLayoutKind::MemberHeading:
        return CustodianLayout{&MemberCustodianPage, &CustodianLayoutFileName, true, false, figuresOf(false)};
    case CustodianLayoutKind::CumBill: {
        // the cum bill prints the settlement of the note's trades; its
        // texts name no one exchange, so it writes USE's notes too
        CustodianLayout bill{&CumBillCustodianPage, &CustodianLayoutFileName, true, true, figuresOf(true)};
        bill.exchanges << QStringLiteral("USE");
        return bill;
    }
    // Leaves the switch for the return below. With no default case, a compiler that warns about
    // unhandled enum values can point out a layout kind added without a case here.
    case CustodianLayoutKind::Live:
        break;
    }
    return LiveCustodianLayout();
}

// An unknown name stops with a refusal that quotes the setting as it was written, so a note is
// never produced in a layout the company did not choose.
CustodianLayout CustodianLayoutSetting(const QString &company)
{
    const QString name = Settings::value(QStringLiteral("CustodianNoteLayout"), company);
    const std::optional<CustodianLayoutKind> kind = CustodianLayoutNamed(name);
    if (!kind)
        throw Refusal(QStringLiteral("The setting CustodianNoteLayout names no custodian note layout: %1").arg(name));
    return CustodianLayoutOf(*kind);
}

} // namespace kovra::contractnotes
