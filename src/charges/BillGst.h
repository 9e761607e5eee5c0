#pragma once

#include "charges/BillCalc.h"

#include <QSet>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// Which charges attract GST on an exchange (TAX_DETAIL); brokerage always does.
// `present` is false when the exchange has no "TRXNTAX" row: then no GST.
struct GstFlags {
    bool present = false;
    bool trxn = false, stamp = false, tax1 = false, tax2 = false, tax3 = false, tax4 = false, tot = false;
    static GstFlags load(db::Database &db, const QString &exchange);
};

// The branches' GST states and the union territories.
struct GstMasters {
    GstFlags flags;
    QString defaultState;               // DEF_STCODE of the exchange
    QHash<QString, QString> branchState; // every branch of BRANCHMST, its STCODE (maybe empty)
    QHash<QString, QString> stateUt;     // every state of STATEMST, its UT (maybe empty)
    static GstMasters load(db::Database &db, const QString &exchange);

    // The state codes of a client as a bill carries them.
    struct States {
        QString clientState, dealingState, utState, dealingBranch;
    };
    States statesOf(const ClientMaster &c) const;
};

// The GST of one base: CGST and SGST (or UTT) within a state, IGST across
// states, nothing when either state is unknown. Amounts to the paisa.
struct GstSplit {
    Decimal cgst, sgst, igst, utt;
};
enum class GstRounding { ToPaise, None };
GstSplit SplitGst(const Decimal &base, const GstRates &rates, const QString &clientState, const QString &dealingState,
                  const QString &utState, GstRounding rounding = GstRounding::ToPaise);

// Stamps every bill with its state codes, GST base and GST (the day's GST
// rates from `day`); nothing when all four rates are 0. Returns true when GST
// was computed (the ledger then posts the GST lines).
bool ApplyBillGst(const ChargeDay &day, const GstMasters &masters, const QHash<QString, ClientMaster> &clients,
                  QList<Bill> &bills);

// The same on the stored bills of a trade date, exchange and bill type (of one
// client when given).
bool CalcBillGst(db::Database &db, const QDate &billDate, const QString &client, const QString &billType,
                 const QString &exchange, const CompanySettings &company);

// Copies each client's GST bill number of the day (PARTYCONT_NEW) into the
// bills of the date and into their ledger rows.
void SetGstBillNos(db::Database &db, const QDate &billDate);

} // namespace kovra::charges
