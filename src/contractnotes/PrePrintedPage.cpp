#include "contractnotes/PrePrintedPage.h"

namespace kovra::contractnotes {

Piece text(const QString &literal)
{
    Piece p;
    p.literal = literal;
    return p;
}

Piece blanks(int n) { return text(QString(n, QLatin1Char(' '))); }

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

QString moneyText(const Decimal &d) { return d.toFixed(2); }
QString priceText(const Decimal &d) { return d.toFixed(4); }
QString countText(const Decimal &d) { return d.toString(); }
QString noteDateText(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString(); }

PrePrintedWriter::PrePrintedWriter(const PrePrintedLayout &layout, std::function<void(const QString &)> out, bool withoutTaxes)
    : m_layout(layout), m_out(std::move(out)), m_withoutTaxes(withoutTaxes && !layout.closingWithoutTaxes.isEmpty())
{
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
    m_head = head;
    m_bought = m_sold = m_buyValue = m_saleValue = Decimal();
    m_counter = 0;
    writeHeader();
}

void PrePrintedWriter::trade(const PrintedTrade &t)
{
    m_trade = &t;
    writeLine(m_layout.trade);
    const Decimal value = t.quantity.abs() * t.price;
    const Decimal counted = m_layout.countsLots ? t.quantity / t.lot : t.quantity;
    // Counts are summed exactly and rounded once, when printed.
    if (t.quantity.sign() > 0) {
        m_buyValue += value;
        m_bought += counted;
    } else {
        m_saleValue += value;
        m_sold += counted;
    }
    m_trade = nullptr;
    count(true);
}

void PrePrintedWriter::endNote(const PrintedBills &bills)
{
    m_bills = &bills;
    for (const BodyStep &step : m_withoutTaxes ? m_layout.closingWithoutTaxes : m_layout.closing) {
        for (const LineSpec &l : step.lines)
            writeLine(l);
        count(step.pageTest);
    }
    if (m_counter < m_layout.bodyLines)
        empty(m_layout.bodyLines - m_counter);
    writeFoot(m_layout.noteEnd);
    m_bills = nullptr;
}

void PrePrintedWriter::count(bool pageTest)
{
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
    m_out(QString(foot.dateIndent, QLatin1Char(' ')) + noteDateText(m_head.date));
    m_out(QStringLiteral("\f"));
    empty(foot.blanksAfter);
}

void PrePrintedWriter::empty(int n)
{
    static const QString none;
    for (int i = 0; i < n; ++i)
        m_out(none);
}

void PrePrintedWriter::writeLine(const LineSpec &spec)
{
    m_line.clear();
    for (const Piece &p : spec) {
        if (!p.isValue) {
            m_line += p.literal;
            continue;
        }
        QString v = valueText(p.value);
        if (p.cut == Cut::First)
            v.truncate(p.cutLength);
        else if (p.cut == Cut::Last && v.size() > p.cutLength)
            v = v.right(p.cutLength);
        if (!p.prefix.isEmpty())
            v.prepend(p.prefix);
        const qsizetype fill = p.width - v.size();
        if (fill > 0 && p.right)
            m_line += QString(fill, QLatin1Char(' '));
        m_line += v;
        if (fill > 0 && !p.right)
            m_line += QString(fill, QLatin1Char(' '));
    }
    m_out(m_line);
}

Decimal PrePrintedWriter::billSum(NoteValue v) const
{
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

QString PrePrintedWriter::valueText(NoteValue v) const
{
    const PrintedHead &h = m_head;
    auto joined = [](const QString &a, const QString &b) { return QString(a + QLatin1Char(',') + b).trimmed(); };
    const PrintedTrade *t = m_trade;
    static const PrintedTrade none;
    if (!t)
        t = &none;
    switch (v) {
    case NoteValue::ActualCode: return h.actualCode;
    case NoteValue::PartyCode: return h.partyCode;
    case NoteValue::ContractNo: return h.contractNo;
    case NoteValue::NoteDate: return noteDateText(h.date);
    case NoteValue::Name: return h.name.trimmed();
    case NoteValue::Address12: return joined(h.add1, h.add2);
    case NoteValue::Address34: return joined(h.add3, h.add4);
    case NoteValue::PanRaw: return h.pan;
    case NoteValue::BranchAddress1: return h.branchAdd1.trimmed();
    case NoteValue::BranchAddress2: return h.branchAdd2.trimmed();
    case NoteValue::BranchAddress34: return joined(h.branchAdd3, h.branchAdd4);
    case NoteValue::OfficeName: return h.officeName.trimmed();
    case NoteValue::OfficeEmail: return h.officeEmail.trimmed();
    case NoteValue::OfficeContact: return h.officeContact.trimmed();
    case NoteValue::OrderNo: return t->orderNo;
    case NoteValue::OrderTime: return t->orderTime;
    case NoteValue::TradeNo: return t->tradeNo;
    case NoteValue::TradeTime: return t->tradeTime;
    case NoteValue::Contract: return t->contract;
    case NoteValue::Side: return t->quantity.sign() < 0 ? QStringLiteral("SELL") : QStringLiteral("BUY");
    case NoteValue::Lots: return countText(t->quantity.abs() / t->lot);
    case NoteValue::Quantity: return countText(t->quantity.abs());
    case NoteValue::Price: return priceText(t->price);
    case NoteValue::TradeValue: return moneyText(t->quantity.abs() * t->price);
    case NoteValue::Brokerage: return moneyText(t->brokerage);
    case NoteValue::ServiceTax: return moneyText(t->serviceTax);
    case NoteValue::LineNet: return moneyText(-(t->quantity * t->price) - t->brokerage - t->serviceTax);
    case NoteValue::Bought: return countText(m_bought.roundHalfEven(0));
    case NoteValue::Sold: return countText(m_sold.roundHalfEven(0).abs());
    case NoteValue::BuyValue: return moneyText(m_buyValue);
    case NoteValue::SaleValue: return moneyText(m_saleValue);
    case NoteValue::NetTotal: {
        Decimal net = m_saleValue - m_buyValue;
        for (NoteValue d : m_layout.netDeducts)
            net -= billSum(d);
        return moneyText(net);
    }
    case NoteValue::BillBrokerage:
    case NoteValue::BillServiceTax:
    case NoteValue::BillStamp:
    case NoteValue::BillTxnCharge:
    case NoteValue::BillTxnChargeTax:
    case NoteValue::BillStaxStamp:
    case NoteValue::BillNet: return moneyText(billSum(v));
    }
    return QString();
}

} // namespace kovra::contractnotes
