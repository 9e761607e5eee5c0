// The leave-cell rule of the entry grid (leaveCell): what leaving a cell
// fills in, refuses or asks, step by step for the account, the narration, the
// bank account, the cheque and the amounts, on each entry screen as it has it.
#include "accounts/VoucherEntryParts.h"

#include "common/InputRules.h"
#include "common/Lookups.h"
#include "core/DateText.h"

namespace kovra::accounts {

using db::Database;
using namespace voucherentry;

std::optional<QString> bankNameOf(Database &db, const QString &code, const QString &acno)
{
    auto q = db.query(QStringLiteral("SELECT BANKNAME FROM {BANKDETAILS} WHERE CLIENTCODE = ? AND BANKACNO = ?"), {code, acno});
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

namespace {

// The cell being left and where the cursor goes. A step that returns true
// ends the rule there: its outcome stands.
struct Leaving {
    Database &db;
    LeaveGrid &grid;
    LeaveScreen &screen;
    const TypeWording w;
    const int col, row;
    LeaveOutcome out;
    QString vouFile;

    void go(int r, int c)
    {
        out.row = r;
        out.col = c;
    }
    bool refuse(int r, int c)
    {
        out.refuse = true;
        go(r, c);
        return true;
    }
};

// The Balance box: on the older screens the ledger's debit - credit as a
// plain number; on the main screen the balance file's credit - debit with
// two decimals.
QString balanceShown(Database &db, const QString &code, EntryLayout layout)
{
    if (olderScreen(layout))
        return plainAmount(Decimal::fromVariant(
            db.scalar(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0) - COALESCE(CREDIT, 0)) FROM {PARTYTRN} WHERE PARTY_CD = ?"), {code})));
    return Decimal::fromVariant(
               db.scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {BALANCEFILE} WHERE PARTY_CODE = ?"),
                         {code}))
        .toFixed(2);
}

// C: the account, in capitals, must be opened: its name, balance and bank
// accounts fill in, and the narration its type's default.
bool leaveAccount(Leaving &l)
{
    Database &db = l.db;
    LeaveGrid &grid = l.grid;
    const int row = l.row;
    QString code = grid.text(row, ColCode).trimmed();
    if (code.isEmpty())
        return l.refuse(row, ColCode);
    code = code.toUpper();
    grid.setText(row, ColCode, code);
    if (!ClientExists(db, code)) {
        // The older screens say so and empty the line's name.
        if (olderScreen(l.screen.layout)) {
            grid.setText(row, ColName, QString());
            l.out.messages.append({QStringLiteral("Client code doesn't exist"), QString()});
        }
        return l.refuse(row, ColCode);
    }
    grid.setText(row, ColName, GetPartyName(db, code));
    l.go(row, ColNarr);
    {
        auto q = db.query(QStringLiteral("SELECT m.INTRODATE, (SELECT MAX(p.VOU_VS_OPEN) FROM {CUPARA} p) "
                                         "FROM {CUPARTYMST} m WHERE m.PAR_CODE = ?"),
                          {code});
        if (q.next() && !q.isNull(0) && !q.isNull(1) && q.date(0) > q.date(1))
            l.out.messages.append({QStringLiteral("New Account Please Check Clientmaster"), QStringLiteral("Alert")});
    }
    l.screen.balance = balanceShown(db, code, l.screen.layout);
    {
        QStringList accounts;
        auto q = db.query(QStringLiteral("SELECT BANKACNO FROM {BANKDETAILS} WHERE CLIENTCODE = ? AND BANKACNO IS NOT NULL"), {code});
        while (q.next())
            accounts << q.text(0);
        if (!accounts.isEmpty())
            grid.setCellList(row, ColBankAc, accounts);
    }
    {
        auto q = db.query(QStringLiteral("SELECT BANKACNO1, BANKNAME1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
        if (q.next()) {
            l.screen.bankAcNo = q.text(0);
            l.screen.bankName = q.text(1);
            if (l.w.isBank() && !q.isNull(0))
                grid.setText(row, ColBankAc, q.text(0));
        }
    }
    if (grid.text(row, ColNarr).isEmpty()) {
        static const QHash<QString, QString> defaults{
            {QStringLiteral("BANK PAY"), QStringLiteral("Cheque Paid")},
            {QStringLiteral("BANK REC"), QStringLiteral("Cheque Received")},
            {QStringLiteral("CASH PAY"), QStringLiteral("Cash Paid")},
            {QStringLiteral("CASH REC"), QStringLiteral("Cash Received")},
        };
        const QString narr = defaults.value(l.w.prefix());
        if (!narr.isEmpty())
            grid.setText(row, ColNarr, narr);
    }
    l.go(row, ColNarr);
    return false;
}

// D: the narration; on a bank payment with cheques required, the bank's next
// unissued cheque fills an empty cheque.
bool leaveNarration(Leaving &l)
{
    LeaveGrid &grid = l.grid;
    LeaveScreen &screen = l.screen;
    const int row = l.row;
    if (l.out.col == ColName)
        l.go(row, ColCode);
    if (l.out.col == ColBankAc && !l.w.isBank())
        l.go(row, ColCheque);
    screen.prevNarr = grid.text(row, ColNarr);
    // The new screen's cash account has no cheque book: no cheque, 0.
    if (screen.layout == EntryLayout::New && l.w.prefix().startsWith(QLatin1String("CASH")) && !screen.bankcode.isEmpty()
        && grid.text(row, ColCheque).trimmed().isEmpty()) {
        screen.lastChequeNo = 0;
        grid.setText(row, ColCheque, QStringLiteral("0"));
    }
    if (l.w.prefix() != QLatin1String("BANK PAY"))
        return false;
    if (screen.bankcode.isEmpty())
        return true;
    const QString chq = grid.text(row, ColCheque);
    if (screen.chequeMandatory && (chq.isEmpty() || leadingNumber(chq).isZero())) {
        // The next free leaf: not issued, and on no voucher of the bank yet.
        QString sql = QStringLiteral("SELECT MIN(c.CHQNO) FROM {CHEQUEFILE} c WHERE c.BANKCODE = ? AND c.ISSDATE IS NULL "
                                     "AND c.NAME IS NULL AND c.CHQDETAIL IS NULL AND NOT EXISTS (SELECT 1 FROM %1 v "
                                     "WHERE v.BANKCASHCD = c.BANKCODE AND v.CHQNO = c.CHQNO AND v.VOUTYPE = 'BPV')")
                          .arg(l.vouFile);
        QVariantList binds{screen.bankcode};
        if (screen.lastChequeNo && *screen.lastChequeNo != 0) {
            sql += QStringLiteral(" AND c.CHQNO > ?");
            binds << *screen.lastChequeNo;
        }
        const QVariant found = l.db.scalar(sql, binds);
        screen.lastChequeNo = found.isNull() ? 0 : db::Query::toInteger(found);
        grid.setText(row, ColCheque, QString::number(*screen.lastChequeNo));
    }
    return false;
}

// F: the cheque: one not of the bank's book is named; one already entered
// on a voucher is asked about ("Proceed"), and kept only when answered yes.
bool leaveCheque(Leaving &l, const QString &vouFile, const std::function<bool(const QString &)> &ask)
{
    const int row = l.row;
    const QString chq = l.grid.text(row, ColCheque);
    if (!chq.isEmpty() && l.screen.lastChequeNo && *l.screen.lastChequeNo != 0
        && leadingNumber(chq) != Decimal(static_cast<long long>(*l.screen.lastChequeNo)))
        l.out.messages.append({QStringLiteral("Cheque No. Does not Belong to this Bank!"), QStringLiteral("Validate")});
    if (!l.w.jou() && !chq.trimmed().isEmpty()) {
        const Decimal n = leadingNumber(chq);
        // numbers of three characters or more, never zero
        if (!n.isZero() && n.toString().size() > 2) {
            auto q = l.db.query(QStringLiteral("SELECT CLIENTCODE, VOUDATE, DEBIT, CREDIT FROM %1 WHERE CHQNO = ? "
                                               "ORDER BY VOUFILE_ID")
                                    .arg(vouFile),
                                {n.toLongLong()});
            if (q.next()) {
                l.go(row, ColDebit);
                const Decimal amount = !q.isNull(2) && !q.decimal(2).isZero() ? q.decimal(2) : q.decimal(3);
                const QString question = QStringLiteral("Voucher Already Entered for this Cheque No(") + q.text(0)
                                         + QStringLiteral(" : ") + DateText::format(q.date(1)) + QStringLiteral(" : ")
                                         + plainAmount(amount) + QLatin1Char(')');
                if (!ask(question)) {
                    l.go(row, ColCheque);
                    return true;
                }
            }
        }
    }
    if (l.w.rec())
        l.go(l.out.row, l.out.col + 1);
    return false;
}

// G: the amounts, to two places: a payment needs its debit, a receipt its
// credit; the row below opens once the line's amount is typed.
bool leaveAmounts(Leaving &l)
{
    LeaveGrid &grid = l.grid;
    LeaveOutcome &out = l.out;
    const int row = l.row, col = l.col;
    const Decimal d = leadingNumber(grid.text(row, ColDebit));
    const Decimal c = leadingNumber(grid.text(row, ColCredit));
    if (l.w.pay() && out.col == col + 1 && d.isZero())
        return l.refuse(row, ColDebit);
    if (!l.w.pay() && l.w.rec() && out.row == row + 1 && c.isZero())
        return l.refuse(row, ColCredit);
    if (l.w.jou()) {
        if (!d.isZero() && out.col == col + 1) {
            l.go(out.row + 1, ColCode);
            grid.lockRow(out.row, false);
        }
        if (!c.isZero() && out.col == ColCode) {
            grid.lockRow(out.row, false);
        }
    }
    // The main screen shows an amount with two decimals; the older screens as typed.
    const QString text = grid.text(row, col);
    if (!text.isEmpty() && !olderScreen(l.screen.layout))
        if (const auto v = cellAmount(text))
            grid.setText(row, col, v->toFixed(2));
    if (l.w.pay() && out.col == col + 1) {
        l.go(out.row + 1, ColCode);
        grid.lockRow(out.row, false);
    }
    if (l.w.rec() && out.col == ColCode)
        grid.lockRow(out.row, false);
    return false;
}

} // namespace

LeaveOutcome leaveCell(Database &db, const VoucherContext &ctx, LeaveGrid &grid, LeaveScreen &screen, int col, int row,
                       int newCol, int newRow, const std::function<bool(const QString &)> &ask)
{
    Leaving l{db, grid, screen, TypeWording(screen.typeDesc), col, row, {}, VoucherTables(db, ctx.schemaUser)("VOUFILE")};
    l.go(newRow, newCol);
    const QString &vouFile = l.vouFile;

    // A: a spare row below the one being typed
    if (row == grid.rowCount())
        grid.appendRow();

    // B: no moving down into a row not yet opened
    if (col == ColCode && newCol == ColCode && newRow == row + 1 && grid.locked(row + 1, ColCode)) {
        l.refuse(row, ColCode);
        return l.out;
    }
    if (col == ColCode && newCol == ColName && leaveAccount(l))
        return l.out;
    if (col == ColNarr && leaveNarration(l))
        return l.out;
    // E: a bank receipt from an account of the client's own
    if (col == ColBankAc && l.w.prefix() == QLatin1String("BANK REC")) {
        const QString acno = grid.text(row, ColBankAc);
        if (!acno.isEmpty() && !bankNameOf(db, grid.text(row, ColCode), acno))
            l.out.messages.append({QStringLiteral("A/c No Does not Belong to this Client!"), QStringLiteral("Validate")});
    }
    if (col == ColCheque && leaveCheque(l, vouFile, ask))
        return l.out;
    if (col == ColDebit || col == ColCredit)
        leaveAmounts(l);
    return l.out;
}

} // namespace kovra::accounts
