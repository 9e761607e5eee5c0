#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace kovra::db {
class Database;
}
namespace kovra::report {
class Report;
}

namespace kovra::charges {

// The choices of the stamp duty register.
struct StampRegisterCriteria {
    QDate from, to;
    QString exchange;          // empty: every exchange ("All")
    QString branch, client;    // empty: all
    bool statewise = false;    // group by the client's state instead of its branch
    bool strikeBasis = false;  // turnover on the strike price instead of the premium
    bool includeMemberCodes = false;
    bool includeClosing = false;
    bool buysOnly = false;
    bool custodian = false;
};

struct StampRegisterRow {
    QString group, client, name;
    Decimal turnover, stampDuty, staxStamp;
};

// The rows of the register and its totals. A grid line is a client's row, a
// group's sub-total (after its last client) or the grand total (last).
struct StampRegister {
    enum class Kind { Client, SubTotal, GrandTotal };
    struct Line {
        Kind kind;
        StampRegisterRow row;
    };
    QList<StampRegisterRow> rows; // by group, then client
    QList<Line> lines;
    int tradesWithoutMultiplier = 0;

    StampRegisterRow grandTotal() const;
    // What the run found, with counts, and the trades counted without a multiplier.
    QString summary() const;
};

StampRegister stampRegister(db::Database &db, const StampRegisterCriteria &c);

// The register as a report ("Currstamp"): its clients by branch or state,
// each group's sub-total and the grand total, headed with the range. The one
// report behind the viewer, the text print and the exports.
std::shared_ptr<report::Report> stampRegisterReport(const StampRegister &reg, const StampRegisterCriteria &c,
                                                    const QString &companyName);

} // namespace kovra::charges
