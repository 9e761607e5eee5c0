#include "exports/BatchStatements.h"

#include "exports/RecordLayout.h"

#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/DbError.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::exports {

namespace batch_detail {

constexpr int kPageLines = 60;

QString cell(const QString &text, int width, bool right = false)
{
    const QString t = text.left(width);
    return right ? t.rightJustified(width) : t.leftJustified(width);
}

QString money(const Decimal &v) { return v.roundHalfAway(2).toFixed(2); }

bool allOf(const QString &choice) { return choice.isEmpty() || choice == QLatin1String("All"); }

} // namespace batch_detail
using namespace batch_detail;

QString writeNetPositionStatement(db::Database &db, const NetPositionStatementParams &params, const QString &folder)
{
    PositionSelection s;
    s.asOn = params.asOn;
    s.exchange = allOf(params.exchange) ? QString() : params.exchange;
    s.client = params.client;
    const QList<NetPosition> positions = netOpenPositions(db, s);
    const QString name = db.scalar(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {params.client}).toString();

    const QStringList heading{
        params.companyName,
        QStringLiteral("Clientwise Net Position As On %1   Exchange: %2")
            .arg(params.asOn.toString(QStringLiteral("dd-MM-yyyy")), allOf(params.exchange) ? QStringLiteral("All") : params.exchange),
        QStringLiteral("Client: %1 %2").arg(params.client, name),
        QString(),
        cell(QStringLiteral("Exch"), 6) + cell(QStringLiteral("Contract"), 28) + cell(QStringLiteral("Type"), 4)
            + cell(QStringLiteral("Strike"), 12, true) + cell(QStringLiteral("Net Qty"), 14, true)
            + cell(QStringLiteral("Net Lots"), 12, true) + cell(QStringLiteral("Close Rate"), 14, true)
            + cell(QStringLiteral("Value"), 18, true),
        QString(120, QLatin1Char('-')),
    };
    QStringList body;
    for (const NetPosition &p : positions)
        body << cell(p.exchange, 6) + cell(p.securityName, 28) + cell(p.optionType, 4) + cell(numberText(p.strike), 12, true)
                    + cell(numberText(p.quantity), 14, true) + cell(p.hasLot ? numberText(p.lots()) : QString(), 12, true)
                    + cell(p.hasClose ? p.closePrice.toFixed(4) : QString(), 14, true)
                    + cell(money(p.quantity * p.closePrice), 18, true);
    if (body.isEmpty())
        body << QStringLiteral("No open position.");

    // Pages of 60 lines, each with the heading and its number, a form feed between them.
    QString text;
    const int perPage = kPageLines - int(heading.size()) - 2;
    const int pages = int((body.size() + perPage - 1) / perPage);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            text += QLatin1Char('\f');
        QStringList lines = heading;
        lines += body.mid(page * perPage, perPage);
        while (lines.size() < kPageLines - 1)
            lines << QString();
        lines << QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages);
        text += lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    const QString file = QStringLiteral("NetPos_") + params.client + QLatin1Char('_') + params.companyName.left(5)
                         + QStringLiteral(".txt");
    const QString path = QDir(folder).filePath(checkedPathPart(file, QStringLiteral("statement file name")));
    writeDocument(path, text.toLatin1());
    return path;
}

QStringList batchClients(db::Database &db, const ClientBatchChoice &choice)
{
    PositionSelection s;
    s.asOn = choice.asOn;
    s.exchange = allOf(choice.exchange) ? QString() : choice.exchange;
    s.scope = choice.scope;
    QStringList clients = clientsWithOpenPositions(db, s);
    if (!choice.clientFrom.isEmpty()) {
        QStringList inRange;
        for (const QString &c : clients)
            if (c >= choice.clientFrom && !choice.clientTo.isEmpty() && c <= choice.clientTo)
                inRange << c;
        clients = inRange;
    }
    if (!allOf(choice.branch)) {
        QStringList ofBranch;
        auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE COALESCE(BRANCHIND, 'HO') = ?"), {choice.branch});
        QSet<QString> codes;
        while (q.next())
            codes.insert(q.text(0));
        for (const QString &c : clients)
            if (codes.contains(c))
                ofBranch << c;
        clients = ofBranch;
    }
    return clients;
}

ClientBatchResult runClientBatch(db::Database &db, const ClientBatchChoice &choice)
{
    if (choice.root.trimmed().isEmpty() || !QFileInfo(choice.root).isDir())
        throw Refusal(QStringLiteral("Specified Path Does not Exist!"), QStringLiteral("Text1"));
    if (!choice.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text7"));
    ClientBatchResult out;
    const QString day = choice.runDate.toString(QStringLiteral("dd-MM-yyyy"));
    for (const QString &client : batchClients(db, choice)) {
        try {
            const QString folder = makeDocumentFolder(choice.root, {client, day});
            NetPositionStatementParams params{choice.asOn, choice.exchange, client, choice.companyName};
            out.written << writeNetPositionStatement(db, params, folder);
        } catch (const DocumentError &e) {
            out.failures << client + QStringLiteral(": ") + e.text();
        }
    }
    return out;
}

} // namespace kovra::exports
