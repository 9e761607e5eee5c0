/*
 * Turns the codes on a trade row into a client code by running a configured list of steps over
 * mapping tables held in memory. The constructor reads the tables its steps name, for one
 * exchange, so resolving a row needs no further query. Codes whose rows disagree are only marked
 * while loading; the clash is thrown when a row needs such a code. Steps run in list order, and a
 * later one may overwrite or clear what an earlier one found.
 */
#include "clients/CodeResolver.h"

#include "clients/CodeResolution.h"
#include "db/Database.h"

namespace kovra::clients {

using db::Database;
using db::DbError;

// The caller's bind list grows only for Equals, so its binds must be appended in the order the
// conditions appear in the statement. SUBSTR is used because the underscore in PRO_ would be a
// wildcard in LIKE.
QString OwnAccountRule::condition(QVariantList &binds) const
{
    switch (kind) {
    case Kind::None: return QString();
    case Kind::ProPrefix: return QStringLiteral("SUBSTR(ACTUALCODE, 1, 4) = 'PRO_' AND LENGTH(ACTUALCODE) > 4");
    case Kind::Equals: binds << code; return QStringLiteral("ACTUALCODE = ?");
    }
    return QString();
}

// The in-memory counterpart of condition(): "PRO_7" matches the prefix kind, while "PRO_" alone,
// four characters long, does not.
bool OwnAccountRule::matches(const QString &actualCode) const
{
    switch (kind) {
    case Kind::None: return false;
    case Kind::ProPrefix: return actualCode.size() > 4 && actualCode.startsWith(QLatin1String("PRO_"));
    case Kind::Equals: return !code.isEmpty() && actualCode == code;
    }
    return false;
}

CodeResolver::CodeResolver(Database &db, const QString &exchange, const QList<ResolveStep> &steps,
                           const QString &ownMemberCode)
    : m_exchange(exchange), m_steps(steps), m_ownMember(ownMemberCode)
{
    for (const ResolveStep &s : steps)
        load(db, s.rule);
}

// Steps that share a rule share one table, which is read once. Cases that leave target null return
// before it is used below.
void CodeResolver::load(Database &db, CodeRule rule)
{
    Lookup *target = nullptr;
    QString sql;
    switch (rule) {
    case CodeRule::ClientCode:
        if (m_clients.isEmpty()) {
            auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST}"));
            while (q.next())
                m_clients.insert(q.text(0));
        }
        return;
    case CodeRule::DropOwnMember: return;
    case CodeRule::CpCode:
        target = &m_cp;
        sql = QStringLiteral("SELECT CPCODE, PARTY_CD FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND CPCODE IS NOT NULL");
        break;
    case CodeRule::ShortCode:
        target = &m_short;
        sql = QStringLiteral("SELECT SHORTCODE, PARTY_CD FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND SHORTCODE IS NOT NULL");
        break;
    case CodeRule::Custodial:
        target = &m_custodial;
        sql = QStringLiteral("SELECT CPCODE, CLIENTID FROM {TM_CUST} WHERE EXCHANGE = ? AND CPCODE IS NOT NULL");
        break;
    case CodeRule::TradingMember:
        // The member's rows of one UCC first, then its member-wide row: the
        // order every reader keeps, so a mapping gives one client whatever
        // file names it.
        if (m_member.isSet)
            return;
        // One query fills both member tables, so both are flagged together: rows with a null UCC
        // go under the TMID alone, the others under the joined key.
        m_member.isSet = m_memberUcc.isSet = true;
        {
            auto q = db.query(QStringLiteral("SELECT TMID, UCC, CLIENTID FROM {TMMASTER} WHERE EXCHANGE = ? AND TMID IS NOT NULL"),
                              {m_exchange});
            while (q.next())
                note(q.isNull(1) ? m_member : m_memberUcc, q.isNull(1) ? q.text(0) : memberUccKey(q.text(0), q.text(1)), q.text(2));
        }
        return;
    }
    if (target->isSet)
        return;
    target->isSet = true;
    auto q = db.query(sql, {m_exchange});
    while (q.next())
        note(*target, q.text(0), q.text(1));
}

// Repeated rows with the same client are harmless. With A to C1 and then A to C2, C1 stays stored
// but A becomes ambiguous, so readers must check ambiguous before using the client.
void CodeResolver::note(Lookup &lookup, const QString &code, const QString &client)
{
    const auto it = lookup.client.constFind(code);
    if (it == lookup.client.constEnd())
        lookup.client.insert(code, client);
    else if (*it != client)
        lookup.ambiguous.insert(code);
}

// The control character keeps the parts apart: without it, "12" with "3" and "1" with "23" would
// give the same key.
QString CodeResolver::memberUccKey(const QString &tmid, const QString &ucc) { return tmid + QChar(0x1f) + ucc; }

const CodeResolver::Lookup &CodeResolver::lookup(CodeRule rule) const
{
    switch (rule) {
    case CodeRule::CpCode: return m_cp;
    case CodeRule::ShortCode: return m_short;
    case CodeRule::Custodial: return m_custodial;
    default: return m_member;
    }
}

void CodeResolver::resolve(CodedRow &row) const
{
    if (row.dropped)
        return;
    for (const ResolveStep &s : m_steps) {
        // Dropping ends the row's resolution at once, so later steps can neither set its client
        // nor raise a clash. An empty own member code drops nothing.
        if (s.rule == CodeRule::DropOwnMember) {
            if (!m_ownMember.isEmpty() && row.actualCode == m_ownMember) {
                row.dropped = true;
                return;
            }
            continue;
        }
        // Steps of any other reach also run on rows that already have a client, and clear it when
        // they find no match.
        if (s.reach == Reach::Unresolved && !row.clientCd.isEmpty())
            continue;
        const QString &key = s.key == CodeKey::Tmid ? row.tmid : row.actualCode;
        if (s.rule == CodeRule::ClientCode) {
            row.clientCd = !key.isEmpty() && m_clients.contains(key) ? key : QString();
            continue;
        }
        const Lookup &l = lookup(s.rule);
        if (key.isEmpty()) {
            row.clientCd.clear();
            continue;
        }
        if (s.rule == CodeRule::TradingMember && s.key == CodeKey::Tmid && !row.actualCode.isEmpty()) {
            const QString both = memberUccKey(key, row.actualCode);
            // An ambiguous UCC row stops here instead of falling back to the member-wide row,
            // which could hide the clash behind a different client.
            if (m_memberUcc.ambiguous.contains(both))
                throw MappingClash(QStringLiteral("The trading member %1 with UCC %2 of %3 belongs to more than one client")
                                       .arg(key, row.actualCode, m_exchange));
            if (const auto it = m_memberUcc.client.constFind(both); it != m_memberUcc.client.constEnd()) {
                row.clientCd = *it;
                continue;
            }
        }
        if (l.ambiguous.contains(key))
            throw MappingClash(QStringLiteral("The code %1 of %2 belongs to more than one client").arg(key, m_exchange));
        // A code without a row yields an empty string, leaving the row open to later Unresolved
        // steps.
        row.clientCd = l.client.value(key);
    }
}

} // namespace kovra::clients
