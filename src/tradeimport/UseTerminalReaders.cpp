/*
 * Reads the trade files of the USE terminals, one leg at most for each line: the single terminal's
 * file, and the OmniSys, manual and NOW texts, which share one reader. Both readers take the same
 * path: check the file name, look up the layout's field positions, load the lists that filter
 * users and clients, and walk the file with a callback that fills a leg. A leg is handed over only
 * after its required fields were read and the lists let it pass. When the walk is done,
 * validateAndPrice finishes the import for both.
 */
#include "tradeimport/ReaderSteps.h"
#include "tradeimport/TerminalLists.h"
#include "tradeimport/Validation.h"

#include <QFileInfo>

namespace kovra::tradeimport {

namespace useterminal_detail {

FieldSpec useText(const char *name, int width, bool trim = true)
{
    return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Text, width, 0, trim};
}
// Precision counts all digits and scale those behind the decimal point: 14 and 4 leave ten digits
// before it.
FieldSpec useNumber(const char *name, int precision, int scale, bool trim = true)
{
    return FieldSpec{QString::fromLatin1(name), FieldSpec::Kind::Number, precision, scale, trim};
}
// Passed as the trim argument, it turns trimming off for a column. The text reader therefore trims
// the contract code and the side itself where it takes them from the raw field.
constexpr bool kUseAsRead = false;

// A layout of `count` fields, the named ones set.
QList<FieldSpec> useFields(int count, std::initializer_list<std::pair<int, FieldSpec>> named)
{
    // Every column first gets a placeholder, FIELD0, FIELD1 and so on, so that the named ones land
    // on their zero-based position in the file. An index in the named list must be below count,
    // since f[i] does not grow the list.
    QList<FieldSpec> f;
    for (int i = 0; i < count; ++i)
        f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
    for (const auto &[i, spec] : named)
        f[i] = spec;
    return f;
}

// The USE single terminal's trade file, in the bulk load's 24 columns.
const FileLayout &useSingleTerminalLayout()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const FileLayout l(QStringLiteral("USE single-terminal trade file"), [] {
        QList<FieldSpec> f = {useText("TRD_NO", 22), useText("TRD_STATUS", 5), useText("SYMBOL", 12), useText("INSTRUMENT_TYPE", 10),
                              useText("EXP_DATE", 20), useNumber("TEMP1", 10, 4), useText("TEMP2", 10)};
        // The order of appending is the column position. Seven columns stand before this loop and
        // it adds five, TEMP3 to TEMP7, so BS_IND is column 12 and TRD_DATE column 19, counted
        // from zero. Leaving one out would shift all that follow.
        for (int i = 3; i <= 7; ++i)
            f << FieldSpec{QStringLiteral("TEMP%1").arg(i), FieldSpec::Kind::Text, 10, 0, true};
        f << useText("BS_IND", 2) << useNumber("QTY", 14, 0, kUseAsRead) << useNumber("RATE", 14, 4, kUseAsRead) << useText("CL_PRO_IND", 20)
          << useText("USERID", 20) << useText("MEM_ID", 20) << useText("TEMP8", 10) << useText("TRD_DATE", 20) << useText("ORDER_TIME", 20)
          << useText("ORD_NO", 21) << useText("TEMP9", 10) << useText("TEMP10", 20);
        return f;
    }());
    return l;
}

const FileLayout &omniSysLayout()
{
    // This layout has no status and no symbol column: the reader sets a fixed status and takes the
    // symbol from CONTRACT.
    static const FileLayout l(QStringLiteral("OmniSys trade file"),
                              useFields(27, {{0, useNumber("TRADENO", 22, 0)}, {3, useText("CONTRACT", 10, kUseAsRead)},
                                          {4, useText("EXPIRYDATE", 11)}, {5, useText("OPTIONTYPE", 2)},
                                          {6, useNumber("STRIKEPRICE", 14, 4)}, {12, useText("TMID", 15)}, {13, useText("USERID", 12)},
                                          {14, useText("ORGCLIENTID", 15)}, {16, useText("BUYSELLIND", 1, kUseAsRead)},
                                          {17, useNumber("QTY", 12, 0)}, {18, useNumber("TRADEPRICE", 14, 4)},
                                          {24, useText("TRADEDATE", 25)}, {25, useText("ORDERDATE", 25)},
                                          {26, useText("ORDERNO", 25)}}));
    return l;
}

const FileLayout &manualLayout()
{
    // Has no order date column, so the reader uses the trade time as the order time. Its dates are
    // written month first.
    static const FileLayout l(QStringLiteral("USE manual trade file"),
                              useFields(29, {{2, useText("USERID", 12)}, {4, useText("ORDERNO", 25)}, {5, useNumber("TRADENO", 22, 0)},
                                          {7, useText("CONTRACT", 10, kUseAsRead)}, {8, useText("EXPIRYDATE", 25)},
                                          {9, useNumber("STRIKEPRICE", 14, 4)}, {11, useText("OPTIONTYPE", 2)},
                                          {14, useText("BUYSELLIND", 1, kUseAsRead)}, {16, useNumber("TRADEPRICE", 14, 4)},
                                          {17, useNumber("QTY", 12, 0)}, {23, useText("TRADEDATE", 25)},
                                          {27, useText("ORGCLIENTID", 15)}, {28, useText("TMID", 15)}}));
    return l;
}

const FileLayout &nowLayout()
{
    // Symbol, instrument and status have columns of their own here, so no contract code is taken
    // apart. User and client are wide because they can carry a suffix behind a hyphen, which the
    // reader cuts off.
    static const FileLayout l(QStringLiteral("NOW trade file"),
                              useFields(24, {{0, useNumber("TRADENO", 22, 0)}, {1, useText("TRADESTATUS", 10, kUseAsRead)},
                                          {2, useText("SYMBOL", 15)}, {3, useText("INSTRUMENT", 10, kUseAsRead)},
                                          {4, useText("EXPIRYDATE", 11)}, {5, useNumber("STRIKEPRICE", 14, 4)},
                                          {6, useText("OPTIONTYPE", 2)}, {10, useText("USERID", 40)},
                                          {12, useText("BUYSELLIND", 1, kUseAsRead)}, {13, useNumber("QTY", 12, 0)},
                                          {14, useNumber("TRADEPRICE", 14, 4)}, {16, useText("ORGCLIENTID", 40)},
                                          {17, useText("TMID", 40)}, {19, useText("TRADEDATE", 25)}, {21, useText("ORDERNO", 25)},
                                          {23, useText("ORDERDATE", 25)}}));
    return l;
}

// A date "MM/DD/YYYY" in the field's first ten characters.
QDate monthFirstDate(const Record &r, int field)
{
    // "03/04/2024" is 4 March. "13/04/2024" has no valid month and fails the record rather than
    // being read day first.
    const QDate d = QDate::fromString(r.part(field, 1, 10), QStringLiteral("MM/dd/yyyy"));
    if (!d.isValid())
        r.fail(field, QStringLiteral("\"%1\" is not a date MM/DD/YYYY").arg(r.part(field, 1, 10)));
    return d;
}

// The part of a code before its first "-" (the whole code when it has none).
QString beforeHyphen(const QString &code)
{
    const qsizetype dash = code.indexOf(QLatin1Char('-'));
    return dash < 0 ? code : code.left(dash);
}

// A terminal contract code: the symbol in its first three characters and
// "FUT" or "OPT" in the next three. The instrument is the currency future
// or option ("FUTCUR", "OPTCUR"); empty for any other code.
QString instrumentOfCode(const Record &r, int field)
{
    // "USDFUT" gives "FUTCUR". The length test must come first, because sliced(3, 3) requires at
    // least six bytes. The comparison is case-sensitive, so "usdfut" gives an empty result.
    const QByteArrayView code = r.raw(field);
    if (code.size() < 6)
        return QString();
    const QByteArrayView kind = code.sliced(3, 3);
    return kind == "FUT" || kind == "OPT" ? QString::fromLatin1(kind) + QStringLiteral("CUR") : QString();
}

RequiredFile requireUseFileName(ImportContext &ctx, bool mustExist)
{
    // A blank name is refused before the file is looked for. The flag mustExist changes only the
    // wording of this refusal; the file is required either way.
    if (ctx.req.fileName.trimmed().isEmpty())
        throw ImportRefusal(mustExist ? QStringLiteral("Trade File is Missing or Invalid") : QStringLiteral("Specify the file to import."),
                            QStringLiteral("Information"));
    return requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
}

// The USE readers hand contracts, units, clients and the transfer to the
// import's validation, then price what waits.
void validateAndPrice(ImportContext &ctx)
{
    finishReader(ctx, {.box = ClientCountBox::Clients});
}

} // namespace useterminal_detail
using namespace useterminal_detail;

void readUseSingleTerminalFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    const RequiredFile file = requireUseFileName(ctx, true);
    const FileLayout &L = useSingleTerminalLayout();
    const int fTradeNo = L.at("TRD_NO"), fStatus = L.at("TRD_STATUS"), fSymbol = L.at("SYMBOL"),
              fType = L.at("INSTRUMENT_TYPE"), fExpiry = L.at("EXP_DATE"), fStrike = L.at("TEMP1"), fOption = L.at("TEMP2"),
              fSide = L.at("BS_IND"), fQty = L.at("QTY"), fPrice = L.at("RATE"), fProInd = L.at("CL_PRO_IND"),
              fUser = L.at("USERID"), fMember = L.at("MEM_ID"), fDate = L.at("TRD_DATE"), fOrderTime = L.at("ORDER_TIME"),
              fOrder = L.at("ORD_NO");
    // List A holds user ids without their leading zeros; list V client ids as stored.
    const MemberLists lists = MemberLists::load(ctx.db, QStringLiteral("USE"), false);

    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    ctx.caption(QStringLiteral("Loading from File.."));
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = fDate + 1;
    w.quotes = true;
    w.countRejects = true;
    w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        // Read here but judged only near the end, after the required fields. A line without a
        // trade number is thus skipped only if its side, quantity, price and order number can be
        // read.
        const auto tradeNo = r.tradeNumber(fTradeNo);
        const auto sideCode = r.whole(fSide);
        if (!sideCode)
            r.fail(fSide, QStringLiteral("is empty"));
        // Code 1 buys and any other number sells: a quantity of 5 with code 2 becomes -5 lots,
        // while buySell keeps the code as the file has it.
        const int side = *sideCode == 1 ? 1 : -1;
        l.lots = r.requiredWhole(fQty) * side;
        l.buySell = r.text(fSide);
        l.price = r.requiredNumber(fPrice);
        l.tradeStatus = r.text(fStatus);
        l.symbol = r.text(fSymbol);
        l.instrumentType = r.text(fType);
        l.expiry = r.date(fExpiry);
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = optionTypeOf(r.text(fOption), false);
        const QString user = r.text(fUser).toUpper();
        // For "AB12-C7" the leg's user id is "AB12". A hyphen in first place does not split, so
        // the id never becomes empty through the cut.
        const qsizetype dash = user.indexOf(QLatin1Char('-'));
        l.userId = dash > 0 ? user.left(dash) : user;
        // Code 2 puts the trade under the member's own id. Otherwise the client is the user id's
        // part before the hyphen, and without a hyphen the leg goes on with an empty client code.
        const bool pro = r.whole(fProInd).value_or(0) == 2;
        l.tmid = r.text(fMember);
        l.orgClientId = (pro ? l.tmid : (dash > 0 ? user.left(dash) : QString())).remove(QLatin1Char(' ')).toUpper();
        l.tradeDate = r.date(fDate, 11);
        l.tradeTime = r.from(fDate, 13);
        l.orderTime = r.from(fOrderTime, 13);
        // Up to 21 digits do not fit a 64-bit integer, hence the wider type. A negative number
        // loses its sign: -123 is stored as 123.
        const LongWhole order = r.requiredLongWhole(fOrder, 21);
        l.orderNo = order < 0 ? -order : order;
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.exchange = QStringLiteral("USE");
        l.sourceLine = r.line();
        // A line without a trade number is no trade; "Ignore Spread" keeps
        // the plain currency pairs (three-letter symbols).
        if (!tradeNo || (req.ignoreSpread && l.symbol.size() != 3))
            return;
        l.tradeNo = *tradeNo;
        // The list is asked about the whole user id, suffix included, not the shortened one in the
        // leg.
        if (!lists.passes(user, l.orgClientId, QString(), false))
            return;
        out << std::move(l);
    };
    walkFile(ctx, file, w);
    validateAndPrice(ctx);
}

void readUseTerminalText(ImportContext &ctx, UseTextLayout layout)
{
    // The three layouts share this reader; NOW differs most, with its own columns for the
    // instrument and its own rules for skipping a line and for the client tested.
    const bool now = layout == UseTextLayout::Now;
    const RequiredFile file = requireUseFileName(ctx, !now);
    const FileLayout &L = layout == UseTextLayout::OmniSys ? omniSysLayout() : layout == UseTextLayout::Manual ? manualLayout() : nowLayout();
    const int fTradeNo = L.at("TRADENO"), fExpiry = L.at("EXPIRYDATE"), fOption = L.at("OPTIONTYPE"),
              fStrike = L.at("STRIKEPRICE"), fTmid = L.at("TMID"), fUser = L.at("USERID"), fClient = L.at("ORGCLIENTID"),
              fSide = L.at("BUYSELLIND"), fQty = L.at("QTY"), fPrice = L.at("TRADEPRICE"), fDate = L.at("TRADEDATE"),
              fOrder = L.at("ORDERNO");
    const TerminalLists lists = TerminalLists::load(ctx.db, QStringLiteral("USE"));

    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    if (!now)
        ctx.caption(QStringLiteral("Loading from File.."));
    FileWalk w;
    w.layout = &L;
    // All columns of the layout must be there, so the reads below need no test of the record's
    // length.
    w.fieldsNeeded = L.size();
    if (layout == UseTextLayout::Manual) {
        w.mayHaveHeader = true;
        w.isHeader = [](const Record &) { return true; }; // the first line is always the heading
        w.recordDate = [=](const Record &r) { return monthFirstDate(r, fDate); };
    } else {
        w.recordDate = [=](const Record &r) { return r.date(fDate, 11); };
    }
    // Counts every record handed to the callback, before anything is skipped or filtered. A file
    // whose lines are all left out is therefore not reported as empty.
    qint64 trades = 0;
    w.legs = [&](const Record &r, QList<Leg> &out) {
        ++trades;
        Leg l;
        if (now) {
            const QString instrument = r.text(L.at("INSTRUMENT"));
            // "CF" is the future; every other instrument text is taken as an option.
            l.instrumentType = instrument == QLatin1String("CF") ? QStringLiteral("FUTCUR") : QStringLiteral("OPTCUR");
            l.symbol = r.text(L.at("SYMBOL"));
            l.tradeStatus = r.text(L.at("TRADESTATUS"));
            const QString option = r.text(fOption);
            // "FX" is the option type that marks a future in the leg. Each layout says it
            // differently: blank or "XX" in NOW, blank in OmniSys, "CF" in the manual file.
            l.optionType = option.isEmpty() || option == QLatin1String("XX") ? QStringLiteral("FX") : option;
        } else {
            const int fCode = L.at("CONTRACT");
            l.instrumentType = instrumentOfCode(r, fCode);
            // Only the currency futures and options of the file are read.
            if (l.instrumentType.isEmpty())
                return;
            // The first three characters of the code: "USDFUT" gives "USD".
            l.symbol = QString::fromLatin1(trimmed(r.raw(fCode))).left(3);
            l.tradeStatus = QStringLiteral("11");
            const QString option = r.text(fOption);
            if (layout == UseTextLayout::OmniSys)
                l.optionType = option.isEmpty() ? QStringLiteral("FX") : option;
            else
                l.optionType = option == QLatin1String("CF") ? QStringLiteral("FX") : option;
        }
        l.brokFlag = QStringLiteral("NN");
        // The side's sign goes into the lots, while buySell keeps the file's own mark. That column
        // is not trimmed by the layout, so its blanks are removed here.
        l.lots = r.requiredWhole(fQty) * rowByRowSide(r, fSide);
        l.buySell = QString::fromLatin1(trimmed(r.raw(fSide)));
        l.price = r.requiredNumber(fPrice);
        l.strike = r.numberOr(fStrike, 0);
        l.expiry = layout == UseTextLayout::Manual ? monthFirstDate(r, fExpiry) : r.date(fExpiry);
        l.userId = r.text(fUser);
        l.orgClientId = r.text(fClient);
        l.tmid = r.text(fTmid);
        if (layout == UseTextLayout::Manual) {
            l.orgClientId = l.orgClientId.toUpper();
            l.tradeDate = monthFirstDate(r, fDate);
            l.tradeTime = r.part(fDate, 11, 8).trimmed();
            l.orderTime = l.tradeTime;
        } else {
            l.tradeDate = r.date(fDate, 11);
            l.tradeTime = r.from(fDate, 13);
            l.orderTime = r.from(L.at("ORDERDATE"), 13);
        }
        if (now) {
            // Tested before the cut at the hyphen, so the message concerns what the file holds.
            // Afterwards "C001-A" becomes "C001", and the member id is limited to five characters.
            if (l.userId.isEmpty())
                r.fail(fUser, QStringLiteral("is empty"));
            if (l.orgClientId.isEmpty())
                r.fail(fClient, QStringLiteral("is empty"));
            l.userId = beforeHyphen(l.userId).trimmed();
            l.orgClientId = beforeHyphen(l.orgClientId).trimmed();
            l.tmid = l.tmid.left(5);
        }
        l.exchange = QStringLiteral("USE");
        l.sourceLine = r.line();
        const auto tradeNo = r.tradeNumber(fTradeNo);
        // A trade needs its trade number (NOW) or its terminal user id.
        if (now ? !tradeNo : l.userId.isEmpty())
            return;
        // Only OmniSys and manual lines can get here without a trade number, as NOW lines were
        // skipped above. With a user id present, the gap is an error and not a line to pass over.
        if (!tradeNo)
            r.fail(fTradeNo, QStringLiteral("is empty"));
        l.tradeNo = *tradeNo;
        // Read only after the skips, so a line that is passed over may lack its order number.
        l.orderNo = r.requiredLongWhole(fOrder, 21);
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        // NOW is filtered by user and client; the other two pass the user id in both places, so
        // their client code plays no part in the filter.
        if (!lists.passes(l.userId, now ? l.orgClientId : l.userId))
            return;
        out << std::move(l);
    };
    // Fills the count through the callback's reference, so the test for an empty file has to
    // follow it, and validation runs only once that test has passed.
    walkFile(ctx, file, w);
    // A heading without trades is no day's file.
    if (trades == 0)
        throw ImportRefusal(QStringLiteral("The trade file %1 is empty").arg(QFileInfo(ctx.req.fileName).fileName()),
                            QStringLiteral("Information"));
    validateAndPrice(ctx);
}

} // namespace kovra::tradeimport
