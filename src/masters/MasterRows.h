#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace kovra {
class Decimal;
}

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// A number typed into a box: digits with an optional point and
// grouping commas in the Indian or western manner ("12,500", "1,00,000.50");
// nothing for anything else.
std::optional<Decimal> groupedNumber(const QString &typed);

// A master table kept one row per key by its form: which columns identify a
// row, which the form writes, and which of them hold numbers or dates. The
// rows travel as column -> text, as the form kit's values() gives them.
struct MasterTable {
    QString table;
    QString what;          // the row's name in messages: "Region", "RM", "Sub Branch"
    QStringList keys;      // the columns that identify a row, each compared as typed (trimmed)
    QStringList keyCaptions; // their boxes' captions, for "... is Missing"
    QStringList columns;   // the other columns the form writes
    QStringList numbers;   // of `columns`: numbers (a text that is not one is refused)
    QStringList dates;     // of `columns`: dates, as "dd-mm-yyyy"
};

// The row of `values`' keys: column -> text (numbers plain, dates
// "dd-mm-yyyy", NULL empty); empty when there is none.
QMap<QString, QString> loadMasterRow(db::Database &db, const MasterTable &t, const QMap<QString, QString> &values);

enum class RowSaved { Inserted, Updated };
// Inserts or updates the row of `values`' keys in one transaction. Refused
// before it: an empty key, a text longer than its column, a number that is
// not one ("12,500" reads 12500), a date that is not "dd-mm-yyyy". Empty
// text is stored as NULL, on insert and update alike.
RowSaved saveMasterRow(db::Database &db, const MasterTable &t, const QMap<QString, QString> &values);
// The two halves of a save, for a rule that writes more in the same
// transaction: the checks (refusing as above) and the write, inside the
// transaction, which holds the row's key first (HoldMaster) so that two
// operators saving a new key at once write it once.
struct MasterWrite {
    QVariantList keys, binds;
};
MasterWrite checkMasterRow(const MasterTable &t, const QMap<QString, QString> &values);
RowSaved writeMasterRow(db::Database &db, const MasterTable &t, const MasterWrite &w);

// One kind of row that still names a code: its name in the message and the
// count that finds them, with a "?" for each key of the row (its code last).
struct CodeUse {
    QString label; // "client(s)"
    QString countSql;
};
// Refuses to delete `code` while any use counts rows, naming how many of
// each kind that has some.
void refuseWhileUsed(db::Database &db, const QString &what, const QString &code, const QList<CodeUse> &uses,
                     const QVariantList &binds, const QString &field = QString());

// Deletes the row of `values`' keys in one transaction; refused for an
// unknown row and while a use names it.
void deleteMasterRow(db::Database &db, const MasterTable &t, const QMap<QString, QString> &values, const QList<CodeUse> &uses);

// The rows `sql` selects, every column as text (NULL as empty text).
QList<QStringList> textRows(db::Database &db, const QString &sql, const QVariantList &binds);

} // namespace kovra::masters
