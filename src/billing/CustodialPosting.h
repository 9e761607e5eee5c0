// Internal to the custodial run: the charge rows written and the vouchers
// posted. Every row goes into the day's charges in one bulk load; each
// voucher is settled to the paisa so that the client is debited with exactly
// what its other lines credit, and all its lines share one control number.
#pragma once

#include "billing/CustodialChargeRows.h"
#include "billing/CustodialShared.h"

#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kovra::db {
class Database;
}

namespace kovra::billing::custodial {

struct CustodialPlan;

struct NoteKey {
    QString gstBillNo;
    std::optional<qint64> gstNo;
};

// The notes of one contract side: the first one read, and whether another
// carries a different GST bill.
struct Notes {
    NoteKey first;
    bool twoBills = false;
};

// The custodian notes of the day per contract side (and per contract, for
// rows without a side): their GST bill numbers, by the day read's key of the
// contract and the side the notes name ("BUY", "SELL", "*" or none; notes of
// another side are never looked for).
class DayNotes {
public:
    enum Side { Buy, Sell, Any, None, kSides };

    DayNotes(db::Database &db, const CustodialRequest &r, const brokerage::SameDayDayRead &day, bool anySide)
    {
        // A side's notes give the GST bill of the first of them in the order
        // of client, contract, flag and bill. Where every side has one bill
        // the order changes nothing, and the notes are read as they come.
        if (!read(db, r, day, anySide, false))
            read(db, r, day, anySide, true);
    }

    // The notes of a contract side, or none.
    const Notes *find(int key, Side side) const
    {
        if (key < 0)
            return nullptr;
        const Entry &e = m_notes[size_t(key) * kSides + side];
        return e.found ? &e.notes : nullptr;
    }
    // A charge row's side as the notes name it, or `none` where it has no side.
    static Side sideOf(int sign, Side none) { return sign > 0 ? Buy : sign < 0 ? Sell : none; }

private:
    struct Entry {
        Notes notes;
        bool found = false;
    };
    // The side a note names, its flag trimmed; -1 for any other.
    static int sideOf(QByteArrayView flag);
    // Gives false where a side has two bills and the notes were not read in order.
    bool read(db::Database &db, const CustodialRequest &r, const brokerage::SameDayDayRead &day, bool anySide, bool ordered);
    // Gives whether the side has two bills now.
    bool add(int key, int side, const NoteKey &n);

    std::vector<Entry> m_notes;
};

struct Voucher {
    QString client, clientState, dealingState, branch, gstBillNo, gstReg;
    Decimal debit, brok, stax, sbc, kkc, cgst, sgst, igst, utt, transaction, sebi, stamp, taxable;

    // Every line to the paisa, and the client debited with exactly what the
    // other lines credit: the charges keep the client's places on the charge
    // rows, so their sums are rounded here.
    void settle()
    {
        for (Decimal *d : {&brok, &stax, &sbc, &kkc, &cgst, &sgst, &igst, &utt, &transaction, &sebi, &stamp})
            *d = r2(*d);
        debit = brok + stax + sbc + kkc + cgst + sgst + igst + utt + transaction + sebi + stamp;
        taxable = transaction + brok + sebi;
    }
};

// The ledger bill number of a client's voucher of the day.
QString billNumber(const CustodialRequest &r, const QString &client);

// Where the company copies the custodian notes' GST bill into the charges,
// each row takes its note's bill; a contract with two bills refuses the run.
void copyNoteBills(const CustodialRequest &r, const Rates &rates, const DayNotes &notes, QList<ChargeRow> &rows);

// One voucher per client, states and GST bill of its custodian notes, each
// row taken in as it is written; a row without a note is counted unposted.
class VoucherGathering {
public:
    VoucherGathering(const DayNotes &notes, CustodialOutcome &out) : m_notes(notes), m_out(out) {}

    void add(const ChargeRow &row);

    QMap<QString, Voucher> &vouchers() { return m_vouchers; }

private:
    const DayNotes &m_notes;
    CustodialOutcome &m_out;
    QMap<QString, Voucher> m_vouchers;
    Voucher *m_last = nullptr;
    const Client *m_lastClient = nullptr;
};

// Every charge row into the day's charges in one bulk load, each taken into
// its voucher as it is written (unless no posting is asked for).
void writeChargeRows(db::Database &db, const CustodialRequest &r, const QList<ChargeRow> &rows, VoucherGathering &vouchers,
                     CustodialOutcome &out);

// Each voucher settled to the paisa and posted: the income and the client's
// debit, then each tax and charge that is not nil, under one control number
// of the voucher. Control numbers are drawn at once, so no other statement
// interrupts the load; the lines gather first (staged on SQLite) and reach
// the ledger and its indexes in one statement.
void postVouchers(db::Database &db, const CustodialRequest &r, const CustodialPlan &p, QMap<QString, Voucher> &vouchers,
                  CustodialOutcome &out, const std::function<void(const QString &)> &progress, QString &step);

} // namespace kovra::billing::custodial
