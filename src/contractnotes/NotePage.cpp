/*
 * Builds the contract note of one client as an XHTML page, and picks its layout and file name.
 * ContractNotePage gives a Writer its input by reference and calls the steps in the order they
 * appear on the page, each adding lines to one shared PageText. Some tables are opened in one step
 * and closed in a later one, so the steps cannot be reordered or left out singly. The trade step
 * also builds the sum from which the charges step takes the bill's levies to reach the net amount.
 * Helpers that take markup expect data to be escaped by their caller.
 */
#include "contractnotes/NotePage.h"

#include "contractnotes/AmountWords.h"
#include "contractnotes/NoteHtml.h"

namespace kovra::contractnotes {

namespace {

// Numeric references, because XML knows only five named entities of its own and the page declares
// no others; "&nbsp;" would stop it from parsing as XML. These constants are finished markup and
// must stay outside esc, which would turn their "&" into "&amp;" and show the code itself on the
// page.
const QString kNbsp = QStringLiteral("&#160;");
// A soft hyphen, invisible unless the word is broken there at the end of a line.
const QString kShy = QStringLiteral("&#173;");
const QString kRsquo = QStringLiteral("&#8217;");

// Holds one page in the making. The input and the output are references, so the caller must keep
// them alive as long as the Writer; only the layout is a copy. The page sums and runningNet are
// not reset anywhere, so one Writer serves one page.
struct Writer {
    NoteLayout layout;
    const NoteFirm &firm;
    const ClientNote &note;
    const PageOptions &opt;
    PageText &out;

    Writer(NoteLayout l, const NoteFirm &f, const ClientNote &n, const PageOptions &o, PageText &p)
        : layout(l), firm(f), note(n), opt(o), out(p)
    {}

    bool nseNew() const { return layout == NoteLayout::NseNew; }
    bool use() const { return layout == NoteLayout::Use; }
    bool mcx() const { return layout == NoteLayout::Mcx; }
    // The older pages (NSE old, MCX, BSE, USE) lay the member and client
    // blocks out as a grid of four cells.
    bool grid() const { return !nseNew(); }
    // The legal name printed in titles, footnotes and the reference under the extracts. Both NSE
    // layouts come through the default, so a layout added without a case of its own would carry
    // the NSE name without any error.
    QString exchangeName() const
    {
        switch (layout) {
        case NoteLayout::Mcx: return QStringLiteral("MCX Stock Exchange Limited");
        case NoteLayout::Use: return QStringLiteral("United Stock Exchange Limited");
        case NoteLayout::Bse: return QStringLiteral("Bombay Stock Exchange Limited");
        default: return QStringLiteral("National Stock Exchange of India Limited");
        }
    }

    // Joins the names with a comma and skips an empty second or third one: "A", "" and "C" give
    // "A, C". The result is already escaped and goes into the page as it is.
    QString signatories() const
    {
        QString s = esc(firm.authSign1);
        if (!firm.authSign2.isEmpty())
            s += QStringLiteral(", ") + esc(firm.authSign2);
        if (!firm.authSign3.isEmpty())
            s += QStringLiteral(", ") + esc(firm.authSign3);
        return s;
    }

    // Opens the html and body elements and the outer table of four columns. That table stays open
    // through title(), memberBlock() and numberBlock(), whose rows go into it, and is closed at
    // the end of clientBlock().
    void head()
    {
        // One background for the new NSE page, one for BSE, and a third shared by the old NSE, MCX
        // and USE pages.
        const QString colour = nseNew() ? QStringLiteral("#9EDAF8")
                               : layout == NoteLayout::Bse ? QStringLiteral("#FFCC99")
                                                           : QStringLiteral("#FFCC66");
        out << QStringLiteral("<!DOCTYPE html>");
        out << QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
        out << QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"
                              "<title>Currency Segment</title></head>");
        out << QStringLiteral("<body style=\"border:0\" bgcolor=\"%1\">").arg(colour);
        out << QStringLiteral("<table border=\"0\" width=\"100%\">");
        // An empty address gives a cell without an image, so the logo row keeps its shape
        // whichever addresses are set.
        const QString company = logoCell(QStringLiteral("left"), opt.logoUrl);
        const QString regulator = logoCell(QStringLiteral("right"), opt.regulatorLogoUrl);
        // On the USE page both logos depend on showLogo: without it the whole row is left out. On
        // the other pages showLogo governs the company's logo only.
        if (use()) {
            if (opt.showLogo) {
                out << QStringLiteral("<tr><td colspan=\"4\" height=\"175\"><table width=\"100%\"><tr>");
                out << company << regulator;
                out << QStringLiteral("</tr></table></td></tr>");
            }
            return;
        }
        // Without the company logo the regulator's stays, in a row of its own.
        out << QStringLiteral("<tr><td colspan=\"4\" height=\"175\"><table width=\"100%\"><tr>");
        if (opt.showLogo)
            out << company;
        out << QStringLiteral("<td align=\"right\"></td>");
        out << regulator;
        out << QStringLiteral("</tr></table></td></tr>");
    }

    // Takes finished markup, so the caller escapes any data first. The cell spans the four columns
    // of the outer table.
    void centred(const QString &html) { out << QStringLiteral("<tr><td colspan=\"4\" align=\"center\">%1</td></tr>").arg(html); }
    void emptyRow() { out << QStringLiteral("<tr><td colspan=\"4\"></td></tr>"); }
    // Four empty cells of 25 percent each ask for equal columns, which a row made of one spanning
    // cell cannot do.
    void quarterRow()
    {
        out << QStringLiteral("<tr><td width=\"25%\"></td><td width=\"25%\"></td><td width=\"25%\"></td><td width=\"25%\"></td></tr>");
    }

    // The new NSE page returns early after its own two lines. The other layouts name the exchange
    // through exchangeName(), MCX adds its complaint address before the regulation line, and the
    // equal columns are set at the end for the grid that follows.
    void title()
    {
        out << QStringLiteral("<tr><td width=\"25%\"></td><td colspan=\"2\" align=\"center\"><font face=\"Courier New\">"
                              "<b>Contract Note</b></font></td><td width=\"25%\"></td></tr>");
        if (nseNew()) {
            centred(QStringLiteral("<font size=\"-1\"><b>(Currency Derivatives Segment of NSE)</b></font>"));
            centred(QStringLiteral("(Pursuant to Regulation 3.6)"));
            return;
        }
        centred(QStringLiteral("<font size=\"-1\"><b>(Currency Derivatives Segment of %1)</b></font>").arg(exchangeName()));
        emptyRow();
        if (mcx()) {
            centred(QStringLiteral("MCX-SX Email ID : ") + esc(opt.mcxComplaintEmail));
            emptyRow();
        }
        centred(layout == NoteLayout::NseOld ? QStringLiteral("(Pursuant to Regulation 3.6)") : QStringLiteral("(Regulation 3.6)"));
        quarterRow();
    }

    void memberLine(const QString &html)
    {
        out << QStringLiteral("<tr><td colspan=\"4\" align=\"center\"><font face=\"Verdana\" size=\"1\">%1</font></td></tr>").arg(html);
    }

    // Two shapes: the new NSE page centres one line after another over all four columns, while the
    // other layouts put pairs of label and value side by side. Where a field goes through
    // escOrBlank, an empty one leaves its label standing with a blank after it.
    void memberBlock()
    {
        if (nseNew()) {
            emptyRow();
            memberLine(QStringLiteral("<b><font size=\"4\">%1</font></b>").arg(escOrBlank(firm.company)));
            memberLine(escOrBlank(firm.contAdd1));
            memberLine(escOrBlank(firm.contAdd2));
            memberLine(escOrBlank(firm.contAdd3));
            memberLine(QStringLiteral("Phones: ") + escOrBlank(firm.phones) + QStringLiteral(", Fax: ") + escOrBlank(firm.fax));
            memberLine(QStringLiteral("Email ID : ") + escOrBlank(firm.email));
            memberLine(QStringLiteral("Investor Grievance Email ID : ") + escOrBlank(firm.grievanceEmail));
            memberLine(QStringLiteral("Pan No. : ") + escOrBlank(firm.pan));
            memberLine(QStringLiteral("SEBI REGN NO. : ") + escOrBlank(firm.sebiRegNo) + QStringLiteral(" , STax. Regn. No. : ")
                       + escOrBlank(firm.staxRegNo));
            memberLine(QStringLiteral("TRADING MEMBER CODE NO. : ") + escOrBlank(firm.memberCode));
            memberLine(QStringLiteral("<b>Dealing Office Address</b>"));
            // A note without a branch gets an empty one here, so the address line is still
            // written, as four blanks with commas between them, and the lines below keep their
            // places.
            const NoteBranch b = note.branch.value_or(NoteBranch{});
            memberLine(escOrBlank(b.add1) + QLatin1Char(',') + escOrBlank(b.add2) + QLatin1Char(',') + escOrBlank(b.add3)
                       + QLatin1Char(',') + escOrBlank(b.add4));
            memberLine(QStringLiteral("Phones: ") + escOrBlank(b.phones) + QStringLiteral("  Fax: ") + escOrBlank(b.fax));
            // Without a corporate office this line and the next are both written empty, so the
            // number of rows stays the same.
            memberLine(firm.corporateOffice.isEmpty() ? QString() : QStringLiteral("<b>Corporate Office Address.</b>"));
            memberLine(esc(firm.corporateOffice));
            memberLine(QStringLiteral("<b>Names Of Authorised Signatories</b>"));
            memberLine(signatories());
            return;
        }
        // With top set the text moves to the upper edge of the cell, which suits a label beside an
        // address of several lines.
        auto cell = [](const QString &html, bool top = false) {
            return QStringLiteral("<td width=\"25%\"%1><font size=\"-1\">%2</font></td>")
                .arg(top ? QStringLiteral(" valign=\"top\"") : QString(), html);
        };
        // The two values are not alike: v1 must come as a finished cell, while v2 is only the
        // contents and is wrapped here. Plain text passed as v1 would end up between cells. The
        // test is for a null l2, not an empty one: left out, it is null and one cell over two
        // columns fills the row, whereas an empty but non-null label still gives two cells.
        auto row = [&](const QString &l1, const QString &v1, const QString &l2 = QString(), const QString &v2 = QString(),
                       bool top = false) {
            QString r = QStringLiteral("<tr>") + cell(l1, top) + v1;
            if (!l2.isNull())
                r += cell(l2, top) + cell(v2);
            else
                r += QStringLiteral("<td colspan=\"2\"></td>");
            out << r + QStringLiteral("</tr>");
        };
        QString office;
        if (note.branch) {
            const NoteBranch &b = *note.branch;
            const QString lines = escOrBlank(b.add1) + QStringLiteral("<br/>") + escOrBlank(b.add2) + QStringLiteral("<br/>")
                                  + escOrBlank(b.add3) + QStringLiteral("<br/>") + escOrBlank(b.add4);
            office = cell(lines);
        } else {
            // Without a branch the USE page gets a cell holding a no-break space and the other
            // pages an empty cell; either way the row keeps its four columns.
            office = use() ? cell(kNbsp) : QStringLiteral("<td width=\"25%\"></td>");
        }
        row(QStringLiteral("Dealing Office Address of the Member"), office, QStringLiteral("Name of the Trading Member"),
            escOrBlank(firm.company), true);
        const QString address = escOrBlank(firm.contAdd1) + QStringLiteral("<br/>") + escOrBlank(firm.contAdd2)
                                + QStringLiteral("<br/>") + escOrBlank(firm.contAdd3) + QStringLiteral("<br/>");
        // The branch is optional, so it is tested again before its telephone number is read;
        // without one the cell holds a blank.
        row(QStringLiteral("Tel. No."), cell(note.branch ? escOrBlank(note.branch->phones) : QStringLiteral(" ")),
            QStringLiteral("Address of the Trading Member"), address, true);
        row(QStringLiteral("Fax no :"), cell(escOrBlank(firm.fax)), QStringLiteral("Pan No :"), escOrBlank(firm.pan));
        row(QStringLiteral("Service Tax Registration No. :"), cell(escOrBlank(firm.staxRegNo)));
        row(QStringLiteral("Investor Grievance Email ID"), cell(escOrBlank(firm.grievanceEmail)),
            QStringLiteral("SEBI Regn. No. of the Member"), escOrBlank(firm.sebiRegNo));
        row(QStringLiteral("Names of authorised signatories"), cell(signatories()), QStringLiteral("Trading Member Code No."),
            escOrBlank(firm.memberCode));
        // The USE page has no row for the corporate office. On the others the row is written even
        // when the office is empty, with label and value both empty.
        if (!use())
            row(firm.corporateOffice.isEmpty() ? QString(QLatin1String("")) : QStringLiteral("Corporate Office Address."),
                cell(esc(firm.corporateOffice)));
    }

    // Writes the framed box with the note's number, date and compliance contact into the outer
    // table: over the two middle columns on the new NSE page, in the third column on the others.
    void numberBlock()
    {
        const QString cin = nseNew() ? QStringLiteral("CIN No.: ")
                            : (layout == NoteLayout::NseOld || mcx()) ? QStringLiteral("CIN No : ")
                                                                       : QStringLiteral("CIN No. : ");
        // Only the opening piece goes through arg(), for the alignment. The data is joined on
        // afterwards, so a percent sign followed by a digit in a number or a name is not taken for
        // a place marker.
        const QString box =
            QStringLiteral("<table border=\"1\" style=\"border-color:black;border-collapse:collapse;font-size:11px\" width=\"100%\">"
                           "<tr><td valign=\"bottom\" align=\"%1\">")
                .arg(nseNew() ? QStringLiteral("center") : QStringLiteral("left"))
            + QStringLiteral("CONTRACT NOTE NO.  ") + escOrBlank(note.contNo) + QStringLiteral("<br/>")
            + QStringLiteral("TRADE DATE         ") + note.date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("<br/>")
            + QStringLiteral("Compliance Officer Name : ") + esc(firm.complianceName) + QStringLiteral("<br/>")
            + QStringLiteral("Contact No : ") + esc(firm.complianceContact) + QStringLiteral("<br/>")
            + QStringLiteral("Email : ") + esc(firm.complianceEmail) + QStringLiteral("<br/>") + cin + esc(firm.cin)
            + QStringLiteral("</td></tr></table>");
        if (nseNew()) {
            out << QStringLiteral("<tr><td></td><td colspan=\"2\" align=\"center\">");
            out << box;
            // the stamp line, in the same cell
            out << kNbsp;
            out << QStringLiteral("<table border=\"1\" align=\"center\" style=\"border-color:black;border-collapse:collapse;"
                                  "font-size:11px\"><tr><td align=\"left\"><font face=\"Verdana\" size=\"1\">To be stamped as "
                                  "per the provisions applicable under the relevant Stamp Act</font></td></tr></table>");
            // Ends the cell that holds both the box and the stamp table, then fills the fourth
            // column; the empty first cell, the span of two and this one make up the four.
            out << QStringLiteral("</td><td></td></tr>");
            return;
        }
        // Asks for equal columns again, so that the box, which stands alone in the third, has a
        // quarter of the width.
        quarterRow();
        out << QStringLiteral("<tr><td></td><td></td><td>");
        out << box;
        out << QStringLiteral("</td><td></td></tr>");
    }

    // Writes the client's rows and the salutation, then closes the outer table that head() opened.
    // The steps after it work in tables of their own.
    void clientBlock()
    {
        // The value is finished markup. Each arg(label, v) fills both places in one pass, so text
        // just filled in is not searched for place markers and a "%2" in a client's name stays as
        // it is. The new NSE page lets the value run over two columns; the others keep it in one
        // and leave two empty.
        auto row = [&](const QString &label, const QString &value, bool bold = false) {
            const QString v = bold ? QStringLiteral("<b>%1</b>").arg(value) : value;
            if (nseNew())
                out << QStringLiteral("<tr><td><font face=\"Verdana\" size=\"2\">%1</font></td><td colspan=\"2\">%2</td><td></td></tr>")
                           .arg(label, v);
            else
                out << QStringLiteral("<tr><td><font size=\"-1\">%1</font></td><td><font size=\"-1\">%2</font></td>"
                                      "<td colspan=\"2\"></td></tr>")
                           .arg(label, v);
        };
        if (nseNew())
            out << QStringLiteral("<tr><td><font face=\"Verdana\" size=\"1\">To</font></td><td colspan=\"2\"></td><td></td></tr>");
        else
            row(QStringLiteral("To"), QString());
        // The new NSE captions end in a colon; the captions of the other pages have none, and some
        // of them end in a blank instead.
        const bool colon = nseNew();
        auto label = [&](const char *text) -> QString { return QString::fromLatin1(text) + (colon ? QStringLiteral(":") : QString()); };
        row(colon ? QStringLiteral("Name of the Constituent:") : QStringLiteral("Name of the Constituent"), escOrBlank(note.name));
        if (nseNew())
            row(QStringLiteral("Address of the Constituent:"),
                escOrBlank(note.add1) + QStringLiteral(", ") + escOrBlank(note.add2) + QLatin1Char(',') + escOrBlank(note.add3)
                    + QLatin1Char(',') + escOrBlank(note.add4));
        else
            row(QStringLiteral("Address of the Constituent "),
                escOrBlank(note.add1) + QStringLiteral("<br/>") + escOrBlank(note.add2) + QStringLiteral("<br/>")
                    + escOrBlank(note.add3) + QStringLiteral("<br/>") + escOrBlank(note.add4) + QStringLiteral("<br/>"));
        // The USE page leaves out city, state and PIN code.
        if (!use()) {
            row(colon ? label("City") : QStringLiteral("City "), escOrBlank(note.city));
            row(colon ? label("State") : QStringLiteral("State "), escOrBlank(note.state));
            row(colon ? label("Pin Code") : QStringLiteral("Pin Code "), escOrBlank(note.pin));
        }
        // This row and the next both print uniqueCode. It is bold only here, and only on the pages
        // whose captions have no colon.
        row(colon ? QStringLiteral("Unique Client Code No.:") : QStringLiteral("Unique Client Code No."), escOrBlank(note.uniqueCode),
            !colon);
        row(colon ? QStringLiteral("Trading Code No. of the Constituent:") : QStringLiteral("Trading Code No. of the Constituent"),
            escOrBlank(note.uniqueCode));
        row(colon ? QStringLiteral("PAN of Constituent:") : QStringLiteral("PAN of Constituent"), escOrBlank(note.pan));
        out << QStringLiteral("<tr><td></td><td colspan=\"2\"></td><td></td></tr>");
        out << QStringLiteral("<tr><td><font size=\"-1\">Sir/ Madam,</font></td><td colspan=\"3\"></td></tr>");
        // Eleven no-break spaces make the indent, since a browser runs ordinary blanks together.
        out << QStringLiteral("<tr><td colspan=\"4\"><font size=\"-1\">") + kNbsp.repeated(11)
                   + QStringLiteral(" I / We have this day done by your order and on your account the following transactions :"
                                    "</font></td></tr>");
        out << QStringLiteral("<tr><td colspan=\"4\"></td></tr>");
        // Ends the table begun in head(). A return placed above this line would leave it open, and
        // the page would no longer parse as XML.
        out << QStringLiteral("</table><br/>");
    }

    // --- trade table ---
    Decimal cBuyQty, cBuyValue, cSellQty, cSellValue;   // the current contract run
    // Sums of total less brokerage, kept with the sign the trades carry. They run on over all
    // contracts, unlike the four above, which start again with each run.
    Decimal pageBuy, pageSell;                          // the whole page
    // What is left of the trades after brokerage and charges. trades() adds to it, then charges()
    // takes each levy off, so the two must run in that order. It is printed as the net amount
    // unless an option asks for the ledger's figure.
    Decimal runningNet;

    // Opens the trade table, which trades() closes after the last summary. The captions, the
    // widths, tradeRow() and scripSummary() all count on twelve columns, so a column added in one
    // place must be added in each of them.
    void tradeHeader()
    {
        QStringList captions;
        if (nseNew()) {
            captions = {QStringLiteral("Order No."), QStringLiteral("Order Time"), QStringLiteral("Trade No."),
                        QStringLiteral("Trade Time"), QStringLiteral("Contract Description "),
                        QStringLiteral("Quantity Bought for you "), QStringLiteral("Quantity Sold for you"),
                        QStringLiteral("Gross Rate per Unit (Rs.)"), QStringLiteral("Gross Total (Rs.)"),
                        QStringLiteral("Brokerage* (Total)(Rs.)"), QStringLiteral("Service Tax* (Total)(Rs.)"),
                        QStringLiteral("Net Total (Rs)")};
        } else {
            // The old NSE page shares this list with MCX, BSE and USE but words three of the
            // captions its own way. Captions are not passed through esc, so the ampersand in the
            // last one is already spelled as a reference.
            const bool nseOld = layout == NoteLayout::NseOld;
            captions = {QStringLiteral("Order No."), QStringLiteral("Order Time"), QStringLiteral("Trade No."),
                        QStringLiteral("Trade Time"),
                        nseOld ? QStringLiteral("Security(Contracts Description)") : QStringLiteral("Contract Description"),
                        QStringLiteral("Quantity"), QStringLiteral("Buy / Sell"),
                        nseOld ? QStringLiteral("Gross Rate per Security (Rs.)") : QStringLiteral("Gross Rate per Contract (Rs.)"),
                        nseOld ? QStringLiteral("Total") : QStringLiteral("Total (Rs.)"), QStringLiteral("Brokerage* (Total)(Rs.)"),
                        QStringLiteral("Service Tax* (Total)(Rs.)"),
                        QStringLiteral("Total (inclusive / net of brokerage &amp; service tax) (Rs)")};
        }
        static const int widths[12] = {7, 7, 7, 7, 20, 7, 5, 7, 7, 7, 7, 7};
        out << QStringLiteral("<table width=\"100%\" border=\"1\" style=\"border-color:black;border-collapse:collapse;"
                              "font-size:11px\">");
        QString h = QStringLiteral("<tr style=\"color:white;background-color:black;font-weight:bold\">");
        // The "%" after the place marker is plain text: a width of 20 gives "20%". The loop reads
        // twelve captions, so both lists above must have that many.
        for (int i = 0; i < 12; ++i)
            h += QStringLiteral("<td align=\"center\" width=\"%1%\">%2</td>").arg(widths[i]).arg(captions.at(i));
        out << h + QStringLiteral("</tr>");
    }

    // Prints two summary rows for the run that has just ended. It does not clear the sums, so
    // trades() must call it before it resets them. The caption and the last three cells of the
    // first row reach down over both rows, which leaves eight columns for the second: 2 + 2 + 1 +
    // 3, and the 4 from above make 12.
    void scripSummary()
    {
        const QString style = QStringLiteral(" style=\"font-size:11px;color:black\" align=\"left\"");
        // The values print with their sign turned, while the nets are taken from magnitudes. With
        // 10 bought for a value of -1010 and 4 sold for 396, the first row shows 1010.00 and a net
        // quantity of 10 - 4 = 6, and the second a net value of 396 - 1010 = -614.00.
        out << QStringLiteral("<tr%1><td rowspan=\"2\">Scrip Summary</td><td colspan=\"2\">Buy Qty.  %2</td>"
                              "<td colspan=\"2\">  Buy Value  %3</td><td>Net Qty. </td><td colspan=\"3\">%4</td>"
                              "<td rowspan=\"2\"></td><td rowspan=\"2\"></td><td rowspan=\"2\"></td></tr>")
                   .arg(style, plain(cBuyQty), zero00(-cBuyValue), plain(cBuyQty.abs() - cSellQty.abs()));
        out << QStringLiteral("<tr%1><td colspan=\"2\">Sell Qty.  %2</td><td colspan=\"2\">  Sell Value  %3</td>"
                              "<td>Net Value. </td><td colspan=\"3\">%4</td></tr>")
                   .arg(style, plain(cSellQty), zero00(-cSellValue), zero00(cSellValue.abs() - cBuyValue.abs()));
    }

    // Writes one row for each trade in the order given, and a summary after each run of equal
    // secName. The trades must come grouped by contract: A, A, B gives two summaries, but A, B, A
    // gives three, with A split over two of them. A note without trades still gets the header and
    // one summary.
    void trades()
    {
        tradeHeader();
        QString previous;
        bool any = false;
        for (const NoteTrade &t : note.trades) {
            // The flag keeps a summary from being written ahead of the first row, when previous is
            // still null and differs from the first contract's name.
            if (any && previous != t.secName) {
                scripSummary();
                cBuyQty = cBuyValue = cSellQty = cSellValue = Decimal();
            }
            // Brokerage comes off here on both sides, so nothing later may take it off again: a
            // buy with a total of -1000 and brokerage of 10 counts as -1010, a sale of 1000 with
            // the same brokerage as 990.
            const Decimal value = t.total - t.brokerage;
            if (t.buy()) {
                cBuyQty += t.qty;
                cBuyValue += value;
                pageBuy += value;
            } else {
                cSellQty += t.qty;
                cSellValue += value;
                pageSell += value;
            }
            tradeRow(t);
            previous = t.secName;
            any = true;
            // The same amount as value, added for buys and sales alike: -1010 and 990 leave -20,
            // before the bill's charges are taken off.
            runningNet += t.total - t.brokerage;
        }
        // The last run has no change of contract after it, so its summary is written here.
        scripSummary();
        out << QStringLiteral("</table>");
    }

    // Writes the twelve cells of one trade and changes no sum. The figures in the row are for
    // display; the net amount comes from trades() and the bill, not from these cells.
    void tradeRow(const NoteTrade &t)
    {
        QString r = QStringLiteral("<tr style=\"font-size:11px;color:black\">");
        r += QStringLiteral("<td align=\"left\">%1</td><td align=\"left\">%2</td><td align=\"left\">%3</td><td align=\"right\">%4</td>")
                 .arg(escOrBlank(t.orderNo), escOrBlank(t.orderTime), escOrBlank(t.tradeNo), escOrBlank(t.tradeTime));
        r += QStringLiteral("<td align=\"left\">") + kNbsp + esc(t.secName) + QStringLiteral("</td>");
        // The new NSE page has a quantity column for each side and puts 0 in the one that does not
        // apply; the other pages have one quantity column and a word for the side. Either way the
        // row gains two cells.
        if (nseNew()) {
            r += QStringLiteral("<td align=\"right\">%1</td><td align=\"right\">%2</td>")
                     .arg(t.buy() ? plain(t.qty) : QStringLiteral("0"), t.buy() ? QStringLiteral("0") : plain(t.qty));
        } else {
            r += QStringLiteral("<td align=\"right\">%1</td><td align=\"right\">%2</td>")
                     .arg(plain(t.qty), t.buy() ? QStringLiteral("BUY") : QStringLiteral("SELL"));
        }
        r += QStringLiteral("<td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>")
                 .arg(fixed0000(t.price), fixed00(t.total), fixed00(t.brokerage));
        // The USE page leaves service tax and net total empty but still writes the two cells,
        // because its table has the same twelve columns.
        if (use()) {
            r += QStringLiteral("<td align=\"left\"></td><td align=\"right\"></td>");
        } else {
            // Service tax on this row's brokerage, rounded to two places with ties going to the
            // even digit: 12.25 at 10 percent is 1.225 and gives 1.22. It is used in this row
            // only. The net amount takes its service tax from the bill, so the rounded rows need
            // not add up to it.
            const Decimal stax = (t.brokerage * firm.staxPercent / Decimal(100)).roundHalfEven(2);
            r += QStringLiteral("<td align=\"right\"> %1</td><td align=\"right\">%2</td>")
                     .arg(fixed00(stax), fixed00(t.total - t.brokerage - stax));
        }
        out << r + QStringLiteral("</tr>");
    }

    // --- charges block ---
    static QString table50()
    {
        // Only the opening tag; whoever uses it must write the closing one.
        return QStringLiteral("<table width=\"50%\" align=\"center\" border=\"0\" style=\"font-size:11px;color:black\">");
    }
    // Label and value are finished markup. The width also picks the shape of the row: 10, which
    // optionalLevy() passes, adds an empty fourth cell after the amount; another width gives three
    // cells.
    void levy(const QString &label, const QString &value, int valueWidth = 15)
    {
        out << QStringLiteral("<tr><td width=\"40%\">%1</td><td>Rs.</td><td align=\"right\" width=\"%2%\">%3</td>%4</tr>")
                   .arg(label)
                   .arg(valueWidth)
                   .arg(value, valueWidth == 10 ? QStringLiteral("<td width=\"15%\"></td>") : QString());
    }
    // A charge of the bill that has a row only when it is not zero.
    void optionalLevy(const QString &label, const Decimal &amount)
    {
        if (amount.isZero())
            return;
        levy(label, zero00(amount), 10);
        // Printing and subtracting go together, so a charge handled here cannot lower the net
        // amount without showing a row. A negative amount raises it.
        runningNet -= amount;
    }

    // Writes the levies, the net amount and its words. It lowers runningNet while it prints, so it
    // must run once, and after trades(). The figures argument may be null; otherwise it receives
    // the numbers behind the page, not rounded to the printed places.
    void charges(NoteFigures *figures)
    {
        out << QStringLiteral("<table border=\"0\" width=\"100%\"><tr><td width=\"66%\"></td></tr></table>");
        const QString heading = nseNew() ? QStringLiteral("OTHER LEVIES, (AS APPLICABLE)     : ")
                                         : QStringLiteral("OTHER STATUTORY LEVIES (as applicable)   :");
        out << QStringLiteral("<table border=\"0\" width=\"100%\"><tr style=\"font-size:10px;color:black\">"
                              "<td colspan=\"12\"><b>%1</b></td></tr></table>")
                   .arg(heading);
        // The USE page goes straight to the levies, without the totals of buys, sales and their
        // net.
        if (!use()) {
            out << table50();
            out << QStringLiteral("<tr><td width=\"35%\">Total Buy Value.</td><td align=\"right\">%1</td><td width=\"25%\">Total Sale Value.</td>"
                                  "<td align=\"right\" width=\"15%\"> %2 </td></tr>")
                       .arg(zero00(-pageBuy), zero00(-pageSell));
            out << QStringLiteral("</table>");
            out << table50();
            // Sales less buys by magnitude, whatever sign the sums carry: -1010 bought and 990
            // sold give -20.00. Brokerage is already contained in both sums.
            out << QStringLiteral("<tr><td width=\"40%\">Total Net Value</td><td>Rs.</td><td align=\"right\" width=\"15%\">%1</td></tr>")
                       .arg(zero00(pageSell.abs() - pageBuy.abs()));
            out << QStringLiteral("</table>");
            out << QString();
        }
        out << table50();
        // Points into the note's optional bill, or is null when there is none, so it must not
        // outlive the note.
        const NoteBill *b = note.bill ? &*note.bill : nullptr;
        // Formats one field of the bill and, as a side effect, takes it off runningNet, so a field
        // must pass through here only once. With brokerage set it prints without subtracting,
        // because trades() has already taken brokerage off trade by trade. Without a bill it gives
        // a blank and leaves the sum alone. Both returns must have the same type, since the
        // lambda's return type is deduced from them.
        auto billValue = [&](Decimal NoteBill::*field, bool brokerage = false) {
            if (!b)
                return QStringLiteral(" ");
            const Decimal v = b->*field;
            if (!brokerage)
                runningNet -= v;
            return zero00(v);
        };
        // The firm's own wording is escaped once here and then used in two labels, which must not
        // escape it again.
        const QString stampLabel = firm.stampNarration.isEmpty() ? QStringLiteral("OTHER CHARGES ") : esc(firm.stampNarration);
        // The six rows from here are written whatever the amounts: a zero prints as 0.00, and
        // without a bill the value is blank.
        levy(QStringLiteral("Total Brokerage"), billValue(&NoteBill::brok, true));
        levy(QStringLiteral("Service Tax On Brok."), billValue(&NoteBill::stax));
        levy(QStringLiteral("Transaction Tax"), billValue(&NoteBill::nseTax));
        levy(QStringLiteral("Service Tax on Transaction Tax"), billValue(&NoteBill::staxTurn));
        levy(stampLabel, billValue(&NoteBill::stamp));
        levy(QStringLiteral("Service Tax on ") + stampLabel, billValue(&NoteBill::staxStamp));
        if (b) {
            const QString tax1 = firm.tax1Narration.isEmpty() ? QStringLiteral("Clearing Charges") : esc(firm.tax1Narration);
            const QString tax2 = firm.tax2Narration.isEmpty() ? QStringLiteral("Other Charges") : esc(firm.tax2Narration);
            // The service tax on this charge is looked at only when the charge itself is not zero;
            // the second charge below works the same way.
            if (!b->tax1.isZero()) {
                optionalLevy(tax1, b->tax1);
                optionalLevy(QStringLiteral("Service Tax on ") + tax1, b->staxTax1);
            }
            if (!b->tax2.isZero()) {
                optionalLevy(tax2, b->tax2);
                optionalLevy(QStringLiteral("Service Tax on ") + tax2, b->staxTax2);
            }
            // the bill's other charges, so that the note adds up to its bill
            const QString tax3 = firm.tax3Narration.isEmpty() ? QStringLiteral("Tax3") : esc(firm.tax3Narration);
            // Here the charge and its service tax are each tested on their own, so either can have
            // a row without the other.
            optionalLevy(tax3, b->tax3);
            optionalLevy(QStringLiteral("Service Tax on ") + tax3, b->staxTax3);
            optionalLevy(firm.tax4Narration.isEmpty() ? QStringLiteral("Tax4") : esc(firm.tax4Narration), b->tax4);
            optionalLevy(QStringLiteral("Swachh Bharat Cess"), b->sbc);
            optionalLevy(QStringLiteral("Krishi Kalyan Cess"), b->kkc);
            optionalLevy(QStringLiteral("CGST"), b->cgst);
            optionalLevy(QStringLiteral("SGST"), b->sgst);
            optionalLevy(QStringLiteral("IGST"), b->igst);
            optionalLevy(QStringLiteral("UTT"), b->utt);
            optionalLevy(QStringLiteral("Minimum Brokerage"), b->tot);
        }
        std::optional<Decimal> net;
        // Either option puts the ledger's figure in place of the sum worked out above. If the note
        // has none, net stays empty and runningNet does not step in: the amount prints as nothing,
        // while the words below are made from a default Decimal.
        if (opt.finBalanceInNet || opt.includeBfCf)
            net = note.ledgerNet;
        else
            net = runningNet;
        out << QStringLiteral("<tr><td width=\"40%\"><b>Net Amount Due to Us/You </b></td><td><b>Rs.</b></td>"
                              "<td align=\"right\" width=\"15%\"><b>%1</b></td></tr>")
                   .arg(net ? zero00(*net) : QString());
        const QString words = AmountInWords(net.value_or(Decimal()));
        out << QStringLiteral("<tr><td align=\"right\" colspan=\"3\"><b>%1</b></td></tr>").arg(words);
        out << QStringLiteral("</table>");
        // runningNet is handed out beside the net amount, so both are known even when the ledger's
        // figure was printed. The buy and sell values carry the turned sign that the page shows.
        if (figures) {
            figures->buyValue = -pageBuy;
            figures->sellValue = -pageSell;
            figures->runningNet = runningNet;
            figures->netAmount = net;
            figures->words = words;
        }
    }

    // Writes a numbered list of conditions in a table that is both opened and closed here. On an
    // MCX page with mcxNewFormat set it takes the place of the paragraph that footnotes() then
    // leaves out.
    void terms()
    {
        if (!opt.mcxNewFormat || nseNew() || use() || layout == NoteLayout::Bse)
            return;
        out << QStringLiteral("<br/>");
        out << QStringLiteral("<table width=\"100%\" border=\"0\" style=\"font-family:Verdana;font-size:11px;color:black\">");
        // The entries are finished markup: fields are escaped as they are joined in, and the
        // apostrophe constant is added outside esc.
        const QStringList texts{
            QStringLiteral("Brokerage has been charged as stated and has been at rates not exceeding the official scale of "
                           "brokerage and indicated separately."),
            QStringLiteral("This contract is subject to the Rules, Bye-laws and Regulations and usages of the MCX Stock "
                           "Exchange Limited."),
            QStringLiteral("In the matters where the Exchange is a party to the dispute, the Civil Courts at Mumbai shall have "
                           "exclusive jurisdiction,<br/>and in all other matters the proper courts within the area covered by "
                           "the Regional Arbitration Centre shall have jurisdiction for the arbitration proceedings of that "
                           "Centre."),
            QStringLiteral("This contract constitutes and shall be deemed to constitute as provided overleaf an agreement "
                           "between you and me/us that all claims, differences and disputes in respect of the dealings,<br/>"
                           "transactions and contracts made between you and me/us shall be referred to arbitration under the "
                           "Rules, Bye-laws and Regulations of the MCX Stock Exchange Limited."),
            QStringLiteral("Any grievance related to your dealings with us may be sent to our email id ") + esc(firm.grievanceEmail)
                + QStringLiteral(" and /or to the Exchange") + kRsquo + QStringLiteral("s email id: ") + esc(opt.mcxComplaintEmail)
                + QLatin1Char('.'),
            QStringLiteral("Compliance Officer") + kRsquo + QStringLiteral("s details: Name/contact no./email id ")
                + esc(firm.complianceName) + QLatin1Char('/') + esc(firm.complianceContact) + QLatin1Char('/')
                + esc(firm.complianceEmail)};
        // The number comes from the position, so the six texts print as (1) to (6), and one put in
        // the middle renumbers those after it. The text is filled in last and is therefore not
        // searched for place markers.
        for (int i = 0; i < texts.size(); ++i)
            out << QStringLiteral("<tr><td width=\"3%\" valign=\"top\">(%1)</td><td width=\"96%\">%2</td></tr>").arg(i + 1).arg(texts.at(i));
        out << QStringLiteral("</table>");
    }

    QString jurisdiction() const
    {
        return QStringLiteral("In the matters where the Exchange is a party to the dispute, the Civil Courts at Mumbai shall "
                              "have exclusive jurisdiction and in all other matters, proper courts within the area covered "
                              "under the respective Regional Arbitration Centre shall have jurisdiction in respect of the "
                              "arbitration proceedings falling/conducted in that Regional Arbitration Centre.");
    }
    QString agreement() const
    {
        // One arg() call fills both places, since it replaces each occurrence of the lowest
        // marker.
        return QStringLiteral("This contract constitutes and shall be deemed to constitute as provided overleaf an agreement "
                              "between you and me/us that all claims (whether admitted or not), differences and disputes in "
                              "respect of any dealings, transactions and contracts made subject to the Rules, Bye-laws and "
                              "Regulations of the %1 shall be referred to arbitration under those Rules, Bye-laws and "
                              "Regulations of the %1.")
            .arg(exchangeName());
    }

    // Opens a table and leaves it open on every path, the early returns included, because
    // signature() adds its row to this table and closes it. Nothing that is not a row may be
    // written between the two.
    void footnotes()
    {
        out << QStringLiteral("<br/><table width=\"100%\" border=\"0\">");
        out << QStringLiteral("<tr style=\"font-size:10px;color:black\"><td colspan=\"2\"><b></b></td></tr>");
        out << QStringLiteral("<tr style=\"font-size:10px;color:black\"><td colspan=\"2\"><b> </b></td></tr>");
        // A template: arg() returns a new string and leaves this one unchanged, so the branches
        // below can share it.
        const QString row = QStringLiteral("<tr style=\"font-size:11px;color:black\"><td colspan=\"2\">%1</td></tr>");
        if (nseNew()) {
            out << row.arg(QStringLiteral("<b>* Alternatively, these details may be furnished separately as Annexure to the "
                                          "Contract Note.</b>"));
            out << row.arg(QStringLiteral(
                               "Brokerage  has  been  charged  as  stated  and  has  been  at  rates  not  exceeding  the  official  "
                               "scale  of  brokerage permitted by the Exchange and indicated separately.<br/>"
                               "This contract shall be governed and is subject to the Rules, Bye-laws, Regulations and "
                               "Circulars of the National Stock Exchange of India Limited and of the Securities and Exchange "
                               "Board of India issued from time to time. "
                               "The Exchange provides Complaint Resolution, Arbitration and Appellate arbitration facilities at "
                               "its Regional Arbitration Centres, details of which are available at ")
                           + esc(opt.arbitrationPageUrl) + QStringLiteral(".<br/>"));
            return;
        }
        if (layout == NoteLayout::NseOld) {
            out << row.arg(QStringLiteral(
                               "Brokerage  has  been  charged  as  stated  and  has  been  at  rates  not  exceeding  the  "
                               "official  scale  of  brokerage  and indicated separately.<br/>"
                               "This contract is  subject  to  the Rules, Bye-laws and Regulations and usages of  National "
                               "Stock Exchange of India Limited. "
                               "In matters where the Exchange is a party to the dispute, the Civil Courts at Mumbai shall have "
                               "exclusive jurisdiction and in all other matters, proper courts within the area covered under "
                               "the respective Regional Arbitration Centre shall have jurisdiction.<br/>"
                               "This  contract  constitutes  and  shall  be  deemed  to  constitute  as provided overleaf an "
                               "agreement between you and me/us that all claims, differences and disputes shall be referred "
                               "to arbitration under the Bye-laws and  Regulations  of  National  Stock  Exchange  of  India  "
                               "Limited.<br/>"
                               "<b>The Provisions printed overleaf form a part of the contract.</b>"));
            return;
        }
        // terms() has already printed the conditions of this page. The table opened above stays
        // open all the same, for the signature.
        if (mcx() && opt.mcxNewFormat)
            return;
        // BSE, USE and the MCX page in its older format share this text and differ in the
        // exchange's name. The inner arg() applies to the first literal only; agreement() fills in
        // the name for itself.
        out << row.arg(QStringLiteral("Brokerage has been charged as stated and has been at rates not exceeding the official "
                                      "scale of brokerage and indicated separately.<br/>"
                                      "This contract is subject to the Rules, Bye-laws and Regulations and usages of the %1."
                                      "<br/>")
                           .arg(exchangeName())
                       + jurisdiction() + QStringLiteral("<br/>") + agreement()
                       + QStringLiteral("<br/><b>The provisions printed overleaf form part of the contract.</b>"));
    }

    // Adds the last row to the table left open by footnotes() and then closes it. The right-hand
    // cell stays open over several lines, because a small table with the signatories goes inside
    // it. The date printed is the note's own date, not the day the page is made.
    void signature()
    {
        out << QStringLiteral("<tr style=\"font-size:11px;color:black\"><td width=\"60%\">Place:") + kNbsp + QStringLiteral("<b>")
                   + escOrBlank(firm.place) + QStringLiteral("</b><br/>Date") + kNbsp + QLatin1Char(':') + kNbsp
                   + note.date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral("</td>");
        QString right = QStringLiteral("<td width=\"40%\" align=\"center\">Yours Faithfully,<br/>For <b>") + esc(firm.company);
        // These two lines fall inside the bold text begun at the company's name, which ends only
        // after them.
        if (nseNew())
            right += QStringLiteral("<br/>Pan No. ") + escOrBlank(firm.pan) + QStringLiteral("<br/>STax. Regn. No. : ")
                     + escOrBlank(firm.staxRegNo);
        right += QStringLiteral("</b><br/>");
        out << right;
        out << QStringLiteral("<table border=\"0\" height=\"17\"><tr><td style=\"font-size:12px;color:black\"><br/>%1</td></tr></table>")
                   .arg(signatories());
        // Each wording also ends the right-hand cell begun above, so a new one must do the same.
        out << (nseNew() ? QStringLiteral("Name &amp; Signature of Partner / Proprietor / Authorized Signatory</td>")
                         : QStringLiteral("Authorised Signatory</td>"));
        out << QStringLiteral("</tr></table>");
    }

    // --- arbitration extracts ---
    bool extractsWritten() const { return !opt.removeByLaws; }

    // Writes the arbitration clauses after the signature unless removeByLaws is set. One body of
    // text serves all layouts, with variants for the NSE pages and the new MCX format. Clauses
    // refer to each other by number, in clause 3 and in the extra MCX clause, so a change of
    // numbering must be carried into their wording.
    void extracts()
    {
        if (!extractsWritten())
            return;
        const bool newMcx = mcx() && opt.mcxNewFormat;
        out << QStringLiteral("<h5 align=\"center\"><u>%1</u></h5>")
                   .arg(nseNew() || layout == NoteLayout::NseOld
                            ? QStringLiteral("EXTRACTS FROM THE BYE LAWS &amp; REGULATIONS PERTAINING TO ARBITRATION")
                            : QStringLiteral("EXTRACTS FROM THE BYELAWS &amp; REGULATIONS PERTAINING TO ARBITRATION"));
        out << QStringLiteral("<table width=\"100%\" border=\"0\" style=\"font-family:Verdana;font-size:11px;color:black\">");
        // The number is passed in, not counted, because the new MCX format has one clause more.
        // The text may hold a whole nested table and is filled in last, so it is not searched for
        // place markers.
        auto clause = [&](int n, const QString &text) {
            out << QStringLiteral("<tr><td width=\"3%\" valign=\"top\">(%1)</td><td colspan=\"2\">%2</td></tr>").arg(n).arg(text);
        };
        const bool nse = nseNew() || layout == NoteLayout::NseOld;
        clause(1, QStringLiteral("All claims, differences or disputes between the Trading Members inter se and between Trading "
                                 "Members and Constituents arising out of or in relation to dealings, contracts and transactions "
                                 "made subject to the Byelaws, Rules and Regulations of the Exchange shall be submitted to "
                                 "arbitration in accordance with the provisions of the Byelaws and Regulations."));
        // On the NSE pages the word carries two soft hyphens, which let a browser break it; a
        // search of the file for the plain word passes over this one.
        const QString transactions = nse ? QStringLiteral("trans") + kShy + QStringLiteral("ac") + kShy + QStringLiteral("tions")
                                         : QStringLiteral("transactions");
        clause(2, QStringLiteral("In all dealings, contracts and ") + transactions
                      + QStringLiteral(", which are made or deemed to be made subject to the Byelaws, Rules and Regulations of "
                                       "the Exchange, the provisions relating to arbitration shall form and shall be deemed to "
                                       "form part of the dealings, contracts and transactions."));
        // The time limit differs: the new MCX format refers to the Limitation Act, the other pages
        // give six months.
        if (newMcx)
            clause(3, QStringLiteral("All claims, differences or disputes referred to in clause (1) above shall be submitted to "
                                     "arbitration within the period prescribed under the Limitation Act,1963."));
        else
            clause(3, QStringLiteral("All claims, differences or disputes referred to in clause (1) above shall be submitted to "
                                     "arbitration within six months from the date on which the claim, difference or dispute "
                                     "arose, the time taken to resolve it through the Exchange's complaint resolution "
                                     "mechanism being excluded from this period."));
        const QString seatsOpening = nseNew() || layout == NoteLayout::NseOld
                                         ? QStringLiteral("Save as otherwise specified by the Relevant Authority the seat of "
                                                          "arbitration for different regions shall be as follow: ")
                                         : QStringLiteral("Save as otherwise specified by the Relevant Authority, the seat of "
                                                          "arbitration for different regions shall be as follows:");
        clause(4, seatsOpening + seatsTable());
        clause(5, QStringLiteral("Save as otherwise specified by the Relevant Authority, the criteria for selection of seat of "
                                 "arbitration for a particular matter is as follows: ")
                      + partiesTable());
        // The two openings differ by a single blank, which a browser shows the same; the rest of
        // the clause is shared.
        const QString internet = (nse ? QStringLiteral("Unless otherwise specifically agreed in writing between the  Trading "
                                                       "Member and the Constituent")
                                      : QStringLiteral("Unless otherwise specifically agreed in writing between the Trading "
                                                       "Member and the Constituent"))
                                 + QStringLiteral(", in case of internet trading the disputes shall be referred to the "
                                                  "Regional Arbitration Centre covering the area where the Constituent "
                                                  "ordinarily resided at the time of the dealing.");
        // One more clause goes in ahead of the one on internet trading, which moves from 6 to 7.
        // It names points 4 and 5, the clauses with the two tables above.
        if (newMcx) {
            clause(6, QStringLiteral("In the event the seat of Arbitration as mentioned in point 4 &amp; 5 above, is not in "
                                     "proximity to the area in which the Constituent ordinarily resides, the Constituent may "
                                     "request the Exchange to conduct the arbitration proceedings at the Regional Arbitration "
                                     "Center nearest to his ordinary place of residence."));
            clause(7, internet);
        } else {
            clause(6, internet);
        }
        // The quotation marks are spelled as references because this text is not escaped later. It
        // explains the starred abbreviations in partiesTable().
        const QString note = QStringLiteral("* &quot;TM&quot; means &quot;Trading Member&quot; and &quot;C&quot; means "
                                            "&quot;Constituent&quot;");
        // Both forms fill the three columns of the table, one with a cell over two columns, the
        // other with an empty third cell.
        if (nseNew() || layout == NoteLayout::NseOld || layout == NoteLayout::Bse)
            out << QStringLiteral("<tr style=\"font-size:10px\"><td></td><td colspan=\"2\"><b>%1</b></td></tr>").arg(note);
        else
            out << QStringLiteral("<tr style=\"font-size:10px\"><td width=\"3%\"></td><td><b>%1</b></td><td></td></tr>").arg(note);
        QString reference;
        // There is no default, so a layout without a case would leave the reference empty, and its
        // row would still be written.
        switch (layout) {
        case NoteLayout::NseNew:
        case NoteLayout::NseOld:
            reference = QStringLiteral("For more details please refer to Chapter XI of the Byelaws and Chapter 5 of Currency "
                                       "Derivatives Trading Regulations of National Stock Exchange of India Limited.");
            break;
        case NoteLayout::Mcx:
            reference = opt.mcxNewFormat
                            ? QStringLiteral("For more details please refer to Chapter XIV of the Byelaws and Chapter 14 and "
                                             "14A of the MCX Stock Exchange (Currency Derivatives Segment) Trading &amp; "
                                             "Clearing Regulations of the Exchange.")
                            : QStringLiteral("For more details please refer to Chapter XIV of the Byelaws and Chapter 14 of "
                                             "Currency Derivatives Trading &amp; Clearing Regulations of MCX Stock Exchange "
                                             "Limited.");
            break;
        case NoteLayout::Use:
        case NoteLayout::Bse:
            // USE and BSE share this wording, each with its own name from exchangeName().
            reference = QStringLiteral("For more details please refer to Chapter XIV of the Byelaws and Chapter 14 of Currency "
                                       "Derivatives Trading &amp; Clearing Regulations of %1.")
                            .arg(exchangeName());
            break;
        }
        out << QStringLiteral("<tr style=\"font-size:10px\"><td colspan=\"3\"><b>%1</b></td></tr>").arg(reference);
        out << QStringLiteral("</table>");
    }

    // Returns its markup instead of writing it, because the table has to stand inside the text of
    // clause 4.
    QString seatsTable() const
    {
        QString t = QStringLiteral("<table border=\"1\" style=\"border:.5pt solid #111111;border-collapse:collapse;font-size:11px\">"
                                   "<tr style=\"font-size:10px;font-weight:bold\"><td width=\"40%\">Seats Of Arbitration-REGIONAL "
                                   "ARBITRATION CENTRES(RAC)</td><td width=\"60%\">STATES &amp; UNION TERRITORIES COVERED BY THE "
                                   "RAC</td></tr>");
        // Centres and states go into the rows as they stand, without esc, so an ampersand added
        // here must be written as a reference.
        const QList<QPair<QString, QString>> seats{
            {QStringLiteral("DELHI") + kNbsp.repeated(4),
             QStringLiteral("Delhi, Haryana, Uttar Pradesh, Uttaranchal, Himachal Pradesh, Punjab, Rajasthan, Chandigarh, "
                            "Jammu &amp; Kashmir")},
            {QStringLiteral("KOLKATA"),
             QStringLiteral("West Bengal, Bihar, Jharkhand, Orissa, Assam, Arunachal Pradesh, Manipur, Meghalaya, Mizoram, "
                            "Tripura, Nagaland, Sikkim, Andaman &amp; Nicobar")},
            {QStringLiteral("CHENNAI"),
             QStringLiteral("Andhra Pradesh, Karnataka, Kerala, Tamil Nadu, Pondicherry, Lakshadweep")},
            {QStringLiteral("MUMBAI"),
             QStringLiteral("Maharashtra, Gujarat, Goa, Daman &amp; Diu, Dadra &amp; Nagar Haveli, Madhya Pradesh, "
                            "Chhattisgarh")}};
        for (const auto &s : seats)
            t += QStringLiteral("<tr><td>") + kNbsp + s.first + QStringLiteral("</td><td>") + s.second + QStringLiteral("</td></tr>");
        return t + QStringLiteral("</table>");
    }

    // Returned as a string like seatsTable(), to stand inside clause 5. Only the place of filing
    // between a member and a constituent varies with the layout; the rest is the same on each
    // page.
    QString partiesTable() const
    {
        // The USE page ties the filing to the state of the member's dealing office, the other
        // pages to the state where the constituent lives.
        const QString constituentFiling =
            use() ? QStringLiteral("The Application for Arbitration shall be filed by the Applicant at the RAC covering the "
                                   "state in which the dealing office of the Trading Member from which the dealing was "
                                   "carried out is situated.")
                  : QStringLiteral("The Application for Arbitration shall be filed by the Applicant at the RAC covering the "
                                   "state in which the Constituent ordinarily resides.");
        return QStringLiteral(
                   "<table border=\"1\" style=\"border-color:#111111;border-collapse:collapse;font-size:11px\">"
                   "<tr style=\"font-size:10px;font-weight:bold\"><td width=\"20%\">Parties to Dispute</td>"
                   "<td width=\"40%\">Place of filling the Application for Arbitration</td><td width=\"40%\">Place of Hearing</td></tr>"
                   "<tr><td>TM* V/s TM</td><td><table border=\"0\">"
                   "<tr><td valign=\"top\">(a)</td><td>If the dealing offices of both Trading Members from where the dealing "
                   "was carried is situated in any one of the states covered by a RAC, the Application shall be filed at "
                   "that RAC.</td></tr>"
                   "<tr><td valign=\"top\">(b)</td><td>If the dealing offices of both Trading Members from where the dealing "
                   "was carried out are situated in states covered by different RAC, the Application shall be filed at the "
                   "RAC covering the state of the dealing office of the respondent.</td></tr></table></td>"
                   "<td>The hearing shall be held at the RAC where the Applicant-Trading Member has filed the Application "
                   "for Arbitration.</td></tr>"
                   "<tr><td>TM V/s C*<br/>&amp;<br/>C V/s TM</td><td><table border=\"0\"><tr><td></td><td>%1</td></tr></table></td>"
                   "<td>The hearing shall be held in that RAC where the Applicant has filed the Application for Arbitration.</td></tr>"
                   "</table>")
            .arg(constituentFiling);
    }

    // Closes the two elements that head() opened, so it has to be the last step.
    void finish()
    {
        out << QStringLiteral("</body>");
        out << QStringLiteral("</html>");
    }
};

} // namespace

// The match is exact, case included. The flag matters for "NSE" only, where it picks between the
// two pages; "nse", "ALL" or an empty code gives no layout, so a caller must test the result
// before using it.
std::optional<NoteLayout> LayoutFor(const QString &exchange, bool oldNseLayout)
{
    if (exchange == QLatin1String("USE"))
        return NoteLayout::Use;
    if (exchange == QLatin1String("NSE"))
        return oldNseLayout ? NoteLayout::NseOld : NoteLayout::NseNew;
    if (exchange == QLatin1String("BSE"))
        return NoteLayout::Bse;
    if (exchange == QLatin1String("MCX"))
        return NoteLayout::Mcx;
    return std::nullopt;
}

// Runs the steps in page order and returns the bytes of the file. head() to clientBlock() share
// the outer table, footnotes() and signature() share another, and trades() must come before
// charges() for the sums. The figures are optional and are filled in by charges() alone.
QByteArray ContractNotePage(NoteLayout layout, const NoteFirm &firm, const ClientNote &note, const PageOptions &options,
                            NoteFigures *figures)
{
    PageText page;
    // A first guess that saves growing the text step by step, not a limit: 10 trades reserve 24000
    // + 7000 = 31000 characters.
    page.reserve(24000 + note.trades.size() * 700);
    Writer w(layout, firm, note, options, page);
    w.head();
    w.title();
    w.memberBlock();
    w.numberBlock();
    w.clientBlock();
    w.trades();
    w.charges(figures);
    w.terms();
    w.footnotes();
    w.signature();
    w.extracts();
    w.finish();
    // The text is converted to Latin-1 here, so a character outside that range which had not gone
    // through esc could be lost.
    return page.bytes();
}

// Client "ab12" on 5 March 2024 for "NSE" gives "CUCN_AB12_05032024_NSE.html". The client is put
// in capitals but the exchange is taken as it comes, so codes that differ only in case share one
// name. Neither part is checked for characters that a file name cannot hold.
QString NoteFileName(const QString &client, const QDate &date, const QString &exchange)
{
    return QStringLiteral("CUCN_") + client.toUpper() + QLatin1Char('_') + date.toString(QStringLiteral("ddMMyyyy"))
           + QLatin1Char('_') + exchange + QStringLiteral(".html");
}

} // namespace kovra::contractnotes
