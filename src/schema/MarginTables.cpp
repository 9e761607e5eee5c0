#include "schema/MarginTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace margintables {

using db::Column;
using db::Index;
using db::TableDecl;

Column mText(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column mAmount(const char *name, int precision = 14) { return Column::numeric(QString::fromLatin1(name), precision, 2); }
Column mDay(const char *name) { return Column::date(QString::fromLatin1(name)); }

// One import of one file kind is the rows of a date, exchange and kind.
TableDecl clientMarginTable(const char *name)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = clientMarginColumns();
    t.indexes = {{t.name + QStringLiteral("_DAY_IDX"),
                  {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE")}, false}};
    return t;
}

} // namespace margintables

QList<db::Column> clientMarginColumns()
{
    using namespace margintables;
    return {mDay("WDATE"), mText("EXCHANGE", 10), mText("FILETYPE", 10), mText("ACTUALCODE", 20), mText("CLIENTCD", 10),
            Column::integer(QStringLiteral("SLNO")), mText("RECORDMIRROR", 0), mAmount("MARGIN", 18),
            mAmount("INITMARGIN", 18), mAmount("MTMVALUE", 18), mAmount("TOTALMGN", 18), mAmount("SPLMGN", 18),
            mAmount("SPLMGN1"), mAmount("MTMLOSS"), mAmount("PEAKMGN"), mAmount("NET_BUY_PREMIUM"), mText("TMID", 5),
            mText("CMID", 5), mAmount("REGMGN")};
}

db::Catalogue marginCatalogue()
{
    using namespace margintables;
    db::Catalogue c;
    c.add(clientMarginTable("CUMARGIN"));
    c.add(clientMarginTable("CUMARGIN_INTFUT"));
    c.add(clientMarginTable("CUMARGIN_AGTM"));
    c.add(clientMarginTable("CUMARGIN_MG17"));

    TableDecl peak;
    peak.name = QStringLiteral("CUPEAKMGN");
    peak.columns = {mText("EXCHANGE", 10), mDay("TDATE"), mText("ACTUALCODE", 20), mText("CLIENTCODE", 20),
                    Column::numeric(QStringLiteral("PEAKMGN"), 18, 4), mText("FILETYPE", 10), mText("CMCODE", 10),
                    mText("FILERECORD", 500)};
    peak.indexes = {{QStringLiteral("CUPEAKMGN_DAY_IDX"),
                     {QStringLiteral("TDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE")}, false}};
    c.add(peak);

    // The codes whose margin lines a company imports ("M" rows), kept by the
    // user-id maintenance; its owner declares the rest.
    c.add(TableDecl{QStringLiteral("CUBRANCHFILE"),
                    {mText("EXCHANGE", 10), mText("RECORDTYPE", 1), mText("BRANCHCODE", 12), mText("CLIENTID", 10),
                     mText("PROCLIENT", 10), mText("CTCLID", 16), mText("PREFIX", 20), mText("BROKERCODE", 10),
                     mText("REMARKS", 50)},
                    {},
                    {{QStringLiteral("CUBRANCHFILE_CODE"), {QStringLiteral("EXCHANGE"), QStringLiteral("BRANCHCODE")}, false}}});

    // The file type of the ledger's margin rows: MARGINFLAG for the standard
    // posting, MTYPE for the posting by components (the margin date, scrip
    // and audit columns come with the bill lines).
    c.extend(QStringLiteral("PARTYTRN"), QStringLiteral("1.3"), {mText("MARGINFLAG", 10), mText("MTYPE", 4)});
    // CUPARA.EXCL_ELM, the default of the margin edit forms' variance choice,
    // is declared with the exchange parameters.
    return c;
}

} // namespace kovra::schema
