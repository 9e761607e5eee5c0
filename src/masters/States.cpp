/*
 * Loads, saves, deletes and lists the rows of two separate tables, the state master and the GST
 * states. Both saves take the same path: required boxes, then lengths from the schema, then a
 * transaction that holds the code, looks it up and either updates or inserts. Deleting exists for
 * the state master alone and first counts the clients and branches that still depend on the row.
 * The picker lists share one helper that turns a typed prefix into a LIKE pattern.
 */
#include "masters/States.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

namespace kovra::masters {

using db::Database;

namespace {

// A box's text that its column cannot hold is refused, naming the box.
void checkLength(const QString &table, const QString &column, const QString &value, const QString &caption,
                 const QString &field)
{
    // A length of zero or less means there is no limit to check. The limit comes from the schema,
    // so it follows a change to the column's definition.
    const int length = schema::column(table, column).length;
    if (length > 0 && value.size() > length)
        throw Refusal(QStringLiteral("%1 may have at most %2 characters").arg(caption).arg(length), field);
}

// Runs a picker query with a single placeholder, the name pattern. `columns` must not exceed the
// number of columns that the query selects.
QList<QStringList> rows(Database &db, const QString &sql, const QString &prefix, int columns)
{
    QList<QStringList> out;
    // Percent signs typed by the user are removed before the closing one is added, so "ma%h"
    // searches for "MAH%". An empty prefix becomes "%", which matches any name that is not null.
    auto q = db.query(sql, {QString(prefix.toUpper().remove(QLatin1Char('%')) + QLatin1Char('%'))});
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << q.text(i);
        out << row;
    }
    return out;
}

} // namespace

std::optional<StateRow> loadState(Database &db, const QString &code)
{
    auto q = db.query(QStringLiteral("SELECT CODE, NAME, UT, STATEID, STATE_GSTIN FROM {STATEMST} WHERE CODE = ?"), {code});
    if (!q.next())
        return std::nullopt;
    // The values follow the order of the SELECT list and of the struct's members, so a column
    // added to one has to be added to the others. A null UT reads as "N".
    return StateRow{q.text(0), q.text(1), q.isNull(2) ? QStringLiteral("N") : q.text(2), q.text(3), q.text(4)};
}

Saved saveState(Database &db, const StateRow &r)
{
    if (r.code.isEmpty())
        throw Refusal(QStringLiteral("Enter the State Code"), QStringLiteral("Text1"));
    if (r.name.isEmpty())
        throw Refusal(QStringLiteral("Enter the State Name"), QStringLiteral("Text2"));
    const QString table = QStringLiteral("STATEMST");
    checkLength(table, QStringLiteral("CODE"), r.code, QStringLiteral("The State Code"), QStringLiteral("Text1"));
    checkLength(table, QStringLiteral("NAME"), r.name, QStringLiteral("The State Name"), QStringLiteral("Text2"));
    checkLength(table, QStringLiteral("STATE_GSTIN"), r.gstin, QStringLiteral("The GSTIN"), QStringLiteral("Text4"));
    db::Transaction tx(db);
    // Taken inside the transaction and before the lookup, so that the choice between insert and
    // update is made, and carried out, after the hold.
    HoldMaster(db, table, {r.code});
    const bool known = db.exists(QStringLiteral("SELECT 1 FROM {STATEMST} WHERE CODE = ?"), {r.code});
    // One list serves both statements: the code stands last, where the UPDATE has its WHERE and
    // the INSERT its CODE column. Reordering the columns of either statement means reordering this
    // list and the other statement.
    const QVariantList values{r.name, r.ut, r.stateId, r.gstin, r.code};
    if (known)
        db.exec(QStringLiteral("UPDATE {STATEMST} SET NAME = ?, UT = ?, STATEID = ?, STATE_GSTIN = ? WHERE CODE = ?"), values);
    else
        db.exec(QStringLiteral("INSERT INTO {STATEMST} (NAME, UT, STATEID, STATE_GSTIN, CODE) VALUES (?, ?, ?, ?, ?)"), values);
    tx.commit();
    return known ? Saved::Updated : Saved::Inserted;
}

void deleteState(Database &db, const QString &code)
{
    // Loaded in full rather than just tested for, because the branch count below needs the row's
    // GST state code.
    const auto state = loadState(db, code);
    if (!state)
        throw Refusal(QStringLiteral("The State Code \"%1\" is not on file; nothing is deleted").arg(code), QStringLiteral("Text1"));
    const qint64 clients = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE STATECODE = ?"), {code}).toLongLong();
    // A branch names its dealing state by GST state code; it loses its state
    // only when no other state carries that code.
    const qint64 branches =
        state->stateId.isEmpty()
            ? 0
            : db.scalar(QStringLiteral("SELECT COUNT(*) FROM {BRANCHMST} WHERE STCODE = ? AND NOT EXISTS "
                                       "(SELECT 1 FROM {STATEMST} WHERE STATEID = ? AND CODE <> ?)"),
                        {state->stateId, state->stateId, code})
                  .toLongLong();
    // Suppose two states share the GST state code 27: deleting one counts no branches, since the
    // other still carries the code. Once a single state has it, each branch with STCODE 27 counts
    // and blocks the deletion. A state with an empty GST state code is held back by clients alone.
    if (clients + branches > 0)
        throw Refusal(QStringLiteral("The state \"%1\" is used by %2 client(s) and %3 branch(es); it cannot be deleted")
                          .arg(code)
                          .arg(clients)
                          .arg(branches),
                      QStringLiteral("Text1"));
    db.exec(QStringLiteral("DELETE FROM {STATEMST} WHERE CODE = ?"), {code});
}

std::optional<GstStateRow> loadGstState(Database &db, const QString &code)
{
    auto q = db.query(QStringLiteral("SELECT CODE, NAME, UT, STATE_GSTIN FROM {GSTSTATEMST} WHERE CODE = ?"), {code});
    if (!q.next())
        return std::nullopt;
    // This table has no STATEID column, so the GSTIN is at index 3 here and not at 4 as in
    // loadState.
    return GstStateRow{q.text(0), q.text(1), q.isNull(2) ? QStringLiteral("N") : q.text(2), q.text(3)};
}

Saved saveGstState(Database &db, const GstStateRow &r)
{
    if (r.code.isEmpty())
        throw Refusal(QStringLiteral("State Code is Missing"), QStringLiteral("Text1"));
    if (r.name.isEmpty())
        throw Refusal(QStringLiteral("State Name is Missing"), QStringLiteral("Text2"));
    const QString table = QStringLiteral("GSTSTATEMST");
    checkLength(table, QStringLiteral("CODE"), r.code, QStringLiteral("The State Code"), QStringLiteral("Text1"));
    checkLength(table, QStringLiteral("NAME"), r.name, QStringLiteral("The State Name"), QStringLiteral("Text2"));
    checkLength(table, QStringLiteral("STATE_GSTIN"), r.gstin, QStringLiteral("The GSTIN"), QStringLiteral("Text3"));
    db::Transaction tx(db);
    HoldMaster(db, table, {r.code});
    const bool known = db.exists(QStringLiteral("SELECT 1 FROM {GSTSTATEMST} WHERE CODE = ?"), {r.code});
    // The GSTIN comes before UT here, the reverse of saveState, so the two lists are not
    // interchangeable. The code is again last to suit both statements.
    const QVariantList values{r.name, r.gstin, r.ut, r.code};
    if (known)
        db.exec(QStringLiteral("UPDATE {GSTSTATEMST} SET NAME = ?, STATE_GSTIN = ?, UT = ? WHERE CODE = ?"), values);
    else
        db.exec(QStringLiteral("INSERT INTO {GSTSTATEMST} (NAME, STATE_GSTIN, UT, CODE) VALUES (?, ?, ?, ?)"), values);
    tx.commit();
    return known ? Saved::Updated : Saved::Inserted;
}

QStringList gstStateItems(Database &db)
{
    QStringList out;
    // Rows without a code are left out, as their item would have nothing before the hyphen to
    // identify the state.
    auto q = db.query(QStringLiteral("SELECT CODE, NAME FROM {GSTSTATEMST} WHERE CODE IS NOT NULL ORDER BY CODE"));
    while (q.next())
        out << q.text(0) + QLatin1Char('-') + q.text(1);
    return out;
}

QList<QStringList> statePickRows(Database &db, const QString &prefix)
{
    // The 4 matches the columns selected. Sorting by code after name keeps states of the same name
    // in a steady order.
    return rows(db, QStringLiteral("SELECT CODE, NAME, UT, STATEID FROM {STATEMST} WHERE NAME LIKE ? ORDER BY NAME, CODE"), prefix, 4);
}

QList<QStringList> gstStatePickRows(Database &db, const QString &prefix)
{
    // The stored name is put in capitals to match the capitalised pattern, so "mah" finds
    // "Maharashtra".
    return rows(db, QStringLiteral("SELECT CODE, NAME, UT FROM {GSTSTATEMST} WHERE UPPER(NAME) LIKE ? ORDER BY NAME, CODE"), prefix, 3);
}

} // namespace kovra::masters
