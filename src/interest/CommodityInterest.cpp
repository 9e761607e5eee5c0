/*
 * Works out daily interest on client balances over a period and lays the result out as five kinds
 * of report. commodityInterest checks the request, reads opening amounts and daily movements in
 * one query and has walkDays turn them into one entry per day for each client. The resulting run
 * holds all the figures, so coInterestLayout and coInterestTable need no database. Those two must
 * be called with the same run, kind and group, because the columns of the one name the fields of
 * the other.
 */
#include "interest/CommodityInterest.h"

#include "accounts/Balances.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <map>

namespace kovra::interest {

// A named namespace: the folder is built as one unity source.
namespace commodityinterest {

// Turns the text of a date box into a date or throws a Refusal that names the box. Blank text and
// unreadable text get different messages.
QDate dateOf(const QString &text, const char *box, const char *what)
{
    if (text.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter the %1.").arg(QLatin1String(what)), QString::fromLatin1(box));
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), QString::fromLatin1(box));
    return *d;
}

// Accepts the yearly rate with or without a percent sign: "18 %" loses the sign, then the blank
// before it, and is read as 18. Just one sign is removed. Zero is allowed, a negative rate is
// refused.
Decimal rateOf(const QString &text)
{
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    const auto rate = Decimal::parse(t.trimmed());
    if (!rate)
        throw Refusal(QStringLiteral("Int(Yr %) \"%1\" is not a number!").arg(text.trimmed()), QStringLiteral("Text3"));
    if (*rate < Decimal())
        throw Refusal(QStringLiteral("Int(Yr %) cannot be below 0!"), QStringLiteral("Text3"));
    return *rate;
}

// The client's days from `from` to `to`, its amounts by day given.
void walkDays(CoInterestClient &c, const std::map<QDate, Decimal> &moves, const CoInterestRun &run)
{
    // Movements are added before the day's interest, so an amount counts from its own day on. With
    // an opening of -1000, a rate of 18 and +400 on the second day, the balances are -1000 and
    // -600 and the interest -0.49 and -0.30.
    Decimal balance = c.opening;
    for (QDate d = run.from; d <= run.to; d = d.addDays(1)) {
        CoInterestDay day;
        day.day = d;
        const auto m = moves.find(d);
        if (m != moves.end()) {
            day.moved = true;
            day.movement = m->second;
            balance += m->second;
        }
        day.balance = balance;
        day.interest = dailyInterest(run.rate, balance);
        // Unless credit balances are included, only a balance below zero counts. The day's
        // interest is stored either way, so readers of the day have to check this flag before
        // using it.
        day.counts = run.includeCredit || balance < Decimal();
        if (day.counts) {
            // The client's interest is the sum of daily amounts already rounded, so it agrees with
            // the days listed in the detail report.
            c.interest += day.interest;
            c.counted += balance;
        }
        c.days << day;
    }
}

QVariant money(const Decimal &d) { return QVariant::fromValue(d); }

QString dayText(const QDate &d) { return DateText::format(d); }

} // namespace commodityinterest

// A yearly percentage for one day, over 365 days in leap years too. The result keeps the sign of
// the balance, so a debit gives negative interest. Ties round to the even digit: 36.5 on 125 is
// 0.125 and becomes 0.12, while on 375 it is 0.375 and becomes 0.38.
Decimal dailyInterest(const Decimal &rate, const Decimal &balance)
{
    return (rate * balance / Decimal(36500)).roundHalfEven(2);
}

// Uses the same scope condition as commodityInterest, so the groups offered are those the user can
// also report on. The condition is put straight after NOT NULL and therefore has to bring its own
// AND.
QStringList interestGroups(db::Database &db, const BranchScope &scope)
{
    QVariantList binds;
    const QString where = scope.condition(QStringLiteral("p"), binds, SubBranchBy::GroupClient);
    return db.texts(QStringLiteral("SELECT DISTINCT p.GROUPCLIENT FROM {CUPARTYMST} p WHERE p.GROUPCLIENT IS NOT NULL%1 ORDER BY 1").arg(where),
                    binds);
}

// Checks all input before the query runs, so a refusal costs no database work. A period of a
// single day is valid.
CoInterestRun commodityInterest(db::Database &db, const BranchScope &scope, const CoInterestRequest &r)
{
    using namespace commodityinterest;
    CoInterestRun run;
    run.from = dateOf(r.fromText, "Text1", "Date From");
    run.to = dateOf(r.toText, "Text2", "Date To");
    if (run.to < run.from)
        throw Refusal(QStringLiteral("Date To is before Date From."), QStringLiteral("Text2"));
    run.rate = rateOf(r.rateText);
    run.rateText = r.rateText.trimmed();
    run.includeCredit = r.includeCredit;

    // Per client the amounts before the period (one row without a day) and
    // of each day of it; a client without any still has its row.
    QVariantList binds{run.from, run.to};
    // The binds are positional: the two dates come first, for the CASE and the join, then those of
    // the scope, the group and the client, in the order their conditions are appended. A new
    // condition must add its text and its bind at the same point.
    QString where = scope.condition(QStringLiteral("p"), binds, SubBranchBy::GroupClient);
    if (!r.group.trimmed().isEmpty()) {
        where += QStringLiteral(" AND p.GROUPCLIENT = ?");
        binds << r.group.trimmed();
    }
    if (!r.client.trimmed().isEmpty()) {
        where += QStringLiteral(" AND p.PAR_CODE = ?");
        binds << r.client.trimmed().toUpper();
    }
    const QString net = accounts::netOf(QStringLiteral("b"));
    // The upper date limit stands in the join, not in WHERE, where it would drop clients that have
    // no balance rows. Rows before the period get a null day and fall into one sum per client.
    // COUNT(x.B) skips nulls, so it is 0 for a client without a matching row.
    auto q = db.query(QStringLiteral("SELECT x.G, x.C, x.D, SUM(x.NET), COUNT(x.B) FROM ("
                                     "SELECT p.GROUPCLIENT AS G, p.PAR_CODE AS C, CASE WHEN b.BDATE >= ? THEN b.BDATE END AS D, "
                                     "%1 AS NET, b.BDATE AS B "
                                     "FROM {CUPARTYMST} p LEFT JOIN {BALANCEFILE} b ON b.PARTY_CODE = p.PAR_CODE AND b.BDATE <= ? "
                                     "WHERE p.GROUPCLIENT IS NOT NULL%2) x GROUP BY x.G, x.C, x.D")
                          .arg(net, where),
                      binds);
    struct Amounts {
        Decimal opening;
        std::map<QDate, Decimal> moves;
    };
    // Keyed by group, then code, so the clients come out sorted with each group's clients next to
    // each other, as the grouped reports need them.
    std::map<std::pair<QString, QString>, Amounts> byClient;
    while (q.next()) {
        Amounts &a = byClient[{q.text(0), q.text(1)}];
        const QDate d = q.date(2);
        // No day means the sum of everything before the period, which becomes the opening balance.
        if (!d.isValid())
            a.opening += q.decimal(3);
        else if (q.integer(4) > 0)
            a.moves[d] += q.decimal(3);
    }
    for (const auto &[key, a] : byClient) {
        CoInterestClient c;
        c.group = key.first;
        c.code = key.second;
        c.opening = a.opening;
        // Called for clients without movements too; they still get an entry for each day, at their
        // opening balance.
        walkDays(c, a.moves, run);
        run.clients << c;
    }
    return run;
}

// Describes title, groups and columns for one kind of report and holds no rows. A column name
// changed here has to be changed in the field list of the same kind in coInterestTable.
report::ReportLayout coInterestLayout(const CoInterestRun &run, CoInterestLayout kind, const QString &group)
{
    using report::Align;
    using report::ReportGroup;
    using report::textColumn;
    // Group/Date/Client covers a single group, so a blank one is refused before anything is laid
    // out. The other kinds ignore the group.
    if (kind == CoInterestLayout::GroupDateClient && group.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the Group for the Group/Date/Client report."), QStringLiteral("Combo1"));
    report::ReportLayout l;
    l.name = QStringLiteral("cointerest");
    l.title = QStringLiteral("Late Payment Charges");
    l.setText(QStringLiteral("Date Range"), QStringLiteral("Date Range : %1 To %2").arg(DateText::format(run.from), DateText::format(run.to)));
    // The Group/Date/Client report has no interest column, so it shows no rate either.
    if (kind != CoInterestLayout::GroupDateClient)
        l.setText(QStringLiteral("Rate"), QStringLiteral("Int % : %1%2").arg(run.rateText, run.includeCredit ? QStringLiteral(", credit balances included") : QString()));
    const QString m = QStringLiteral("0.00");
    l.grandTotalCaption = QStringLiteral("Total");
    switch (kind) {
    case CoInterestLayout::ClientDetail:
        l.groups = {ReportGroup{QStringLiteral("GROUPCLIENT"), QStringLiteral("GROUP: {value}"), QStringLiteral("Group Total {value}"), {}},
                    ReportGroup{QStringLiteral("CODE"), QStringLiteral("Client: {value}"), QStringLiteral("Total Interest {value}"), {}}};
        l.columns = {textColumn("DT", "As On Date", 12), textColumn("BALANCE", "Balance", 16, m, Align::Right),
                     textColumn("INTEREST", "Interest", 12, m, Align::Right, true)};
        break;
    case CoInterestLayout::ClientSummary:
        l.groups = {ReportGroup{QStringLiteral("GROUPCLIENT"), QStringLiteral("GROUP: {value}"), QStringLiteral("Group Total {value}"), {}}};
        l.columns = {textColumn("CODE", "Client", 12), textColumn("INTEREST", "Interest", 12, m, Align::Right, true)};
        break;
    case CoInterestLayout::GroupDetail:
        l.groups = {ReportGroup{QStringLiteral("GROUPCLIENT"), QStringLiteral("Group: {value}"), QStringLiteral("Total {value}"), {}}};
        l.columns = {textColumn("DT", "As On Date", 12), textColumn("MOVEMENT", "Movement", 16, m, Align::Right),
                     textColumn("BALANCE", "Balance", 16, m, Align::Right),
                     textColumn("COUNTED", "Total Amount", 16, m, Align::Right, true),
                     textColumn("INTEREST", "Interest", 12, m, Align::Right, true)};
        break;
    case CoInterestLayout::GroupSummary:
        l.columns = {textColumn("GROUPCLIENT", "Group", 20), textColumn("COUNTED", "Total Amount", 16, m, Align::Right, true),
                     textColumn("INTEREST", "Interest", 12, m, Align::Right, true)};
        break;
    case CoInterestLayout::GroupDateClient:
        l.setText(QStringLiteral("Group"), QStringLiteral("Group : ") + group.trimmed());
        l.grandTotal = false;
        l.columns = {textColumn("DT", "Date", 12), textColumn("CODE", "Client", 12), textColumn("BALANCE", "Balance", 16, m, Align::Right)};
        break;
    }
    return l;
}

// Produces the rows for the layout of the same kind, with the values of each row in the order of
// t.fields.
report::ReportTable coInterestTable(const CoInterestRun &run, CoInterestLayout kind, const QString &group)
{
    using namespace commodityinterest;
    report::ReportTable t;
    switch (kind) {
    case CoInterestLayout::ClientDetail:
        t.fields = {QStringLiteral("GROUPCLIENT"), QStringLiteral("CODE"), QStringLiteral("DT"), QStringLiteral("BALANCE"), QStringLiteral("INTEREST")};
        for (const CoInterestClient &c : run.clients) {
            // The opening row has no interest value, as interest starts with the first day of the
            // period.
            t.rows << QVariantList{c.group, c.code, QStringLiteral("Opening Bal."), money(c.opening), QVariant()};
            // A day that does not count still shows its balance, but its interest cell stays
            // empty, so the visible amounts add up to the client's total.
            for (const CoInterestDay &d : c.days)
                t.rows << QVariantList{c.group, c.code, dayText(d.day), money(d.balance), d.counts ? money(d.interest) : QVariant()};
        }
        break;
    case CoInterestLayout::ClientSummary:
        t.fields = {QStringLiteral("GROUPCLIENT"), QStringLiteral("CODE"), QStringLiteral("INTEREST")};
        for (const CoInterestClient &c : run.clients)
            t.rows << QVariantList{c.group, c.code, money(c.interest)};
        break;
    case CoInterestLayout::GroupDetail:
    case CoInterestLayout::GroupSummary: {
        // A group's day is its clients' day summed: their balances, and the
        // interest each client's day earned.
        struct GroupDay {
            Decimal movement, balance, counted, interest;
        };
        struct GroupDays {
            Decimal opening;
            std::map<QDate, GroupDay> days;
        };
        // Both group reports are built from these sums; GroupDetail lists the days and
        // GroupSummary adds them up.
        std::map<QString, GroupDays> groups;
        for (const CoInterestClient &c : run.clients) {
            GroupDays &g = groups[c.group];
            g.opening += c.opening;
            for (const CoInterestDay &d : c.days) {
                GroupDay &s = g.days[d.day];
                s.movement += d.movement;
                // The balance nets all clients, while the counted amount below takes only days
                // that count. With credits left out, clients at -1000 and +400 give a group
                // balance of -600 but a counted amount of -1000.
                s.balance += d.balance;
                if (d.counts) {
                    s.counted += d.balance;
                    s.interest += d.interest;
                }
            }
        }
        if (kind == CoInterestLayout::GroupDetail) {
            t.fields = {QStringLiteral("GROUPCLIENT"), QStringLiteral("DT"), QStringLiteral("MOVEMENT"), QStringLiteral("BALANCE"),
                        QStringLiteral("COUNTED"), QStringLiteral("INTEREST")};
            for (const auto &[name, g] : groups) {
                t.rows << QVariantList{name, QStringLiteral("Opening Bal."), QVariant(), money(g.opening), QVariant(), QVariant()};
                for (const auto &[day, d] : g.days)
                    t.rows << QVariantList{name, dayText(day), money(d.movement), money(d.balance), money(d.counted), money(d.interest)};
            }
        } else {
            t.fields = {QStringLiteral("GROUPCLIENT"), QStringLiteral("COUNTED"), QStringLiteral("INTEREST")};
            for (const auto &[name, g] : groups) {
                Decimal amount, interest;
                // The amount adds up daily balances, so a debt of 1000 standing for three days
                // appears as -3000.
                for (const auto &[day, d] : g.days) {
                    amount += d.counted;
                    interest += d.interest;
                }
                t.rows << QVariantList{name, money(amount), money(interest)};
            }
        }
        break;
    }
    case CoInterestLayout::GroupDateClient: {
        t.fields = {QStringLiteral("DT"), QStringLiteral("CODE"), QStringLiteral("BALANCE")};
        Decimal opening;
        std::map<QDate, std::map<QString, Decimal>> byDay;
        for (const CoInterestClient &c : run.clients) {
            if (c.group != group.trimmed())
                continue;
            opening += c.opening;
            // Only days with movements are listed, and BALANCE holds the movement of the day, not
            // the running balance. A day whose amounts cancel out to zero is still listed.
            for (const CoInterestDay &d : c.days)
                if (d.moved)
                    byDay[d.day][c.code] = d.movement;
        }
        // One opening row for the whole group, with the group's name in the client column.
        t.rows << QVariantList{QStringLiteral("Opening Bal."), group.trimmed(), money(opening)};
        for (const auto &[day, clients] : byDay) {
            bool first = true;
            for (const auto &[code, amount] : clients) {
                // The date stands only on the first client of a day; the rows below it leave the
                // cell empty.
                t.rows << QVariantList{first ? dayText(day) : QString(), code, money(amount)};
                first = false;
            }
        }
        break;
    }
    }
    return t;
}

} // namespace kovra::interest
