// The custodial run's writes: every charge row in one bulk load of the day's
// charges, and one voucher per client and GST bill posted as ledger lines in
// one staged bulk load, each voucher balanced to the paisa under its own
// control number. A contract side with two GST bills refuses the run.
#include "billing/CustodialPosting.h"

#include "billing/CustodialPlan.h"
#include "billing/CustodialShared.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QSet>

namespace kovra::billing::custodial {

namespace {

// A number handed to a bulk load as units and places, the fewest that hold it
// (as its text would give them), without making that text first; a number of
// more than 18 digits goes as its text.
void putNumber(db::BulkLoad &load, const Decimal &d)
{
    // The table runs from 10^0 to 10^18. Decimal::kPlaces indexes it directly below, so it must
    // stay at 18 or less, and kPow10[kPlaces] must still fit in a qint64.
    static constexpr quint64 kPow10[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
                                         1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                         100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
                                         1000000000000000000ULL};
    const __int128 u = d.units();
    if (u == 0) {   // most charge columns of a row
        load.number(FixedDecimal{0, 0});
        return;
    }
    // The magnitude is negated after the cast to unsigned, because negating the most negative
    // signed value would overflow.
    const unsigned __int128 m = u < 0 ? -static_cast<unsigned __int128>(u) : static_cast<unsigned __int128>(u);
    // (A magnitude of 64 bits is divided in 64 bits: the 128-bit division is a library call.)
    const unsigned __int128 whole = m >> 64 == 0 ? quint64(m) / kPow10[Decimal::kPlaces] : m / kPow10[Decimal::kPlaces];
    // The product is taken in 128 bits since whole is one, so the difference is exact. It is below
    // 10^kPlaces and therefore fits 64 bits.
    quint64 fraction = quint64(m - whole * kPow10[Decimal::kPlaces]);
    int places = 0;
    // Trailing zeros are stripped from the fraction and one place is dropped for each, so 12.50
    // ends as whole 12, fraction 5, places 1. A zero fraction must not enter the loop, as it would
    // divide by ten forever.
    if (fraction != 0) {
        places = Decimal::kPlaces;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
    }
    // The units built below equal whole * 10^places + fraction, and this bound on whole keeps them
    // under 10^kPlaces. A number that uses all its places therefore passes only with a whole part
    // of 0. Anything larger is handed over as the Decimal itself.
    if (whole >= kPow10[Decimal::kPlaces - places]) {
        load.number(d);
        return;
    }
    // For 12.50 this gives 12 * 10 + 5 = 125 units at 1 place. The sign is put back only here, as
    // whole and fraction were both taken from the magnitude.
    const qint64 units = qint64(quint64(whole) * kPow10[places] + fraction);
    load.number(FixedDecimal{u < 0 ? -units : units, places});
}

} // namespace

int DayNotes::sideOf(QByteArrayView flag)
{
    // The two exact matches spare the common flags a QString. Padded flags fall through to the
    // trimmed comparison, where a blank flag becomes None and an unknown one -1.
    if (flag == "BUY")
        return Buy;
    if (flag == "SELL")
        return Sell;
    const QString t = QString::fromUtf8(flag).trimmed();
    return t == QLatin1String("BUY") ? Buy : t == QLatin1String("SELL") ? Sell : t == QLatin1String("*") ? Any : t.isEmpty() ? None : -1;
}

// The table is filled in one pass over the day's notes. An unordered pass gives up at the first
// side with two bills, because which note counts as first then depends on the order, and the
// constructor reads again with an ORDER BY.
bool DayNotes::read(db::Database &db, const CustodialRequest &r, const brokerage::SameDayDayRead &day, bool anySide, bool ordered)
{
    // Each contract key owns kSides neighbouring slots, so contract 2 with Sell (1) sits at 2 * 4
    // + 1 = 9. Assigning also wipes what an abandoned unordered pass had filled in, which the
    // second pass relies on.
    m_notes.assign(size_t(day.keyCount()) * kSides, Entry());
    db::RowReader q(db, QStringLiteral("SELECT PARTY_CD, CONTNAME, OPTIONTYPE, STRIKEPRICE, BSFLAG, GSTBILLNO, GSTNO FROM {CUCPARTYCONT} "
                                       "WHERE EXCHANGE = ? AND PDATE = ?")
                            + (ordered ? QStringLiteral(" ORDER BY PARTY_CD, CONTNAME, BSFLAG, GSTBILLNO") : QString()),
                    {r.exchange, r.tradeDate});
    bool twoBills = false;
    // Many notes name one bill: its text is held once, shared by them
    // (and found again as the note before's without a look-up).
    QByteArray lastBillText;
    QString lastBill;
    QSet<QString> bills;
    while (q.next()) {
        // Notes of a contract the day has no trades of are never looked for.
        const int key = day.findKey(q.text(0), q.text(1), q.text(2), q.decimal(3));
        if (key < 0)
            continue;
        const int side = sideOf(q.text(4));
        // A note with an unknown flag still counts towards its contract when anySide is set,
        // though it gets no slot of its own side.
        if (side < 0 && !anySide)
            continue;
        const QByteArrayView billText = q.text(5);
        // The remembered text is cleared for a note without a bill. Otherwise, for notes with
        // bills A, blank, A, the third would match the remembered text and wrongly keep the blank
        // bill of the second.
        if (billText.isEmpty()) {
            lastBillText.clear();
            lastBill = q.string(5);
        } else if (billText != lastBillText) {
            lastBillText = billText.toByteArray();
            // The set returns the string it already holds for an equal text, so notes of one bill
            // share one buffer. VoucherGathering::add compares those buffers by address first.
            lastBill = *bills.insert(q.string(5));
        }
        // A null GST number is kept as no value, so add treats it as different from any number,
        // zero included.
        const NoteKey n{lastBill, q.isNull(6) ? std::optional<qint64>() : std::optional<qint64>(q.integer(6))};
        // add stands before the || so that it still runs once twoBills is true. The other way
        // round, an ordered pass would stop storing notes after its first double bill.
        if (side >= 0)
            twoBills = add(key, side, n) || twoBills;
        // A note flagged "*" has already gone into the Any slot above. Adding it again changes
        // nothing, since it equals what is stored or has already marked the slot.
        if (anySide)
            twoBills = add(key, Any, n) || twoBills;
        // An ordered pass reads on to the end, as the sides with two bills are marked in their
        // slots and judged by those who look them up.
        if (twoBills && !ordered)
            return false;
    }
    return true;
}

bool DayNotes::add(int key, int side, const NoteKey &n)
{
    // The first note of a slot is never replaced, and later ones are only compared with it. A
    // different GST number under the same bill also sets twoBills, and once set it stays set.
    Entry &e = m_notes[size_t(key) * kSides + size_t(side)];
    if (!e.found) {
        e.notes = Notes{n, false};
        e.found = true;
    } else if (e.notes.first.gstBillNo != n.gstBillNo || e.notes.first.gstNo != n.gstNo) {
        e.notes.twoBills = true;
    }
    return e.notes.twoBills;
}

QString billNumber(const CustodialRequest &r, const QString &client)
{
    // The number depends on the exchange, day and client but not on the GST bill, so two vouchers
    // of one client on one day share it and are told apart by their control numbers. A trade date
    // of 5 March 2024 appears as 05032024.
    return QStringLiteral("CCD/") + r.exchange + QLatin1Char('/') + r.tradeDate.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('/') + client;
}

void copyNoteBills(const CustodialRequest &r, const Rates &rates, const DayNotes &notes, QList<ChargeRow> &rows)
{
    // All three conditions must hold: a plumar request, the company's setting (its name depends on
    // plumarNew) and GST rates for the day. Otherwise the rows stay untouched with billCopied
    // unset, and the vouchers take the bill straight from the notes.
    const bool billCopy = r.plumar
                          && Settings::flag(r.plumarNew ? QStringLiteral("UseCustNoteGstBill") : QStringLiteral("CustGstBillCopy"), r.company)
                          && rates.gst.any();
    if (!billCopy)
        return;
    for (ChargeRow &row : rows) {
        // A row without a side looks in the None slot here, while VoucherGathering::add looks in
        // the Any slot for the same row. The two lookups can therefore find different notes.
        const Notes *n = notes.find(row.key, DayNotes::sideOf(row.sign, DayNotes::None));
        // Two bills refuse the run only when bills are copied. Without copying, the voucher uses
        // the first note's bill.
        if (n && n->twoBills)
            throw Refusal(QStringLiteral("%1 has two GST bill numbers for %2 %3 on %4.")
                              .arg(row.client(), row.contract(), row.side(), dayText(r.tradeDate)));
        if (n) {
            row.gstBillNo = n->first.gstBillNo;
            row.gstNo = n->first.gstNo;
        }
        // This is set even where no note was found. Such a row is written with a bill date and
        // whatever bill fields it already had.
        row.billCopied = true;
    }
}

void VoucherGathering::add(const ChargeRow &row)
{
    // A row without a side is matched to any note of its contract, so DayNotes must have been
    // built with anySide for flagged notes to be found.
    const Notes *n = m_notes.find(row.key, DayNotes::sideOf(row.sign, DayNotes::Any));
    if (!n) {
        ++m_out.unposted;
        return;
    }
    // A copied bill on the row wins, so the voucher and the charge row name the same GST bill.
    const QString &gstBill = row.billCopied ? row.gstBillNo : n->first.gstBillNo;
    // The rows come client by client: most go to the voucher of the row
    // before. (A bill shared with the row before is the same without a
    // look at its text.)
    if (!m_last || m_lastClient != row.of
        || ((m_last->gstBillNo.constData() != gstBill.constData() || m_last->gstBillNo.size() != gstBill.size())
            && m_last->gstBillNo != gstBill)) {
        const Client &c = *row.of;
        m_lastClient = row.of;
        // The key joins client and bill, so a client with two bills gets two vouchers. m_last
        // points at the value inside the map. It survives later insertions because map nodes do
        // not move, but the map must not be copied while rows are still being added, as the
        // shortcut would then write into shared data.
        m_last = &m_vouchers[row.client() + QLatin1Char('|') + gstBill];
        Voucher &v = *m_last;
        // Coming back to an earlier voucher sets these fields again to the same client's values.
        // The amounts are left alone and go on adding up.
        v.client = row.client();
        v.clientState = c.clientState;
        v.dealingState = c.dealingState;
        v.branch = c.branch;
        v.gstBillNo = gstBill;
        v.gstReg = c.gstReg;
    }
    Voucher &v = *m_last;
    // Brokerage and service tax are rounded row by row, so the voucher adds up exactly the figures
    // written to the charge rows. Two rows of 10.004 give 10.00 + 10.00 = 20.00, not 20.01.
    v.brok += r2(row.brok);
    v.stax += r2(row.stax);
    // From here on amounts are added unrounded and rounded once in settle(), so two rows of 0.004
    // come to 0.01 instead of vanishing.
    v.sbc += row.sbc;
    v.kkc += row.kkc;
    // Each GST component adds three parts: on the brokerage, on the transaction charge and on the
    // SEBI fee. The charge rows keep these in separate columns.
    v.cgst += row.gst.cgst + row.trxnGst.cgst + row.sebiGst.cgst;
    v.sgst += row.gst.sgst + row.trxnGst.sgst + row.sebiGst.sgst;
    v.igst += row.gst.igst + row.trxnGst.igst + row.sebiGst.igst;
    v.utt += row.gst.utt + row.trxnGst.utt + row.sebiGst.utt;
    v.transaction += row.transaction;
    v.sebi += row.sebi;
    v.stamp += row.stamp;
}

void writeChargeRows(db::Database &db, const CustodialRequest &r, const QList<ChargeRow> &rows, VoucherGathering &vouchers,
                     CustodialOutcome &out)
{
    // Values are matched to columns by position alone. Every branch in the loop below must put
    // exactly as many values as the columns it covers, and a new column needs its value at the
    // same point in the row.
    db::BulkLoad load(db, QStringLiteral("CUST_CUCHARGES"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE"), QStringLiteral("CLIENTCD"), QStringLiteral("CONTNAME"),
                       QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("DEBIT"), QStringLiteral("BROK"),
                       QStringLiteral("STAX"), QStringLiteral("BSFLAG"), QStringLiteral("MKTRATE"), QStringLiteral("CUST_QTY"),
                       QStringLiteral("CUST_TRXN"), QStringLiteral("STAX_TRXN"), QStringLiteral("CUST_SEBI"), QStringLiteral("CUST_STAMP"),
                       QStringLiteral("SBC_TAX"), QStringLiteral("KKC_TAX"), QStringLiteral("BILL_DATE"), QStringLiteral("GSTBILLNO"),
                       QStringLiteral("GSTNO"), QStringLiteral("SEBI_CHRG_CGST"), QStringLiteral("SEBI_CHRG_SGST"),
                       QStringLiteral("SEBI_CHRG_IGST"), QStringLiteral("SEBI_CHRG_UTT"), QStringLiteral("CGST"), QStringLiteral("SGST"),
                       QStringLiteral("IGST"), QStringLiteral("UTT"), QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD"),
                       QStringLiteral("DEALING_BRCODE"), QStringLiteral("TURNOVER"), QStringLiteral("TURNOVER_STRIKE"),
                       QStringLiteral("TURNOVER_SP"), QStringLiteral("TRXN_CHRG_CGST"), QStringLiteral("TRXN_CHRG_SGST"),
                       QStringLiteral("TRXN_CHRG_IGST"), QStringLiteral("TRXN_CHRG_UTT"), QStringLiteral("TOTAL_BROK"),
                       QStringLiteral("TURNOVER_BSE")});
    qint64 n = 0;
    const QString kBuy = QStringLiteral("BUY"), kSell = QStringLiteral("SELL"), kNoSide;
    for (const ChargeRow &row : rows) {
        const Client &c = *row.of;
        load.beginRow(++n);
        load.text(r.exchange);
        load.date(r.tradeDate);
        load.text(row.client());
        load.text(row.contract());
        load.text(row.id->optionType);
        if (!row.id->strike)
            load.null();
        else
            putNumber(load, *row.id->strike);
        putNumber(load, r2(row.debit()));
        putNumber(load, r2(row.brok));
        putNumber(load, r2(row.stax));
        load.text(row.sign > 0 ? kBuy : row.sign < 0 ? kSell : kNoSide);
        // A row without a side has no single rate or quantity, so MKTRATE and CUST_QTY are null
        // and not zero.
        if (row.sign == 0) {
            load.null();
            load.null();
        } else {
            putNumber(load, row.rate);
            putNumber(load, row.quantity);
        }
        putNumber(load, row.transaction);
        putNumber(load, row.staxTrxn);
        putNumber(load, row.sebi);
        putNumber(load, row.stamp);
        putNumber(load, row.sbc);
        putNumber(load, row.kkc);
        // BILL_DATE, GSTBILLNO and GSTNO are filled together or left null together. The bill date
        // is the posting date of the run, not the trade date.
        if (row.billCopied) {
            load.date(r.postingDate);
            load.text(row.gstBillNo);
            if (!row.gstNo)
                load.null();
            else
                load.integer(*row.gstNo);
        } else {
            load.null();
            load.null();
            load.null();
        }
        // The SEBI components come before the brokerage ones because the column list has them in
        // that order.
        for (const Decimal &d : {row.sebiGst.cgst, row.sebiGst.sgst, row.sebiGst.igst, row.sebiGst.utt, row.gst.cgst, row.gst.sgst,
                                 row.gst.igst, row.gst.utt})
            putNumber(load, d);
        load.text(c.clientState);
        load.text(c.dealingState);
        load.text(c.branch);
        putNumber(load, row.turnover);
        // TURNOVER_STRIKE is written as zero on every row.
        putNumber(load, Decimal());
        putNumber(load, row.turnoverSp);
        for (const Decimal &d : {row.trxnGst.cgst, row.trxnGst.sgst, row.trxnGst.igst, row.trxnGst.utt})
            putNumber(load, d);
        putNumber(load, r2(row.amount));
        if (row.turnoverBse)
            putNumber(load, *row.turnoverBse);
        else
            load.null();
        // With dorsy set no row reaches the gathering, so no voucher is formed and none is counted
        // as unposted either.
        if (!r.dorsy)
            vouchers.add(row);
    }
    out.chargeRows = int(load.finish());
}

namespace {

// The ledger lines of the day's vouchers, in one staged bulk load.
class VoucherLines {
public:
    // Income and Tax lines credit their account and Client lines debit the client. Tax differs
    // from Income in leaving the state and branch columns null.
    enum class Kind { Income, Client, Tax };

    // The request is held by reference and read for every line, so it must outlive this object.
    VoucherLines(db::Database &db, const CustodialRequest &r)
        : m_r(r), m_user(r.user.toUpper()), m_segment(r.exchange + QStringLiteral("-SX")),
          m_load(db, QStringLiteral("PARTYTRN"),
                 {QStringLiteral("WDATE"), QStringLiteral("TR_DATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("CHQNO"),
                  QStringLiteral("QTY"), QStringLiteral("RATE"), QStringLiteral("MKT_RATE"), QStringLiteral("SCRIPCD"),
                  QStringLiteral("TRN_TYPE"), QStringLiteral("TRN_FLAG"), QStringLiteral("POSTED"), QStringLiteral("USERID"),
                  QStringLiteral("CONTROLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("BILLNO"), QStringLiteral("SEGMENT"),
                  QStringLiteral("PARTY_CD"), QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                  QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("ETAX_CLIENT"), QStringLiteral("CLIENT_STATECD"),
                  QStringLiteral("DEALING_STATECD"), QStringLiteral("DEALING_BRCODE"), QStringLiteral("GST_TAXABLE_AMT"),
                  QStringLiteral("P_CGST"), QStringLiteral("P_SGST"), QStringLiteral("P_IGST"), QStringLiteral("P_UTT"),
                  QStringLiteral("GSTBILLNO"), QStringLiteral("GSTREG_NO")},
                 db::BulkLoad::Mode::Staged)
    {
    }

    // One line of voucher v under its control and bill number. A negative
    // amount is a reversal: it goes to the other side.
    void write(const Voucher &v, qint64 control, const QString &billNo, const QString &party, const QString &narr, const Decimal &amount,
               Kind kind, const Decimal &brok, const Decimal &stax)
    {
        m_load.beginRow(++m_line);
        m_load.date(m_r.postingDate);
        m_load.date(m_r.tradeDate);
        m_load.date(m_r.tradeDate);
        // These zeros fill CHQNO, QTY, RATE and MKT_RATE.
        for (int i = 0; i < 4; ++i)
            putNumber(m_load, Decimal());
        m_load.text(QStringLiteral("CDS"));
        m_load.text(QStringLiteral("C"));
        m_load.text(QStringLiteral("F"));
        m_load.text(QStringLiteral("Y"));
        m_load.text(m_user);
        m_load.integer(control);
        m_load.text(m_r.exchange);
        m_load.text(billNo);
        m_load.text(m_segment);
        m_load.text(party);
        m_load.text(narr);
        // The sides agree when a client amount is zero or more, or when another amount is
        // negative. A client amount of 118 is debited and one of -118 credited, while an income of
        // 9 is credited and one of -9 debited.
        const bool debitSide = (kind == Kind::Client) == (amount.sign() >= 0);
        putNumber(m_load, debitSide ? amount.abs() : Decimal());
        putNumber(m_load, debitSide ? Decimal() : amount.abs());
        putNumber(m_load, brok);
        putNumber(m_load, stax);
        // Lines on an income or tax account name the client here, since their PARTY_CD holds the
        // account.
        if (kind == Kind::Client)
            m_load.null();
        else
            m_load.text(v.client);
        if (kind == Kind::Tax) {
            m_load.null();
            m_load.null();
            m_load.null();
        } else {
            m_load.text(v.clientState);
            m_load.text(v.dealingState);
            m_load.text(v.branch);
        }
        // The GST breakdown stands on the client's line alone, so it appears once per voucher. It
        // is written without sign, and a reversal shows only in the side the amount was posted to.
        if (kind == Kind::Client) {
            for (const Decimal &d : {v.taxable, v.cgst, v.sgst, v.igst, v.utt})
                putNumber(m_load, d.abs());
            m_load.text(v.gstBillNo);
            m_load.text(v.gstReg);
        } else {
            // Seven nulls stand for the five amounts and two texts of the branch above.
            for (int i = 0; i < 7; ++i)
                m_load.null();
        }
    }

    void finish() { m_load.finish(); }

private:
    const CustodialRequest &m_r;
    const QString m_user;
    const QString m_segment;
    db::BulkLoad m_load;
    qint64 m_line = 0;
};

} // namespace

void postVouchers(db::Database &db, const CustodialRequest &r, const CustodialPlan &p, QMap<QString, Voucher> &vouchers,
                  CustodialOutcome &out, const std::function<void(const QString &)> &progress, QString &step)
{
    using Kind = VoucherLines::Kind;
    const ExchangeParams &ex = p.ex;
    // The step is set before the work it names, so after an exception the caller's variable still
    // tells how far the posting came.
    step = QStringLiteral("7");
    // Settling must come before any line is written, because it rounds the amounts and computes
    // the client's debit from the rounded figures.
    for (Voucher &v : vouchers)
        v.settle();
    const QList<qint64> controls = vouchers.isEmpty() ? QList<qint64>() : db.nextSequences(vouchers.size());
    VoucherLines lines(db, r);
    const QString tradeText = dayText(r.tradeDate);
    int voucherIndex = 0;
    for (const Voucher &v : vouchers) {
        step = QStringLiteral("8");
        // Numbers are paired with vouchers by position, in the map's key order, so the loop must
        // take exactly one per voucher.
        const qint64 control = controls.at(voucherIndex++);
        const QString billNo = billNumber(r, v.client);
        const QString name = p.clients[v.client].name;
        const auto write = [&](const QString &party, const QString &narr, const Decimal &amount, Kind kind, const Decimal &brok,
                               const Decimal &stax) { lines.write(v, control, billNo, party, narr, amount, kind, brok, stax); };
        // The brokerage and client lines are written even when nil, the others only when not.
        // Skipping a nil line keeps the balance: brokerage 100.00 with CGST 9.00 and SGST 9.00
        // debits the client 118.00 against credits of the same three amounts.
        write(ex.brokAccount, QStringLiteral("Brokerage-(") + tradeText + QLatin1Char(')'), v.brok, Kind::Income, v.brok.abs(), Decimal());
        write(v.client, QStringLiteral("Brokerage with Stax-(") + tradeText + QLatin1Char(')'), v.debit, Kind::Client, v.brok.abs(),
              v.stax.abs());
        const QList<QPair<QString, Decimal>> taxes{{QStringLiteral("CGST"), v.cgst},
                                                   {QStringLiteral("SGST"), v.sgst},
                                                   {QStringLiteral("IGST"), v.igst},
                                                   {QStringLiteral("UTT"), v.utt}};
        // GST goes to an account built from the component and the dealing state, such as "CGST-"
        // followed by the state code, and not to one from the exchange parameters.
        for (const auto &[kind, amount] : taxes)
            if (!amount.isZero())
                write(kind + QLatin1Char('-') + v.dealingState, kind + QStringLiteral(" -") + name, amount, Kind::Income, Decimal(), Decimal());
        if (!v.transaction.isZero())
            write(ex.trxnAccount, QStringLiteral("Transaction -") + name, v.transaction, Kind::Income, Decimal(), Decimal());
        if (!v.sebi.isZero())
            write(ex.sebiAccount, QStringLiteral("SEBI -") + name, v.sebi, Kind::Income, Decimal(), Decimal());
        if (!v.stamp.isZero())
            write(ex.stampAccount, QStringLiteral("STAMP DUTY -") + name, v.stamp, Kind::Income, Decimal(), Decimal());
        // The three service tax lines repeat their amount, without sign, in the BROK column.
        if (!v.stax.isZero())
            write(ex.staxAccount, QStringLiteral("BROK with Stax -") + name, v.stax, Kind::Tax, v.stax.abs(), Decimal());
        if (!v.sbc.isZero())
            write(ex.sbcAccount, QStringLiteral("SBC -") + name, v.sbc, Kind::Tax, v.sbc.abs(), Decimal());
        if (!v.kkc.isZero())
            write(ex.kkcAccount, QStringLiteral("KKC -") + name, v.kkc, Kind::Tax, v.kkc.abs(), Decimal());
        // Vouchers are counted and progress is reported once their lines are handed to the load,
        // before finish() below completes it.
        ++out.vouchers;
        if (progress)
            progress(v.client);
    }
    step = QStringLiteral("10");
    lines.finish();
}

} // namespace kovra::billing::custodial
