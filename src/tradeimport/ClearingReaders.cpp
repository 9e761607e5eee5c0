/*
 * Reads clearing files, most of which hold buyer and seller in one record, and turns each record
 * into waiting legs. Layout functions name the columns, fieldsOf turns the names into positions,
 * and clearingWalk builds the record handler that the bulk reader and the row-by-row reader share.
 * The NCL side file and the ICCL file have handlers of their own. Every reader follows the same
 * path: set the context flags, walk the file, check that the contracts exist, then finish. The
 * walk must come first because the later steps work on the stored legs, not on the file.
 */
#include "tradeimport/ClearingReaders.h"

#include "tradeimport/NamedSql.h"
#include "tradeimport/ReaderSteps.h"
#include "tradeimport/Validation.h"

#include <QFileInfo>

namespace kovra::tradeimport {

namespace twosidedreader_detail {
// The trade ignore list over the run's waiting legs (the exchange trade
// files' own step): marked, kept and reported.
void applyIgnoreList(ImportContext &ctx);
} // namespace twosidedreader_detail

namespace clearingreaders_detail {

FieldSpec clearingText(const char *name, int width) { return {QString::fromLatin1(name), FieldSpec::Kind::Text, width, 0, true}; }
FieldSpec clearingNumber(const char *name, int precision, int scale = 0)
{
    return {QString::fromLatin1(name), FieldSpec::Kind::Number, precision, scale, true};
}
// Both ends are included: from 4 to 18 appends fifteen fields, TEMP4 to TEMP18. The names must
// stay unique within a layout because fields are looked up by name.
void clearingTemps(QList<FieldSpec> &l, int from, int to, int width)
{
    for (int i = from; i <= to; ++i)
        l << FieldSpec{QStringLiteral("TEMP%1").arg(i), FieldSpec::Kind::Text, width, 0, true};
}

// A record needs both sides' client codes; the fields after them are optional.
constexpr int kClearingFieldsNeeded = 36;

// The fields of one member side of a record.
struct ClearingSide {
    // These are column positions within the record, not values. The sign is 1 for the buyer and -1
    // for the seller, and it multiplies the quantity.
    int tmid, user, order, client, cp;
    int sign;
};

// How a reader makes its legs from a record: the bulk readers and the
// reader line by line differ in these points only.
struct LegRules {
    QString exchange;
    QString fileType;      // FILETYPE of the legs
    bool rowByRow = false; // option type kept when empty, client code as read, BROKFLAG "NN",
                           // only currency records, a side needs its user id, no CP codes
    ClearingFormat format = ClearingFormat::Tr01;
};

// Where the two layouts keep what a leg needs.
struct FormatFields {
    // Column positions found by name in one layout. fieldsOf fills this struct by position and
    // nearly every member is an int, so a member added or moved here shifts the values silently
    // unless all three initialisers change with it.
    int tradeNo, date, type, symbol, expiry, strike, option, price, time, qty;
    int orderTime; // -1: the trade time stands for it
    ClearingSide buy, sell;
    int fieldsNeeded;
    int recordTmid = -1; // the trading member of both sides, when the record names one
};

// Maps a format to its columns so that clearingWalk needs no layout-specific code. TR01 and TRCM
// keep the participant codes in TEMP9 and TEMP11. The NCL layout has columns of those names too,
// but takes the codes from its custodian columns.
FormatFields fieldsOf(ClearingFormat format)
{
    if (format == ClearingFormat::Tr01) {
        const FileLayout &L = clearingTradeLayout();
        return {L.at("TRADENO"), L.at("TRADEDATE"), L.at("INSTRUMENT_TYPE"), L.at("SYMBOL"), L.at("EXPIRYDATE"), L.at("STRIKEPRICE"),
                L.at("OPTIONTYPE"), L.at("TRADEPRICE"), L.at("TRADE_TIME"), L.at("TRADEQTY"), L.at("ORDTIME"),
                ClearingSide{L.at("BUYTMID"), L.at("BUY_USERID"), L.at("BUY_ORDERNO"), L.at("BUY_CLIENTCODE"), L.at("TEMP9"), 1},
                ClearingSide{L.at("SELLTMID"), L.at("SELL_USERID"), L.at("SELL_ORDERNO"), L.at("SELL_CLIENTCODE"), L.at("TEMP11"), -1},
                kClearingFieldsNeeded};
    }
    if (format == ClearingFormat::Trcm) {
        const FileLayout &L = trcmTradeLayout();
        return {L.at("TRADENO"), L.at("TRADEDATE"), L.at("INSTRUMENT_TYPE"), L.at("SYMBOL"), L.at("EXPIRYDATE"), L.at("STRIKEPRICE"),
                L.at("OPTIONTYPE"), L.at("TRADEPRICE"), L.at("TRADE_TIME"), L.at("TRADEQTY"), L.at("ORDTIME"),
                ClearingSide{L.at("BUYTMID"), L.at("BUY_USERID"), L.at("BUY_ORDERNO"), L.at("BUY_CLIENTCODE"), L.at("TEMP9"), 1},
                ClearingSide{L.at("SELLTMID"), L.at("SELL_USERID"), L.at("SELL_ORDERNO"), L.at("SELL_CLIENTCODE"), L.at("TEMP11"), -1},
                kClearingFieldsNeeded, L.at("TMCODE")};
    }
    // The -1 says that no order time is read from this layout, so the trade time is used. The
    // needed count ends at the seller's client code: that is position 39, so 40 fields are
    // required.
    const FileLayout &L = nclTradeLayout();
    return {L.at("TRADENO"), L.at("TRADEDATE"), L.at("INSTRUMENT_TYPE"), L.at("SYMBOL"), L.at("EXPIRYDATE"), L.at("STRIKEPRICE"),
            L.at("OPTIONTYPE"), L.at("TRADEPRICE"), L.at("TRADE_TIME"), L.at("TRADEQTY"), -1,
            ClearingSide{L.at("BUYTMID"), L.at("BUY_USERID"), L.at("BUY_ORDERNO"), L.at("BUY_CLIENTCODE"), L.at("BUY_CUSTODIAN"), 1},
            ClearingSide{L.at("SELLTMID"), L.at("SELL_USERID"), L.at("SELL_ORDERNO"), L.at("SELL_CLIENTCODE"), L.at("SELL_CUSTODIAN"), -1},
            L.at("SELL_CLIENTCODE") + 1};
}

// The comparison is exact and case-sensitive. In the row-by-row reader a record of any other
// instrument is passed over without an error, even when its remaining fields could not be parsed.
bool currencyInstrument(const QString &type)
{
    return type == QLatin1String("FUTCUR") || type == QLatin1String("OPTCUR") || type == QLatin1String("FUTIRT");
}

// Builds the walk for all two-sided formats; the caller may still add header rules or wrap the leg
// handler before running it. The context flags that influence how legs are written have to be set
// before the walk is run.
FileWalk clearingWalk(ImportContext &ctx, const LegRules &rules, const MemberLists &lists)
{
    const FileLayout &L = rules.format == ClearingFormat::Tr01 ? clearingTradeLayout()
        : rules.format == ClearingFormat::Ncl                  ? nclTradeLayout()
                                                               : trcmTradeLayout();
    const FormatFields F = fieldsOf(rules.format);

    FileWalk w;
    w.layout = &L;
    // Line by line a record of another instrument needs only its quantity.
    w.fieldsNeeded = rules.rowByRow ? F.qty + 1 : F.fieldsNeeded;
    // The loader takes a field enclosed in double quotes; line by line the
    // fields are taken as written.
    w.quotes = !rules.rowByRow;
    w.recordDate = [=](const Record &r) { return r.date(F.date, 11); };
    // The handler outlives this function, so the rules, lists and positions are copied into it;
    // callers pass the rules as a temporary. The layout can be held by pointer because it is a
    // function-local static. The context is held by reference and must outlive the walk.
    w.legs = [&ctx, rules, lists, L = &L, F](const Record &r, QList<Leg> &out) {
        // A record longer than its layout is refused, since its columns may not be where the
        // layout puts them. For TR01 that means 45 fields or more.
        if (r.count() > L->size())
            r.fail(QStringLiteral("the line has %1 fields where the %2 layout has %3").arg(r.count()).arg(L->name()).arg(L->size()));
        Leg t;
        t.instrumentType = r.text(F.type);
        if (rules.rowByRow) {
            if (!currencyInstrument(t.instrumentType))
                return;
            r.requireFields(F.fieldsNeeded);
        }
        // The reader line by line keeps the last eight characters, the bulk
        // readers all after the eighth: the two differ for a short number.
        const std::optional<qint64> bulkNo = clearingTradeNumber(r.text(F.tradeNo));
        // With "1234567800004321" both methods give 4321. With the twelve characters
        // "123456789012" the bulk rule gives 9012 and the last eight characters give 56789012.
        // With eight characters or fewer the bulk rule finds no number at all.
        const std::optional<qint64> lastEight = parseWhole(r.text(F.tradeNo).right(8).toLatin1());
        const std::optional<qint64> tradeNo = rules.rowByRow ? lastEight : bulkNo;
        // fail() has to leave the handler by throwing, because the line after it dereferences the
        // optional.
        if (!tradeNo)
            r.fail(F.tradeNo, rules.rowByRow ? QStringLiteral("\"%1\" holds no trade number in its last 8 characters").arg(r.text(F.tradeNo))
                                             : QStringLiteral("\"%1\" holds no trade number after its 8th character").arg(r.text(F.tradeNo)));
        t.tradeNo = *tradeNo;
        if (rules.format == ClearingFormat::Tr01) {
            // The number the other kind of reader would have given is kept only when it differs,
            // so that the same trade can be recognised under either number. For "123456789012" a
            // bulk run stores 9012 and notes 56789012. Formats other than TR01 do not record it.
            const std::optional<qint64> other = rules.rowByRow ? bulkNo : lastEight;
            if (other && *other != *tradeNo)
                t.otherReaderTradeNo = other;
        }
        t.tradeDate = r.date(F.date, 11);
        t.symbol = r.text(F.symbol);
        t.expiry = r.date(F.expiry);
        t.strike = r.numberOr(F.strike, 0);
        const QString option = r.text(F.option);
        // "FF" becomes "FX" in both kinds of reader, while an empty option type becomes "FX" only
        // in the bulk readers; line by line it stays empty.
        t.optionType = option == QLatin1String("FF") || (option.isEmpty() && !rules.rowByRow) ? QStringLiteral("FX") : option;
        t.price = r.requiredNumber(F.price);
        const qint64 qty = r.requiredWhole(F.qty);
        // The sign of a leg comes from its side alone. A negative quantity would turn buyer and
        // seller round, and zero would give legs without lots.
        if (qty <= 0)
            r.fail(F.qty, QStringLiteral("\"%1\" is no quantity above 0").arg(qty));
        t.tradeTime = r.from(F.time, 13);
        if (F.orderTime < 0)
            t.orderTime = t.tradeTime;
        else
            t.orderTime = r.count() > F.orderTime ? r.from(F.orderTime, 13) : QString();
        t.tradeStatus = QStringLiteral("11");
        t.securityName = ctx.contractName(t.instrumentType, t.symbol, t.expiry);
        t.exchange = rules.exchange;
        t.fileType = rules.fileType;
        if (rules.rowByRow)
            t.brokFlag = QStringLiteral("NN");
        t.sourceLine = r.line();
        const QString recordTmid = F.recordTmid >= 0 && r.count() > F.recordTmid ? r.text(F.recordTmid) : QString();
        // The common part is copied once for each side, buyer first, so a record gives no leg, one
        // or two. A quantity of 5 becomes 5 lots for the buyer and -5 for the seller.
        for (const ClearingSide &s : {F.buy, F.sell}) {
            Leg l = t;
            l.tmid = r.text(s.tmid);
            l.userId = r.text(s.user);
            if (l.tmid.isEmpty() || (rules.rowByRow && l.userId.isEmpty()))
                continue;
            // The side's own member field has already decided whether the side counts. Only
            // afterwards is it replaced by the member code of the record, in the layout that has
            // one (TRCM).
            if (F.recordTmid >= 0)
                l.tmid = recordTmid;
            l.lots = qty * s.sign;
            l.buySell = s.sign > 0 ? QStringLiteral("1") : QStringLiteral("2");
            // An order number that yields no value is stored as 0 instead of stopping the import.
            l.orderNo = r.longWhole(s.order, 20).value_or(0);
            l.orgClientId = rules.rowByRow ? r.text(s.client) : r.upper(s.client);
            if (!rules.rowByRow)
                l.cpCode = r.text(s.cp);
            // The test comes last because it needs the user id and the client code in their final
            // form, upper case for the bulk readers. A side that fails drops out alone; the other
            // side of the trade can still be written.
            if (!lists.passes(l.userId, l.orgClientId, QString(), false))
                continue;
            out << l;
        }
    };
    return w;
}

// A TRCM file is neither TR01 nor TR02 for these two tests, so the name checks that depend on them
// do not apply to it.
bool isTr02(FileType type) { return type == FileType::Tr02 || type == FileType::NclTr02; }
bool isTr01(FileType type) { return type == FileType::Tr01 || type == FileType::NclTr01; }

QString fileTypeText(const ImportRequest &r)
{
    if (r.fileType == FileType::Trcm)
        return QStringLiteral("TRCM");
    return isTr02(r.fileType) ? QStringLiteral("TR02") : QStringLiteral("TR01");
}

// The waiting legs of the slice still without a client code.
bool blankClientCodes(ImportContext &ctx)
{
    // The binds follow the order of the placeholders: exchange and date of the slice, then the
    // mark that limits the test to the waiting legs. Only NULL counts as blank here.
    return ctx.db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? AND ") + kWaitingLegAt
                             + QStringLiteral("AND W.CLIENTCODE IS NULL"),
                         ctx.sliceBinds() << ctx.markedAfter());
}

// A date the NCL file writes as "yyyy-mm-dd" (a time may follow).
QDate isoDate(const Record &r, int field)
{
    // Cutting the text to 10 characters drops a time that follows the date. Text that is too short
    // or names an impossible day gives an invalid QDate and is refused with the field's name.
    const QString text = r.text(field).left(10);
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        r.fail(field, QStringLiteral("\"%1\" is not a date (yyyy-mm-dd)").arg(text));
    return d;
}

// The NCL file's instrument codes; empty for a code it does not use.
QString nclInstrument(const QString &code)
{
    static const QHash<QString, QString> types = {{QStringLiteral("CDF"), QStringLiteral("FUTCUR")},
                                                  {QStringLiteral("CDO"), QStringLiteral("OPTCUR")},
                                                  {QStringLiteral("IRO"), QStringLiteral("OPTIRC")},
                                                  {QStringLiteral("IRF"), QStringLiteral("FUTIRC")}};
    // For an unknown code the hash returns a default-constructed, empty string. The caller must
    // test for it, as readNclSideFile does by refusing the record.
    return types.value(code);
}

} // namespace clearingreaders_detail
using namespace clearingreaders_detail;

// The layout is built on the first call and lives until the program ends, so callers may keep
// references and pointers to it. It has 44 fields, with ORDTIME last at position 43. The order of
// the entries is the order of the columns in the file, so an insertion moves everything after it,
// including the columns TRCM takes over.
const FileLayout &clearingTradeLayout()
{
    static const FileLayout l(QStringLiteral("TR01/TR02 clearing file"), [] {
        QList<FieldSpec> f = {clearingText("TRADENO", 25), clearingText("TRADEDATE", 20), clearingText("TEMP1", 20), clearingText("TEMP2", 20), clearingText("INSTRUMENT_TYPE", 6),
                              clearingText("SYMBOL", 50), clearingText("EXPIRYDATE", 11), clearingNumber("STRIKEPRICE", 11, 4), clearingText("OPTIONTYPE", 2),
                              clearingText("TEMP3", 20), clearingText("BUYTMID", 6), clearingText("SELLTMID", 6), clearingNumber("TRADEPRICE", 20, 4), clearingText("TRADE_TIME", 20),
                              clearingNumber("TRADEQTY", 12)};
        clearingTemps(f, 4, 18, 20);
        f << clearingText("BUY_USERID", 10) << clearingText("SELL_USERID", 10) << clearingText("BUY_ORDERNO", 20) << clearingText("SELL_ORDERNO", 20)
          << clearingText("BUY_CLIENTCODE", 12) << clearingText("SELL_CLIENTCODE", 12) << clearingText("TEMP19", 24) << clearingText("TEMP20", 24);
        clearingTemps(f, 21, 25, 10);
        f << clearingText("ORDTIME", 20);
        return f;
    }());
    return l;
}

// Has 54 fields. It shares many names with the TR01 layout but at other positions: the quantity is
// at 18 here and at 14 there. The TEMP names are also numbered separately, so a position must not
// be carried from one layout to the other.
const FileLayout &nclTradeLayout()
{
    static const FileLayout l(QStringLiteral("NCL TR01/TR02 file"), [] {
        return QList<FieldSpec>{
            clearingText("TRADENO", 25), clearingText("TRADEDATE", 20), clearingText("ACTTYPE", 2), clearingText("MKTTYPE", 1), clearingText("TEMP1", 20), clearingText("INSTRUMENT_TYPE", 6),
            clearingText("SYMBOL", 50), clearingText("TEMP2", 20), clearingText("EXPIRYDATE", 11), clearingNumber("STRIKEPRICE", 11, 4), clearingText("OPTIONTYPE", 2),
            clearingText("CORPACTVALUE", 2), clearingText("TEMP3", 20), clearingText("TEMP4", 20), clearingText("BUYTMID", 6), clearingText("SELLTMID", 6), clearingNumber("TRADEPRICE", 20, 4),
            clearingText("TRADE_TIME", 20), clearingNumber("TRADEQTY", 12), clearingText("TOKENNO", 15), clearingText("BUYBRANCH", 2), clearingText("BUYCMCD", 6), clearingText("SELLCMCD", 6),
            clearingText("SELLBRANCH", 2), clearingText("BUY_CUSTODIAN", 12), clearingText("BUY_SIDE_CONF", 1), clearingText("SELL_CUSTODIAN", 12), clearingText("SELL_SIDE_CONF", 1),
            clearingText("B_COVER_UNCOVER_FLAG", 1), clearingText("S_COVER_UNCOVER_FLAG", 1), clearingText("BUY_OLD_CUSTODIAN", 12), clearingText("BUYOLDCMCD", 6),
            clearingText("SELL_OLD_CUSTODIAN", 12), clearingText("SELLOLDCMCD", 6), clearingText("BUY_USERID", 10), clearingText("SELL_USERID", 10), clearingText("BUY_ORDERNO", 20),
            clearingText("SELL_ORDERNO", 20), clearingText("BUY_CLIENTCODE", 12), clearingText("SELL_CLIENTCODE", 12), clearingText("BUY_REMARK", 24), clearingText("SELL_REMARK", 24),
            clearingText("BUY_POSITION", 1), clearingText("SELL_POSITION", 1), clearingText("BUY_PROP_CLIENT", 1), clearingText("SELL_PROP_CLIENT", 1), clearingText("TEMP5", 50),
            clearingText("TEMP6", 50), clearingText("CONTROLFLAG", 1), clearingText("TRADEEXCTIME", 20), clearingText("TEMP8", 10), clearingText("TEMP9", 50), clearingText("TEMP10", 50),
            clearingText("TEMP11", 20)};
    }());
    return l;
}

const FileLayout &trcmTradeLayout()
{
    static const FileLayout l(QStringLiteral("TRCM clearing file"), [] {
        const FileLayout &tr01 = clearingTradeLayout();
        QList<FieldSpec> f;
        // Copies the 36 columns before TEMP19, which both files have in common, so a change to
        // that part of the TR01 layout reaches TRCM as well. The tail is listed separately because
        // it has other widths and an extra TEMP26, which moves ORDTIME from position 43 to 44.
        for (int i = 0; i < tr01.at("TEMP19"); ++i)
            f << tr01[i];
        f << clearingText("TEMP19", 24) << clearingText("TEMP20", 24) << clearingText("TEMP21", 10) << clearingText("TEMP22", 15)
          << clearingText("TEMP23", 10) << clearingText("TEMP24", 10) << clearingText("TEMP25", 10) << clearingText("TEMP26", 30)
          << clearingText("ORDTIME", 30) << clearingText("EXCHFLAG", 3) << clearingText("TMCODE", 10);
        return f;
    }());
    return l;
}

const FileLayout &icclTradeLayout()
{
    // User ids, CTCL ids and order numbers are text: their leading zeros
    // are part of the code.
    static const FileLayout l(QStringLiteral("ICCL BFX TR02 file"), [] {
        return QList<FieldSpec>{
            clearingNumber("TRDNO", 22), clearingText("TRADEDATE", 15), clearingText("TRDSTATUS", 2), clearingText("SEGIND", 1),
            clearingText("TEMP1", 10), clearingText("INSTTYPE", 6), clearingText("SYMBOL", 12), clearingText("TEMP2", 20),
            clearingText("EXPDATE", 15), clearingNumber("STKPRICE", 15, 2), clearingText("OPTTYPE", 2), clearingText("TEMP3", 10),
            clearingText("TEMP4", 10), clearingText("TEMP5", 10), clearingText("B_TM", 6), clearingText("S_TM", 6),
            clearingNumber("TRDPRICE", 15, 2), clearingText("TRDTIME", 25), clearingNumber("TRDQTY", 15), clearingText("TEMP6", 10),
            clearingText("TRD_B_BRANCH", 16), clearingText("B_CMCODE", 6), clearingText("S_CMCODE", 6), clearingText("TRD_S_BRANCH", 16),
            clearingText("B_CUSTODIAN", 12), clearingText("B_SIDE_CONF", 1), clearingText("S_CUSTODIAN", 12),
            clearingText("S_SIDE_CONF", 1), clearingText("B_COVER_UNCOVER_FLAG", 1), clearingText("S_COVER_UNCOVER_FLAG", 1),
            clearingText("B_OLD_CUSTODIAN", 12), clearingText("B_OLD_CMCODE", 6), clearingText("S_OLD_CUSTODIAN", 12),
            clearingText("S_OLD_CMCODE", 6), clearingText("TRDBUYER", 6), clearingText("TRDSELLER", 6), clearingText("B_ORDID", 20),
            clearingText("S_ORDID", 20), clearingText("B_ACCOUNTNO", 12), clearingText("S_ACCOUNTNO", 12), clearingText("B_REMARK", 24),
            clearingText("S_REMARK", 24), clearingText("B_POSITION", 1), clearingText("S_POSITION", 1), clearingText("B_PROP_CL_FLAG", 1),
            clearingText("S_PROP_CL_FLAG", 1), clearingText("B_ORD_ACTIVE_FLAG", 1), clearingText("S_ORD_ACTIVE_FLAG", 1),
            clearingText("TEMP7", 10), clearingText("TRDEXECTIME", 20), clearingText("ORDTIME", 20), clearingText("TEMP8", 10),
            clearingText("EXCHFLAG", 4), clearingText("TMID_RESP_EXCH", 10)};
    }());
    return l;
}

// Has 36 fields and describes one side of a trade per record. Some columns with TEMP names are in
// use: readNclSideFile takes the day from TEMP1, the trading member from TEMP6, the trade time
// from TEMP21 and the user id from TEMP22. TEMP18 stands out of sequence, so positions cannot be
// worked out from the numbers.
const FileLayout &nclSideLayout()
{
    static const FileLayout l(QStringLiteral("NCL trade file"), [] {
        return QList<FieldSpec>{
            clearingText("TRADEDATE", 25), clearingText("TEMP1", 50), clearingText("TEMP2", 50), clearingText("TEMP3", 35),
            clearingText("TEMP4", 30), clearingText("TEMP5", 50), clearingText("TEMP6", 50), clearingText("INSTRUMENT_TYPE", 25),
            clearingText("TEMP18", 50), clearingText("TEMP7", 20), clearingText("SYMBOL", 50), clearingText("TEMP8", 50),
            clearingText("EXPIRYDATE", 50), clearingText("TEMP9", 50), clearingNumber("STRIKEPRICE", 14, 4),
            clearingText("OPTIONTYPE", 50), clearingText("TEMP10", 50), clearingText("TEMP11", 50), clearingText("CLIENTCODE", 50),
            clearingText("TEMP12", 50), clearingText("TEMP13", 50), clearingText("TEMP14", 50), clearingText("TEMP15", 50),
            clearingText("TEMP16", 50), clearingText("BUYSELLIND", 20), clearingNumber("QTY", 12), clearingText("TEMP17", 50),
            clearingNumber("TRADEPRICE", 20, 4), clearingText("TRADENO", 50), clearingText("TEMP19", 50), clearingText("TEMP20", 50),
            clearingText("TEMP21", 50), clearingText("ORDERNO", 50), clearingText("ORDERDATE", 25), clearingText("TEMP22", 50),
            clearingText("CTCLID", 50)};
    }());
    return l;
}

// Drops the first eight characters and parses the rest: "1234567800004321" gives 4321. A field of
// eight characters or fewer, or with blanks alone after them, gives nullopt, as does a tail that
// is no whole number.
std::optional<qint64> clearingTradeNumber(const QString &field)
{
    const QByteArray tail = field.mid(8).trimmed().toLatin1();
    if (tail.isEmpty())
        return std::nullopt;
    return parseWhole(tail);
}

// Returns the text of the refusal, or an empty string when the name is acceptable. It is called
// twice: before the file is read, and again with afterDate once the first record's date has
// passed. An NSE TR01 name containing both "NSE" and "BSE" passes the first call and is refused by
// the second. The searches are case-sensitive and look at the file name without its folder.
QString clearingNameRefusal(ClearingSegment segment, ClearingFormat format, FileType type, const QString &fileName,
                            bool afterDate)
{
    const QString name = QFileInfo(fileName).fileName();
    auto has = [&](const char *text) { return name.contains(QLatin1String(text), Qt::CaseSensitive); };
    const QString otherExchange = QStringLiteral("Trade File NOT Belong to Given Exchange ");
    if (afterDate)
        return segment == ClearingSegment::Nse && isTr01(type) && has("BSE") ? QStringLiteral("NOT Belong to given Exchange") : QString();
    if ((isTr02(type) && has("TR01")) || (isTr01(type) && has("TR02")))
        return QStringLiteral("Trade File is Invalid");
    switch (segment) {
    case ClearingSegment::Nse:
        return format == ClearingFormat::Tr01 && !has("NSE") ? QStringLiteral("Wrong Exch Selected") : QString();
    case ClearingSegment::Bse:
        return isTr01(type) && has("NSE") ? otherExchange : QString();
    case ClearingSegment::Mcx:
        // The other segments' files share these layouts: one named for them
        // is not loaded as MCX trades.
        return has("NSE") || has("BSE") ? otherExchange : QString();
    }
    return QString();
}

// The bulk reader for the TR01, TRCM and NCL formats of the three segments. The name and the
// settings are checked before the walk, so these refusals leave no legs behind. The mapping steps
// run after the walk and before the contract check.
void readClearingFile(ImportContext &ctx, ClearingSegment segment, ClearingFormat format)
{
    const ImportRequest &req = ctx.req;
    const CompanySettings &s = ctx.settings;
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
    if (const QString refusal = clearingNameRefusal(segment, format, req.fileType, req.fileName, false); !refusal.isEmpty())
        throw ImportRefusal(refusal, QStringLiteral("Information"));
    const bool fixedCorrections = segment == ClearingSegment::Nse;
    if (fixedCorrections && !s.BadFixedClientCorrections.isEmpty())
        throw ImportRefusal(QStringLiteral("The company setting FixedClientCorrections holds entries that are no "
                                           "CODE/CP/TMID/CLIENT entry: %1")
                                .arg(s.BadFixedClientCorrections.join(QStringLiteral("; "))),
                            QStringLiteral("Information"));

    const MemberLists lists = MemberLists::load(ctx.db, req.exchange, false);
    // NSE and MSEI legs are written with their contracts' values; the BSE
    // list may still lack a contract that OpenCont adds below.
    ctx.contractValues = segment != ClearingSegment::Bse;
    // Without the custodial look-ups the legs are written with the client
    // the trading members, the fixed corrections and the terminal steps give
    // them, where the masters make it certain; the steps below map the rest.
    const bool custodialSteps = s.ClientCodeFromTmCust || s.ClientCodeFromCpTmMst;
    ctx.memberClientCodes = !custodialSteps;
    if (fixedCorrections)
        ctx.fixedCorrections = s.FixedClientCorrections;
    ctx.caption(QStringLiteral("Loading from File.."));
    FileWalk w = clearingWalk(ctx, {req.exchange, fileTypeText(req), false, format}, lists);
    w.countRejects = true;
    if (format == ClearingFormat::Ncl) {
        // NSE's file opens with its header; the other segments' files are
        // taken from their first line, which is passed over when it is no
        // trade (a header) rather than refused.
        const int date = fieldsOf(format).date;
        w.mayHaveHeader = true;
        // For the segments other than NSE a first line counts as a header when it is too short to
        // have a date column or when the first 11 characters of that column are no date. The min
        // keeps first() within the field when it is shorter than 11.
        w.isHeader = segment == ClearingSegment::Nse ? std::function<bool(const Record &)>([](const Record &) { return true; })
                                                     : std::function<bool(const Record &)>([date](const Record &r) {
                                                           return r.count() <= date || !parseFileDate(r.raw(date).first(
                                                               std::min<qsizetype>(11, r.raw(date).size())));
                                                       });
    }
    // The name test that follows the date test runs on the first record,
    // once its date has passed.
    bool named = false;
    // The original handler is copied before w.legs is replaced. If the wrapper called w.legs
    // itself, it would call itself without end.
    const auto legs = w.legs;
    // The wrapper refers to the local flag "named", so the walk must run inside this function, as
    // it does below. The flag limits the second name test to one call per file.
    w.legs = [&, legs](const Record &r, QList<Leg> &out) {
        if (!named) {
            named = true;
            if (const QString refusal = clearingNameRefusal(segment, format, req.fileType, req.fileName, true); !refusal.isEmpty())
                throw ImportRefusal(refusal, QStringLiteral("Information"));
        }
        legs(r, out);
    };
    walkFile(ctx, file, w);

    // The clients of the custodial participants and trading members, in the
    // company's order; the validation maps the rest.
    // Legs that were all written with their clients (and alone in the
    // slice) leave these steps nothing to do.
    if (!(ctx.memberClientCodes && ctx.everyLegHasAClient())) {
        clients::LegResolver resolver = legResolver(ctx);
        // When both settings are on, the member's custodian look-up wins and the participant
        // look-up is not run. Trading members and fixed corrections follow in either case.
        if (s.ClientCodeFromTmCust)
            resolver.custodial(clients::CustodialVariant::CustodianOfMember);
        else if (s.ClientCodeFromCpTmMst)
            // The MSEI member of the TR01 family looks up the custodians alone.
            resolver.custodial(segment == ClearingSegment::Mcx && format == ClearingFormat::Tr01
                                   ? clients::CustodialVariant::CustodianOfExchange
                                   : clients::CustodialVariant::CpThenCustodian);
        resolver.tradingMembers(req.exchange);
        if (fixedCorrections)
            resolver.fixedCorrections(s.FixedClientCorrections);
    }

    // A BSE contract is known when either BSE's list or NSE's has it (the
    // BSE list grows from NSE's through OpenCont); the others check their own.
    QStringList missing = missingContracts(ctx, req.exchange);
    // For BSE only the names missing from both lists remain. If BSE lacks A and B while NSE lacks
    // B and C, the import is refused for B alone: A can be added from NSE's list, and C is no
    // problem because BSE has it.
    if (segment == ClearingSegment::Bse && !missing.isEmpty()) {
        const QStringList onNse = missingContracts(ctx, QStringLiteral("NSE"));
        missing.erase(std::remove_if(missing.begin(), missing.end(), [&](const QString &n) { return !onNse.contains(n); }),
                      missing.end());
    }
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    finishReader(ctx, {.box = ClientCountBox::Clients});
}

// Reads the NCL file that has one side of a trade in each record, so a record gives at most one
// leg. Dates are in year-month-day form, and instrument codes are translated before the contract
// name is built from them.
void readNclSideFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
    const FileLayout &L = nclSideLayout();
    const int fDate = L.at("TRADEDATE"), fNamedDate = L.at("TEMP1"), fTmid = L.at("TEMP6"), fType = L.at("INSTRUMENT_TYPE"),
              fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPIRYDATE"), fStrike = L.at("STRIKEPRICE"), fOption = L.at("OPTIONTYPE"),
              fClient = L.at("CLIENTCODE"), fSide = L.at("BUYSELLIND"), fQty = L.at("QTY"), fPrice = L.at("TRADEPRICE"),
              fTradeNo = L.at("TRADENO"), fTime = L.at("TEMP21"), fOrder = L.at("ORDERNO"), fOrderTime = L.at("ORDERDATE"),
              fUser = L.at("TEMP22"), fCtcl = L.at("CTCLID");
    const MemberLists lists = MemberLists::load(ctx.db, req.exchange, false);
    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    ctx.caption(QStringLiteral("Loading from File.."));
    FileWalk w;
    w.layout = &L;
    // The CTCL id is the last of the 36 columns and is read without a test of the field count, so
    // every record must be complete.
    w.fieldsNeeded = L.size();
    w.quotes = true;
    w.countRejects = true;
    w.mayHaveHeader = true;
    // The header is recognised by its caption in the trade number column. A file without that
    // caption is read from its first line.
    w.isHeader = [=](const Record &r) { return r.count() > fTradeNo && r.text(fTradeNo) == QLatin1String("UnqTradIdr"); };
    // The file names its day in the first trade's second field (empty: any day).
    w.firstRecordDate = [&, fNamedDate](const Record &r) { return r.text(fNamedDate).isEmpty() ? req.tradeDate : isoDate(r, fNamedDate); };
    w.recordDate = [=](const Record &r) { return isoDate(r, fDate); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.tradeDate = isoDate(r, fDate);
        l.instrumentType = nclInstrument(r.text(fType));
        if (l.instrumentType.isEmpty())
            r.fail(fType, QStringLiteral("\"%1\" is none of the instrument codes CDF, CDO, IRO and IRF").arg(r.text(fType)));
        l.symbol = r.text(fSymbol);
        l.expiry = isoDate(r, fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = optionTypeOf(r.text(fOption), true);
        l.price = r.requiredNumber(fPrice);
        const qint64 qty = r.requiredWhole(fQty);
        if (qty <= 0)
            r.fail(fQty, QStringLiteral("\"%1\" is no quantity above 0").arg(qty));
        // Exactly "S" is a sale, and any other value is taken as a buy.
        const bool sell = r.text(fSide) == QLatin1String("S");
        l.lots = sell ? -qty : qty;
        l.buySell = sell ? QStringLiteral("2") : QStringLiteral("1");
        l.tradeTime = r.from(fTime, 13);
        l.orderTime = r.from(fOrderTime, 13);
        l.userId = r.text(fUser);
        l.orderNo = r.longWhole(fOrder, 20).value_or(0);
        l.orgClientId = r.text(fClient);
        l.ctclId = r.text(fCtcl);
        l.tmid = r.text(fTmid);
        l.tradeStatus = QStringLiteral("11");
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        // The trades of the exchange chosen, under its own code.
        l.exchange = req.exchange;
        l.reverseCode = req.brokerCode;
        l.sourceLine = r.line();
        // The zeros are stripped for the comparison with the member lists only; the leg keeps the
        // CTCL id as the file writes it.
        if (!lists.passes(l.userId, l.orgClientId, withoutLeadingZeros(l.ctclId), true))
            return;
        out << std::move(l);
    };
    walkFile(ctx, file, w);
    if (ctx.settings.ReverseCodeFromBranchFile)
        reverseCodesFromBranchFile(ctx);
    finishReader(ctx, {.box = ClientCountBox::Clients, .caption = ReaderTail::Caption::BeforeAndAfter});
}

// Reads the ICCL file, which has buyer and seller in one record, with its own handler because each
// side also has a CTCL id and the trade status comes from the file. The steps after the walk
// depend on their order: member mapping, ignore list, reverse codes, contract check, finish.
void readIcclFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
    const FileLayout &L = icclTradeLayout();
    struct Side {
        int tm, user, order, client, ctcl, cp, sign;
    };
    const int fTradeNo = L.at("TRDNO"), fDate = L.at("TRADEDATE"), fStatus = L.at("TRDSTATUS"), fType = L.at("INSTTYPE"),
              fSymbol = L.at("SYMBOL"), fExpiry = L.at("EXPDATE"), fStrike = L.at("STKPRICE"), fOption = L.at("OPTTYPE"),
              fPrice = L.at("TRDPRICE"), fTime = L.at("TRDTIME"), fQty = L.at("TRDQTY"), fOrderTime = L.at("ORDTIME");
    const Side buy{L.at("B_TM"), L.at("TRDBUYER"), L.at("B_ORDID"), L.at("B_ACCOUNTNO"), L.at("TRD_B_BRANCH"), L.at("B_CUSTODIAN"), 1};
    const Side sell{L.at("S_TM"), L.at("TRDSELLER"), L.at("S_ORDID"), L.at("S_ACCOUNTNO"), L.at("TRD_S_BRANCH"), L.at("S_CUSTODIAN"), -1};
    const MemberLists lists = MemberLists::load(ctx.db, QStringLiteral("BSE"), false);
    ctx.caption(QStringLiteral("Loading from File.."));
    FileWalk w;
    w.layout = &L;
    // The seller's account is at position 39, so 40 of the 54 fields are needed. ORDTIME, at
    // position 50, may be absent and then leaves the order time empty.
    w.fieldsNeeded = L.at("S_ACCOUNTNO") + 1;
    w.quotes = true;
    w.countRejects = true;
    // The first line is the header, whatever it holds.
    w.mayHaveHeader = true;
    w.isHeader = [](const Record &) { return true; };
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        if (r.count() > L.size())
            r.fail(QStringLiteral("the line has %1 fields where the %2 layout has %3").arg(r.count()).arg(L.name()).arg(L.size()));
        Leg t;
        t.tradeNo = r.requiredTradeNumber(fTradeNo);
        t.tradeDate = r.date(fDate, 11);
        t.instrumentType = r.text(fType);
        t.symbol = r.text(fSymbol);
        t.expiry = r.date(fExpiry);
        t.strike = r.numberOr(fStrike, 0);
        t.optionType = optionTypeOf(r.text(fOption), false);
        t.price = r.requiredNumber(fPrice);
        const qint64 qty = r.requiredWhole(fQty);
        if (qty <= 0)
            r.fail(fQty, QStringLiteral("\"%1\" is no quantity above 0").arg(qty));
        t.tradeTime = r.from(fTime, 13);
        t.orderTime = r.count() > fOrderTime ? r.from(fOrderTime, 13) : QString();
        t.tradeStatus = statusAsNumber(r.text(fStatus), QStringLiteral("11"));
        t.securityName = ctx.contractName(t.instrumentType, t.symbol, t.expiry);
        t.exchange = QStringLiteral("BSE");
        t.sourceLine = r.line();
        for (const Side &s : {buy, sell}) {
            Leg l = t;
            l.tmid = r.text(s.tm);
            l.userId = r.text(s.user);
            // Both the member and the user id must be present for a side to count. The test uses
            // the user id as read, before its leading zeros are removed.
            if (l.tmid.isEmpty() || l.userId.isEmpty())
                continue;
            l.lots = qty * s.sign;
            l.buySell = s.sign > 0 ? QStringLiteral("1") : QStringLiteral("2");
            l.orderNo = r.longWhole(s.order, 20).value_or(0);
            l.orgClientId = r.upper(s.client);
            // The user and CTCL ids are numbers in this file: "0123" is 123.
            l.userId = withoutLeadingZeros(l.userId);
            l.ctclId = withoutLeadingZeros(r.text(s.ctcl));
            l.cpCode = r.text(s.cp);
            // The lists are asked with the stripped ids, the same form in which the leg is stored.
            if (!lists.passes(l.userId, l.orgClientId, l.ctclId, true))
                continue;
            out << l;
        }
    };
    walkFile(ctx, file, w);

    // The member's own row maps all its trades before a row of a client's UCC.
    legResolver(ctx).tradingMembers(QStringLiteral("BSE"), clients::LegResolver::MemberRows::MemberWideFirst);
    twosidedreader_detail::applyIgnoreList(ctx);
    if (ctx.settings.ReverseCodeFromBranchFile)
        reverseCodesFromBranchFile(ctx);
    const QStringList missing = missingContracts(ctx, QStringLiteral("BSE"));
    if (!missing.isEmpty())
        refuseMissingContracts(missing);
    finishReader(ctx, {.bse = req.exchange == QLatin1String("BSE"), .box = ClientCountBox::Clients});
}

// Reads a TR01 layout with the row-by-row rules: currency instruments only, and a user id required
// on each side. It ends in mapTerminalUsersAndTransfer instead of finishReader, so the client
// codes are mapped after the contract check.
void readClearingFileRowByRow(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    const CompanySettings &s = ctx.settings;
    const RequiredFile file = requireFile(ctx, QStringLiteral("Missing or Invalid Trade File!"), QStringLiteral("Validate"));
    const MemberLists lists = MemberLists::load(ctx.db, req.exchange, false);
    ctx.contractValues = true;
    ctx.caption(QStringLiteral("Importing From File"));
    walkFile(ctx, file, clearingWalk(ctx, {req.exchange, QStringLiteral("TR01"), true, ClearingFormat::Tr01}, lists));

    const QStringList missing = missingContracts(ctx, req.exchange);
    if (!missing.isEmpty())
        refuseMissingContracts(missing);

    mapTerminalUsersAndTransfer(ctx, s.ProAccountAliasTmId, s.ProAccountAliasClient, ClientCountBox::Imported);
}

// The closing steps for readers that do not go through finishReader: map the clients, transfer the
// legs if the exchange asks for it, then deal with brokerage. It expects the legs to be stored and
// their contracts checked. The alias pair comes from the caller because the readers take it from
// different company settings.
void mapTerminalUsersAndTransfer(ImportContext &ctx, const QString &ownAliasTmid, const QString &ownAliasClient, ClientCountBox box)
{
    const ImportRequest &req = ctx.req;
    const CompanySettings &s = ctx.settings;
    // The reader's own mapping: the terminal master, the client master (code
    // or short code), then the firm's own account.
    clients::LegSlice slice{ctx.sliceExchange, ctx.sliceDate, req.tradeDate, req.exchange, req.memberId, req.proCode};
    slice.ownAliasTmid = ownAliasTmid;
    slice.ownAliasClient = ownAliasClient;
    // Limits the mapping to the same waiting legs that blankClientCodes tests later, so both steps
    // look at one set of legs.
    slice.markedAfter = ctx.markedAfter();
    clients::LegResolver resolver(ctx.db, slice, [&ctx](const QString &c) { ctx.caption(c); });
    clients::TerminalRules rules;
    rules.shortNameBasis = req.shortNameBasis;
    resolver.terminalClients(rules);
    ctx.caption(QStringLiteral("Updating Multiplier"));

    ValidationResult v;
    // COALESCE keeps two cases apart. An exchange whose TRFMAIN is empty returns "-" and simply
    // does not transfer, while a null result means that there is no row for the exchange, which is
    // refused.
    const QVariant trfmain = ctx.db.scalar(QStringLiteral("SELECT COALESCE(TRFMAIN, '-') FROM {CUPARA} WHERE EXCHANGE = ?"),
                                           {req.exchange});
    if (trfmain.isNull())
        throw ImportRefusal(QStringLiteral("The exchange %1 has no parameters").arg(req.exchange));
    if (trfmain.toString() == QLatin1String("Y")) {
        ctx.caption(QStringLiteral("Transferring to Main"));
        // The legs are kept, waiting: the operator may commit them and
        // mend the codes in the trade editing screens.
        if (blankClientCodes(ctx)) {
            // Returning here also skips the brokerage step below. The import ends without an
            // exception, and the note tells the operator why nothing was transferred.
            ctx.out.notes << QStringLiteral("Blank Client Code Exist! Transfer is Cancelled");
            return;
        }
        // The result is kept in v because importBrokerage receives it along with the flag saying
        // that a transfer took place. Without a transfer it gets the default values.
        v.transfer = TransferImportedTrades(ctx.db, transferArgs(ctx), s);
        v.transferred = true;
        ctx.out.booked += v.transfer.booked();
        ctx.out.notes += v.transfer.notes;
        ctx.out.transferred = true;
    } else {
        ctx.out.notes << QStringLiteral("The trades wait in the day's legs for transfer (\"Direct Transfer to MAIN\" is off).");
    }
    importBrokerage(ctx, v, box);
}

} // namespace kovra::tradeimport
