#pragma once

#include "core/Decimal.h"

#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <vector>

namespace kovra::contractnotes {

// The fixed-width page engine of the contract notes printed on stationery
// printed in advance. The program writes only the variable data, placed by
// blanks and empty lines: a layout (PrePrintedLayouts.h) is data that says
// which value stands where on which line, how many body lines a page holds
// and what ends a page and a note; this engine does the filling, the
// counting and the page breaks for every layout alike.

// What a field of a note prints.
enum class NoteValue {
    // the note's header
    ActualCode,      // the client's short code on the exchange, else the client code
    PartyCode,
    ContractNo,
    NoteDate,        // dd-mm-yyyy
    Name,            // trimmed
    Address12,       // address lines 1 and 2 joined by a comma, trimmed as a whole
    Address34,
    PanRaw,          // the income-tax number as stored (not trimmed)
    BranchAddress1,  // the client's branch (the dealing address), trimmed
    BranchAddress2,
    BranchAddress34,
    OfficeName,      // the company's dealing office on the exchange, trimmed
    OfficeEmail,
    OfficeContact,
    // a trade line
    OrderNo,
    OrderTime,
    TradeNo,
    TradeTime,
    Contract,
    Side,            // "SELL" below 0, else "BUY"
    Lots,            // |quantity| / market lot, plain
    Quantity,        // |quantity|, plain
    Price,           // "0.0000"
    TradeValue,      // |quantity| x price, "0.00"
    Brokerage,
    ServiceTax,      // brokerage x service-tax percent / 100
    LineNet,         // -(quantity x price) - brokerage - service tax
    // the closing lines of a note
    Bought,          // lots (or units) bought, a whole number
    Sold,            // lots (or units) sold, a whole number without its sign
    BuyValue,
    SaleValue,
    NetTotal,        // sale value - buy value - the bill charges the layout deducts
    BillBrokerage,   // sums of the client's bills of the note's exchange and date
    BillServiceTax,
    BillStamp,
    BillTxnCharge,
    BillTxnChargeTax,
    BillStaxStamp,
    BillNet,
};

enum class Cut { None, First, Last };

// One piece of a line: literal text, or a value left-aligned (blanks added
// behind) or right-aligned (blanks added in front) in at least `width`
// characters. Padding never cuts: a longer text is written whole and pushes
// the rest of its line to the right. A cut to the first or last N
// characters is a step of its own, taken before the padding.
struct Piece {
    QString literal;
    bool isValue = false;
    NoteValue value{};
    int width = 0;
    bool right = false;
    Cut cut = Cut::None;
    int cutLength = 0;
    QString prefix;   // put before the value's text, padded with it

    Piece first(int n) const { Piece p = *this; p.cut = Cut::First; p.cutLength = n; return p; }
    Piece last(int n) const { Piece p = *this; p.cut = Cut::Last; p.cutLength = n; return p; }
    Piece after(const QString &text) const { Piece p = *this; p.prefix = text; return p; }
};

Piece text(const QString &literal);
Piece blanks(int n);
Piece left(NoteValue v, int width);
Piece right(NoteValue v, int width);

using LineSpec = QList<Piece>;

// A stretch of the body of a note: its lines, counted as one body line, and
// whether the page test follows it.
struct BodyStep {
    QList<LineSpec> lines;
    bool pageTest = true;
};

// The lines that end a page (or a note): empty lines, the foot line (blanks
// and the note date), a line of the form feed alone, empty lines again.
struct PageFoot {
    int blanksBefore = 5;
    int dateIndent = 10;
    int blanksAfter = 2;
};

struct PrePrintedLayout {
    QString name;
    int bodyLines = 13;              // counted lines a page holds below its header
    QList<LineSpec> fileStart;       // once, before the first note
    QList<LineSpec> fileEnd;         // once, after the last note
    QList<LineSpec> header;          // at the top of every page of a note
    int blanksUnderHeader = 3;
    LineSpec trade;                  // one per trade, counted and tested
    QList<BodyStep> closing;         // after the last trade line
    QList<BodyStep> closingWithoutTaxes;   // when "Without Taxes" is ticked; empty: the layout has no such choice
    PageFoot pageBreak;              // a page full of body lines
    PageFoot noteEnd{5, 5, 2};       // after the fill of the note's last page
    bool countsLots = true;          // the closing lines count lots, else units
    QList<NoteValue> netDeducts;     // bill sums the net total subtracts
    // Which notes and bills the run takes for this layout.
    bool dailyMtmBillsOnly = false;  // the bills whose number begins "DLYMTM" alone
    bool needsExchangeSettings = true;   // a note only for a client with settings on the exchange
    bool needsBranch = true;             // ... and whose branch (or "HO") is in the branch master
    bool needsParameters = false;        // ... and only on an exchange with its parameter row
};

// What a note's header prints.
struct PrintedHead {
    QString partyCode, actualCode, contractNo;
    QDate date;
    QString name, add1, add2, add3, add4, pan;
    QString branchAdd1, branchAdd2, branchAdd3, branchAdd4;
    QString officeName, officeEmail, officeContact;
};

// One trade of a note, its texts in UTF-8 (they need last only while the
// trade is written). `serviceTax` is the brokerage's tax at the note date's
// percent; `lot` is the contract's market lot (1 when it has none).
struct PrintedTrade {
    QByteArrayView orderNo, orderTime, tradeNo, tradeTime, contract;
    Decimal quantity, lot{1}, price, brokerage, serviceTax;
};

// The client's bills of the note's date and exchange, summed (0 without one).
struct PrintedBills {
    Decimal brokerage, serviceTax, stamp, txnCharge, txnChargeTax, staxStamp, net;
};

// One line of the notes, without its end, in Latin-1 (the printers read
// nothing else): a character beyond it is written as "?".
using NoteLineSink = std::function<void(QByteArrayView line)>;

// Writes notes in a layout, line by line, to `out`. Call begin() once, then
// for each note startNote(), trade() per trade and endNote(), then finish().
class PrePrintedWriter {
public:
    PrePrintedWriter(const PrePrintedLayout &layout, NoteLineSink out, bool withoutTaxes = false);

    void begin();
    void startNote(const PrintedHead &head);
    void trade(const PrintedTrade &t);
    void endNote(const PrintedBills &bills);
    void finish();

private:
    // A line's bytes, kept between lines for their room.
    struct Bytes {
        std::vector<char> room;
        size_t size = 0;
        char *grow(size_t n)   // n more bytes at the end, to be written
        {
            if (size + n > room.size())
                room.resize(std::max(room.size() * 2, size + n));
            char *at = room.data() + size;
            size += n;
            return at;
        }
        void add(QStringView text)   // a character beyond Latin-1 as "?"
        {
            char *d = grow(size_t(text.size()));
            for (const QChar ch : text)
                *d++ = ch.unicode() < 0x100 ? char(ch.unicode()) : '?';
        }
        void addUtf8(QByteArrayView text)
        {
            char *d = grow(size_t(text.size()));
            for (const char c : text) {
                if (uchar(c) >= 0x80) {   // beyond ASCII: decoded
                    size -= size_t(text.size());
                    return add(QString::fromUtf8(text));
                }
                *d++ = c;
            }
        }
        void add(const char *text, size_t n) { std::copy(text, text + n, grow(n)); }
        void fill(size_t n) { std::fill_n(grow(n), n, ' '); }
        QByteArrayView view() const { return {room.data(), qsizetype(size)}; }
    };

    Decimal billSum(NoteValue v) const;
    void addValue(NoteValue v, Bytes &to) const;
    void writeLine(const LineSpec &spec);
    void writeHeader();
    void writeFoot(const PageFoot &foot);
    void count(bool pageTest);
    void empty(int n);

    const PrePrintedLayout &m_layout;
    NoteLineSink m_out;
    bool m_withoutTaxes;
    PrintedHead m_head;
    QString m_dateText;
    const PrintedTrade *m_trade = nullptr;
    const PrintedBills *m_bills = nullptr;
    Decimal m_bought, m_sold, m_buyValue, m_saleValue;
    int m_counter = 0;
    Decimal m_lots, m_tradeValue;   // the current trade's |quantity| in lots and |quantity| x price
    Bytes m_line, m_value;
};

// A note's date as its lines print it, dd-mm-yyyy.
QString noteDateText(const QDate &d);

} // namespace kovra::contractnotes
