#include "tradeimport/TextTradeFiles.h"

#include "tradeimport/ReaderSteps.h"
#include "tradeimport/Validation.h"

namespace kovra::tradeimport {

void readManualTradeFile(ImportContext &ctx)
{
    const ImportRequest &req = ctx.req;
    // The day is checked before anything is read or written.
    if (!req.tradeDate.isValid())
        throw ImportRefusal(QStringLiteral("Path Do Not Left Blank"), QStringLiteral("Message"));
    if (req.fileName.trimmed().isEmpty())
        throw ImportRefusal(QStringLiteral("Specify the file to import."), QStringLiteral("Information"));
    const RequiredFile file = requireFile(ctx, QStringLiteral("Trade File is Missing or Invalid"), QStringLiteral("Information"));

    static const FileLayout L(QStringLiteral("manual trade file"), [] {
        QList<FieldSpec> f;
        for (int i = 1; i <= 8; ++i)
            f << FieldSpec{QStringLiteral("FIELD%1").arg(i), FieldSpec::Kind::Text, 0, 0, true};
        f[1].name = QStringLiteral("BUYSELL");
        f[3].name = QStringLiteral("CONTRACT");
        f[6].name = QStringLiteral("QTY");
        f[7].name = QStringLiteral("PRICE");
        return f;
    }());
    const int fSide = 1, fContract = 3, fQty = 6, fPrice = 7;

    // The trades take the market lot and multiplier of their contract as they are written.
    ctx.contractValues = true;
    ctx.caption(QStringLiteral("Importing From File"));
    FileWalk w;
    w.layout = &L;
    w.fieldsNeeded = L.size();
    // The file names no day: every trade is of the import's date.
    w.recordDate = [&](const Record &) { return req.tradeDate; };
    w.legs = [&](const Record &r, QList<Leg> &out) {
        Leg l;
        // The file gives no trade or order number: a trade is known by its
        // place in the file, so two equal lines are two trades and the same
        // file read again adds nothing.
        l.tradeNo = r.line();
        l.tradeDate = req.tradeDate;
        const QByteArrayView side = r.raw(fSide);
        if (side.isEmpty() || side[0] < '0' || side[0] > '9')
            r.fail(fSide, QStringLiteral("\"%1\" is no buy/sell code").arg(shownValue(side)));
        const bool sell = side[0] == '2';
        const QStringList words = r.text(fContract).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int first = !words.isEmpty() && words[0] == QLatin1String("SGX") ? 1 : 0;
        if (words.size() < first + 2)
            r.fail(fContract, QStringLiteral("\"%1\" names no symbol and expiry").arg(shownValue(r.raw(fContract))));
        l.symbol = words[first];
        const auto expiry = parseFileDate(words[first + 1].toLatin1());
        if (!expiry)
            r.fail(fContract, QStringLiteral("\"%1\" is not a date").arg(words[first + 1].left(40)));
        l.expiry = *expiry;
        l.instrumentType = QStringLiteral("FUTCUR");
        l.optionType = QStringLiteral("FX");
        l.securityName = ctx.contractName(l.instrumentType, l.symbol, l.expiry);
        const auto lots = lotsOfText(r.raw(fQty));
        if (!lots)
            r.fail(fQty, QStringLiteral("\"%1\" is no number of lots").arg(shownValue(r.raw(fQty))));
        l.lots = sell ? -*lots : *lots;
        l.buySell = sell ? QStringLiteral("2") : QStringLiteral("1");
        l.price = r.requiredNumber(fPrice);
        l.tradeStatus = QStringLiteral("11");
        // The trades are the NSE day's: they wait among its legs.
        l.exchange = req.exchange;
        l.sourceLine = r.line();
        out << std::move(l);
    };
    walkFile(ctx, file, w);
    importBrokerage(ctx, {}, ClientCountBox::Priced);
}

} // namespace kovra::tradeimport
