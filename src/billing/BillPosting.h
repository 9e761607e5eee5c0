#pragma once

#include "charges/BillCalc.h"

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// The accounts and narration texts of an exchange that the bill lines go to.
struct PostingAccounts {
    QString staxCd, staxPay, nseTaxCd, staxTurnControl, staxStampControl, staxTax1, staxTax2, staxTax3;
    QString stampControl, tax1Control, tax2Control, tax3Control, tax4Control;
    QString sbcControl, kkcControl, totControl;
    QString stampNarr, tax1Narr, tax2Narr, tax3Narr, tax4Narr;
    QString clearingMember, clearingBank;
    bool staxTurnActive = false;
    static PostingAccounts load(db::Database &db, const QString &exchange);
};

// One ledger row of a bill: the net line or a charge line.
struct LedgerLine {
    QString party, narr, billNo, etaxClient;
    Decimal amount;            // positive: credit; negative: debit
    Decimal brok, stax, wnsetax, stamp, staxTurn;
    bool withUser = true;
    bool netLine = false;
    const charges::Bill *bill = nullptr;
};

} // namespace kovra::billing

Q_DECLARE_TYPEINFO(kovra::billing::LedgerLine, Q_RELOCATABLE_TYPE);

namespace kovra::billing {

// The lines of the bills: each bill's net line on the client's account (the
// clearing bank's for the clearing member's bill), then one line per charge
// that is not zero, on the account that collects it. A charge whose account
// is not set refuses the day with the account named (DayRefusal), so that no
// bill is posted unbalanced.
QList<LedgerLine> BillLedgerLines(const QList<charges::Bill> &bills, const QHash<QString, charges::ClientMaster> &clients,
                                  const PostingAccounts &accounts, bool gstComputed);

// Writes the lines into PARTYTRN in one bulk load.
struct LineStamp {
    QString exchange, user, machine;
    QDate changeDate;
    QString changeTime;
};
void WriteLedgerLines(db::Database &db, const QList<LedgerLine> &lines, const LineStamp &stamp);

// One detail row per client and contract: the contract's money and
// brokerage of the day (the sides that offset the bill lines), and, when the
// company posts the clearing member's side, the same rows summed over all
// clients for the clearing member with the sides swapped. Returns the total
// (credit less debit) of the clearing member's rows.
Decimal WriteDetailRows(db::Database &db, const QString &billType, const QDate &tradeDate, const QDate &postingDate,
                        const QString &exchange, const QMap<QString, charges::ClientGroups> &groups,
                        const QHash<QString, charges::ClientMaster> &clients, const QString &clearingMember,
                        bool clearingContra);

// The brokerage of one contract as the client's bill counts it.
Decimal ContractBrokerage(const charges::ClientMaster &client, const Decimal &brokerage);

} // namespace kovra::billing
