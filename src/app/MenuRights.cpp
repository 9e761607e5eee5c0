/*
 * Gives users their menu-rights rows in CUMNUFILE and turns those rows into the menu entries and
 * toolbar buttons to disable. Rows and entries are matched by caption, while the ids are worked
 * out from the order of the entry list. SyncMenuRights has to add the missing rows before
 * ApplyMenuRights reads them, since an entry without a row counts as not viewable. mapMenuRightIds
 * brings stored ids back in line when the list's numbering has moved.
 */
#include "app/MenuRights.h"

#include "db/Database.h"

#include <QHash>
#include <QMap>

#include <algorithm>

namespace kovra::app {

// A "1" in the first place locks an entry and a "1" in the second allows viewing, so "01111" opens
// it and "10000" closes it. A record id other than exactly "00", an empty one included, gets the
// closed form.
QString defaultRights(const QString &userRecordId)
{
    return userRecordId == QLatin1String("00") ? QStringLiteral("01111") : QStringLiteral("10000");
}

namespace {

QHash<QString, QString> rightsOf(db::Database &db, const QString &loginUser)
{
    QHash<QString, QString> rows;
    auto q = db.query(QStringLiteral("SELECT MNUNAME, SECTYPE FROM {CUMNUFILE} WHERE USERID = ?"), {loginUser});
    while (q.next())
        rows.insert(q.text(0), q.text(1));
    return rows;
}

} // namespace

// The result runs parallel to `entries`. Menu A followed by a plain, an added and a plain entry
// gives A, A01, A03, A02, so an added entry never shifts the plain ones behind it.
QStringList menuIdsOf(const QList<MenuEntry> &entries)
{
    auto numbered = [](const QString &letter, int n) -> QString { return letter + QString::number(n).rightJustified(2, QLatin1Char('0')); };
    QStringList ids;
    ids.reserve(entries.size());
    // Each menu's entries of the rules first, then the added ones after them.
    QString letter;
    int counter = 1;
    QList<qsizetype> added;
    auto numberAdded = [&] {
        for (qsizetype i : std::as_const(added))
            ids[i] = numbered(letter, counter++);
        added.clear();
    };
    for (const auto &e : entries) {
        const QString main = mainMenuLetter(e.caption);
        if (!main.isEmpty()) {
            // Has to run before `letter` and `counter` change: the waiting entries belong to the
            // menu that just ended.
            numberAdded();
            letter = main;
            counter = 1;
            ids << main;
        } else if (e.added) {
            added << ids.size();
            // Holds the entry's index until numberAdded fills in the id.
            ids << QString();
        } else {
            ids << numbered(letter, counter++);
        }
    }
    // No further main entry follows the last menu to trigger its numbering.
    numberAdded();
    return ids;
}

// Rows already there keep their rights and id. It opens no transaction, so the caller's decides
// whether the new rows stand or fall together.
void SyncMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser,
                    const QString &userRecordId)
{
    const QString rights = defaultRights(userRecordId);
    const QHash<QString, QString> existing = rightsOf(db, loginUser);
    const QStringList ids = menuIdsOf(entries);
    QSet<QString> made;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const MenuEntry &e = entries[i];
        if (existing.contains(e.caption) || made.contains(e.caption))
            continue;
        const QString type = mainMenuLetter(e.caption).isEmpty() ? QStringLiteral("0") : QStringLiteral("1");
        db.exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE, MNUTYPE) VALUES (?, ?, ?, ?, ?)"),
                {ids[i], e.caption, loginUser, rights, type});
        made.insert(e.caption);
    }
}

// Returns the number of captions moved, not of rows changed; a second run on the same list finds
// nothing to move.
int mapMenuRightIds(db::Database &db, const QList<MenuEntry> &entries)
{
    const QStringList ids = menuIdsOf(entries);
    QHash<QString, QString> idOf; // caption -> its id (the first entry of a caption shown twice)
    QSet<QString> owned;
    QHash<QString, int> lastPlace; // menu letter -> its highest place
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!idOf.contains(entries[i].caption))
            idOf.insert(entries[i].caption, ids[i]);
        owned.insert(ids[i]);
        if (ids[i].size() > 1)
            lastPlace[ids[i].left(1)] = std::max(lastPlace.value(ids[i].left(1)), ids[i].mid(1).toInt());
    }
    // Each caption's rows and the lowest id they carry.
    QMap<QString, QPair<QString, bool>> rows; // caption -> (lowest id, all rows carry it)
    {
        auto q = db.query(QStringLiteral("SELECT DISTINCT MNUNAME, MNUID FROM {CUMNUFILE} WHERE MNUNAME IS NOT NULL "
                                         "ORDER BY MNUNAME, MNUID"));
        while (q.next()) {
            auto it = rows.find(q.text(0));
            if (it == rows.end())
                rows.insert(q.text(0), {q.text(1), true});
            else
                it->second = false;
        }
    }
    QList<QPair<QString, QString>> moves; // caption -> new id
    QList<QString> strays;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const auto known = idOf.constFind(it.key());
        if (known != idOf.cend()) {
            // Rows with mixed ids move even when the lowest is already right.
            if (!it->second || it->first != *known)
                moves.append({it.key(), *known});
        } else if (it->first.size() > 1) {
            strays << it.key();
        }
    }
    // A caption the menu lacks keeps its lowest id while no one else owns it,
    // else it takes the next free place of its menu.
    QStringList crowded;
    for (const QString &caption : std::as_const(strays)) {
        const auto &[id, single] = rows[caption];
        if (owned.contains(id)) {
            crowded << caption;
            continue;
        }
        // Claimed in caption order: of two strays sharing an id, the second finds it owned and
        // becomes crowded.
        owned.insert(id);
        if (!single)
            moves.append({caption, id});
    }
    for (const QString &caption : std::as_const(crowded)) {
        const QString letter = rows.value(caption).first.left(1);
        QString to;
        // With A05 the menu's highest place, a crowded stray gets A06, or A07 if another stray
        // kept A06.
        do
            to = letter + QString::number(++lastPlace[letter]).rightJustified(2, QLatin1Char('0'));
        while (owned.contains(to));
        owned.insert(to);
        moves.append({caption, to});
    }
    if (moves.isEmpty())
        return 0;
    db::Transaction tx(db);
    for (const auto &[caption, id] : std::as_const(moves))
        db.exec(QStringLiteral("UPDATE {CUMNUFILE} SET MNUID = ? WHERE MNUNAME = ? AND (MNUID IS NULL OR MNUID <> ?)"),
                {id, caption, id});
    tx.commit();
    return int(moves.size());
}

bool rightsAllowView(const QString &sectype)
{
    // An empty or one-character value fails the second test, so a missing row denies viewing.
    return sectype.mid(0, 1) != QLatin1String("1") && sectype.mid(1, 1) == QLatin1String("1");
}

AppliedRights ApplyMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser)
{
    AppliedRights out;
    const QHash<QString, QString> rows = rightsOf(db, loginUser);
    const auto &buttons = toolbarButtons();
    for (const auto &e : entries) {
        if (rightsAllowView(rows.value(e.caption)))
            continue;
        out.disabledEntries.insert(e.name);
        for (int i = 0; i < buttons.size(); ++i) {
            if (buttons[i].caption == e.caption || buttons[i].toolTip == e.caption) {
                // Button numbers count from 1.
                out.disabledButtons.insert(i + 1);
                break;
            }
        }
    }
    return out;
}

// `locked` keeps the caller's value when there is no row (false is returned) or the first
// character is neither "0" nor "1".
bool LoadMenuRights(db::Database &db, const QString &caption, const QString &loginUser, bool &locked)
{
    auto q = db.query(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE MNUNAME = ? AND USERID = ?"), {caption, loginUser});
    if (!q.next())
        return false;
    const QString first = q.text(0).left(1);
    if (first == QLatin1String("1"))
        locked = true;
    else if (first == QLatin1String("0"))
        locked = false;
    return true;
}

} // namespace kovra::app
