/*
 * Turns a layout and the data of each note into lines for a sink, keeping the running totals and
 * the count of body lines. startNote() stores the head, clears the totals and writes the first
 * header; trade() and endNote() write their lines through writeLine(), which gets each value's
 * text from addValue(). Both then call count(), which ends a full page and repeats the header.
 * addValue() reads the current trade and bills through pointers that are set only during those two
 * calls, so the order of calls matters.
 */
#include "contractnotes/PrePrintedPage.h"

namespace kovra::contractnotes {

Piece text(const QString &literal)
{
    Piece p;
    p.literal = literal;
    return p;
}

Piece blanks(int n) { return text(QString(n, QLatin1Char(' '))); }

// Width 0 adds no blanks.
Piece left(NoteValue v, int width)
{
    Piece p;
    p.isValue = true;
    p.value = v;
    p.width = width;
    return p;
}

Piece right(NoteValue v, int width)
{
    Piece p = left(v, width);
    p.right = true;
    return p;
}

// An invalid date gives an empty text, so a foot line then holds only its indent.
QString noteDateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString(); }

// The layout is held by reference and must outlive the writer. withoutTaxes takes effect only if
// the layout has a closing for it; otherwise the normal closing is printed.
PrePrintedWriter::PrePrintedWriter(const PrePrintedLayout &layout, NoteLineSink out, bool withoutTaxes)
    : m_layout(layout), m_out(std::move(out)), m_withoutTaxes(withoutTaxes && !layout.closingWithoutTaxes.isEmpty())
{
    // Starting room only: the length in use is Bytes::size, and grow() enlarges the room when a
    // line needs more.
    m_line.room.resize(512);
    m_value.room.resize(256);
}

void PrePrintedWriter::begin()
{
    for (const LineSpec &l : m_layout.fileStart)
        writeLine(l);
}

void PrePrintedWriter::finish()
{
    for (const LineSpec &l : m_layout.fileEnd)
        writeLine(l);
}

void PrePrintedWriter::startNote(const PrintedHead &head)
{
    // Copied, because every page break in the note prints the header again.
    m_head = head;
    m_dateText = noteDateText(head.date);
    // The totals run over all pages of a note and start afresh only here.
    m_bought = m_sold = m_buyValue = m_saleValue = Decimal();
    m_counter = 0;
    writeHeader();
}

void PrePrintedWriter::trade(const PrintedTrade &t)
{
    m_trade = &t;
    // Set before the line is written, since addValue() reads both members. The lot must not be 0.
    m_lots = t.quantity.abs() / t.lot;
    m_tradeValue = t.quantity.abs() * t.price;
    writeLine(m_layout.trade);
    const Decimal &value = m_tradeValue;
    // Carries the sign of the quantity: selling 50 at 10.00 with a lot of 25 adds -2 to m_sold and
    // 500.00 to m_saleValue. The sign is dropped when the count is printed.
    const Decimal counted = !m_layout.countsLots ? t.quantity : t.quantity.sign() < 0 ? -m_lots : m_lots;
    // Counts are summed exactly and rounded once, when printed.
    if (t.quantity.sign() > 0) {
        m_buyValue += value;
        m_bought += counted;
    } else {
        m_saleValue += value;
        m_sold += counted;
    }
    // The caller's trade need not live beyond this call, so the pointer is cleared before count()
    // can write a new header.
    m_trade = nullptr;
    m_lots = m_tradeValue = Decimal();
    count(true);
}

void PrePrintedWriter::endNote(const PrintedBills &bills)
{
    m_bills = &bills;
    for (const BodyStep &step : m_withoutTaxes ? m_layout.closingWithoutTaxes : m_layout.closing) {
        // All lines of a step go out before the count, so a page break never splits a step.
        for (const LineSpec &l : step.lines)
            writeLine(l);
        count(step.pageTest);
    }
    // Pads the last page to its full length so that the foot stands at the same height: on a page
    // of 13, 4 trades and 7 closing steps leave 2 empty lines.
    if (m_counter < m_layout.bodyLines)
        empty(m_layout.bodyLines - m_counter);
    writeFoot(m_layout.noteEnd);
    m_bills = nullptr;
}

void PrePrintedWriter::count(bool pageTest)
{
    // The page ends as soon as its last line is written, not when the next one arrives. A step
    // without the test still counts, so endNote() knows how much to fill.
    ++m_counter;
    if (!pageTest || m_counter < m_layout.bodyLines)
        return;
    writeFoot(m_layout.pageBreak);
    writeHeader();
    m_counter = 0;
}

void PrePrintedWriter::writeHeader()
{
    for (const LineSpec &l : m_layout.header)
        writeLine(l);
    empty(m_layout.blanksUnderHeader);
}

void PrePrintedWriter::writeFoot(const PageFoot &foot)
{
    empty(foot.blanksBefore);
    m_line.size = 0;
    // A negative indent would turn into a huge size_t, hence the lower bound of 0.
    m_line.fill(size_t(std::max(foot.dateIndent, 0)));
    m_line.add(m_dateText);
    m_out(m_line.view());
    m_out("\f");
    empty(foot.blanksAfter);
}

void PrePrintedWriter::empty(int n)
{
    for (int i = 0; i < n; ++i)
        m_out(QByteArrayView());
}

void PrePrintedWriter::writeLine(const LineSpec &spec)
{
    m_line.size = 0;
    for (const Piece &p : spec) {
        if (!p.isValue) {
            m_line.add(p.literal);
            continue;
        }
        // Left-aligned text can go straight into the line and be padded afterwards. Right-aligned,
        // cut or prefixed text passes through m_value, because its length must be known first.
        if (!p.right && p.cut == Cut::None && p.prefix.isEmpty()) {
            const size_t at = m_line.size;
            addValue(p.value, m_line);
            // Computed with signed numbers, so a text longer than its width gives a negative fill
            // and no padding.
            const qsizetype fill = p.width - qsizetype(m_line.size - at);
            if (fill > 0)
                m_line.fill(size_t(fill));
            continue;
        }
        m_value.size = 0;
        addValue(p.value, m_value);
        QByteArrayView v = m_value.view();
        // The bytes are Latin-1 by now, one per character, so cutting bytes cuts whole characters.
        if (p.cut == Cut::First && v.size() > p.cutLength)
            v = v.first(p.cutLength);
        else if (p.cut == Cut::Last && v.size() > p.cutLength)
            v = v.last(p.cutLength);
        const qsizetype fill = p.width - p.prefix.size() - v.size();
        if (fill > 0 && p.right)
            m_line.fill(size_t(fill));
        m_line.add(p.prefix);
        m_line.add(v.data(), size_t(v.size()));
        if (fill > 0 && !p.right)
            m_line.fill(size_t(fill));
    }
    // The view points into m_line, which the next line overwrites; a sink that keeps the bytes has
    // to copy them.
    m_out(m_line.view());
}

Decimal PrePrintedWriter::billSum(NoteValue v) const
{
    // Outside endNote() there are no bills, and every sum prints as zero.
    if (!m_bills)
        return Decimal();
    switch (v) {
    case NoteValue::BillBrokerage: return m_bills->brokerage;
    case NoteValue::BillServiceTax: return m_bills->serviceTax;
    case NoteValue::BillStamp: return m_bills->stamp;
    case NoteValue::BillTxnCharge: return m_bills->txnCharge;
    case NoteValue::BillTxnChargeTax: return m_bills->txnChargeTax;
    case NoteValue::BillStaxStamp: return m_bills->staxStamp;
    case NoteValue::BillNet: return m_bills->net;
    default: return Decimal();
    }
}

void PrePrintedWriter::addValue(NoteValue v, Bytes &to) const
{
    // A number is written into room for the longest and the rest given back.
    const auto fixed = [&to](const Decimal &d, int places) {
        to.size -= size_t(Decimal::kFixedTextRoom - d.writeFixed(to.grow(Decimal::kFixedTextRoom), places));
    };
    const auto plain = [&to](const Decimal &d) {
        to.size -= size_t(Decimal::kFixedTextRoom - d.writeString(to.grow(Decimal::kFixedTextRoom)));
    };
    const PrintedHead &h = m_head;
    // The comma is put in even when a part is empty; only blanks at the two ends are trimmed.
    auto joined = [](const QString &a, const QString &b) { return QString(a + QLatin1Char(',') + b).trimmed(); };
    const PrintedTrade *t = m_trade;
    // Stands in when a trade value is asked for outside a trade line, which then prints empty
    // texts and zeros.
    static const PrintedTrade none;
    if (!t)
        t = &none;
    switch (v) {
    case NoteValue::ActualCode: return to.add(h.actualCode);
    case NoteValue::PartyCode: return to.add(h.partyCode);
    case NoteValue::ContractNo: return to.add(h.contractNo);
    case NoteValue::NoteDate: return to.add(m_dateText);
    case NoteValue::Name: return to.add(QStringView(h.name).trimmed());
    case NoteValue::Address12: return to.add(joined(h.add1, h.add2));
    case NoteValue::Address34: return to.add(joined(h.add3, h.add4));
    case NoteValue::PanRaw: return to.add(h.pan);
    case NoteValue::BranchAddress1: return to.add(QStringView(h.branchAdd1).trimmed());
    case NoteValue::BranchAddress2: return to.add(QStringView(h.branchAdd2).trimmed());
    case NoteValue::BranchAddress34: return to.add(joined(h.branchAdd3, h.branchAdd4));
    case NoteValue::OfficeName: return to.add(QStringView(h.officeName).trimmed());
    case NoteValue::OfficeEmail: return to.add(QStringView(h.officeEmail).trimmed());
    case NoteValue::OfficeContact: return to.add(QStringView(h.officeContact).trimmed());
    case NoteValue::OrderNo: return to.addUtf8(t->orderNo);
    case NoteValue::OrderTime: return to.addUtf8(t->orderTime);
    case NoteValue::TradeNo: return to.addUtf8(t->tradeNo);
    case NoteValue::TradeTime: return to.addUtf8(t->tradeTime);
    case NoteValue::Contract: return to.addUtf8(t->contract);
    case NoteValue::Side: return t->quantity.sign() < 0 ? to.add("SELL", 4) : to.add("BUY", 3);
    case NoteValue::Lots: return plain(m_lots);
    case NoteValue::Quantity: return plain(t->quantity.abs());
    case NoteValue::Price: return fixed(t->price, 4);
    case NoteValue::TradeValue: return fixed(m_tradeValue, 2);
    case NoteValue::Brokerage: return fixed(t->brokerage, 2);
    case NoteValue::ServiceTax: return fixed(t->serviceTax, 2);
    // -(quantity x price), the trade value with the other sign for a purchase
    case NoteValue::LineNet:
        // Selling 50 at 10.00 with brokerage 5.00 and tax 0.50 gives 494.50; buying the same gives
        // -505.50.
        return fixed((t->quantity.sign() < 0 ? m_tradeValue : -m_tradeValue) - t->brokerage - t->serviceTax, 2);
    // A half goes to the even number: 2.5 lots print as 2, 3.5 as 4.
    case NoteValue::Bought: return plain(m_bought.roundHalfEven(0));
    case NoteValue::Sold: return plain(m_sold.roundHalfEven(0).abs());
    case NoteValue::BuyValue: return fixed(m_buyValue, 2);
    case NoteValue::SaleValue: return fixed(m_saleValue, 2);
    case NoteValue::NetTotal: {
        Decimal net = m_saleValue - m_buyValue;
        for (NoteValue d : m_layout.netDeducts)
            net -= billSum(d);
        return fixed(net, 2);
    }
    case NoteValue::BillBrokerage:
    case NoteValue::BillServiceTax:
    case NoteValue::BillStamp:
    case NoteValue::BillTxnCharge:
    case NoteValue::BillTxnChargeTax:
    case NoteValue::BillStaxStamp:
    case NoteValue::BillNet: return fixed(billSum(v), 2);
    }
}

} // namespace kovra::contractnotes
