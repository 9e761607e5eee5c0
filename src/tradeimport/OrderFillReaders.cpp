#include "tradeimport/ReaderSteps.h"

#include "db/NamedSql.h"

#include <QFileInfo>

#include <cctype>

namespace kovra::tradeimport {

namespace orderfill_detail {

// The order-fill reports and the US file are read by field number: every
// field may hold any text up to a line's length unless a reader takes it.
const FileLayout &anyFields(int count)
{
    static QHash<int, FileLayout *> layouts;
    FileLayout *&l = layouts[count];
    if (!l) {
        QList<FieldSpec> f;
        for (int i = 0; i < count; ++i)
            f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
        l = new FileLayout(QStringLiteral("order-fill report"), f);
    }
    return *l;
}

// A date "MM/DD/YYYY" in the field's first ten characters.
QDate monthFirst(const Record &r, int field)
{
    const QString text = r.part(field, 1, 10);
    const QDate d = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
    if (!d.isValid())
        r.fail(field, QStringLiteral("\"%1\" is not a date MM/DD/YYYY").arg(text));
    return d;
}

// A date "DD/MM/YY": the two-digit year is one of 2000 to 2099.
QDate shortYearDate(const Record &r, int field)
{
    const QString text = r.text(field);
    const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yy"));
    if (!d.isValid())
        r.fail(field, QStringLiteral("\"%1\" is not a date DD/MM/YY").arg(text));
    return QDate(2000 + d.year() % 100, d.month(), d.day());
}

// The first character of the side: "B" buys, anything else sells.
int fillSide(const Record &r, int field)
{
    return r.raw(field).startsWith("B") ? 1 : -1;
}

// The legs wait for the transfer screen: with `multipliers`, their contract's
// multiplier (none without a contract); for legs in lots, their quantity in
// units by the contract's market lot (1000 without a contract).
void contractValuesOfWaitingLegs(ImportContext &ctx, bool multipliers)
{
    db::NamedSql v;
    v.set(QStringLiteral("sx"), ctx.sliceExchange).set(QStringLiteral("sd"), ctx.sliceDate).set(QStringLiteral("markedafter"), ctx.markedAfter());
    const QString waiting = QStringLiteral(" W.IMP_EXCHANGE = :sx AND W.IMP_DATE = :sd AND ") + kWaitingLeg;
    const QString contract = QStringLiteral(" FROM {CUCONTRACTS} C WHERE C.CONTNAME = W.SECURITYNAME AND C.EXCHANGE = W.EXCHANGE");
    ctx.caption(QStringLiteral("Updating Multiplier"));
    if (multipliers)
        v.exec(ctx.db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET MULTIPLIER = (SELECT C.COMULTIPLIER") + contract
                           + QStringLiteral(") WHERE ") + waiting);
    v.exec(ctx.db, QStringLiteral("UPDATE {IMPORTLEGS} AS W SET TRN_QTY = W.UNIT * COALESCE((SELECT C.MKTLOT") + contract
                       + QStringLiteral("), 1000) WHERE ") + waiting + QStringLiteral(" AND W.UNIT IS NOT NULL AND W.TRN_QTY = W.UNIT"));
}

RequiredFile requirePath(ImportContext &ctx)
{
    if (ctx.req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Path Do Not Left Blank"), QStringLiteral("Message"));
    return requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));
}

void refuseEmpty(ImportContext &ctx, const QString &what)
{
    throw ImportRefusal(QStringLiteral("The trade file %1 holds no %2").arg(QFileInfo(ctx.req.fileName).fileName(), what),
                        QStringLiteral("Information"));
}

} // namespace orderfill_detail
using namespace orderfill_detail;

void readKexReport(ImportContext &ctx, KexReport report)
{
    const ImportRequest &req = ctx.req;
    const RequiredFile file = requirePath(ctx);
    const bool nse = report == KexReport::Nse, bse = report == KexReport::Bse, sgx = report == KexReport::Sgx;
    // The SGX fills wait with the day's USE legs, under their own exchange,
    // where the transfer of the SGX selection finds them.
    const FileLayout &L = anyFields(17);
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = 1;
    w.mayHaveHeader = true;
    w.isHeader = [](const Record &) { return true; }; // the first line is always the heading
    // Only the SGX report dates its lines; the others are of the import's day.
    w.recordDate = [&, sgx](const Record &r) {
        if (!sgx || r.text(0).isEmpty())
            return req.tradeDate;
        r.requireFields(5);
        return r.date(2);
    };
    qint64 fills = 0;
    w.legs = [&](const Record &r, QList<Leg> &out) {
        if (r.text(0).isEmpty())
            return;
        r.requireFields(sgx ? 5 : 4);
        if (sgx ? r.raw(4) != "USD/INR" : r.raw(3) != (nse ? "NSECDS" : "BSECDS"))
            return;
        r.requireFields(nse ? (req.userIdWiseTransfer ? 15 : 12) : bse ? 17 : 8);
        ++fills;
        Leg l;
        l.tradeDate = req.tradeDate;
        l.tradeStatus = QStringLiteral("11");
        l.bookType = QString();
        l.bookTypeName = QStringLiteral("RL");
        l.mktType = QStringLiteral("RL");
        l.exchange = req.exchange;
        l.sourceLine = r.line();
        l.orgClientId = r.text(0);
        l.strike = Decimal(0);
        l.optionType = QStringLiteral("FX");
        l.instrumentType = QStringLiteral("FUTCUR");
        l.symbol = QStringLiteral("USDINR");
        int side = 1;
        if (nse) {
            side = fillSide(r, 2);
            l.lots = r.requiredWhole(6) * side;
            l.price = r.requiredNumber(8);
            l.userId = l.orgClientId;
            l.tradeNo = r.requiredTradeNumber(11);
            if (req.userIdWiseTransfer) {
                l.expiry = monthFirst(r, 14);
                l.orderNo = r.requiredLongWhole(1, 21);
            } else {
                // The contract text ends its expiry: "USDINR 27MAR15" is 27 March 2015.
                const QByteArray contract = r.raw(7).toByteArray();
                const auto expiry = contract.size() >= 14 ? parseFileDate(QByteArray(contract.mid(7, 5) + "20" + contract.right(2))) : std::nullopt;
                if (!expiry)
                    r.fail(7, QStringLiteral("\"%1\" ends with no expiry date").arg(shownValue(contract)));
                l.expiry = *expiry;
                l.orderNo = r.requiredLongWhole(10, 21);
            }
        } else if (bse) {
            side = fillSide(r, 2);
            l.instrumentType = r.text(4);
            l.lots = r.requiredWhole(6) * side;
            l.symbol = r.text(7);
            l.price = r.requiredNumber(8);
            l.orderNo = r.requiredLongWhole(10, 21);
            // The trade number, in the place the NSE report gives it.
            l.tradeNo = r.requiredTradeNumber(11);
            l.userId = r.text(12);
            l.expiry = monthFirst(r, 14);
            l.strike = r.numberOr(15, 0);
            const QByteArrayView option = r.raw(16);
            l.optionType = option.startsWith("C") ? QStringLiteral("CE") : option.startsWith("P") ? QStringLiteral("PE") : QStringLiteral("FX");
        } else {
            side = fillSide(r, 5);
            l.tradeNo = r.requiredTradeNumber(1);
            l.orderNo = l.tradeNo;
            l.expiry = r.date(3);
            l.price = r.requiredNumber(6);
            // The SGX report counts currency units: lots of a thousand.
            const qint64 units = r.requiredWhole(7);
            if (units % 1000 != 0)
                r.fail(7, QStringLiteral("%1 units are no whole number of lots of 1000").arg(units));
            l.units = Decimal(units * side);
            l.lotsBesideUnits = true;
            l.lots = units / 1000 * side;
            l.userId = l.orgClientId;
        }
        l.buySell = side > 0 ? QStringLiteral("1") : QStringLiteral("2");
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        out << std::move(l);
    };
    walkFile(ctx, file, w);
    if (fills == 0 && ctx.out.rejected == 0)
        refuseEmpty(ctx, QStringLiteral("fills"));

    contractValuesOfWaitingLegs(ctx, true);
    legResolver(ctx).terminalOrAccountClients();
    ctx.out.notes << QStringLiteral("The fills wait for the transfer of the trades of %1.").arg(req.exchange);
}

void readUsTradeFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    const RequiredFile file = requirePath(ctx);
    const FileLayout &L = anyFields(10);
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = 10;
    w.recordDate = [](const Record &r) { return shortYearDate(r, 0); };
    qint64 trades = 0;
    w.legs = [&](const Record &r, QList<Leg> &out) {
        ++trades;
        Leg l;
        l.tradeDate = shortYearDate(r, 0);
        const QString exchangeText = r.text(2);
        l.exchange = exchangeText.left(3);
        l.orgClientId = r.text(3);
        l.userId = l.orgClientId;
        const QByteArrayView side = r.raw(4);
        if (side.isEmpty() || !std::isdigit(static_cast<unsigned char>(side[0])))
            r.fail(4, QStringLiteral("\"%1\" does not begin with a digit").arg(shownValue(side)));
        l.buySell = QString::fromLatin1(side);
        l.lots = r.requiredWhole(5) * (side[0] == '1' ? 1 : -1);
        // The file's trades have a multiplier of 1, whatever the contract
        // master says (their value and turnover depend on it).
        l.multiplier = Decimal(1);
        l.symbol = r.text(6);
        if (l.symbol.size() > 10)
            r.fail(6, QStringLiteral("\"%1\" is longer than 10 characters").arg(l.symbol));
        l.price = r.requiredNumber(7);
        l.instrumentType = r.text(8);
        l.expiry = shortYearDate(r, 9);
        l.strike = Decimal(0);
        l.optionType = QStringLiteral("FX");
        l.tradeStatus = QStringLiteral("11");
        // The file numbers no trade: its line is the trade's number, and the
        // order number is drawn from the line's own fields, so that a line
        // read again is known and two trades alike on two lines are both kept.
        l.tradeNo = r.line();
        quint64 key = 1469598103934665603ull;
        for (int i = 0; i < 10; ++i) {
            for (char c : trimmed(r.raw(i)))
                key = (key ^ static_cast<unsigned char>(c)) * 1099511628211ull;
            key = (key ^ ',') * 1099511628211ull;
        }
        l.orderNo = LongWhole(key >> 1);
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        l.sourceLine = r.line();
        out << std::move(l);
    };
    walkFile(ctx, file, w);
    if (trades == 0)
        refuseEmpty(ctx, QStringLiteral("trades"));
    contractValuesOfWaitingLegs(ctx, false);
    legResolver(ctx).accountClients();
    ctx.out.notes << QStringLiteral("The trades wait for the transfer of the trades of %1.").arg(req.exchange);
}

} // namespace kovra::tradeimport
