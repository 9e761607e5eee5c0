#pragma once

#include "common/VoucherRelease.h"
#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace kovra::accounts {

// The two release lists ("Voucher Release(New)" with its ticks and the older
// "Voucher Release" of a whole day and type) and their release, one run
// under the voucher days' hold, through the one set-wise voucher posting.

// One voucher line waiting for release, as the lists show it.
struct WaitingLine {
    QString type, client, narr;
    QVariant cheque;
    Decimal debit, credit;
    QString branchId, user;
    qint64 key = 0;       // the line's row key
    qint64 controlNo = 0; // its voucher's control number
};

struct WaitingFilter {
    QString exchange;
    QDate date;   // invalid: every day
    QString type; // empty: every type
};

// The live (not cancelled) unposted lines of the exchange, of the day and
// type when given, in control number and row order.
QList<WaitingLine> waitingLines(db::Database &db, const WaitingFilter &filter);
// The voucher date of a listed line; invalid when the line is gone.
QDate waitingLineDate(db::Database &db, qint64 key);
// The voucher type codes of the type master, in code order.
QStringList voucherTypeCodes(db::Database &db);

struct VoucherReleasePlan {
    QList<VoucherKey> vouchers;
    qint64 lines = 0;                  // their unposted lines when planned
    QList<QPair<QString, QDate>> days; // exchange and voucher date of the vouchers, in order
    QList<qint64> releasesSoFar;       // per day, the releases that had taken it when planned
    QString user, machineIp, company;
    QString exchange;
    QDate day;                         // a day's release: the day and type it releases
    QString type;
};

// The vouchers of the ticked lines, each whole and of its own exchange: a line
// released meanwhile counts no more. Refuses nothing ticked, and ticks whose
// vouchers are all released already.
VoucherReleasePlan planTickedRelease(db::Database &db, const QList<qint64> &lineKeys, const QString &user,
                                     const QString &machineIp, const QString &company);

// Every voucher of the type with unposted lines on the day and exchange.
// Refuses "All" or no type, a date that is no date, and a day without such vouchers.
VoucherReleasePlan planDayRelease(db::Database &db, const QString &exchange, const QString &dateText, const QString &type,
                                  const QString &user, const QString &machineIp, const QString &company);

QString releaseQuestion(const VoucherReleasePlan &plan);

// In one transaction, under the hold of every voucher day: the plan checked
// again (refused when its vouchers' unposted lines changed, naming who
// released vouchers of its days since the plan), then every voucher
// numbered by its day and posted, set-wise.
VoucherSetResult applyVoucherRelease(db::Database &db, const VoucherReleasePlan &plan);

// "Voucher Released Successfully" with the counts.
QString releaseDone(const VoucherReleasePlan &plan, const VoucherSetResult &result);

} // namespace kovra::accounts
