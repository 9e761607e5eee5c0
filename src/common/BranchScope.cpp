/*
 * Turns the user's flag into a reach, and the reach into an SQL condition with its bind value.
 * `limits` and `condition` both go through `reachOf`, so they agree on who is restricted.
 */
#include "common/BranchScope.h"

#include "common/Session.h"

namespace kovra {

namespace {

enum class Reach { All, Branch, SubBranch };

Reach reachOf(const QString &flag)
{
    // " subbranch " becomes "SUBBRANCH"; an empty or unknown flag falls through to `All`.
    const QString f = flag.trimmed().toUpper();
    if (f == QLatin1String("BRANCH"))
        return Reach::Branch;
    if (f == QLatin1String("SUBBRANCH"))
        return Reach::SubBranch;
    return Reach::All;
}

} // namespace

BranchScope BranchScope::of(const Session &session) { return {session.USERFLAG, session.BRANCHNAME, session.SubBranchname}; }

bool BranchScope::limits() const { return reachOf(flag) != Reach::All; }

QString BranchScope::condition(const QString &clientAlias, QVariantList &binds, SubBranchBy by) const
{
    switch (reachOf(flag)) {
    case Reach::Branch:
        // One value is added for the one "?", so the caller must place the text where this bind
        // falls in order.
        binds << branch;
        return QStringLiteral(" AND %1.BRANCHIND = ?").arg(clientAlias);
    case Reach::SubBranch:
        binds << subBranch;
        return QStringLiteral(" AND %1.%2 = ?")
            .arg(clientAlias, by == SubBranchBy::GroupClient ? QStringLiteral("GROUPCLIENT") : QStringLiteral("SUBBRANCHIND"));
    case Reach::All:
        break;
    }
    return QString();
}

} // namespace kovra
