#include "clients/CodeResolution.h"

#include "db/Database.h"

namespace kovra::clients {

using db::NamedSql;

QString withoutLeadingZeros(const QString &code)
{
    qsizetype i = 0;
    while (i < code.size() && code[i] == QLatin1Char('0'))
        ++i;
    return code.mid(i);
}

const QString &MappingClash::heading()
{
    static const QString text = QStringLiteral("Duplicate Entry Exist in Data!");
    return text;
}

MappingClash::MappingClash(const QString &detail)
    : db::DbError(db::DbError::Kind::TooManyRows, heading() + QLatin1Char('\n') + detail)
{}

// A row of each master named by its key columns, labelled.
QString mappingRowText(const QString &table)
{
    const auto labelled = [](std::initializer_list<std::pair<const char *, const char *>> cols) {
        QStringList parts;
        for (const auto &[label, col] : cols)
            parts << QStringLiteral("CASE WHEN %1 IS NULL THEN '' ELSE '%2 ' || %1 || ' ' END").arg(QLatin1String(col), QLatin1String(label));
        return parts.join(QStringLiteral(" || "));
    };
    if (table == QLatin1String("CUBRANCHFILE"))
        return labelled({{"type", "B.RECORDTYPE"}, {"user id", "B.BRANCHCODE"}, {"CTCL id", "B.CTCLID"}, {"prefix", "B.PREFIX"},
                         {"client", "B.CLIENTID"}, {"pro client", "B.PROCLIENT"}, {"reverse code", "B.BROKERCODE"}});
    if (table == QLatin1String("TMMASTER"))
        return labelled({{"TM id", "T.TMID"}, {"UCC", "T.UCC"}, {"client", "T.CLIENTID"}});
    if (table == QLatin1String("TM_CUST"))
        return labelled({{"CP code", "T.CPCODE"}, {"TM id", "T.TMID"}, {"client", "T.CLIENTID"}});
    return labelled({{"CP code", "T.CP_CODE"}, {"TM id", "T.TMID"}, {"UCC", "T.UCC"}, {"client", "T.CLIENTCD"}});
}

namespace {

// Position rows of the day, exchange and `rows`, each given the value that
// the rows of `table` matching it (`match`, over P and T) hold, or none; a
// member code whose rows give two values stops the mapping first.
void mapPositions(db::Database &db, const QVariantList &day, const QString &table, const QString &value, const QString &match,
                  const QString &rows)
{
    const QString of = QStringLiteral(" FROM {CUPOSITION} P JOIN {%1} T ON ").arg(table) + match
                       + QStringLiteral(" WHERE P.PDATE = ? AND P.EXCHANGE = ? AND ") + rows;
    const QVariantList binds = QVariantList{day.at(1)} + day;
    auto clash = db.query(QStringLiteral("SELECT P.TMCODE") + of + QStringLiteral(" GROUP BY P.TMCODE HAVING COUNT(DISTINCT T.%1) > 1 "
                                                                        "ORDER BY P.TMCODE LIMIT 1").arg(value),
                          binds);
    if (clash.next()) {
        const QString code = clash.text(0);
        auto named = db.query(QStringLiteral("SELECT DISTINCT ") + mappingRowText(table) + of
                                  + QStringLiteral(" AND P.TMCODE = ? ORDER BY 1"),
                              binds + QVariantList{code});
        QStringList names;
        while (named.next())
            names << QStringLiteral("(%1)").arg(named.text(0).trimmed());
        throw MappingClash(QStringLiteral("The %1 rows %2 of %3 all match the positions of member code %4.")
                               .arg(table, names.join(QStringLiteral(" and ")), day.at(1).toString(), code));
    }
    QString correlated = match;
    correlated.replace(QStringLiteral("P."), QStringLiteral("{CUPOSITION}."));
    QString own = rows;
    own.replace(QStringLiteral("P."), QString());
    db.exec(QStringLiteral("UPDATE {CUPOSITION} SET CLIENTCD = (SELECT DISTINCT T.%1 FROM {%2} T WHERE ").arg(value, table) + correlated
                + QStringLiteral(") WHERE PDATE = ? AND EXCHANGE = ? AND ") + own,
            binds);
}

} // namespace

void mapPositionClients(db::Database &db, const QDate &date, const QString &exchange)
{
    const QVariantList day{date, exchange};
    mapPositions(db, day, QStringLiteral("TM_CUST"), QStringLiteral("CLIENTID"),
                 QStringLiteral("T.CPCODE = P.TMCODE AND T.EXCHANGE = ?"),
                 QStringLiteral("P.TMCODE IN (SELECT CPCODE FROM {TM_CUST})"));
    mapPositions(db, day, QStringLiteral("TMMASTER"), QStringLiteral("CLIENTID"),
                 QStringLiteral("T.TMID = P.TMCODE AND T.EXCHANGE = ? AND T.UCC IS NULL"),
                 QStringLiteral("(P.CLIENTCD IS NULL OR P.CLIENTCD = '0')"));
}

namespace {

// The legs of the run still without a client code.
const QString kOpen = QStringLiteral(
    " W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND W.TRADE_DATE = :date AND W.EXCHANGE = :exchange "
    "AND (W.IMP_FLAG IS NULL OR (W.IMP_FLAG = 'Y' AND W.IMP_ID > :markedafter)) AND W.CLIENTCODE IS NULL ");
const QString kOwn = QStringLiteral(
    " (W.ORGCLIENTID = W.TMID OR W.ORGCLIENTID = 'OWN' OR (W.TMID = :owntm AND W.ORGCLIENTID = :owncl)) ");
// The legs of the run waiting for transfer.
const QString kRunWaiting = QStringLiteral(
    " W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND (W.IMP_FLAG IS NULL OR (W.IMP_FLAG = 'Y' AND W.IMP_ID > :markedafter)) ");

// A user-id row of the terminal master. The pro look-ups compare the user id
// without its leading zeros, the client look-ups as stored: a row of 0042
// gives its pro client to user 42 and its client to user 0042 only.
const QString kUserRow = QStringLiteral(" B.RECORDTYPE IS NULL AND B.EXCHANGE = :exchange ");
const QString kTrimmedUser = QStringLiteral(" LTRIM(B.BRANCHCODE, '0') = W.USERID ");
const QString kExactUser = QStringLiteral(" B.BRANCHCODE = W.USERID ");
const QString kPrefix = QStringLiteral(" B.PREFIX = W.ORGCLIENTID ");
const QString kNoPrefix = QStringLiteral(" B.PREFIX IS NULL ");
const QString kRowCtcl = QStringLiteral(" B.CTCLID IS NOT NULL ");
const QString kRowNoCtcl = QStringLiteral(" B.CTCLID IS NULL ");
const QString kTradeCtcl = QStringLiteral(" W.CTCLID IS NOT NULL ");
const QString kTradeNoCtcl = QStringLiteral(" W.CTCLID IS NULL ");

QString ctclMatch(int n)
{
    return QStringLiteral(" B.CTCLID IS NOT NULL AND W.CTCLID IS NOT NULL AND SUBSTR(B.CTCLID, 1, %1) = SUBSTR(W.CTCLID, 1, %1) ")
        .arg(n);
}

QString all(std::initializer_list<QString> parts)
{
    QStringList list(parts.begin(), parts.end());
    return list.join(QStringLiteral(" AND "));
}

} // namespace

LegResolver::LegResolver(db::Database &db, const LegSlice &slice, std::function<void(const QString &)> caption)
    : m_db(db), m_slice(slice), m_caption(std::move(caption))
{
    m_v.set(QStringLiteral("sx"), slice.sliceExchange)
        .set(QStringLiteral("sd"), slice.sliceDate)
        .set(QStringLiteral("date"), slice.tradeDate)
        .set(QStringLiteral("exchange"), slice.exchange)
        .set(QStringLiteral("member"), slice.memberId)
        .set(QStringLiteral("pro"), slice.proCode)
        .set(QStringLiteral("owntm"), slice.ownAliasTmid)
        .set(QStringLiteral("owncl"), slice.ownAliasClient)
        .set(QStringLiteral("markedafter"), slice.markedAfter);
}

void LegResolver::say(const QString &caption) const
{
    if (m_caption)
        m_caption(caption);
}

// Codes by short code need each short code of the exchange to stand for one client.
void LegResolver::requireUniqueShortCodes(const NamedSql &v)
{
    db::requireSingle(m_db, v,
                      QStringLiteral("SELECT F.SHORTCODE FROM {CUPARTYMST_FIXES} F WHERE F.EXCHANGE = :exchange "
                                     "AND F.SHORTCODE IS NOT NULL GROUP BY F.SHORTCODE HAVING COUNT(*) > 1"),
                      QStringLiteral("one short code of two clients"));
}

// A leg that would take its value from two rows stops the run, naming both
// rows and the leg; `alias` is the master's in `join` ("B" or "T").
void LegResolver::requireOne(const QString &table, const QString &join, const QString &legs, const QString &alias)
{
    const QString from = QStringLiteral(" FROM {IMPORTLEGS} W JOIN {%1} %2 ON ").arg(table, alias) + join;
    auto q = m_v.query(m_db, QStringLiteral("SELECT W.IMP_ID") + from + QStringLiteral(" WHERE ") + legs
                                 + QStringLiteral(" GROUP BY W.IMP_ID HAVING COUNT(*) > 1 ORDER BY W.IMP_ID LIMIT 1"));
    if (!q.next())
        return;
    NamedSql v = m_v;
    v.set(QStringLiteral("leg"), q.value(0));
    auto rows = v.query(m_db, QStringLiteral("SELECT DISTINCT ") + mappingRowText(table) + from
                                  + QStringLiteral(" WHERE W.IMP_ID = :leg ORDER BY 1"));
    QStringList names;
    while (rows.next())
        names << QStringLiteral("(%1)").arg(rows.text(0).trimmed());
    auto leg = v.query(m_db, QStringLiteral("SELECT W.USERID, W.CTCLID, W.ORGCLIENTID, W.TMID, W.CPCODE FROM {IMPORTLEGS} W "
                                            "WHERE W.IMP_ID = :leg"));
    leg.next();
    throw MappingClash(QStringLiteral("The %1 rows %2 of %3 all match one trade (user id %4, CTCL id %5, client code %6, "
                                      "TM id %7, CP code %8).")
                           .arg(table, names.join(QStringLiteral(" and ")), m_slice.exchange, leg.text(0), leg.text(1),
                                leg.text(2), leg.text(3), leg.text(4)));
}

void LegResolver::map(const QString &value, const QString &rows, const QString &legs, bool checkOnly)
{
    if (!m_open)
        return;
    // A step for which the terminal master has no row at all is skipped:
    // the leg-side tests replaced by what they ask of the row.
    QString rowsOnly = rows;
    rowsOnly.replace(kTrimmedUser, QStringLiteral(" B.BRANCHCODE IS NOT NULL "))
        .replace(kExactUser, QStringLiteral(" B.BRANCHCODE IS NOT NULL "))
        .replace(kPrefix, QStringLiteral(" B.PREFIX IS NOT NULL "))
        .replace(ctclMatch(m_ctcl), kRowCtcl);
    const bool rowsAlone = !rowsOnly.contains(QLatin1String("W."));
    if (rowsAlone && !m_v.exists(m_db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + rowsOnly))
        return;
    // A leg matches rows of its own terminal user id only: when no two
    // rows of the step share one, no leg can match two of them.
    const QString user = rows.contains(kTrimmedUser) ? QStringLiteral("LTRIM(B.BRANCHCODE, '0')")
        : rows.contains(kExactUser)                 ? QStringLiteral("B.BRANCHCODE")
                                                    : QString();
    const bool single = rowsAlone && !user.isEmpty()
        && !m_v.exists(m_db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + rowsOnly + QStringLiteral(" GROUP BY ")
                                 + user + QStringLiteral(" HAVING COUNT(*) > 1"));
    if (!single)
        requireOne(QStringLiteral("CUBRANCHFILE"), rows, legs, QStringLiteral("B"));
    if (checkOnly)
        return;
    m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = B.%1 FROM {CUBRANCHFILE} B WHERE ").arg(value) + rows
                       + QStringLiteral(" AND ") + legs);
}

void LegResolver::terminalClients(const TerminalRules &r, bool open)
{
    const bool bse = r.bse;
    m_ctcl = bse ? 13 : 12;
    m_open = open;
    const QString ctcl = ctclMatch(m_ctcl);
    auto pro = [&](const QString &rows, const QString &legs, bool checkOnly = false) {
        map(QStringLiteral("PROCLIENT"), rows, legs, checkOnly);
    };
    auto client = [&](const QString &rows, const QString &legs, bool checkOnly = false) {
        map(QStringLiteral("CLIENTID"), rows + QStringLiteral(" AND B.CLIENTID IS NOT NULL"), legs, checkOnly);
    };
    const QString ownOpen = kOpen + QStringLiteral(" AND ") + kOwn;
    // Steps 1 and 2 of the pro client's and the client's mapping outside the
    // BSE's CTCL-only step 1: by the CTCL id alone when `byCtclOnly`, else by
    // the terminal's prefix with and without the CTCL id, then (step 2) by the
    // CTCL id without the prefix.
    const auto byTerminal = [&](const auto &step, const QString &user, const QString &open, bool byCtclOnly,
                                const QString &secondStep) {
        if (!bse && byCtclOnly) {
            step(all({kUserRow, kRowCtcl, ctcl}), all({open, kTradeCtcl}));
        } else if (!byCtclOnly) {
            step(all({kUserRow, user, kPrefix, kRowCtcl, ctcl}), all({open, kTradeCtcl}));
            step(all({kUserRow, user, kPrefix, kRowNoCtcl}), open);
        }
        if (!byCtclOnly) {
            say(secondStep);
            step(all({kUserRow, user, kNoPrefix, kRowCtcl, ctcl}), all({open, kTradeCtcl}));
        }
    };

    // The pro client of the terminal for the firm's own trades.
    say(QStringLiteral("Updating Pro Client(1)"));
    if (bse && r.proByCtclOnly) {
        pro(all({kUserRow, kTrimmedUser, ctcl}), all({ownOpen, kTradeCtcl}));
        pro(all({kUserRow, QStringLiteral(" B.BRANCHCODE IS NULL "), ctcl}), all({ownOpen, kTradeCtcl}));
    }
    byTerminal(pro, kTrimmedUser, ownOpen, r.proByCtclOnly, QStringLiteral("Updating Pro Client(2)"));
    say(QStringLiteral("Updating Pro Client(3)"));
    // Outside BSE, step 5 maps the firm's own legs from these same rows.
    pro(all({kUserRow, kTrimmedUser, kRowNoCtcl, kNoPrefix}), all({ownOpen, kTradeNoCtcl}), !bse);
    const QString proAccountUnless = QStringLiteral(" NOT EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ")
        + all({kUserRow, kTrimmedUser, kRowNoCtcl, kNoPrefix, QStringLiteral(" B.PROCLIENT IS NOT NULL) ")});
    say(QStringLiteral("Updating Pro Client(4)"));
    if (bse && m_open)
        m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + ownOpen + QStringLiteral(" AND ")
                           + proAccountUnless);
    say(QStringLiteral("Updating Pro Client(5)"));
    if (bse)
        pro(all({kUserRow, kTrimmedUser}), ownOpen);
    else
        pro(all({kUserRow, kTrimmedUser, kRowNoCtcl, kNoPrefix}), ownOpen);

    // The client of the terminal, for every trade.
    say(QStringLiteral("Updating Clients (1)"));
    if (bse && r.clientByCtclOnly)
        client(all({kUserRow, kTrimmedUser, ctcl}), all({kOpen, kTradeCtcl}));
    byTerminal(client, kExactUser, kOpen, r.clientByCtclOnly, QStringLiteral("Updating Clients (2)"));
    say(QStringLiteral("Updating Clients (3)"));
    if (bse)
        client(all({kUserRow, QStringLiteral(" B.BRANCHCODE IS NULL "), kNoPrefix, ctcl}), all({kOpen, kTradeCtcl}));
    const QString terminalOnly = all({kUserRow, kExactUser, kRowNoCtcl, kNoPrefix});
    // Steps 3 (outside BSE) and 4 map legs from the rows of step 5 to the same
    // value: step 5 writes them all.
    if (!bse)
        client(terminalOnly, all({kOpen, kTradeNoCtcl}), true);
    say(QStringLiteral("Updating Clients (4)"));
    client(terminalOnly, all({kOpen, QStringLiteral(" (W.CTCLID IS NULL OR COALESCE(LTRIM(W.CTCLID, '0'), '') = '') ")}), true);
    say(QStringLiteral("Updating Clients (5)"));
    client(terminalOnly, kOpen);

    // Client-code prefixes.
    say(QStringLiteral("Updating Clients(Prefix)"));
    const QString prefixRows = QStringLiteral(" B.RECORDTYPE = 'P' AND B.EXCHANGE = :exchange AND B.CLIENTID IS NOT NULL "
                                              "AND B.BRANCHCODE IS NOT NULL "
                                              "AND SUBSTR(W.ORGCLIENTID, 1, LENGTH(B.BRANCHCODE)) = B.BRANCHCODE ");
    // A join on a prefix of the client code cannot use an index: it runs only
    // when the exchange has prefix rows at all.
    if (m_open && m_v.exists(m_db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE B.RECORDTYPE = 'P' AND B.EXCHANGE = :exchange "
                                                  "AND B.CLIENTID IS NOT NULL AND B.BRANCHCODE IS NOT NULL")))
        map(QStringLiteral("CLIENTID"), prefixRows, kOpen);

    // The client master, for trades of terminals without a client.
    const QString noTerminalClient = QStringLiteral(" NOT EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ")
        + all({kUserRow, kExactUser, QStringLiteral(" B.CLIENTID IS NOT NULL) ")});
    if (!r.shortNameBasis) {
        if (m_open)
            m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = P.PAR_CODE FROM {CUPARTYMST} P "
                                          "WHERE P.PAR_CODE = W.ORGCLIENTID AND ")
                               + kOpen + QStringLiteral(" AND ") + noTerminalClient);
    } else {
        requireUniqueShortCodes(m_v);
        m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = F.PARTY_CD FROM {CUPARTYMST_FIXES} F "
                                      "WHERE F.EXCHANGE = :exchange AND F.SHORTCODE = W.ORGCLIENTID AND ")
                           + kOpen + QStringLiteral(" AND ") + noTerminalClient);
    }

    // The pro account for the firm's own trades still without a code.
    if (!bse && m_open)
        m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + ownOpen + QStringLiteral(" AND ")
                           + proAccountUnless);
}

void LegResolver::terminalOfCtcl(bool bse)
{
    const QString rows = all({kUserRow, ctclMatch(bse ? 13 : 12)});
    requireOne(QStringLiteral("CUBRANCHFILE"), rows, kRunWaiting, QStringLiteral("B"));
    m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET USERID = B.BRANCHCODE FROM {CUBRANCHFILE} B WHERE ") + rows
                       + QStringLiteral(" AND ") + kRunWaiting);
}

void LegResolver::mcxTerminalClients(bool shortNameBasis, bool speedy, const QString &extraOwnTm, const QString &extraOwnClient,
                                     McxProAccount proAccount)
{
    NamedSql &v = m_v;
    v.set(QStringLiteral("xtm"), extraOwnTm).set(QStringLiteral("xcl"), extraOwnClient);
    const QString waiting = kRunWaiting;
    const QString open = waiting + QStringLiteral(" AND W.TRADE_DATE = :date AND W.EXCHANGE = :exchange AND W.CLIENTCODE IS NULL ");
    const QString mapping = QStringLiteral(" B.RECORDTYPE IS NULL AND B.EXCHANGE = :exchange ");
    const QString ctcl = QStringLiteral(" B.CTCLID IS NOT NULL AND SUBSTR(B.CTCLID, 1, 12) = SUBSTR(W.CTCLID, 1, 12) ");
    const QString ownAccount = (extraOwnTm.isEmpty() || extraOwnClient.isEmpty())
        ? QStringLiteral(" W.ORGCLIENTID = W.TMID ")
        : QStringLiteral(" (W.ORGCLIENTID = W.TMID OR (W.TMID = :xtm AND W.ORGCLIENTID = :xcl)) ");
    auto mapFrom = [&](const QString &value, const QString &rows, const QString &legs) {
        requireOne(QStringLiteral("CUBRANCHFILE"), rows, legs, QStringLiteral("B"));
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = B.%1 FROM {CUBRANCHFILE} B WHERE ").arg(value) + rows
                         + QStringLiteral(" AND ") + legs);
    };

    say(QStringLiteral("Updating Clients (1)"));
    mapFrom(QStringLiteral("CLIENTID"), mapping + QStringLiteral(" AND B.BRANCHCODE = W.USERID AND B.CLIENTID IS NOT NULL AND ") + ctcl,
            open + QStringLiteral(" AND W.CTCLID IS NOT NULL"));
    say(QStringLiteral("Updating Clients (2)"));
    mapFrom(QStringLiteral("CLIENTID"), mapping + QStringLiteral(" AND B.BRANCHCODE = W.USERID AND B.CTCLID IS NULL AND B.CLIENTID IS NOT NULL"),
            waiting + QStringLiteral(" AND W.EXCHANGE = :exchange AND W.CLIENTCODE IS NULL AND W.CTCLID IS NULL"));

    // Users without a terminal client: the client master, by code or short code.
    const QString noTerminalClient = QStringLiteral(" NOT EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + mapping
        + QStringLiteral(" AND B.BRANCHCODE = W.USERID AND B.CLIENTID IS NOT NULL) ");
    if (!shortNameBasis) {
        say(QStringLiteral("Updating Clients (3)"));
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT P.PAR_CODE FROM {CUPARTYMST} P "
                                    "WHERE P.PAR_CODE = W.ORGCLIENTID) WHERE ")
                         + waiting + QStringLiteral(" AND W.EXCHANGE = :exchange AND ") + noTerminalClient);
    } else {
        say(QStringLiteral("Updating Clients (3-1)"));
        requireUniqueShortCodes(v);
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT F.PARTY_CD FROM {CUPARTYMST_FIXES} F "
                                    "WHERE F.EXCHANGE = :exchange AND F.SHORTCODE = W.ORGCLIENTID) WHERE ")
                         + waiting + QStringLiteral(" AND W.EXCHANGE = :exchange AND ") + noTerminalClient
                         + (speedy ? QStringLiteral(" AND W.CLIENTCODE IS NULL") : QString()));
    }

    // The firm's own trades: the pro client of the terminal, else the pro account.
    say(QStringLiteral("Updating Pro Client (1)"));
    mapFrom(QStringLiteral("PROCLIENT"), mapping + QStringLiteral(" AND LTRIM(B.BRANCHCODE, '0') = W.USERID AND ") + ctcl,
            open + QStringLiteral(" AND W.CTCLID IS NOT NULL AND (W.ORGCLIENTID = W.TMID OR W.ORGCLIENTID = 'OWN')"));
    const QString hasMapping = QStringLiteral(" EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + mapping
        + QStringLiteral(" AND B.BRANCHCODE = W.USERID) ");
    const QString proOfMapping = QStringLiteral("(SELECT B.PROCLIENT FROM {CUBRANCHFILE} B WHERE ") + mapping
        + QStringLiteral(" AND B.BRANCHCODE = W.USERID AND B.CTCLID IS NULL)");
    const QString ownWaiting = waiting + QStringLiteral(" AND W.EXCHANGE = :exchange AND W.CLIENTCODE IS NULL AND ") + ownAccount;
    for (int pass = 2; pass <= 3; ++pass) {
        say(QStringLiteral("Updating Pro Client (%1) ").arg(pass));
        const QString legs = ownWaiting + (pass == 2 ? QStringLiteral(" AND W.CTCLID IS NULL") : QString());
        requireOne(QStringLiteral("CUBRANCHFILE"), mapping + QStringLiteral(" AND B.BRANCHCODE = W.USERID AND B.CTCLID IS NULL"), legs,
                   QStringLiteral("B"));
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = ") + proOfMapping + QStringLiteral(" WHERE ") + legs
                         + QStringLiteral(" AND ") + hasMapping);
    }
    say(QStringLiteral("Updating Pro Client (4)"));
    if (proAccount == McxProAccount::NoMappingRows) {
        if (!v.exists(m_db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + mapping))
            v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + ownWaiting);
        return;
    }
    v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + ownWaiting + QStringLiteral(" AND NOT ")
                     + hasMapping);
}

void LegResolver::terminalTextClients(bool shortNameBasis, bool byPrefix)
{
    NamedSql &v = m_v;
    const QString waiting = kRunWaiting + QStringLiteral(" AND W.EXCHANGE = :exchange ");
    const QString userRow = QStringLiteral(" B.RECORDTYPE IS NULL AND B.EXCHANGE = :exchange AND B.BRANCHCODE = W.USERID ");
    const QString ofPrefix = QStringLiteral(" AND B.PREFIX = W.ORGCLIENTID ");
    const QString noPrefix = byPrefix ? QStringLiteral(" AND B.PREFIX IS NULL ") : QString();
    auto mapFrom = [&](const QString &value, const QString &rows, const QString &legs) {
        requireOne(QStringLiteral("CUBRANCHFILE"), rows, legs, QStringLiteral("B"));
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = B.%1 FROM {CUBRANCHFILE} B WHERE ").arg(value) + rows
                         + QStringLiteral(" AND ") + legs);
    };
    const QString open = waiting + QStringLiteral(" AND W.CLIENTCODE IS NULL ");
    const QString clientRow = userRow + QStringLiteral(" AND B.CLIENTID IS NOT NULL ");
    if (byPrefix) {
        say(QStringLiteral("Updating Clients 1"));
        mapFrom(QStringLiteral("CLIENTID"), clientRow + ofPrefix, open);
    }
    say(QStringLiteral("Updating Clients 2"));
    mapFrom(QStringLiteral("CLIENTID"), clientRow + noPrefix, open);
    // User ids without a client row: the client master, by code or short code.
    const QString noClientRow = QStringLiteral(" NOT EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + clientRow + QStringLiteral(") ");
    if (shortNameBasis) {
        requireUniqueShortCodes(v);
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT F.PARTY_CD FROM {CUPARTYMST_FIXES} F "
                                    "WHERE F.EXCHANGE = :exchange AND F.SHORTCODE = W.ORGCLIENTID) WHERE ")
                         + open + QStringLiteral(" AND ") + noClientRow);
    } else {
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT P.PAR_CODE FROM {CUPARTYMST} P "
                                    "WHERE P.PAR_CODE = W.ORGCLIENTID) WHERE ")
                         + open + QStringLiteral(" AND ") + noClientRow);
    }

    // Own trades: a leg whose file carries no TM id is never one.
    const QString own = waiting + QStringLiteral(" AND W.ORGCLIENTID = W.TMID ");
    const QString hasUserRow = QStringLiteral(" EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + userRow + QStringLiteral(") ");
    auto proOf = [&](const QString &rows, const QString &legs) {
        requireOne(QStringLiteral("CUBRANCHFILE"), rows, legs, QStringLiteral("B"));
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT B.PROCLIENT FROM {CUBRANCHFILE} B WHERE ")
                         + rows + QStringLiteral(") WHERE ") + legs);
    };
    say(QStringLiteral("Updating Pro Client 1"));
    proOf(userRow + (byPrefix ? ofPrefix : QString()), own + QStringLiteral(" AND ") + hasUserRow);
    if (byPrefix) {
        say(QStringLiteral("Updating Pro Client 2"));
        proOf(userRow + noPrefix,
              own + QStringLiteral(" AND W.CLIENTCODE IS NULL AND EXISTS (SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + userRow + noPrefix
                  + QStringLiteral(")"));
    }
    say(QStringLiteral("Updating Pro Client 3"));
    v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :pro WHERE ") + own + QStringLiteral(" AND NOT ") + hasUserRow);
}

void LegResolver::terminalOrAccountClients()
{
    const QString rows = QStringLiteral(" B.RECORDTYPE IS NULL AND B.EXCHANGE = :exchange AND B.BRANCHCODE = W.USERID AND B.CLIENTID IS NOT NULL ");
    const QString legs = kRunWaiting + QStringLiteral(" AND W.CLIENTCODE IS NULL ");
    say(QStringLiteral("Updating Clients"));
    requireOne(QStringLiteral("CUBRANCHFILE"), rows, legs, QStringLiteral("B"));
    m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = B.CLIENTID FROM {CUBRANCHFILE} B WHERE ") + rows
                       + QStringLiteral(" AND ") + legs);
    accountClients();
}

void LegResolver::accountClients()
{
    m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT P.PAR_CODE FROM {CUPARTYMST} P "
                                  "WHERE P.PAR_CODE = TRIM(W.ORGCLIENTID)) WHERE ")
                       + kRunWaiting + QStringLiteral(" AND W.CLIENTCODE IS NULL"));
}

void LegResolver::tradingMembers(const QString &exchange, MemberRows order)
{
    m_v.set(QStringLiteral("tmx"), exchange);
    const QString waiting = kRunWaiting + QStringLiteral(" AND W.CLIENTCODE IS NULL ");
    // The row of the member's UCC is the more specific, so it acts first
    // unless the reader gives the member's own row the lead.
    const bool uccFirst = order == MemberRows::UccFirst;
    for (bool byUcc : {uccFirst, !uccFirst}) {
        const QString match = byUcc ? QStringLiteral(" T.TMID = W.TMID AND T.EXCHANGE = :tmx AND T.UCC = W.ORGCLIENTID ")
                                    : QStringLiteral(" T.TMID = W.TMID AND T.EXCHANGE = :tmx AND T.UCC IS NULL ");
        requireOne(QStringLiteral("TMMASTER"), match, waiting, QStringLiteral("T"));
        m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = T.CLIENTID FROM {TMMASTER} T WHERE ") + match
                           + QStringLiteral(" AND ") + waiting);
    }
}

void LegResolver::custodial(CustodialVariant variant)
{
    if (variant == CustodialVariant::None)
        return;
    auto lookUp = [&](const QString &table, const QString &value, const QString &match, const QString &legs, bool keepWhenNone) {
        requireOne(table, match, legs, QStringLiteral("T"));
        m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = (SELECT T.%1 FROM {%2} T WHERE ").arg(value, table)
                           + match + QStringLiteral(") WHERE ") + legs
                           + (keepWhenNone ? QStringLiteral(" AND EXISTS (SELECT 1 FROM {%1} T WHERE ").arg(table) + match
                                                 + QStringLiteral(")")
                                           : QString()));
    };
    const QString cpOfTmCust = kRunWaiting + QStringLiteral(" AND W.CPCODE IN (SELECT CPCODE FROM {TM_CUST} WHERE CPCODE IS NOT NULL)");
    // A CP code listed only for another member or exchange leaves the leg's
    // code as it was (an earlier import's mapping, say): it is no reason to
    // take a client away.
    if (variant == CustodialVariant::CustodianOfMember) {
        lookUp(QStringLiteral("TM_CUST"), QStringLiteral("CLIENTID"),
               QStringLiteral("T.CPCODE = W.CPCODE AND T.EXCHANGE = W.EXCHANGE AND T.TMID = W.TMID"), cpOfTmCust, true);
        return;
    }
    if (variant == CustodialVariant::CustodianOfExchange) {
        lookUp(QStringLiteral("TM_CUST"), QStringLiteral("CLIENTID"), QStringLiteral("T.CPCODE = W.CPCODE AND T.EXCHANGE = W.EXCHANGE"),
               cpOfTmCust, false);
        return;
    }
    const QString blank = kRunWaiting + QStringLiteral(" AND W.CLIENTCODE IS NULL");
    lookUp(QStringLiteral("CP_TMMST"), QStringLiteral("CLIENTCD"),
           QStringLiteral("T.CP_CODE = W.CPCODE AND T.UCC = W.ORGCLIENTID AND T.EXCHANGE = W.EXCHANGE"), blank, true);
    lookUp(QStringLiteral("CP_TMMST"), QStringLiteral("CLIENTCD"),
           QStringLiteral("T.TMID = W.TMID AND T.CP_CODE = W.CPCODE AND T.EXCHANGE = W.EXCHANGE"), blank, true);
    lookUp(QStringLiteral("CP_TMMST"), QStringLiteral("CLIENTCD"),
           QStringLiteral("T.TMID = W.TMID AND T.UCC = W.ORGCLIENTID AND T.EXCHANGE = W.EXCHANGE"), blank, true);
    lookUp(QStringLiteral("TM_CUST"), QStringLiteral("CLIENTID"), QStringLiteral("T.CPCODE = W.CPCODE AND T.EXCHANGE = W.EXCHANGE"),
           cpOfTmCust, false);
}

void LegResolver::fixedCorrections(const QList<FixedCorrection> &corrections)
{
    for (const FixedCorrection &c : corrections) {
        NamedSql v = m_v;
        v.set(QStringLiteral("forg"), c.orgClientId).set(QStringLiteral("fcp"), c.cpCode).set(QStringLiteral("ftm"), c.tmid)
            .set(QStringLiteral("fcode"), c.clientCode);
        v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET CLIENTCODE = :fcode WHERE ") + kRunWaiting
                         + QStringLiteral(" AND W.ORGCLIENTID = :forg AND W.CPCODE = :fcp")
                         + (c.tmid.isEmpty() ? QString() : QStringLiteral(" AND W.TMID = :ftm")));
    }
}

void LegResolver::reverseCodes()
{
    db::requireSingle(m_db, m_v,
                      QStringLiteral("SELECT B.BRANCHCODE FROM {CUBRANCHFILE} B WHERE B.EXCHANGE = :exchange AND B.BRANCHCODE IN "
                                     "(SELECT W.ORGCLIENTID FROM {IMPORTLEGS} W WHERE ") + kRunWaiting
                          + QStringLiteral(") GROUP BY B.BRANCHCODE HAVING COUNT(*) > 1"),
                      QStringLiteral("two terminal records of one client code"));
    m_v.exec(m_db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET REVERSECODE = (SELECT B.BROKERCODE FROM {CUBRANCHFILE} B "
                                  "WHERE B.BRANCHCODE = W.ORGCLIENTID AND B.EXCHANGE = :exchange) WHERE ") + kRunWaiting);
}

TerminalClientCache::TerminalClientCache(db::Database &db, const QString &exchange, const TerminalRules &rules,
                                         const QString &proCode)
    : m_proCode(proCode)
{
    // Mapping by CTCL id, by short code or by a client-code prefix can reach
    // any leg, and BSE puts the pro account before the clients: then the
    // steps alone map the legs.
    if (rules.bse || rules.proByCtclOnly || rules.clientByCtclOnly || rules.shortNameBasis)
        return;
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE B.RECORDTYPE = 'P' AND B.EXCHANGE = ? "
                                 "AND B.CLIENTID IS NOT NULL AND B.BRANCHCODE IS NOT NULL"),
                  {exchange}))
        return;
    auto q = db.query(QStringLiteral("SELECT BRANCHCODE, CLIENTID, CTCLID, PREFIX, PROCLIENT FROM {CUBRANCHFILE} "
                                     "WHERE RECORDTYPE IS NULL AND EXCHANGE = ?"),
                      {exchange});
    while (q.next()) {
        const QString code = q.text(0);
        const QString trimmedCode = withoutLeadingZeros(code);
        // A row of no user id matches by CTCL id alone.
        if (q.isNull(0))
            return;
        // A row with a CTCL id or prefix, or a second row of one user, makes
        // the answer for legs of a mapped user depend on more than the user id.
        if (!q.isNull(2) || !q.isNull(3) || m_terminalUsers.contains(code) || m_terminalUsers.contains(trimmedCode))
            m_plainTerminals = false;
        if (!q.isNull(1))
            m_terminalClients.insert(code, q.text(1));
        if (!q.isNull(4))
            m_proClients.insert(trimmedCode, q.text(4));
        m_terminalUsers.insert(code);
        m_terminalUsers.insert(trimmedCode);
    }
    auto clients = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST}"));
    while (clients.next())
        m_clients.insert(clients.text(0));
    m_usable = true;
}

QString TerminalClientCache::clientOf(const QString &userId, const QString &orgClientId, const QString &tmid) const
{
    if (!m_usable || orgClientId.isEmpty())
        return {};
    // The steps in their order: the pro client of the terminal (the firm's
    // own legs), the client of the terminal, the client master, the pro
    // account (the firm's own legs). A code too long for a leg's client
    // column is left to the steps, which refuse it.
    const bool own = orgClientId == tmid || orgClientId == QLatin1String("OWN");
    auto fitting = [](const QString &code) { return code.size() <= 10 ? code : QString(); };
    if (m_terminalUsers.contains(userId)) {
        if (!m_plainTerminals)
            return {};
        if (own) {
            const auto pro = m_proClients.constFind(userId);
            if (pro != m_proClients.constEnd())
                return fitting(*pro);
        }
        const auto client = m_terminalClients.constFind(userId);
        if (client != m_terminalClients.constEnd())
            return fitting(*client);
        if (!own)
            return {};
    }
    if (m_clients.contains(orgClientId))
        return orgClientId;
    if (own && !m_proCode.isEmpty())
        return fitting(m_proCode);
    return {};
}

McxClientCache::McxClientCache(db::Database &db, const QString &exchange, bool shortNameBasis, const QString &proCode,
                               const QString &extraOwnTm, const QString &extraOwnClient, McxProAccount proAccount)
    : m_proCode(proCode)
{
    if (!extraOwnTm.isEmpty() && !extraOwnClient.isEmpty()) {
        m_extraOwnTm = extraOwnTm;
        m_extraOwnClient = extraOwnClient;
    }
    // Short codes are checked for clashes by the steps themselves.
    if (shortNameBasis)
        return;
    auto q = db.query(QStringLiteral("SELECT BRANCHCODE, CLIENTID, CTCLID, PROCLIENT FROM {CUBRANCHFILE} "
                                     "WHERE RECORDTYPE IS NULL AND EXCHANGE = ?"),
                      {exchange});
    while (q.next()) {
        // Any mapping row keeps the pro account from the unmapped users' own
        // trades where the exchange's rule says so.
        if (proAccount == McxProAccount::NoMappingRows)
            m_proAccountOfUnmapped = false;
        // A row of no user id matches no leg.
        if (q.isNull(0))
            continue;
        // A row with a CTCL id or an empty (not null) client, or a second row
        // of one user, leaves the answer (or a clash) to the steps.
        const QString code = q.text(0);
        if (!q.isNull(2) || m_terminals.contains(code) || (!q.isNull(1) && q.text(1).isEmpty()))
            return;
        m_terminals.insert(code, {q.isNull(1) ? QString() : q.text(1), q.isNull(3) ? QString() : q.text(3)});
    }
    auto clients = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST}"));
    while (clients.next())
        m_clients.insert(clients.text(0));
    m_usable = true;
}

QString McxClientCache::clientOf(const QString &userId, const QString &ctclId, const QString &orgClientId, const QString &tmid) const
{
    if (!m_usable || !ctclId.isEmpty() || userId.isEmpty())
        return {};
    // The steps in their order for a leg without a CTCL id: the client of its
    // terminal, the client master for a terminal without a client, then for
    // the firm's own legs the pro client of the terminal or, without one, the
    // pro account. A code too long for a leg's client column is left to the
    // steps, which refuse it.
    auto fitting = [](const QString &code) { return code.size() <= 10 ? code : QString(); };
    const auto terminal = m_terminals.constFind(userId);
    if (terminal != m_terminals.constEnd() && !terminal->client.isEmpty())
        return fitting(terminal->client);
    if (!orgClientId.isEmpty() && m_clients.contains(orgClientId))
        return fitting(orgClientId);
    const bool own = !orgClientId.isEmpty()
        && (orgClientId == tmid || (!m_extraOwnTm.isEmpty() && tmid == m_extraOwnTm && orgClientId == m_extraOwnClient));
    if (!own)
        return {};
    if (terminal != m_terminals.constEnd())
        return fitting(terminal->proClient);
    return m_proAccountOfUnmapped ? fitting(m_proCode) : QString();
}

QStringList LegResolver::unresolved(bool withMember) const
{
    QStringList out;
    auto q = m_v.query(m_db, withMember ? QStringLiteral("SELECT DISTINCT W.TMID, W.ORGCLIENTID, W.CPCODE FROM {IMPORTLEGS} W WHERE ")
                                              + kRunWaiting + QStringLiteral("AND W.CLIENTCODE IS NULL ORDER BY 1, 2, 3")
                                        : QStringLiteral("SELECT DISTINCT W.ORGCLIENTID, W.CPCODE FROM {IMPORTLEGS} W WHERE ")
                                              + kRunWaiting + QStringLiteral("AND W.CLIENTCODE IS NULL ORDER BY 1, 2"));
    while (q.next())
        out << (withMember ? QStringList{q.text(0), q.text(1), q.text(2)} : QStringList{q.text(0), q.text(1)}).join(QLatin1Char('\t'));
    return out;
}

} // namespace kovra::clients
