/*
 * Fills a company database with a fixed set of released bank and cash vouchers and turns the
 * reports built from them into plain strings that can be compared. The constructor writes its
 * vouchers through the same method that tests call later to add their own, so both kinds leave the
 * same rows and draw on one running control number. A test then asks for a book with the April
 * arguments and reduces the report to its lines or to its printed text.
 */
#pragma once

#include "AccountsFixture.h"

#include "accounts/Books.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>

namespace kovra::test {

// Released vouchers as the release leaves them: the voucher line, the
// party's ledger row and the bank or cash account's row with the amounts the
// other way round, under the voucher's control number.
struct BookCompany : AccountsCompany {
    // Last control number given out. It is raised before use, so the constructor's ten vouchers
    // take 501 to 510 and the first one a test adds gets 511.
    qint64 next = 500;

    // Debit and credit are the party's side. The word "same" in the last two arguments copies the
    // voucher's value to the ledger; anything else, an empty string included, goes to the ledger
    // as given.
    void released(const QString &no, const QDate &day, const QString &bank, const QString &party, int debit, int credit,
                  const QString &chq = QString(), const QString &exchange = QStringLiteral("NSE"), const QString &narr = QStringLiteral("paid"),
                  const QString &ledgerChq = QStringLiteral("same"), const QString &ledgerExchange = QStringLiteral("same"))
    {
        const qint64 control = ++next;
        // The voucher type is cut from the number, so BRV1-0504 is stored as BRV. An empty cheque
        // number goes in as NULL, because converting the empty string would store 0.
        t->exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, BANKCASHCD, NARR, CHQNO, "
                               "DEBIT, CREDIT, USERID, SETTNO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'RAVI', 'N')"),
                {exchange, no.left(3), day, no, control, party, bank, narr,
                 chq.isEmpty() ? QVariant() : QVariant(chq.toLongLong()), debit, credit});
        const QString lchq = ledgerChq == QLatin1String("same") ? chq : ledgerChq;
        const QString lexch = ledgerExchange == QLatin1String("same") ? exchange : ledgerExchange;
        const QString insert = QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, BILLNO, CHQNO, TRN_TYPE, NARR, PARTY_CD, ETAX_CLIENT, "
                                              "DEBIT, CREDIT, CONTROLNO) VALUES (?, ?, ?, ?, 'V', ?, ?, ?, ?, ?, ?)");
        // For BRV1-0504 this row credits C001 with 5000, and the next one debits HDFC01 with 5000.
        // Without a bank code the second row is left out.
        t->exec(insert, {lexch, day, no, lchq, narr, party, bank, debit, credit, control});
        if (!bank.isEmpty())
            t->exec(insert, {lexch, day, no, lchq, narr, bank, party, credit, debit, control});
    }

    // The day's vouchers of the books: receipts and payments of the bank and
    // the cash, and what either book leaves out.
    BookCompany()
    {
        released(QStringLiteral("BRV1-0504"), QDate(2024, 4, 5), QStringLiteral("HDFC01"), QStringLiteral("C001"), 0, 5000, QStringLiteral("111"));
        released(QStringLiteral("BPV1-0604"), QDate(2024, 4, 6), QStringLiteral("HDFC01"), QStringLiteral("C002"), 2000, 0, QStringLiteral("222"));
        released(QStringLiteral("BRV2-0704"), QDate(2024, 4, 7), QStringLiteral("HDFC01"), QStringLiteral("ABC01"), 0, 750);
        // The voucher carries cheque 333 and its ledger rows 334.
        released(QStringLiteral("BRV3-0704"), QDate(2024, 4, 7), QStringLiteral("HDFC01"), QStringLiteral("XYZ02"), 0, 90, QStringLiteral("333"),
                 QStringLiteral("NSE"), QStringLiteral("paid"), QStringLiteral("334"));
        released(QStringLiteral("JV1-0804"), QDate(2024, 4, 8), QStringLiteral("HDFC01"), QStringLiteral("C001"), 0, 60);
        released(QStringLiteral("BRV1-0904"), QDate(2024, 4, 9), QStringLiteral("HDFC01"), QStringLiteral("C002"), 0, 400, QStringLiteral("444"),
                 QStringLiteral("BSE"));
        // The voucher is on NSE, but both its ledger rows get an empty exchange.
        released(QStringLiteral("BRV2-0904"), QDate(2024, 4, 9), QStringLiteral("HDFC01"), QStringLiteral("C002"), 0, 45, QStringLiteral("445"),
                 QStringLiteral("NSE"), QStringLiteral("paid"), QStringLiteral("same"), QString());
        released(QStringLiteral("BRV1-0105"), QDate(2024, 5, 1), QStringLiteral("HDFC01"), QStringLiteral("C001"), 0, 999, QStringLiteral("555"));
        released(QStringLiteral("CRV1-0504"), QDate(2024, 4, 5), QStringLiteral("CASH01"), QStringLiteral("C002"), 0, 300);
        released(QStringLiteral("CPV1-0604"), QDate(2024, 4, 6), QStringLiteral("CASH01"), QStringLiteral("RENT01"), 1200, 0);
    }

    // Leaves the order and the voucher number at their defaults, so a test that compares lines in
    // date order must set byDate itself.
    accounts::BookArgs april(const QString &exchange = QStringLiteral("All")) const
    {
        accounts::BookArgs a;
        a.exchange = exchange;
        a.from = QDate(2024, 4, 1);
        a.to = QDate(2024, 4, 30);
        a.bankCode = QStringLiteral("HDFC01");
        return a;
    }

    // Looks the columns up by name, so moving a column does no harm. Row order is kept and
    // therefore compared too.
    static QStringList books(const std::shared_ptr<report::Report> &r)
    {
        QStringList out;
        const report::ReportTable &t = r->table();
        for (const QVariantList &row : t.rows)
            out << row.value(t.indexOf(QStringLiteral("BILLNO"))).toString() + QLatin1Char('/')
                       + row.value(t.indexOf(QStringLiteral("CLIENTCODE"))).toString();
        return out;
    }

    // A file that can't be opened gives an empty string, which then shows up as a difference in
    // the comparison.
    static QString textOf(const std::shared_ptr<report::Report> &r, const QString &folder)
    {
        const QString path = QDir(folder).filePath(QStringLiteral("report.txt"));
        r->writeText(path);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

} // namespace kovra::test
