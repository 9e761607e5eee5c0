// What the day leaves, as text in a stable order: the figures the scenario
// day's tests compare (see DayRun.h).
#include "DayRun.h"
#include "accounts/BankStatementImport.h"
#include "accounts/ClientLedger.h"
#include "accounts/Compliance.h"
#include "accounts/TrialBalance.h"
#include "accounts/VoucherCopy.h"
#include "accounts/VoucherImport.h"
#include "accounts/VoucherLists.h"
#include "accounts/VoucherReleaseRun.h"
#include "billing/BillRun.h"
#include "billing/RangeBilling.h"
#include "brokerage/AdvanceBrokerage.h"
#include "brokerage/SchemeBrokerage.h"
#include "brokerage/SchemeMaster.h"
#include "brokerage/SchemeRates.h"
#include "brokerage/BrokerageRecal.h"
#include "brokerage/SttCalculation.h"
#include "brokerage/SttPosting.h"
#include "common/ExchangeParams.h"
#include "charges/StampFiles.h"
#include "charges/StampPosting.h"
#include "charges/WorkingDays.h"
#include "contractnotes/ContractNoteRun.h"
#include "contractnotes/ContractNumbering.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "report/XlsxBook.h"
#include "exports/UccExport.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "interest/InterestPosting.h"
#include "mail/Documents.h"
#include "mail/MailRun.h"
#include "margin/AdditionalMargin.h"
#include "margin/DepositMargin.h"
#include "margin/MarginImport.h"
#include "margin/MarginPosting.h"
#include "margin/OlderMarginPosting.h"
#include "market/ClosingPrices.h"
#include "market/RateEntry.h"
#include "penalties/PenaltyFile.h"
#include "penalties/PenaltyLetter.h"
#include "positions/NetPosReport.h"
#include "span/ClientSpanRun.h"
#include "span/RiskParamImport.h"
#include "penalties/ProvisionalPenalty.h"
#include "penalties/ProvisionalReversal.h"
#include "positions/OpeningPositions.h"
#include "tradeimport/CommodityImport.h"
#include "tradeimport/ImportDefaults.h"
#include "tradeimport/ImportRun.h"
#include "trades/ReverseTrades.h"
#include "delivery/DeliverySave.h"
#include "delivery/McxDelivery.h"
#include "delivery/NcdexAllocation.h"
#include "delivery/ObligationImport.h"
#include "delivery/ObligationPosting.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <tuple>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

namespace kovra::e2e {

namespace {
// Turns what the day left behind into lists of text lines that a test can compare as they stand.
// Some functions query the tables themselves and fix the order with ORDER BY; others call the
// program's own reports, ledgers and contract notes and flatten the results, and one reads
// exported files back from a folder. They share no state, and none depends on another having been
// called. What they show depends on which steps of the day have already run on the given database
// or folder. Amounts pass through money(), so they compare at two decimal places.
QString money(const Decimal &d) { return d.toFixed(2); }
} // namespace

// MCX's additional margins and their ledger rows, by day.
QStringList commodityMargins(db::Database &db)
{
    QStringList out;
    // ADDMARGIN_ID settles the order within a day and exchange but is not printed: other id values
    // leave the text unchanged while the rows keep their relative order.
    db::Query a = db.query(QStringLiteral("SELECT WDATE, EXCHANGE, CLIENTCD, ACTUALCODE, SYMBOL, MARGIN FROM {ADDMARGIN} "
                                          "ORDER BY WDATE, EXCHANGE, ADDMARGIN_ID"));
    while (a.next())
        out << QStringLiteral("margin %1 %2 %3 %4 %5 %6")
                   .arg(a.date(0).toString(Qt::ISODate), a.text(1), a.text(2), a.text(3), a.text(4), money(a.decimal(5)));
    db::Query l = db.query(QStringLiteral("SELECT WDATE, BILLNO, PARTY_CD, DEBIT, CREDIT, NARR, VALUE_DATE, ETAX_CLIENT FROM {PARTYTRN} "
                                          "WHERE BILLNO IN ('F&OADMG', 'F&OMarg') ORDER BY WDATE, BILLNO, CONTROLNO"));
    // All eight texts go into one arg() call, which fills the places in a single pass. With
    // chained calls, a narration holding "%7" would itself be taken for a place to fill.
    while (l.next())
        out << QStringLiteral("ledger %1 %2 %3 %4 %5 %6 value %7 %8")
                   .arg(l.date(0).toString(Qt::ISODate), l.text(1), l.text(2), money(l.decimal(3)), money(l.decimal(4)), l.text(5),
                        l.date(6).toString(Qt::ISODate), l.text(7));
    return out;
}

// The bill runs' bills (a delivery's bills show in the ledger).
QStringList billLines(db::Database &db)
{
    QStringList out;
    // A bill with a NULL BILLTYPE must stay in the list. In SQL, NULL <> 'DELV' is not true and
    // would drop the row; COALESCE makes it '-' <> 'DELV', which is.
    db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, CLIENTID, BILLNO, GROSSAMT, BROK, NSETAX, STAMP, TAX1, CGST, SGST, IGST, NETAMT "
                                          "FROM {CUBILL} WHERE COALESCE(BILLTYPE, '-') <> 'DELV' ORDER BY EXCHANGE, CLIENTID, BILLNO"));
    while (q.next()) {
        QStringList row{q.text(0), q.text(1), q.text(2)};
        // Columns 3 to 11 are the amounts, GROSSAMT to NETAMT. The bounds follow the SELECT list,
        // so a column added there moves them.
        for (int i = 3; i < 12; ++i)
            row << money(q.decimal(i));
        out << row.join(QLatin1Char(' '));
    }
    return out;
}

// One line per party of PARTYTRN, then one per client and exchange of CUSTOCKTRN. The database
// does the summing, so single entries do not show, only their count and totals.
QStringList ledgerLines(db::Database &db)
{
    QStringList out;
    // COALESCE works on each row inside the SUM, so a party whose credits are all NULL gets 0 and
    // not NULL. Debits of 100 and 50 without credits give "Dr 150.00 Cr 0.00 balance 150.00".
    db::Query q = db.query(QStringLiteral("SELECT PARTY_CD, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                          "GROUP BY PARTY_CD ORDER BY PARTY_CD"));
    while (q.next()) {
        const Decimal dr = q.decimal(2), cr = q.decimal(3);
        // The balance is debit less credit, so a party in credit shows a minus: Dr 100 and Cr 250
        // give -150.00.
        out << QStringLiteral("ledger %1 lines %2 Dr %3 Cr %4 balance %5")
                   .arg(q.text(0), q.text(1), money(dr), money(cr), money(dr - cr));
    }
    db::Query s = db.query(QStringLiteral("SELECT CLIENTCODE, EXCHANGE, COUNT(*), SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)), "
                                          "SUM(COALESCE(BROK, 0)) FROM {CUSTOCKTRN} GROUP BY CLIENTCODE, EXCHANGE ORDER BY CLIENTCODE, EXCHANGE"));
    while (s.next())
        out << QStringLiteral("positions %1 %2 lines %3 Dr %4 Cr %5 brokerage %6")
                   .arg(s.text(0), s.text(1), s.text(2), money(s.decimal(3)), money(s.decimal(4)), money(s.decimal(5)));
    return out;
}

// Adds up both tables, first each alone and then together. PARTYTRN with Dr 500 Cr 300 and
// CUSTOCKTRN with Dr 100 Cr 300 end in "total Dr 600.00 Cr 600.00 difference 0.00".
QStringList trialBalance(db::Database &db)
{
    QStringList out;
    Decimal dr, cr;
    for (const char *table : {"PARTYTRN", "CUSTOCKTRN"}) {
        // A table name cannot be bound as a parameter, so it is put into the text, from the fixed
        // list above. The braces stay around it, as in the other queries: {PARTYTRN}.
        db::Query q = db.query(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0)), SUM(COALESCE(CREDIT, 0)) FROM {%1}").arg(QLatin1String(table)));
        // Sums without GROUP BY give exactly one row, even from an empty table, so there is no
        // loop here.
        q.next();
        out << QStringLiteral("%1 Dr %2 Cr %3").arg(QLatin1String(table), money(q.decimal(0)), money(q.decimal(1)));
        dr += q.decimal(0);
        cr += q.decimal(1);
    }
    out << QStringLiteral("total Dr %1 Cr %2 difference %3").arg(money(dr), money(cr), money(dr - cr));
    return out;
}

QStringList netPositions(db::Database &db)
{
    QStringList out;
    for (const QString &exchange : Scenario::exchanges()) {
        positions::NetPosArgs a;
        // Both dates are the trade date, so the report is asked for that single day.
        a.from = a.closeDate = Scenario::tradeDate();
        a.exchange = exchange;
        const positions::PreparedNetPos p = positions::prepareNetPos(db, a, {kScenarioCompany, kScenarioCompany.left(3), QString()});
        for (const report::Band &b : p.report->bands()) {
            QStringList cells = b.cells;
            // Only empty cells at the end go; those between filled ones keep their place. The
            // cells "A", "", "5", "", "" become "A||5".
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            out << exchange + QLatin1Char(' ') + (b.label.isEmpty() ? QString() : b.label.trimmed() + QLatin1Char(' '))
                       + cells.join(QLatin1Char('|'));
        }
    }
    return out;
}

QStringList penaltyLetters(db::Database &db)
{
    penalties::LetterChoice c;
    c.exchange = QStringLiteral("NSE");
    c.tradeDate = Scenario::tradeDate();
    const report::ReportTable t = penalties::penaltyLetterRows(db, c);
    // The field names come first, so a renamed or reordered column shows in the comparison even
    // when there are no letters.
    QStringList out{t.fields.join(QLatin1Char('|'))};
    // the same text from both engines: amounts to two places, dates as the letters print them
    for (const QVariantList &row : t.rows) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i) {
            // value() gives an empty name for a cell beyond the field list, which then falls
            // through to the plain text case.
            const QString field = t.fields.value(i);
            if (field == QLatin1String("SHRT_AMT") || field == QLatin1String("AMT"))
                cells << money(Decimal::fromVariant(row[i]));
            else if (field == QLatin1String("TR_DATE"))
                cells << db::Query::toDate(row[i]).toString(QStringLiteral("dd-MM-yyyy"));
            else
                cells << row[i].toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList depositMargins(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTCD, FILETYPE, MARGIN, DEPOSITMARGIN FROM {CUMARGIN} WHERE EXCHANGE = 'NSE' "
                                          "AND WDATE = ? ORDER BY CLIENTCD, FILETYPE"),
                           {Scenario::tradeDate()});
    while (q.next()) {
        const Decimal margin = q.decimal(2), deposit = q.decimal(3);
        // The shortfall stops at zero: margin 1000 with deposit 800 is short 200.00, with deposit
        // 1200 it is short 0.00.
        out << QStringLiteral("%1 %2 margin %3 deposit %4 short %5")
                   .arg(q.text(0), q.text(1), money(margin), money(deposit), money(deposit < margin ? margin - deposit : Decimal()));
    }
    return out;
}

QStringList spanMargins(db::Database &db)
{
    QStringList out;
    // No sorting is done here: the lines stand in the order clientMarginLines returns them.
    for (const span::MarginLine &l : span::clientMarginLines(db, QStringLiteral("NSE"), Scenario::tradeDate(), true))
        out << QStringLiteral("%1 %2 span %3 exposure %4 total %5").arg(l.code, l.symbol, money(l.span), money(l.exposure), money(l.total));
    return out;
}

QStringList uccFile(const QString &folder)
{
    QStringList out;
    const QDir dir(QDir(folder).filePath(QStringLiteral("ucc")));
    // Sorted by name, as the order of a directory is not fixed. A folder that does not exist gives
    // no names and so an empty list.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        // The name is written before the file is opened, so a file that cannot be read still
        // shows, with no lines under it.
        out << QStringLiteral("file ") + name;
        QFile f(dir.filePath(name));
        // Latin-1 turns each byte into one character, so no byte is lost in decoding. Splitting at
        // LF or CRLF and skipping empty parts means that line endings and blank lines do not count
        // in the comparison.
        if (f.open(QIODevice::ReadOnly))
            out << QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\\r?\\n")), Qt::SkipEmptyParts);
    }
    return out;
}

QStringList noteLines(db::Database &db)
{
    QStringList out;
    for (const QString &exchange : Scenario::exchanges()) {
        const QDate day = Scenario::tradeDate();
        const contractnotes::NoteFirm firm = contractnotes::LoadNoteFirm(db, exchange, day);
        const auto layout = contractnotes::LayoutFor(exchange, false);
        contractnotes::DayNotesQuery q;
        q.exchange = exchange;
        q.date = day;
        for (const contractnotes::ClientNote &note : contractnotes::LoadDayNotes(db, q)) {
            // Fresh for each note, so that no figure is carried over from the note before.
            contractnotes::NoteFigures f;
            // Called for the figures it writes into f; the page it returns is not used.
            contractnotes::ContractNotePage(*layout, firm, note, contractnotes::PageOptions{}, &f);
            // The arg() calls fill the lowest places still open, so their order matters: three
            // texts, the trade count as %4, then the four amounts. A note without a net amount
            // shows "-", which keeps it apart from one of 0.00.
            out << QStringLiteral("%1 %2 %3 trades %4 buy %5 sell %6 net %7 due %8")
                       .arg(exchange, note.code, note.contNo)
                       .arg(note.trades.size())
                       .arg(money(f.buyValue), money(f.sellValue), money(f.runningNet),
                            f.netAmount ? money(*f.netAmount) : QStringLiteral("-"));
        }
    }
    return out;
}

QStringList clientLedgers(db::Database &db, const Scenario &scenario)
{
    QStringList out;
    // Each client gets a line, in the scenario's order, even with no ledger lines in the period.
    for (const QString &client : scenario.clients()) {
        accounts::ClientLedgerArgs a;
        a.code = client;
        a.from = QDate(2025, 4, 1);
        a.to = Scenario::postingDate();
        const accounts::ClientLedger l = accounts::clientLedger(db, a);
        out << QStringLiteral("%1 opening %2 lines %3 Dr %4 Cr %5 closing %6")
                   .arg(client, money(l.opening))
                   .arg(l.lines.size())
                   .arg(money(l.totalDebit), money(l.totalCredit), money(l.closing));
    }
    return out;
}

// Reads one client's ledger by two routes, the ledger call and the statement's table, over the
// same dates. Both go through the same line format, so the two lists can be compared directly.
LedgerViews ledgerViews(db::Database &db, const QString &client)
{
    accounts::ClientLedgerArgs a;
    a.code = client;
    a.from = QDate(2025, 4, 1);
    a.to = Scenario::postingDate();
    const auto line = [](const QDate &date, const QString &bill, const Decimal &debit, const Decimal &credit, const Decimal &balance) {
        return QStringLiteral("%1 %2 %3 %4 %5").arg(DateText::format(date), bill, money(debit), money(credit), money(balance));
    };
    LedgerViews v;
    for (const accounts::ClientLedgerLine &l : accounts::clientLedger(db, a).lines)
        v.window << line(l.date, l.billNo, l.debit, l.credit, l.balance);
    const auto report = accounts::ledgerStatement(db, a, kScenarioCompany);
    const report::ReportTable &rows = report->table();
    // Columns are found by name, so their order in the statement does not matter. The names are
    // spelled as the table has them, with BALANCE alone in capitals.
    const int date = rows.indexOf(QStringLiteral("wdate")), narr = rows.indexOf(QStringLiteral("narr")),
              bill = rows.indexOf(QStringLiteral("billno")), debit = rows.indexOf(QStringLiteral("debit")),
              credit = rows.indexOf(QStringLiteral("credit")), balance = rows.indexOf(QStringLiteral("BALANCE"));
    // The statement carries the opening balance as a row of its own, while the ledger call keeps
    // it outside its lines. Without this skip the exported list would have an extra line.
    for (const QVariantList &r : rows.rows)
        if (r.value(narr).toString() != QLatin1String("***Opening Balance"))
            v.exported << line(r.value(date).toDate(), r.value(bill).toString(), Decimal::fromVariant(r.value(debit)),
                               Decimal::fromVariant(r.value(credit)), Decimal::fromVariant(r.value(balance)));
    return v;
}

QStringList accountsTrial(db::Database &db)
{
    accounts::TrialArgs a;
    a.asOnDate = Scenario::postingDate();
    QStringList out;
    for (const accounts::TrialGridRow &row : accounts::trialGridRows(db, a, kScenarioCompany)) {
        if (row.kind == accounts::TrialGridRow::Blank)
            continue;
        QStringList cells = row.cells;
        // Here the empty cells at the front go and those at the end stay, so the text does not
        // tell which column a row began in: "", "", "Cash", "10" becomes "Cash|10".
        while (!cells.isEmpty() && cells.first().isEmpty())
            cells.removeFirst();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace kovra::e2e
