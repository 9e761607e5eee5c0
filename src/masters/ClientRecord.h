#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// What the client form holds, as the operator sees it: the field texts keyed by
// the column each feeds. Coded lists hold the chosen item ("19-Maharashtra"),
// dates "dd-mm-yyyy", `ACTIVEFLAG` the four digits of the "Active" boxes,
// `SLABVSSHARING` "Y"/"N".
struct ClientForm {
    QString code;                    // "Client Code*"
    QMap<QString, QString> party;    // CUPARTYMST column -> field text
    QMap<QString, QString> fixes;    // CUPARTYMST_FIXES column -> field text
    bool isNew = true;               // "New"
    QString exchange;                // the exchange shown
    QStringList exchanges;           // every exchange of the company, in list order
    QString branchAsLoaded;          // "Branch Code" as the client was shown
    QString gstStateAsLoaded;        // "GST State Code" as the client was shown
    QMap<QString, QString> captions; // column -> the caption of its box, for refusals

    QString p(const QString &column) const { return party.value(column); }
    QString f(const QString &column) const { return fixes.value(column); }
};

// How the save turns a field's text into the stored value.
enum class SaveRule {
    Text,          // as typed; empty stores NULL
    KeepWhenEmpty, // an empty field leaves the stored value
    NWhenEmpty,    // an empty field stores "N"
    Date,          // "dd-mm-yyyy" converted by the database; empty stores NULL
    Number,        // a number; empty stores NULL, other text fails the save
    LeadingNumber, // the number the text begins with; no number reads as 0
    Code,          // the leading digits of the list item's first characters; none reads as 0
    Trimmed,       // blanks around dropped; empty stores NULL
    Derived,       // not typed: computed by the save
};

struct ClientColumn {
    QString column;
    SaveRule rule = SaveRule::Text;
    int width = 0;        // Code: characters read; others: the box's length limit (0 none)
    QString whenNull;     // what the display shows for NULL
    bool showsAsIs = true; // false: the display has its own rule for the column
};

// The columns of CUPARTYMST that the client form shows and saves.
const QList<ClientColumn> &partyColumns();
// The columns of CUPARTYMST_FIXES that the client form shows and saves.
const QList<ClientColumn> &settingsColumns();
const ClientColumn *partyColumn(const QString &column);

// The client as the display finds it. Only keys present are set on the form;
// a missing key leaves its field as it was.
struct ClientView {
    bool found = false;
    QMap<QString, QString> party;
    bool hasSettings = false;        // a settings row exists for the exchange
    QMap<QString, QString> fixes;
};

namespace ClientRecord {

// The client's master row and its settings on `exchange`, turned into field texts.
ClientView show(db::Database &db, const QString &code, const QString &exchange);

// The fields of an empty new client with its defaults (`ACFIXES`, branch "HO"),
// opened and its status dated on `openDate` (the day the form proposes).
// Keys absent from the maps keep what the form showed.
ClientView cleared(db::Database &db, const QString &code, const QDate &openDate);

// Records that the connection's user viewed the client (USER_ACTIVITY_LOG,
// topic "CLIENT_MASTER_VIEW", see schema::writeActivityLog) in the caller's
// transaction, unless the company setting SkipClientViewLog is on.
void recordView(db::Database &db, const QString &code, const QString &company);

// The status line of a client: empty, or "<code> Code <status> by <user> on <date>(<time>)".
QString statusLine(db::Database &db, const QString &code);

// The client category a PAN proposes: its fourth character C, P or H; empty otherwise.
QString categoryFromPan(const QString &pan);

// The code of a coded list item: the leading digits of its first `width`
// characters, blanks trimmed; 0 when there are none.
QString listCode(const QString &item, int width);

// The name part of a UCC item for PER_STATE / PER_COUNTRY: after the first "-",
// upper case, at most 25 characters.
QString itemName(const QString &item);

// The number a text begins with ("1500.50ab" -> 1500.50, "ab" -> 0).
QString leadingNumber(const QString &text);

// Look-ups of the client form's field handlers.
struct BranchDefaults {
    bool found = false;
    QString introducer, share, rm;
};
BranchDefaults branchDefaults(db::Database &db, const QString &branch);
// The GST state id of a state code; `found` false when the state master lacks it.
QString gstStateOf(db::Database &db, const QString &stateCode, bool &found);
// The RM of a sub-branch; empty when none.
QString subBranchRm(db::Database &db, const QString &subBranch);
struct BankBranch {
    bool found = false;
    QString name, address1, address2, micr, ifsc;
};
BankBranch bankMaster(db::Database &db, const QString &bankName);
QStringList planCodes(db::Database &db);

} // namespace ClientRecord

} // namespace kovra::masters
