/*
 * Holds what the trade-file readers share: the field layouts, the walk over a file's lines and the
 * closing steps up to brokerage. A reader gets its file from requireFile, hands walkFile a
 * FileWalk with its callbacks, and then calls finishReader or runs closing steps of its own. The
 * walk splits a line by the layout, checks its day and writes its legs through the ImportContext,
 * which carries the request, the database and the outcome from step to step. A refusal is thrown,
 * so the steps behind it are not reached.
 */
#include "tradeimport/Readers.h"

#include "core/DocumentFile.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "db/DbError.h"
#include "tradeimport/Validation.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace kovra::tradeimport {

namespace readerbase_detail {

// A field's place in its layout's list is its place in the record, so an entry no reader uses must
// still stay where it is.
FieldSpec T(const char *name, int width, bool trim = true)
{
    return {QString::fromLatin1(name), FieldSpec::Kind::Text, width, 0, trim};
}
// The precision goes where a text field has its width: N("STRIKEPRICE", 14, 4) gives 14 there and
// a scale of 4.
FieldSpec N(const char *name, int precision, int scale = 0, bool trim = true)
{
    return {QString::fromLatin1(name), FieldSpec::Kind::Number, precision, scale, trim};
}
// Stands for trim = false. Such a field keeps the blanks of the file, so a reader that compares it
// trims it first, as the readers do with the trade status.
constexpr bool AsRead = false;

// Both ends are included: temps(f, 1, 3, 50) adds TEMP1, TEMP2 and TEMP3. They hold the places of
// columns, yet a reader may take one by name, as the MSE reader takes TEMP9 for the client.
void temps(QList<FieldSpec> &l, int from, int to, int width)
{
    for (int i = from; i <= to; ++i)
        l << FieldSpec{QStringLiteral("TEMP%1").arg(i), FieldSpec::Kind::Text, width, 0, true};
}

} // namespace readerbase_detail
using namespace readerbase_detail;

// Built at the first call and kept, as the other layouts here are, so the reference stays good for
// later calls. CTCLID must stay last: the speedy NSE path accepts records that end before it.
const FileLayout &nseTradeLayout()
{
    static const FileLayout l(QStringLiteral("NSE trade file"), [] {
        QList<FieldSpec> f = {T("TRADENO", 25), T("TRSTATUS", 2, AsRead), T("SYMBOL", 15), T("INSTRUMENT_TYPE", 6),
                              T("EXPIRYDATE", 15), N("STRIKEPRICE", 14, 4), T("OPTIONTYPE", 2)};
        temps(f, 1, 3, 50);
        f << T("USERID", 12) << T("TEMP4", 50) << T("BUYSELLIND", 2) << N("QTY", 10, 0, AsRead)
          << N("TRADEPRICE", 16, 4, AsRead) << T("TEMP5", 50) << T("CLIENTCODE", 15) << T("TMID", 15) << T("TEMP6", 50)
          << T("TEMP7", 50) << T("TRADEDATE", 22, AsRead) << T("ORDERNO", 18, AsRead) << T("TEMP8", 50)
          << T("ORDERDATE", 22, AsRead) << T("CTCLID", 16);
        return f;
    }());
    return l;
}

// The TEMP numbers give no position here: TEMP8 is the third field, and there is no TEMP11 or
// TEMP12. Fields are to be found by name.
const FileLayout &mcxTradeLayout()
{
    static const FileLayout l(QStringLiteral("MCX trade file"), [] {
        return QList<FieldSpec>{
            N("TRADENO", 22), T("TRADESTATUS", 5, AsRead), T("TEMP8", 20), T("INSTRUMENT_TYPE", 6), T("SYMBOL", 15),
            T("EXPIRYDATE", 10), T("TEMP1", 10), T("TEMP2", 10), T("TEMP3", 35), T("TEMP4", 30), T("TEMP5", 10),
            T("TEMP6", 10), T("TEMP7", 20), T("USERID", 15), T("TEMP9", 10), T("BUYSELLIND", 1, AsRead),
            N("TRN_QTY", 12, 0, AsRead), N("TRADEPRICE", 14, 4, AsRead), T("TEMP10", 10), T("ORGCLIENTID", 15),
            T("TEMP13", 15), T("TEMP14", 15), T("TMID", 15), T("TEMP15", 10), T("TRADEDATE", 25, AsRead),
            T("TRADETIME", 25, AsRead), N("ORDERNO", 16, 0, AsRead), T("TEMP16", 20), T("TEMP17", 50),
            T("ORDERDATE", 25, AsRead), T("TEMP18", 20), T("TEMP19", 20), T("TEMP20", 20), T("TEMP21", 10), T("CTCLID", 16)};
    }());
    return l;
}

// One record holds both sides of a trade in BUY_ and SELL_ fields. The pairs do not all lie in the
// same order: BUY_LOC_ID and BUY_CMCODE are followed by SELL_CMCODE and then SELL_LOC_ID.
const FileLayout &useTradeLayout()
{
    static const FileLayout l(QStringLiteral("USE trade file"), [] {
        return QList<FieldSpec>{
            T("TRADENO", 25), T("TRADEDATE", 20, AsRead), T("TRADESTATUS", 2, AsRead), T("SEG_IND", 1), T("SETT_TYPE", 1),
            T("PROD_TYPE", 3), T("PROD_CODE", 7), T("ASSET_CODE", 8), T("EXPIRYDATE", 11), N("STRIKEPRICE", 14, 4, AsRead),
            T("OPTIONTYPE", 2), T("CALEVEL", 1), T("BUYTMID", 6), T("SELLTMID", 6), N("TRADEPRICE", 20, 4, AsRead),
            N("TRADEQTY", 12, 0, AsRead), N("SERIES_ID", 10), T("BUY_LOC_ID", 16), T("BUY_CMCODE", 6), T("SELL_CMCODE", 6),
            T("SELL_LOC_ID", 16), T("BUY_CUST_PART", 12), T("BUY_CONF", 1), T("SELL_CUST_PART", 12), T("SELL_CONF", 1),
            T("BUY_COV", 1), T("SELL_COV", 1), T("BUY_OLD_CUST", 12), T("BUY_OLD_CMCODE", 6), T("SELL_OLD_CUST", 12),
            T("SELL_OLD_CMCODE", 6), T("BUY_TERMID", 6), T("SELL_TERMID", 6), T("BUY_ORDERNO", 16), T("SELL_ORDERNO", 16),
            T("BUY_CLIENTCODE", 12), T("SELL_CLIENTCODE", 12), T("BUY_REMARKS", 24), T("SELL_REMARKS", 24), T("BUY_POS", 1),
            T("SELL_POS", 1), T("BUY_PC", 1), T("SELL_PC", 1), T("BUY_ORDTIME", 20), T("SELL_ORDTIME", 20),
            T("BUY_ORD_ACTIVE", 1), T("SELL_ORD_ACTIVE", 1)};
    }());
    return l;
}

// Both sides of a trade share a record here too, but the time has a field of its own, TRADE_TIME.
// TEMP1 is a number, unlike the other TEMP fields, so text in it does not fit the layout.
const FileLayout &bseTradeLayout()
{
    static const FileLayout l(QStringLiteral("BSE trade file"), [] {
        QList<FieldSpec> f = {T("TRADENO", 25), T("TRADEDATE", 20, AsRead), T("TRADESTATUS", 2, AsRead), T("SEG_IND", 10),
                              T("PROD_TYPE", 6), T("ASSET_CODE", 10), T("EXPIRYDATE", 11), N("STRIKEPRICE", 14, 4, AsRead),
                              T("OPTIONTYPE", 2), T("CALEVEL", 1), T("BUYTMID", 6), T("SELLTMID", 6),
                              N("TRADEPRICE", 20, 4, AsRead), T("TRADE_TIME", 20, AsRead), N("TRADEQTY", 12, 0, AsRead),
                              N("TEMP1", 10), T("BUY_CTCL_ID", 16), T("TEMP2", 6), T("TEMP3", 6), T("SELL_CTCL_ID", 16),
                              T("TEMP4", 12), T("TEMP5", 10), T("TEMP6", 12)};
        temps(f, 7, 9, 10);
        f << T("TEMP10", 12) << T("TEMP11", 16) << T("TEMP12", 12) << T("TEMP13", 6) << T("BUY_USERID", 10)
          << T("SELL_USERID", 10) << T("BUY_ORDERNO", 20) << T("SELL_ORDERNO", 20) << T("BUY_CLIENTCODE", 12)
          << T("SELL_CLIENTCODE", 12) << T("TEMP14", 24) << T("TEMP15", 24);
        temps(f, 16, 20, 10);
        f << T("TEMP21", 20) << T("ORDTIME", 20);
        return f;
    }());
    return l;
}

// Counted from 0, TMID is field 54 of 78. The MSE reader therefore needs 55 fields, and the 23
// behind TMID may be absent. SYMBOL keeps its blanks, which is why that reader trims it.
const FileLayout &mseTradeLayout()
{
    static const FileLayout l(QStringLiteral("MSE trade file"), [] {
        QList<FieldSpec> f = {T("TRADENO", 25), T("TXTYPE", 2, AsRead), T("SYMBOL", 50, AsRead), T("INSTRUMENT_TYPE", 6),
                              T("EXPIRYDATE", 11), N("STRIKEPRICE", 11, 4), T("OPTIONTYPE", 2), T("TEMP1", 50)};
        temps(f, 2, 3, 20);
        f << T("BKTYPE", 6) << T("BKTYPENAME", 6) << T("MKTTYPE", 1) << T("USERID", 10);
        temps(f, 4, 6, 20);
        f << T("BUYSELL", 1, AsRead) << N("TRADEQTY", 12) << N("TRADEPRICE", 20, 4) << T("ACTYPE", 1);
        temps(f, 7, 9, 20);
        f << T("TEMP10", 10) << T("TEMP11", 20) << T("CPID", 20);
        temps(f, 12, 16, 20);
        f << T("TRADETIME", 20);
        temps(f, 17, 19, 20);
        f << T("ORDERNO", 20);
        temps(f, 20, 22, 20);
        f << T("ORDERTIME", 20) << T("CTCL", 20);
        temps(f, 23, 34, 20);
        f << T("TMID", 10);
        temps(f, 35, 57, 20);
        return f;
    }());
    return l;
}

// The position file has 37 fields, of which few are read. All start as plain text fields without a
// width, FIELD0 to FIELD36, and those with a use are then replaced.
const FileLayout &ps03Layout()
{
    static const FileLayout l(QStringLiteral("position file"), [] {
        QList<FieldSpec> f;
        for (int i = 0; i < 37; ++i)
            f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
        // Overwrites the field at position i, counted from 0, so i must stay below 37. The old
        // FIELD name is gone afterwards.
        auto name = [&](int i, const char *n, FieldSpec::Kind k = FieldSpec::Kind::Text, int w = 0, int s = 0) {
            f[i] = FieldSpec{QString::fromLatin1(n), k, w, s, true};
        };
        name(0, "POSITIONDATE");
        name(5, "TMID", FieldSpec::Kind::Text, 15);
        name(7, "CLIENTCODE");
        name(8, "INSTRUMENT_TYPE", FieldSpec::Kind::Text, 10);
        name(9, "SYMBOL");
        name(10, "EXPIRYDATE");
        name(11, "STRIKEPRICE", FieldSpec::Kind::Number, 14, 4);
        name(12, "OPTIONTYPE");
        name(26, "EXERCISEDQTY", FieldSpec::Kind::Number, 18, 4);
        name(27, "ASSIGNEDQTY", FieldSpec::Kind::Number, 18, 4);
        name(32, "SETTLEMENTPRICE", FieldSpec::Kind::Number, 14, 4);
        name(36, "EXASVALUE", FieldSpec::Kind::Number, 24, 4);
        return f;
    }());
    return l;
}

QString wrongDateText() { return QStringLiteral("File Doesn't belong to given date"); }

// The text and title are kept in the returned RequiredFile, because walkFile opens the file later
// and may have to refuse it then in the same words.
RequiredFile requireFile(ImportContext &ctx, const QString &text, const QString &title)
{
    const RequiredFile file(text, title);
    if (ctx.req.fileName.trimmed().isEmpty())
        throw ImportRefusal(text, title);
    if (auto refusal = fileToReadRefusal(ctx.req.fileName, file.missing()))
        throw ImportRefusal(refusal->text(nothingImported()), title);
    return file;
}

namespace readerbase_detail {

// The reject file of a trade file and day: beside the program's other run
// logs, named by the reader, the exchange, the day and the file, so that a
// run again over the same file replaces its earlier list.
class RejectFile {
public:
    RejectFile(const QString &reader, const ImportRequest &req) : m_company(req.company)
    {
        const QString file = QFileInfo(req.fileName).fileName();
        // For exchange MCX and 5 March 2024 the name is the reader's, then _MCX_05032024, then the
        // file's own name.
        m_name = QStringLiteral("%1_%2_%3").arg(reader, req.exchange, req.tradeDate.toString(QStringLiteral("ddMMyyyy")));
        if (!file.isEmpty())
            m_name += QLatin1Char('_') + file;
        // Tested with its ending, as it will be written. A name that cannot be part of a path
        // falls back to the reader's alone, and such lists then replace one another whatever their
        // day or exchange.
        if (!pathPartProblem(m_name + QStringLiteral(".bad")).isEmpty())
            m_name = reader;
    }
    // The record as read (its first 1,000 characters) and why, with its line.
    void add(QByteArrayView line, const QString &why)
    {
        // Counted before the cap on kept lines, so the message gives the full number: of 120000
        // rejects 100000 are listed and 120000 reported.
        ++m_count;
        constexpr qsizetype kShown = 1000;
        if (m_lines.size() < 100000)
            m_lines << QStringLiteral("%1%2\n  -> %3\n")
                           .arg(QString::fromLatin1(line.first(std::min(line.size(), kShown))),
                                line.size() > kShown ? QStringLiteral("...") : QString(), why);
    }
    qint64 count() const { return m_count; }
    // The file's path; empty when it cannot be written, and `problem` then
    // says why. It holds clients' trades: owner-only, and under its name
    // only when complete.
    QString write(QString &problem)
    {
        try {
            QStringList folders{RejectListFolder};
            if (!m_company.isEmpty())
                folders << m_company; // a company's lists apart from another's of the same file
            const QString folder = makeDocumentFolder(programFolder(), folders);
            const QString path = QDir(folder).filePath(m_name + QStringLiteral(".bad"));
            DocumentFile f(path);
            // The record was taken in as Latin-1, so writing Latin-1 gives back the bytes of the
            // trade file.
            for (const QString &l : m_lines)
                f.write(l.toLatin1());
            f.commit();
            return path;
        } catch (const DocumentError &e) {
            // Handed back rather than thrown, so the caller can still report the rejects
            // themselves.
            problem = e.text();
            return QString();
        }
    }

private:
    QString m_company;
    QString m_name;
    QStringList m_lines;
    qint64 m_count = 0;
};

// An empty line is blank as well.
bool blank(QByteArrayView line)
{
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace readerbase_detail
using namespace readerbase_detail;

// With countRejects off, the first faulty record refuses the file. With it on, faults are
// collected to the end of the file, so that one run shows them all, and the file is refused then.
// Repeated trades are no faults: they are left out and the walk goes on.
void walkFile(ImportContext &ctx, const RequiredFile &file, const FileWalk &walk)
{
    LineReader reader(ctx.req.fileName, file.missing());
    if (!reader.open(&ctx.out.fileRead))
        throw ImportRefusal(notOpenedText(reader.refusal(), nothingImported(),
                                          QStringLiteral("The trade file %1 cannot be read").arg(ctx.req.fileName)),
                            reader.refusal() ? file.title() : QStringLiteral("Information"));
    ctx.loadKnownLegs();
    ctx.caption(QStringLiteral("Importing From File"));
    RejectFile rejects(ctx.out.reader, ctx.req);
    // Both lists would be written under the same name, but a run writes one at most: with rejects
    // it ends in a refusal before the repeated trades are looked at.
    RejectFile repeated(ctx.out.reader, ctx.req);
    Fields fields;
    QList<Leg> legs;
    // True until the first line that is not blank has been dealt with, be it a heading, a record
    // or a reject. Only that line can be a heading, and only it is put to firstRecordDate.
    bool first = true;
    // Set by a heading too, so a file of a heading alone passes the test for an empty file below;
    // finishReader can still refuse it by tail.trades.
    bool any = false;
    QByteArrayView line;
    // Declared outside the loop because line is only a view: it points into this copy until the
    // record is done, and the reject list may still read it in the handlers.
    QByteArray blanked;
    for (;;) {
        try {
            if (!reader.next(line))
                break;
        } catch (const LineError &e) {
            // A line too long to read is a line of the file all the same: a
            // file of nothing else is refused by that line, never as empty.
            any = true;
            if (!walk.countRejects)
                throw ImportRefusal(e.message(), QStringLiteral("Validate"), Messages::Icon::Information);
            rejects.add(QByteArrayView(), e.message());
            first = false;
            continue;
        }
        if (blank(line))
            continue;
        any = true;
        if (walk.apostrophesAsBlanks && line.contains('\'')) {
            blanked = line.toByteArray();
            blanked.replace('\'', ' ');
            line = blanked;
        }
        try {
            fields.split(line, reader.lineNumber(), ',', walk.quotes);
            const Record rec(*walk.layout, fields);
            // Comes before the field count and the date, which a heading need not satisfy.
            if (first && walk.mayHaveHeader && walk.isHeader && walk.isHeader(rec)) {
                first = false;
                continue;
            }
            rec.requireFields(walk.fieldsNeeded);
            if (first && walk.firstRecordDate && walk.firstRecordDate(rec) != ctx.req.tradeDate)
                throw ImportRefusal(wrongDateText(), QStringLiteral("Message"));
            const QDate date = walk.recordDate(rec);
            // A record of another day refuses the whole file, even where rejects are counted. For
            // the first record the plain text is enough; a later one is named with its line and
            // its day.
            if (date != ctx.req.tradeDate) {
                if (first)
                    throw ImportRefusal(wrongDateText(), QStringLiteral("Message"));
                throw ImportRefusal(wrongDateText() + QStringLiteral("\nLine %1 is a trade of %2.")
                                                          .arg(reader.lineNumber())
                                                          .arg(date.toString(QStringLiteral("dd-MM-yyyy"))),
                                    QStringLiteral("Message"));
            }
            first = false;
            // The list is used again for each record; without this the legs of the record before
            // would be written twice. A callback that adds no leg leaves the record out without
            // counting it as a reject.
            legs.clear();
            walk.legs(rec, legs);
            for (Leg &leg : legs) {
                if (walk.duplicateTest && ctx.duplicate(leg)) {
                    repeated.add(line, QStringLiteral("already imported"));
                    continue;
                }
                ctx.write(leg);
            }
        } catch (const LineError &e) {
            first = false;
            if (!walk.countRejects)
                throw ImportRefusal(e.message(), QStringLiteral("Validate"), Messages::Icon::Information);
            rejects.add(line, e.message());
        } catch (const std::exception &e) {
            // A value the layout's checks let through (a number past any
            // amount, a text that cannot be stored) is this line's fault too.
            const auto why = db::lineFaultOf(e);
            // An error that is not the line's fault goes on unchanged and ends the walk.
            if (!why)
                throw;
            const LineError fault(reader.lineNumber(), *why);
            first = false;
            if (!walk.countRejects)
                throw ImportRefusal(fault.message(), QStringLiteral("Validate"), Messages::Icon::Information);
            rejects.add(line, fault.message());
        }
    }
    if (!any)
        throw ImportRefusal(QStringLiteral("The trade file %1 is empty").arg(QFileInfo(ctx.req.fileName).fileName()),
                            QStringLiteral("Information"));
    // Reached only where rejects are counted. The list is written before the refusal is thrown,
    // since the message names its path or says why there is none.
    if (rejects.count() > 0) {
        ctx.out.rejectFile = rejects.write(ctx.out.rejectFileProblem);
        const QString listed = ctx.out.rejectFile.isEmpty()
                                   ? QStringLiteral("they could not be listed: %1").arg(ctx.out.rejectFileProblem)
                                   : QStringLiteral("they are listed in %1").arg(ctx.out.rejectFile);
        throw ImportRefusal(QStringLiteral("import Aborted\n%1 records were rejected; %2").arg(rejects.count()).arg(listed), QString(),
                            Messages::Icon::None);
    }
    // A file read again: its trades are listed, as a run's rejects are.
    if (ctx.out.imported == 0 && repeated.count() > 0)
        ctx.out.rejectFile = repeated.write(ctx.out.rejectFileProblem);
    ctx.finishWriting();
    if (!walk.statisticsLater)
        refreshLegStatistics(ctx);
}

void refreshLegStatistics(ImportContext &ctx)
{
    // The planner learns what the day's legs now hold before the set-based
    // steps (the masters they join are measured before the run's
    // transaction: see ImportRun).
    if (ctx.out.imported > 10000)
        ctx.db.refreshStatistics(QStringLiteral("IMPORTLEGS"));
}

const QStringList &legMasters()
{
    static const QStringList masters = {QStringLiteral("CUBRANCHFILE"), QStringLiteral("CUPARTYMST"), QStringLiteral("CUPARTYMST_FIXES"),
                                        QStringLiteral("CUCONTRACTS")};
    return masters;
}

// The join drops legs whose client code is empty or not in CUPARTYMST, so the list holds known
// clients only, each once and in order.
QStringList waitingClients(ImportContext &ctx)
{
    QStringList out;
    // A slice written marked waits for nothing once no leg of the run lies
    // above its mark (its transfer booked them all).
    const QVariant after = ctx.markedAfter();
    // With a mark of 500 and a highest IMP_ID of 500 the list is empty and the join is spared. The
    // maximum is over all slices, so legs of another slice above the mark merely let the query
    // run. A null mark skips this test.
    if (!after.isNull() && ctx.db.scalar(QStringLiteral("SELECT MAX(IMP_ID) FROM {IMPORTLEGS}")).toLongLong() <= after.toLongLong())
        return out;
    auto q = ctx.db.query(QStringLiteral("SELECT DISTINCT W.CLIENTCODE FROM {IMPORTLEGS} W JOIN {CUPARTYMST} P ON P.PAR_CODE = W.CLIENTCODE "
                                         "WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? AND ") + kWaitingLegAt + QStringLiteral("ORDER BY 1"),
                          ctx.sliceBinds() << after);
    // The binds follow the question marks: exchange, date, then the mark.
    while (q.next())
        out << q.text(0);
    return out;
}

// Contracts are opened before the validation, and the brokerage comes last because it needs the
// clients booked by the validation's transfer.
void finishReader(ImportContext &ctx, const ReaderTail &tail)
{
    // A reader that leaves tail.trades unset is not tested here. One that sets it to 0 is refused
    // only if nothing was rejected.
    if (tail.trades && *tail.trades == 0 && ctx.out.rejected == 0)
        throw ImportRefusal(QStringLiteral("The trade file %1 is empty").arg(QFileInfo(ctx.req.fileName).fileName()),
                            QStringLiteral("Information"));
    const QString caption = QStringLiteral("Opening New Contracts");
    // This test and the one after the validation each leave out a single value, so BeforeAndAfter
    // passes both and shows the caption twice.
    if (tail.caption != ReaderTail::Caption::After)
        ctx.caption(caption);
    OpenCont(ctx);
    const ValidationResult v = DoValidate(ctx, tail.bse);
    if (tail.caption != ReaderTail::Caption::Before)
        ctx.caption(caption);
    importBrokerage(ctx, v, tail.box);
}

void importBrokerage(ImportContext &ctx, const ValidationResult &validation, ClientCountBox box)
{
    // Without brokerage asked for, the client count is left as it stands.
    if (!ctx.req.calculateBrokerage)
        return;
    const QStringList waiting = waitingClients(ctx);
    // The transfer is passed on only if it was priced, otherwise a null pointer; its booked
    // clients go along either way.
    ctx.priceLegs(waiting, validation.transfer.bookedClients, validation.transfer.priced ? &validation.transfer : nullptr);
    // The count of the clients whose waiting legs were priced: none after a
    // transfer that booked every leg; or of every client given brokerage.
    if (box == ClientCountBox::Clients || (box == ClientCountBox::Priced && !waiting.isEmpty()))
        ctx.out.clientCount = waiting.size();
    // A set, because a client may have both waiting and booked legs: A and B waiting with B and C
    // booked count as 3, not 4.
    if (box == ClientCountBox::Given) {
        QSet<QString> given(waiting.cbegin(), waiting.cend());
        for (const auto &booked : validation.transfer.bookedClients)
            given.insert(booked.first);
        ctx.out.clientCount = given.size();
    }
}

} // namespace kovra::tradeimport
