/*
 * Applies a bar-separated file of client, branch and RM codes to the client master and words the
 * outcome for the operator. All lines are handled inside one transaction: a line that fails a
 * lookup is noted in the result and the run goes on, while an exception ends the run and undoes
 * the lines already applied. The result then goes to report, which stays silent unless the run was
 * completed.
 */
#include "masters/BranchUpdate.h"
#include "common/Lookups.h"

#include "core/Counted.h"
#include "core/LineReader.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::masters::BranchUpdate {

BranchUpdateResult run(db::Database &db, const QString &path, const std::function<void(int)> &progress)
{
    BranchUpdateResult result;
    // With no file named the result keeps ran false, so report has nothing to tell.
    if (path.isEmpty())
        return result;
    LineReader in(path, MissingFileWords::named());
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), QStringLiteral("no branch was changed"),
                                    QStringLiteral("Cannot read %1: %2").arg(path, in.errorString())),
                      QStringLiteral("Text1"));
    {
        db::Transaction transaction(db);
        // A line too long for the reader throws from inside the loop, before the commit, so the
        // updates of earlier lines are dropped too.
        while (in.next([](const LineTooLong &e) {
            throw Refusal(QStringLiteral("%1: no branch was changed.").arg(e.message()), QStringLiteral("Text1"));
        })) {
            const QString line = latin1(in.line());
            const int number = ++result.lines;
            // An empty line (a blank at the end of the file) names no client: it is passed over.
            if (line.trimmed().isEmpty()) {
                if (progress)
                    progress(number);
                continue;
            }
            // Empty fields are kept by the split: "C1|B1" has two fields and is refused below,
            // while "C1|B1|" has three and leaves the RM alone. Even a line without a bar gives
            // one field, so at(0) exists.
            const QStringList fields = line.split(QLatin1Char('|'));
            const QString client = fields.at(0);
            auto refuse = [&](const QString &reason) { result.notApplied << QStringLiteral("line %1: %2").arg(number).arg(reason); };
            if (!ClientExists(db, client)) {
                refuse(QStringLiteral("Client Code not found ") + client.left(20));
            } else if (fields.size() < 3) {
                refuse(QStringLiteral("Branch Code or RM Code missing"));
            } else {
                const QString branch = fields.at(1);
                const QString rm = fields.at(2);
                // Both codes are checked before anything is written, so one unknown code rejects
                // the whole line: a good branch beside an unknown RM is not applied.
                if (!branch.isEmpty() && !db.exists(QStringLiteral("SELECT 1 FROM {BRANCHMST} WHERE CODE = ?"), {branch})) {
                    refuse(QStringLiteral("Invalid Branch Code ") + branch.left(20));
                } else if (!rm.isEmpty() && !db.exists(QStringLiteral("SELECT 1 FROM {RMMASTER} WHERE RMCODE = ?"), {rm})) {
                    refuse(QStringLiteral("Invalid RM Code ") + rm.left(20));
                } else {
                    const bool newBranch = !branch.trimmed().isEmpty();
                    const bool newRm = !rm.trimmed().isEmpty();
                    if (newBranch || newRm) {
                        // The 1 or 0 flags choose per column between the new code and the stored
                        // one, so one statement covers each combination. "C1||R5" binds 0, "", 1,
                        // "R5": BRANCHIND is kept and RMCODE becomes R5.
                        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET BRANCHIND = CASE WHEN ? = 1 THEN ? ELSE BRANCHIND END, "
                                               "RMCODE = CASE WHEN ? = 1 THEN ? ELSE RMCODE END WHERE PAR_CODE = ?"),
                                {newBranch ? 1 : 0, branch, newRm ? 1 : 0, rm, client});
                        // Raised per updated line, so a client named on two lines adds two, and
                        // the later line's codes stand.
                        ++result.applied;
                    }
                }
            }
            if (progress)
                progress(number);
        }
        transaction.commit();
    }
    // Reached only once the commit has succeeded.
    result.ran = true;
    return result;
}

QStringList report(const BranchUpdateResult &result)
{
    if (!result.ran)
        return {};
    QStringList out{QStringLiteral("file Import Successfully.....\n%1 updated").arg(counted(result.applied, QStringLiteral("client")))};
    if (!result.notApplied.isEmpty())
        out << QStringLiteral("Lines not applied:\n") + result.notApplied.join(QLatin1Char('\n'));
    return out;
}

} // namespace kovra::masters::BranchUpdate
