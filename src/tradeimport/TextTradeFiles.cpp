#include "tradeimport/TextTradeFiles.h"

#include "db/NamedSql.h"
#include "tradeimport/ReaderSteps.h"
#include "tradeimport/Validation.h"

#include <QFileInfo>
#include <QHash>

#include <limits>

namespace kovra::tradeimport {

namespace texttradefiles_detail {

bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

// Where a text trade file keeps its fields (positions from 1, 0: none) and
// the few choices in which the files differ.
struct TextLayout {
    const char *name;
    int tradeNo, status, type, symbol, expiry, strike, option;
    int required; // a line whose field is empty here is no trade of a terminal
    int user;
    bool userBeforeDash; // the user id is the text before the first "-", in upper case
    int side, qty, price;
    int client;
    bool clientBeforeDash; // the client code is the text before the first "-"
    int tmid;              // the member id: the first 5 characters
    int listedClient;      // the value the 'V' list is tested with
    int date;              // the trade date: its first 11 characters
    int time;              // the trade time: from the 13th character
    int order, orderTime;
    int ctcl;
    bool listsOfImportExchange; // false: the lists of NSE, whatever the exchange
    bool usersWithoutZeros;     // 'A' codes compared without their leading zeros
    bool captionBeforeContracts; // "Opening New Contracts" shown before the new contracts
    ClientCountBox box;
};

const TextLayout &layoutOf(TextTradeFile file)
{
    using B = ClientCountBox;
    // no: trade number, st: status, ty: instrument type, sy: symbol, ex: expiry, sk: strike, op: option
    // type, req: the field that must not be empty, usr: user id, udash: the user id cut before a dash,
    // sd: side, pr: price, cl: client code, cdash: the client code cut before a dash, tm: member id,
    // lcl: the 'V' list's value, dt: trade date, ti: trade time, or: order number, ot: order time,
    // ct: CTCL id, own: the lists of the import's exchange, zeros: 'A' codes without leading zeros,
    // first: the new contracts' caption first.
    //                                                       no  st  ty  sy  ex  sk  op  req  usr  udash  sd  qty  pr  cl  cdash  tm  lcl  dt  ti  or  ot  ct    own  zeros  first          box
    static const TextLayout tradeTxt{"Trade.txt",             1,  2,  3,  4,  5,  6,  7,  12,  12, false, 14,  15, 16, 18, false, 19,  18, 23, 23, 24, 26,  0, false, false, false,   B::Priced};
    static const TextLayout now{"NOW file",                   1,  2,  4,  3,  5,  6,  7,   1,  11, false, 13,  14, 15, 17,  true, 18,  17, 20, 20, 22, 24,  0, false, false, false,   B::Priced};
    static const TextLayout notis{"NOTIS file",               1,  2,  3,  4,  5,  6,  7,   1,  12, false, 14,  15, 16, 18, false, 19,  18, 22, 22, 24, 26, 27, false, false, false,   B::Priced};
    static const TextLayout fastTrade{"Fast Trade file",      1,  2,  4,  3,  5,  6,  7,  11,  17,  true, 13,  14, 15, 18, false, 18,  18, 24, 21, 22, 24,  0,  true,  true,  true, B::Imported};
    static const TextLayout greek{"Greek file",               1,  2,  3,  4,  5,  6,  7,   1,  11,  true, 13,  14, 15, 17, false, 18,  11, 21, 21, 23, 22,  0,  true,  true,  true, B::Imported};
    static const TextLayout backOffice{"back-office export",  1,  2,  3,  4,  5,  6,  7,  13,  13, false, 15,  16, 17, 19, false, 20,  19, 23, 23, 25, 27, 28,  true,  true,  true, B::Imported};
    switch (file) {
    case TextTradeFile::TradeTxt: return tradeTxt;
    case TextTradeFile::Now: return now;
    case TextTradeFile::Notis: return notis;
    case TextTradeFile::FastTrade: return fastTrade;
    case TextTradeFile::Greek: return greek;
    case TextTradeFile::BackOffice: return backOffice;
    }
    return tradeTxt;
}

// The fields of a layout by name, for the messages that name a field.
FileLayout fileLayout(const TextLayout &t)
{
    int last = 0;
    for (int p : {t.tradeNo, t.status, t.type, t.symbol, t.expiry, t.strike, t.option, t.required, t.user, t.side, t.qty,
                  t.price, t.client, t.tmid, t.listedClient, t.date, t.time, t.order, t.orderTime, t.ctcl})
        last = std::max(last, p);
    QList<FieldSpec> f;
    for (int i = 1; i <= last; ++i)
        f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
    auto name = [&](int p, const char *n) {
        if (p > 0)
            f[p - 1].name = QString::fromLatin1(n);
    };
    name(t.tradeNo, "TRADENO");
    name(t.type, "INSTRUMENT_TYPE");
    name(t.symbol, "SYMBOL");
    name(t.expiry, "EXPIRYDATE");
    name(t.strike, "STRIKEPRICE");
    name(t.option, "OPTIONTYPE");
    name(t.user, "USERID");
    name(t.side, "BUYSELLIND");
    name(t.qty, "QTY");
    name(t.price, "TRADEPRICE");
    name(t.client, "CLIENTCODE");
    name(t.date, "TRADEDATE");
    name(t.order, "ORDERNO");
    name(t.orderTime, "ORDERTIME");
    name(t.ctcl, "CTCLID");
    // Only an indicator of exactly "1" buys: it is read as written.
    f[t.side - 1].trim = false;
    return FileLayout(QString::fromLatin1(t.name), f);
}

QString beforeDash(const QString &text)
{
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? text : text.left(dash);
}

} // namespace texttradefiles_detail
using namespace texttradefiles_detail;

std::optional<qint64> lotsOfText(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        negative = t[i++] == '-';
    qsizetype end = i;
    while (end < t.size() && asciiDigit(t[end]))
        ++end;
    const qsizetype wholeEnd = end;
    if (end < t.size() && t[end] == '.') {
        ++end;
        while (end < t.size() && asciiDigit(t[end]))
            ++end;
    }
    // A number needs a digit: "-", "." and "abc" begin with none.
    if (wholeEnd == i && (end <= wholeEnd + 1))
        return std::nullopt;
    const auto value = Decimal::parse(QString::fromLatin1(t.sliced(i, end - i)));
    if (!value)
        return std::nullopt;
    const Decimal rounded = value->roundHalfEven(0);
    if (rounded.wholeDigits() > 10)
        return std::nullopt;
    const qint64 lots = rounded.toLongLong() * (negative ? -1 : 1);
    if (lots > std::numeric_limits<qint32>::max() || lots < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return lots;
}

std::optional<QDate> dateFrom1980Seconds(QByteArrayView text)
{
    const auto seconds = parseWhole(text);
    if (!seconds || *seconds < 0)
        return std::nullopt;
    const QDate d = QDate(1980, 1, 1).addDays(*seconds / 86400);
    if (!d.isValid() || d.year() > 9999)
        return std::nullopt;
    return d;
}

std::optional<QDate> monthFirstDate(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    if (t.size() != 10 || t[2] != '-' || t[5] != '-')
        return std::nullopt;
    const auto month = parseWhole(t.sliced(0, 2)), day = parseWhole(t.sliced(3, 2)), year = parseWhole(t.sliced(6, 4));
    if (!month || !day || !year || *month < 0 || *day < 0 || *year < 0)
        return std::nullopt;
    const QDate d{int(*year), int(*month), int(*day)};
    if (!d.isValid())
        return std::nullopt;
    return d;
}

TerminalFilter TerminalFilter::load(db::Database &db, const QString &exchange, bool usersWithoutZeros)
{
    TerminalFilter f;
    auto q = db.query(QStringLiteral("SELECT RECORDTYPE, BRANCHCODE FROM {CUBRANCHFILE} WHERE EXCHANGE = ? "
                                     "AND RECORDTYPE IN ('A', 'V')"),
                      {exchange});
    while (q.next()) {
        const QString code = q.text(1);
        if (q.text(0) == QLatin1String("A")) {
            f.hasUsers = true;
            f.users.insert(usersWithoutZeros ? withoutLeadingZeros(code.trimmed()) : code.trimmed());
        } else {
            f.hasClients = true;
            f.clients.insert(code);
        }
    }
    return f;
}

bool TerminalFilter::passes(const QString &user, const QString &client) const
{
    return (!hasUsers || users.contains(user)) && (!hasClients || clients.contains(client));
}

namespace texttradefiles_detail {

// The reverse code of the slice's waiting legs from the reverse-code master:
// the row of the leg's file client code on the leg's exchange.
void reverseCodesFromReverseTable(ImportContext &ctx)
{
    db::NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange).set(QStringLiteral("sd"), ctx.sliceDate).set(QStringLiteral("markedafter"), ctx.markedAfter());
    const QString waiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg;
    db::requireSingle(ctx.db, v,
                      QStringLiteral("SELECT R.CODE FROM {CUREVERSE_CODE} R WHERE R.CODE IN (SELECT W.ORGCLIENTID FROM {IMPORTLEGS} W "
                                     "WHERE ") + waiting + QStringLiteral(") GROUP BY R.CODE, R.EXCHANGE HAVING COUNT(*) > 1"),
                      QStringLiteral("one client code of two reverse codes"));
    v.exec(ctx.db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET REVERSECODE = (SELECT R.REVERSE FROM {CUREVERSE_CODE} R "
                                  "WHERE R.CODE = W.ORGCLIENTID AND R.EXCHANGE = W.EXCHANGE) WHERE ") + waiting);
}

} // namespace texttradefiles_detail

void readTextTradeFile(ImportContext &ctx, TextTradeFile file)
{
    const ImportRequest &req = ctx.req;
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile tradeFile = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    const TextLayout &t = layoutOf(file);
    const FileLayout layout = fileLayout(t);
    auto at = [](int position) { return position - 1; };
    // The NOTIS file read with "QUB" ticked writes its dates as 15-12-2026.
    const bool dashedDate = file == TextTradeFile::Notis && req.qub;
    const TerminalFilter filter = TerminalFilter::load(ctx.db, t.listsOfImportExchange ? req.exchange : QStringLiteral("NSE"),
                                                       t.usersWithoutZeros);
    const bool bse = file == TextTradeFile::BackOffice && req.exchange != QLatin1String("NSE");

    ctx.contractValues = true; // the validation follows
    ctx.clientCodes = !bse;
    FileWalk w;
    w.layout = &layout;
    w.fieldsNeeded = layout.size();
    w.recordDate = [&](const Record &r) { return r.date(at(t.date), dashedDate ? 10 : 11); };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        if (r.text(at(t.required)).isEmpty())
            return;
        Leg l;
        l.userId = r.text(at(t.user));
        if (t.userBeforeDash)
            l.userId = beforeDash(l.userId).toUpper();
        l.orgClientId = r.text(at(t.client));
        if (t.clientBeforeDash)
            l.orgClientId = beforeDash(l.orgClientId);
        const QString listed = t.listedClient == t.client ? l.orgClientId : r.text(at(t.listedClient));
        if (!filter.passes(l.userId, listed))
            return;
        l.tradeNo = r.requiredTradeNumber(at(t.tradeNo));
        l.tradeStatus = r.text(at(t.status));
        // As the contract master writes it: the back office writes it in lower case.
        l.instrumentType = r.text(at(t.type)).toUpper();
        l.symbol = r.text(at(t.symbol));
        l.expiry = r.date(at(t.expiry));
        l.strike = r.numberOr(at(t.strike), 0);
        l.optionType = optionTypeOf(r.text(at(t.option)), true);
        const auto lots = lotsOfText(r.raw(at(t.qty)));
        if (!lots)
            r.fail(at(t.qty), QStringLiteral("\"%1\" is no number of lots").arg(shownValue(r.raw(at(t.qty)))));
        // Only "1" buys; the indicator is kept as the sign says.
        const bool buy = r.raw(at(t.side)) == "1";
        l.lots = buy ? *lots : -*lots;
        l.buySell = buy ? QStringLiteral("1") : QStringLiteral("2");
        l.price = r.requiredNumber(at(t.price));
        l.tmid = r.text(at(t.tmid)).left(5);
        l.tradeDate = r.date(at(t.date), dashedDate ? 10 : 11);
        l.tradeTime = r.from(at(t.time), 13);
        l.orderNo = r.requiredLongWhole(at(t.order), 21);
        l.orderTime = r.from(at(t.orderTime), 13);
        if (t.ctcl > 0)
            l.ctclId = r.text(at(t.ctcl));
        // One builder for every contract name: upper case, no blanks, the
        // date as 27DEC2026 whatever form the file gives it.
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.brokFlag = QStringLiteral("NN");
        l.exchange = req.exchange;
        l.sourceLine = r.line();
        out << std::move(l);
    };
    walkFile(ctx, tradeFile, w);

    if (file == TextTradeFile::TradeTxt && ctx.settings.ReverseCodeFromBranchFile)
        reverseCodesFromBranchFile(ctx);
    if (file == TextTradeFile::Notis && ctx.settings.ReverseCodeFromReverseTable)
        reverseCodesFromReverseTable(ctx);
    finishReader(ctx, {.bse = bse, .box = t.box, .caption = t.captionBeforeContracts ? ReaderTail::Caption::Before : ReaderTail::Caption::After});
}

void readFillReport(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile tradeFile = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    static const FileLayout L(QStringLiteral("fill report"), [] {
        QList<FieldSpec> f;
        for (const char *n : {"QTTRADEID", "QTORDERID", "USERID", "ACCOUNTID", "CTCLID", "ALGONAME", "CLORDID", "MARKETTYPE",
                              "ORDERTYPE", "SECURITYTYPEE", "SECURITYID", "PRICE", "FILLEDQTY", "EXCHANGETRANSACTTIME",
                              "QTRECEIVETIME", "ORDERSTATUS", "EXCHANGEORDERID", "EXCHANGETRADINGID", "CUSTOMCOLUMN1",
                              "EXCHANGEMESSAGE", "SECURITYEXCHANGE", "MATURITYMONTHYEAR", "SYMBOL", "MATURITYDAY",
                              "SECURITYTYPE", "PUTCALL", "STRIKEPRICE", "USERNAME", "ACCOUNTNAME"})
            f << FieldSpec{QString::fromLatin1(n), FieldSpec::Kind::Text, 0, 0, true};
        return f;
    }());
    const int fUser = L.at("USERID"), fCtcl = L.at("CTCLID"), fSide = L.at("ORDERTYPE"), fPrice = L.at("PRICE"),
              fQty = L.at("FILLEDQTY"), fTime = L.at("EXCHANGETRANSACTTIME"), fOrder = L.at("EXCHANGEORDERID"),
              fTradeNo = L.at("EXCHANGETRADINGID"), fSegment = L.at("SECURITYEXCHANGE"), fMaturity = L.at("MATURITYMONTHYEAR"),
              fSymbol = L.at("SYMBOL"), fType = L.at("SECURITYTYPE"), fPutCall = L.at("PUTCALL"), fStrike = L.at("STRIKEPRICE");
    // Users by the NSE list, CTCL ids by the import exchange's; the file
    // carries no client code, so the client list plays no part.
    const MemberLists users = MemberLists::load(ctx.db, QStringLiteral("NSE"), false);
    const MemberLists ctcls = MemberLists::load(ctx.db, req.exchange, false);

    ctx.contractValues = true; // DoValidate follows
    ctx.clientCodes = true;
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = L.size();
    w.quotes = true;
    w.countRejects = true;
    w.mayHaveHeader = true;
    w.isHeader = [](const Record &) { return true; }; // the first line is always the heading
    auto dateOf = [=](const Record &r) {
        const QString stamp = r.text(fTime);
        const auto d = monthFirstDate(stamp.section(QLatin1Char(' '), 0, 0).toLatin1());
        if (!d)
            r.fail(fTime, QStringLiteral("\"%1\" does not begin with a date as MM-DD-YYYY").arg(stamp.left(40)));
        return *d;
    };
    w.recordDate = dateOf;
    qint64 fills = 0;
    w.legs = [&](const Record &r, QList<Leg> &out) {
        ++fills;
        // Fills of other exchanges and segments are not this import's.
        if (r.text(fSegment) != QLatin1String("NSECD"))
            return;
        Leg l;
        l.tmid = r.text(fUser);
        l.userId = r.text(fCtcl);
        l.orgClientId = l.userId;
        if ((users.hasUsers && !users.users.contains(l.tmid)) || (ctcls.hasCtcls && !ctcls.ctcls.contains(l.userId)))
            return;
        l.tradeNo = r.requiredTradeNumber(fTradeNo);
        l.orderNo = r.requiredLongWhole(fOrder, 20);
        l.tradeDate = dateOf(r);
        const QString stamp = r.text(fTime);
        const qsizetype blank = stamp.indexOf(QLatin1Char(' '));
        l.tradeTime = blank < 0 ? QString() : stamp.mid(blank + 1, 10);
        l.orderTime = l.tradeTime;
        // The file's security type is the kind (FUT, OPT): the currency
        // segment's instrument is FUTCUR or OPTCUR.
        l.instrumentType = (r.text(fType) + QStringLiteral("CUR")).toUpper();
        l.symbol = r.text(fSymbol).section(QLatin1Char(' '), 0, 0).trimmed();
        const auto expiry = dateFrom1980Seconds(r.raw(fMaturity));
        if (!expiry)
            r.fail(fMaturity, QStringLiteral("\"%1\" is no number of seconds from 01-01-1980").arg(shownValue(r.raw(fMaturity))));
        l.expiry = *expiry;
        l.strike = r.numberOr(fStrike, 0);
        l.optionType = l.strike.isZero() ? QStringLiteral("FX")
                                         : (r.text(fPutCall) == QLatin1String("0") ? QStringLiteral("PE") : QStringLiteral("CE"));
        l.price = r.requiredNumber(fPrice);
        const int side = sideOf(r, fSide);
        l.lots = r.requiredWhole(fQty) * side;
        l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2");
        l.tradeStatus = QStringLiteral("11");
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.exchange = req.exchange;
        l.sourceLine = r.line();
        out << std::move(l);
    };
    walkFile(ctx, tradeFile, w);
    // A heading without fills is no day's report.
    finishReader(ctx, {.box = ClientCountBox::Clients, .trades = fills});
}

} // namespace kovra::tradeimport
