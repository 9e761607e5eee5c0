#include "schema/SignIn.h"

#include "db/DataSource.h"
#include "db/Database.h"
#include "schema/ServerAccess.h"

#include <QList>
#include <QPair>

// The sign-in of a role that may not read the users' stored passwords: the
// owner's routines are given a password's stored form for one of a user's
// settings and answer whose it is. Each try is first counted for the user it
// is made for and written to the activity log as a miss, in the try's own
// transaction; its answer, only in a later one, marks that row right or
// wrong, and a wrong one waits a moment. So whatever the caller does with
// the answer's transaction (rolls it back, cancels it, never asks), the try
// stays counted and in the log. Tries of one user take turns, each waiting a
// few seconds at most for another session's, then refused with a row naming
// that session's role. A session signed in through them is known by a table
// of the session's own that only the owner may write (so it ends with the
// session).
namespace kovra::schema {

namespace {

using server::Plan;
using server::Routine;

// The names every routine is written from, and the pieces they share.
struct Names {
    QString s, all, users, misses, key, count, until, signedIn, tried;
    // The users' turns: a lock of the session's transaction for each.
    QString turnOf(const QString &key) const { return QStringLiteral("hashtext('%1 sign-in'), hashtext(%2)").arg(s, key); }
};

Names namesOf(const Plan &p)
{
    for (const QString &n : {p.userKey, p.password, p.missesColumn, p.refusedColumn})
        db::requireIdentifier(n);
    const auto temporary = [&](const char *suffix) { return QStringLiteral("pg_temp.%1_%2").arg(p.schema, QLatin1String(suffix)); };
    return {p.schema, server::groupList(p), server::qualified(p, p.users), server::qualified(p, p.missesTable), p.userKey,
            p.missesColumn, p.refusedColumn, temporary("signed_in"), temporary("signin_try")};
}

// `text` with each @name@ replaced by its SQL.
QString fill(QString text, const QList<QPair<const char *, QString>> &names)
{
    for (const auto &[name, sql] : names)
        text.replace(QLatin1Char('@') + QLatin1String(name) + QLatin1Char('@'), sql);
    return text;
}

// A stored form's settings: what comes before its last "$"; none for a form
// that is not a hash.
QString settingsOf(const Plan &p, const QString &form)
{
    return QStringLiteral("CASE WHEN %1 LIKE %2 THEN left(%1, length(%1) - strpos(reverse(%1), '$')) ELSE '' END")
        .arg(form, server::quoted(p.hashPrefix + QLatin1Char('%')));
}

// Whom a try was of: the user, or the administrators whose settings it had.
const QString kTriedBy = QStringLiteral("CASE WHEN login IS NULL THEN 'the administrators (' || array_to_string(kovra_keys, ', ') || ')' ELSE login END");

// The database role of another session that holds the turn of one of `keys`.
QString holderOf(const Names &n, const QString &keys)
{
    return fill(QStringLiteral("(SELECT CAST(a.usename AS text) FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                               "WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_backend_pid() AND l.objsubid = 2 "
                               "AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()) "
                               "AND CAST(l.classid AS bigint) = (CAST(hashtext('@s@ sign-in') AS bigint) & 4294967295) "
                               "AND CAST(l.objid AS bigint) IN (SELECT CAST(hashtext(k) AS bigint) & 4294967295 FROM unnest(@keys@) AS k) "
                               "ORDER BY l.pid LIMIT 1)"),
                {{"s", n.s}, {"keys", keys}});
}

// Takes the turns of the users of kovra_keys, in their order (two sessions
// never wait for each other in a ring), within `waitMs` in all (at most the
// sign-in's turn wait); when one stays another session's, kovra_by is that
// session's role and `onBusy` runs.
QString takeTurns(const Names &n, const QString &waitMs, const QString &onBusy)
{
    return fill(QStringLiteral("kovra_deadline := clock_timestamp() + greatest(least(COALESCE(@wait@, @most@), @most@), 0) * interval '1 millisecond'; "
                               "FOREACH kovra_key IN ARRAY kovra_keys LOOP "
                               "WHILE NOT pg_try_advisory_xact_lock(@turn@) LOOP "
                               "IF clock_timestamp() >= kovra_deadline THEN kovra_by := @holder@; @busy@ END IF; "
                               "PERFORM pg_sleep(0.02); END LOOP; END LOOP; "),
                {{"wait", waitMs},
                 {"most", QString::number(kSignInLimits.turnWaitMs)},
                 {"turn", n.turnOf(QStringLiteral("kovra_key"))},
                 {"holder", holderOf(n, QStringLiteral("ARRAY[kovra_key]"))},
                 {"busy", onBusy}});
}

const QString kTurnVariables = QStringLiteral("kovra_deadline timestamptz; kovra_key text; kovra_by text; ");
// Another session's try of the user, as a refusal says it.
const QString kAnotherSession =
    QStringLiteral("format('another session is trying the password of %s%s', %1, COALESCE(' (database role ' || kovra_by || ')', ''))").arg(kTriedBy);

// An answer's turn not had: nothing is answered, and the try stays a miss.
QString answerBusy(const Names &n)
{
    return takeTurns(n, QStringLiteral("NULL"), QStringLiteral("RAISE EXCEPTION '%', %1 USING ERRCODE = 'lock_not_available';").arg(kAnotherSession));
}

Routine settingsRoutine(const Plan &p, const Names &n)
{
    return {QStringLiteral("kovra_password_settings(text)"), QStringLiteral("kovra_password_settings(login text)"), QStringLiteral("SETOF text"),
            QStringLiteral("sql"), QStringLiteral("STABLE"),
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS NOT NULL AND CASE WHEN login IS NULL THEN %4 ELSE upper(%5) = login END ORDER BY %5")
                .arg(settingsOf(p, p.password), n.users, p.password, p.administratorRow, n.key),
            n.all};
}

Routine signedInRoutine(const Names &n)
{
    return {QStringLiteral("kovra_signed_in()"), QStringLiteral("kovra_signed_in()"), QStringLiteral("text"), QStringLiteral("plpgsql"),
            QStringLiteral("STABLE"),
            QStringLiteral("BEGIN IF NOT %1 THEN RETURN NULL; END IF; RETURN (SELECT userid FROM %2 LIMIT 1); END")
                .arg(server::sessionTableIsOurs(n.signedIn), n.signedIn),
            n.all};
}

Routine triedByRoutine(const Plan &p, const Names &n)
{
    return {QStringLiteral("kovra_password_tried_by(text)"), QStringLiteral("kovra_password_tried_by(login text)"), QStringLiteral("text"),
            QStringLiteral("sql"), QStringLiteral("VOLATILE"),
            QStringLiteral("SELECT %1").arg(holderOf(n, QStringLiteral("CASE WHEN login IS NULL THEN ARRAY(SELECT DISTINCT upper(%1) FROM %2 WHERE %3) "
                                                                       "ELSE ARRAY[login] END")
                                                            .arg(n.key, n.users, p.administratorRow))),
            n.all};
}

// The try: refused while the user's sign-in is, else counted as a miss and
// written to the log as one until its answer says otherwise, and kept for
// that answer, which only a later transaction gets.
Routine attemptRoutine(const db::Dialect &d, const Plan &p, const Names &n)
{
    const QString busy = server::activityRow(
        d, p, QStringLiteral("'LOGIN_REFUSED'"),
        QStringLiteral("format('Sign-in of %s refused: %s', @by@, @another@)"));
    const QString refused = server::activityRow(
        d, p, QStringLiteral("'LOGIN_REFUSED'"),
        QStringLiteral("format('Sign-in of %s refused until %s after wrong passwords', @by@, to_char(kovra_until, 'DD-MM-YYYY HH24:MI:SS'))"));
    const QString tried = server::activityRow(
        d, p, QStringLiteral("'LOGIN_MISS'"), QStringLiteral("format('Password of %s tried, its answer not kept (%s in a row)', @by@, kovra_misses)"),
        QStringLiteral("kovra_log"));
    const QString body = QStringLiteral(
        "DECLARE kovra_now timestamp(0) := LOCALTIMESTAMP(0); kovra_keys text[]; kovra_until timestamp(0); kovra_misses bigint; kovra_log bigint; "
        "@turnvars@BEGIN "
        "IF to_regclass('@tried@') IS NULL THEN CREATE TEMPORARY TABLE @s@_signin_try "
        "(try_login text, try_form text, try_xact xid8, try_users text[], try_log bigint); "
        "ELSIF NOT @ours@ THEN RAISE EXCEPTION 'this session''s password try is not the company''s own'; END IF; "
        // a try never answered stays what its row says: a miss
        "DELETE FROM @tried@; "
        "IF COALESCE(candidate, '') = '' THEN RETURN NEXT; RETURN; END IF; "
        "kovra_keys := ARRAY(SELECT DISTINCT upper(@K@) FROM @users@ WHERE CASE WHEN login IS NULL THEN @adminrow@ AND @stored@ = @typed@ "
        "ELSE upper(@K@) = login END ORDER BY 1); "
        "@turns@"
        "INSERT INTO @misses@ (@K@, @M@) SELECT k, 0 FROM unnest(kovra_keys) AS k ON CONFLICT (@K@) DO NOTHING; "
        "SELECT max(@R@) INTO kovra_until FROM @misses@ WHERE @K@ = ANY (kovra_keys) AND @R@ > kovra_now; "
        "IF kovra_until IS NOT NULL THEN @refused@; kovra_refused_until := kovra_until; RETURN NEXT; RETURN; END IF; "
        "UPDATE @misses@ SET @M@ = @M@ + 1, @R@ = CASE WHEN @M@ + 1 >= @allowed@ THEN kovra_now + interval '@minutes@ minutes' END "
        "WHERE @K@ = ANY (kovra_keys); "
        "SELECT COALESCE(max(@M@), 0) INTO kovra_misses FROM @misses@ WHERE @K@ = ANY (kovra_keys); "
        "@logged@; "
        "INSERT INTO @tried@ VALUES (login, candidate, pg_current_xact_id(), kovra_keys, kovra_log); "
        "RETURN NEXT; END");
    const QString turns = takeTurns(n, QStringLiteral("wait_ms"),
                                    busy + QStringLiteral("; kovra_tried_by := COALESCE(kovra_by, ''); RETURN NEXT; RETURN;"));
    return {QStringLiteral("kovra_password_attempt(text, text, integer)"),
            QStringLiteral("kovra_password_attempt(login text, candidate text, wait_ms integer DEFAULT %1)").arg(kSignInLimits.turnWaitMs),
            QStringLiteral("TABLE (kovra_refused_until timestamp, kovra_tried_by text)"), QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
            fill(body, {{"turnvars", kTurnVariables},
                        {"turns", turns},
                        {"refused", refused},
                        {"logged", tried},
                        {"by", kTriedBy},
                        {"another", kAnotherSession},
                        {"tried", n.tried},
                        {"ours", server::sessionTableIsOurs(n.tried)},
                        {"s", n.s},
                        {"users", n.users},
                        {"adminrow", p.administratorRow},
                        {"stored", settingsOf(p, p.password)},
                        {"typed", settingsOf(p, QStringLiteral("candidate"))},
                        {"misses", n.misses},
                        {"K", n.key},
                        {"M", n.count},
                        {"R", n.until},
                        {"allowed", QString::number(kSignInLimits.missesAllowed)},
                        {"minutes", QString::number(kSignInLimits.refusalMinutes)}}),
            n.all,
            {QStringLiteral("kovra_password_attempt(text, text)")}};
}

// What both answers do with the try they answer: take it (only one this
// session made and committed before, of the user, null: the
// administrators, and the stored form asked about), and then, right, the
// count begun again and the try's row marked so; wrong, a moment's wait and
// the row marked wrong.
struct Answer {
    QString committedTry, right, wrong;
};

Answer answerOf(const Plan &p, const Names &n)
{
    const QString log = server::qualified(p, p.activityLog.table);
    Answer a;
    a.committedTry = fill(QStringLiteral("IF to_regclass('@tried@') IS NOT NULL AND @ours@ THEN "
                                         "SELECT try_users, try_log INTO kovra_keys, kovra_log FROM @tried@ WHERE try_login IS NOT DISTINCT FROM login "
                                         "AND try_form = candidate AND pg_xact_status(try_xact) = 'committed'; END IF; "
                                         "IF kovra_keys IS NULL THEN RAISE EXCEPTION 'no try of this password by this session awaits its answer: "
                                         "@s@.kovra_password_attempt records it first, in a transaction of its own'; END IF; "
                                         "DELETE FROM @tried@; "),
                          {{"tried", n.tried}, {"ours", server::sessionTableIsOurs(n.tried)}, {"s", n.s}});
    a.right = answerBusy(n)
        + fill(QStringLiteral("UPDATE @misses@ SET @M@ = 0, @R@ = NULL WHERE @K@ = ANY (kovra_keys); "
                              "UPDATE @log@ SET LOG_TOPIC = 'LOGIN_PASSED', LOG_DESC = format('Right password for %s', @by@) "
                              "WHERE LOG_ID = kovra_log AND LOG_TOPIC = 'LOGIN_MISS'; "),
               {{"misses", n.misses}, {"M", n.count}, {"R", n.until}, {"K", n.key}, {"log", log}, {"by", kTriedBy}});
    a.wrong = fill(QStringLiteral("PERFORM pg_sleep(@wait@); "
                                  "UPDATE @log@ SET LOG_DESC = format('Wrong password for %s (%s in a row)', @by@, "
                                  "COALESCE((SELECT max(@M@) FROM @misses@ WHERE @K@ = ANY (kovra_keys)), 0)) "
                                  "WHERE LOG_ID = kovra_log AND LOG_TOPIC = 'LOGIN_MISS'; "),
                   {{"wait", QString::number(double(kSignInLimits.missWaitMs) / 1000.0)},
                    {"log", log},
                    {"by", kTriedBy},
                    {"M", n.count},
                    {"misses", n.misses},
                    {"K", n.key}});
    return a;
}

QList<Routine> answerRoutines(const Plan &p, const Names &n)
{
    const Answer a = answerOf(p, n);
    const QString prefix = server::quoted(p.hashPrefix + QLatin1Char('%'));
    const QString matches = QStringLiteral("candidate <> '' AND (%1 = candidate OR (NOT (%1 LIKE %2) AND upper(%1) = candidate))").arg(p.password, prefix);
    const QString vars = QStringLiteral("kovra_keys text[]; kovra_log bigint; ") + kTurnVariables;
    QList<Routine> out;
    out << Routine{QStringLiteral("kovra_sign_in(text, text)"), QStringLiteral("kovra_sign_in(login text, candidate text)"), QStringLiteral("text"),
                   QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                   fill(QStringLiteral("DECLARE who text; @vars@BEGIN "
                                       "IF to_regclass('@signedin@') IS NULL THEN CREATE TEMPORARY TABLE @s@_signed_in (userid text); "
                                       "ELSIF NOT @ours@ THEN RAISE EXCEPTION 'this session''s sign-in is not the company''s own'; END IF; "
                                       "DELETE FROM @signedin@; "
                                       "IF COALESCE(candidate, '') = '' THEN RETURN NULL; END IF; "
                                       "@try@"
                                       "SELECT @K@ INTO who FROM @users@ WHERE upper(@K@) = login AND @matches@ ORDER BY @K@ LIMIT 1; "
                                       "IF who IS NOT NULL THEN @right@INSERT INTO @signedin@ (userid) VALUES (upper(who)); "
                                       // the try's row, written before anyone signed in, names the user now
                                       "UPDATE @log@ SET LOG_USER = upper(who) WHERE LOG_ID = kovra_log AND LOG_TOPIC = 'LOGIN_PASSED'; "
                                       "ELSE @wrong@END IF; "
                                       "RETURN who; END"),
                        {{"vars", vars},
                         {"log", server::qualified(p, p.activityLog.table)},
                         {"signedin", n.signedIn},
                         {"s", n.s},
                         {"ours", server::sessionTableIsOurs(n.signedIn)},
                         {"try", a.committedTry},
                         {"K", n.key},
                         {"users", n.users},
                         {"matches", matches},
                         {"right", a.right},
                         {"wrong", a.wrong}}),
                   n.all};
    out << Routine{QStringLiteral("kovra_administrator_password(text)"), QStringLiteral("kovra_administrator_password(candidate text)"),
                   QStringLiteral("boolean"), QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                   fill(QStringLiteral("DECLARE login text; @vars@BEGIN "
                                       "IF COALESCE(candidate, '') = '' THEN RETURN false; END IF; "
                                       "@try@"
                                       "IF EXISTS (SELECT 1 FROM @users@ WHERE @adminrow@ AND @matches@) THEN @right@RETURN true; END IF; "
                                       "@wrong@RETURN false; END"),
                        {{"vars", vars},
                         {"try", a.committedTry},
                         {"users", n.users},
                         {"adminrow", p.administratorRow},
                         {"matches", matches},
                         {"right", a.right},
                         {"wrong", a.wrong}}),
                   n.all};
    return out;
}

// An administrator's: a refusal seen, and lifted (its row naming the
// administrator and their role).
QList<Routine> keeperRoutines(const db::Dialect &d, const Plan &p, const Names &n)
{
    if (p.admins.isEmpty())
        return {};
    const QString allowed = server::activityRow(d, p, QStringLiteral("'LOGIN_ALLOWED'"), QStringLiteral("format('Sign-in of %s allowed again', login)"));
    QList<Routine> out;
    out << Routine{QStringLiteral("kovra_sign_in_refusal(text)"), QStringLiteral("kovra_sign_in_refusal(login text)"),
                   QStringLiteral("TABLE (refused_until timestamp, misses_in_a_row bigint)"), QStringLiteral("sql"), QStringLiteral("STABLE"),
                   QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = login AND %1 > LOCALTIMESTAMP(0)").arg(n.until, n.count, n.misses, n.key), p.admins};
    out << Routine{QStringLiteral("kovra_allow_sign_in(text)"), QStringLiteral("kovra_allow_sign_in(login text)"), QStringLiteral("boolean"),
                   QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                   fill(QStringLiteral("DECLARE refused boolean; kovra_keys text[] := ARRAY[login]; @vars@BEGIN "
                                       "@turns@"
                                       "SELECT @R@ > LOCALTIMESTAMP(0) INTO refused FROM @misses@ WHERE @K@ = login; "
                                       "DELETE FROM @misses@ WHERE @K@ = login; "
                                       "IF refused THEN @allowed@; END IF; "
                                       "RETURN COALESCE(refused, false); END"),
                        {{"vars", kTurnVariables},
                         {"turns", answerBusy(n)},
                         {"R", n.until},
                         {"misses", n.misses},
                         {"K", n.key},
                         {"allowed", allowed}}),
                   p.admins};
    return out;
}

} // namespace

namespace server {

QStringList signInRoutines(const db::Dialect &d, const Plan &p)
{
    const Names n = namesOf(p);
    QList<Routine> all{settingsRoutine(p, n), signedInRoutine(n), triedByRoutine(p, n), attemptRoutine(d, p, n)};
    all += answerRoutines(p, n);
    all += keeperRoutines(d, p, n);
    QStringList out;
    for (const Routine &r : std::as_const(all))
        out += routine(p, r);
    return out;
}

} // namespace server

SignInCalls signInCalls(db::Database &db)
{
    if (!db.dialect().keepsRoles())
        return {};
    const QString schema = db.schemaOf(db.owner());
    db::requireIdentifier(schema);
    const auto callable = [&](const char *signature) { return QString(schema + QLatin1Char('.') + QLatin1String(signature)); };
    const QString executable = QStringLiteral("has_function_privilege(to_regprocedure(?), 'EXECUTE')");
    SignInCalls c;
    c.settings = QStringLiteral("SELECT s FROM %1.kovra_password_settings(?) AS s").arg(schema);
    c.attempt = QStringLiteral("SELECT kovra_refused_until, kovra_tried_by FROM %1.kovra_password_attempt(?, ?)").arg(schema);
    c.attemptWithin = QStringLiteral("SELECT kovra_refused_until, kovra_tried_by FROM %1.kovra_password_attempt(?, ?, ?)").arg(schema);
    c.triedBy = QStringLiteral("SELECT %1.kovra_password_tried_by(?)").arg(schema);
    c.signIn = QStringLiteral("SELECT %1.kovra_sign_in(?, ?)").arg(schema);
    c.administrator = QStringLiteral("SELECT %1.kovra_administrator_password(?)").arg(schema);
    c.refusal = QStringLiteral("SELECT refused_until, misses_in_a_row FROM %1.kovra_sign_in_refusal(?)").arg(schema);
    c.allow = QStringLiteral("SELECT %1.kovra_allow_sign_in(?)").arg(schema);
    c.ready = {QStringLiteral("SELECT 1 WHERE %1 AND %1 AND %1 AND %1").arg(executable),
               {callable("kovra_password_attempt(text, text, integer)"), callable("kovra_password_tried_by(text)"),
                callable("kovra_sign_in(text, text)"), callable("kovra_administrator_password(text)")}};
    c.keeper = {QStringLiteral("SELECT 1 WHERE %1 AND %1").arg(executable),
                {callable("kovra_sign_in_refusal(text)"), callable("kovra_allow_sign_in(text)")}};
    return c;
}

} // namespace kovra::schema
