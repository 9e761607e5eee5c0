#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The two-level chart of account groups. Accounts name their groups by
// description, so a description names one group only: an add that would
// repeat one (in any case) is refused.
struct MainGroup {
    qint64 number = 0;
    QString description;
    QStringList subGroups; // descriptions
};

// The chart: main groups by number, each with its sub groups, by number
// when `subGroupsByNumber` (the picker), else as the database returns them.
// Rows without a description are passed over: a tree node needs a text.
QList<MainGroup> groupTree(db::Database &db, bool subGroupsByNumber);

// A typed description as the chart stores it: the first letter of each word
// in capitals, the other letters small; a word is a run of letters and digits.
QString groupDescription(const QString &typed);

// Adds a main group under the next number; returns the number. Numbers are
// drawn atomically, so two operators adding at once never share one.
qint64 addMainGroup(db::Database &db, const QString &typed);
// Adds a sub group to the main group of `selected` (the main group itself or
// one of its sub groups) under the next sub group number; returns it.
qint64 addSubGroup(db::Database &db, const QString &selected, const QString &typed);

// The description of the main group of the sub group `subGroup`; empty when
// no sub group has that description.
QString mainGroupOf(db::Database &db, const QString &subGroup);

// Moves an account to the sub group `subGroup` of main group `mainGroup`
// (its GROUPCODE and GROUPLEVEL1; nothing else of it changes). Refused when
// the code names no account. Returns the accounts moved.
int transferAccount(db::Database &db, const QString &code, const QString &mainGroup, const QString &subGroup);

// The main group and sub group of an account (its GROUPCODE and
// GROUPLEVEL1); nothing when the code names no account.
struct AccountPlace {
    QString mainGroup, subGroup;
};
std::optional<AccountPlace> accountPlace(db::Database &db, const QString &code);

} // namespace kovra::masters
