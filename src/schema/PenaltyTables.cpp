#include "schema/PenaltyTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace penaltytables {

using db::Column;
using db::Index;
using db::TableDecl;

Column ptext(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column pdate(const char *name) { return Column::date(QString::fromLatin1(name)); }
Column pamount(const char *name) { return Column::numeric(QString::fromLatin1(name), 14, 2); }

} // namespace penaltytables

db::Catalogue penaltyCatalogue()
{
    using namespace penaltytables;
    db::Catalogue c;

    // One row per penalised client of a record of the exchange's shortfall
    // penalty file; a re-run of the exchange, trade date and file type
    // replaces its rows. The letters read them by trade date and exchange.
    TableDecl penalties;
    penalties.name = QStringLiteral("PENALTY_TB");
    penalties.columns = {ptext("EXCHANGE", 10),       pdate("WDATE"),         pdate("TR_DATE"), ptext("CODE", 15),
                         pamount("SHORTFAL_AMT"),     pamount("PENALTY_AMT"), Column::numeric(QStringLiteral("FILETYPE"), 1, 0)};
    penalties.indexes = {Index{QStringLiteral("PENALTY_TB_DAY_IDX"), {QStringLiteral("TR_DATE"), QStringLiteral("EXCHANGE")}, false}};
    c.add(penalties);

    // Every client code moved by the review of a posted penalty file: the
    // bill's control number, the code before and after, who and when.
    TableDecl moves;
    moves.name = QStringLiteral("PENALTY_CODE_LOG");
    moves.columns = {Column::serial(QStringLiteral("PENALTY_CODE_LOG_ID")),
                     ptext("EXCHANGE", 10),
                     pdate("TR_DATE"),
                     Column::numeric(QStringLiteral("FILETYPE"), 1, 0),
                     Column::integer(QStringLiteral("CONTROLNO")),
                     ptext("OLD_CODE", 15),
                     ptext("NEW_CODE", 15),
                     Column::integer(QStringLiteral("LINES")),
                     ptext("USERID", 20),
                     Column::timestamp(QStringLiteral("CHANGED_AT"))};
    c.add(moves);
    return c;
}

} // namespace kovra::schema
