#include "margin/ComponentPosting.h"

#include "margin/Serials.h"

#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QMap>
#include <QSet>

#include <functional>

namespace kovra::margin {

using db::Database;

namespace {

const QString FileTypes = QStringLiteral("('MG13', 'MG18', 'MG01', 'MG17', 'MG16')");

// The sums of one client's rows of one file type.
struct Sums {
    Decimal init, spl1, nbp, reg, spl, mtm, loss, margin, peak;
};

// A margin component: its codes, the file types it reads, its amount per
// exchange and the endings of its narrations.
struct Component {
    const char *posting;
    const char *reversal;
    bool icmtm; // reads MG17 and MG16; the others read MG13, MG18 and MG01
    std::function<Decimal(const QString &exchange, const Sums &)> amount;
    const char *clientEnding;
    const char *controlEnding;
    const char *reversalEnding;
};

const QList<Component> &components()
{
    static const QList<Component> list = {
        {"SPANN", "SPANO", false,
         [](const QString &x, const Sums &s) {
             if (x == QLatin1String("BSE"))
                 return s.init + s.nbp;
             if (x == QLatin1String("MCX"))
                 return s.reg + s.nbp;
             return s.init + s.spl1;
         },
         ") S P A N ", " (S P A N)", " S P A N"},
        {"ELMN", "ELMO", false,
         [](const QString &x, const Sums &s) {
             if (x == QLatin1String("BSE"))
                 return s.mtm + s.spl1;
             if (x == QLatin1String("MCX"))
                 return s.spl;
             return s.mtm;
         },
         ") E L M", " (E L M)", " E L M"},
        {"CRYLN", "CRYLO", false, [](const QString &, const Sums &s) { return s.loss; },
         ") Margin on Consolidated Crystallized Obligation", " (Margin on Consolidated Crystallized Obligation)",
         " Margin on Consolidated Crystallized Obligation"},
        {"ICMTMN", "ICMTMO", true, [](const QString &, const Sums &s) { return s.margin; }, ") I C M  T M ", " (I C M T M)",
         " I C M T M"},
        {"PEAKN", "PEAKO", false, [](const QString &, const Sums &s) { return s.peak; }, ") Peak Margin", " (Peak Margin)",
         " Peak Margin"},
    };
    return list;
}

// The reversal code of a posting or reversal code; other codes stay as they are.
QString reversalCode(const QString &code)
{
    for (const Component &c : components())
        if (code == QLatin1String(c.posting) || code == QLatin1String(c.reversal))
            return QString::fromLatin1(c.reversal);
    return code;
}

QString reversalEnding(const QString &code)
{
    for (const Component &c : components())
        if (code == QLatin1String(c.reversal))
            return QString::fromLatin1(c.reversalEnding);
    return QString();
}

Refusal unknownParty(const QString &code)
{
    return Refusal(QStringLiteral("The account %1 is not in the client master: its margin cannot be posted.").arg(code),
                   QStringLiteral("Text1"));
}

} // namespace

QString narrationExchange(const QString &exchange)
{
    return exchange == QLatin1String("MCX") ? QStringLiteral("MSEI") : exchange;
}

namespace {

// The component postings of the exchange (binds the exchange).
const QString kOurs = QStringLiteral("EXCHANGE = ? AND BILLNO = 'CDSMarg' AND TRN_TYPE = 'M' AND TRN_FLAG IS NULL AND MTYPE IN ") + FileTypes;

// The form's question: the margins of the reverse date were imported but
// never posted, while this margin date has postings of its own.
bool asksPreviousComponentDate(Database &db, const PostingBasics &b)
{
    const QString &X = b.exchange;
    if (db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE %1 AND WDATE = ? AND %2").arg(kOurs, kNotRemovedByRun), {X, b.reverseDate, b.marginDate}))
        return false;
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUMARGIN} WHERE EXCHANGE = ? AND WDATE = ? AND COALESCE(FILETYPE, 'MG13') IN ") + FileTypes,
                   {X, b.reverseDate}))
        return false;
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE %1 AND %2").arg(kOurs, kNotRemovedByRun), {X, b.marginDate});
}

// A client's sums of one file type, with the account they post to.
struct PostingGroup {
    QString party;
    QString name;        // the client's
    QString partyName;   // the account's
    QString fileType;
    Sums sums;
    bool known = false;  // the client is in the client master
    bool partyKnown = false;
};
struct PostingClient {
    QString code;
    QList<PostingGroup> groups;
    bool posts = false;
};

// The clients: a margin or a peak on the date, posting switched on. Their
// sums per file type come with them, summed before the masters join. A
// posted client or its account missing from the client master refuses the
// run: the first in order is named.
QList<PostingClient> readPostingClients(Database &db, const QString &X, const QDate &M)
{
    QList<PostingClient> clients;
    auto q = db.query(QStringLiteral("SELECT s.CLIENTCD, COALESCE(f.DAILYMARGINACCOUNTCODE, s.CLIENTCD), c.PAR_CODE, c.PAR_NAME, "
                                     "s.FILETYPE, s.INITMARGIN, s.SPLMGN1, s.NET_BUY_PREMIUM, s.REGMGN, s.SPLMGN, s.MTMVALUE, "
                                     "s.MTMLOSS, s.MARGIN, s.PEAKMGN, a.PAR_CODE, a.PAR_NAME, s.POSTS, "
                                     "CASE WHEN f.MTMPOSTINGAPPLIED_MG13 IS NULL OR f.MTMPOSTINGAPPLIED_MG13 = 'Y' THEN 1 ELSE 0 END "
                                     "FROM (SELECT m.CLIENTCD, COALESCE(m.FILETYPE, 'MG13') AS FILETYPE, "
                                     "SUM(COALESCE(m.INITMARGIN, 0)) AS INITMARGIN, SUM(COALESCE(m.SPLMGN1, 0)) AS SPLMGN1, "
                                     "SUM(COALESCE(m.NET_BUY_PREMIUM, 0)) AS NET_BUY_PREMIUM, SUM(COALESCE(m.REGMGN, 0)) AS REGMGN, "
                                     "SUM(COALESCE(m.SPLMGN, 0)) AS SPLMGN, SUM(COALESCE(m.MTMVALUE, 0)) AS MTMVALUE, "
                                     "SUM(COALESCE(m.MTMLOSS, 0)) AS MTMLOSS, SUM(COALESCE(m.MARGIN, 0)) AS MARGIN, "
                                     "SUM(COALESCE(m.PEAKMGN, 0)) AS PEAKMGN, "
                                     "MAX(CASE WHEN m.MARGIN + COALESCE(m.PEAKMGN, 0) <> 0 THEN 1 ELSE 0 END) AS POSTS "
                                     "FROM {CUMARGIN} m WHERE m.EXCHANGE = ? AND m.WDATE = ? AND m.CLIENTCD IS NOT NULL "
                                     "AND COALESCE(m.FILETYPE, 'MG13') IN %1 "
                                     "GROUP BY m.CLIENTCD, COALESCE(m.FILETYPE, 'MG13')) s "
                                     "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = s.CLIENTCD AND f.EXCHANGE = ? "
                                     "LEFT JOIN {CUPARTYMST} c ON c.PAR_CODE = s.CLIENTCD "
                                     "LEFT JOIN {CUPARTYMST} a ON a.PAR_CODE = COALESCE(f.DAILYMARGINACCOUNTCODE, s.CLIENTCD) "
                                     "ORDER BY s.CLIENTCD, s.FILETYPE")
                          .arg(FileTypes),
                      {X, M, X});
    PostingClient current;
    const auto close = [&] {
        if (current.posts)
            clients << std::move(current);
        current = PostingClient();
    };
    while (q.next()) {
        const QString code = q.text(0);
        if (code != current.code) {
            close();
            current.code = code;
        }
        PostingGroup g;
        g.party = q.text(1);
        g.name = q.text(3);
        g.fileType = q.text(4);
        g.sums = {q.decimal(5), q.decimal(6), q.decimal(7), q.decimal(8), q.decimal(9), q.decimal(10), q.decimal(11),
                  q.decimal(12), q.decimal(13)};
        g.partyName = q.text(15);
        g.known = !q.isNull(2);
        g.partyKnown = !q.isNull(14);
        if (q.integer(16) == 1 && q.integer(17) == 1)
            current.posts = true;
        current.groups << std::move(g);
    }
    close();
    for (const PostingClient &c : std::as_const(clients))
        for (const PostingGroup &g : c.groups) {
            if (!g.known)
                throw unknownParty(c.code);
            if (!g.partyKnown)
                throw unknownParty(g.party);
        }
    return clients;
}

// What the plan's stages hand on: the next control group, the peak rows of
// this run per party and file type (the only peak the run takes back), and
// the names of the accounts posted and reversed.
struct PlanState {
    qint64 group = 0;
    QMap<QPair<QString, QString>, Decimal> peaksPosted;
    QHash<QString, QString> names;

    QString partyName(const QString &party) const
    {
        const auto it = names.constFind(party);
        if (it == names.constEnd())
            throw unknownParty(party);
        return *it;
    }
};

// Each client's components that are not nil, in one control group per
// client: the client's account debited, the control account credited.
void addComponentRows(ComponentPostingPlan &p, const QList<PostingClient> &clients, const QString &name, PlanState &s)
{
    const PostingBasics &b = p.request.basics;
    const QString &X = b.exchange, &C = b.controlAccount;
    const QDate &M = b.marginDate, &P = b.postingDate;
    QList<QString> clientNarrations;
    for (const Component &comp : components())
        clientNarrations << QStringLiteral("CDS Daily Margin(%1) (%2").arg(dmy(M), name) + QLatin1String(comp.clientEnding);
    p.rows.reserve(clients.size() * 10);
    for (const PostingClient &client : clients) {
        const qint64 g = s.group++;
        for (qsizetype k = 0; k < components().size(); ++k) {
            const Component &comp = components().at(k);
            const QString code = QString::fromLatin1(comp.posting);
            const bool peak = code == QLatin1String("PEAKN");
            for (const PostingGroup &grp : client.groups) {
                const bool icmtmType = grp.fileType == QLatin1String("MG17") || grp.fileType == QLatin1String("MG16");
                if (icmtmType != comp.icmtm)
                    continue;
                const Decimal amount = comp.amount(X, grp.sums);
                if (amount.isZero())
                    continue;
                p.rows << LedgerRow{grp.party, P, clientNarrations.at(k), amount, Decimal(), M, g, M, QString(), code, QString(), X,
                                    QString(), grp.fileType};
                p.rows << LedgerRow{C, P, QStringLiteral("CLNT:") + grp.name + QLatin1String(comp.controlEnding), Decimal(), amount, M,
                                    g, M, QString(), code, grp.party, X, QString(), grp.fileType};
                if (peak && grp.party != C) {
                    s.peaksPosted[{grp.party, grp.fileType}] += amount;
                    s.names.insert(grp.party, grp.partyName);
                }
            }
        }
    }
}

// What stands open on the client side before the posting date.
struct OpenBalance {
    QString party, code, fileType;
    Decimal balance;
};

// The open balances (never the contras, whichever control account they went
// to): one per party, reversal code and file type, in that order. A row
// without a narration is no contra: it stands open like any other.
QMap<QString, OpenBalance> readOpenBalances(Database &db, const PostingBasics &b, PlanState &s)
{
    QMap<QString, OpenBalance> open;
    auto q = db.query(QStringLiteral("SELECT t.PARTY_CD, t.CHQNO, t.MTYPE, SUM(COALESCE(t.CREDIT, 0) - COALESCE(t.DEBIT, 0)), "
                                     "p.PAR_CODE, p.PAR_NAME FROM {PARTYTRN} t LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = t.PARTY_CD "
                                     "WHERE t.EXCHANGE = ? AND t.WDATE < ? AND t.PARTY_CD <> ? AND t.SCRIPCD = 'CDSMAR' "
                                     "AND t.TRN_TYPE = 'M' AND t.TRN_FLAG IS NULL AND t.MTYPE IN %1 "
                                     "AND (t.CHQNO IS NULL OR SUBSTR(t.CHQNO, 1, 4) <> 'PEAK') AND COALESCE(t.NARR, '') NOT LIKE 'CLNT:%' "
                                     "AND NOT (t.VALUE_DATE = ? AND t.BILLNO = 'CDSMarg') "
                                     "GROUP BY t.PARTY_CD, t.CHQNO, t.MTYPE, p.PAR_CODE, p.PAR_NAME")
                          .arg(FileTypes),
                      {b.exchange, b.postingDate, b.controlAccount, b.marginDate});
    while (q.next()) {
        if (!q.isNull(4))
            s.names.insert(q.text(0), q.text(5));
        const QString code = reversalCode(q.text(1));
        const QString key = q.text(0) + QChar(0) + code + QChar(0) + q.text(2);
        OpenBalance &o = open[key];
        o.party = q.text(0);
        o.code = code;
        o.fileType = q.text(2);
        o.balance += q.decimal(3);
    }
    return open;
}

// Each open balance reversed on the reverse date, with its mirror on the
// control account; the mirrors follow the client rows, each its own group.
void addOpenReversals(ComponentPostingPlan &p, const QMap<QString, OpenBalance> &open, const QString &name, PlanState &s)
{
    const PostingBasics &b = p.request.basics;
    const QString &X = b.exchange, &C = b.controlAccount;
    const QDate &M = b.marginDate, &R = b.reverseDate, &P = b.postingDate;
    QList<LedgerRow> controlReversals;
    for (const OpenBalance &o : open) {
        if (o.balance.isZero())
            continue;
        const Decimal amount = o.balance.abs();
        const bool debitStands = o.balance.sign() < 0;
        const QString ending = reversalEnding(o.code);
        p.rows << LedgerRow{o.party, P, QStringLiteral("CDS RevDlyMarg of %1 (%2) ").arg(dmy(M), name) + ending,
                            debitStands ? Decimal() : amount, debitStands ? amount : Decimal(), M, s.group++, R, QString(), o.code,
                            QString(), X, QString(), o.fileType};
        controlReversals << LedgerRow{C, P, QStringLiteral("CLNT:%1-%2").arg(o.party, s.partyName(o.party)) + ending,
                                      debitStands ? amount : Decimal(), debitStands ? Decimal() : amount, M, 0, R, QString(),
                                      o.code, QString(), X, QString(), o.fileType};
    }
    for (LedgerRow &row : controlReversals) {
        row.controlNo = s.group++;
        p.rows << row;
    }
}

// The peak this run posted, taken back on the posting date, the control
// account's rows after the clients'.
void addPeakReversals(ComponentPostingPlan &p, const QString &name, PlanState &s)
{
    const PostingBasics &b = p.request.basics;
    const QString &X = b.exchange, &C = b.controlAccount;
    const QDate &M = b.marginDate, &P = b.postingDate;
    QList<LedgerRow> peakControls;
    for (auto it = s.peaksPosted.cbegin(); it != s.peaksPosted.cend(); ++it) {
        if (it.value().isZero())
            continue;
        const QString &party = it.key().first;
        p.rows << LedgerRow{party, P, QStringLiteral("CDS RevDlyMarg of %1 (%2)  Peak Margin").arg(dmy(P), name), Decimal(),
                            it.value(), M, s.group++, P, QString(), QStringLiteral("PEAKO"), QString(), X, QString(), it.key().second};
        peakControls << LedgerRow{C, P, QStringLiteral("CLNT:%1-%2 Peak Margin").arg(party, s.partyName(party)), it.value(), Decimal(), M,
                                  0, P, QString(), QStringLiteral("PEAKO"), QString(), X, QString(), it.key().second};
    }
    for (LedgerRow &row : peakControls) {
        row.controlNo = s.group++;
        p.rows << row;
    }
}

} // namespace

ComponentPostingPlan planComponentPosting(Database &db, const ComponentPostingRequest &request)
{
    const PostingBasics &b = request.basics;
    checkPostingBasics(db, b);
    checkWorkingDay(db, b.exchange, b.marginDate, QStringLiteral("CUMARGIN"));

    ComponentPostingPlan p;
    p.request = request;
    p.dayRuns = DayRunsSoFar(db, DayRun::Margin, b.exchange, b.marginDate);
    if (request.deleteOnly)
        return p;
    const QString name = narrationExchange(b.exchange);
    p.askPreviousDate = asksPreviousComponentDate(db, b);

    const QList<PostingClient> clients = readPostingClients(db, b.exchange, b.marginDate);
    PlanState s;
    addComponentRows(p, clients, name, s);
    p.posted = int(clients.size());
    if (!clients.isEmpty())
        p.lastClient = clients.last().code;
    const QMap<QString, OpenBalance> open = readOpenBalances(db, b, s);
    addOpenReversals(p, open, name, s);
    addPeakReversals(p, name, s);
    return p;
}

void applyComponentPosting(Database &db, const ComponentPostingPlan &p)
{
    const PostingBasics &b = p.request.basics;
    qint64 groups = 0;
    for (const LedgerRow &row : p.rows)
        groups = std::max(groups, row.controlNo + 1);
    db::Transaction tx(db);
    // Another operator's posting of the day ends first; one since the
    // question stands, and this one is refused.
    RefuseIfTakenSince(TakeDay(db, DayRun::Margin, b.exchange, b.marginDate, b.user), p.dayRuns, DayRun::Margin, b.exchange, b.marginDate,
                       QStringLiteral("Look at the day's margin posting first; post again only to replace it."));
    // Found through the value date, never by walking every margin row of every day (see MarginPosting).
    db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE EXCHANGE = ? AND VALUE_DATE = ? AND BILLNO || '' = 'CDSMarg' AND TRN_TYPE = 'M' "
                           "AND TRN_FLAG IS NULL AND MTYPE IN ")
                + FileTypes,
            {b.exchange, b.marginDate});
    if (!p.request.deleteOnly) {
        const QList<qint64> numbers = drawSerials(db, groups);
        writeLedgerRows(db, p.rows, p.request.audit, numbers);
    }
    tx.commit();
}

} // namespace kovra::margin
