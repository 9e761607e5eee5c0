#include "trades/ReverseTrades.h"

#include "common/DataLocks.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "trades/TradeEdit.h"

namespace kovra::trades {

namespace reversetrades_detail {

const QString kWaiting = QStringLiteral("W.IMP_EXCHANGE = ? AND W.IMP_DATE = ? AND W.IMP_FLAG IS NULL");

} // namespace reversetrades_detail
using namespace reversetrades_detail;

ReversePlan planReverseTrades(db::Database &db, const ReverseRequest &r)
{
    if (r.brokerCode.isEmpty())
        throw Refusal(QStringLiteral("Broker Code is Missing!"), QStringLiteral("Text1"));
    if (!ClientExists(db, r.brokerCode))
        throw Refusal(QStringLiteral("Client Does not Exist!"), QStringLiteral("Text1"));
    const auto date = DateText::parse(r.dateText.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    if (IsTradeLocked(db, *date, r.loginUser.toUpper(), r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text2"), QStringLiteral("Validate"), Messages::Icon::Critical);
    if (scopePosted(db, TradeScope{TradeTable::Trades, r.exchange, *date}))
        throw Refusal(postedMessage(), QStringLiteral("Text2"));
    const QVariantList slice{r.exchange, *date};
    if (!db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE W.IMP_EXCHANGE = ? AND W.IMP_DATE = ?"), slice))
        throw Refusal(QStringLiteral("No Trade Imported for this date"), QStringLiteral("Text2"));
    ReversePlan p;
    p.date = *date;
    p.brokerCode = r.brokerCode;
    p.memberId = r.memberId;
    p.exchange = r.exchange;
    p.userIdWise = r.userIdWise;
    p.waiting = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} W WHERE ") + kWaiting, slice).toLongLong();
    if (p.waiting == 0)
        throw Refusal(QStringLiteral("Every trade of this date and exchange is transferred already."), QStringLiteral("Text2"));
    if (db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + kWaiting + QStringLiteral(" AND W.CLIENTCODE IS NULL"), slice))
        throw Refusal(QStringLiteral("Blank Client Codes Exist!,Transfer is Cancelled"), QStringLiteral("Text2"));
    if (db.exists(QStringLiteral("SELECT 1 FROM {IMPORTLEGS} W WHERE ") + kWaiting
                      + QStringLiteral(" AND W.SYMBOL IN ('EURUSD', 'GBPUSD', 'USDJPY') AND NOT EXISTS (SELECT 1 FROM {RBIREFRATE} R "
                                       "WHERE R.TRDATE = ? AND R.SYMB = W.SYMBOL AND R.REF_RATE <> 0)"),
                  slice + QVariantList{*date}))
        throw Refusal(QStringLiteral("Ref Rate is not defined in Rate Master"), QStringLiteral("Text2"));
    return p;
}

QString reverseQuestion(const ReversePlan &p)
{
    return QStringLiteral("Transfer %1 waiting trades of %2 (%3)?").arg(p.waiting).arg(DateText::format(p.date), p.exchange);
}

tradeimport::TransferResult applyReverseTrades(db::Database &db, const ReversePlan &p,
                                               const tradeimport::CompanySettings &settings,
                                               const std::function<void(const QString &)> &caption)
{
    tradeimport::TransferArgs a;
    a.sliceExchange = p.exchange;
    a.sliceDate = p.date;
    a.brokerCode = p.brokerCode;
    a.memberId = p.memberId;
    a.tradeDate = p.date;
    a.exchange = p.exchange;
    a.caption = caption;
    db::Transaction t(db);
    const auto r = p.userIdWise ? tradeimport::TransferImportedTrades2(db, a)
                                : tradeimport::TransferImportedTrades(db, a, settings);
    t.commit();
    return r;
}

QString reverseDone(const tradeimport::TransferResult &r)
{
    QString text = QStringLiteral("Trade Transferred Successfully: %1 trades with %2 contra trades, %3 custodial trades with %4 contra trades.")
                       .arg(r.clientRows)
                       .arg(r.contraRows)
                       .arg(r.custodianRows)
                       .arg(r.custodianContraRows);
    for (const QString &n : r.notes)
        text += QStringLiteral("\n") + n;
    return text;
}

} // namespace kovra::trades
