#include "penalties/PenaltyFile.h"

#include "common/PostedBy.h"
#include "clients/CodeResolution.h"
#include "clients/CodeResolver.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "common/Numbering.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"

#include <QFileInfo>
#include <algorithm>
#include <QLocale>
#include <QMap>
#include <QSet>

namespace kovra::penalties {

namespace {

const QString kPen = QStringLiteral("PEN");
const QString kInvoicePrefix = QStringLiteral("PND");
const Decimal kHundred(100);

// The number of a field: blank is 0, a sign is dropped, the paisa kept
// (half to even); anything else is refused with its line.
Decimal amountOf(const Fields &f, int index, qint64 line, const char *what)
{
    const QByteArrayView text = f.trimmed(index);
    if (text.isEmpty())
        return Decimal();
    const std::optional<Decimal> v = parseDecimal(text);
    if (!v)
        throw Refusal(QStringLiteral("Line %1 of the penalty file: the %2 \"%3\" (field %4) is not an amount.")
                          .arg(line)
                          .arg(QLatin1String(what), latin1(text))
                          .arg(index + 1),
                      QStringLiteral("Text2"));
    return v->abs().roundHalfEven(2);
}

QString withoutApostrophes(QByteArrayView v) { return latin1(trimmedView(v)).remove(QLatin1Char('\'')); }

// The forms of a member id that a TMMASTER row may hold it in: as written,
// as five digits with leading zeros, and without the zeros.
QStringList memberIdForms(const QString &code)
{
    QStringList forms{code};
    bool number = !code.isEmpty();
    for (QChar ch : code)
        number = number && ch.isDigit();
    if (number && code.size() <= 5) {
        forms << code.rightJustified(5, QLatin1Char('0'));
        forms << clients::withoutLeadingZeros(code);
    }
    forms.removeDuplicates();
    return forms;
}

QString listed(QStringList items)
{
    items.removeDuplicates();
    if (items.size() > 20) {
        const qsizetype more = items.size() - 20;
        items = items.mid(0, 20);
        items << QStringLiteral("and %1 more").arg(more);
    }
    return items.join(QStringLiteral(", "));
}

// What an earlier run of the exchange, trade date and file type left, and a
// new run replaces; a missing file type counts as 1.
const QString kEarlierRows = QStringLiteral("TR_DATE = ? AND EXCHANGE = ? AND COALESCE(FILETYPE, 1) = ?");
const QString kEarlierLines = QStringLiteral("SCRIPCD = 'PEN' AND TRN_TYPE = 'P' AND VALUE_DATE = ? AND EXCHANGE = ? "
                                             "AND COALESCE(CBILLNO, '1') = ?");

// The earlier run is only replaced when the days it was posted on are open
// to the operator and inside the financial year; otherwise the run is
// refused, naming who posted the lines of that day and when.
void checkEarlierRunOpen(db::Database &db, const PenaltyFileRequest &r, const QString &user, const QDate &yearFrom,
                         const QDate &yearTo)
{
    QMap<QDate, QString> posters; // by the day posted on: who posted it, and when
    db::Query lines = db.query(QStringLiteral("SELECT WDATE, USERID, CHNGDATE, CHNGTIME FROM {PARTYTRN} WHERE WDATE IS NOT NULL AND ") +
                                   kEarlierLines + QStringLiteral(" ORDER BY WDATE, PARTYTRN_ID"),
                               {r.tradeDate, r.exchange, QString::number(r.fileType)});
    while (lines.next())
        if (!posters.contains(lines.date(0)))
            posters.insert(lines.date(0), DateText::whoAndWhen(lines.text(1), lines.date(2),
                                                               QTime::fromString(lines.text(3), QStringLiteral("HH:mm:ss"))));
    db::Query rows = db.query(QStringLiteral("SELECT DISTINCT WDATE FROM {PENALTY_TB} WHERE WDATE IS NOT NULL AND ") + kEarlierRows,
                              {r.tradeDate, r.exchange, r.fileType});
    while (rows.next())
        if (!posters.contains(rows.date(0)))
            posters.insert(rows.date(0), QString());
    const QString earlier = QStringLiteral("the earlier penalty posting of %1 (%2, file type %3) is dated %4%5")
                                .arg(DateText::format(r.tradeDate), r.exchange)
                                .arg(r.fileType);
    for (auto it = posters.cbegin(); it != posters.cend(); ++it) {
        const QString on = earlier.arg(DateText::format(it.key()),
                                       it.value().isEmpty() ? QString() : QStringLiteral(", posted by ") + it.value());
        if (IsTradeLocked(db, it.key(), user, r.exchange))
            throw Refusal(DataLockedMessage + QStringLiteral("\n(%1; it cannot be removed)").arg(on), QStringLiteral("Text3"),
                          QStringLiteral("Validate"), Messages::Icon::Critical);
        if (it.key() < yearFrom || it.key() > yearTo)
            throw Refusal(QStringLiteral("Posting Date should be in Financial Year!\n(%1, outside the financial year; it cannot be removed)")
                              .arg(on),
                          QStringLiteral("Text3"));
    }
}

// The GST invoices of the run a new run replaces, in the posting date's
// month (a number belongs to its month's series): per client and dealing
// state, their numbers in the order they were given. Read inside the
// transaction, before the earlier run's lines are removed.
QHash<QPair<QString, QString>, QList<qint64>> earlierInvoices(db::Database &db, const PenaltyFileRequest &r)
{
    const QDate first(r.postingDate.year(), r.postingDate.month(), 1);
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT PARTY_CD, DEALING_STATECD, GSTNO, CONTROLNO FROM {PARTYTRN} "
                                          "WHERE ") + kEarlierLines +
                               QStringLiteral(" AND ETAX_CLIENT IS NULL AND GSTNO IS NOT NULL AND WDATE >= ? AND WDATE <= ? "
                                              "AND SUBSTR(GSTBILLNO, 1, 3) = ? ORDER BY GSTNO, CONTROLNO"),
                           {r.tradeDate, r.exchange, QString::number(r.fileType), first, first.addMonths(1).addDays(-1),
                            kInvoicePrefix});
    QHash<QPair<QString, QString>, QList<qint64>> out;
    while (q.next()) {
        QList<qint64> &numbers = out[{q.text(0), q.text(1)}];
        const qint64 n = q.integer(2);
        if (!numbers.contains(n))
            numbers << n;
    }
    return out;
}

} // namespace

QHash<QString, PenaltyClient> PenaltyClientsOf(db::Database &db, const QString &exchange, const QString &defaultState,
                                               const QString &only)
{
    QHash<QString, PenaltyClient> out;
    QVariantList binds{exchange};
    if (!only.isEmpty())
        binds << only;
    db::Query q = db.query(QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, P.GSTSTATECODE, P.GSTREGNO, B.STCODE, S.UT "
                                          "FROM {CUPARTYMST} P JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = P.PAR_CODE AND F.EXCHANGE = ? "
                                          "LEFT JOIN {BRANCHMST} B ON B.CODE = COALESCE(P.BRANCHIND, 'HO') "
                                          "LEFT JOIN {STATEMST} S ON S.STATEID = P.GSTSTATECODE") +
                               (only.isEmpty() ? QString() : QStringLiteral(" WHERE P.PAR_CODE = ?")),
                           binds);
    while (q.next()) {
        PenaltyClient c;
        c.name = q.text(1);
        const QString own = q.text(2).trimmed();
        c.clientState = own.isEmpty() ? defaultState : own;
        const QString branch = q.text(4).trimmed();
        c.dealingState = branch.isEmpty() ? defaultState : branch;
        c.gstReg = q.text(3);
        c.unionTerritory = q.text(5) == QLatin1String("Y");
        out.insert(q.text(0), c);
    }
    return out;
}

int PenaltyLayout::width() const { return std::max({code, cpCode, shortfall, penalty}) + 1; }

PenaltyLayout fieldsOf(const QString &exchange, int fileType, bool withGst)
{
    const bool mcx = exchange == QLatin1String("MCX");
    PenaltyLayout l;
    if (!withGst) {
        if (mcx) {
            l.code = 5;
            l.penalty = 13;
            l.penaltyRows = false;
        } else {
            l.shortfall = 2;
        }
        return l;
    }
    if (fileType == 1) {
        if (mcx) {
            l.code = 5;
            l.shortfall = 13;
            l.penalty = 18;
        } else {
            l.shortfall = exchange == QLatin1String("NSE") ? 2 : 13;
        }
        return l;
    }
    l.byMember = true;
    l.cpCode = 1;
    l.code = mcx ? 5 : 1;
    l.shortfall = fileType == 2 ? 2 : -1;
    l.penalty = mcx ? 13 : fileType == 3 ? 2 : 3;
    return l;
}

PenaltyGst SplitPenaltyGst(const Decimal &penalty, const charges::GstRates &rates, const QString &clientState,
                           const QString &dealingState, bool unionTerritory)
{
    const auto tax = [&](const Decimal &rate) { return (penalty * rate / kHundred).roundHalfEven(2); };
    PenaltyGst g;
    if (!clientState.isEmpty() && clientState == dealingState) {
        g.cgst = tax(rates.cgst);
        if (unionTerritory)
            g.utt = tax(rates.utt);
        else
            g.sgst = tax(rates.sgst);
    } else {
        g.igst = tax(rates.igst);
    }
    return g;
}

QString PenaltyInvoiceNo(const QString &dealingState, const QDate &postingDate, qint64 serial)
{
    return kInvoicePrefix + dealingState + QLocale::c().toString(postingDate, QStringLiteral("MMMyy")).toUpper() + QLatin1Char('/') +
           QString::number(serial);
}

namespace {

// "File doesn't exist", said of the file box's file when nothing is there.
MissingFileWords penaltyFileMissing() { return MissingFileWords(QStringLiteral("File doesn't exist")); }

} // namespace

QList<PenaltyRecord> ReadPenaltyFile(const QString &path, const PenaltyLayout &layout, const QDate &tradeDate)
{
    LineReader in(path, penaltyFileMissing());
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), nothingImported(), QStringLiteral("The penalty file cannot be opened: %1").arg(in.errorString())),
                      QStringLiteral("Text2"), in.refusal() ? QStringLiteral("Information") : QStringLiteral("Validate"));
    const QString day = tradeDate.toString(QStringLiteral("dd-MM-yyyy"));
    QList<PenaltyRecord> out;
    const auto tooLong = [](const LineTooLong &e) {
        throw Refusal(QStringLiteral("%1: the penalty file is not posted.").arg(e.message()), QStringLiteral("Text2"));
    };
    if (!in.next(tooLong))
        throw Refusal(QStringLiteral("The penalty file is empty."), QStringLiteral("Text2"));
    Fields f;
    while (in.next(tooLong)) {
        if (isBlank(in.line()))
            continue;
        f.split(in.line(), ',');
        if (f[0].startsWith("Penal"))
            break;
        const qint64 line = in.lineNumber();
        const std::optional<QDate> date = parseDate(f[0]);
        if (out.isEmpty() && (!date || *date != tradeDate))
            throw Refusal(QStringLiteral("File Does not Belong to Give Date!"), QStringLiteral("Text1"));
        if (!date || *date != tradeDate)
            throw Refusal(QStringLiteral("Line %1 of the penalty file is dated \"%2\", not %3: the file mixes dates and is not posted.")
                              .arg(line)
                              .arg(latin1(f.trimmed(0)), day),
                          QStringLiteral("Text2"));
        if (f.size() < layout.width())
            throw Refusal(QStringLiteral("Line %1 of the penalty file has %2 fields; this exchange and file type need %3.")
                              .arg(line)
                              .arg(f.size())
                              .arg(layout.width()),
                          QStringLiteral("Text2"));
        PenaltyRecord r;
        r.line = line;
        r.date = *date;
        r.code = withoutApostrophes(f[layout.code]);
        if (layout.cpCode >= 0)
            r.cpCode = latin1(trimmedView(f[layout.cpCode]));
        if (layout.shortfall >= 0) {
            r.shortfall = amountOf(f, layout.shortfall, line, "shortfall");
            r.hasShortfall = true;
        }
        r.penalty = amountOf(f, layout.penalty, line, "penalty");
        if (r.code.isEmpty())
            throw Refusal(QStringLiteral("Line %1 of the penalty file names no client (field %2 is empty).").arg(line).arg(layout.code + 1),
                          QStringLiteral("Text2"));
        out.append(r);
    }
    if (out.isEmpty())
        throw Refusal(QStringLiteral("The penalty file holds no record after its header."), QStringLiteral("Text2"));
    return out;
}

namespace {

// The exchange's parameters the posting reads.
struct PenaltyPara {
    QDate yearFrom, yearTo;
    QString control, staxCd, memberId, defaultState;
};

// A record's GST and the states it is charged between.
struct PenaltyCharge {
    PenaltyGst gst;
    QString clientState, dealingState;
    bool unionTerritory = false;
};

// Everything checked and read before the transaction, so that a refusal
// leaves the ledger as it was.
struct PenaltyPlan {
    QString user;
    PenaltyPara para;
    charges::GstRates rates;
    bool withGst = false;
    PenaltyLayout layout;
    QList<PenaltyRecord> records;          // the records that post, each with its client
    QHash<QString, PenaltyClient> clients;
    QStringList skipped;                   // the lines whose code is no client, as "code (line n)"
    QList<PenaltyCharge> charges;          // under GST: one per record
    qint64 runsSoFar = 0;                  // the day's penalty runs when the operator asked for this one
};

// Refuses a request without its dates or file type, a posting date locked
// or outside the financial year, a file that is not there; gives the
// exchange's parameters.
PenaltyPara checkPenaltyRequest(db::Database &db, const PenaltyFileRequest &r, const QString &user)
{
    using Icon = Messages::Icon;
    if (!r.tradeDate.isValid())
        throw Refusal(QStringLiteral("Enter the Margin Date"), QStringLiteral("Text1"), QStringLiteral("Validate"), Icon::Warning);
    if (!r.postingDate.isValid())
        throw Refusal(QStringLiteral("Enter the Posting Date"), QStringLiteral("Text3"), QStringLiteral("Validate"), Icon::Warning);
    if (r.fileType < 1 || r.fileType > 3)
        throw Refusal(QStringLiteral("The File Type is 1, 2 or 3."), QStringLiteral("Combo2"));
    if (IsTradeLocked(db, r.postingDate, user, r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text3"), QStringLiteral("Validate"), Icon::Critical);
    db::Query para = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO, SHORTCONTROLCD, STAXCD, NSETRDID, DEF_STCODE FROM {CUPARA} "
                                             "WHERE EXCHANGE = ?"),
                              {r.exchange});
    if (!para.next() || !para.date(0).isValid() || !para.date(1).isValid() || r.postingDate < para.date(0) ||
        r.postingDate > para.date(1))
        throw Refusal(QStringLiteral("Posting Date should be in Financial Year!"), QStringLiteral("Text3"));
    PenaltyPara p;
    p.yearFrom = para.date(0);
    p.yearTo = para.date(1);
    p.control = para.text(2).trimmed();
    p.staxCd = para.text(3).trimmed();
    p.memberId = para.text(4).trimmed();
    p.defaultState = para.text(5).trimmed();
    // A read left open holds its view of the file: SQLite would refuse the
    // posting's transaction at once once another operator had written.
    para.raw().finish();
    if (r.fileName.trimmed().isEmpty())
        throw Refusal(penaltyFileMissing().words(), QStringLiteral("Text2"), QStringLiteral("Information"));
    if (auto refusal = fileToReadRefusal(r.fileName, penaltyFileMissing()))
        throw Refusal(refusal->text(nothingImported()), QStringLiteral("Text2"), QStringLiteral("Information"));
    return p;
}

// Refuses a posting without its control accounts.
void checkControlAccounts(db::Database &db, const PenaltyFileRequest &r, const PenaltyPara &para)
{
    using Icon = Messages::Icon;
    if (para.control.isEmpty())
        throw Refusal(QStringLiteral("Penalty Control Code Not defined"), QStringLiteral("Combo1"), QStringLiteral("Validate"),
                      Icon::Warning);
    if (para.staxCd.isEmpty())
        throw Refusal(QStringLiteral("Service Tax Control Code Not defined"), QStringLiteral("Combo1"), QStringLiteral("Validate"),
                      Icon::Warning);
    if (!ClientExists(db, para.control))
        throw Refusal(QStringLiteral("The penalty control account %1 of %2 is not opened.").arg(para.control, r.exchange),
                      QStringLiteral("Combo1"));
}

// Each record's client, through the code resolution: by the trading
// member's id (in its forms, then the participant code where asked) or by
// the client or short code. A code of several clients goes into shared.
void resolveRecordClients(db::Database &db, const PenaltyFileRequest &r, PenaltyPlan &p, QStringList &shared)
{
    using clients::CodeResolver;
    using clients::CodeRule;
    const auto clientOf = [](const CodeResolver &resolver, const QString &code) {
        clients::CodedRow row;
        row.actualCode = code;
        resolver.resolve(row);
        return row.clientCd;
    };
    if (p.layout.byMember) {
        const CodeResolver members(db, r.exchange, {{CodeRule::TradingMember}});
        const CodeResolver custodial(db, r.exchange, {{CodeRule::Custodial}});
        for (PenaltyRecord &rec : p.records) {
            try {
                const QStringList forms = r.exchange == QLatin1String("MCX") ? QStringList{rec.code} : memberIdForms(rec.code);
                for (const QString &form : forms) {
                    rec.client = clientOf(members, form);
                    if (!rec.client.isEmpty())
                        break;
                }
                if (rec.client.isEmpty() && r.matchCpCodes && !rec.cpCode.isEmpty())
                    rec.client = clientOf(custodial, rec.cpCode);
            } catch (const clients::MappingClash &) {
                shared << rec.code;
                continue;
            }
            if (rec.client.isEmpty())
                rec.client = rec.code;
        }
    } else {
        const CodeResolver resolver(db, r.exchange, {{r.shortCodes ? CodeRule::ShortCode : CodeRule::ClientCode}});
        for (PenaltyRecord &rec : p.records) {
            try {
                rec.client = clientOf(resolver, rec.code);
            } catch (const clients::MappingClash &) {
                shared << rec.code;
            }
        }
    }
}

// Refuses a file with a code of several clients, with no line naming a
// client, or with the firm's own member id under GST. A client file posted
// with GST is refused for any code that is no client; otherwise such a code
// posts nothing for its line, the others post, and the run names the lines
// it left out (skipped).
void keepClientRecords(db::Database &db, const PenaltyFileRequest &r, PenaltyPlan &p)
{
    QStringList shared, unresolved, ownMember;
    resolveRecordClients(db, r, p, shared);
    for (const PenaltyRecord &rec : p.records) {
        if (rec.client.isEmpty() && !shared.contains(rec.code))
            unresolved << rec.code;
        else if (!rec.client.isEmpty() && !p.clients.contains(rec.client))
            unresolved << rec.code;
        else if (!rec.client.isEmpty() && p.withGst && !p.para.memberId.isEmpty() && rec.client == p.para.memberId)
            ownMember << rec.code;
    }
    if (!shared.isEmpty())
        throw Refusal(QStringLiteral("These codes of the penalty file belong to more than one client of %1; nothing is posted: %2")
                          .arg(r.exchange, listed(shared)),
                      QStringLiteral("Text2"));
    if (!unresolved.isEmpty()) {
        if (unresolved.size() == p.records.size() || (p.withGst && r.fileType == 1))
            throw Refusal(QStringLiteral("These codes of the penalty file are no client of %1; map them and post again: %2")
                              .arg(r.exchange, listed(unresolved)),
                          QStringLiteral("Text2"));
        QList<PenaltyRecord> matched;
        for (const PenaltyRecord &rec : p.records) {
            if (rec.client.isEmpty() || !p.clients.contains(rec.client))
                p.skipped << QStringLiteral("%1 (line %2)").arg(rec.code).arg(rec.line);
            else
                matched << rec;
        }
        p.records = matched;
    }
    if (!ownMember.isEmpty())
        throw Refusal(QStringLiteral("These codes of the penalty file are the firm's own trading-member id %1: %2")
                          .arg(p.para.memberId, listed(ownMember)),
                      QStringLiteral("Text2"));
}

// Under GST, each record's GST between its client's states; refuses a
// client without a dealing state and a GST account not opened.
void priceRecordGst(db::Database &db, PenaltyPlan &p)
{
    QStringList noState, missing;
    QSet<QString> checked;
    for (const PenaltyRecord &rec : p.records) {
        const PenaltyClient &c = p.clients[rec.client];
        PenaltyCharge ch;
        ch.clientState = c.clientState;
        ch.dealingState = c.dealingState;
        ch.unionTerritory = c.unionTerritory;
        ch.gst = SplitPenaltyGst(rec.penalty, p.rates, c.clientState, c.dealingState, c.unionTerritory);
        if (c.dealingState.isEmpty())
            noState << rec.client;
        const std::pair<const char *, Decimal> heads[] = {{"CGST-", ch.gst.cgst}, {"SGST-", ch.gst.sgst},
                                                          {"IGST-", ch.gst.igst}, {"UTT-", ch.gst.utt}};
        for (const auto &[head, amount] : heads) {
            const QString account = QLatin1String(head) + c.dealingState;
            if (amount.isZero() || c.dealingState.isEmpty() || checked.contains(account))
                continue;
            checked.insert(account);
            if (!ClientExists(db, account))
                missing << account;
        }
        p.charges.append(ch);
    }
    if (!noState.isEmpty())
        throw Refusal(QStringLiteral("No dealing state for %1: set the branch's state or the exchange's default state code.")
                          .arg(listed(noState)));
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("Open these GST accounts first: %1").arg(listed(missing)));
}

// The plan: every check before the transaction (the accounts, every
// record's client and its states, the earlier run's days), and the file read.
PenaltyPlan planPenaltyFile(db::Database &db, const PenaltyFileRequest &r)
{
    PenaltyPlan p;
    p.user = r.user.toUpper();
    p.runsSoFar = DayRunsSoFar(db, DayRun::Penalty, r.exchange, r.tradeDate);
    p.para = checkPenaltyRequest(db, r, p.user);
    p.rates = r.includeGst ? charges::GstRates::load(db, r.postingDate, r.exchange) : charges::GstRates{};
    p.withGst = p.rates.any();
    p.layout = fieldsOf(r.exchange, r.fileType, p.withGst);
    p.records = ReadPenaltyFile(r.fileName, p.layout, r.tradeDate);
    if (!r.deleteOnly) {
        checkControlAccounts(db, r, p.para);
        p.clients = PenaltyClientsOf(db, r.exchange, p.para.defaultState);
        keepClientRecords(db, r, p);
        if (p.withGst)
            priceRecordGst(db, p);
    }
    checkEarlierRunOpen(db, r, p.user, p.para.yearFrom, p.para.yearTo);
    return p;
}

// Invoice serials: a record of a client the replaced run invoiced in the
// same dealing state keeps that invoice's number (a client's second record
// its second number); each dealing state's other records take consecutive
// new numbers, in file order, drawn for the state in one statement.
QList<qint64> invoiceSerials(db::Database &db, const PenaltyFileRequest &r, const PenaltyPlan &p,
                             QHash<QPair<QString, QString>, QList<qint64>> &kept)
{
    QList<qint64> invoices;
    QList<QString> states;
    QHash<QString, qint64> perState;
    for (qsizetype i = 0; i < p.records.size(); ++i) {
        QList<qint64> &earlier = kept[{p.records[i].client, p.charges[i].dealingState}];
        if (!earlier.isEmpty()) {
            invoices << earlier.takeFirst();
            continue;
        }
        invoices << -1;
        if (perState[p.charges[i].dealingState]++ == 0)
            states << p.charges[i].dealingState;
    }
    QHash<QString, qint64> next;
    for (const QString &state : states)
        next.insert(state, NextGstBillNos(db, kInvoicePrefix, state, r.postingDate, perState.value(state)));
    for (qsizetype i = 0; i < p.records.size(); ++i)
        if (invoices[i] < 0)
            invoices[i] = next[p.charges[i].dealingState]++;
    return invoices;
}

// A PENALTY_TB row per record, in one bulk load; gives how many.
qint64 writePenaltyRows(db::Database &db, const PenaltyFileRequest &r, const PenaltyPlan &p)
{
    db::BulkLoad rows(db, QStringLiteral("PENALTY_TB"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("TR_DATE"), QStringLiteral("CODE"),
                       QStringLiteral("SHORTFAL_AMT"), QStringLiteral("PENALTY_AMT"), QStringLiteral("FILETYPE")});
    for (const PenaltyRecord &rec : p.records) {
        rows.beginRow(rec.line);
        rows.text(r.exchange);
        rows.date(r.postingDate);
        rows.date(r.tradeDate);
        rows.text(rec.client);
        if (rec.hasShortfall)
            rows.number(rec.shortfall);
        else
            rows.null();
        rows.number(rec.penalty);
        rows.integer(r.fileType);
    }
    return rows.finish();
}

enum class LineKind { Client, ClientGst, Other };
struct PenaltyLine {
    QString party, narr;
    Decimal debit, credit;
    bool etax;
    LineKind kind;
};

// The ledger lines of record i: the client debited with the penalty (and
// its GST), the control account credited, and each GST account that is
// not nil credited.
QList<PenaltyLine> linesOf(const PenaltyFileRequest &r, const PenaltyPlan &p, qsizetype i)
{
    const PenaltyRecord &rec = p.records[i];
    const PenaltyClient &c = *p.clients.constFind(rec.client);   // every record's client is known
    const QString dayText = r.tradeDate.toString(QStringLiteral("dd-MM-yyyy"));
    const QString exchangeTag = QLatin1Char('(') + r.exchange + QLatin1Char(')');
    const QString clientNarr = p.withGst ? QStringLiteral("PENALTY FOR SHORTFALL(") + dayText + QLatin1Char(')') + exchangeTag
                                         : QStringLiteral("PENALTY FOR F&O SHORTFALL(") + dayText + QLatin1Char(')') + exchangeTag;
    const QString contraNarr = QStringLiteral("CLNT: ") + rec.client + QLatin1Char('-') + c.name + QLatin1Char('-') + exchangeTag;
    const QString taxNarr = QStringLiteral("CLNT: ") + rec.client;
    const QString &control = p.para.control;
    QList<PenaltyLine> lines{{rec.client, clientNarr, rec.penalty, Decimal(), false, LineKind::Client}};
    if (p.withGst) {
        const PenaltyGst &g = p.charges[i].gst;
        const QString &state = p.charges[i].dealingState;
        lines.append({rec.client, clientNarr + QStringLiteral("-GST"), g.total(), Decimal(), false, LineKind::ClientGst});
        lines.append({control, contraNarr, Decimal(), rec.penalty, true, LineKind::Other});
        const std::pair<const char *, Decimal> taxes[] = {{"CGST-", g.cgst}, {"SGST-", g.sgst}, {"IGST-", g.igst}, {"UTT-", g.utt}};
        for (const auto &[head, amount] : taxes)
            if (!amount.isZero())
                lines.append({QLatin1String(head) + state, taxNarr, Decimal(), amount, true, LineKind::Other});
    } else {
        lines.append({control, contraNarr, Decimal(), rec.penalty, true, LineKind::Other});
    }
    return lines;
}

// Every record's ledger lines, in one bulk load, under the record's control
// number (and, under GST, its invoice); gives how many.
qint64 writePenaltyLedger(db::Database &db, const PenaltyFileRequest &r, const PenaltyPlan &p, const QList<qint64> &controls,
                          const QList<qint64> &invoices)
{
    const QString fileType = QString::number(r.fileType);
    const QDate today = db::Clock::today(db);
    const QString time = db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss"));
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"),       QStringLiteral("NARR"),          QStringLiteral("DEBIT"),
                       QStringLiteral("CREDIT"),         QStringLiteral("ETAX_CLIENT"),   QStringLiteral("WDATE"),
                       QStringLiteral("VALUE_DATE"),     QStringLiteral("BILLNO"),        QStringLiteral("SCRIPCD"),
                       QStringLiteral("TRN_TYPE"),       QStringLiteral("SETTNO"),        QStringLiteral("USERID"),
                       QStringLiteral("CONTROLNO"),      QStringLiteral("EXCHANGE"),      QStringLiteral("CBILLNO"),
                       QStringLiteral("CHNGDATE"),       QStringLiteral("CHNGTIME"),      QStringLiteral("MACHINEIP"),
                       QStringLiteral("SEGMENT"),        QStringLiteral("DEALING_STATECD"), QStringLiteral("CLIENT_STATECD"),
                       QStringLiteral("GSTNO"),          QStringLiteral("GSTBILLNO"),     QStringLiteral("GST_TAXABLE_AMT"),
                       QStringLiteral("P_CGST"),         QStringLiteral("P_SGST"),        QStringLiteral("P_IGST"),
                       QStringLiteral("P_UTT"),          QStringLiteral("GSTREG_NO")});
    for (qsizetype i = 0; i < p.records.size(); ++i) {
        const PenaltyRecord &rec = p.records[i];
        const PenaltyClient &c = *p.clients.constFind(rec.client);
        const QString billNo = QStringLiteral("PEN/") + rec.client + QLatin1Char('-') + rec.date.toString(QStringLiteral("ddMM"));
        for (const PenaltyLine &l : linesOf(r, p, i)) {
            load.beginRow(rec.line);
            load.text(l.party);
            load.text(l.narr);
            load.number(l.debit);
            load.number(l.credit);
            load.text(l.etax ? rec.client : QString());
            load.date(r.postingDate);
            load.date(r.tradeDate);
            load.text(billNo);
            load.text(kPen);
            load.text(QStringLiteral("P"));
            load.text(QStringLiteral("F"));
            load.text(p.user);
            load.integer(controls[i]);
            load.text(r.exchange);
            load.text(fileType);
            if (p.withGst) {
                const PenaltyCharge &ch = p.charges[i];
                load.date(today);
                load.text(time);
                load.text(r.machine);
                load.text(QString(r.exchange + QStringLiteral("-SX")));
                load.text(ch.dealingState);
                load.text(ch.clientState);
                load.integer(invoices[i]);
                load.text(PenaltyInvoiceNo(ch.dealingState, r.postingDate, invoices[i]));
            } else {
                for (int k = 0; k < 8; ++k)
                    load.null();
            }
            if (l.kind == LineKind::Client && p.withGst) {
                load.number(rec.penalty);
                load.number(p.charges[i].gst.cgst);
                load.number(p.charges[i].gst.sgst);
                load.number(p.charges[i].gst.igst);
                load.number(p.charges[i].gst.utt);
                load.text(c.gstReg);
            } else {
                for (int k = 0; k < 6; ++k)
                    load.null();
            }
        }
    }
    return load.finish();
}

// The "done" text of a run that only deletes.
QString deletedText(const PenaltyFileRequest &r, const PenaltyFileOutcome &out)
{
    if (!out.removedLines && !out.removedRows)
        return QStringLiteral("No penalty posting of %1, %2, file type %3 to delete.")
            .arg(r.exchange, r.tradeDate.toString(QStringLiteral("dd-MM-yyyy")), QString::number(r.fileType));
    return QStringLiteral("Successfully  Deleted Posting\n%1 and %2 removed.")
        .arg(counted(out.removedLines, QStringLiteral("ledger line")), counted(out.removedRows, QStringLiteral("penalty row")));
}

// The posting's "done" text, with its counts and the lines it left out.
QString postedText(const PenaltyFileRequest &r, const PenaltyFileOutcome &out)
{
    QString message = QStringLiteral("SuccessFully Posted Penalty On ShortFall Margin\n%1 posted: %2%3.")
                          .arg(counted(out.records, QStringLiteral("record")), counted(out.ledgerLines, QStringLiteral("ledger line")),
                               out.withGst ? QStringLiteral(" with GST") : QStringLiteral(" without GST"));
    if (out.removedLines || out.removedRows)
        message += QStringLiteral("\nThe earlier posting's %1 replaced%2.")
                       .arg(counted(out.removedLines, QStringLiteral("line")), PostedByNote(out.removedBy));
    if (r.reverseProvisional)
        message += QStringLiteral("\nProvisional penalties reversed: %1.").arg(counted(out.reversalLines, QStringLiteral("line")));
    if (!out.skipped.isEmpty())
        message += QStringLiteral("\nNot posted, no client of %1: %2.").arg(r.exchange, out.skipped.join(QStringLiteral(", ")));
    return message;
}

} // namespace

PenaltyFileOutcome PostPenaltyFile(db::Database &db, const PenaltyFileRequest &r)
{
    const PenaltyPlan plan = planPenaltyFile(db, r);

    PenaltyFileOutcome out;
    out.withGst = plan.withGst;
    db::Transaction tx(db);
    // Another operator's posting of the day ends first. One that ended after
    // this run was asked for stands: it is not replaced unseen. An earlier
    // posting's rows go once the days they were posted on are seen open.
    const DayTaken taken = TakeDay(db, DayRun::Penalty, r.exchange, r.tradeDate, plan.user);
    RefuseIfTakenMeanwhile(taken, plan.runsSoFar, DayRun::Penalty, r.exchange, r.tradeDate,
                       r.deleteOnly ? QStringLiteral("Look at the day's penalty posting first; delete again only to remove it.")
                                    : QStringLiteral("Look at the day's penalty posting first; post again only to replace it."));
    checkEarlierRunOpen(db, r, plan.user, plan.para.yearFrom, plan.para.yearTo);
    // A record posted again keeps its invoice's number.
    QHash<QPair<QString, QString>, QList<qint64>> kept;
    if (plan.withGst && !r.deleteOnly)
        kept = earlierInvoices(db, r);
    out.removedBy = PostersOf(db, kEarlierLines, {r.tradeDate, r.exchange, QString::number(r.fileType)});
    out.removedRows = db.exec(QStringLiteral("DELETE FROM {PENALTY_TB} WHERE ") + kEarlierRows, {r.tradeDate, r.exchange, r.fileType});
    out.removedLines = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + kEarlierLines,
                               {r.tradeDate, r.exchange, QString::number(r.fileType)});
    if (r.deleteOnly) {
        tx.commit();
        out.message = deletedText(r, out);
        return out;
    }

    // Numbers are drawn before the rows stream out, inside the transaction:
    // a rollback gives none of them to anyone.
    const QList<qint64> controls = db.nextSequences(plan.records.size());
    const QList<qint64> invoices = plan.withGst ? invoiceSerials(db, r, plan, kept) : QList<qint64>();
    if (plan.layout.penaltyRows)
        out.penaltyRows = writePenaltyRows(db, r, plan);
    out.ledgerLines = writePenaltyLedger(db, r, plan, controls, invoices);
    out.records = plan.records.size();
    if (r.reverseProvisional)
        out.reversalLines = r.reverseProvisional(db);
    tx.commit();

    out.skipped = plan.skipped;
    out.message = postedText(r, out);
    return out;
}

} // namespace kovra::penalties
