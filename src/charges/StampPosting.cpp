/*
 * Turns stamp duty into debit and credit pairs in PARTYTRN from three sources: the client rows of
 * an imported stamp file, the amount in a bank stamp file, and duty computed here from a custodial
 * client's trades. Each kind is planned, then posted: the plan checks the request and notes the
 * day's run count; the post checks again, opens a transaction, takes the day, deletes the earlier
 * lines and writes new ones through writeLines. The three kinds share DayRun::Stamp, so a run of
 * one also overtakes a waiting plan of another for the same exchange and date. Delete and cancel
 * find lines by the bill numbers the post step writes, so filters and bill numbers must change
 * together.
 */
#include "charges/StampPosting.h"
#include "common/PostedBy.h"
#include "common/Lookups.h"

#include "charges/BillRecord.h"
#include "charges/BillTypes.h"
#include "charges/StampFiles.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"

namespace kovra::charges {

using db::Database;

namespace stamppost_detail {

// One ledger line of a stamp posting; empty values are not written.
struct StampLine {
    QString party;
    // The bank and custodial stamps put the posting date in wdate and the trade date in valueDate;
    // the client stamp has the trade date in all three. The custodial stamp leaves trDate invalid,
    // which is written as NULL.
    QDate wdate, trDate, valueDate;
    QString narr;
    // Not optional, unlike the numbers below: the side that is not used is written as zero, not
    // NULL.
    Decimal debit, credit;
    QString billNo, cBillNo, sBillNo;
    QString chqNo = QStringLiteral("0");
    // Unset means NULL in the ledger, which differs from a zero. The client stamp sets all five to
    // zero, the bank stamp none, the custodial stamp only brok and stax.
    std::optional<Decimal> qty, rate, mktRate, brok, stax;
    QString scripCd;
    QString trnFlag;
    QString user;
    // Ties the lines of a posting together: one number for the whole client stamp, one for the
    // bank pair, one for each custodial pair.
    qint64 controlNo = 0;
    // marginFlag carries the file type for the client and bank stamps, whose filters select on it.
    // The custodial stamp has no file type and leaves it empty.
    QString exchange, segment, marginFlag, stateCode, etaxClient;
};

// Writes exactly one column either way, so the values after it stay under their own column names.
void optionalNumber(db::BulkLoad &load, const std::optional<Decimal> &v)
{
    if (v)
        LoadNumber(load, *v);
    else
        load.null();
}

// An invalid QDate stands for "no date" and still takes up its column as NULL.
void optionalDate(db::BulkLoad &load, const QDate &d)
{
    if (d.isValid())
        load.date(d);
    else
        load.null();
}

// Loads the lines into PARTYTRN in the order given. It opens no transaction itself: the callers
// hold one, so the new lines and the removal of the old ones are committed together.
void writeLines(Database &db, const QList<StampLine> &lines)
{
    // A posting without lines is a normal case, for example a custodial day on which no client
    // owes stamp.
    if (lines.isEmpty())
        return;
    // The names here and the load calls in the loop pair up by position, 29 of each. A column
    // added, dropped or moved in one place must be changed in the other, or the values land in the
    // wrong columns.
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("TR_DATE"), QStringLiteral("VALUE_DATE"),
                       QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BILLNO"),
                       QStringLiteral("CBILLNO"), QStringLiteral("SBILLNO"), QStringLiteral("CHQNO"), QStringLiteral("QTY"),
                       QStringLiteral("RATE"), QStringLiteral("MKT_RATE"), QStringLiteral("BROK"), QStringLiteral("STAX"),
                       QStringLiteral("SCRIPCD"), QStringLiteral("TRN_TYPE"), QStringLiteral("TRN_FLAG"), QStringLiteral("POSTED"),
                       QStringLiteral("USERID"), QStringLiteral("CONTROLNO"), QStringLiteral("EXCHANGE"), QStringLiteral("SEGMENT"),
                       QStringLiteral("MARGINFLAG"), QStringLiteral("CLIENT_STATECD"), QStringLiteral("ETAX_CLIENT"),
                       QStringLiteral("CHNGDATE"), QStringLiteral("CHNGTIME")},
                      db::BulkLoad::Mode::Staged);
    // When the lines were posted, told to an import the posting refuses.
    const QDateTime now = db::Clock::now(db);
    // The clock is read once, before the loop, so the lines of one posting carry the same CHNGDATE
    // and CHNGTIME however long the load takes.
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    qint64 n = 0;
    for (const StampLine &l : lines) {
        load.beginRow(++n);
        load.text(l.party);
        optionalDate(load, l.wdate);
        optionalDate(load, l.trDate);
        optionalDate(load, l.valueDate);
        load.text(l.narr);
        LoadNumber(load, l.debit);
        LoadNumber(load, l.credit);
        load.text(l.billNo);
        load.text(l.cBillNo);
        load.text(l.sBillNo);
        load.text(l.chqNo);
        optionalNumber(load, l.qty);
        optionalNumber(load, l.rate);
        optionalNumber(load, l.mktRate);
        optionalNumber(load, l.brok);
        optionalNumber(load, l.stax);
        load.text(l.scripCd);
        // TRN_TYPE is 'F' on each line written here, and BankPosting selects on it. TRN_FLAG, the
        // next column, is a separate value that only the custodial stamp sets.
        load.text(QStringLiteral("F"));
        load.text(l.trnFlag);
        load.text(QStringLiteral("Y"));
        load.text(l.user);
        load.integer(l.controlNo);
        load.text(l.exchange);
        load.text(l.segment);
        load.text(l.marginFlag);
        load.text(l.stateCode);
        load.text(l.etaxClient);
        load.date(now.date());
        load.text(time);
    }
    load.finish();
}

// Builds the refusal and leaves the throw to the caller. The box is the form field holding the
// locked date, so a check with two dates can name the right one.
Refusal locked(const char *box)
{
    return Refusal(DataLockedMessage, QString::fromLatin1(box), QStringLiteral("Validate"), Messages::Icon::Critical);
}

// A posting date inside the exchange's financial year.
void checkFinancialYear(Database &db, const QString &exchange, const QDate &date, const char *box)
{
    // Both ends of the year belong to it. An exchange without a row in CUPARA, or with either end
    // unset, is refused with the same message, since no date can be shown to lie inside the year.
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    const bool hasYear = q.next() && q.date(0).isValid() && q.date(1).isValid();
    if (!hasYear || date < q.date(0) || date > q.date(1))
        throw Refusal(QStringLiteral("Posting Date should be in Financial Year!"), QString::fromLatin1(box));
}

// Tells an empty code from an unknown one: the caller supplies the wording for the empty case,
// because only it knows which account the box holds.
void checkAccount(Database &db, const QString &code, const QString &missing, const char *box)
{
    if (code.isEmpty())
        throw Refusal(missing, QString::fromLatin1(box));
    if (!ClientExists(db, code))
        throw Refusal(QStringLiteral("The account %1 is not in the account master.").arg(code), QString::fromLatin1(box));
}

// The first placeholder is the trade date, the second the exchange, the third the file type;
// callers must bind them in that order. The prefix covers the "CURSTAMP-" plus client code that
// postClientStamp writes, and matches neither the bank nor the custodial bill numbers, so
// replacing one kind leaves the others alone.
const QString ClientPosting = QStringLiteral("TR_DATE = ? AND BILLNO LIKE 'CURSTAMP%' AND EXCHANGE = ? "
                                             "AND COALESCE(MARGINFLAG, '1') = ?");
const QString BankBillNo = QStringLiteral("CDSSTAMP-BANK");
const QString BankPosting = QStringLiteral("TR_DATE = ? AND TRN_TYPE = 'F' AND BILLNO = 'CDSSTAMP-BANK' AND EXCHANGE = ? "
                                           "AND COALESCE(MARGINFLAG, '1') = ?");
// Looks at VALUE_DATE because the custodial lines have no TR_DATE, and takes two values only, as
// there is no file type. "CSTAMP" does not match "CURSTAMP-..." or "CDSSTAMP-BANK".
const QString CustodianPosting = QStringLiteral("VALUE_DATE = ? AND EXCHANGE = ? AND BILLNO LIKE 'CSTAMP%'");
// An overtaken stamp posting's advice: the other's posting stands until replaced.
const QString kStampAgain = QStringLiteral("Look at the day's stamp posting first; post again only to replace it.");

// Where the amount stands in a bank file. Both line and amountField count from 1. The record type
// is a view, so it must point at text that outlives the struct, as the literals below do.
struct BankLayout {
    int line;
    QByteArrayView recordType;
    int amountField;
};

BankLayout bankLayoutFor(const BankStampRequest &rq)
{
    // The NCL box is looked at first and so wins over the exchange: an NSE file of type 01 with
    // the box ticked is read from field 33, not field 4. Under NCL each type other than CM takes
    // record type "20".
    if (rq.ncl)
        return {1, rq.fileType == QLatin1String("CM") ? "10" : "20", 33};
    if (rq.exchange == QLatin1String("NSE") && rq.fileType == QLatin1String("01"))
        return {1, "10", 4};
    if (rq.exchange == QLatin1String("BSE") && rq.fileType == QLatin1String("01"))
        return {2, "10", 5};
    throw Refusal(QStringLiteral("There is no %1 bank stamp file of type %2. NSE and BSE files of type 01 are read as they are; "
                                 "tick \"NCL\" for a file in the NCL layout.")
                      .arg(rq.exchange, rq.fileType),
                  QStringLiteral("Combo4"));
}

} // namespace stamppost_detail

using namespace stamppost_detail;

// --- the client stamp ---

void checkClientStamp(Database &db, const ClientStampRequest &rq)
{
    // The checks run from cheap to costly and stop at the first refusal, so the operator is told
    // of one problem at a time. The plan and the post both call this, because locks, accounts and
    // file rows can change while the question is on the screen.
    if (!rq.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text3"));
    if (IsTradeLocked(db, rq.tradeDate, rq.user, rq.exchange))
        throw locked("Text3");
    checkAccount(db, rq.controlAccount, QStringLiteral("Control Code is Missing!"), "Text5");
    checkFinancialYear(db, rq.exchange, rq.tradeDate, "Text3");
    // The posting groups rows by client code, so rows with a NULL code would become a ledger line
    // that belongs to no account. One such row refuses the whole file type of the day.
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUSTAMPFILE} WHERE STAMPDATE = ? AND CLIENTCODE IS NULL AND RECORDTYPE = '20' "
                                 "AND EXCHANGE = ? AND COALESCE(FILE_FLAG, '01') = ?"),
                  {rq.tradeDate, rq.exchange, rq.fileType}))
        throw Refusal(QStringLiteral("Blank Client Codes Exist in STAMP Records!."));
}

ClientStampPlan planClientStamp(Database &db, const ClientStampRequest &rq)
{
    checkClientStamp(db, rq);
    // The run count is taken before the posted lookup below. A run that slips in between then
    // makes the count out of date and the posting is refused; counted afterwards, that run would
    // pass as already seen although the answer shown did not include it.
    ClientStampPlan p{rq, false, DayRunsSoFar(db, DayRun::Stamp, rq.exchange, rq.tradeDate)};
    p.posted = clientStampPosted(db, rq.tradeDate, rq.exchange, rq.fileType);
    return p;
}

PostingCount postClientStamp(Database &db, const ClientStampPlan &plan)
{
    const ClientStampRequest &rq = plan.request;
    checkClientStamp(db, rq);
    const QString day = DateText::format(rq.tradeDate);
    PostingCount n;
    // A refusal thrown from here on leaves the earlier posting in place, since nothing counts
    // until the commit.
    db::Transaction tx(db);
    // Another stamp run of the day since the question is named: its posting stands.
    RefuseIfTakenSince(TakeDay(db, DayRun::Stamp, rq.exchange, rq.tradeDate, rq.user), plan.dayRuns, DayRun::Stamp, rq.exchange,
                       rq.tradeDate, kStampAgain);
    // Must come before the DELETE: the names are read from the lines about to be removed.
    n.removedBy = PostersOf(db, ClientPosting, {rq.tradeDate, rq.exchange, rq.fileType});
    n.removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + ClientPosting, {rq.tradeDate, rq.exchange, rq.fileType});
    // Positive and negative stamps are summed apart, so a client's charges and refunds both stay
    // visible. Rows of 12.00 and -3.00 for one client and state give a debit of 12.00 and a credit
    // of 3.00. Rows of zero are left out, so a client with nothing else gets no line.
    auto q = db.query(QStringLiteral("SELECT CLIENTCODE, STATECODE, SUM(CASE WHEN TOTALSTAMP > 0 THEN TOTALSTAMP ELSE 0 END), "
                                     "SUM(CASE WHEN TOTALSTAMP < 0 THEN -TOTALSTAMP ELSE 0 END) FROM {CUSTAMPFILE} "
                                     "WHERE RECORDTYPE = '20' AND STAMPDATE = ? AND EXCHANGE = ? AND COALESCE(FILE_FLAG, '01') = ? "
                                     "AND TOTALSTAMP <> 0 GROUP BY CLIENTCODE, STATECODE ORDER BY CLIENTCODE, STATECODE"),
                      {rq.tradeDate, rq.exchange, rq.fileType});
    struct Group {
        QString client, state;
        Decimal debit, credit;
    };
    QList<Group> groups;
    while (q.next())
        groups.append({q.text(0), q.text(1), q.decimal(2), q.decimal(3)});
    // A sequence number is drawn only when there is something to post. With no groups the earlier
    // lines are still removed, and the result reports 0 lines.
    const qint64 controlNo = groups.isEmpty() ? 0 : db.nextSequence();
    QList<StampLine> lines;
    QString lastClient;
    for (const Group &g : groups) {
        StampLine client;
        client.party = g.client;
        client.wdate = client.trDate = client.valueDate = rq.tradeDate;
        client.narr = QStringLiteral("STAMP-%1(%2)").arg(client.party, day);
        client.debit = g.debit;
        client.credit = g.credit;
        // The prefix is what ClientPosting looks for. Changing it here alone would hide the
        // posting from the next replace or cancel, and the client would be charged twice.
        client.billNo = QStringLiteral("CURSTAMP-") + client.party;
        client.cBillNo = client.sBillNo = QStringLiteral("CURSTAMP");
        // Set to zero on purpose: left unset, these columns would be written as NULL.
        client.qty = client.rate = client.mktRate = client.brok = client.stax = Decimal();
        client.scripCd = QStringLiteral("CUR"); // the currency segment
        client.user = rq.user;
        client.controlNo = controlNo;
        client.exchange = rq.exchange;
        client.marginFlag = rq.fileType;
        client.segment = rq.exchange + QStringLiteral("-SX");
        client.stateCode = g.state;
        // Copied after the shared values are filled in, so the pair agrees on dates, bill number,
        // state and control number. Only the account and the two amounts differ.
        StampLine contra = client;
        contra.party = rq.controlAccount;
        // The control account takes the net on one side, while the client line keeps both sums.
        // Debit 12.00 and credit 3.00 on the client give a control credit of 9.00; debit 2.00 and
        // credit 5.00 give a control debit of 3.00. When the sums cancel out, the control line is
        // written with zeros.
        const Decimal net = client.debit - client.credit;
        contra.debit = net.sign() < 0 ? -net : Decimal();
        contra.credit = net.sign() > 0 ? net : Decimal();
        // A client with rows in two states has two groups and four lines but counts once. This
        // relies on the query's order by client code, which keeps such groups next to each other.
        if (client.party != lastClient)
            ++n.clients;
        lastClient = client.party;
        lines << client << contra;
    }
    // The contra lines follow the client lines, as the ledger has always had them.
    QList<StampLine> ordered;
    // Client lines sit at even places and their contras at odd ones, so c1, k1, c2, k2 becomes c1,
    // c2, k1, k2. The list must hold whole pairs for this to work.
    for (int i = 0; i < lines.size(); i += 2)
        ordered << lines.at(i);
    for (int i = 1; i < lines.size(); i += 2)
        ordered << lines.at(i);
    writeLines(db, ordered);
    tx.commit();
    n.lines = int(lines.size());
    return n;
}

// Needs only the trade date, exchange, file type and user. The control account and the financial
// year are not checked, so a posting can be taken back after either has changed. Returns what
// CancelDayPosting reports.
int cancelClientStamp(Database &db, const ClientStampRequest &rq)
{
    if (!rq.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text3"));
    if (IsTradeLocked(db, rq.tradeDate, rq.user, rq.exchange))
        throw locked("Text3");
    return CancelDayPosting(db, DayRun::Stamp, rq.exchange, rq.tradeDate, rq.user, ClientPosting,
                            {rq.tradeDate, rq.exchange, rq.fileType});
}

QString clientStampPostedText(const ClientStampRequest &rq, const PostingCount &n)
{
    // The file may be imported and still give no lines, when it has no client rows or only zero
    // stamps, so this case has its own text instead of a success message with zero counts.
    if (n.lines == 0)
        return QStringLiteral("Nothing posted: the stamp file of %1 holds no client stamp for %2 file type %3.")
            .arg(DateText::format(rq.tradeDate), rq.exchange, rq.fileType);
    QString text = QStringLiteral("STAMP Posted Successfully\n%1, %2")
                       .arg(counted(n.clients, QStringLiteral("client")), counted(n.lines, QStringLiteral("ledger line")));
    return text + EarlierStampText(n);
}

// Starts with a space because it is appended straight to another sentence. The "posted by" part is
// dropped when no poster is known.
QString EarlierStampText(const PostingCount &n)
{
    if (n.removed == 0)
        return QString();
    return QStringLiteral(" (%1 of the earlier posting replaced%2)")
        .arg(counted(n.removed, QStringLiteral("line")), n.removedBy.isEmpty() ? QString() : QStringLiteral(", posted by ") + n.removedBy);
}

// --- the bank stamp ---

void checkBankStamp(Database &db, const BankStampRequest &rq, bool deleting)
{
    if (!rq.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text10"));
    if (IsTradeLocked(db, rq.tradeDate, rq.user, rq.exchange))
        throw locked("Text10");
    // Deleting selects by trade date, exchange and file type, so the file, posting date and
    // accounts may be left empty.
    if (deleting)
        return;
    if (rq.path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("File Name is Missing!"), QStringLiteral("Text9"));
    if (!rq.postingDate.isValid())
        throw Refusal(QStringLiteral("Posting Date is Missing!"), QStringLiteral("Text8"));
    // The posting date gets a lock check of its own, as it may differ from the trade date and the
    // lines are written under it. The financial year is tested against this date too.
    if (IsTradeLocked(db, rq.postingDate, rq.user, rq.exchange))
        throw locked("Text8");
    checkAccount(db, rq.bankAccount, QStringLiteral("Bank Code is Missing!"), "Text7");
    checkAccount(db, rq.controlAccount, QStringLiteral("Stamp Control A/c is Missing!"), "Text6");
    checkFinancialYear(db, rq.exchange, rq.postingDate, "Text8");
}

// Reads one line of the file and takes one field from it; lines after it are not looked at. It
// touches no ledger rows, so it can run before the operator has confirmed anything.
Decimal readBankStamp(const BankStampRequest &rq)
{
    const BankLayout layout = bankLayoutFor(rq);
    LineReader in(rq.path, MissingFileWords::named());
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), nothingImported(),
                                    QStringLiteral("The bank stamp file %1 cannot be opened: %2").arg(rq.path, in.errorString())),
                      QStringLiteral("Text9"));
    // Stops on the layout's line, 1 or 2. A file that ends earlier, or a line that is too long on
    // the way there, is refused.
    while (in.lineNumber() < layout.line) {
        if (!in.next([](const LineTooLong &e) {
                throw Refusal(QStringLiteral("%1. Nothing was posted.").arg(e.message()), QStringLiteral("Text9"));
            }))
            throw Refusal(QStringLiteral("The bank stamp file has no line %1.").arg(layout.line), QStringLiteral("Text9"));
    }
    const qint64 lineNo = in.lineNumber();
    const Fields f(in.line(), ',');
    const auto refuse = [&](const QString &why) {
        return Refusal(QStringLiteral("Line %1 of the bank stamp file: %2. Nothing was posted.").arg(lineNo).arg(why),
                       QStringLiteral("Text9"));
    };
    if (isBlank(in.line()))
        throw refuse(QStringLiteral("the line is empty"));
    // The date is tested before the record type, so a file of another day is reported as such and
    // not as a wrong layout. A line with a single field skips this test but cannot get through,
    // since the amount stands in field 4 or later.
    if (f.size() >= 2) {
        const auto d = parseDate(f[1]);
        if (d && *d != rq.tradeDate)
            throw Refusal(QStringLiteral("File Does not belong to Given Date!"), QStringLiteral("Text10"));
        if (!d)
            throw refuse(QStringLiteral("field 2 \"%1\" is no date").arg(latin1(f[1])));
    }
    if (trimmedView(f[0]) != layout.recordType)
        throw refuse(QStringLiteral("the record type is \"%1\", not \"%2\" as this layout has it")
                         .arg(latin1(f[0]), latin1(layout.recordType)));
    if (f.size() < layout.amountField)
        throw refuse(QStringLiteral("field %1, the amount, is missing").arg(layout.amountField));
    // Layouts count fields from 1 and the array from 0, so field 33 is f[32]. The size check above
    // must stay ahead of this access.
    const auto amount = parseDecimal(f[layout.amountField - 1]);
    if (!amount)
        throw refuse(QStringLiteral("field %1 \"%2\" is no amount").arg(layout.amountField).arg(latin1(f[layout.amountField - 1])));
    return *amount;
}

// Uses the same filter as the delete in postBankStamp, so it answers yes exactly when a repost
// would find lines to replace.
bool bankStampPosted(Database &db, const BankStampRequest &rq)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE ") + BankPosting, {rq.tradeDate, rq.exchange, rq.fileType});
}

BankStampPlan planBankStamp(Database &db, const BankStampRequest &rq)
{
    checkBankStamp(db, rq, false);
    const qint64 runs = DayRunsSoFar(db, DayRun::Stamp, rq.exchange, rq.tradeDate);
    // The file is sealed before it is read. If it changes after this point, even during the read,
    // postBankStamp can notice that the amount shown no longer belongs to it.
    const CountedFile file = CountedFile::sealedWhole(QStringLiteral("bank stamp file"), rq.path, QStringLiteral("Text9"));
    return {rq, readBankStamp(rq), runs, file};
}

PostingCount postBankStamp(Database &db, const BankStampPlan &plan)
{
    const BankStampRequest &rq = plan.request;
    const Decimal &amount = plan.amount;
    checkBankStamp(db, rq, false);
    // Refused before the transaction opens, so an empty amount does not wipe out a posting already
    // made.
    if (amount.isZero())
        throw Refusal(QStringLiteral("The bank stamp file gives no amount for %1; nothing was posted.").arg(DateText::format(rq.tradeDate)),
                      QStringLiteral("Text9"));
    PostingCount n;
    db::Transaction tx(db);
    RefuseIfTakenSince(TakeDay(db, DayRun::Stamp, rq.exchange, rq.tradeDate, rq.user), plan.dayRuns, DayRun::Stamp, rq.exchange,
                       rq.tradeDate, kStampAgain);
    // The amount comes from the plan and is not read again, so the file must still be the one
    // sealed then. The test stands before the DELETE.
    plan.file.refuseIfChanged();
    n.removedBy = PostersOf(db, BankPosting, {rq.tradeDate, rq.exchange, rq.fileType});
    n.removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + BankPosting, {rq.tradeDate, rq.exchange, rq.fileType});
    StampLine bank;
    bank.party = rq.bankAccount;
    // Only WDATE follows the posting date. BankPosting searches by TR_DATE, the trade date, so a
    // repost under another posting date still finds and replaces the earlier pair.
    bank.wdate = rq.postingDate;
    bank.trDate = bank.valueDate = rq.tradeDate;
    bank.narr = QStringLiteral("STAMP CDS FOR THE DAY(%1)(%2)").arg(DateText::format(rq.tradeDate), rq.exchange);
    bank.credit = amount;
    bank.billNo = bank.cBillNo = bank.sBillNo = BankBillNo;
    bank.scripCd = QStringLiteral("F");
    bank.user = rq.user.toUpper();
    bank.controlNo = db.nextSequence();
    bank.exchange = rq.exchange;
    bank.segment = rq.exchange;
    bank.marginFlag = rq.fileType;
    // The bank is credited and the control account debited with the same amount, under one control
    // number and bill number.
    StampLine control = bank;
    control.party = rq.controlAccount;
    control.credit = Decimal();
    control.debit = amount;
    writeLines(db, {bank, control});
    tx.commit();
    n.lines = 2;
    return n;
}

int deleteBankStamp(Database &db, const BankStampRequest &rq)
{
    checkBankStamp(db, rq, true);
    return CancelDayPosting(db, DayRun::Stamp, rq.exchange, rq.tradeDate, rq.user, BankPosting,
                            {rq.tradeDate, rq.exchange, rq.fileType});
}

// --- the custodial stamp ---

Decimal custodianStampDuty(const Decimal &turnover, const Decimal &ratePercent, bool roundUp, const Decimal &cap)
{
    // The order matters: paisa, then rupee, then cap. A turnover of 1,234,567 at 0.01 percent is
    // 123.4567, so 123.46; rounding up gives 124, and a cap of 100 brings it to 100. Capping last
    // keeps the rounding from lifting the result above the cap.
    Decimal stamp = (turnover * ratePercent / Decimal(100)).roundHalfEven(2);
    if (roundUp)
        stamp = rupeesUp(stamp);
    if (!cap.isZero() && stamp > cap)
        stamp = cap;
    return stamp;
}

Decimal custodianStampOf(Database &db, const QDate &tradeDate, const QString &client, const QString &exchange)
{
    auto party = db.query(QStringLiteral("SELECT COALESCE(CUST_STAMP_DUTY, 'N'), STATECODE, COALESCE(BRANCHIND, 'HO') "
                                         "FROM {CUPARTYMST} WHERE PAR_CODE = ?"),
                          {client});
    // An unknown client, or one whose flag is 'N' or not set, owes nothing.
    if (!party.next() || party.text(0) == QLatin1String("N"))
        return Decimal();
    const QString state = party.text(1);
    const QString branch = party.text(2);

    auto para = db.query(QStringLiteral("SELECT COALESCE(STAMPROUND, 'Y') FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    // An exchange row with no setting counts as 'Y'; an exchange with no row at all is not rounded
    // up.
    const bool roundUp = para.next() && para.text(0) == QLatin1String("Y");

    // Ordered from the most specific to the most general, and the first level with a row in force
    // wins. Code and type are matched together, so a state code that happens to equal a client
    // code does not pick up that client's rate.
    const QList<QPair<QString, QString>> levels{{client, QStringLiteral("CLIENT")},
                                                {state, QStringLiteral("STATE")},
                                                {branch, QStringLiteral("BRANCH")},
                                                {QStringLiteral("ZZZZZZ"), QStringLiteral("CLIENT")}};
    std::optional<Decimal> rate;
    Decimal cap;
    QString basis;
    bool found = false;
    for (const auto &level : levels) {
        // A client without a state or branch code moves on to the next level.
        if (level.first.isEmpty())
            continue;
        // Both end dates are included. Where periods overlap, the row that starts last is taken,
        // and among those the one that ends last.
        auto q = db.query(QStringLiteral("SELECT TAXPER, MAX_TAX, SPFLAG FROM {TAXMASTER} WHERE TAXTYPE = 'STAMP' AND EXCHANGE = ? "
                                         "AND DATEFROM <= ? AND DATETO >= ? AND CLIENTCD = ? AND COALESCE(CODETYPE, 'CLIENT') = ? "
                                         "ORDER BY DATEFROM DESC, DATETO DESC"),
                          {exchange, tradeDate, tradeDate, level.first, level.second});
        if (!q.next())
            continue;
        if (!q.isNull(0))
            rate = q.decimal(0);
        cap = q.decimal(1);
        basis = q.text(2);
        // The search ends at this row even if its rate is NULL. Such a row therefore means no
        // stamp for the client and keeps the more general levels from applying.
        found = true;
        break;
    }
    if (!found || !rate)
        return Decimal();
    // A rate row without a turnover basis charges nothing.
    if (basis != QLatin1String("P") && basis != QLatin1String("S") && basis != QLatin1String("SP"))
        return Decimal();

    auto t = db.query(QStringLiteral("SELECT TRN_QTY, TRADEPRICE, STRIKEPRICE, MULTIPLIER FROM {CUCTRNMAST} "
                                     "WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE = ? "
                                     "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF') AND TRN_QTY > 0"),
                      {tradeDate, exchange, client});
    Decimal turnover;
    bool any = false;
    while (t.next()) {
        // "P" uses the trade price, "S" the strike price and "SP" their sum. For 10 lots at price
        // 2, strike 80 and multiplier 1000 the turnover is 20,000, 800,000 or 820,000.
        const Decimal price = basis == QLatin1String("P")   ? t.decimal(1)
                              : basis == QLatin1String("S") ? t.decimal(2)
                                                            : t.decimal(2) + t.decimal(1);
        turnover += t.decimal(0).abs() * price * t.decimal(3);
        any = true;
    }
    if (!any)
        return Decimal();
    return custodianStampDuty(turnover, *rate, roundUp, cap);
}

void checkCustodianStamp(Database &db, const CustodianStampRequest &rq)
{
    if (!rq.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text4"));
    if (!rq.postingDate.isValid())
        throw Refusal(QStringLiteral("Posting Date is Missing!"), QStringLiteral("Text5"));
    if (IsTradeLocked(db, rq.tradeDate, rq.user, rq.exchange))
        throw locked("Text4");
    if (IsTradeLocked(db, rq.postingDate, rq.user, rq.exchange))
        throw locked("Text5");
    checkFinancialYear(db, rq.exchange, rq.postingDate, "Text5");
    // Looked up before any question is asked, since each custodial line needs this account on its
    // other side.
    const QString control = db.scalar(QStringLiteral("SELECT STAMPDUTYCONTROL FROM {CUPARA} WHERE EXCHANGE = ?"), {rq.exchange}).toString();
    if (control.isEmpty())
        throw Refusal(QStringLiteral("The stamp duty control account of %1 is not set in the exchange parameters.").arg(rq.exchange),
                      QStringLiteral("Combo1"));
}

bool custodianStampPosted(Database &db, const CustodianStampRequest &rq)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE ") + CustodianPosting, {rq.tradeDate, rq.exchange});
}

CustodianStampPlan planCustodianStamp(Database &db, const CustodianStampRequest &rq)
{
    checkCustodianStamp(db, rq);
    // Counted before the posted lookup, for the same reason as in planClientStamp.
    CustodianStampPlan p{rq, false, DayRunsSoFar(db, DayRun::Stamp, rq.exchange, rq.tradeDate)};
    p.posted = custodianStampPosted(db, rq);
    return p;
}

PostingCount postCustodianStamp(Database &db, const CustodianStampPlan &plan)
{
    const CustodianStampRequest &rq = plan.request;
    checkCustodianStamp(db, rq);
    const QString control = GetStampControl(db, rq.exchange);
    const QString narr = QStringLiteral("STAMP DUTY-(%1)").arg(DateText::format(rq.tradeDate));
    PostingCount n;
    db::Transaction tx(db);
    RefuseIfTakenSince(TakeDay(db, DayRun::Stamp, rq.exchange, rq.tradeDate, rq.user), plan.dayRuns, DayRun::Stamp, rq.exchange,
                       rq.tradeDate, kStampAgain);
    n.removedBy = PostersOf(db, CustodianPosting, {rq.tradeDate, rq.exchange});
    n.removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + CustodianPosting, {rq.tradeDate, rq.exchange});
    // DISTINCT brings a client's many trades down to one row per setting, so the day's stamp is
    // posted once and not once per trade.
    auto q = db.query(QStringLiteral("SELECT DISTINCT T.CLIENTCODE, F.STAMPDUTYAPPLIED FROM {CUCTRNMAST} T "
                                     "JOIN {CUPARTYMST_FIXES} F ON F.PARTY_CD = T.CLIENTCODE AND F.EXCHANGE = T.EXCHANGE "
                                     "WHERE T.TRADE_DATE = ? AND T.EXCHANGE = ? AND COALESCE(F.STAMPDUTYAPPLIED, 'N') <> 'N' "
                                     "AND T.CLIENTCODE IS NOT NULL ORDER BY T.CLIENTCODE, F.STAMPDUTYAPPLIED"),
                      {rq.tradeDate, rq.exchange});
    // The list is read out in full first; the loop below runs further queries on the same database
    // for each client.
    QList<QPair<QString, QString>> clients;
    while (q.next())
        clients.append({q.text(0), q.text(1)});
    QList<StampLine> lines;
    int serial = 0;
    for (const auto &c : clients) {
        // Counted before the tests that skip a client, so bill numbers follow the place in the
        // list and may have gaps. If the second of three clients owes nothing, the bills are
        // CSTAMP/1 and CSTAMP/3.
        ++serial;
        // 'C' debits the client and credits the control account; 'P' does the reverse. The amount
        // is the same in both cases.
        const bool charged = c.second == QLatin1String("C");
        if (!charged && c.second != QLatin1String("P"))
            continue; // no side for the lines of another setting
        const Decimal stamp = custodianStampOf(db, rq.tradeDate, c.first, rq.exchange);
        if (stamp.isZero())
            continue;
        StampLine client;
        client.exchange = rq.exchange;
        client.segment = rq.exchange + QStringLiteral("-SX");
        client.party = c.first;
        client.wdate = rq.postingDate;
        // CustodianPosting finds the lines by this date, so it must be the trade date and not the
        // posting date.
        client.valueDate = rq.tradeDate;
        client.narr = narr;
        client.debit = charged ? stamp : Decimal();
        client.credit = charged ? Decimal() : stamp;
        client.billNo = QStringLiteral("CSTAMP/%1").arg(serial);
        client.scripCd = QStringLiteral("CSTAMP");
        client.trnFlag = QStringLiteral("F");
        client.brok = stamp;
        client.stax = Decimal();
        client.user = rq.user;
        client.controlNo = db.nextSequence();
        StampLine contra = client;
        contra.party = control;
        // The sides are swapped, so each pair balances by itself. The contra also names the client
        // in etaxClient, since its own account is the same for the whole posting.
        contra.debit = client.credit;
        contra.credit = client.debit;
        contra.etaxClient = c.first;
        lines << client << contra;
        ++n.clients;
    }
    writeLines(db, lines);
    tx.commit();
    // Counts the clients the query returned, including those skipped for another setting or a zero
    // stamp; n.clients counts only those who got lines.
    n.listed = int(clients.size());
    n.lines = int(lines.size());
    return n;
}

// The posting date is not needed, as the lines are found by trade date and exchange. Only the
// trade date's lock is checked.
int cancelCustodianStamp(Database &db, const CustodianStampRequest &rq)
{
    if (!rq.tradeDate.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text4"));
    if (IsTradeLocked(db, rq.tradeDate, rq.user, rq.exchange))
        throw locked("Text4");
    return CancelDayPosting(db, DayRun::Stamp, rq.exchange, rq.tradeDate, rq.user, CustodianPosting, {rq.tradeDate, rq.exchange});
}

} // namespace kovra::charges
