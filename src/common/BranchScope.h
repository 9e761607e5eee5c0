#pragma once

#include <QString>
#include <QVariantList>

namespace kovra {

struct Session;

// Which clients a "SUBBRANCH" user reaches: the program reads the user's
// sub-branch two ways, and each report keeps the reading it always had.
enum class SubBranchBy {
    GroupClient, // the clients whose group client (GROUPCLIENT) is the sub-branch
    SubBranch,   // the clients filed under the sub-branch (SUBBRANCHIND)
};

// The signed-in user's reach over the clients: a "BRANCH" user (the flag
// compared after trimming, in any case) keeps the clients of his branch, a
// "SUBBRANCH" user those of his sub-branch, anyone else every client.
struct BranchScope {
    QString flag;
    QString branch;
    QString subBranch;

    static BranchScope of(const Session &session);
    // True when the user does not see every client.
    bool limits() const;
    // " AND <alias>.BRANCHIND = ?" (or the sub-branch's column), its value
    // added to `binds`; empty text for a user who sees every client.
    QString condition(const QString &clientAlias, QVariantList &binds, SubBranchBy by = SubBranchBy::GroupClient) const;
};

} // namespace kovra
