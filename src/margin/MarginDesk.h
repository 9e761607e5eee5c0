#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// The rows of one day's client margins that the margin desk works on: a
// date, an exchange, a margin file type ("MG13", "RS13"; empty: rows without
// one) and the table (interest-rate futures have their own).
struct MarginScope {
    QDate date;
    QString exchange;
    QString fileType;
    bool interestFutures = false;

    QString table() const; // "CUMARGIN_INTFUT" or "CUMARGIN"
    bool isValid() const { return date.isValid() && !exchange.isEmpty(); }
    friend bool operator==(const MarginScope &, const MarginScope &) = default;
};

// The exchanges the margin edit window works on, in the order of its list.
QStringList marginEditExchanges();
// The exchange the window opens on: the main window's when the window has it,
// else "NSE".
QString openingExchange(const QString &mainExchange);

// A link to one of the firm's other segment databases ("NSE" the capital
// market, "COM" commodity, "BSE", "DP" and "DPC" the depositories): the link
// name that names its schema (an attached file on SQLite), empty when the
// segment has no database of its own.
struct SegmentLink {
    QString linkName;
    QString owner;
    bool configured() const { return !linkName.isEmpty(); }
};

struct SegmentLinks {
    SegmentLink nse, com, bse, dp, dpc;
    // Keys as in SYSTEM.DBMAST; an unknown key gives an empty link.
    SegmentLink of(const QString &key) const;
    void set(const QString &key, const SegmentLink &link);
    static const QStringList &keys(); // "NSE", "COM", "BSE", "DP", "DPC"
};

// The links of SYSTEM.DBMAST (rows with SEP_DB "Y", the first of each key):
// a link name that is no plain name is left empty and said in `notes`, so it
// never reaches a statement; a missing table or row gives empty links. On
// SQLite a link's database is the file "<link>.db" of the program folder,
// attached here when it is there (outside any transaction).
SegmentLinks readSegmentLinks(db::Database &db, QStringList *notes = nullptr);
// Whether a link's database answers: its schema is reachable and has `table`.
bool linkAnswers(db::Database &db, const SegmentLink &link, const QString &table);

// The folder of an exchange's margin files: FOLDERS of its parameter row when
// not blank, else the company's export folder (`exportFolder`: Session::exportFolder).
QString marginFolder(db::Database &db, const QString &exchange, const QString &exportFolder);
// The name of the exchange's client margin reporting file in `folder`:
//   NSE  X_MRG_TM_<ddmmyyyy>_01.csv
//   BSE  BFX_MGTM<member id>.M01
//   else MGTM_<member id>_<yyyymmdd>.M01
QString exportFileName(const QString &exchange, const QString &folder, const QString &memberId, const QDate &date);

// The settlements in force before a date in the capital-market database: the
// latest SETTFILE rows beginning "NN" and "BR" whose period starts before it.
struct Settlements {
    QString nse, bse;
};
Settlements settlementsBefore(db::Database &db, const SegmentLink &nse, const QDate &asOn);
// The latest rate date (RATEFILE.WDATE) before `date`; `date` itself when there is none.
QDate previousRateDate(db::Database &db, const QDate &date);
// The latest security price date (SECURITYVALUEPRICE.VALUEDATE) on or before
// `date`; `date` itself when there is none.
QDate securityPriceDate(db::Database &db, const QDate &date);
// The prices of the scrips in force on a date, as a set of (SCRIPCD,
// CLOSPRICE) rows to join holdings to: each scrip's latest VALUEDATE on or
// before the date (an undated price only where no dated one is in force),
// found once per scrip. The date is bound once, where the set stands.
QString pricesInForce();

// A margin amount as typed into the grid or a box: a plain decimal number,
// with or without thousands separators ("1,500" is 1500); empty is 0.
// Nothing when the text is no number.
std::optional<Decimal> parseMarginAmount(const QString &text);

// A row of the activity log (USER_ACTIVITY_LOG) for a change of the margin desk.
void logMarginActivity(db::Database &db, const QString &user, const QString &machine, const QString &topic,
                       const QString &description);

} // namespace kovra::margin
