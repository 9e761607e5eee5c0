/*
 * Saves, deletes and lists the rows of four mapping tables, and refuses a save that would leave
 * two rows for one trade to match. A save trims its input, sets the values by name in a NamedSql
 * and builds one key condition over them; the checks, the write and the log then share that pair,
 * so a name the condition uses must be set before the first statement runs. From the hold on the
 * master to the commit a save stays in one transaction, and a refusal leaves by exception before
 * anything is written. Saves log after the write and deletes before it, because the log entry is
 * read from the table itself. The listings only read, and their sort order matters to the look-up
 * of a single terminal code.
 */
#include "clients/Mappings.h"

#include "clients/CodeResolution.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/NamedSql.h"
#include "schema/Schema.h"

namespace kovra::clients {

using db::NamedSql;

namespace {

// The first row `where` finds, named as a clash names it; empty: none.
QString firstRow(db::Database &db, const NamedSql &v, const QString &table, const QString &alias, const QString &where)
{
    // `where` is SQL text that reaches its values through names set in `v` and its columns through
    // `alias`. ORDER BY 1 sorts by the row text, so with several rows found the same one is named
    // each time.
    auto q = v.query(db, QStringLiteral("SELECT ") + mappingRowText(table) + QStringLiteral(" FROM {%1} %2 WHERE ").arg(table, alias)
                             + where + QStringLiteral(" ORDER BY 1 LIMIT 1"));
    // Callers test the result with isEmpty(), so the empty string is their sign that there is no
    // clash.
    return q.next() ? q.text(0).trimmed() : QString();
}

// Leaves by exception in every case, so callers need no return after it, and their commit is not
// reached.
[[noreturn]] void refuseClash(const QString &table, const QString &row, const QString &field)
{
    // A table outside the three compared here gets the last wording; among the callers that is
    // CP_TMMST.
    const QString master = table == QLatin1String("CUBRANCHFILE") ? QStringLiteral("terminal master")
        : table == QLatin1String("TMMASTER")                      ? QStringLiteral("TM master")
        : table == QLatin1String("TM_CUST")                       ? QStringLiteral("CP code master")
                                                                  : QStringLiteral("TM/CP mapping");
    // Both values go in through one arg() call, which replaces in a single pass: a row text that
    // itself holds "%2" stays as it is.
    throw Refusal(QStringLiteral("This mapping clashes with the %1 row (%2): one trade would match both. "
                                 "Change or delete that row first.")
                      .arg(master, row),
                  field);
}

// Rows of `where` beyond the one a save would change: two rows of one key
// already clash with each other.
void refuseSecondRow(db::Database &db, const NamedSql &v, const QString &table, const QString &alias, const QString &where,
                     const QString &field)
{
    // A count of 0 means the save will insert and 1 that it meets its own row. From 2 on, the rows
    // clash whatever is being saved, and an UPDATE by the same condition would change them all.
    if (v.scalar(db, QStringLiteral("SELECT COUNT(*) FROM {%1} %2 WHERE ").arg(table, alias) + where).toLongLong() > 1)
        refuseClash(table, firstRow(db, v, table, alias, where), field);
}

// Logs the rows of `table` (as `alias`) that `where` finds: after a save,
// the rows written; before a delete, the rows deleted.
void logRows(db::Database &db, NamedSql v, const QString &table, const QString &alias, const QString &where, const QString &action,
             const QString &user)
{
    // `v` is taken by value, so the three log names are added to a copy and the caller's set stays
    // as it was.
    v.set(QStringLiteral("logtable"), table).set(QStringLiteral("logaction"), action).set(QStringLiteral("loguser"), user);
    // INSERT ... SELECT writes one log row for each row found, with the text as the table holds it
    // at that moment. When `where` finds nothing, nothing is logged.
    v.exec(db, QStringLiteral("INSERT INTO {CUMAPPING_LOG} (TABLENAME, ACTION, MAPPING, LOGIN_USERID, CHNGDATE) SELECT :logtable, "
                              ":logaction, ") + mappingRowText(table) + QStringLiteral(", :loguser, {NOW} FROM {%1} %2 WHERE ").arg(table, alias)
                   + where);
}

// Deletes the rows `where` finds, logging each first.
int deleteRows(db::Database &db, const NamedSql &v, const QString &table, const QString &alias, const QString &where, const QString &user)
{
    // One transaction spans the log and the DELETE, so that neither is kept without the other.
    db::Transaction tx(db);
    // This has to come before the DELETE: afterwards `where` would find no rows to copy into the
    // log.
    logRows(db, v, table, alias, where, QStringLiteral("DELETE"), user);
    // The alias is declared here too because `where` names its columns through it.
    const int deleted = v.exec(db, QStringLiteral("DELETE FROM {%1} AS %2 WHERE ").arg(table, alias) + where);
    tx.commit();
    return deleted;
}

// In SQL, "= NULL" is not true for any row, so an empty value needs IS NULL to find the rows
// without one. With the name "prefix", the value "AB" gives " B.PREFIX = :prefix " and an empty
// one " B.PREFIX IS NULL ". The value is not put into the text; the caller sets it under `name`.
QString equalOrNull(const QString &column, const QString &name, const QString &value)
{
    return value.isEmpty() ? QStringLiteral(" %1 IS NULL ").arg(column) : QStringLiteral(" %1 = :%2 ").arg(column, name);
}

} // namespace

namespace {

// The enumerator's own character is the RECORDTYPE: Prefix gives "P". Plain has the value 0 and
// gives a null string, which is why conditions on plain rows test IS NULL instead of comparing
// with :type.
QString typeOf(TerminalKind kind)
{
    return kind == TerminalKind::Plain ? QString() : QString(QLatin1Char(char(kind)));
}

// Works on its own copy through pointers to the members. The remarks and the user stay as typed.
TerminalMapping trimmed(TerminalMapping r)
{
    for (QString *s : {&r.exchange, &r.code, &r.client, &r.proClient, &r.brokerCode, &r.ctclId, &r.prefix})
        *s = s->trimmed();
    return r;
}

// The row's values by name, and the condition (over B) that finds the row
// a save writes: a plain row by its code, CTCL id and prefix, a CTCL row by
// its code and CTCL id, the others by code and kind.
QString terminalKey(const TerminalMapping &r, NamedSql &v)
{
    // More names are set than the key uses: the INSERT and UPDATE of a save take :client, :pro,
    // :broker and :remarks from the same `v`.
    v.set(QStringLiteral("x"), r.exchange)
        .set(QStringLiteral("type"), typeOf(r.kind))
        .set(QStringLiteral("code"), r.code)
        .set(QStringLiteral("client"), r.client)
        .set(QStringLiteral("pro"), r.proClient)
        .set(QStringLiteral("broker"), r.brokerCode)
        .set(QStringLiteral("ctcl"), r.ctclId)
        .set(QStringLiteral("prefix"), r.prefix)
        .set(QStringLiteral("remarks"), r.remarks);
    const QString ofType = r.kind == TerminalKind::Plain ? QStringLiteral(" B.RECORDTYPE IS NULL ") : QStringLiteral(" B.RECORDTYPE = :type ");
    // The stored code is trimmed for the comparison, so `r` must come in trimmed as well; a code
    // with a blank at its end would find no row.
    QString key = ofType + QStringLiteral(" AND B.EXCHANGE = :x AND TRIM(B.BRANCHCODE) = :code ");
    // For a plain row, an empty CTCL id or prefix is part of the key: code 42 with prefix AB and
    // no CTCL id finds just the row whose CTCLID is null and whose PREFIX is AB. For a CTCL row, a
    // null and a blank CTCL id count as the same.
    if (r.kind == TerminalKind::Plain)
        key += QStringLiteral(" AND ") + equalOrNull(QStringLiteral("B.CTCLID"), QStringLiteral("ctcl"), r.ctclId)
            + QStringLiteral(" AND ") + equalOrNull(QStringLiteral("B.PREFIX"), QStringLiteral("prefix"), r.prefix);
    else if (r.kind == TerminalKind::ValidCtcl)
        key += QStringLiteral(" AND COALESCE(TRIM(B.CTCLID), '') = COALESCE(:ctcl, '') ");
    return key;
}

} // namespace

// Inserts the row when its key is new. A stored plain or prefix row is updated, while a stored row
// of another kind is left alone and gives 0, since being there is all that it says.
int saveTerminalMapping(db::Database &db, const TerminalMapping &in, const QString &field)
{
    const TerminalMapping r = trimmed(in);
    // A blank code is no error here: nothing is saved and nothing refused.
    if (r.code.isEmpty())
        return 0;
    NamedSql v;
    const QString key = terminalKey(r, v);
    const QString table = QStringLiteral("CUBRANCHFILE");
    // The exchange's terminal rows held: what is checked below still holds
    // when the row is written, whoever saves beside this operator.
    db::Transaction tx(db);
    HoldMaster(db, table, {r.exchange});

    // A plain row clashes with another of the user id (the pro steps ignore
    // its leading zeros) and prefix whose CTCL id agrees on the characters
    // the resolution compares; a prefix row with one whose code begins with
    // its own or the other way round.
    if (r.kind == TerminalKind::Plain) {
        // Two CTCL ids that differ only after this length count as equal. Outside BSE, ids that
        // share their first 12 characters and differ at the 13th clash; on BSE the 13th still
        // tells them apart.
        const int n = r.exchange == QLatin1String("BSE") ? 13 : 12;
        v.set(QStringLiteral("user"), withoutLeadingZeros(r.code)).set(QStringLiteral("ctcln"), r.ctclId.left(n));
        // A row without a CTCL id clashes only with others without one, so a general row and rows
        // for single CTCL ids can stand side by side for one user id.
        const QString ctcl = r.ctclId.isEmpty()
            ? QStringLiteral(" B.CTCLID IS NULL ")
            : QStringLiteral(" B.CTCLID IS NOT NULL AND SUBSTR(B.CTCLID, 1, %1) = :ctcln ").arg(n);
        // A stored " 0042" is compared as "42", so saving code 42 is refused while that row
        // exists, even for the same client. The NOT around the key leaves out the row this save
        // would itself update.
        const QString other = QStringLiteral(" B.RECORDTYPE IS NULL AND B.EXCHANGE = :x AND LTRIM(TRIM(B.BRANCHCODE), '0') = :user AND ")
            + equalOrNull(QStringLiteral("B.PREFIX"), QStringLiteral("prefix"), r.prefix) + QStringLiteral(" AND ") + ctcl
            + QStringLiteral(" AND NOT (") + key + QStringLiteral(")");
        const QString clash = firstRow(db, v, table, QStringLiteral("B"), other);
        if (!clash.isEmpty())
            refuseClash(table, clash, field);
    } else if (r.kind == TerminalKind::Prefix && !r.client.isEmpty()) {
        // The length serves the second half of the test. Saving "AB" beside a stored "ABC" clashes
        // because the first 2 characters of "ABC" are "AB"; saving "ABC" beside "AB" is caught by
        // the first half. An equal code is left out, being the row to update. Rows without a
        // client take no part on either side.
        v.set(QStringLiteral("length"), int(r.code.size()));
        const QString clash = firstRow(db, v, table, QStringLiteral("B"),
                                       QStringLiteral(" B.RECORDTYPE = 'P' AND B.EXCHANGE = :x AND B.CLIENTID IS NOT NULL "
                                                      "AND TRIM(B.BRANCHCODE) <> :code "
                                                      "AND (SUBSTR(:code, 1, LENGTH(TRIM(B.BRANCHCODE))) = TRIM(B.BRANCHCODE) "
                                                      "OR SUBSTR(TRIM(B.BRANCHCODE), 1, :length) = :code)"));
        if (!clash.isEmpty())
            refuseClash(table, clash, field);
    }
    // These are the two kinds whose stored row gets updated below, and the UPDATE would change
    // every row of the key.
    if (r.kind == TerminalKind::Plain || r.kind == TerminalKind::Prefix)
        refuseSecondRow(db, v, table, QStringLiteral("B"), key, field);

    // Asked while the master is held, so the choice between INSERT and UPDATE still fits when the
    // write runs.
    const bool exists = v.exists(db, QStringLiteral("SELECT 1 FROM {CUBRANCHFILE} B WHERE ") + key);
    int written = 0;
    if (!exists) {
        written = v.exec(db, QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE, CLIENTID, PROCLIENT, "
                                            "BROKERCODE, CTCLID, PREFIX, REMARKS) VALUES (:x, :type, :code, :client, :pro, :broker, "
                                            ":ctcl, :prefix, :remarks)"));
    } else if (r.kind == TerminalKind::Plain) {
        // CTCLID and PREFIX are not set because they belong to a plain row's key and already have
        // these values.
        written = v.exec(db, QStringLiteral("UPDATE {CUBRANCHFILE} AS B SET CLIENTID = :client, PROCLIENT = :pro, "
                                            "BROKERCODE = :broker, REMARKS = :remarks WHERE ") + key);
    } else if (r.kind == TerminalKind::Prefix) {
        // The key of a prefix row is its code and kind alone, so the CTCL id can change here. The
        // broker code, prefix and remarks keep their stored values.
        written = v.exec(db, QStringLiteral("UPDATE {CUBRANCHFILE} AS B SET CLIENTID = :client, PROCLIENT = :pro, CTCLID = :ctcl "
                                            "WHERE ") + key);
    }
    // Neither UPDATE touches a column of its own key, so the same condition finds the row again
    // after the write.
    if (written > 0)
        logRows(db, v, table, QStringLiteral("B"), key, QStringLiteral("SAVE"), r.user);
    tx.commit();
    return written;
}

// A stored key is not moved to another client: a different client is refused and the same one
// gives 0, so changing the client takes a delete first.
int saveMemberMapping(db::Database &db, const MemberMapping &in, const QString &field)
{
    MemberMapping r = in;
    for (QString *s : {&r.tmid, &r.client, &r.exchange, &r.ucc})
        *s = s->trimmed();
    // A row of no exchange is matched by no reader.
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Mandatory."), field);
    NamedSql v;
    v.set(QStringLiteral("tm"), r.tmid).set(QStringLiteral("client"), r.client).set(QStringLiteral("x"), r.exchange).set(QStringLiteral("ucc"), r.ucc);
    // The member's UCC row, or its member-wide row: an empty UCC names the
    // member-wide row only, never a UCC row of the same client.
    const QString key = QStringLiteral(" T.TMID = :tm AND T.EXCHANGE = :x AND ") + equalOrNull(QStringLiteral("T.UCC"), QStringLiteral("ucc"), r.ucc);
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("TMMASTER"), {r.exchange});
    // COALESCE makes a stored row without a client count as a different one; a bare <> against
    // NULL would pass over it.
    const QString clash = firstRow(db, v, QStringLiteral("TMMASTER"), QStringLiteral("T"),
                                   key + QStringLiteral(" AND COALESCE(T.CLIENTID, '') <> :client"));
    if (!clash.isEmpty())
        refuseClash(QStringLiteral("TMMASTER"), clash, field);
    // Rows of another client have been refused by now, so what this can still find is the same
    // mapping stored twice.
    refuseSecondRow(db, v, QStringLiteral("TMMASTER"), QStringLiteral("T"), key, field);
    // The one row left under this key already names this client, so there is nothing to write or
    // log.
    if (v.exists(db, QStringLiteral("SELECT 1 FROM {TMMASTER} T WHERE ") + key))
        return 0;
    // Saved without a UCC, the member's row of this client (the first by its
    // UCC) becomes its member-wide row; a row is added only when it has none.
    const QString ofClient = QStringLiteral(" T.TMID = :tm AND T.EXCHANGE = :x AND T.CLIENTID = :client AND T.UCC IS NOT NULL ");
    // Say member M1 has rows for UCC U1 and U5, both of client C. Saving M1 and C without a UCC
    // clears the UCC of the U1 row, the lowest, and leaves U5 as it is; no row is added.
    const bool widen = r.ucc.isEmpty() && v.exists(db, QStringLiteral("SELECT 1 FROM {TMMASTER} T WHERE ") + ofClient);
    // The outer alias W keeps the row being changed apart from the T rows that the subquery
    // searches for the lowest UCC.
    const int written = widen
        ? v.exec(db, QStringLiteral("UPDATE {TMMASTER} AS W SET UCC = NULL WHERE W.TMID = :tm AND W.EXCHANGE = :x AND W.CLIENTID = :client "
                                    "AND W.UCC = (SELECT MIN(T.UCC) FROM {TMMASTER} T WHERE ") + ofClient + QStringLiteral(")"))
        : v.exec(db, QStringLiteral("INSERT INTO {TMMASTER} (TMID, CLIENTID, EXCHANGE, UCC) VALUES (:tm, :client, :x, :ucc)"));
    // For a widened row the key asks for UCC IS NULL, which is true only after the UPDATE, so the
    // log has to follow it.
    logRows(db, v, QStringLiteral("TMMASTER"), QStringLiteral("T"), key, QStringLiteral("SAVE"), r.user);
    tx.commit();
    return written;
}

// Follows the member save without the UCC: a custodial-participant code has one client on an
// exchange, and there is no UPDATE, so another client is refused until the old row is deleted.
int saveCustodianMapping(db::Database &db, const CustodianMapping &in, const QString &field)
{
    CustodianMapping r = in;
    for (QString *s : {&r.cpCode, &r.client, &r.exchange})
        *s = s->trimmed();
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Mandatory."), field);
    NamedSql v;
    v.set(QStringLiteral("cp"), r.cpCode).set(QStringLiteral("client"), r.client).set(QStringLiteral("x"), r.exchange);
    const QString key = QStringLiteral(" T.CPCODE = :cp AND T.EXCHANGE = :x ");
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("TM_CUST"), {r.exchange});
    const QString clash = firstRow(db, v, QStringLiteral("TM_CUST"), QStringLiteral("T"),
                                   key + QStringLiteral(" AND COALESCE(T.CLIENTID, '') <> :client"));
    if (!clash.isEmpty())
        refuseClash(QStringLiteral("TM_CUST"), clash, field);
    refuseSecondRow(db, v, QStringLiteral("TM_CUST"), QStringLiteral("T"), key, field);
    // Reached only when a stored row has the same client, so a repeated save changes nothing and
    // leaves no log entry.
    if (v.exists(db, QStringLiteral("SELECT 1 FROM {TM_CUST} T WHERE ") + key))
        return 0;
    const int written = v.exec(db, QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, EXCHANGE) VALUES (:cp, :client, :x)"));
    logRows(db, v, QStringLiteral("TM_CUST"), QStringLiteral("T"), key, QStringLiteral("SAVE"), r.user);
    tx.commit();
    return written;
}

namespace {

// The CP_TMMST columns that hold a mapping's two codes, and the RECORDFLAG of its kind.
struct CombinedColumns {
    // Callers unpack these by position, so the order of the three is part of the contract.
    QString first, second, flag;
};
// Ties the meaning of `first` and `second` to the kind: for CpTm, the codes CP1 and T9 become
// CP_CODE = CP1 and TMID = T9, while for TmUcc the TM id comes first.
CombinedColumns columnsOf(CombinedKind kind)
{
    switch (kind) {
    case CombinedKind::TmUcc:
        return {QStringLiteral("TMID"), QStringLiteral("UCC"), QStringLiteral("TMUCC")};
    case CombinedKind::CpTm:
        return {QStringLiteral("CP_CODE"), QStringLiteral("TMID"), QStringLiteral("CPTM")};
    // Goes on to the return after the switch, which gives the function a result on every path.
    case CombinedKind::CpUcc:
        break;
    }
    return {QStringLiteral("CP_CODE"), QStringLiteral("UCC"), QStringLiteral("CPUCC")};
}

// Gives each row as texts in the order of the SELECT's columns. Callers know a field only by its
// position, so reordering a SELECT changes what they read.
QList<QStringList> rowsOf(db::Database &db, const QString &sql, const QVariantList &values = {})
{
    QList<QStringList> rows;
    auto q = db.query(sql, values);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.text(i);
        rows << row;
    }
    return rows;
}

} // namespace

// Unlike the member and custodian saves, this one overwrites: a pair already stored gets the new
// client instead of a refusal.
int saveCombinedMapping(db::Database &db, const CombinedMapping &in, const QString &field)
{
    CombinedMapping r = in;
    for (QString *s : {&r.exchange, &r.first, &r.second, &r.client})
        *s = s->trimmed();
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Mandatory."), field);
    const auto [firstColumn, secondColumn, flag] = columnsOf(r.kind);
    // A TM id wider than the column is refused, not cut (SQLite would keep it).
    const int tmWidth = schema::column(QStringLiteral("CP_TMMST"), QStringLiteral("TMID")).length;
    // The TM id is the first code for TmUcc and the second for CpTm. For CpUcc this refers to the
    // UCC, and the column test in the next condition keeps that from being measured against the TM
    // id's width.
    const QString &tmid = firstColumn == QLatin1String("TMID") ? r.first : r.second;
    if ((firstColumn == QLatin1String("TMID") || secondColumn == QLatin1String("TMID")) && tmid.size() > tmWidth)
        throw Refusal(QStringLiteral("TM Id is longer than %1 characters.").arg(tmWidth), field);
    NamedSql v;
    v.set(QStringLiteral("x"), r.exchange)
        .set(QStringLiteral("a"), r.first)
        .set(QStringLiteral("b"), r.second)
        .set(QStringLiteral("client"), r.client)
        .set(QStringLiteral("flag"), flag);
    // The resolution looks each pair of codes up over every row of the
    // exchange, whatever its kind: the pair is the key.
    const QString key = QStringLiteral(" T.EXCHANGE = :x AND T.%1 = :a AND T.%2 = :b ").arg(firstColumn, secondColumn);
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("CP_TMMST"), {r.exchange});
    // Must precede the UPDATE, which would otherwise give both rows of a doubled pair the new
    // client.
    refuseSecondRow(db, v, QStringLiteral("CP_TMMST"), QStringLiteral("T"), key, field);
    const bool exists = v.exists(db, QStringLiteral("SELECT 1 FROM {CP_TMMST} T WHERE ") + key);
    // As the key leaves the kind out, the UPDATE also sets RECORDFLAG to the kind now saved.
    // Neither statement sets the code column that this kind does not use.
    const int written = exists
        ? v.exec(db, QStringLiteral("UPDATE {CP_TMMST} AS T SET CLIENTCD = :client, RECORDFLAG = :flag WHERE ") + key)
        : v.exec(db, QStringLiteral("INSERT INTO {CP_TMMST} (EXCHANGE, %1, %2, CLIENTCD, RECORDFLAG) VALUES (:x, :a, :b, :client, :flag)")
                         .arg(firstColumn, secondColumn));
    // There is no early return for an unchanged pair: saving the same client again is an UPDATE
    // too, and is logged.
    logRows(db, v, QStringLiteral("CP_TMMST"), QStringLiteral("T"), key, QStringLiteral("SAVE"), r.user);
    tx.commit();
    return written;
}

int deleteMemberMapping(db::Database &db, const MemberMapping &r)
{
    NamedSql v;
    // Trimmed as the save does it, so a row saved from the same input is found again. The UCC
    // given in `r` is not looked at.
    v.set(QStringLiteral("tm"), r.tmid.trimmed()).set(QStringLiteral("client"), r.client.trimmed()).set(QStringLiteral("x"), r.exchange.trimmed());
    return deleteRows(db, v, QStringLiteral("TMMASTER"), QStringLiteral("T"),
                      QStringLiteral("T.TMID = :tm AND T.CLIENTID = :client AND T.EXCHANGE = :x"), r.user);
}

int deleteCustodianMapping(db::Database &db, const CustodianMapping &r)
{
    NamedSql v;
    v.set(QStringLiteral("cp"), r.cpCode.trimmed()).set(QStringLiteral("client"), r.client.trimmed()).set(QStringLiteral("x"), r.exchange.trimmed());
    return deleteRows(db, v, QStringLiteral("TM_CUST"), QStringLiteral("T"),
                      QStringLiteral("T.CPCODE = :cp AND T.CLIENTID = :client AND T.EXCHANGE = :x"), r.user);
}

// Stricter than the save, whose key ignores the kind: a pair stored under another RECORDFLAG is
// not deleted.
int deleteCombinedMapping(db::Database &db, const CombinedMapping &r)
{
    const auto [first, second, flag] = columnsOf(r.kind);
    NamedSql v;
    v.set(QStringLiteral("a"), r.first.trimmed())
        .set(QStringLiteral("b"), r.second.trimmed())
        .set(QStringLiteral("x"), r.exchange.trimmed())
        .set(QStringLiteral("flag"), flag)
        .set(QStringLiteral("client"), r.client.trimmed());
    QString where = QStringLiteral("T.%1 = :a AND T.%2 = :b AND T.EXCHANGE = :x AND T.RECORDFLAG = :flag").arg(first, second);
    // An empty client means any client, so the condition is added only when one is given.
    if (!r.client.trimmed().isEmpty())
        where += QStringLiteral(" AND T.CLIENTCD = :client");
    return deleteRows(db, v, QStringLiteral("CP_TMMST"), QStringLiteral("T"), where, r.user);
}

// COALESCE sorts a missing value as an empty text, so its place does not hang on how the database
// orders nulls.
QList<QStringList> memberMappings(db::Database &db)
{
    return rowsOf(db, QStringLiteral("SELECT TMID, CLIENTID, EXCHANGE, UCC FROM {TMMASTER} ORDER BY COALESCE(EXCHANGE, ''), TMID, "
                                     "COALESCE(UCC, ''), COALESCE(CLIENTID, '')"));
}

QList<QStringList> custodianMappings(db::Database &db)
{
    return rowsOf(db, QStringLiteral("SELECT CPCODE, CLIENTID, EXCHANGE FROM {TM_CUST} ORDER BY COALESCE(EXCHANGE, ''), CPCODE, "
                                     "COALESCE(CLIENTID, '')"));
}

QList<QStringList> combinedMappings(db::Database &db, const QString &exchange)
{
    return rowsOf(db, QStringLiteral("SELECT EXCHANGE, CP_CODE, TMID, UCC, CLIENTCD FROM {CP_TMMST} WHERE EXCHANGE = ? "
                                     "ORDER BY COALESCE(CP_CODE, ''), COALESCE(TMID, ''), COALESCE(UCC, ''), COALESCE(CLIENTCD, '')"),
                  {exchange});
}

QList<TerminalMapping> terminalMappings(db::Database &db, const QString &exchange, TerminalKind kind, const QString &search,
                                        const QString &text)
{
    // The column name becomes part of the SQL text and cannot be a bound value, so only these
    // names are let in. With any other name the search is ignored and all rows of the kind come
    // back.
    static const QStringList searchable{QStringLiteral("BRANCHCODE"), QStringLiteral("CLIENTID"), QStringLiteral("PROCLIENT"),
                                        QStringLiteral("CTCLID"), QStringLiteral("PREFIX")};
    NamedSql v;
    v.set(QStringLiteral("x"), exchange).set(QStringLiteral("type"), typeOf(kind)).set(QStringLiteral("text"), text.toUpper())
        .set(QStringLiteral("n"), int(text.size()));
    QString where = (kind == TerminalKind::Plain ? QStringLiteral(" B.RECORDTYPE IS NULL ") : QStringLiteral(" B.RECORDTYPE = :type "))
        + QStringLiteral(" AND B.EXCHANGE = :x AND B.BRANCHCODE IS NOT NULL ");
    // Searching CTCLID for "ab" compares the first 2 characters of the upper-cased column with
    // "AB".
    if (!text.isEmpty() && searchable.contains(search))
        where += QStringLiteral(" AND SUBSTR(UPPER(B.%1), 1, :n) = :text ").arg(search);
    // The fields are read by position below, in the order of TerminalMapping's members after the
    // exchange and kind. The user is not stored in this table and stays empty.
    auto q = v.query(db, QStringLiteral("SELECT B.BRANCHCODE, B.CLIENTID, B.PROCLIENT, B.BROKERCODE, B.CTCLID, B.PREFIX, B.REMARKS "
                                        "FROM {CUBRANCHFILE} B WHERE ") + where
                             + QStringLiteral(" ORDER BY B.BRANCHCODE, COALESCE(B.CTCLID, ''), COALESCE(B.PREFIX, ''), "
                                              "COALESCE(B.CLIENTID, ''), COALESCE(B.PROCLIENT, '')"));
    QList<TerminalMapping> rows;
    while (q.next())
        rows.append({exchange, kind, q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)});
    return rows;
}

std::optional<TerminalMapping> terminalMappingOf(db::Database &db, const QString &exchange, TerminalKind kind, const QString &code)
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    // Relies on the sort order of the listing: with code 42 stored once without a CTCL id and once
    // with one, the row without it sorts first and is returned. Codes are compared trimmed, but
    // case counts.
    for (const TerminalMapping &r : terminalMappings(db, exchange, kind))
        if (r.code.trimmed() == wanted)
            return r;
    return std::nullopt;
}

// Uses the save's key, so the row a save would update is the one deleted here; a blank code
// deletes nothing.
int deleteTerminalMapping(db::Database &db, const TerminalMapping &in)
{
    const TerminalMapping r = trimmed(in);
    if (r.code.isEmpty())
        return 0;
    NamedSql v;
    QString key = terminalKey(r, v);
    // A client or pro client narrows the delete of a plain row. If the stored one differs, no row
    // is found, nothing is logged and the result is 0.
    if (r.kind == TerminalKind::Plain) {
        if (!r.client.isEmpty())
            key += QStringLiteral(" AND TRIM(B.CLIENTID) = :client ");
        if (!r.proClient.isEmpty())
            key += QStringLiteral(" AND TRIM(B.PROCLIENT) = :pro ");
    }
    return deleteRows(db, v, QStringLiteral("CUBRANCHFILE"), QStringLiteral("B"), key, r.user);
}

} // namespace kovra::clients
