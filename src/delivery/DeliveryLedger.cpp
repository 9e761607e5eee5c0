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
    l.sql = QStringLiteral("SELECT s.SYMBOL, s.WDATE, s.CLIENTCODE, 'DLEV:' || COALESCE(p.PAR_NAME, s.CLIENTCODE) AS NARR, "
                           "COALESCE(s.DEBIT, 0) AS DEBIT, COALESCE(s.CREDIT, 0) AS CREDIT, COALESCE(s.RECVD, 0) AS RECVD, "
                           "COALESCE(s.DELVRD, 0) AS DELVRD FROM {CUSTOCKTRN} s LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = s.CLIENTCODE "
                           "WHERE s.TRXTYPE IN ('Delv', 'DELV') AND s.EXCHANGE = ? AND s.WDATE >= ? AND s.WDATE <= ?");
    l.binds = {exchange, from, to};
    if (!symbol.trimmed().isEmpty()) {
        l.sql += QStringLiteral(" AND s.SYMBOL = ?");
        l.binds << symbol.trimmed().toUpper();
    }
    l.sql += QStringLiteral(" ORDER BY s.SYMBOL, s.CLIENTCODE, s.WDATE, s.CONTROLNO");
    return l;
}

} // namespace kovra::delivery
