#include "margin/MseiMarginDesk.h"

#include "db/Database.h"

#include <QDir>
#include <QLocale>

namespace kovra::margin {

MarginScope mseiScope(const QDate &date) { return MarginScope{date, MseiExchange, MseiFileType, false}; }

QString mseiMarginFileName(const QString &folder, const QDate &date)
{
    return QDir(folder).filePath(QStringLiteral("MSEI_MARGIN_") + QLocale::c().toString(date, QStringLiteral("yyyyMMdd")) +
                                 QStringLiteral(".M01"));
}

std::optional<bool> excludesElm(db::Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT COALESCE(EXCL_ELM, 'N') FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        return std::nullopt;
    return q.text(0) == QLatin1String("Y");
}

} // namespace kovra::margin
