#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The identifiers of one margin line and the client code they resolve to.
struct CodedRow {
    qint64 line = 0;
    QString actualCode; // the client identifier as the file gives it
    QString tmid;       // the trading member or custodial participant of the line
    QString clientCd;   // the firm's client code; empty while unresolved
    bool dropped = false; // the firm's own member line, taken out before the insert
};

// The rules that turn a file's identifier into a client code.
enum class CodeRule {
    ClientCode,    // the identifier is a client code (CUPARTYMST)
    CpCode,        // the client whose custodial-participant code it is (CUPARTYMST_FIXES.CPCODE)
    ShortCode,     // the client whose short code it is (CUPARTYMST_FIXES.SHORTCODE)
    Custodial,     // the client of the custodial-participant code (TM_CUST)
    TradingMember, // the client of the trading-member id (TMMASTER): keyed by the member, its row
                   // of the line's actual code as UCC first, then its member-wide row
    DropOwnMember, // the line of the firm's own member code is taken out
};
enum class CodeKey { ActualCode, Tmid };
enum class Reach {
    AllRows,    // every row takes the look-up's answer, none included
    Unresolved, // only rows still without a client code
};

// One step of a reader's resolution; each reader lists its steps in order.
struct ResolveStep {
    CodeRule rule;
    Reach reach = Reach::Unresolved;
    CodeKey key = CodeKey::ActualCode;
};

// What marks the firm's own account in a file, given the PRO code after all
// other steps, on every row of the date and exchange whatever its file kind.
struct OwnAccountRule {
    enum class Kind {
        None,
        ProPrefix, // codes beginning with "PRO_" (the underscore itself, then at least one character)
        Equals,    // one code (the member's own code, "OWN", "P")
    };
    Kind kind = Kind::None;
    QString code;

    // The SQL condition on ACTUALCODE and its binds; empty for None.
    QString condition(QVariantList &binds) const;
    bool matches(const QString &actualCode) const;
};

// Resolves client codes in memory, with the masters read once: the same
// answer as one UPDATE per step over the import's rows, checked before
// anything is written. A look-up that finds two clients for a code a step
// asks about refuses the import (MappingClash, "Duplicate Entry Exist in
// Data!"), naming the code.
class CodeResolver {
public:
    // `exchange`: the import's exchange, whose settings, custodial codes and
    // trading members are looked up; `ownMemberCode`: the code DropOwnMember takes out.
    CodeResolver(db::Database &db, const QString &exchange, const QList<ResolveStep> &steps,
                 const QString &ownMemberCode = QString());

    void resolve(CodedRow &row) const;
    template <class Rows>
    void resolveAll(Rows &rows) const
    {
        for (auto &r : rows)
            resolve(r);
    }

private:
    struct Lookup {
        QHash<QString, QString> client;
        QSet<QString> ambiguous; // codes of two or more clients
        bool isSet = false;
    };
    const Lookup &lookup(CodeRule rule) const;
    void load(db::Database &db, CodeRule rule);
    static void note(Lookup &lookup, const QString &code, const QString &client);
    static QString memberUccKey(const QString &tmid, const QString &ucc);

    QString m_exchange;
    QList<ResolveStep> m_steps;
    QString m_ownMember;
    QSet<QString> m_clients;
    Lookup m_cp, m_short, m_custodial, m_member, m_memberUcc;
};

} // namespace kovra::clients
