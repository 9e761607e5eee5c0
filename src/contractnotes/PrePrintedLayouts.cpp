/*
 * Builds the fixed-width layouts for pre-printed stationery as tables of data and picks the one a
 * company uses. Each builder fills a PrePrintedLayout from the small piece and line helpers, and a
 * field it leaves alone keeps the struct's default, such as 13 body lines. layouts() runs the
 * builders once and keeps their results, which prePrintedLayout() looks up by name.
 * companyNoteLayout() asks the company's setting first and seededNoteLayout() only when that is
 * blank. Nothing is printed here: PrePrintedWriter reads the tables, so an edit to a width or a
 * blank moves whatever follows it on that line.
 */
#include "contractnotes/PrePrintedLayouts.h"

#include "common/CompanyPatterns.h"
#include "core/Refusal.h"
#include "core/Settings.h"

#include <map>

namespace kovra::contractnotes {

namespace {

using V = NoteValue;

// A line without pieces reaches the sink as a zero-length line, so it still takes up a row on the
// paper.
const LineSpec kEmpty;

// Used for fileStart, whose lines are written before any note and are not counted as body lines.
QList<LineSpec> emptyLines(int n) { return QList<LineSpec>(n, kEmpty); }

// Ten blanks and 130 dashes make a rule of 140 characters.
LineSpec separator() { return {blanks(10), text(QString(130, QLatin1Char('-')))}; }

// The client's net buy and sale line (lots or units), the same on every layout.
LineSpec netLine()
{
    return {text(QStringLiteral("          Client Net  Buy Qty ")), right(V::Bought, 15), blanks(10),
            text(QStringLiteral(" Sale Qty.          ")), right(V::Sold, 15)};
}

// A charge line: an indent, its label and the amount right-aligned in `width`.
LineSpec charge(int indent, const char *label, NoteValue v, int width)
{
    // The width is a minimum. With width 1 even "0.00" is longer, so the amount follows its label
    // directly and the label's own trailing blanks make the gap.
    return {blanks(indent), text(QString::fromLatin1(label)), right(v, width)};
}

// However many lines a step holds, the writer counts it as one body line and breaks the page only
// after the whole step. The last step of a closing passes false: a page that is exactly full at
// that point is ended by endNote(), and a page test there would first open another page with
// nothing left to put on it.
BodyStep step(QList<LineSpec> lines, bool pageTest = true) { return {std::move(lines), pageTest}; }

// Under the last trade: the rule, an empty line, the net line and an empty
// line, each counted and tested.
QList<BodyStep> netBlock()
{
    // One line per step, so a page may break between any two of them. Together they use four body
    // lines of the page.
    return {step({separator()}), step({kEmpty}), step({netLine()}), step({kEmpty})};
}

// The purchase, sale and net total lines of the notes that total the trades.
LineSpec purchaseLine(const char *label, NoteValue v, int width)
{
    // The captions of the purchase, sale and net total lines are 30 characters each, so the three
    // amounts end in the same column: 25 + 30 + 15 = 70. A new caption has to keep that length.
    return {blanks(25), text(QStringLiteral("          Total Purchase      ")), right(V::BuyValue, 15), blanks(5),
            text(QString::fromLatin1(label)), right(v, width)};
}
LineSpec saleLine(const char *label, NoteValue v, int width)
{
    return {blanks(25), text(QStringLiteral("          Total Sale          ")), right(V::SaleValue, 15), blanks(5),
            text(QString::fromLatin1(label)), right(v, width)};
}
LineSpec netTotalLine()
{
    // The prefix counts towards the width: "388.00" gets 8 blanks, the prefix and its 6
    // characters, 15 in all. Only an amount of 15 characters or more makes the column wider, and
    // it still keeps one blank in front.
    return {blanks(25), text(QStringLiteral("          Net Total           ")), right(V::NetTotal, 15).after(QStringLiteral(" "))};
}

PrePrintedLayout sulo()
{
    PrePrintedLayout l;
    l.name = QStringLiteral("SULO");
    // Counted lines only; the header and the blanks under it come on top of these.
    l.bodyLines = 17;
    l.fileStart = emptyLines(4);
    // Width 0 means no padding, which suits a value that ends its line.
    l.header = {{blanks(150), left(V::ContractNo, 0)},
                {blanks(30), left(V::Name, 120), left(V::NoteDate, 10)},
                {blanks(30), left(V::Address12, 120)},
                {blanks(30), left(V::Address34, 110)},
                {blanks(30), left(V::PartyCode, 16)},
                {blanks(30), left(V::PartyCode, 16)},
                {blanks(30), left(V::PanRaw, 116)}};
    l.blanksUnderHeader = 4;
    // Values cut to their full width, such as the trade number at 6, touch the next column when
    // they fill it; the blanks(4) before the side is needed because the quantity is right-aligned
    // and the side left-aligned.
    l.trade = {left(V::OrderNo, 19),         left(V::OrderTime, 13),   left(V::TradeNo, 6).first(6),
               left(V::TradeTime, 13),       left(V::Contract, 27).first(27), right(V::Quantity, 10),
               blanks(4),                    left(V::Side, 4),          right(V::Price, 12),
               right(V::TradeValue, 13),     right(V::Brokerage, 9),    right(V::ServiceTax, 9),
               right(V::LineNet, 16)};
    // Seven steps on a page of 17 leave room for 10 trades: six tested steps bring the count to 16
    // and the untested last one to 17. With 11 trades the sixth step fills the page, and the net
    // total goes onto a new one.
    l.closing = {step({separator()}), step({kEmpty}), step({netLine()}), step({kEmpty}),
                 step({purchaseLine(" Brokerage          ", V::BillBrokerage, 15)}),
                 step({saleLine(" (-)Service Tax     ", V::BillServiceTax, 15)}), step({netTotalLine()}, false)};
    // Seven empty lines, the date after 5 blanks, the form feed, then two empty lines before the
    // next header.
    l.pageBreak = {7, 5, 2};
    l.noteEnd = {7, 5, 2};
    // Goes with the trade line: a layout that prints V::Quantity totals units, one that prints
    // V::Lots keeps the default and totals lots. Changing one without the other would make the net
    // line disagree with the trades above it.
    l.countsLots = false;
    // Sales of 1000.00, purchases of 600.00, brokerage of 10.00 and service tax of 2.00 give a net
    // total of 388.00.
    l.netDeducts = {V::BillServiceTax, V::BillBrokerage};
    l.dailyMtmBillsOnly = true;
    l.needsExchangeSettings = false;
    // The header prints no branch value, so a client's branch is not required here.
    l.needsBranch = false;
    return l;
}

PrePrintedLayout karne()
{
    PrePrintedLayout l;
    l.name = QStringLiteral("KARNE");
    // Three empty lines open the file, while two follow a form feed, whose own line accounts for
    // the third. The header thus starts at the same height on every page.
    l.fileStart = emptyLines(3);
    // The three COMP_ labels all start after 101 characters: 10 + 30 + 30 + 17 + 14 on the first
    // line, 10 + 60 + 31 on the next two. A name or address longer than its width pushes its label
    // to the right.
    l.header = {{blanks(10), left(V::PartyCode, 30), blanks(30), text(QStringLiteral("DEALING ADDRESS :")), blanks(14),
                 text(QStringLiteral("COMP_NAME :")), left(V::OfficeName, 21), blanks(8), left(V::ContractNo, 0)},
                {blanks(10), left(V::Name, 60), left(V::BranchAddress1, 31), text(QStringLiteral("COMP_EMAIL :")),
                 left(V::OfficeEmail, 21), blanks(3), left(V::NoteDate, 10)},
                {blanks(10), left(V::Address12, 60), left(V::BranchAddress2, 31), text(QStringLiteral("COMP_NO :")),
                 left(V::OfficeContact, 21)},
                {blanks(10), left(V::Address34, 60), left(V::BranchAddress34, 60)},
                {blanks(30), left(V::PanRaw, 116)}};
    // An order number of 16 characters prints its last 10 and two blanks; the trade number keeps
    // its first 10 and gets six.
    l.trade = {left(V::OrderNo, 12).last(10),  left(V::OrderTime, 10),   left(V::TradeNo, 16).first(10),
               left(V::TradeTime, 15),         left(V::Contract, 24).first(24), left(V::Side, 9),
               right(V::Quantity, 10),         blanks(2),                right(V::Price, 14),
               right(V::TradeValue, 16),       right(V::Brokerage, 8),   right(V::ServiceTax, 8),
               right(V::LineNet, 14)};
    // The closing lines are extended with a second charge on the same row, which costs no further
    // body line. Label and amount together take 35 characters in the first charge column (20 + 15,
    // then 27 + 8) and 36 in the second (28 + 8 twice), so a longer label needs a narrower amount.
    LineSpec t1 = purchaseLine(" Brokerage          ", V::BillBrokerage, 15);
    t1 << blanks(5) << text(QStringLiteral(" Turnsaction Chrg.          ")) << right(V::BillTxnCharge, 8);
    LineSpec t2 = saleLine(" (-)Service Tax On Brok    ", V::BillServiceTax, 8);
    t2 << blanks(5) << text(QStringLiteral(" Stax on Turnsaction Chrg.  ")) << right(V::BillTxnChargeTax, 8);
    LineSpec t3 = netTotalLine();
    // 14 + 21 is 35 again, so the stamp duty ends under the brokerage and the service tax.
    t3 << blanks(5) << text(QStringLiteral(" StampDuty    ")) << right(V::BillStamp, 21);
    l.closing = {step({separator()}), step({kEmpty}), step({netLine()}), step({kEmpty}), step({t1}), step({t2}),
                 step({t3}, false)};
    l.countsLots = false;
    // The same five sums that the closing lines print beside the totals; a charge added there has
    // to be added here to reach the net total.
    l.netDeducts = {V::BillServiceTax, V::BillBrokerage, V::BillTxnCharge, V::BillTxnChargeTax, V::BillStamp};
    l.needsExchangeSettings = false;
    // This is the one layout whose header prints the office values, and the one that asks for the
    // parameter row.
    l.needsParameters = true;
    return l;
}

// The header and trade line that DOVRIS and FENWIK share.
PrePrintedLayout dealingAddressNote()
{
    // An incomplete layout: the caller still has to set the name, by which layouts() files it, and
    // the closing.
    PrePrintedLayout l;
    l.fileStart = emptyLines(3);
    l.header = {{blanks(10), left(V::ActualCode, 30), blanks(30), text(QStringLiteral("DEALING ADDRESS :")), blanks(44),
                 left(V::ContractNo, 0)},
                {blanks(10), left(V::Name, 60), left(V::BranchAddress1, 60), left(V::NoteDate, 10)},
                {blanks(10), left(V::Address12, 60), left(V::BranchAddress2, 60)},
                {blanks(10), left(V::Address34, 60), left(V::BranchAddress34, 60)},
                {blanks(30), left(V::PanRaw, 116)}};
    // The order and trade numbers can fill their 16 characters, so the blanks(2) after each is
    // what keeps the time apart from them. The line prints lots, in step with the default of
    // countsLots.
    l.trade = {left(V::OrderNo, 16).last(16), blanks(2),              left(V::OrderTime, 10),
               left(V::TradeNo, 16).first(16), blanks(2),             left(V::TradeTime, 15),
               left(V::Contract, 24).first(24), left(V::Side, 9),     right(V::Lots, 10),
               blanks(2),                      right(V::Price, 14),   right(V::TradeValue, 16),
               right(V::Brokerage, 8),         right(V::ServiceTax, 8), right(V::LineNet, 14)};
    return l;
}

PrePrintedLayout dovris()
{
    PrePrintedLayout l = dealingAddressNote();
    l.name = QStringLiteral("DOVRIS");
    LineSpec net = netTotalLine();
    // 21 + 19 is 40, the same as the 5 blanks, 20 characters of label and 15 of amount on the two
    // lines above, so the amounts end in one column.
    net << text(QStringLiteral("      Stamp Duty     ")) << right(V::BillStamp, 19);
    l.closing = netBlock();
    l.closing << step({purchaseLine(" Brokerage          ", V::BillBrokerage, 15)})
              << step({saleLine(" (-)Service Tax     ", V::BillServiceTax, 15)}) << step({net}, false);
    // Stamp duty is printed beside the net total but is not among the sums taken off it.
    l.netDeducts = {V::BillServiceTax, V::BillBrokerage};
    return l;
}

PrePrintedLayout fenwik()
{
    PrePrintedLayout l = dealingAddressNote();
    l.name = QStringLiteral("FENWIK");
    l.closing = netBlock();
    // Four printed lines that count as one body line and stay together on a page. The closing
    // therefore uses six counted lines, which leaves room for 7 trades on a page of 13. No net
    // total is printed, so netDeducts stays empty.
    l.closing << step({charge(25, " Brokerage          ", V::BillBrokerage, 15),
                       charge(25, " Turnsaction Chrg.          ", V::BillTxnCharge, 7),
                       charge(25, " Stax on Turnsaction Chrg.     ", V::BillTxnChargeTax, 1),
                       charge(25, " Other Charges          ", V::BillStamp, 14)})
              << step({charge(25, " Service Tax     ", V::BillServiceTax, 15)}, false);
    // "Without Taxes": the net line ends the note, without the page test after it.
    l.closingWithoutTaxes = {step({separator()}), step({kEmpty}), step({netLine()}, false)};
    return l;
}

PrePrintedLayout tolberg()
{
    PrePrintedLayout l;
    l.name = QStringLiteral("TOLBERG");
    l.fileStart = {{text(QStringLiteral("\x0F"))}};   // SI: condensed print
    l.fileEnd = {{text(QStringLiteral("\x12"))}};     // DC2: condensed print ends
    // The date starts after 70 + 5 + 15 = 90 characters while the contract number has at most 5;
    // one of 7 characters moves the date to 92.
    l.header = {{blanks(137), left(V::ActualCode, 30), blanks(30)},
                {blanks(137), left(V::Name, 60)},
                {blanks(137), left(V::Address12, 60)},
                {blanks(137), left(V::Address34, 60)},
                kEmpty,
                {blanks(70), left(V::ContractNo, 5), blanks(15), left(V::NoteDate, 10)},
                kEmpty,
                {blanks(137), left(V::PanRaw, 116)}};
    l.blanksUnderHeader = 5;
    // The contract is cut to 24 but padded to 26, so at least two blanks stand before the lots.
    l.trade = {left(V::OrderNo, 16).last(16), blanks(4),            left(V::OrderTime, 10),
               left(V::TradeNo, 16).first(16), blanks(2),           left(V::TradeTime, 15),
               left(V::Contract, 26).first(24), right(V::Lots, 6),  blanks(8),
               left(V::Side, 9),               right(V::Price, 7),  right(V::TradeValue, 16),
               right(V::Brokerage, 9),         right(V::ServiceTax, 12), right(V::LineNet, 17)};
    l.closing = netBlock();
    l.closing << step({charge(25, " Brokerage          ", V::BillBrokerage, 15)})
              << step({charge(25, " Service Tax     ", V::BillServiceTax, 15)}, false);
    // No empty lines after the form feed of a full page; the end of a note keeps the default two.
    l.pageBreak = {5, 10, 0};
    l.dailyMtmBillsOnly = true;
    return l;
}

// The closing block that HUX and YX share.
QList<BodyStep> billCharges()
{
    // Ten printed lines in six counted steps. The net amount is the bills' own V::BillNet, not
    // V::NetTotal, so neither layout needs netDeducts.
    QList<BodyStep> c = netBlock();
    c << step({charge(25, " Brokerage          ", V::BillBrokerage, 15),
               charge(25, " Turnsaction Chrg.          ", V::BillTxnCharge, 7),
               charge(25, " Stax on Turnsaction Chrg.     ", V::BillTxnChargeTax, 1),
               charge(25, " Stamp Duty          ", V::BillStamp, 14)})
      << step({charge(25, " Service Tax        ", V::BillServiceTax, 15), charge(25, " Net Ammount          ", V::BillNet, 14)},
              false);
    return c;
}

PrePrintedLayout hux()
{
    PrePrintedLayout l;
    l.name = QStringLiteral("HUX");
    l.fileStart = emptyLines(3);
    // Contract number and date both start after 10 + 60 + 68 = 138 characters.
    l.header = {{blanks(10), left(V::ActualCode, 30)},
                {blanks(10), left(V::Name, 60)},
                {blanks(10), left(V::Address12, 60), blanks(68), left(V::ContractNo, 0)},
                {blanks(10), left(V::Address34, 60), blanks(68), left(V::NoteDate, 10)},
                {blanks(30), left(V::PanRaw, 116)}};
    l.blanksUnderHeader = 8;
    // The contract is cut to 24 and padded to 32, which leaves at least 8 blanks before the side.
    l.trade = {blanks(4),                      left(V::OrderNo, 16).last(16), blanks(4),
               left(V::OrderTime, 14),         left(V::TradeNo, 16).first(16), left(V::TradeTime, 15),
               left(V::Contract, 32).first(24), left(V::Side, 9),             right(V::Lots, 10),
               blanks(2),                      right(V::Price, 14),           right(V::TradeValue, 16),
               right(V::Brokerage, 8),         right(V::ServiceTax, 8),       right(V::LineNet, 14)};
    l.closing = billCharges();
    l.noteEnd = {8, 5, 2};
    return l;
}

PrePrintedLayout yx()
{
    PrePrintedLayout l;
    l.name = QStringLiteral("YX");
    l.fileStart = emptyLines(7);
    // Contract number and date line up after 134 characters: 10 + 30 + 94 and 10 + 60 + 64.
    // Changing the width of the code or the name means changing the blanks behind it.
    l.header = {{blanks(10), left(V::ActualCode, 30), blanks(94), left(V::ContractNo, 0)},
                {blanks(10), left(V::Name, 60), blanks(64), left(V::NoteDate, 10)},
                {blanks(10), left(V::Address12, 60)},
                {blanks(10), left(V::Address34, 60)},
                {blanks(30), left(V::PanRaw, 116)}};
    // The trade number and the contract are padded to the length they are
    // cut to, so that the columns after them stand still whatever their length.
    l.trade = {left(V::OrderNo, 8).last(8),    blanks(2),              left(V::OrderTime, 12),
               left(V::TradeNo, 16).first(16), left(V::TradeTime, 13), left(V::Contract, 21).first(21),
               right(V::Lots, 7),              blanks(7),              left(V::Side, 9),
               right(V::Price, 11),            right(V::TradeValue, 18), right(V::Brokerage, 8),
               right(V::ServiceTax, 8),        right(V::LineNet, 14)};
    l.closing = billCharges();
    // Seven empty lines follow the form feed in both feet, so the second page of a note and the
    // first page of the next one start at the same height.
    l.pageBreak = {5, 10, 7};
    l.noteEnd = {5, 5, 7};
    return l;
}

PrePrintedLayout zif()
{
    PrePrintedLayout l;
    l.name = QStringLiteral("ZIF");
    l.fileStart = emptyLines(2);
    // Code and name share the width 65, so contract number and date both start after 143
    // characters.
    l.header = {{blanks(10), left(V::ActualCode, 65), blanks(68), left(V::ContractNo, 0)},
                {blanks(10), left(V::Name, 65), blanks(68), left(V::NoteDate, 10)},
                {blanks(10), left(V::Address12, 60)},
                {blanks(10), left(V::Address34, 60)},
                {blanks(10), left(V::PanRaw, 60)}};
    l.blanksUnderHeader = 8;
    // The contract is padded to the length it is cut to (see YX).
    l.trade = {blanks(4),                      left(V::OrderNo, 16).last(16), blanks(1),
               left(V::OrderTime, 11),         left(V::TradeNo, 16).first(16), left(V::TradeTime, 12),
               left(V::Contract, 24).first(24), right(V::Lots, 17),           blanks(10),
               left(V::Side, 7),               right(V::Price, 12),           right(V::TradeValue, 16),
               right(V::Brokerage, 13),        right(V::ServiceTax, 8),       right(V::LineNet, 19)};
    l.closing = netBlock();
    // Seven charge lines in two steps: with the net block the closing counts six body lines but
    // prints eleven.
    l.closing << step({charge(31, " Brokerage          ", V::BillBrokerage, 15),
                       charge(31, " Turnsaction Chrg.          ", V::BillTxnCharge, 7),
                       charge(31, " Stax on Turnsaction Chrg.     ", V::BillTxnChargeTax, 1),
                       charge(31, " Other Charges          ", V::BillStamp, 14)})
              << step({charge(31, " Stax on Other Charges ", V::BillStaxStamp, 15),
                       charge(31, " Service Tax        ", V::BillServiceTax, 15),
                       charge(31, " Net Ammount          ", V::BillNet, 14)},
                      false);
    l.pageBreak = {5, 10, 5};
    l.noteEnd = {8, 5, 5};
    return l;
}

const std::map<QString, PrePrintedLayout> &layouts()
{
    // Built on the first call and never changed afterwards, so the addresses of the layouts stay
    // valid until the program ends. PrePrintedWriter relies on that, as it keeps a reference to
    // its layout.
    static const std::map<QString, PrePrintedLayout> all = [] {
        std::map<QString, PrePrintedLayout> m;
        // Filed under the name the builder set; emplace keeps the first of two equal names and
        // drops the second without a word.
        for (const PrePrintedLayout &l : {sulo(), karne(), dovris(), fenwik(), tolberg(), hux(), yx(), zif()})
            m.emplace(l.name, l);
        return m;
    }();
    return all;
}

// Not a key of layouts(), so it has to be recognised before the lookup.
const QString kStandard = QStringLiteral("STANDARD");

} // namespace

// Kept by hand beside the map: this list supplies the choices named in a refusal, while layouts()
// decides what is found. A new layout has to go into both.
const QStringList &prePrintedLayoutNames()
{
    static const QStringList names{QStringLiteral("SULO"),    QStringLiteral("KARNE"), QStringLiteral("DOVRIS"),
                                   QStringLiteral("FENWIK"),  QStringLiteral("TOLBERG"), QStringLiteral("HUX"),
                                   QStringLiteral("YX"),      QStringLiteral("ZIF")};
    return names;
}

// The lookup is case-sensitive, so "sulo" gives null; companyNoteLayout() converts to upper case
// first.
const PrePrintedLayout *prePrintedLayout(const QString &name)
{
    const auto &all = layouts();
    const auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

QString seededNoteLayout(const QString &companyPrefix)
{
    // In the order the codes were always tried: the first that fits decides.
    static const QList<std::pair<const char *, const char *>> seeds = {
        {"ZUL", "SULO"}, {"KEW", "KARNE"}, {"BYQ", "DOVRIS"}, {"DOQ", "DOVRIS"}, {"VAN", "FENWIK"}, {"FYN", "FENWIK"},
        {"L.L", "HUX"},  {"HUX", "HUX"},   {"YX", "YX"},     {"TOX*", "TOLBERG"}, {"Z Q*", "ZIF"}};
    // Several codes may lead to one layout, and a company that fits no pattern falls through to
    // the empty string, the standard note.
    for (const auto &[pattern, layout] : seeds)
        if (matchesNamePattern(companyPrefix, QString::fromLatin1(pattern), Qt::CaseSensitive))
            return QString::fromLatin1(layout);
    return QString();
}

// An empty result means the standard note, whether chosen by "STANDARD" or for want of a seed; a
// caller must not look it up as a layout name.
QString companyNoteLayout(const QString &companyPrefix)
{
    const QString setting = QString::fromLatin1(kContractNoteLayoutSetting);
    const QString value = Settings::value(setting, companyPrefix).trimmed();
    // A setting of blanks alone counts as not given. For the company "HUX" a blank setting gives
    // HUX, while "standard" gives the standard note.
    if (value.isEmpty())
        return seededNoteLayout(companyPrefix);
    const QString name = value.toUpper();
    if (name == kStandard)
        return QString();
    // Refused rather than replaced by the seed, so a misspelt setting cannot quietly print another
    // note. The message quotes the value as it was entered, before the change to upper case.
    if (!prePrintedLayout(name))
        throw Refusal(QStringLiteral("The company setting %1 is \"%2\", which names no contract note layout. "
                                     "It takes one of %3 or %4.")
                          .arg(setting, value, prePrintedLayoutNames().join(QStringLiteral(", ")), kStandard),
                      QString(), QStringLiteral("Contract Note"), Messages::Icon::Critical);
    return name;
}

} // namespace kovra::contractnotes
