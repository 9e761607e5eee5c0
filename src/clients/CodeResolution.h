#pragma once

#include "common/CompanySettings.h"
#include "db/DbError.h"
#include "db/NamedSql.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The one rule for leading zeros in terminal user ids, CTCL ids and member
// codes: "0042" and "42" are the same code once the zeros are gone.
QString withoutLeadingZeros(const QString &code);

// Two mapping rows that both answer one look-up. The text names both rows so
// the operator can mend the masters; it is a database duplicate to the error
// handler ("Duplicate Entry Exist in Data!"), never an arbitrary pick.
// The SQL expression that names a row of a mapping table by its key columns,
// labelled ("user id 300 client C001"): the terminal master's row as B, the
// others' as T. A clash and a refused save name rows alike.
QString mappingRowText(const QString &table);

class MappingClash : public db::DbError {
public:
    explicit MappingClash(const QString &detail);
    static const QString &heading();
};

// The position rows (CUPOSITION) of a day and exchange take the firm's
// client codes: a row whose member code is a custodial participant's CP code
// (a TM_CUST row of any exchange) takes the client of that CP code's row of
// the exchange, or none when the exchange has no row for it; then a row left
// without a client (or "0") takes the client of its trading member's own row
// (TMMASTER without UCC) on the exchange, or none. A row that two mapping rows
// answer is a MappingClash naming both.
void mapPositionClients(db::Database &db, const QDate &date, const QString &exchange);

// The imported legs of one run (IMPORTLEGS of one slice) whose client codes
// the masters give: the terminal master (CUBRANCHFILE), the trading members
// (TMMASTER) and the custodial participants (TM_CUST, CP_TMMST). Every trade
// reader resolves through it; each step fills only legs still without a client
// unless it says otherwise.
struct LegSlice {
    QString sliceExchange; // the slice of IMPORTLEGS the run owns
    QDate sliceDate;
    QDate tradeDate;
    QString exchange; // the import's exchange
    QString memberId; // the firm's own trading-member id
    QString proCode;  // the pro account of the import
    // A further trading-member id and file client code whose trades are the
    // firm's own, beside those whose client code is their member id (empty: none).
    QString ownAliasTmid;
    QString ownAliasClient;
    // Legs of the slice marked 'Y' above this id are the run's, written
    // marked and still waiting (null: the run writes none so).
    QVariant markedAfter;
};

// Company choices of the terminal resolution.
struct TerminalRules {
    bool bse = false;             // BSE: CTCL ids compared on 13 characters; pro account before the clients
    bool proByCtclOnly = false;   // pro trades matched on the CTCL id alone
    bool clientByCtclOnly = false; // client trades matched on the CTCL id alone
    bool shortNameBasis = false;  // unmapped codes looked up as short codes, not as client codes
};

// Company choices of the custodial cascade.
enum class CustodialVariant {
    None,
    CpThenCustodian, // CP_TMMST by CP code and UCC, TM id and CP code, TM id and UCC; then TM_CUST over all
    CustodianOfMember, // TM_CUST of the CP code and the trade's TM id; a code is never replaced by none
    CustodianOfExchange, // TM_CUST of the CP code on the trade's exchange alone, over all
};

// The terminal steps of LegResolver answered in memory while a file's legs are
// read. Without prefix rows, a leg of a user with no row takes the client
// master's code or the pro account; when every user row is plain (one per
// user id, leading zeros aside, without CTCL id or prefix) a leg of a mapped
// user takes its terminal's client too. Where the answer could depend on
// anything else it gives none ("") and the leg waits for LegResolver.
class TerminalClientCache {
public:
    TerminalClientCache(db::Database &db, const QString &exchange, const TerminalRules &rules, const QString &proCode);

    // The client LegResolver::terminalClients would give the leg, or "".
    QString clientOf(const QString &userId, const QString &orgClientId, const QString &tmid) const;

private:
    bool m_usable = false;
    bool m_plainTerminals = true;
    QString m_proCode;
    QSet<QString> m_terminalUsers;            // user-row ids, also without their leading zeros
    QHash<QString, QString> m_terminalClients; // user id as stored -> its client
    QHash<QString, QString> m_proClients;      // user id without leading zeros -> its pro client
    QSet<QString> m_clients;
};

// Which of the firm's own MCX trades take the import's pro account: those of
// a user id without a mapping row, or, in the Greek terminal's speedy file,
// every one, but only when the exchange has no mapping row at all (else they
// wait without a code to be mapped).
enum class McxProAccount { UnmappedUsers, NoMappingRows };

// The MCX steps of LegResolver::mcxTerminalClients answered in memory while
// a file's legs are read, for legs without a CTCL id when every user row of
// the exchange is plain (one per user id, without CTCL id) and codes are not
// looked up as short codes. Where the answer could depend on anything else it
// gives none ("") and the leg waits for LegResolver.
class McxClientCache {
public:
    McxClientCache(db::Database &db, const QString &exchange, bool shortNameBasis, const QString &proCode,
                   const QString &extraOwnTm, const QString &extraOwnClient, McxProAccount proAccount);

    // The client LegResolver::mcxTerminalClients would give the leg, or "".
    QString clientOf(const QString &userId, const QString &ctclId, const QString &orgClientId, const QString &tmid) const;

private:
    struct Terminal {
        QString client;
        QString proClient;
    };
    bool m_usable = false;
    QString m_proCode;
    bool m_proAccountOfUnmapped = true; // an unmapped user's own trade takes m_proCode
    QString m_extraOwnTm;
    QString m_extraOwnClient;
    QHash<QString, Terminal> m_terminals; // user id as stored -> its row
    QSet<QString> m_clients;
};

class LegResolver {
public:
    LegResolver(db::Database &db, const LegSlice &slice, std::function<void(const QString &)> caption = {});

    // The terminal master in its order of specificity: pro trades from the
    // most specific plain row (user id, CTCL id and prefix; user id and
    // prefix; user id and CTCL id; user id alone), then every trade's client
    // in the same order, then the client-code prefixes ('P' rows), then the
    // client master (code or short code) for user ids without a client row,
    // then the pro account. `open`: some leg may still lack its client.
    void terminalClients(const TerminalRules &rules, bool open = true);
    // The MCX exchange file's own order: clients by user id and CTCL id, the
    // client master, then pro clients and the pro account. `extraOwn`: a
    // further member id and client code that mark own trades (empty: none).
    void mcxTerminalClients(bool shortNameBasis, bool speedy, const QString &extraOwnTm, const QString &extraOwnClient,
                            McxProAccount proAccount = McxProAccount::UnmappedUsers);
    // The MCX terminals' own trade files: clients by user id (the row of the
    // leg's client account first when `byPrefix`, then the row without a
    // prefix), the client master for user ids without a client row; then the
    // own trades (client account equal to the TM id) take the pro client of
    // their user id's row, whatever client they had, or the pro account when
    // the user id has no row.
    void terminalTextClients(bool shortNameBasis, bool byPrefix);
    // The order-fill reports: the client of the leg's terminal user id, else
    // accountClients().
    void terminalOrAccountClients();
    // The leg's account code (ORGCLIENTID) when the client master holds it.
    void accountClients();
    // The terminal user id of each waiting leg from its CTCL id.
    void terminalOfCtcl(bool bse);
    // TMMASTER on `exchange`: the member's row of the file client code (UCC)
    // first, then its member-wide row; or the member-wide row first, where a
    // reader orders them so.
    enum class MemberRows { UccFirst, MemberWideFirst };
    void tradingMembers(const QString &exchange, MemberRows order = MemberRows::UccFirst);
    void custodial(CustodialVariant variant);
    // The company's fixed corrections, in their order, over every waiting leg.
    void fixedCorrections(const QList<FixedCorrection> &corrections);
    // The reverse code of each waiting leg: BROKERCODE of the terminal row of
    // its file client code.
    void reverseCodes();

    // The waiting legs still without a client, as "code\tcp" lines (with the
    // member first when `withMember`), in code order.
    QStringList unresolved(bool withMember) const;

private:
    void map(const QString &value, const QString &rows, const QString &legs, bool checkOnly = false);
    void requireOne(const QString &table, const QString &join, const QString &legs, const QString &alias);
    void requireUniqueShortCodes(const db::NamedSql &v);
    void say(const QString &caption) const;

    db::Database &m_db;
    LegSlice m_slice;
    db::NamedSql m_v;
    std::function<void(const QString &)> m_caption;
    int m_ctcl = 12;
    bool m_open = true;
};

} // namespace kovra::clients
