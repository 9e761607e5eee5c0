#include "schema/InterestTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace interesttables {

using db::Column;
using db::Index;
using db::TableDecl;

Column itext(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column iday(const char *name) { return Column::date(QString::fromLatin1(name)); }
Column imoney(const char *name) { return Column::numeric(QString::fromLatin1(name), 14, 2); }
Column irun() { return Column::integer(QStringLiteral("RUNNO"), true); }

TableDecl itable(const char *name, QList<Column> columns, QList<Index> indexes)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

} // namespace interesttables

db::Catalogue interestCatalogue()
{
    using namespace interesttables;
    db::Catalogue c;

    // One row per calculation or posting run of the interest window: whose it
    // is and when it was made, so that rows of runs nobody reads any more
    // are removed by a later run.
    TableDecl runs = itable("INTRUN",
                            {irun(), itext("USERID", 20), Column::timestamp(QStringLiteral("MADE")), iday("DATEFROM"),
                             iday("DATETO"), itext("EXCHANGE", 10), itext("CYCLENO", 5)},
                            {});
    runs.primaryKey = {QStringLiteral("RUNNO")};
    c.add(runs);

    // A run's daily debits and credits per client (EXCHANGE: the other
    // segment a row was read from; empty for the company's own ledger).
    c.add(itable("BALANCEFILE1",
                 {irun(), itext("PARTY_CODE", 10), iday("BDATE"), Column::numeric(QStringLiteral("DEBIT")),
                  Column::numeric(QStringLiteral("CREDIT")), itext("EXCHANGE", 10)},
                 {Index{QStringLiteral("BALANCEFILE1_RUN_IDX"), {QStringLiteral("RUNNO"), QStringLiteral("PARTY_CODE")}, false}}));

    // A run's day balances per client: the balance brought forward on the
    // first day, each later day's movement, and the running balance.
    c.add(itable("CRUNBAL",
                 {irun(), itext("BRANCHIND", 10), itext("PARTY_CODE", 10), iday("BDATE"), imoney("BALANCE"), imoney("RUNBAL")},
                 {Index{QStringLiteral("CRUNBAL_IDX"), {QStringLiteral("RUNNO"), QStringLiteral("PARTY_CODE"), QStringLiteral("BDATE")},
                        false}}));

    // A run's interest: each client's days of the period, a row standing for
    // the DAYS days from DT whose balance, interest and taxes are the same
    // (the day's movement and securities' value belong to its first day).
    c.add(itable("INTDETAIL",
                 {irun(),          itext("BRANCHIND", 10), itext("BRNAME", 40),        itext("CODE", 10),
                  itext("NAME", 50), Column::numeric(QStringLiteral("PENPER"), 14, 6), iday("DT"),
                  Column::integer(QStringLiteral("DAYS"), false, QStringLiteral("1")),
                  imoney("BAL"),   imoney("RUNBAL"),       imoney("INTT"),             imoney("STAX"),
                  imoney("SBC"),   imoney("KKC"),          imoney("SECVALUE"),         imoney("MARGIN"),
                  imoney("SECURITY"), itext("CLIENT_STATECD", 10), itext("DEALING_STATECD", 10), itext("UT_STATE", 1),
                  imoney("CGST"),  imoney("SGST"),         imoney("IGST"),             imoney("UTT")},
                 {Index{QStringLiteral("INTDETAIL_IDX"), {QStringLiteral("RUNNO"), QStringLiteral("CODE"), QStringLiteral("DT")}, false}}));

    // Which deposited securities may be pledged ("Y"); the interest's
    // security relief counts only those when asked to.
    c.extend(QStringLiteral("SECURITYDEPOSIT"), QStringLiteral("1.5"), {itext("PLEDGEABLE", 1)});
    return c;
}

} // namespace kovra::schema
