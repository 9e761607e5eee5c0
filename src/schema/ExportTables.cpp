#include "schema/ExportTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace exporttables {

using db::Column;
using db::Index;
using db::TableDecl;

Column txt(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }

// One row per file recorded: the day, the batch number and the exchange. The
// unique key keeps a number from being recorded twice for a day's exchange.
TableDecl batchTable(const char *name)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = {Column::date(QStringLiteral("BATCH_DATE")), Column::numeric(QStringLiteral("BATCHNO"), 10, 0),
                 txt("EXCHANGE", 10)};
    t.indexes = {Index{t.name + QStringLiteral("_KEY"),
                       {QStringLiteral("BATCH_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("BATCHNO")}, true}};
    return t;
}

} // namespace exporttables

db::Catalogue exportCatalogue()
{
    using namespace exporttables;
    db::Catalogue c;

    // The NSE files of a day share one counter, whichever window writes them:
    // FILENO is the number of files numbered that day (two digits, so 99 at
    // most). The key lets a number be drawn in one statement.
    TableDecl history;
    history.name = QStringLiteral("UCCHISTORY");
    history.columns = {Column::date(QStringLiteral("FILEDATE"), true), Column::numeric(QStringLiteral("FILENO"), 2, 0)};
    history.primaryKey = {QStringLiteral("FILEDATE")};
    c.add(history);

    // The batches of the MCX window's files and of the USE window's.
    c.add(batchTable("BATCHFILE"));
    c.add(batchTable("USEBATCHFILE"));

    // What the registration files read of the client master besides its own
    // columns: the member flag and the accounts that are no clients of their
    // own (margin and daily-difference accounts), and the depository account.
    c.extend(QStringLiteral("CUPARTYMST"), QStringLiteral("1.3"),
             {txt("MEMBER", 1), txt("MARGINACCOUNT", 10), txt("MARGINACCOUNTCODE", 10), txt("FODAILYDIFFCODE", 10),
              txt("DPID", 16), txt("DPCLIENTID", 16)});
    // A client taken off the terminals keeps his row of the list: "Y" or empty is active.
    c.extend(QStringLiteral("CLIENT_LIST"), QStringLiteral("1.1"), {txt("ACTIVE", 1)});
    // The station of a terminal user id, for the user id file.
    c.extend(QStringLiteral("CUBRANCHFILE"), QStringLiteral("1.1"), {txt("STATION", 20)});
    return c;
}

} // namespace kovra::schema
