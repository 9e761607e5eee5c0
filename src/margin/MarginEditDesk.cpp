/*
 * Decides, function by function, what the margin edit window does on the desk it was opened for,
 * and passes the work on to the functions of that desk. Every choice rests on the DepositDesk
 * argument, so nothing is remembered between calls and the caller must pass the same desk
 * throughout. The window's flow runs from the scope through show and save to the reporting file,
 * the deposit update and the statements.
 */
#include "margin/MarginEditDesk.h"

#include "margin/MseiMarginDesk.h"
#include "margin/MseiMarginFile.h"

#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "core/Settings.h"

#include <QDir>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace editdesk {

bool mcx(DepositDesk desk) { return desk == DepositDesk::Mcx; }

// Only these three fields are carried over; whatever else the caller filled in has no effect on
// the MCX file.
MseiFileInput mseiFileInput(const ReportFileInput &in)
{
    MseiFileInput m;
    m.marginDate = in.marginDate;
    m.path = in.path.trimmed();
    m.newFormat = in.newFormat;
    return m;
}

} // namespace editdesk

using editdesk::mcx;
using editdesk::mseiFileInput;

QStringList deskExchanges(DepositDesk desk) { return mcx(desk) ? QStringList{MseiExchange} : marginEditExchanges(); }

QString deskOpeningExchange(DepositDesk desk, const QString &mainExchange)
{
    return mcx(desk) ? MseiExchange : openingExchange(mainExchange);
}

// On the MCX desk the last three arguments are dropped without a word, so a caller should read the
// exchange and file type back from the scope returned.
MarginScope deskScope(DepositDesk desk, const QDate &date, const QString &exchange, const QString &fileType,
                      bool interestFutures)
{
    return mcx(desk) ? mseiScope(date) : MarginScope{date, exchange, fileType, interestFutures};
}

// The folder is looked up under the exchange passed in on both desks, but the trading member id is
// read only for the names of exportFileName.
QString deskReportingFileName(db::Database &db, DepositDesk desk, const QString &exchange, const QDate &date, const QString &exportFolder)
{
    const QString folder = marginFolder(db, exchange, exportFolder);
    if (mcx(desk))
        return QDir::toNativeSeparators(mseiMarginFileName(folder, date));
    return exportFileName(exchange, folder, GetTradingMemberId(db, exchange), date);
}

MarginDay showDeskMargins(db::Database &db, DepositDesk desk, const MarginScope &scope, const QString &company)
{
    // The desk is tested first, so the setting is not even read on the MCX desk.
    return showMargins(db, scope, !mcx(desk) && Settings::flag(QStringLiteral("InitTotalAddsSpecMargin"), company));
}

MarginSaveResult saveDeskMargins(db::Database &db, DepositDesk desk, const MarginScope &shown,
                                 const QList<MarginEdit> &changed, const QString &user, const QString &machine)
{
    return saveMargins(db, shown, changed, user, machine,
                       mcx(desk) ? MarginGridColumns::regularAndSpecial() : MarginGridColumns::extremeAndInitial());
}

QString otherDayQuestion(DepositDesk desk, const MarginScope &shown)
{
    // One arg() call fills both places of %1, so the question and the target always name the same
    // day.
    if (mcx(desk))
        return QStringLiteral("The grid shows %1, not the date in the box. Save the grid into %1?").arg(DateText::format(shown.date));
    return QStringLiteral("The grid shows %1 %2 %3, not the day in the boxes. Save the grid into %1 %2 %3?")
        .arg(shown.exchange, DateText::format(shown.date), shown.fileType);
}

BulkDeposit equalMarginBulk() { return BulkDeposit::EqualMargin; }

BulkDeposit plus1500Bulk(DepositDesk desk)
{
    return mcx(desk) ? BulkDeposit::MarginPlus1500DepositRows : BulkDeposit::MarginPlus1500;
}

// Returns quietly when the user has the right; otherwise the Refusal ends the caller's work, so
// this belongs before the first write.
void refuseBulkWithoutRight(db::Database &db, const QString &user, const QString &box)
{
    if (!mayBulkUpdateDeposits(db, user))
        throw Refusal(QStringLiteral("You have no right to set the deposits of the day in bulk (menu right \"%1\").").arg(BulkDepositRight),
                      box);
}

int deskShortRows(db::Database &db, DepositDesk desk, const ReportFileInput &in)
{
    return mcx(desk) ? mseiShortRows(db, mseiFileInput(in)) : shortReportRows(db, in);
}

QString writeDeskReportingFile(db::Database &db, DepositDesk desk, const ReportFileInput &in)
{
    return mcx(desk) ? writeMseiMarginFile(db, mseiFileInput(in)).message() : writeMarginReportFile(db, in).message();
}

// On the MCX desk an empty result must stay distinct from false. The other desk always returns a
// value, and anything but exactly "Y" is false.
std::optional<bool> deskExcludesElm(db::Database &db, DepositDesk desk, const QString &exchange)
{
    if (mcx(desk))
        return excludesElm(db, exchange);
    return GetExcludeElm(db, exchange) == QLatin1String("Y");
}

DepositOptions deskDepositOptions(DepositDesk desk)
{
    DepositOptions o;
    // The chain sets all four switches to false; the remaining ones keep the defaults of
    // DepositOptions.
    if (mcx(desk))
        o.otherExchangeMargin = o.initMarginFo = o.capitalSecurityValue = o.includeMtmT1 = false;
    return o;
}

DepositSettings deskDepositSettings(DepositDesk desk, const QString &company)
{
    // The company's settings are loaded first, so the line below overrides what the company chose.
    DepositSettings s = DepositSettings::load(company);
    if (mcx(desk))
        s.DpPoaWithoutDpIdMatch = false;
    return s;
}

// An invalid QDate stands for "no single date". A lastPriceDate that is itself invalid therefore
// means the same, even with the setting on.
QDate statementPriceDate(DepositDesk desk, const QString &company, const QDate &lastPriceDate)
{
    return mcx(desk) && Settings::flag(QStringLiteral("SecurityPricesOfOneDate"), company) ? lastPriceDate : QDate();
}

// Any kind but DailyMargin is true at once, whatever the desk; the setting is read only for
// DailyMargin on the MCX desk.
bool viewsOnDotMatrix(DepositDesk desk, MarginReportKind kind, const QString &company)
{
    return kind != MarginReportKind::DailyMargin ||
           (mcx(desk) && Settings::flag(QStringLiteral("MarginStatementDotMatrix"), company));
}

} // namespace kovra::margin
