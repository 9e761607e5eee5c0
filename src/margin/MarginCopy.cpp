#include "margin/MarginCopy.h"

#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/MarginTables.h"

#include <functional>

namespace kovra::margin {

using db::Database;

int copyMargins(Database &db, const QString &exchange, const QDate &marginDate, const QDate &copyDate, const QString &user)
{
    if (!marginDate.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("TxtMgnDt"), QStringLiteral("Message"));
    if (!copyDate.isValid())
        throw Refusal(QStringLiteral("Copy Margin Date is Missing!"), QStringLiteral("TxtMgnCopyDt"), QStringLiteral("Message"));
    if (!db.exists(QStringLiteral("SELECT 1 FROM {HOLIDAY} WHERE HDATE = ? AND EXCHANGE = ?"), {copyDate, exchange}))
        throw Refusal(QStringLiteral("Copy Margin Date Not Found in Holiday Master!"), QStringLiteral("TxtMgnCopyDt"));
    if (copyDate <= marginDate)
        throw Refusal(QStringLiteral("Copy Margin Date is less or equal to Margin Date!"), QStringLiteral("TxtMgnCopyDt"));
    // Rows there already refuse the copy, naming the run that last gave the
    // copy date its margins (a copy or a margin file). Outside the hold the
    // day's runs are read after the rows: a run that committed in between
    // is then the one named.
    const auto refuseCopied = [&](const std::function<DayTaken()> &last) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = ?"), {copyDate, exchange}))
            return;
        QString text = QStringLiteral("Margin Entry Already Exists in Copy Margin Date !");
        if (const QString by = LastTakenText(DayRun::MarginCopy, exchange, copyDate, last()); !by.isEmpty())
            text += QStringLiteral(" (") + by + QLatin1Char(')');
        throw Refusal(text, QStringLiteral("TxtMgnCopyDt"));
    };
    refuseCopied([&] { return DaySoFar(db, DayRun::MarginCopy, exchange, copyDate); });
    db::Transaction tx(db);
    // The copy date's margins one run at a time: rows another operator
    // copied or imported there meanwhile refuse this copy as rows there do.
    const DayTaken taken = TakeDay(db, DayRun::MarginCopy, exchange, copyDate, user);
    refuseCopied([&] { return taken; });
    // Every declared column, so that the copy follows the table as it grows.
    QStringList columns;
    for (const db::Column &c : schema::clientMarginColumns())
        if (c.name != QLatin1String("WDATE"))
            columns << c.name;
    const int copied = db.exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, %1) SELECT ?, %1 FROM {CUMARGIN} "
                                              "WHERE WDATE = ? AND EXCHANGE = ?")
                                   .arg(columns.join(QStringLiteral(", "))),
                               {copyDate, marginDate, exchange});
    if (copied == 0)
        throw Refusal(QStringLiteral("No Margin Entry Found on Margin Date %1 !").arg(DateText::format(marginDate)),
                      QStringLiteral("TxtMgnDt"));
    tx.commit();
    return copied;
}

QString copiedText(const QDate &marginDate, const QDate &copyDate)
{
    return QStringLiteral("Margin Entry Copy From %1 To %2 !").arg(DateText::format(marginDate), DateText::format(copyDate));
}

} // namespace kovra::margin
