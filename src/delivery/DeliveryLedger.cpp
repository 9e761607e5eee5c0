/*
 * Builds the layout of the delivery ledger and picks the printer for it. The dates are checked
 * first, then the headings, columns and symbol group are set, and last the SQL text and its bind
 * values grow side by side. Only the company name is queried here; the ledger's own rows are left
 * to whoever runs the layout's statement. The column field names must match the aliases of that
 * SELECT.
 */
#include "delivery/DeliveryLedger.h"

#include "core/DateText.h"
#include "common/Checks.h"
#include "core/Refusal.h"

namespace kovra::delivery {

report::ReportLayout deliveryLedgerReport(db::Database &db, const QString &exchange, const QString &fromText, const QString &toText,
                                          const QString &symbol)
{
    const QDate from = enteredDate(fromText, QStringLiteral("Text1"));
    const QDate to = enteredDate(toText, QStringLiteral("Text2"));

    report::ReportLayout l;
    l.name = QStringLiteral("DelvLedgerRP");
    l.title = QStringLiteral("Delivery Ledger");
    // Tenths of a millimetre: 3500 by 2400 is the sheet of 350 mm by 240 mm.
    l.setUserPaper(3500, 2400);
    l.linesPerPage = 60;
    l.setText(QStringLiteral("company"), db.scalar(QStringLiteral("SELECT COMPANY FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString());
    l.setText(QStringLiteral("exchange"), exchange);
    l.setText(QStringLiteral("period"), QStringLiteral("From : ") + DateText::format(from) + QStringLiteral(" To : ") + DateText::format(to));
    const auto money = [](const char *field, const char *caption) {
        return report::textColumn(field, caption, 14, QStringLiteral("0.00"), report::Align::Right, true);
    };
    const auto quantity = [](const char *field, const char *caption) {
        return report::textColumn(field, caption, 10, QStringLiteral("0"), report::Align::Right, true);
    };
    l.columns = {report::textColumn("WDATE", "Date", 10, QStringLiteral("dd-MM-yyyy")), report::textColumn("CLIENTCODE", "Client", 10),
                 report::textColumn("NARR", "Narration", 30), money("DEBIT", "Debit"), money("CREDIT", "Credit"),
                 quantity("RECVD", "Recvd"), quantity("DELVRD", "Delvrd")};
    l.groups = {report::ReportGroup{QStringLiteral("SYMBOL"), QStringLiteral("Symbol : {value}"), QStringLiteral("Total {value}"), QString()}};
    // The left join keeps the rows of a client without a party record, whose narration then shows
    // the client code in place of the name. Empty amounts and quantities read as 0.
    l.sql = QStringLiteral("SELECT s.SYMBOL, s.WDATE, s.CLIENTCODE, 'DLEV:' || COALESCE(p.PAR_NAME, s.CLIENTCODE) AS NARR, "
                           "COALESCE(s.DEBIT, 0) AS DEBIT, COALESCE(s.CREDIT, 0) AS CREDIT, COALESCE(s.RECVD, 0) AS RECVD, "
                           "COALESCE(s.DELVRD, 0) AS DELVRD FROM {CUSTOCKTRN} s LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = s.CLIENTCODE "
                           "WHERE s.TRXTYPE IN ('Delv', 'DELV') AND s.EXCHANGE = ? AND s.WDATE >= ? AND s.WDATE <= ?");
    // Binds follow the order of the question marks, so the optional symbol must be added last in
    // both the text and the list.
    l.binds = {exchange, from, to};
    if (!symbol.trimmed().isEmpty()) {
        l.sql += QStringLiteral(" AND s.SYMBOL = ?");
        l.binds << symbol.trimmed().toUpper();
    }
    // SYMBOL leads the order so that the rows of one symbol stay together for the group and its
    // total.
    l.sql += QStringLiteral(" ORDER BY s.SYMBOL, s.CLIENTCODE, s.WDATE, s.CONTROLNO");
    return l;
}

QString deliveryLedgerPrinter(const QStringList &installedPrinters)
{
    static const QStringList wide{QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0"), QStringLiteral("Epson LQ-2070 ESC/P 2"),
                                  QStringLiteral("Hewlett-Packard HP-GL/2 Plotter"), QStringLiteral("Epson LQ-1070 ESC/P 2")};
    // Walks from the end, so the first match is the last one installed: of A, B and C with A and B
    // wide, B is taken. The order within the wide list plays no part, and a name must match
    // exactly, case included.
    for (auto it = installedPrinters.crbegin(); it != installedPrinters.crend(); ++it)
        if (wide.contains(*it))
            return *it;
    return QString();
}

} // namespace kovra::delivery
