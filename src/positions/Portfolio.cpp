/*
 * Validates the report's choices, builds the exposure report from one grouped query, and mails it
 * client by client as text files. The mail run calls portfolioReport again for each recipient with
 * the client range narrowed to that one code, so a mailed file follows the same rules as the full
 * report. Queries are put together in Sql objects whose text and bind values grow side by side, so
 * pieces must be added in the order their placeholders stand in the statement.
 */
#include "positions/Portfolio.h"

#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "mail/MailRun.h"
#include "positions/PositionCommon.h"

#include <QDir>
#include <QFile>

namespace kovra::positions {

// Throws at the first choice that fails. The dates are tested before the price lookup, because
// duplicatePrice reports nothing for an invalid date and would let it through.
void checkPortfolio(db::Database &db, const PortfolioArgs &a)
{
    if (!a.onDate.isValid())
        throw Refusal(QStringLiteral("Date is Missing! "), QStringLiteral("Text1"), QString(), Messages::Icon::None);
    if (!a.closeDate.isValid())
        throw Refusal(QStringLiteral("Clos. Price Date is Missing!"), QStringLiteral("Text3"));
    // A start without an end is refused here as well, since an empty code sorts before any other.
    if (!a.clientFrom.isEmpty() && a.clientTo < a.clientFrom)
        throw Refusal(QStringLiteral("Client range is given backwards"), QStringLiteral("Text4"));
    // The report joins trades to prices, so a second price row would match each trade again: an
    // equal price would double the quantities, a different one would split the position into two
    // lines.
    if (duplicatePrice(db, a.closeDate, QStringLiteral("All")))
        throw Refusal(QStringLiteral("Double Closing Rates Exist for This Date!"), QStringLiteral("Text3"));
}

namespace {

// The clients the choices select, as conditions on the client row p (and the trade t).
Sql clientConditions(const PortfolioArgs &a, bool branchDefaultsToHo)
{
    Sql s;
    // With the flag set, a client without a branch counts as 'HO'. Without it, such a client
    // matches no chosen branch, as NULL equals nothing in SQL.
    if (!a.branch.isEmpty())
        s.add(branchDefaultsToHo ? QStringLiteral(" AND COALESCE(p.BRANCHIND, 'HO') = ?") : QStringLiteral(" AND p.BRANCHIND = ?"),
              {a.branch});
    if (!a.group.isEmpty())
        s.add(QStringLiteral(" AND p.GROUPCLIENT = ?"), {a.group});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    // The scope's condition fills the binds through its argument, so it must run in a statement of
    // its own before they are added.
    QVariantList binds;
    const QString scope = a.scope.condition(QStringLiteral("p"), binds);
    s.add(scope, binds);
    return s;
}

} // namespace

std::shared_ptr<report::Report> portfolioReport(db::Database &db, const PortfolioArgs &a, const QString &company)
{
    checkPortfolio(db, a);
    const QString d = db.dialect().dateParam();
    // By original code, the name column repeats the code expression, so trades booked under
    // several client codes fall into one group instead of being split by client name.
    const QString code = a.originalCode ? QStringLiteral("t.ORGCLIENTID") : QStringLiteral("t.CLIENTCODE");
    const QString name = a.originalCode ? QStringLiteral("t.ORGCLIENTID") : QStringLiteral("p.PAR_NAME");
    // The left joins keep trades that have no client or price row. Null option types and strikes
    // are levelled on both sides, since otherwise a contract without them would never find its
    // price. The date placeholder stands three times, for price date, expiry and trade date, hence
    // the binds close, close, on. Exposure example: 50 units at a price of 120 with strike 1000
    // and multiplier 1 give 50 * 1120 = 56000.
    Sql s(QStringLiteral("SELECT %1, %2, t.SYMBOL, t.INSTRUMENT_TYPE, t.OPTIONTYPE, COALESCE(t.STRIKEPRICE, 0), t.EXPIRYDATE, "
                         "t.EXCHANGE, SUM(t.UNIT), SUM(t.TRN_QTY), r.CLOSPRICE, "
                         "SUM(t.TRN_QTY * (r.CLOSPRICE + COALESCE(t.STRIKEPRICE, 0)) * t.MULTIPLIER) "
                         "FROM {CUTRNMAST} t LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                         "LEFT JOIN {CUDAILYPRICE} r ON r.CONTNAME = t.SECURITYNAME AND r.EXCHANGE = t.EXCHANGE "
                         "AND COALESCE(r.OPTIONTYPE, ' ') = COALESCE(t.OPTIONTYPE, ' ') "
                         "AND COALESCE(r.STRIKEPRICE, 0) = COALESCE(t.STRIKEPRICE, 0) AND r.WDATE = %3 "
                         "WHERE COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') AND t.EXPIRYDATE >= %3 AND t.TRADE_DATE <= %3")
              .arg(code, name, d),
          {a.closeDate, a.closeDate, a.onDate});
    if (a.exchange != QLatin1String("All")) {
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
        // The clearing member is left out only when a single exchange is chosen; with "All" its
        // trades stay in.
        const QString cm = GetClearingMemberId(db, a.exchange);
        if (!a.showExchange && !cm.isEmpty())
            s.add(QStringLiteral(" AND t.CLIENTCODE <> ?"), {cm});
    }
    s.add(clientConditions(a, false));
    // Goes on after the last WHERE condition. The closing price is selected without an aggregate,
    // so it has to be a grouping column too.
    s.add(QStringLiteral(" GROUP BY %1, %2, t.SYMBOL, t.INSTRUMENT_TYPE, t.OPTIONTYPE, COALESCE(t.STRIKEPRICE, 0), t.EXPIRYDATE, "
                         "t.EXCHANGE, r.CLOSPRICE HAVING SUM(t.TRN_QTY) <> 0 "
                         "ORDER BY %1, %2, t.SYMBOL, t.EXPIRYDATE, t.EXCHANGE, t.INSTRUMENT_TYPE, t.OPTIONTYPE, "
                         "COALESCE(t.STRIKEPRICE, 0)")
              .arg(code, name));

    report::ReportTable table;
    table.fields = {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                    QStringLiteral("EXCHANGE"), QStringLiteral("Qty"), QStringLiteral("QTY1"), QStringLiteral("CLOSE_RATE"),
                    QStringLiteral("EXPO")};
    auto q = db.query(s.text, s.binds);
    while (q.next()) {
        QString symbol = q.text(2) + QLatin1Char(' ');
        // An option's type and strike follow the symbol in brackets, as in "ABC (CE-1000)".
        if (q.text(3).startsWith(QLatin1String("OPT")) && !q.text(4).isEmpty())
            symbol += QStringLiteral("(%1-%2)").arg(q.text(4), q.decimal(5).toString());
        // Only a null price counts as missing; a stored price of zero still gets its exposure,
        // worked out from the strike.
        const bool priced = !q.isNull(10);
        table.rows << QVariantList{q.text(0), q.text(1), symbol, q.date(6), q.text(7), QVariant::fromValue(q.decimal(8)),
                                   QVariant::fromValue(q.decimal(9)), QVariant::fromValue(priced ? q.decimal(10) : Decimal()),
                                   priced ? QVariant::fromValue(q.decimal(11)) : QVariant()};
    }

    report::ReportLayout l;
    l.name = QStringLiteral("portfolio");
    l.title = QStringLiteral("Exposure & Portfolio Report");
    l.setText(QStringLiteral("Company"), company);
    l.setText(QStringLiteral("Exchange"), QStringLiteral("Exchange:-  ") + a.exchange);
    l.setText(QStringLiteral("Date"), QStringLiteral("As On: %1  Closing Rate Date: %2")
                                          .arg(DateText::format(a.onDate), DateText::format(a.closeDate)));
    l.setPaper(report::Paper10x14, report::Orientation::Portrait);
    l.linesPerPage = 60;
    l.columns << report::textColumn("SYMBOL", "Symbol", 22) << report::textColumn("EXPIRYDATE", "Expiry", 10, QStringLiteral("dd-MM-yyyy"))
              << report::textColumn("EXCHANGE", "Exch", 6) << report::textColumn("Qty", "Lots", 10, QString(), report::Align::Right)
              << report::textColumn("QTY1", "Quantity", 12, QString(), report::Align::Right)
              << report::textColumn("CLOSE_RATE", "Close Rate", 12, QStringLiteral("0.0000"), report::Align::Right)
              << report::textColumn("EXPO", "Exposure", 16, QStringLiteral("0.00"), report::Align::Right, true);
    // Grouping relies on the query's order by code, which keeps a client's lines together.
    report::ReportGroup g;
    g.field = QStringLiteral("CODE");
    g.header = QStringLiteral("Client : {value}");
    g.footer = QStringLiteral("Total {value}");
    l.groups << g;
    // the client's name beside the code in the group heading
    for (QVariantList &row : table.rows)
        if (!a.originalCode && !row[1].toString().isEmpty())
            row[0] = QString(row[0].toString() + QStringLiteral("  ") + row[1].toString());
    // Built last, so that the report gets the rows with the finished headings.
    return std::make_shared<report::Report>(l, table);
}

QString portfolioFileName(const QString &client)
{
    return QStringLiteral("Portfolio_") + checkedPathPart(client, QStringLiteral("client code")) + QStringLiteral(".txt");
}

QList<PortfolioRecipient> portfolioRecipients(db::Database &db, const PortfolioArgs &a)
{
    const QString d = db.dialect().dateParam();
    // The subquery nets quantities per client and contract, so +100 in one contract and -100 in
    // another still make a recipient. Testing with IN lists a client once, however many contracts
    // are open. Expiry is measured against the report date here but against the closing-price date
    // in portfolioReport, so a listed client can still turn out to have an empty report.
    Sql s(QStringLiteral("SELECT p.PAR_CODE, p.PAR_NAME, p.EMAILNO FROM {CUPARTYMST} p WHERE p.PAR_CODE IN ("
                         "SELECT t.CLIENTCODE FROM {CUTRNMAST} t WHERE COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
                         "AND t.TRADE_DATE <= %1 AND t.EXPIRYDATE >= %1")
              .arg(d),
          {a.onDate, a.onDate});
    if (a.exchange != QLatin1String("All"))
        s.add(QStringLiteral(" AND t.EXCHANGE = ?"), {a.exchange});
    if (!a.clientFrom.isEmpty())
        s.add(QStringLiteral(" AND t.CLIENTCODE >= ? AND t.CLIENTCODE <= ?"), {a.clientFrom, a.clientTo});
    // The bracket closes the subquery; conditions added after it apply to the client row p alone.
    s.add(QStringLiteral(" GROUP BY t.CLIENTCODE, t.SECURITYNAME HAVING SUM(t.TRN_QTY) <> 0)"));
    // The range was applied inside the subquery, and the outer statement has no trade alias t.
    // Clearing the start is enough, as clientConditions tests only that.
    PortfolioArgs noRange = a;
    noRange.clientFrom.clear();
    s.add(clientConditions(noRange, true));
    s.add(QStringLiteral(" ORDER BY p.PAR_CODE"));
    QList<PortfolioRecipient> out;
    auto q = db.query(s.text, s.binds);
    while (q.next())
        out << PortfolioRecipient{q.text(0), q.text(1), q.text(2)};
    return out;
}

// Clients without positions do not spoil the success line: 5 sent and 2 without rows still begin
// with "Report Emailed Successfully". A failure or a missing address replaces that line at the
// end.
QString PortfolioMailResult::message() const
{
    QStringList lines{QStringLiteral("Report Emailed Successfully"), QStringLiteral("%1 mailed").arg(sent)};
    if (noRows)
        lines << QStringLiteral("%1 without positions, not mailed").arg(noRows);
    if (noAddress)
        lines << QStringLiteral("%1 without an e-mail address").arg(noAddress);
    if (failed)
        lines << QStringLiteral("%1 not sent").arg(failed);
    lines += problems;
    if (failed || noAddress)
        lines[0] = QStringLiteral("Portfolio mail run finished with problems");
    return lines.join(QLatin1Char('\n'));
}

PortfolioMailResult mailPortfolios(db::Database &db, const PortfolioArgs &a, const QString &company, const QString &folder,
                                   const QList<PortfolioRecipient> &recipients, const PortfolioSender &send, const QString &user)
{
    // Refuses bad choices before the run starts, rather than at the first client.
    checkPortfolio(db, a);
    mail::ClientMailRun run(db, {QStringLiteral("Portfolio"), a.exchange, a.onDate, QDate(), user}, send);
    MailMessage m;
    m.subject = QStringLiteral("Portfolio Report");
    // The callback hands the file's path back through its argument, and returns false when the
    // client has nothing to send, before any file is written.
    for (const PortfolioRecipient &c : recipients)
        run.mail(c.code, c.email, m, [&](QString &file) {
            PortfolioArgs one = a;
            one.clientFrom = one.clientTo = c.code;
            const auto report = portfolioReport(db, one, company);
            if (report->isEmpty())
                return false;
            file = documentPath(folder, {}, portfolioFileName(c.code));
            report->writeText(file);
            return true;
        });
    const mail::ClientMailCounts &t = run.counts();
    // The values are matched to the result's fields by position; swapping two of these counts
    // would still compile and misreport the run.
    return {t.sent, t.failed, t.noAddress, t.nothing, t.problems};
}

} // namespace kovra::positions
