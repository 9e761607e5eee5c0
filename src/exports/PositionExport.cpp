#include "exports/PositionExport.h"

#include "exports/ExportFiles.h"
#include "exports/RecordLayout.h"

#include "core/DocumentFile.h"
#include "core/Refusal.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kovra::exports {

namespace position_detail {

// Fields 1-10 of the list, or 1-11 with the trade-file client id.
Layout listLayout(bool withOrgClient)
{
    Layout l(QStringLiteral("position list"), QLatin1Char(','), withOrgClient ? 11 : 10);
    const auto expiry = FieldDef::date(QStringLiteral("EXPIRYDATE"), DateForm::DdMonYyyy);
    l.column(1, QStringLiteral("CLIENTKEY")).column(2, QStringLiteral("INSTRUMENT_TYPE")).column(3, QStringLiteral("SYMBOL"));
    if (withOrgClient) {
        l.column(4, QStringLiteral("SECURITYNAME"))
            .at(5, expiry)
            .column(6, QStringLiteral("OPTIONTYPE"))
            .column(7, QStringLiteral("STRIKEPRICE"))
            .column(8, QStringLiteral("CLOSPRICE"))
            .column(9, QStringLiteral("NETQTY"))
            .column(10, QStringLiteral("ORGCLIENTID"))
            .column(11, QStringLiteral("AVGPRICE"));
    } else {
        l.at(4, expiry)
            .column(5, QStringLiteral("OPTIONTYPE"))
            .column(6, QStringLiteral("SECURITYNAME"))
            .column(7, QStringLiteral("NETQTY"))
            .column(8, QStringLiteral("STRIKEPRICE"))
            .column(9, QStringLiteral("CLOSPRICE"))
            .column(10, QStringLiteral("EXCHANGE"));
    }
    return l;
}

struct ClientRow {
    QString shortCode, group;
};

QHash<QString, ClientRow> clientRows(db::Database &db, const QString &exchange)
{
    QHash<QString, ClientRow> out;
    auto q = db.query(QStringLiteral("SELECT P.PAR_CODE, F.SHORTCODE, P.GROUPCLIENT FROM {CUPARTYMST} P "
                                     "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE WHERE F.EXCHANGE = ?"),
                      {exchange});
    while (q.next())
        out.insert(q.text(0), {q.text(1), q.text(2)});
    return out;
}

} // namespace position_detail
using namespace position_detail;

QString defaultPositionPath(const QString &folder, const QDate &asOn)
{
    return QDir(folder).filePath(QStringLiteral("Position_Exp") + dateText(asOn, DateForm::DdMmYyyy));
}

PositionFile exportPositionList(db::Database &db, const PositionListChoice &choice, const QString &pathWithoutExtension)
{
    const QFileInfo target(pathWithoutExtension.trimmed());
    if (pathWithoutExtension.trimmed().isEmpty() || target.fileName().isEmpty()
        || !pathPartProblem(target.fileName() + QStringLiteral(".txt")).isEmpty())
        throw Refusal(QStringLiteral("Not A Valid File Name"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!target.absoluteDir().exists())
        throw Refusal(QStringLiteral("Not A Valid File Path"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!choice.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));

    PositionSelection s;
    s.asOn = choice.asOn;
    s.exchange = choice.exchange;
    s.includeCustodian = choice.includeCustodian;
    s.byOrgClient = choice.withOrgClient;
    s.scope = choice.scope;
    const QList<NetPosition> positions = netOpenPositions(db, s);
    const QHash<QString, ClientRow> clients = clientRows(db, choice.exchange);

    PositionFile out;
    out.path = target.filePath() + QStringLiteral(".txt");
    const Layout layout = listLayout(choice.withOrgClient);
    QStringList lines;
    for (const NetPosition &p : positions) {
        const ClientRow client = clients.value(p.client);
        if (!choice.groups.isEmpty() && !choice.groups.contains(client.group))
            continue;
        if (choice.ignore.contains(p.client))
            continue;
        if (choice.inLots && !p.hasLot) {
            out.withoutLot << p.client + QLatin1Char(' ') + p.securityName;
            continue;
        }
        Record r;
        r.set(QStringLiteral("CLIENTKEY"), choice.shortCode && !client.shortCode.isEmpty() ? client.shortCode : p.client);
        r.set(QStringLiteral("INSTRUMENT_TYPE"), p.instrumentType);
        r.set(QStringLiteral("SYMBOL"), p.symbol);
        r.set(QStringLiteral("EXPIRYDATE"), p.expiry);
        r.set(QStringLiteral("OPTIONTYPE"), p.optionType);
        r.set(QStringLiteral("SECURITYNAME"), p.securityName);
        r.set(QStringLiteral("NETQTY"), numberText(choice.inLots ? p.lots() : p.quantity));
        r.set(QStringLiteral("STRIKEPRICE"), numberText(p.strike));
        r.set(QStringLiteral("CLOSPRICE"), numberText(p.closePrice));
        r.set(QStringLiteral("EXCHANGE"), p.exchange);
        r.set(QStringLiteral("ORGCLIENTID"), p.orgClientId);
        r.set(QStringLiteral("AVGPRICE"), numberText((p.tradeValue / p.quantity).roundHalfAway(4)));
        const Layout::Line line = layout.compose(r);
        if (line.cleaned)
            out.cleaned << p.client + QLatin1Char(' ') + p.securityName;
        lines << line.text;
    }
    if (lines.isEmpty())
        throw Refusal(out.withoutLot.isEmpty()
                          ? QStringLiteral("No open position on %1: no file was written.").arg(dateText(choice.asOn, DateForm::DdSlashMmYyyy))
                          : QStringLiteral("No position could be written: these contracts have no market lot:\n")
                                + out.withoutLot.join(QLatin1Char('\n')),
                      QString(), QStringLiteral("Message"));
    std::sort(lines.begin(), lines.end());
    ExportText text;
    for (const QString &l : lines)
        text.addLine(l);
    writeExportFile(out.path, text.bytes());
    out.lines = int(lines.size());
    return out;
}

} // namespace kovra::exports
