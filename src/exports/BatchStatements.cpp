/*
 * Writes net position statements for one client or for a batch of them. runClientBatch() checks
 * the target folder and date, asks batchClients() for the clients, and calls
 * writeNetPositionStatement() for each with a folder of its own. A document error for one client
 * is noted in the result and the batch goes on.
 */
#include "exports/BatchStatements.h"

#include "exports/RecordLayout.h"

#include "common/CompanyPatterns.h"
#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "positions/NetPosStatements.h"
#include "core/Refusal.h"
#include "db/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::exports {

namespace batch_detail {

// An empty choice counts the same as "All". The comparison is case-sensitive, so "ALL" would be
// taken as a name.
bool allOf(const QString &choice) { return choice.isEmpty() || choice == QLatin1String("All"); }

} // namespace batch_detail
using namespace batch_detail;

QString writeNetPositionStatement(db::Database &db, const NetPositionStatementParams &params, const QString &folder)
{
    // The report's window as it opens: as on a date, the closing prices of
    // today, the positions closed and each client's totals counted, the
    // brokerage shown unless the company leaves it out.
    positions::NetPosArgs a;
    a.asOn = true;
    a.from = params.asOn;
    // Without a valid today, the closing prices fall back to the statement date.
    a.closeDate = params.today.isValid() ? params.today : params.asOn;
    a.exchange = allOf(params.exchange) ? QStringLiteral("All") : params.exchange;
    a.openOnly = params.openOnly;
    a.includeCl = true;
    a.clientTotals = true;
    a.showBrok = !companyInList(QStringLiteral("NetPosNoBrokFirms"), params.companyName, params.companyKey, QStringLiteral("MERVAL*"));
    a.scope = positions::UserScope{params.scope.flag, params.scope.branch, params.scope.subBranch};
    checkedPathPart(params.client, QStringLiteral("client code"));
    const positions::NetPosCompanyInfo company{params.companyName, params.companyKey, programFolder()};
    return positions::CONETPOS_EXPORT_new(db, a, company, folder, params.client);
}

QStringList batchClients(db::Database &db, const ClientBatchChoice &choice)
{
    PositionSelection s;
    s.asOn = choice.asOn;
    // The selection marks all exchanges with an empty string, while the statement arguments above
    // use "All" for the same choice.
    s.exchange = allOf(choice.exchange) ? QString() : choice.exchange;
    s.scope = choice.scope;
    QStringList clients = clientsWithOpenPositions(db, s);
    if (!choice.clientFrom.isEmpty()) {
        QStringList inRange;
        // Codes compare as strings with both ends included: from "A10" to "A20" keeps "A15", and
        // also "A2", which sorts before "A20".
        for (const QString &c : clients)
            if (c >= choice.clientFrom && !choice.clientTo.isEmpty() && c <= choice.clientTo)
                inRange << c;
        clients = inRange;
    }
    if (!allOf(choice.branch)) {
        QStringList ofBranch;
        // A party with no branch counts as "HO", so choosing "HO" also brings in those with a null
        // BRANCHIND.
        auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE COALESCE(BRANCHIND, 'HO') = ?"), {choice.branch});
        QSet<QString> codes;
        while (q.next())
            codes.insert(q.text(0));
        // Filtering the list against the set, not the reverse, keeps the clients in the order they
        // already had.
        for (const QString &c : clients)
            if (codes.contains(c))
                ofBranch << c;
        clients = ofBranch;
    }
    return clients;
}

ClientBatchResult runClientBatch(db::Database &db, const ClientBatchChoice &choice)
{
    // This comes before the directory test, so a folder it has just made passes that test.
    makeDocumentsFolderIfMissing(choice.root);
    if (choice.root.trimmed().isEmpty() || !QFileInfo(choice.root).isDir())
        throw Refusal(QStringLiteral("Specified Path Does not Exist!"), QStringLiteral("Text1"));
    if (!choice.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text7"));
    ClientBatchResult out;
    const QString day = choice.runDate.toString(QStringLiteral("dd-MM-yyyy"));
    for (const QString &client : batchClients(db, choice)) {
        try {
            // Client and run date name the folder parts: client "A1" run on 5 March 2024 gives
            // "A1" and "05-03-2024".
            const QString folder = makeDocumentFolder(choice.root, {client, day});
            NetPositionStatementParams params;
            params.asOn = choice.asOn;
            params.exchange = choice.exchange;
            params.client = client;
            params.companyName = choice.companyName;
            params.companyKey = choice.companyKey;
            // The run date, not the statement date, decides the closing prices.
            params.today = choice.runDate;
            params.openOnly = choice.openOnly;
            params.scope = choice.scope;
            out.written << writeNetPositionStatement(db, params, folder);
        } catch (const DocumentError &e) {
            out.failures << client + QStringLiteral(": ") + e.text();
        }
    }
    return out;
}

} // namespace kovra::exports
