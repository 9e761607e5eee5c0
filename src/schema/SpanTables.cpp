#include "schema/SpanTables.h"

namespace kovra::schema {

namespace spantables {

using db::Column;
using db::TableDecl;

Column sText(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column sNum(const char *name, int precision, int scale) { return Column::numeric(QString::fromLatin1(name), precision, scale); }

} // namespace spantables

db::Catalogue spanCatalogue()
{
    using namespace spantables;
    db::Catalogue c;

    // One row per price, risk array or rate of an imported risk parameter
    // file. A new import of an exchange and date replaces that set alone, so
    // one company's import never touches another's, and an earlier day's set
    // stays readable. LINE_NO keeps the file's order within the set.
    TableDecl risk;
    risk.name = QStringLiteral("CUREPCAT$_PARAM_FILE");
    risk.columns = {sText("EXCHANGE", 6), Column::date(QStringLiteral("WDATE"), true),
                    Column::integer(QStringLiteral("LINE_NO"), true), sText("INSTRUMENT_TYPE", 6),
                    sText("SYMBOL", 10), sText("INDEXTYPE", 5), Column::date(QStringLiteral("EXPDATE")),
                    sNum("PRICE", 14, 6)};
    for (int k = 1; k <= 16; ++k)
        risk.columns.append(Column::numeric(QStringLiteral("PARA%1").arg(k, 2, 10, QLatin1Char('0')), 14, 6));
    risk.columns += {sNum("SPREADVAL", 14, 6), sNum("DELTA", 9, 6), sNum("STRIKEPRICE", 8, 2), sText("CALLPUTFLAG", 1)};
    risk.primaryKey = {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("LINE_NO")};
    risk.indexes = {{QStringLiteral("CUREPCAT_PARAM_SYMBOL_IDX"),
                     {QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"), QStringLiteral("WDATE")}, false}};
    c.add(risk);

    // Exposure margin percentage and lot quantity per instrument and type
    // ("FUTCUR", "OPTCUR", or empty for both).
    TableDecl mtm;
    mtm.name = QStringLiteral("CUMTMPER");
    mtm.columns = {Column::serial(QStringLiteral("MTMPER_ID")), sText("INSTRUMENT", 12), sNum("LOTSIZE", 6, 0),
                   sNum("MTMVALPER", 7, 3), sText("TYPE", 6)};
    mtm.indexes = {{QStringLiteral("CUMTMPER_INSTRUMENT_IDX"), {QStringLiteral("INSTRUMENT")}, false}};
    c.add(mtm);

    // The client-wise SPAN run's results: one row per client and symbol (and
    // a premium-only row per client without positions), kept per exchange and
    // date so that any date calculated before can be shown again.
    TableDecl sym;
    sym.name = QStringLiteral("SYMBOLMARGIN");
    sym.columns = {Column::serial(QStringLiteral("SYMBOLMARGIN_ID")), Column::date(QStringLiteral("WDATE"), true),
                   sText("EXCHANGE", 10), sText("CLIENTCD", 20), sText("SYMBOL", 20), sNum("SPAN", 14, 2),
                   sNum("MTMVALUE", 14, 2), sNum("PREM_MARGIN", 14, 2)};
    sym.indexes = {{QStringLiteral("SYMBOLMARGIN_RUN_IDX"),
                    {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCD"), QStringLiteral("SYMBOL")},
                    false}};
    c.add(sym);
    return c;
}

} // namespace kovra::schema
