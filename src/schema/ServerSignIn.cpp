#include "schema/SignIn.h"

#include "db/DataSource.h"
#include "db/Database.h"
#include "schema/ServerAccess.h"

#include <QList>
#include <QPair>

// The sign-in of a role that may not read the users' stored passwords: the
// owner's routines are given a password's stored form for one of a user's
// settings and answer whose it is. Each try is first counted for the user it
// is made for and the database role that makes it, and written to the
// activity log as a miss, in the try's own transaction; its answer, only in
// a later one, marks that row right or wrong, and a wrong one waits a
// moment. So whatever the caller does with the answer's transaction (rolls
// it back, cancels it, never asks), the try stays counted and in the log.
// The wrong tries of one role refuse that role's further tries of the user
// alone. Tries of one user from one role take turns on the row that counts
// them, which no group may lock (the owner's table): a session of another
// role, idle or holding a transaction open, delays none of them; a try waits
// a few seconds at most for another session of its own role, then is
// refused. A refused try writes its row at most once a minute per user and
// role, whatever the refusal says; the refusals within the minute are
// counted there, by kind, also those made while another session of the
// role held that row (counted aside at once, then taken in). A session signed
// in through them is known by a table of the session's own that only the
// owner may write (so it ends with the session).
namespace kovra::schema {

namespace {

using server::Plan;
using server::Routine;

// The names every routine is written from, and the pieces they share.
struct Names {
    QString s, all, users, tries, refusals, key, role, signedIn, tried;
};

Names namesOf(const db::Dialect &d, const Plan &p)
{
    for (const QString &n : {p.userKey, p.password})
        db::requireIdentifier(n);
    const auto temporary = [&](const char *suffix) { return QStringLiteral("pg_temp.%1_%2").arg(p.schema, QLatin1String(suffix)); };
    return {p.schema,
            server::groupList(p),
            server::qualified(p, p.users),
            server::qualified(p, p.triesTable),
            server::qualified(p, p.refusalsTable),
            p.userKey,
            d.sessionRoleExpr(),
            temporary("signed_in"),
            temporary("signin_try")};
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

// What a statement of a routine of the sign-in waits for a lock another
// session holds: a turn's statements as long as the turn waits (below, each
// set to its own wait); any other (the trail's row, the users' table held
// by the owner's session or a superuser's LOCK TABLE) as long as the caller
// lets it, which the program bounds, tells and gives up in words as every
// statement's wait (the server's own timeout ended the login with its raw
// error).
QString turnWaitSetting() { return QStringLiteral("SET lock_timeout = 0"); }

// Inside a routine with turnWaitSetting: the next statements wait for a
// held row until kovra_deadline at most (a moment, once it has passed).
const QString kWaitToDeadline =
    QStringLiteral("PERFORM set_config('lock_timeout', CAST(greatest(1, ceil(1000 * extract(epoch FROM kovra_deadline - clock_timestamp()))) AS integer) "
                   "|| 'ms', true); ");

// Whether a row of the tries (alias t) was counted since the latest lift
// of its user's sign-in, by any role.
QString countedSinceLift(const Names &n)
{
    return QStringLiteral("t.COUNTED_AT > COALESCE((SELECT max(a.ALLOWED_AT) FROM %1 a WHERE a.USERID = t.USERID), CAST('-infinity' AS timestamp))")
        .arg(n.tries);
}

const QString kTurnVariables = QStringLiteral("kovra_deadline timestamptz; kovra_key text; kovra_by text; ");

// Takes the turns of the users of kovra_keys for this session's role, in
// their order (two sessions never wait for each other in a ring): each one's
// row of the tries, made when missing and locked to the end of the
// transaction, within `waitMs` in all (at most the sign-in's turn wait).
// Only a session of the same role can hold such a row; when one does for the
// whole wait, kovra_by is that role and `onBusy` runs. A row that is free, or
// this transaction's already, is taken at once, without a waiting step.
QString takeTurns(const Names &n, const QString &waitMs, const QString &onBusy)
{
    return fill(QStringLiteral("kovra_deadline := clock_timestamp() + greatest(least(COALESCE(@wait@, @most@), @most@), 0) * interval '1 millisecond'; "
                               "FOREACH kovra_key IN ARRAY kovra_keys LOOP "
                               "PERFORM 1 FROM @tries@ WHERE USERID = kovra_key AND DB_ROLE = kovra_role FOR UPDATE SKIP LOCKED; "
                               "IF NOT FOUND THEN BEGIN @towait@"
                               "INSERT INTO @tries@ (USERID, DB_ROLE, MISSES) VALUES (kovra_key, kovra_role, 0) ON CONFLICT (USERID, DB_ROLE) DO NOTHING; "
                               "PERFORM 1 FROM @tries@ WHERE USERID = kovra_key AND DB_ROLE = kovra_role FOR UPDATE; "
                               "EXCEPTION WHEN lock_not_available THEN kovra_by := kovra_role; @busy@ END; "
                               "PERFORM set_config('lock_timeout', '0', true); END IF; END LOOP; "),
                {{"wait", waitMs},
                 {"most", QString::number(kSignInLimits.turnWaitMs)},
                 {"towait", kWaitToDeadline},
                 {"tries", n.tries},
                 {"busy", onBusy}});
}

// Another session's try of the user, as a refusal says it.
const QString kAnotherSession =
    QStringLiteral("format('another session is trying the password of %s%s', %1, COALESCE(' (database role ' || kovra_by || ')', ''))").arg(kTriedBy);

// An answer's turn not had: nothing is answered, and the try stays a miss.
QString answerBusy(const Names &n)
{
    return takeTurns(n, QStringLiteral("NULL"), QStringLiteral("RAISE EXCEPTION '%', %1 USING ERRCODE = 'lock_not_available';").arg(kAnotherSession));
}

const QString kRefusalVariables =
    QStringLiteral("kovra_why text; kovra_whose text; kovra_after_misses integer; kovra_rlog bigint; kovra_rwhy text; kovra_rsince timestamp; "
                   "kovra_rtimes bigint; kovra_rmisses bigint; kovra_rtrying bigint; kovra_rheld boolean; kovra_merged boolean; kovra_aside record; ");

// The text of a row of refusals: its latest refusal's, how many it stands
// for since when, and how many of each kind where it stands for both.
QString refusalText(const QString &why, const QString &times, const QString &misses, const QString &trying, const QString &since)
{
    const auto number = [](const QString &n) { return QStringLiteral("to_char(%1, 'FM999,999,999,999,990')").arg(n); };
    return fill(QStringLiteral("left(@why@ || CASE WHEN @times@ > 1 THEN "
                               "format(', refused %s times since %s', @ntimes@, to_char(@since@, 'HH24:MI:SS')) "
                               "|| CASE WHEN @misses@ > 0 AND @trying@ > 0 THEN "
                               "format(' (%s after wrong passwords, %s while another session was trying)', @nmisses@, @ntrying@) "
                               "ELSE '' END ELSE '' END, 500)"),
                {{"why", why},
                 {"times", times},
                 {"ntimes", number(times)},
                 {"since", since},
                 {"misses", misses},
                 {"nmisses", number(misses)},
                 {"trying", trying},
                 {"ntrying", number(trying)}});
}

// The role's row of refusals (kovra_r...) described again in its log row.
QString describeRoleRow(const QString &log)
{
    return QStringLiteral("UPDATE %1 SET LOG_DESC = %2 WHERE LOG_ID = kovra_rlog AND LOG_TOPIC = 'LOGIN_REFUSED'; ")
        .arg(log, refusalText(QStringLiteral("kovra_rwhy"), QStringLiteral("kovra_rtimes"), QStringLiteral("kovra_rmisses"),
                              QStringLiteral("kovra_rtrying"), QStringLiteral("kovra_rsince")));
}

// While another session of the role holds the role's row: the refusal is
// counted on a row aside of the minute that no session holds, or on one of
// its own (a log row with it), and never waits.
QString countAside(const Plan &p, const QString &log, const QString &row)
{
    return fill(QStringLiteral("SELECT LOG_ID INTO kovra_rlog FROM @aside@ WHERE TRIED = kovra_whose AND DB_ROLE = kovra_role "
                               "AND REFUSED_SINCE > LOCALTIMESTAMP(0) - interval '1 minute' LIMIT 1 FOR UPDATE SKIP LOCKED; "
                               "IF FOUND THEN UPDATE @aside@ SET REFUSAL = kovra_why, REFUSALS = REFUSALS + 1, "
                               "AFTER_MISSES = AFTER_MISSES + kovra_after_misses, WHILE_TRYING = WHILE_TRYING + 1 - kovra_after_misses "
                               "WHERE TRIED = kovra_whose AND DB_ROLE = kovra_role AND LOG_ID = kovra_rlog "
                               "RETURNING REFUSAL, REFUSED_SINCE, REFUSALS, AFTER_MISSES, WHILE_TRYING "
                               "INTO kovra_rwhy, kovra_rsince, kovra_rtimes, kovra_rmisses, kovra_rtrying; @describe@"
                               "ELSE @row@; INSERT INTO @aside@ (TRIED, DB_ROLE, LOG_ID, REFUSAL, REFUSED_SINCE, REFUSALS, AFTER_MISSES, WHILE_TRYING) "
                               "VALUES (kovra_whose, kovra_role, kovra_rlog, kovra_why, LOCALTIMESTAMP(0), 1, kovra_after_misses, "
                               "1 - kovra_after_misses); "
                               "END IF; "),
                {{"aside", server::qualified(p, p.refusalsAsideTable)}, {"describe", describeRoleRow(log)}, {"row", row}});
}

// Holding the role's row: the rows counted aside that no session holds
// now, oldest first, are taken in. One of the role's row's minute is added
// to it, its own log row going; one of a later minute becomes the role's
// row (the row before it described with what was added to it); an older
// one stands as its minute's row.
QString takeInAside(const Plan &p, const QString &log)
{
    return fill(QStringLiteral("FOR kovra_aside IN SELECT LOG_ID, REFUSAL, REFUSED_SINCE, REFUSALS, AFTER_MISSES, WHILE_TRYING FROM @aside@ "
                               "WHERE TRIED = kovra_whose AND DB_ROLE = kovra_role ORDER BY REFUSED_SINCE, LOG_ID FOR UPDATE SKIP LOCKED LOOP "
                               "DELETE FROM @aside@ WHERE TRIED = kovra_whose AND DB_ROLE = kovra_role AND LOG_ID = kovra_aside.LOG_ID; "
                               "IF kovra_rlog IS NOT NULL AND kovra_aside.REFUSED_SINCE > kovra_rsince - interval '1 minute' "
                               "AND kovra_aside.REFUSED_SINCE < kovra_rsince + interval '1 minute' THEN "
                               "kovra_rtimes := kovra_rtimes + kovra_aside.REFUSALS; kovra_rmisses := kovra_rmisses + kovra_aside.AFTER_MISSES; "
                               "kovra_rtrying := kovra_rtrying + kovra_aside.WHILE_TRYING; kovra_merged := true; "
                               "DELETE FROM @log@ WHERE LOG_ID = kovra_aside.LOG_ID AND LOG_TOPIC = 'LOGIN_REFUSED'; "
                               "ELSIF kovra_rlog IS NULL OR kovra_aside.REFUSED_SINCE > kovra_rsince THEN "
                               "IF kovra_merged THEN @describe@kovra_merged := false; END IF; "
                               "kovra_rlog := kovra_aside.LOG_ID; kovra_rwhy := kovra_aside.REFUSAL; kovra_rsince := kovra_aside.REFUSED_SINCE; "
                               "kovra_rtimes := kovra_aside.REFUSALS; kovra_rmisses := kovra_aside.AFTER_MISSES; "
                               "kovra_rtrying := kovra_aside.WHILE_TRYING; "
                               "END IF; END LOOP; "),
                {{"aside", server::qualified(p, p.refusalsAsideTable)}, {"log", log}, {"describe", describeRoleRow(log)}});
}

// A refused try, `why` its text, `afterMisses` whether it was refused after
// wrong passwords (else while another session of the role was trying): it
// counts on the row of its user and role while that row is less than a
// minute old, whatever the refusals say, else a row of its own is written.
// A refusal waits a moment at most for the role's row; while another
// session holds it, the refusal counts aside (countAside), so that neither
// that session's rollback nor its open transaction loses a count, and the
// next refusal that takes the role's row takes in what was counted aside.
// A flood in one transaction takes the row it holds already, without a
// waiting step.
QString refusalRow(const db::Dialect &d, const Plan &p, const Names &n, const QString &why, bool afterMisses)
{
    const QString log = server::qualified(p, p.activityLog.table);
    const QString row = server::activityRow(d, p, QStringLiteral("'LOGIN_REFUSED'"), QStringLiteral("kovra_why"), QStringLiteral("kovra_rlog"));
    const QString roleRow = QStringLiteral("SELECT LOG_ID, REFUSAL, REFUSED_SINCE, COALESCE(REFUSALS, 0), COALESCE(AFTER_MISSES, 0), "
                                           "COALESCE(WHILE_TRYING, 0) "
                                           "INTO kovra_rlog, kovra_rwhy, kovra_rsince, kovra_rtimes, kovra_rmisses, kovra_rtrying FROM %1 "
                                           "WHERE TRIED = kovra_whose AND DB_ROLE = kovra_role FOR UPDATE")
                                .arg(n.refusals);
    return fill(QStringLiteral("kovra_why := @why@; kovra_whose := left(@whose@, 200); kovra_after_misses := @misses@; kovra_rheld := false; "
                               "kovra_merged := false; "
                               "@rolerow@ SKIP LOCKED; "
                               "IF NOT FOUND THEN BEGIN PERFORM set_config('lock_timeout', '@wait@ms', true); "
                               "INSERT INTO @refusals@ (TRIED, DB_ROLE, REFUSALS) VALUES (kovra_whose, kovra_role, 0) ON CONFLICT (TRIED, DB_ROLE) DO NOTHING; "
                               "@rolerow@; "
                               "EXCEPTION WHEN lock_not_available THEN kovra_rheld := true; END; "
                               "PERFORM set_config('lock_timeout', '0', true); END IF; "
                               "IF kovra_rheld THEN @aside@"
                               "ELSE @takein@"
                               "IF kovra_rlog IS NOT NULL AND kovra_rsince > LOCALTIMESTAMP(0) - interval '1 minute' THEN "
                               "kovra_rtimes := kovra_rtimes + 1; kovra_rmisses := kovra_rmisses + kovra_after_misses; "
                               "kovra_rtrying := kovra_rtrying + 1 - kovra_after_misses; kovra_rwhy := kovra_why; @describe@"
                               "ELSE IF kovra_merged THEN @describe@END IF; @row@; "
                               "kovra_rwhy := kovra_why; kovra_rsince := LOCALTIMESTAMP(0); kovra_rtimes := 1; kovra_rmisses := kovra_after_misses; "
                               "kovra_rtrying := 1 - kovra_after_misses; END IF; "
                               "UPDATE @refusals@ SET LOG_ID = kovra_rlog, REFUSAL = kovra_rwhy, REFUSED_SINCE = kovra_rsince, "
                               "REFUSALS = kovra_rtimes, AFTER_MISSES = kovra_rmisses, WHILE_TRYING = kovra_rtrying "
                               "WHERE TRIED = kovra_whose AND DB_ROLE = kovra_role; END IF; "),
                {{"why", why},
                 {"whose", kTriedBy},
                 {"misses", afterMisses ? QStringLiteral("1") : QStringLiteral("0")},
                 {"rolerow", roleRow},
                 {"wait", QString::number(kSignInLimits.refusalRowWaitMs)},
                 {"refusals", n.refusals},
                 {"aside", countAside(p, log, row)},
                 {"takein", takeInAside(p, log)},
                 {"describe", describeRoleRow(log)},
                 {"row", row}});
}

// The users a try or a look is of: the user `login`, when there is one, or
// the administrators (null); of these, with `matching`, only those whose
// stored password has the settings of the stored form `candidate`.
QString usersOf(const Plan &p, const Names &n, bool matching)
{
    return fill(QStringLiteral("ARRAY(SELECT DISTINCT upper(@K@) FROM @users@ WHERE CASE WHEN login IS NULL THEN @adminrow@@matches@ "
                               "ELSE upper(@K@) = login END ORDER BY 1)"),
                {{"K", n.key},
                 {"users", n.users},
                 {"adminrow", p.administratorRow},
                 {"matches", matching ? QStringLiteral(" AND %1 = %2").arg(settingsOf(p, p.password), settingsOf(p, QStringLiteral("candidate")))
                                      : QString()}});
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

// Whether another session (of the caller's own role: no other takes these
// turns) holds the turn of one of the users now: each row looked at with a
// moment's wait and let go again at once.
Routine triedByRoutine(const Plan &p, const Names &n)
{
    return {QStringLiteral("kovra_password_tried_by(text)"), QStringLiteral("kovra_password_tried_by(login text)"), QStringLiteral("text"),
            QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
            fill(QStringLiteral("DECLARE kovra_keys text[] := @users@; kovra_key text; kovra_role text := @role@; BEGIN "
                                "FOREACH kovra_key IN ARRAY kovra_keys LOOP BEGIN "
                                "PERFORM set_config('lock_timeout', '1ms', true); "
                                "INSERT INTO @tries@ (USERID, DB_ROLE, MISSES) VALUES (kovra_key, kovra_role, 0) ON CONFLICT (USERID, DB_ROLE) DO NOTHING; "
                                "PERFORM 1 FROM @tries@ WHERE USERID = kovra_key AND DB_ROLE = kovra_role FOR UPDATE; "
                                "RAISE EXCEPTION 'free' USING ERRCODE = 'P0001'; "
                                "EXCEPTION WHEN lock_not_available THEN RETURN kovra_role; WHEN raise_exception THEN NULL; END; END LOOP; "
                                "RETURN NULL; END"),
                 {{"users", usersOf(p, n, false)}, {"role", n.role}, {"tries", n.tries}}),
            n.all,
            {},
            turnWaitSetting()};
}

// The try: of a user there is, or of the administrators with those
// settings; refused while the sign-in from this role is, else counted as a
// miss and written to the log as one until its answer says otherwise, and
// kept for that answer, which only a later transaction gets.
Routine attemptRoutine(const db::Dialect &d, const Plan &p, const Names &n)
{
    const QString busy = refusalRow(d, p, n, QStringLiteral("format('Sign-in of %s refused: %s', @by@, @another@)"), false);
    const QString refused = refusalRow(
        d, p, n, QStringLiteral("format('Sign-in of %s refused until %s after wrong passwords', @by@, to_char(kovra_until, 'DD-MM-YYYY HH24:MI:SS'))"),
        true);
    const QString tried = server::activityRow(
        d, p, QStringLiteral("'LOGIN_MISS'"), QStringLiteral("format('Password of %s tried, its answer not kept (%s in a row)', @by@, kovra_misses)"),
        QStringLiteral("kovra_log"));
    const QString body = QStringLiteral(
        "DECLARE kovra_now timestamp(0) := LOCALTIMESTAMP(0); kovra_keys text[]; kovra_until timestamp(0); kovra_misses bigint; kovra_log bigint; "
        "kovra_role text := @role@; @turnvars@@refusalvars@BEGIN "
        "IF to_regclass('@tried@') IS NULL THEN CREATE TEMPORARY TABLE @s@_signin_try "
        "(try_login text, try_form text, try_xact xid8, try_users text[], try_log bigint); "
        "ELSIF NOT @ours@ THEN RAISE EXCEPTION 'this session''s password try is not the company''s own'; END IF; "
        // a try never answered stays what its row says: a miss
        "DELETE FROM @tried@; "
        "IF COALESCE(candidate, '') = '' THEN RETURN NEXT; RETURN; END IF; "
        "kovra_keys := @keys@; "
        "IF cardinality(kovra_keys) = 0 THEN RAISE EXCEPTION '%', CASE WHEN login IS NULL THEN "
        "'no administrator''s password has the settings of this form' ELSE format('%s is no user of the company', login) END; END IF; "
        "@turns@"
        // a lift since the misses were counted begins them again
        "UPDATE @tries@ t SET MISSES = 0, REFUSED_UNTIL = NULL WHERE t.USERID = ANY (kovra_keys) AND t.DB_ROLE = kovra_role "
        "AND NOT COALESCE(@sincelift@, false); "
        "SELECT max(REFUSED_UNTIL) INTO kovra_until FROM @tries@ WHERE USERID = ANY (kovra_keys) AND DB_ROLE = kovra_role AND REFUSED_UNTIL > kovra_now; "
        "IF kovra_until IS NOT NULL THEN @refused@kovra_refused_until := kovra_until; RETURN NEXT; RETURN; END IF; "
        "UPDATE @tries@ SET MISSES = MISSES + 1, REFUSED_UNTIL = CASE WHEN MISSES + 1 >= @allowed@ THEN kovra_now + interval '@minutes@ minutes' END, "
        "COUNTED_AT = CAST(clock_timestamp() AS timestamp) WHERE USERID = ANY (kovra_keys) AND DB_ROLE = kovra_role; "
        "SELECT COALESCE(max(MISSES), 0) INTO kovra_misses FROM @tries@ WHERE USERID = ANY (kovra_keys) AND DB_ROLE = kovra_role; "
        "@logged@; "
        "INSERT INTO @tried@ VALUES (login, candidate, pg_current_xact_id(), kovra_keys, kovra_log); "
        "RETURN NEXT; END");
    const QString turns = takeTurns(n, QStringLiteral("wait_ms"), busy + QStringLiteral("kovra_tried_by := COALESCE(kovra_by, ''); RETURN NEXT; RETURN;"));
    return {QStringLiteral("kovra_password_attempt(text, text, integer)"),
            QStringLiteral("kovra_password_attempt(login text, candidate text, wait_ms integer DEFAULT %1)").arg(kSignInLimits.turnWaitMs),
            QStringLiteral("TABLE (kovra_refused_until timestamp, kovra_tried_by text)"), QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
            fill(body, {{"turnvars", kTurnVariables},
                        {"refusalvars", kRefusalVariables},
                        {"turns", turns},
                        {"refused", refused},
                        {"logged", tried},
                        {"by", kTriedBy},
                        {"another", kAnotherSession},
                        {"tried", n.tried},
                        {"ours", server::sessionTableIsOurs(n.tried)},
                        {"s", n.s},
                        {"role", n.role},
                        {"keys", usersOf(p, n, true)},
                        {"tries", n.tries},
                        {"sincelift", countedSinceLift(n)},
                        {"allowed", QString::number(kSignInLimits.missesAllowed)},
                        {"minutes", QString::number(kSignInLimits.refusalMinutes)}}),
            n.all,
            {QStringLiteral("kovra_password_attempt(text, text)")},
            turnWaitSetting()};
}

// What both answers do with the try they answer: take it (only one this
// session made and committed before, of the user, null: the
// administrators, and the stored form asked about), and then, right, the
// count of this role begun again and the try's row marked so; wrong, a
// moment's wait and the row marked wrong.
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
        + fill(QStringLiteral("UPDATE @tries@ SET MISSES = 0, REFUSED_UNTIL = NULL, COUNTED_AT = CAST(clock_timestamp() AS timestamp) "
                              "WHERE USERID = ANY (kovra_keys) AND DB_ROLE = kovra_role; "
                              "UPDATE @log@ SET LOG_TOPIC = 'LOGIN_PASSED', LOG_DESC = format('Right password for %s', @by@) "
                              "WHERE LOG_ID = kovra_log AND LOG_TOPIC = 'LOGIN_MISS'; "),
               {{"tries", n.tries}, {"log", log}, {"by", kTriedBy}});
    a.wrong = fill(QStringLiteral("PERFORM pg_sleep(@wait@); "
                                  "UPDATE @log@ SET LOG_DESC = format('Wrong password for %s (%s in a row)', @by@, "
                                  "COALESCE((SELECT max(MISSES) FROM @tries@ WHERE USERID = ANY (kovra_keys) AND DB_ROLE = kovra_role), 0)) "
                                  "WHERE LOG_ID = kovra_log AND LOG_TOPIC = 'LOGIN_MISS'; "),
                   {{"wait", QString::number(double(kSignInLimits.missWaitMs) / 1000.0)}, {"log", log}, {"by", kTriedBy}, {"tries", n.tries}});
    return a;
}

// This session's own table of the sign-in, as SIGNED_IN keys it: it ends
// with the session, and no later session's table is the same.
QString sessionTableOid(const Names &n) { return QStringLiteral("CAST(CAST(to_regclass('%1') AS oid) AS bigint)").arg(n.signedIn); }

// The rows of SIGNED_IN this session's sign-in ends: its own, and those of
// sessions that have ended (their table of the sign-in gone), so that the
// table holds a row for each session signed in, no more. A row another
// session is removing is left to it: no sign-in waits for another.
QString sessionRecordCleared(const Plan &p, const Names &n)
{
    const QString sessions = server::qualified(p, p.signedInTable);
    return QStringLiteral("DELETE FROM %1 WHERE PROCESS = pg_backend_pid() AND SESSION_TABLE = %2; "
                          "DELETE FROM %1 s WHERE (s.PROCESS, s.SESSION_TABLE) IN (SELECT x.PROCESS, x.SESSION_TABLE FROM %1 x "
                          "WHERE NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c WHERE CAST(c.oid AS bigint) = x.SESSION_TABLE "
                          "AND c.relpersistence = 't') FOR UPDATE SKIP LOCKED); ")
        .arg(sessions, sessionTableOid(n));
}

QList<Routine> answerRoutines(const Plan &p, const Names &n)
{
    const Answer a = answerOf(p, n);
    const QString prefix = server::quoted(p.hashPrefix + QLatin1Char('%'));
    const QString matches = QStringLiteral("candidate <> '' AND (%1 = candidate OR (NOT (%1 LIKE %2) AND upper(%1) = candidate))").arg(p.password, prefix);
    const QString vars = QStringLiteral("kovra_keys text[]; kovra_log bigint; kovra_role text := %1; ").arg(n.role) + kTurnVariables;
    QList<Routine> out;
    out << Routine{QStringLiteral("kovra_sign_in(text, text)"), QStringLiteral("kovra_sign_in(login text, candidate text)"), QStringLiteral("text"),
                   QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                   fill(QStringLiteral("DECLARE who text; @vars@BEGIN "
                                       "IF to_regclass('@signedin@') IS NULL THEN CREATE TEMPORARY TABLE @s@_signed_in (userid text); "
                                       "ELSIF NOT @ours@ THEN RAISE EXCEPTION 'this session''s sign-in is not the company''s own'; END IF; "
                                       "DELETE FROM @signedin@; "
                                       "@record@"
                                       "IF COALESCE(candidate, '') = '' THEN RETURN NULL; END IF; "
                                       "@try@"
                                       "SELECT @K@ INTO who FROM @users@ WHERE upper(@K@) = login AND @matches@ ORDER BY @K@ LIMIT 1; "
                                       "IF who IS NOT NULL THEN @right@INSERT INTO @signedin@ (userid) VALUES (upper(who)); "
                                       "INSERT INTO @sessions@ (PROCESS, SESSION_TABLE, USERID, SIGNED_AT) "
                                       "VALUES (pg_backend_pid(), @table@, upper(who), LOCALTIMESTAMP(0)); "
                                       // the try's row, written before anyone signed in, names the user now
                                       "UPDATE @log@ SET LOG_USER = upper(who) WHERE LOG_ID = kovra_log AND LOG_TOPIC = 'LOGIN_PASSED'; "
                                       "ELSE @wrong@END IF; "
                                       "RETURN who; END"),
                        {{"vars", vars},
                         {"record", sessionRecordCleared(p, n)},
                         {"sessions", server::qualified(p, p.signedInTable)},
                         {"table", sessionTableOid(n)},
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
                   n.all,
                   {},
                   turnWaitSetting()};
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
                   n.all,
                   {},
                   turnWaitSetting()};
    return out;
}

// An administrator's: the refusals of a user's sign-in seen, one for each
// role whose wrong tries refuse it, and lifted for every role at once (its
// row naming the administrator and their role). A lift marks the time on
// the lifting role's own row, which every role's next try reads: it waits
// on no other role's try.
QList<Routine> keeperRoutines(const db::Dialect &d, const Plan &p, const Names &n)
{
    if (p.admins.isEmpty())
        return {};
    const QString allowed = server::activityRow(d, p, QStringLiteral("'LOGIN_ALLOWED'"), QStringLiteral("format('Sign-in of %s allowed again', login)"));
    QList<Routine> out;
    out << Routine{QStringLiteral("kovra_sign_in_refusal(text)"), QStringLiteral("kovra_sign_in_refusal(login text)"),
                   QStringLiteral("TABLE (db_role text, refused_until timestamp, misses_in_a_row bigint)"), QStringLiteral("sql"),
                   QStringLiteral("STABLE"),
                   QStringLiteral("SELECT CAST(t.DB_ROLE AS text), t.REFUSED_UNTIL, t.MISSES FROM %1 t WHERE t.USERID = login "
                                  "AND t.REFUSED_UNTIL > LOCALTIMESTAMP(0) AND %2 ORDER BY t.DB_ROLE")
                       .arg(n.tries, countedSinceLift(n)),
                   p.admins};
    out << Routine{QStringLiteral("kovra_allow_sign_in(text)"), QStringLiteral("kovra_allow_sign_in(login text)"), QStringLiteral("boolean"),
                   QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                   fill(QStringLiteral("DECLARE refused boolean; kovra_keys text[] := ARRAY[login]; kovra_role text := @role@; kovra_by text; BEGIN "
                                       // a lift is kept for the company's users alone
                                       "IF NOT EXISTS (SELECT 1 FROM @users@ WHERE upper(@K@) = login) THEN RETURN false; END IF; "
                                       "SELECT bool_or(t.REFUSED_UNTIL > LOCALTIMESTAMP(0) AND @sincelift@) INTO refused FROM @tries@ t WHERE t.USERID = login; "
                                       // the role's own turn, waited for as a try waits
                                       "BEGIN PERFORM set_config('lock_timeout', '@most@ms', true); "
                                       "INSERT INTO @tries@ (USERID, DB_ROLE, MISSES, ALLOWED_AT) "
                                       "VALUES (login, kovra_role, 0, CAST(clock_timestamp() AS timestamp)) "
                                       "ON CONFLICT (USERID, DB_ROLE) DO UPDATE SET ALLOWED_AT = EXCLUDED.ALLOWED_AT; "
                                       "PERFORM set_config('lock_timeout', '0', true); "
                                       "EXCEPTION WHEN lock_not_available THEN kovra_by := kovra_role; "
                                       "RAISE EXCEPTION '%', @another@ USING ERRCODE = 'lock_not_available'; END; "
                                       "IF refused THEN @allowed@; END IF; "
                                       "RETURN COALESCE(refused, false); END"),
                        {{"role", n.role},
                         {"most", QString::number(kSignInLimits.turnWaitMs)},
                         {"users", n.users},
                         {"K", n.key},
                         {"sincelift", countedSinceLift(n)},
                         {"tries", n.tries},
                         {"another", kAnotherSession},
                         {"allowed", allowed}}),
                   p.admins,
                   {},
                   turnWaitSetting()};
    return out;
}

} // namespace

namespace server {

QStringList signInRoutines(const db::Dialect &d, const Plan &p)
{
    const Names n = namesOf(d, p);
    QList<Routine> all{settingsRoutine(p, n), signedInRoutine(n), triedByRoutine(p, n), attemptRoutine(d, p, n)};
    all += answerRoutines(p, n);
    all += keeperRoutines(d, p, n);
    // The refusals' look names the role of each since this release: an
    // earlier one's, of another result, goes first.
    QStringList out{QStringLiteral("DO $kovra$ BEGIN IF pg_get_function_result(to_regprocedure('%1.kovra_sign_in_refusal(text)')) NOT LIKE '%db_role%' "
                                   "THEN DROP FUNCTION %1.kovra_sign_in_refusal(text); END IF; END $kovra$")
                        .arg(p.schema)};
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
    c.refusal = QStringLiteral("SELECT db_role, refused_until, misses_in_a_row FROM %1.kovra_sign_in_refusal(?)").arg(schema);
    c.allow = QStringLiteral("SELECT %1.kovra_allow_sign_in(?)").arg(schema);
    c.ready = {QStringLiteral("SELECT 1 WHERE %1 AND %1 AND %1 AND %1").arg(executable),
               {callable("kovra_password_attempt(text, text, integer)"), callable("kovra_password_tried_by(text)"),
                callable("kovra_sign_in(text, text)"), callable("kovra_administrator_password(text)")}};
    c.keeper = {QStringLiteral("SELECT 1 WHERE %1 AND %1").arg(executable),
                {callable("kovra_sign_in_refusal(text)"), callable("kovra_allow_sign_in(text)")}};
    return c;
}

} // namespace kovra::schema
