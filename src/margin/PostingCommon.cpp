#include "margin/PostingCommon.h"
#include "common/Lookups.h"

#include "charges/BillRecord.h"

#include "charges/BillTypes.h"
#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "core/DateText.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::margin {

using db::Database;

namespace {

Refusal missing(const char *text, const char *box)
{
    return Refusal(QString::fromLatin1(text), QString::fromLatin1(box), QStringLiteral("Message"));
}

} // namespace

QString dmy(const QDate &date) { return DateText::format(date); }

void checkPostingBasics(Database &db, const PostingBasics &b)
{
    if (!b.marginDate.isValid())
        throw missing("Margin Date is Missing!", "Text1");
    if (!b.reverseDate.isValid())
        throw missing("Reverse Margin Date is Missing!", "Text2");
    if (!b.postingDate.isValid())
        throw missing("Posting Date is Missing!", "Text3");
    if (b.controlAccount.isEmpty())
        throw missing("Control A/c is Missing!", "Text4");
    const auto lockRefusal = [](const char *box) {
        return Refusal(DataLockedMessage, QString::fromLatin1(box), QStringLiteral("Validate"), Messages::Icon::Critical);
    };
    // NCDEX has no trade lock of its own: its margins are ledger postings
    // under the exchange's lock date less the user's voucher unlock days.
    const auto locked = [&](const QDate &d) {
        QDate lockDate;
        return b.exchange == QLatin1String("NCDEX") ? IsVoucherLocked(db, b.exchange, d, b.user, lockDate)
                                                    : IsTradeLocked(db, d, b.user, b.exchange);
    };
    if (locked(b.marginDate))
        throw lockRefusal("Text1");
    if (locked(b.postingDate))
        throw lockRefusal("Text3");
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {b.exchange});
    const bool hasYear = q.next() && q.date(0).isValid() && q.date(1).isValid();
    if (!hasYear || b.postingDate < q.date(0) || b.postingDate > q.date(1))
        throw Refusal(QStringLiteral("Posting Date should be in Financial Year!"), QStringLiteral("Text3"));
    if (!ClientExists(db, b.controlAccount))
        throw Refusal(QStringLiteral("Invalid Control A/c!"), QStringLiteral("Text4"));
}

void checkWorkingDay(Database &db, const QString &exchange, const QDate &marginDate, const QString &marginTable)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ?"), {marginDate, exchange}))
        return;
    if (db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(marginTable), {marginDate, exchange}))
        return;
    throw Refusal(NotWorkingDayText, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
}

QDate previousWorkingDay(Database &db, const QDate &date, const QString &exchange, const QString &company)
{
    return charges::PrevWorkingDate(db, date, exchange, CompanySettings::load(company));
}

namespace {
QString postingCounts(const PostingBasics &b, const QList<LedgerRow> &rows)
{
    QSet<QString> clients;
    for (const LedgerRow &r : rows)
        if (r.party != b.controlAccount)
            clients.insert(r.party);
    return counted(clients.size(), QStringLiteral("client")) + QStringLiteral(", ")
        + counted(rows.size(), QStringLiteral("ledger row"));
}
} // namespace

QString commitPostingQuestion(const PostingBasics &b, const QList<LedgerRow> &rows, int reversed)
{
    QString text = QStringLiteral("Commit the margin posting of %1?\n%2")
                       .arg(DateText::format(b.marginDate), postingCounts(b, rows));
    if (b.reverseDate.isValid() && reversed == 0)
        text += QStringLiteral("; no margin of %1 is posted, so nothing is reversed").arg(DateText::format(b.reverseDate));
    else if (b.reverseDate.isValid())
        text += QStringLiteral(", the margins of %1 reversed").arg(DateText::format(b.reverseDate));
    return text;
}

QString postedText(const PostingBasics &b, const QList<LedgerRow> &rows)
{
    return CompletedQuestion + QStringLiteral("\n%1 of %2").arg(postingCounts(b, rows), DateText::format(b.marginDate));
}

std::optional<QDate> proposedReverseDate(Database &db, const QDate &marginDate, const QString &exchange)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(WDATE) FROM {CUMARGIN} WHERE WDATE < ? AND EXCHANGE = ?"),
                                 {marginDate, exchange});
    const QDate d = db::Query::toDate(v);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QString> controlAccountOf(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COALESCE(CODLYMARGINCONTROL, 'EMARG') FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

void writeLedgerRows(Database &db, const QList<LedgerRow> &rows, const std::optional<LedgerAudit> &audit,
                     const QList<qint64> &controlNumbers)
{
    QStringList columns{QStringLiteral("PARTY_CD"),   QStringLiteral("WDATE"),     QStringLiteral("NARR"),
                        QStringLiteral("DEBIT"),      QStringLiteral("CREDIT"),    QStringLiteral("BILLNO"),
                        QStringLiteral("SCRIPCD"),    QStringLiteral("TRN_TYPE"),  QStringLiteral("VALUE_DATE"),
                        QStringLiteral("CONTROLNO"),  QStringLiteral("TR_DATE"),   QStringLiteral("TRN_FLAG"),
                        QStringLiteral("CHQNO"),      QStringLiteral("ETAX_CLIENT"), QStringLiteral("EXCHANGE"),
                        QStringLiteral("SEGMENT"),    QStringLiteral("MARGINFLAG"), QStringLiteral("MTYPE")};
    if (audit)
        columns << QStringLiteral("CHNGDATE") << QStringLiteral("CHNGTIME") << QStringLiteral("USERID") << QStringLiteral("MACHINEIP");
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"), columns, db::BulkLoad::Mode::Staged);
    qint64 n = 0;
    QString exchange, segment;
    for (const LedgerRow &r : rows) {
        load.beginRow(++n);
        load.text(r.party);
        load.date(r.wdate);
        load.text(r.narr);
        charges::LoadNumber(load, r.debit);
        charges::LoadNumber(load, r.credit);
        load.text(r.billNo.isEmpty() ? MarginBillNo : r.billNo);
        load.text(r.scrip.isEmpty() ? MarginScrip : r.scrip);
        load.text(QStringLiteral("M"));
        load.date(r.valueDate);
        load.integer(controlNumbers.isEmpty() ? r.controlNo : controlNumbers.at(r.controlNo));
        load.date(r.trDate);
        load.text(r.trnFlag);
        load.text(r.chqNo);
        load.text(r.etaxClient);
        load.text(r.exchange);
        if (r.exchange != exchange) {
            exchange = r.exchange;
            segment = exchange + QStringLiteral("-SX");
        }
        load.text(segment);
        load.text(r.marginFlag);
        load.text(r.mtype);
        if (audit) {
            load.date(audit->changeDate);
            load.text(audit->changeTime);
            load.text(audit->user);
            load.text(audit->machineIp);
        }
    }
    load.finish();
}

} // namespace kovra::margin
