/*
 * Reads, edits and copies the rights users hold on menu entries (CUMNUFILE) and on client-master
 * fields (CLNTSEC). Menu rights are stored as a SECTYPE text of five digits, which becomes five
 * flags on loading, is changed through three boxes and is turned back into digits on saving. The
 * public functions that write call schema::requireRightsKeeper() first, then make their changes
 * and the activity-log entry in one transaction. Where a user's rows are picked out, ids are
 * compared in upper case.
 */
#include "app/SecurityRights.h"

#include "app/MenuRights.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"

#include "db/Database.h"
#include "schema/Access.h"
#include "schema/AuditTables.h"

namespace kovra::app {

QStringList listUserIds(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT USERID FROM {USERFILE} WHERE USERID IS NOT NULL ORDER BY USERID"));
    while (q.next())
        out.append(q.text(0));
    return out;
}

QStringList listMainMenus(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT DISTINCT MNUID, MNUNAME FROM {CUMNUFILE} WHERE MNUTYPE = '1' AND MNUID <> 'K' "
                                     "ORDER BY MNUID, MNUNAME"));
    while (q.next())
        out.append(q.text(0) + QLatin1Char('-') + QString(q.text(1)).remove(QLatin1Char('&')));
    return out;
}

// A menu name may hold hyphens too, so only the first one counts: "C-Pay-in" gives "C".
QString menuIdOf(const QString &mainMenuItem) { return mainMenuItem.section(QLatin1Char('-'), 0, 0); }

// The inverse of rightsFromSectype(): view and add alone give "01100".
QString RightsRow::sectype() const
{
    QString s;
    for (bool r : rights)
        s += r ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

std::array<bool, 5> rightsFromSectype(const QString &sectype)
{
    std::array<bool, 5> r{};
    // mid() past the end gives an empty text, so a short or null SECTYPE reads as rights not held:
    // "01" is view alone.
    for (int i = 0; i < 5; ++i)
        r[i] = sectype.mid(i, 1) == QLatin1String("1");
    return r;
}

QList<RightsRow> loadRights(db::Database &db, const QString &userId, const QString &menuId)
{
    QList<RightsRow> out;
    if (menuId.isEmpty())
        return out;
    // The menu id works as a prefix: "A" also brings "A1" and "A10". Sorting by length before id
    // puts "A2" ahead of "A10" within a type. loadRightsTree() relies on the main menu's row
    // coming first.
    auto q = db.query(QStringLiteral("SELECT MNUID, MNUNAME, SECTYPE, MNUTYPE FROM {CUMNUFILE} "
                                     "WHERE upper(USERID) = ? AND substr(MNUID, 1, ?) = ? "
                                     "ORDER BY MNUTYPE DESC, length(MNUID), MNUID"),
                      {userId.toUpper(), static_cast<int>(menuId.size()), menuId});
    while (q.next()) {
        RightsRow r;
        r.menuId = q.text(0);
        r.menuName = QString(q.text(1)).remove(QLatin1Char('&'));
        r.rights = rightsFromSectype(q.text(2));
        r.menuType = q.text(3);
        out.append(r);
    }
    return out;
}

QList<RightsMenu> loadRightsTree(db::Database &db, const QString &userId)
{
    QList<RightsMenu> tree;
    for (const QString &mainMenu : listMainMenus(db)) {
        const QList<RightsRow> rows = loadRights(db, userId, menuIdOf(mainMenu));
        // A user without rows under this menu gets no branch; first() below needs at least one
        // row.
        if (rows.isEmpty())
            continue;
        RightsMenu m;
        m.main = rows.first();
        m.items = rows.mid(1);
        tree.append(m);
    }
    return tree;
}

namespace security_rights_detail {
// The five rights in their order: full lock, view, add, edit, delete.
constexpr int kLock = 0, kView = 1, kAdd = 2, kEdit = 3, kDelete = 4;
} // namespace security_rights_detail
using namespace security_rights_detail;

bool rightsBoxTicked(const std::array<bool, 5> &r, RightsBox box)
{
    switch (box) {
    case RightsBox::FullLock: return r[kLock];
    case RightsBox::ViewPrint: return r[kView];
    // Partial rights show as unticked: "01100" has add but neither edit nor delete.
    case RightsBox::EditDelAdd: return r[kAdd] && r[kEdit] && r[kDelete];
    }
    return false;
}

// The lock box is handled before a locked entry turns the others away, so that a lock can be taken
// off again. Ticking it on "01111" gives "10000", and unticking then gives "00000", as the earlier
// rights are not remembered.
std::array<bool, 5> setRightsBox(std::array<bool, 5> r, RightsBox box, bool ticked)
{
    if (box == RightsBox::FullLock) {
        r = {};
        r[kLock] = ticked;
        return r;
    }
    // Built anew rather than returned as it came, because lockForAllUsers() leaves other digits
    // set beside the lock: "11100" becomes "10000".
    if (r[kLock])
        return {true, false, false, false, false};
    if (box == RightsBox::ViewPrint)
        r[kView] = ticked;
    else
        r[kAdd] = r[kEdit] = r[kDelete] = ticked;
    return r;
}

void requireRightsAdministrator(const QString &userRecordId)
{
    // The id is compared as text, so "0" is refused as well.
    if (userRecordId != QLatin1String("00"))
        throw Refusal(QStringLiteral("Only the administrator may change menu rights."));
}

void saveRights(db::Database &db, const QString &userId, const QList<RightsRow> &rows)
{
    schema::requireRightsKeeper(db);
    db::Transaction tx(db);
    int saved = 0;
    for (const auto &r : rows) {
        if (r.menuId.isEmpty())
            continue;
        // The menu type is part of the key along with the id. The count adds up the rows changed,
        // so an entry with no matching row is left out of it, and a save that changes none writes
        // no log entry.
        saved += db.exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = ? WHERE MNUID = ? AND MNUTYPE = ? AND upper(USERID) = ?"),
                         {r.sectype(), r.menuId, r.menuType, userId.toUpper()});
    }
    if (saved > 0)
        schema::writeActivityLog(db, QStringLiteral("RIGHTS_CHANGED"), QStringLiteral("Menu rights of %1 saved (%2 entries)").arg(userId.toUpper()).arg(saved));
    tx.commit();
}

namespace {

bool holdsRights(db::Database &db, const QString &user)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {CUMNUFILE} WHERE upper(USERID) = ?"), {user.toUpper()});
}

// Why copying `fromUser`'s rights onto `toUser` would change no row; empty
// when it changes some. A target without rights rows gets them first.
QString nothingToCopy(db::Database &db, const QString &fromUser, const QString &toUser)
{
    if (!holdsRights(db, fromUser))
        return QStringLiteral("%1 has no menu rights to copy. Nothing was copied.").arg(fromUser);
    if (!db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE upper(USERID) = ?"), {toUser.toUpper()}))
        return QStringLiteral("%1 is no user of the program. Nothing was copied.").arg(toUser);
    if (holdsRights(db, toUser)
        && !db.exists(QStringLiteral("SELECT 1 FROM {CUMNUFILE} t WHERE upper(t.USERID) = ? AND t.MNUNAME IN "
                                     "(SELECT s.MNUNAME FROM {CUMNUFILE} s WHERE upper(s.USERID) = ?)"),
                      {toUser.toUpper(), fromUser.toUpper()}))
        return QStringLiteral("%1 has none of the menu entries of %2. Nothing was copied.").arg(toUser, fromUser);
    return QString();
}

} // namespace

void copyRights(db::Database &db, const QString &fromUser, const QString &toUser)
{
    schema::requireRightsKeeper(db);
    if (const QString why = nothingToCopy(db, fromUser, toUser); !why.isEmpty())
        throw Refusal(why);
    QList<QPair<QString, QString>> source;
    {
        // Read into memory in a block of its own, so the query is finished before the transaction
        // begins. Names keep their "&" here, as they are matched against MNUNAME as stored.
        auto q = db.query(QStringLiteral("SELECT MNUNAME, SECTYPE FROM {CUMNUFILE} WHERE upper(USERID) = ? ORDER BY MNUID"),
                          {fromUser.toUpper()});
        while (q.next())
            source.append({q.text(0), q.text(1)});
    }
    db::Transaction tx(db);
    // A user without rights rows (made by an older version, or whose logins
    // kept no rights) gets them as the user's first login makes them, so that
    // the rights are copied onto them.
    if (!holdsRights(db, toUser)) {
        // MIN settles on one record id should several rows differ only in the case of the user id;
        // a null one falls back to "01", not to the administrator's "00".
        const QString recordId =
            db.scalar(QStringLiteral("SELECT COALESCE(MIN(RECORDID1), '01') FROM {USERFILE} WHERE upper(USERID) = ?"), {toUser.toUpper()})
                .toString();
        SyncMenuRights(db, menuEntries(), toUser.toUpper(), recordId);
    }
    int copied = 0;
    // Matched by name, not by id, and an entry the target lacks is passed over. If two source rows
    // share a name, the one with the later MNUID is written last and stays.
    for (const auto &s : source)
        copied += db.exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = ? WHERE upper(USERID) = ? AND MNUNAME = ?"),
                          {s.second, toUser.toUpper(), s.first});
    // the rows or the user went meanwhile (another administrator)
    if (copied == 0) {
        // The same check runs again to find the reason; throwing here leaves before the commit.
        const QString why = nothingToCopy(db, fromUser, toUser);
        throw Refusal(why.isEmpty() ? QStringLiteral("Nothing was copied.") : why);
    }
    schema::writeActivityLog(db, QStringLiteral("RIGHTS_COPIED"),
                             QStringLiteral("Menu rights of %1 copied to %2 (%3 entries)").arg(fromUser.toUpper(), toUser.toUpper()).arg(copied));
    tx.commit();
}

void lockForAllUsers(db::Database &db, const QString &menuId, const QString &menuType)
{
    schema::requireRightsKeeper(db);
    db::Transaction tx(db);
    // Only the first digit is replaced: "01100" becomes "11100", so the view and add digits
    // survive in the row.
    if (db.exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = '1' || substr(COALESCE(SECTYPE, ''), 2) "
                               "WHERE MNUID = ? AND MNUTYPE = ?"),
                {menuId, menuType})
        > 0)
        schema::writeActivityLog(db, QStringLiteral("RIGHTS_CHANGED"), QStringLiteral("Menu entry %1 locked for all users").arg(menuId));
    tx.commit();
}

// Replaces the whole SECTYPE, lock digit included: "01000" unlocks the entry for everyone and
// leaves only view.
void saveForAllUsers(db::Database &db, const QString &menuId, const QString &menuType, const QString &sectype)
{
    schema::requireRightsKeeper(db);
    db::Transaction tx(db);
    if (db.exec(QStringLiteral("UPDATE {CUMNUFILE} SET SECTYPE = ? WHERE MNUID = ? AND MNUTYPE = ?"), {sectype, menuId, menuType}) > 0)
        schema::writeActivityLog(db, QStringLiteral("RIGHTS_CHANGED"), QStringLiteral("Menu entry %1 set to %2 for all users").arg(menuId, sectype));
    tx.commit();
}

// This order is shared: it sets the SELECT and INSERT column lists, the index of each flag and the
// label that goes with it. A new column also needs ClientFieldCount and the placeholders in
// insertClientFields() raised.
const QStringList &clientFieldColumns()
{
    static const QStringList c = {QStringLiteral("ITAXNO"), QStringLiteral("BRANCHIND"), QStringLiteral("SUBBRANCHIND"),
                                  QStringLiteral("STATECODE"), QStringLiteral("NSETAX"), QStringLiteral("STAMP"),
                                  QStringLiteral("OPENBAL"), QStringLiteral("MOBILE"), QStringLiteral("EMAIL"),
                                  QStringLiteral("PHNOS")};
    return c;
}

const QStringList &clientFieldLabels()
{
    static const QStringList l = [] {
        QStringList x = clientFieldColumns();
        // Index 5 is STAMP, so this number has to follow if the columns are reordered.
        x[5] = QStringLiteral("STAMPDUTY");
        return x;
    }();
    return l;
}

std::array<bool, ClientFieldCount> loadClientFields(db::Database &db, const QString &userId, bool closedByDefault)
{
    std::array<bool, ClientFieldCount> flags{};
    auto q = db.query(QStringLiteral("SELECT ") + clientFieldColumns().join(QStringLiteral(", "))
                          + QStringLiteral(" FROM {CLNTSEC} WHERE upper(USERID) = ?"),
                      {userId.toUpper()});
    if (!q.next()) {
        flags.fill(!closedByDefault);
        return flags;
    }
    // Only "F" closes a field; a null or any other text leaves it open, whatever `closedByDefault`
    // says, since that counts only when there is no row.
    for (int i = 0; i < ClientFieldCount; ++i)
        flags[i] = q.text(i) != QLatin1String("F");
    return flags;
}

namespace {

// Takes the flags as raw values: saveClientFields() passes "T" and "F", while copyClientFields()
// passes what it read, so a null stays null.
void insertClientFields(db::Database &db, const QString &userId, const QVariantList &flags)
{
    QVariantList binds = {userId.toUpper()};
    binds += flags;
    db.exec(QStringLiteral("INSERT INTO {CLNTSEC} (USERID, ") + clientFieldColumns().join(QStringLiteral(", "))
                + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            binds);
}

} // namespace

void saveClientFields(db::Database &db, const QString &userId, const std::array<bool, ClientFieldCount> &flags)
{
    schema::requireRightsKeeper(db);
    QVariantList values;
    for (bool f : flags)
        values.append(f ? QStringLiteral("T") : QStringLiteral("F"));
    db::Transaction tx(db);
    // The client-field rights held whole: a copy to every user replaces them all.
    HoldMaster(db, QStringLiteral("CLNTSEC"), {});
    db.exec(QStringLiteral("DELETE FROM {CLNTSEC} WHERE upper(USERID) = ?"), {userId.toUpper()});
    insertClientFields(db, userId, values);
    schema::writeActivityLog(db, QStringLiteral("RIGHTS_CHANGED"), QStringLiteral("Client-field rights of %1 saved").arg(userId.toUpper()));
    tx.commit();
}

void copyClientFields(db::Database &db, const QString &fromUser, const QString &toUser)
{
    schema::requireRightsKeeper(db);
    const QString from = fromUser.toUpper();
    // "ALL" is matched in capitals only; "all" is taken as a user id.
    if (toUser != QLatin1String("ALL") && toUser.toUpper() == from)
        return;
    QList<QVariantList> rows;
    {
        auto q = db.query(QStringLiteral("SELECT ") + clientFieldColumns().join(QStringLiteral(", "))
                              + QStringLiteral(" FROM {CLNTSEC} WHERE upper(USERID) = ?"),
                          {from});
        while (q.next()) {
            QVariantList r;
            for (int i = 0; i < ClientFieldCount; ++i)
                r.append(q.value(i));
            rows.append(r);
        }
    }
    // A source without a row leaves the target's rows alone; going on would delete them and put
    // nothing back.
    if (rows.isEmpty())
        return;
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("CLNTSEC"), {});
    if (toUser != QLatin1String("ALL")) {
        db.exec(QStringLiteral("DELETE FROM {CLNTSEC} WHERE upper(USERID) = ?"), {toUser.toUpper()});
        for (const auto &r : rows)
            insertClientFields(db, toUser, r);
    } else {
        db.exec(QStringLiteral("DELETE FROM {CLNTSEC} WHERE upper(USERID) <> ?"), {from});
        QStringList targets;
        // Ids that differ only in case fold into one target, so it gets a single copy of the
        // source's rows.
        auto q = db.query(QStringLiteral("SELECT DISTINCT upper(USERID) FROM {USERFILE} WHERE USERID IS NOT NULL "
                                         "AND upper(USERID) <> ? ORDER BY 1"),
                          {from});
        while (q.next())
            targets.append(q.text(0));
        for (const auto &t : targets)
            for (const auto &r : rows)
                insertClientFields(db, t, r);
    }
    schema::writeActivityLog(db, QStringLiteral("RIGHTS_COPIED"),
                             QStringLiteral("Client-field rights of %1 copied to %2")
                                 .arg(from, toUser == QLatin1String("ALL") ? QStringLiteral("every other user") : toUser.toUpper()));
    tx.commit();
}

} // namespace kovra::app
