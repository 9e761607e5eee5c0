/*
 * Serialises saves of the same master key through a named hold of the dialect, and words the
 * refusals for rows that another save left. HoldMaster takes the hold and returns the last holder
 * as a text that fits the `who` of SavedMeanwhile and SavedMeanwhileText.
 */
#include "common/MasterHold.h"

#include "core/DateText.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QStringList>

namespace kovra {

namespace masterhold_detail {

MasterHoldWatch g_watch;

// Keys must read alike in every session: dates are ISO whatever the locale and blanks at the ends
// are cut, so ("AB1 ", "NSE") gives "AB1|NSE".
QString keyText(const QVariantList &key)
{
    QStringList parts;
    for (const QVariant &v : key)
        parts << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString().trimmed());
    return parts.join(QLatin1Char('|'));
}

// "TABLE key|key", "TABLE" for the whole table.
QString heldText(const QString &table, const QVariantList &key)
{
    return key.isEmpty() ? table : table + QLatin1Char(' ') + keyText(key);
}

} // namespace masterhold_detail

QString MasterHoldName(const db::Database &db, const QString &table, const QVariantList &key)
{
    return QStringLiteral("kovra master ") + db.owner() + QLatin1Char(' ') + masterhold_detail::heldText(table, key);
}

QString HoldMaster(db::Database &db, const QString &table, const QVariantList &key, const QString &user)
{
    // Outside a transaction nothing would keep the hold until the rows are written.
    if (db.transactionDepth() == 0)
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("A master's hold is taken inside the save's transaction"));
    const db::Dialect::LastHold last = db.dialect().holdName(db, MasterHoldName(db, table, key), user.isEmpty() ? db.operatorName() : user);
    // Told only once the hold is obtained, not while waiting.
    if (masterhold_detail::g_watch)
        masterhold_detail::g_watch(masterhold_detail::heldText(table, key));
    return last.user.isEmpty() ? QString() : DateText::whoAndWhen(last.user, last.at);
}

QString SavedByText(const QString &text, const QString &user, const QDateTime &at)
{
    return text + QStringLiteral(" (saved by ") + DateText::whoAndWhen(user, at) + QLatin1Char(')');
}

QString SavedByText(const QString &text, const QString &user, const QDate &date, const QTime &time)
{
    return text + QStringLiteral(" (saved by ") + DateText::whoAndWhen(user, date, time) + QLatin1Char(')');
}

QString SavedMeanwhileText(const QString &text, bool foundBefore, const QString &who)
{
    if (!who.isEmpty())
        return text + QStringLiteral(" (saved by ") + who + QLatin1Char(')');
    return foundBefore ? text : text + QStringLiteral(" (saved by another operator meanwhile)");
}

Refusal SavedMeanwhile(const Refusal &r, const QString &who)
{
    // `foundBefore` is false, so the text always gains a note; field, title and icon stay those of
    // the first refusal.
    return Refusal(SavedMeanwhileText(r.text(), false, who), r.field(), r.title(), r.icon());
}

void WatchMasterHolds(MasterHoldWatch watch) { masterhold_detail::g_watch = std::move(watch); }

} // namespace kovra
