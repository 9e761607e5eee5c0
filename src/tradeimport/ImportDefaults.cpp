/*
 * Reads one exchange's parameter row and turns it into the import window's defaults, with a file
 * path built from the date, member id and folder. The path has three outcomes that callers must
 * keep apart: a full path, an empty string when no folder is set, and no value when the exchange
 * and file type have no proposal. Nothing here checks that the proposed file exists.
 */
#include "tradeimport/ImportDefaults.h"

#include "db/DbError.h"

namespace kovra::tradeimport {

std::optional<QString> proposedFileName(const QString &exchange, FileType type, const QDate &tradeDate,
                                        const QString &memberId, const QString &folder, bool fixedFolders)
{
    const QString d = tradeDate.toString(QStringLiteral("ddMMyyyy"));
    // For 16-06-2025 and member 123 this gives X_16062025_123.TXT, while the MCX name below puts
    // the year first: Trd20250616.Csv.
    const QString ftp = QStringLiteral("X_%1_%2.TXT").arg(d, memberId);
    const QString mcxFtp = QStringLiteral("Trd%1.Csv").arg(tradeDate.toString(QStringLiteral("yyyyMMdd")));
    const bool ftpFile = type == FileType::FtpFile;
    if (fixedFolders) {
        if (exchange == QLatin1String("NSE") && ftpFile)
            return QStringLiteral("O:\\DATAFILES\\NSE-CDS\\") + ftp;
        if (exchange == QLatin1String("BSE") && ftpFile)
            return QStringLiteral("O:\\DATAFILES\\BSE-CDS\\") + ftp;
        if (exchange == QLatin1String("USE") && ftpFile)
            return QStringLiteral("O:\\DATAFILES\\USE-SX\\") + ftp;
        if (exchange == QLatin1String("MCX"))
            return QStringLiteral("O:\\DATAFILES\\MCX-SX\\") + (ftpFile ? mcxFtp : QStringLiteral("TradeCD.txt"));
        return std::nullopt;
    }
    // Tested before the exchange, so an unset folder gives an empty name even where a set one
    // would give no value.
    if (folder.isEmpty())
        return QString();
    // The folder's own separator (a folder of the exchange's machine or of this one).
    const QString sep = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\')) ? QStringLiteral("/")
                                                                                                 : QStringLiteral("\\");
    // Drops one trailing separator so the joins below do not double it: /data/nse/ becomes
    // /data/nse.
    const QString f = folder.endsWith(sep) ? folder.chopped(1) : folder;
    if ((exchange == QLatin1String("NSE") || exchange == QLatin1String("USE")) && ftpFile)
        return f + sep + ftp;
    if (exchange == QLatin1String("MCX"))
        return f + sep + (ftpFile ? mcxFtp : QStringLiteral("TradeCD.txt"));
    return std::nullopt;
}

ExchangeDefaults exchangeDefaults(db::Database &db, const QString &exchange, const QDate &tradeDate, FileType type,
                                  const CompanySettings &settings)
{
    auto q = db.query(QStringLiteral("SELECT DEFTRADEIMPORTBASIS, COMCMID, PROCODE, NSETRDID, FOLDERS FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    if (!q.next())
        throw db::DbError(db::DbError::Kind::BadInput, QStringLiteral("The exchange %1 has no parameters").arg(exchange));
    ExchangeDefaults d;
    // An empty basis counts as A; any other value than A selects the short name.
    const QString basis = q.text(0).isEmpty() ? QStringLiteral("A") : q.text(0);
    d.basis = basis == QLatin1String("A") ? QStringLiteral("Actual Code") : QStringLiteral("Short Name");
    d.brokerCode = q.text(1);
    d.proCode = q.text(2);
    d.memberId = q.text(3);
    // Without a valid date no name can be built, so the value stays unset, except that an unset
    // folder still gives the empty name a valid date would.
    if (tradeDate.isValid())
        d.fileName = proposedFileName(exchange, type, tradeDate, d.memberId, q.text(4), settings.FixedTradeFolders);
    else if (!settings.FixedTradeFolders && q.text(4).isEmpty())
        d.fileName = QString();
    d.speedy = exchange != QLatin1String("MCX") || settings.McxSpeedyImport;
    return d;
}

} // namespace kovra::tradeimport
