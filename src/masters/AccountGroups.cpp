/*
 * Keeps the chart of account groups in GROUPMAST, where a row without SUBGROUP is a main group and
 * a row with one is a sub group under the same GROUPCD. Both adds follow one path: the typed text
 * is recased, the name is held and looked up inside a transaction, a number is drawn from a
 * counter row, and the new row is inserted before the commit. Accounts in CUPARTYMST refer to
 * groups by description, not by number, so where a description leads to several main groups the
 * lookup ends in a refusal instead of a pick.
 */
#include "masters/AccountGroups.h"

#include "common/Lookups.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QSet>

namespace kovra::masters {

using db::Database;

namespace {

// The chart's numbers are drawn from counters of their own (one for the main
// groups, one per main group for its sub groups), kept beside the voucher
// counters under a date no voucher carries. The counter's row lock makes two
// adds at the same moment take turns; a counter starts above the chart's
// highest number, so groups added before it existed are never numbered again.
const QDate kGroupCounterDate(1900, 1, 1);

// `highest` is SQL text that stands twice in the statement, so its binds are appended twice, after
// the date and the counter's name. A missing counter starts at highest + 1; an existing one moves
// to the greater of itself and highest, plus 1. With 7 as the chart's highest number, a new
// counter gives 8 and a counter already at 9 gives 10.
qint64 drawGroupNumber(Database &db, const QString &counter, const QString &highest, const QVariantList &highestBinds)
{
    const QString sql = QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, %2 + 1) "
                                       "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET "
                                       "LASTNO = greatest(COALESCE(b.LASTNO, 0), %2) + 1 RETURNING LASTNO")
                            .arg(db.dialect().dateParam(), highest);
    QVariantList binds{kGroupCounterDate, counter};
    binds << highestBinds << highestBinds;
    const QVariant v = db.scalar(sql, binds);
    if (v.isNull())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("No group number was issued"));
    return db::Query::toInteger(v);
}

// The description to store, refused when empty.
QString typedDescription(const QString &typed)
{
    const QString description = groupDescription(typed);
    // The trim serves this test only: blanks alone are refused, while any other text is returned
    // with its spaces as typed.
    if (description.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter the group's name"), QStringLiteral("Text2"));
    return description;
}

// Inside the add's transaction: the name held, and refused when the chart
// has it already (another operator may have added it a moment ago).
const QString kNameInChart = QStringLiteral("SELECT 1 FROM {GROUPMAST} WHERE UPPER(GROUPDES) = UPPER(?)");

void refuseNameInChart(Database &db, const QString &description, bool foundBefore)
{
    // The hold comes before the lookup; the other way round, two adds could both find the name
    // free. Its key is in capitals because the lookup ignores case, so "Cash" and "CASH" must meet
    // in the same hold.
    const QString who = HoldMaster(db, QStringLiteral("GROUPMAST"), {description.toUpper()});
    if (db.exists(kNameInChart, {description}))
        throw Refusal(SavedMeanwhileText(QStringLiteral("The group \"%1\" already exists").arg(description), foundBefore, who),
                      QStringLiteral("Text2"));
}

} // namespace

QString groupDescription(const QString &typed)
{
    QString out;
    out.reserve(typed.size());
    bool wordStart = true;
    // Anything but a letter or digit is copied and starts a new word: "sundry DEBTORS/creditors"
    // becomes "Sundry Debtors/Creditors". A digit uses up the word's start, so "2ND" becomes
    // "2nd".
    for (const QChar ch : typed) {
        if (ch.isLetterOrNumber()) {
            out += wordStart ? ch.toUpper() : ch.toLower();
            wordStart = false;
        } else {
            out += ch;
            wordStart = true;
        }
    }
    return out;
}

// Without `subGroupsByNumber` the sub groups come sorted by description within their main group.
QList<MainGroup> groupTree(Database &db, bool subGroupsByNumber)
{
    // One read of the whole chart: main groups first within their number.
    auto q = db.query(QStringLiteral("SELECT GROUPCD, SUBGROUP, GROUPDES FROM {GROUPMAST} WHERE GROUPDES IS NOT NULL "
                                     "ORDER BY GROUPCD, CASE WHEN SUBGROUP IS NULL THEN 0 ELSE 1 END, %1GROUPDES")
                          .arg(subGroupsByNumber ? QStringLiteral("SUBGROUP, ") : QString()));
    QList<MainGroup> tree;
    // Main group number to position in `tree`. An index stays valid while the list grows; a
    // pointer to an element might not.
    QHash<qint64, int> at;
    QList<QPair<qint64, QString>> subs;
    while (q.next()) {
        const qint64 number = q.integer(0);
        if (q.isNull(1)) {
            // The first main row of a number names the group, and later main rows with the same
            // number are dropped.
            if (!at.contains(number)) {
                at.insert(number, int(tree.size()));
                tree.append(MainGroup{number, q.text(2), {}});
            }
        } else {
            subs.append({number, q.text(2)});
        }
    }
    QSet<QPair<qint64, QString>> seen;
    for (const auto &s : subs) {
        const auto it = at.constFind(s.first);
        // A sub group whose number has no main row is left out, and a description repeated under
        // one main group is listed once. The number is part of the key, so the same description
        // under two main groups stays in both.
        if (it == at.constEnd() || seen.contains(s))
            continue;
        seen.insert(s);
        tree[*it].subGroups.append(s.second);
    }
    return tree;
}

qint64 addMainGroup(Database &db, const QString &typed)
{
    const QString description = typedDescription(typed);
    // as committed before the hold: a name found only under it came meanwhile
    const bool before = db.exists(kNameInChart, {description});
    db::Transaction tx(db);
    // The name is checked before the draw, so a refused add takes no number.
    refuseNameInChart(db, description, before);
    const qint64 number = drawGroupNumber(db, QStringLiteral("GROUPMAST"),
                                          QStringLiteral("(SELECT COALESCE(MAX(GROUPCD), 0) FROM {GROUPMAST})"), {});
    db.exec(QStringLiteral("INSERT INTO {GROUPMAST} (GROUPCD, SUBGROUP, GROUPDES) VALUES (?, NULL, ?)"), {number, description});
    tx.commit();
    return number;
}

qint64 addSubGroup(Database &db, const QString &selected, const QString &typed)
{
    if (selected.isEmpty())
        throw Refusal(QStringLiteral("Select the main group of the new sub group"), QStringLiteral("TreeView1"));
    QList<qint64> numbers;
    // Main and sub rows both carry the main group's number, so either kind of selection leads to
    // it. DISTINCT folds several rows under one number into a single result; more than one result
    // means the description is ambiguous.
    auto q = db.query(QStringLiteral("SELECT DISTINCT GROUPCD FROM {GROUPMAST} WHERE GROUPDES = ? AND GROUPCD IS NOT NULL"),
                      {selected});
    while (q.next())
        numbers.append(q.integer(0));
    if (numbers.isEmpty())
        throw Refusal(QStringLiteral("The group \"%1\" is not in the chart").arg(selected), QStringLiteral("TreeView1"));
    if (numbers.size() > 1)
        throw Refusal(QStringLiteral("The group \"%1\" belongs to %2 main groups; no sub group can be added under it")
                          .arg(selected)
                          .arg(numbers.size()),
                      QStringLiteral("TreeView1"));
    const qint64 main = numbers.first();
    const QString description = typedDescription(typed);
    const QString counter = QStringLiteral("GRP%1").arg(main);
    // Ten characters leave seven digits after "GRP": 1234567 passes and 12345678 is refused,
    // before anything is held or written.
    if (counter.size() > 10)
        throw Refusal(QStringLiteral("The main group number %1 is too large for sub groups").arg(main));
    // as committed before the hold: a name found only under it came meanwhile
    const bool before = db.exists(kNameInChart, {description});
    db::Transaction tx(db);
    refuseNameInChart(db, description, before);
    // Each main group counts its own sub groups. MAX skips the null SUBGROUP of the main row, so a
    // group without sub groups and without a counter starts at 1.
    const qint64 sub = drawGroupNumber(db, counter,
                                       QStringLiteral("(SELECT COALESCE(MAX(SUBGROUP), 0) FROM {GROUPMAST} WHERE GROUPCD = ?)"),
                                       {main});
    db.exec(QStringLiteral("INSERT INTO {GROUPMAST} (GROUPCD, SUBGROUP, GROUPDES) VALUES (?, ?, ?)"), {main, sub, description});
    tx.commit();
    return sub;
}

QString mainGroupOf(Database &db, const QString &subGroup)
{
    if (subGroup.isEmpty())
        return {};
    QStringList mains;
    // The chart is joined to itself on the main group number: `s` is the sub group's row, `m` the
    // main row that supplies the description.
    auto q = db.query(QStringLiteral("SELECT DISTINCT m.GROUPDES FROM {GROUPMAST} m JOIN {GROUPMAST} s ON s.GROUPCD = m.GROUPCD "
                                     "WHERE s.GROUPDES = ? AND s.SUBGROUP IS NOT NULL AND m.SUBGROUP IS NULL "
                                     "ORDER BY m.GROUPDES"),
                      {subGroup});
    while (q.next())
        mains.append(q.text(0));
    if (mains.size() > 1)
        throw Refusal(QStringLiteral("The sub group \"%1\" lies under %2 main groups (%3)")
                          .arg(subGroup)
                          .arg(mains.size())
                          .arg(mains.join(QStringLiteral(", "))));
    // value(0) yields an empty string when the list is empty, which is the answer for an unknown
    // sub group.
    return mains.value(0);
}

int transferAccount(Database &db, const QString &code, const QString &mainGroup, const QString &subGroup)
{
    if (code.isEmpty())
        throw Refusal(QStringLiteral("A/c Code is Missing"), QStringLiteral("Text1"));
    if (mainGroup.isEmpty())
        throw Refusal(QStringLiteral("Choose the new group"), QStringLiteral("Command2"));
    // Looked up first, so that an unknown code is reported to the operator and does not pass as an
    // update of no rows.
    if (!ClientExists(db, code))
        throw Refusal(QStringLiteral("The account code \"%1\" does not exist; no account is transferred").arg(code),
                      QStringLiteral("Text1"));
    return db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = ?, GROUPLEVEL1 = ? WHERE PAR_CODE = ?"),
                   {mainGroup, subGroup, code});
}

std::optional<AccountPlace> accountPlace(Database &db, const QString &code)
{
    auto q = db.query(QStringLiteral("SELECT GROUPCODE, GROUPLEVEL1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
    // No value means an unknown code, which keeps it apart from an account whose group columns are
    // empty.
    if (!q.next())
        return std::nullopt;
    return AccountPlace{q.text(0), q.text(1)};
}

} // namespace kovra::masters
