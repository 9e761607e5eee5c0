#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The kinds of row of the terminal master (CUBRANCHFILE.RECORDTYPE).
enum class TerminalKind : char {
    Plain = 0,         // a user id's client and pro client
    ValidUser = 'A',   // an admitted user id
    Prefix = 'P',      // a client-code prefix and its client
    ValidCode = 'V',   // an admitted file client code
    MarginCode = 'M',  // an admitted margin-file code
    ValidCtcl = 'C',   // an admitted CTCL id
};

// One row of the terminal master as the operator enters it; empty is null.
struct TerminalMapping {
    QString exchange;
    TerminalKind kind = TerminalKind::Plain;
    QString code; // user id, prefix or client code (BRANCHCODE)
    QString client;
    QString proClient;
    QString brokerCode;
    QString ctclId;
    QString prefix;
    QString remarks;
    QString user; // who changes it, for the change log
};

// A trading member (or one of its UCCs) mapped to a client (TMMASTER).
struct MemberMapping {
    QString tmid;
    QString client;
    QString exchange;
    QString ucc; // empty: every UCC of the member without a row of its own
    QString user;
};

// A custodial participant mapped to a client (TM_CUST).
struct CustodianMapping {
    QString cpCode;
    QString client;
    QString exchange;
    QString user;
};

// Two codes together mapped to a client (CP_TMMST, RECORDFLAG).
enum class CombinedKind { TmUcc, CpTm, CpUcc };
struct CombinedMapping {
    CombinedKind kind = CombinedKind::TmUcc;
    QString exchange;
    QString first;  // TM id (TM+UCC) or CP code (CP+TM, CP+UCC)
    QString second; // UCC (TM+UCC, CP+UCC) or TM id (CP+TM)
    QString client;
    QString user;
};

// Saving a mapping: each refuses (Refusal, focusing `field`) before it writes
// when the row would make one trade match it and another row at one step of
// the resolution, naming that row; the import would otherwise stop on it.
// Each returns how many rows it inserted or changed (0: the row was there),
// and a save or delete that changes rows logs each (CUMAPPING_LOG) with its
// user, in its transaction.
int saveTerminalMapping(db::Database &db, const TerminalMapping &row, const QString &field = {});
int saveMemberMapping(db::Database &db, const MemberMapping &row, const QString &field = {});
int saveCustodianMapping(db::Database &db, const CustodianMapping &row, const QString &field = {});
int saveCombinedMapping(db::Database &db, const CombinedMapping &row, const QString &field = {});

// The terminal master's rows of one kind and exchange, by code (then CTCL
// id, prefix): the column `search` names (BRANCHCODE, CLIENTID, PROCLIENT,
// CTCLID or PREFIX) begins with `text`, without regard to case.
QList<TerminalMapping> terminalMappings(db::Database &db, const QString &exchange, TerminalKind kind,
                                        const QString &search = {}, const QString &text = {});
// The row a typed code shows: the code's row without CTCL id and prefix
// first, else its first by CTCL id and prefix.
std::optional<TerminalMapping> terminalMappingOf(db::Database &db, const QString &exchange, TerminalKind kind,
                                                 const QString &code);
// Deletes the row of `row`'s code, CTCL id and prefix (a plain row: and its
// client and pro client when given; a CTCL row: of its CTCL id; the other
// kinds: every row of the code). Returns the rows deleted.
int deleteTerminalMapping(db::Database &db, const TerminalMapping &row);

// Deleting: every row of the member, client and exchange whatever its UCC;
// of the CP code, client and exchange; of the pair of codes and kind on the
// exchange (and its client when given). Each returns the rows deleted.
int deleteMemberMapping(db::Database &db, const MemberMapping &row);
int deleteCustodianMapping(db::Database &db, const CustodianMapping &row);
int deleteCombinedMapping(db::Database &db, const CombinedMapping &row);

// The rows the TM master shows: every TMMASTER row (TM id, client, exchange,
// UCC), every TM_CUST row (CP code, client, exchange), and the CP_TMMST rows
// of one exchange (exchange, CP code, TM id, UCC, client); each in key order.
QList<QStringList> memberMappings(db::Database &db);
QList<QStringList> custodianMappings(db::Database &db);
QList<QStringList> combinedMappings(db::Database &db, const QString &exchange);

} // namespace kovra::clients
