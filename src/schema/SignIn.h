#pragma once

#include "db/Dialect.h"

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// The stored form of a user's password (USERFILE.PASSWRD1) as the program
// writes it: "PBKDF2$<rounds>$<salt>$<hash>", salt and hash in base64. On a
// server a role of the groups stores no other.
struct PasswordForm {
    const char *prefix = "PBKDF2$";
    int rounds = 100000;
    int saltBytes = 16;
    int hashBytes = 32;
};
inline constexpr PasswordForm kPasswordForm{};

// How the owner's sign-in routines on a server count the passwords tried
// for each user from each database role: after `missesAllowed` wrong ones in
// a row the user's sign-in from that role is refused for `refusalMinutes`,
// and one more try is answered after each such time; every wrong password
// waits `missWaitMs` for its answer; a try waits at most `turnWaitMs` for
// another session's try of the same user from the same role, then is
// refused; a refused try waits at most `refusalRowWaitMs` for the row its
// user and role count their refusals on, which another session of the role
// may be counting on, and then counts on a row aside.
struct SignInLimits {
    int missesAllowed = 5;
    int refusalMinutes = 15;
    int missWaitMs = 1000;
    int turnWaitMs = 3000;
    int refusalRowWaitMs = 100;
};
inline constexpr SignInLimits kSignInLimits{};

// The owner's routines through which a role that may not read the users'
// stored passwords signs in (schema::grantGroups makes them); empty where the
// engine keeps no roles. Every check of a password is a try first, counted
// against the user it is made for and written to the activity log as a miss
// (LOGIN_MISS), both kept on their own, then its answer, which only marks
// that row right (LOGIN_PASSED) or wrong: a try rolled back is never
// answered, and an answer rolled back, cancelled or never asked leaves the
// try counted and its row a miss.
struct SignInCalls {
    // One bound value, a user id in capitals, or null for the
    // administrators' rows: a row for each matching user with the settings
    // of its stored password (the salt and rounds; empty for a stored form
    // without any), by user id.
    QString settings;
    // Two bound values, the user id in capitals (null: the administrators)
    // and the stored form of the typed password for one of those settings:
    // records the try of this session, outside any transaction of the
    // caller's. One row: null and null when it is recorded; when that
    // user's sign-in from this session's role is refused after its wrong
    // passwords, the time until which; when another session's try of the
    // same user from the same role held it for the whole wait, null and
    // that role (then nothing is recorded and nothing will be answered, and
    // the refusal is in the trail: a row a minute, counting the refusals).
    QString attempt;
    // The same with a third bound value, how long to wait for another
    // session's try at most, in milliseconds (0: not at all).
    QString attemptWithin;
    // One bound value as for `settings`: the database role of another
    // session whose try of that user is under way now (only one of the
    // caller's own role can hold it); null when none.
    QString triedBy;
    // The user id and the stored form again (an empty form: the session is
    // signed out, and nothing is checked): the answer to this session's
    // recorded try, in a later transaction: the id of the user it matches,
    // or null; the session is then signed in as that user alone (none after
    // a miss), which lets an operator's role change its own columns of that
    // user's row. Refused (DbError Busy) while another session's try of the
    // same user from the same role holds it for the whole wait.
    QString signIn;
    // One bound value, a stored form: the answer to the try recorded for
    // the administrators, whether an administrator's password has it.
    QString administrator;
    // One bound value, a user id in capitals: a row for each database role
    // whose wrong passwords refuse that user's sign-in from it: the role,
    // until when, and the wrong passwords in a row; by role.
    QString refusal;
    // One bound value, a user id in capitals: the refusals lifted and the
    // counts of wrong passwords begun again, of every role (an
    // administrator's); whether the sign-in was refused from any.
    QString allow;
    // Whether the schema has them, for the session's role; whether the
    // session's role may read and lift refusals.
    db::Dialect::Lookup ready;
    db::Dialect::Lookup keeper;
};
SignInCalls signInCalls(db::Database &db);

} // namespace kovra::schema
