#include "exports/PositionExport.h"

#include "exports/ExportFiles.h"
#include "exports/RecordLayout.h"

#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/RowReader.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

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

// The exchange's PS03 position file: units, the position after exercise
// and assignment, every other quantity and value 0.
Layout ps03Layout()
{
    Layout l(QStringLiteral("PS03 position file"), QLatin1Char(','), 37);
    l.at(1, FieldDef::date(QStringLiteral("PDATE"), DateForm::DdMonYyyy))
        .constant(2, QStringLiteral("X"))
        .at(3, FieldDef::derived([](const Record &r) {
            const QString type = r.text(QStringLiteral("INSTRUMENT_TYPE"));
            if (type == QLatin1String("FUTCUR") || type == QLatin1String("FUTIRD"))
                return QStringLiteral("E");
            return type == QLatin1String("OPTCUR") ? QStringLiteral("C") : QString();
        }))
        .column(4, QStringLiteral("CMCODE"))
        .constant(5, QStringLiteral("M"))
        .column(6, QStringLiteral("TMCODE"))
        .constant(7, QStringLiteral("P"))
        .column(8, QStringLiteral("CLIENTKEY"))
        .column(9, QStringLiteral("INSTRUMENT_TYPE"))
        .column(10, QStringLiteral("SYMBOL"))
        .at(11, FieldDef::date(QStringLiteral("EXPIRYDATE"), DateForm::DdMonYyyy))
        .column(12, QStringLiteral("STRIKEPRICE"))
        .column(13, QStringLiteral("OPTIONTYPE"))
        .column(29, QStringLiteral("LONGQTY"))
        .column(31, QStringLiteral("SHORTQTY"))
        .column(33, QStringLiteral("AVGPRICE"));
    for (int f : {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30, 32, 34, 35, 36, 37})
        l.constant(f, QStringLiteral("0"));
    return l;
}

// The terminal's layout: lots and values at the day's closing price per
// side, each line led by a blank; the company variant adds the closing
// price of each side.
Layout terminalLayout(bool remarksVariant)
{
    Layout l(QStringLiteral("terminal positions"), QLatin1Char('|'), remarksVariant ? 16 : 14);
    l.constant(1, QStringLiteral(" HO"))
        .column(2, QStringLiteral("DEALER"))
        .column(3, QStringLiteral("CLIENTKEY"))
        .constant(4, QStringLiteral("CDE_FO"))
        .column(5, QStringLiteral("INSTRUMENT_TYPE"))
        .column(6, QStringLiteral("SYMBOL"))
        .at(7, FieldDef::date(QStringLiteral("EXPIRYDATE"), DateForm::DdMonYyyyTight))
        .at(8, FieldDef::derived([](const Record &r) {
            return r.text(QStringLiteral("INSTRUMENT_TYPE")).startsWith(QLatin1String("FUT")) ? QStringLiteral(" ")
                                                                                             : r.text(QStringLiteral("STRIKEPRICE"));
        }))
        .at(9, FieldDef::derived([](const Record &r) {
            const QString option = r.text(QStringLiteral("OPTIONTYPE"));
            return option == QLatin1String("FX") ? QStringLiteral(" ") : option;
        }))
        .column(10, QStringLiteral("LONGLOTS"))
        .column(11, QStringLiteral("LONGVALUE"))
        .column(12, QStringLiteral("SHORTLOTS"))
        .column(13, QStringLiteral("SHORTVALUE"))
        .constant(14, QStringLiteral("NRML"));
    if (remarksVariant)
        l.column(15, QStringLiteral("LONGCLOSE")).column(16, QStringLiteral("SHORTCLOSE"));
    return l;
}

struct ClientRow {
    QString shortCode, group, dealer, remarks;
};

QHash<QString, ClientRow> clientRows(db::Database &db, const QString &exchange)
{
    QHash<QString, ClientRow> out;
    db::RowReader q(db,
                    QStringLiteral("SELECT P.PAR_CODE, F.SHORTCODE, P.GROUPCLIENT, F.DEALER, P.REMARKS FROM {CUPARTYMST} P "
                                   "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE WHERE F.EXCHANGE = ?"),
                    {exchange});
    while (q.next())
        out.insert(q.string(0), {q.string(1), q.string(2), q.string(3), q.string(4)});
    return out;
}

// The texts of the numbers a file writes over and over (a contract's strike,
// a closing price, the usual quantities), each made once; a run of more
// than a few distinct values is written as it comes.
class NumberTexts {
public:
    QString of(const Decimal &value)
    {
        for (const auto &[seen, text] : m_seen)
            if (seen == value)
                return text;
        QString text = numberText(value);
        if (m_seen.size() < kMost)
            m_seen.emplace_back(value, text);
        return text;
    }

private:
    static constexpr size_t kMost = 16;
    std::vector<std::pair<Decimal, QString>> m_seen;
};

} // namespace position_detail
using namespace position_detail;

QString tradingMemberOf(db::Database &db, const QString &exchange)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT NSETRDID FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    return v.isNull() ? QString() : v.toString();
}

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
    makeDocumentsFolderIfMissing(target.absolutePath());
    if (!target.absoluteDir().exists())
        throw Refusal(QStringLiteral("Not A Valid File Path"), QStringLiteral("Text3"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!choice.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));

    PositionSelection s;
    s.asOn = choice.asOn;
    s.exchange = choice.exchange;
    // The PS03 and terminal files hold the firm's own trades, one line per client and contract.
    s.includeCustodian = choice.layout == PositionLayout::List && choice.includeCustodian;
    s.byOrgClient = choice.layout == PositionLayout::List && choice.withOrgClient;
    s.withValues = choice.layout == PositionLayout::Terminal;
    // The average price is written by the PS03 file and by the list with trade-file client ids.
    const bool withAverage = choice.layout == PositionLayout::Ps03 || s.byOrgClient;
    s.withTradeValue = withAverage;
    s.scope = choice.scope;
    const QList<NetPosition> positions = netOpenPositions(db, s);
    // The client's own row gives his short code, group, dealer and remarks:
    // read only where the layout or a choice uses one of them.
    const bool list = choice.layout == PositionLayout::List;
    const bool needsClients = !list || choice.shortCode || !choice.groups.isEmpty();
    const QHash<QString, ClientRow> clients = needsClients ? clientRows(db, choice.exchange) : QHash<QString, ClientRow>();

    PositionFile out;
    out.path = target.filePath() + QStringLiteral(".txt");
    const Layout layout = choice.layout == PositionLayout::Ps03       ? ps03Layout()
                          : choice.layout == PositionLayout::Terminal ? terminalLayout(choice.remarksVariant)
                                                                      : listLayout(choice.withOrgClient);
    QStringList lines;
    lines.reserve(positions.size());
    // One record for every line: each line sets the same fields, so the
    // record's storage is reused rather than built again per position.
    Record r;
    // The positions come client by client: each client's row is looked up once.
    const ClientRow none;
    const ClientRow *clientRow = &none;
    QString rowOf;
    NumberTexts strikes, quantities, closes;
    std::vector<qsizetype> clientStarts; // where each client's lines begin
    QString lastLineOf;
    for (const NetPosition &p : positions) {
        if (p.client != rowOf || clientRow == &none) {
            const auto found = clients.constFind(p.client);
            clientRow = found == clients.cend() ? &none : &found.value();
            rowOf = p.client;
        }
        const ClientRow &client = *clientRow;
        if (list && !choice.groups.isEmpty() && !choice.groups.contains(client.group))
            continue;
        if (list && choice.ignore.contains(p.client))
            continue;
        const bool needsLot = choice.layout == PositionLayout::Terminal || (list && choice.inLots);
        if (needsLot && !p.hasLot) {
            out.withoutLot << p.client + QLatin1Char(' ') + p.securityName;
            continue;
        }
        r.set(QStringLiteral("INSTRUMENT_TYPE"), p.instrumentType);
        r.set(QStringLiteral("SYMBOL"), p.symbol);
        r.set(QStringLiteral("EXPIRYDATE"), p.expiry);
        r.set(QStringLiteral("OPTIONTYPE"), p.optionType);
        r.set(QStringLiteral("STRIKEPRICE"), strikes.of(p.strike));
        const bool isLong = p.quantity.sign() > 0;
        const QString zero = QStringLiteral("0");
        if (choice.layout == PositionLayout::Ps03) {
            r.set(QStringLiteral("PDATE"), choice.asOn);
            r.set(QStringLiteral("CMCODE"), choice.clearingMember);
            r.set(QStringLiteral("TMCODE"), choice.tradingMember);
            r.set(QStringLiteral("CLIENTKEY"), client.shortCode.isEmpty() ? p.client : client.shortCode);
            r.set(QStringLiteral("LONGQTY"), isLong ? quantities.of(p.quantity) : zero);
            r.set(QStringLiteral("SHORTQTY"), isLong ? zero : quantities.of(p.quantity.abs()));
            r.set(QStringLiteral("AVGPRICE"), numberText((p.tradeValue / p.quantity).roundHalfAway(2)));
        } else if (choice.layout == PositionLayout::Terminal) {
            r.set(QStringLiteral("DEALER"), client.dealer.isEmpty() ? QStringLiteral("TEST") : client.dealer);
            r.set(QStringLiteral("CLIENTKEY"), choice.remarksVariant ? client.remarks : p.client);
            const QString lots = numberText(p.lots().abs());
            // Without a closing price of the day the position's value is unknown: left empty.
            const QString value = p.hasClose ? numberText((p.multipliedQuantity * p.closePrice).abs()) : QString();
            const QString close = p.hasClose ? closes.of(p.closePrice.abs()) : QString();
            r.set(QStringLiteral("LONGLOTS"), isLong ? lots : zero);
            r.set(QStringLiteral("LONGVALUE"), isLong ? value : zero);
            r.set(QStringLiteral("SHORTLOTS"), isLong ? zero : lots);
            r.set(QStringLiteral("SHORTVALUE"), isLong ? zero : value);
            r.set(QStringLiteral("LONGCLOSE"), isLong ? close : zero);
            r.set(QStringLiteral("SHORTCLOSE"), isLong ? zero : close);
        } else {
            r.set(QStringLiteral("CLIENTKEY"), choice.shortCode && !client.shortCode.isEmpty() ? client.shortCode : p.client);
            r.set(QStringLiteral("SECURITYNAME"), p.securityName);
            r.set(QStringLiteral("NETQTY"), quantities.of(choice.inLots ? p.lots() : p.quantity));
            r.set(QStringLiteral("CLOSPRICE"), closes.of(p.closePrice));
            if (withAverage) {
                r.set(QStringLiteral("ORGCLIENTID"), p.orgClientId);
                r.set(QStringLiteral("AVGPRICE"), numberText((p.tradeValue / p.quantity).roundHalfAway(4)));
            } else {
                r.set(QStringLiteral("EXCHANGE"), p.exchange);
            }
        }
        const Layout::Line line = layout.compose(r);
        if (line.cleaned)
            out.cleaned << p.client + QLatin1Char(' ') + p.securityName;
        if (lastLineOf != p.client || clientStarts.empty()) {
            clientStarts.push_back(lines.size());
            lastLineOf = p.client;
        }
        lines << line.text;
    }
    if (lines.isEmpty())
        throw Refusal(out.withoutLot.isEmpty()
                          ? QStringLiteral("No open position on %1: no file was written.").arg(dateText(choice.asOn, DateForm::DdSlashMmYyyy))
                          : QStringLiteral("No position could be written: these contracts have no market lot:\n")
                                + out.withoutLot.join(QLatin1Char('\n')),
                      QString(), QStringLiteral("Message"));
    if (list) {
        // The lines come client by client and each starts with the client's
        // key: ordering each client's few lines nearly always orders them all,
        // and the whole is ordered only where it did not.
        for (size_t i = 0; i < clientStarts.size(); ++i)
            std::sort(lines.begin() + clientStarts[i],
                      i + 1 < clientStarts.size() ? lines.begin() + clientStarts[i + 1] : lines.end());
        if (!std::is_sorted(lines.begin(), lines.end()))
            std::sort(lines.begin(), lines.end());
    }
    ExportText text;
    for (const QString &l : lines)
        text.addLine(l);
    writeExportFile(out.path, text.bytes());
    out.lines = int(lines.size());
    return out;
}

} // namespace kovra::exports
