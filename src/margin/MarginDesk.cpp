/*
 * Answers the questions the margin desk asks before it works on a day: which table and exchange,
 * which other databases of the firm are there, which file name, and which settlement, rate or
 * price date applies. The links start in readSegmentLinks, which turns the rows of DBMAST into a
 * SegmentLinks; linkAnswers and settlementsBefore then take one link of it and use its name as a
 * schema name. Lookups that find nothing mostly answer with a fallback or an empty value instead
 * of an error.
 */
#include "margin/MarginDesk.h"

#include "common/ActivityLog.h"

#include "common/LinkedDatabase.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kovra::margin {

// Only interestFutures decides; the exchange and the file type have no say in the table.
QString MarginScope::table() const
{
    return interestFutures ? QStringLiteral("CUMARGIN_INTFUT") : QStringLiteral("CUMARGIN");
}

QStringList marginEditExchanges() { return {QStringLiteral("NSE"), QStringLiteral("USE"), QStringLiteral("BSE")}; }

// The match is exact and case-sensitive, so "COM" and "bse" both open on NSE.
QString openingExchange(const QString &mainExchange)
{
    // The window's own list has BSE: a BSE session opens on BSE.
    return marginEditExchanges().contains(mainExchange) ? mainExchange : QStringLiteral("NSE");
}

// This order is also the order in which readSegmentLinks reads the links and adds its notes. A key
// added here needs a branch in of() and in set() too: without them the one gives an empty link and
// the other drops the value silently.
const QStringList &SegmentLinks::keys()
{
    static const QStringList k = {QStringLiteral("NSE"), QStringLiteral("COM"), QStringLiteral("BSE"), QStringLiteral("DP"),
                                  QStringLiteral("DPC")};
    return k;
}

SegmentLink SegmentLinks::of(const QString &key) const
{
    if (key == QLatin1String("NSE"))
        return nse;
    if (key == QLatin1String("COM"))
        return com;
    if (key == QLatin1String("BSE"))
        return bse;
    if (key == QLatin1String("DP"))
        return dp;
    if (key == QLatin1String("DPC"))
        return dpc;
    return {};
}

void SegmentLinks::set(const QString &key, const SegmentLink &link)
{
    if (key == QLatin1String("NSE"))
        nse = link;
    else if (key == QLatin1String("COM"))
        com = link;
    else if (key == QLatin1String("BSE"))
        bse = link;
    else if (key == QLatin1String("DP"))
        dp = link;
    else if (key == QLatin1String("DPC"))
        dpc = link;
}

namespace {

// Any failure counts as "no", so a caller can probe a database that may not be there without a try
// of its own.
bool schemaHasTable(db::Database &db, const QString &owner, const QString &table)
{
    try {
        const auto l = db.dialect().tableExists(db.schemaOf(owner), table);
        return db.exists(l.sql, l.binds);
    } catch (const std::exception &) {
        return false; // a schema the connection cannot reach
    }
}

} // namespace

SegmentLinks readSegmentLinks(db::Database &db, QStringList *notes)
{
    SegmentLinks links;
    const QString defaultOwner = db::defaultSchemaOwner();
    // Each key is seeded with an owner and no link name. A key without a row, or with a refused
    // name, keeps this seed, and configured() is false for it.
    for (const QString &key : SegmentLinks::keys())
        links.set(key, SegmentLink{QString(), defaultOwner});
    const QString system = QStringLiteral("SYSTEM");
    // Inside a transaction the file is not attached here, so DBMAST is then found only if its
    // schema could already be reached.
    if (db.engine() == db::Engine::Sqlite && db.transactionDepth() == 0) {
        const QString file = programFile(QStringLiteral("system.db"));
        if (QFileInfo::exists(file))
            db.attachOwner(system, file);
    }
    if (!schemaHasTable(db, system, QStringLiteral("DBMAST")))
        return links;
    for (const QString &key : SegmentLinks::keys()) {
        auto q = db.query(QStringLiteral("SELECT LINKNAME, DBUSER FROM {DBMAST@SYSTEM} WHERE EXCHANGE = ? AND SEP_DB = 'Y'"), {key});
        if (!q.next())
            continue;
        const QString name = q.text(0).trimmed();
        const QString owner = q.text(1).trimmed().isEmpty() ? defaultOwner : q.text(1).trimmed().toUpper();
        // The name later goes into statement text, where a schema cannot be bound as a value, so
        // only an identifier passes. An empty name is no error and gives no note: it is stored
        // below as an unconfigured link with the owner of its row.
        if (!name.isEmpty() && !db::isIdentifier(name)) {
            if (notes)
                *notes << QStringLiteral("The %1 link \"%2\" is no plain name: its balances are left out.").arg(key, name);
            continue;
        }
        links.set(key, SegmentLink{name.toUpper(), owner});
        if (!name.isEmpty())
            attachLinkFile(db, name);
    }
    return links;
}

// configured() is asked first, so an empty link name never reaches the schema lookup.
bool linkAnswers(db::Database &db, const SegmentLink &link, const QString &table)
{
    return link.configured() && schemaHasTable(db, link.linkName, table);
}

QString marginFolder(db::Database &db, const QString &exchange, const QString &exportFolder)
{
    const QString folder = db.scalar(QStringLiteral("SELECT FOLDERS FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString().trimmed();
    return folder.isEmpty() ? exportFolder : folder;
}

// For 5 March 2024 the NSE name is X_MRG_TM_05032024_01.csv, without the member id. The BSE name
// carries no date, so it is the same every day.
QString exportFileName(const QString &exchange, const QString &folder, const QString &memberId, const QDate &date)
{
    QString name;
    if (exchange == QLatin1String("NSE"))
        name = QStringLiteral("X_MRG_TM_") + date.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral("_01.csv");
    else if (exchange == QLatin1String("BSE"))
        name = QStringLiteral("BFX_MGTM") + memberId + QStringLiteral(".M01");
    else
        name = QStringLiteral("MGTM_") + memberId + QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".M01");
    return QDir(folder).filePath(name);
}

// Without a configured link or a valid date both settlement numbers stay empty and no statement is
// run.
Settlements settlementsBefore(db::Database &db, const SegmentLink &nse, const QDate &asOn)
{
    Settlements s;
    if (!nse.configured() || !asOn.isValid())
        return s;
    // The link name and the prefix test become part of the text, while the date is bound. A period
    // that starts on asOn itself does not count: with periods from 4 and 11 March, asOn 11 March
    // finds the one from 4 March.
    auto latest = [&](const char *prefix) {
        // the latest period first; the settlement number breaks a tie
        auto q = db.query(QStringLiteral("SELECT SETTNO FROM {SETTFILE@%1} WHERE PERIODFROM < ? AND %2 "
                                         "ORDER BY PERIODFROM DESC, SETTNO DESC LIMIT 1")
                              .arg(nse.linkName, db.dialect().startsWith(QStringLiteral("SETTNO"), QString::fromLatin1(prefix))),
                          {asOn});
        return q.next() ? q.text(0) : QString();
    };
    s.nse = latest("NN");
    s.bse = latest("BR");
    return s;
}

QDate previousRateDate(db::Database &db, const QDate &date)
{
    // MAX without GROUP BY gives one row even when nothing matches, with a null in it, so the test
    // that matters is isValid() and not next().
    auto q = db.query(QStringLiteral("SELECT MAX(WDATE) FROM {RATEFILE} WHERE WDATE < ?"), {date});
    const QDate d = q.next() ? q.date(0) : QDate();
    return d.isValid() ? d : date;
}

QDate securityPriceDate(db::Database &db, const QDate &date)
{
    auto q = db.query(QStringLiteral("SELECT MAX(VALUEDATE) FROM {SECURITYVALUEPRICE} WHERE VALUEDATE <= ?"), {date});
    const QDate d = q.next() ? q.date(0) : QDate();
    return d.isValid() ? d : date;
}

// With prices dated the 1st and the 5th and one undated, the 3rd gives the price of the 1st. On a
// day before the 1st the subquery has no row for the scrip, the left join leaves latest.d null and
// the undated price is taken; future prices drop out either way.
QString pricesInForce()
{
    return QStringLiteral("SELECT p.SCRIPCD AS SCRIPCD, p.CLOSPRICE AS CLOSPRICE FROM {SECURITYVALUEPRICE} p "
                          "LEFT JOIN (SELECT SCRIPCD AS sc, MAX(VALUEDATE) AS d FROM {SECURITYVALUEPRICE} WHERE VALUEDATE <= ? "
                          "GROUP BY SCRIPCD) latest ON latest.sc = p.SCRIPCD "
                          "WHERE p.VALUEDATE = latest.d OR (p.VALUEDATE IS NULL AND latest.d IS NULL)");
}

std::optional<Decimal> parseMarginAmount(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return Decimal();
    // Grouping commas only between digits, in the Indian or the western way.
    static const QRegularExpression grouped(QStringLiteral("^[-+]?\\d{1,3}(,\\d{2,3})*(\\.\\d*)?$"));
    // The commas are checked before they are removed, since afterwards "15,0" would pass as 150.
    // "1,50,000" and "150,000" both give 150000.
    if (t.contains(QLatin1Char(','))) {
        if (!grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(QLatin1Char(','));
    }
    return Decimal::parse(t);
}

void logMarginActivity(db::Database &db, const QString &user, const QString &machine, const QString &topic,
                       const QString &description)
{
    logUserActivity(db, user, machine, topic, description);
}

} // namespace kovra::margin
