/*
 * Moves the dated business of one client to another client's code, for a range of days and where
 * wanted for one contract. A single list names the tables that hold client codes and says for each
 * whether its rows move or stay. A merge first passes all checks, then goes through the list
 * inside one transaction, running one UPDATE per moving table, and finally writes a log row before
 * the commit. The counts gathered on the way feed both the log and the message shown to the user.
 */
#include "clients/ClientMerge.h"

#include "common/DataLocks.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dictionary.h"

namespace kovra::clients {

namespace {

using Action = ClientCodeTable::Action;

// Describes a table whose rows change client. An empty contract match means that a chosen contract
// does not narrow the table, an empty key means that rows are moved without looking for clashes,
// and byExchange set to false means that the exchange is not compared.
ClientCodeTable move(const char *table, const char *code, const char *date, const char *caption,
                     const char *contract = "", QStringList key = {}, bool byExchange = true)
{
    ClientCodeTable t;
    t.table = QString::fromLatin1(table);
    t.codeColumn = QString::fromLatin1(code);
    t.action = Action::Move;
    t.caption = QString::fromLatin1(caption);
    t.dateColumn = QString::fromLatin1(date);
    t.contractMatch = QString::fromLatin1(contract);
    t.keyColumns = std::move(key);
    t.byExchange = byExchange;
    return t;
}

// Describes a table that a merge leaves alone. No action is set here, so the entry relies on the
// default in ClientCodeTable, which must stay Keep for mergeClients to skip it. The reason records
// why the rows stay.
ClientCodeTable keep(const char *table, const char *code, const char *reason)
{
    ClientCodeTable t;
    t.table = QString::fromLatin1(table);
    t.codeColumn = QString::fromLatin1(code);
    t.reason = QString::fromLatin1(reason);
    return t;
}

// Takes a copy, changes it and returns it, so it can be wrapped around move() in the list for
// tables whose exchange column has another name.
ClientCodeTable withExchangeColumn(ClientCodeTable t, const char *column)
{
    t.exchangeColumn = QString::fromLatin1(column);
    return t;
}

// For tables with this key, a row of the new client on the same day and exchange blocks the old
// client's row from moving.
const QStringList dayKey = {QStringLiteral("PDATE"), QStringLiteral("EXCHANGE")};

} // namespace

// The order here is the order of the updates, of the captions given to the observer and of the
// lines in the message. A table may appear more than once when several of its columns hold client
// codes, as PARTYTRN does; each entry then tests and rewrites its own column. A new table with a
// client code needs an entry here, since the merge touches no client table outside this list.
const QList<ClientCodeTable> &clientCodeTables()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<ClientCodeTable> tables = {
        move("CUTRNMAST", "CLIENTCODE", "TRADE_DATE", "Merging Transaction Master", "trade"),
        move("PARTYTRN", "PARTY_CD", "WDATE", "Merging Financial"),
        // The control accounts' lines of a client's bill name the client here.
        move("PARTYTRN", "ETAX_CLIENT", "WDATE", "Merging Contra Lines"),
        move("CUBILL", "CLIENTID", "BDATE", "Merging Bills"),
        move("SCRIPSUMCUR", "CLIENTID", "BDATE", "Merging Bill Details"),
        move("CUSTOCKTRN", "CLIENTCODE", "WDATE", "Merging Stocks", "stock"),
        move("CUMARGIN", "CLIENTCD", "WDATE", "Merging Margins"),
        move("VOUFILE", "CLIENTCODE", "VOUDATE", "Merging Vouchers"),
        move("CUPARTYCONT", "PARTY_CD", "PDATE", "Merging Contract Notes", "", dayKey),
        move("PARTYCONT_NEW", "PARTY_CD", "PDATE", "Merging GST Bill Numbers", "", {QStringLiteral("PDATE")}, false),
        move("CUCTRNMAST", "CLIENTCODE", "TRADE_DATE", "Merging Custodial Trades", "trade"),
        move("CUPARTYCONT_CUST", "PARTY_CD", "PDATE", "Merging Custodial Contract Notes", "", dayKey),
        move("CUCPARTYCONT", "PARTY_CD", "PDATE", "Merging Custodian Contract Numbers", "",
             {QStringLiteral("PDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CONTNAME"), QStringLiteral("STRIKEPRICE"),
              QStringLiteral("OPTIONTYPE"), QStringLiteral("BSFLAG")}),
        move("CUST_CUCHARGES", "CLIENTCD", "TRADE_DATE", "Merging Custodial Charges"),
        move("COTRNMAST", "CLIENTCODE", "TRADE_DATE", "Merging Commodity Trades", "trade"),
        move("FOTRNMAST", "CLIENTCODE", "TRADE_DATE", "Merging Derivative Trades"),
        move("CUTRNMAST_SUMM", "CLIENTCODE", "TRADE_DATE", "Merging Trade Summary", "trade"),
        move("COPARTYCONT", "PARTY_CD", "PDATE", "Merging Commodity Contract Notes", "", dayKey),
        move("CODELIVERY", "CLIENTCODE", "REPORTDATE", "Merging Commodity Deliveries"),
        move("CONSDLTRX", "CLIENTID", "WDATE", "Merging Commodity Deliveries"),
        move("CUSTAMPFILE", "CLIENTCODE", "STAMPDATE", "Merging Stamp Duty"),
        move("STTFILECO", "CLIENTCODE", "STTDATE", "Merging Transaction Tax"),
        move("STTFILEFO", "CLIENTCODE", "STTDATE", "Merging Transaction Tax", "", {}, false),
        move("CUMARGIN_INTFUT", "CLIENTCD", "WDATE", "Merging Margins"),
        move("CUMARGIN_AGTM", "CLIENTCD", "WDATE", "Merging Margins"),
        move("CUMARGIN_MG17", "CLIENTCD", "WDATE", "Merging Margins"),
        move("CUPEAKMGN", "CLIENTCODE", "TDATE", "Merging Margins"),
        move("ADDMARGIN", "CLIENTCD", "WDATE", "Merging Margins"),
        move("SECURITYDEPOSIT", "CLIENTCD", "TRXDATE", "Merging Margins"),
        move("PCRTABLE", "CODE", "TRADE_DATE", "Merging Compliance Figures"),
        move("PENALTY_TB", "CODE", "TR_DATE", "Merging Penalties"),
        withExchangeColumn(move("CLEARING_DATEWISE", "CLIENTCODE", "WDATE", "Merging Transaction Charges"), "EXCH"),
        withExchangeColumn(move("PLEDGE_DATEWISE_NEW", "CLIENTCODE", "WDATE", "Merging Pledge Charges"), "EXCH"),
        keep("CUPARTYMST", "PAR_CODE", "the old client keeps its master row and can still be picked"),
        keep("CUPARTYMST_FIXES", "PARTY_CD", "each client keeps its settings; the new client must have its own on the exchange"),
        keep("CUBROKSLAB", "SLB_CLIENTCD", "the new client's own rates apply to what moves to it"),
        keep("CUPOSITION", "CLIENTCD", "worked out again from the trades by the position run"),
        keep("POS_OPN", "CLIENTCD", "the exchange's position file as it came, replaced by the next load of its day"),
        keep("SYMBOLMARGIN", "CLIENTCD", "worked out again from the trades by the SPAN run"),
        keep("SCHEMEMST_LOG", "CLIENTCD", "the scheme master's history, written as it was changed"),
        keep("CODELIVERY_LOG", "CLIENTCODE", "the deliveries' history, written as they were changed"),
        keep("DELTRADE", "PARTY_CD", "the delivery trades as the trade delivery grid saved them, with no date to move by"),
        keep("INTROBROK", "CLIENTCD", "each client keeps its introducer shares; the new client's own apply to what moves"),
        keep("PLEDGE_TXN", "CLIENTCODE", "the charge screen's work rows of one run, dropped when the screen closes"),
        keep("IMPORTLEGS", "CLIENTCODE", "the staged legs of a trade import, replaced by the next import"),
        keep("TRCU", "CLIENTCODE", "a trade file's staged rows, replaced by the next import"),
        keep("PARTYTRN_OPN", "PARTY_CD", "an older release's opening entries, which nothing reads"),
        keep("PARTYTRN_OPN", "ETAX_CLIENT", "an older release's opening entries, which nothing reads"),
        keep("CUPARTYMST_PENDING", "PAR_CODE", "clients awaiting approval outside the program, which nothing reads"),
        keep("CUDETAILS", "CODE", "an older release's turnover figures, which nothing reads"),
        keep("COIMPORTLEGS", "CLIENTCODE", "the record of the commodity trades a day's imports took"),
        keep("INTDETAIL", "CODE", "an interest calculation's rows of one run, replaced by the next calculation"),
        keep("CUTRN_JDFLAG1", "CLIENTCODE", "the FIFO run's work rows, replaced by its next run from the trades"),
        keep("CUTRN_JDFLAG1", "PAR_CODE", "the FIFO run's work rows, replaced by its next run from the trades"),
        keep("CUPARTYMST_STATUS", "CODE", "the client master's own history"),
        keep("BANKDETAILS", "CLIENTCODE", "the client master's own data"),
        keep("VOU_BANK_IMP", "CLIENTCODE", "an import run's staged rows, released or thrown away by their run"),
        keep("TEMPVOU", "CODE", "an import run's staged lines, released or thrown away by their run"),
        keep("CLIENT_LIST", "CODE", "the client master's own data"),
        keep("PERSONAL_DETAIL", "CODE", "the client master's own data"),
        keep("NOMINEE_DETAIL", "CODE", "the client master's own data"),
        keep("CUREMARK_DETAIL", "CODE", "the client master's own data"),
        keep("STATIC_CODE", "CODE", "not a client code"),
        keep("STATIC_CODE1", "CODE", "not a client code"),
        keep("SCHEMEMST", "CLIENTCD", "a setting of the client by period"),
        keep("TAXMASTER", "CLIENTCD", "a setting of the client by period"),
        keep("EXPENSES_SCHEDULE", "CLIENTCD", "a setting of the client by period"),
        keep("FIXBROKMAST", "CLIENTCD", "a setting of the client by period"),
        keep("ADV_BROK_MST", "CODE", "a setting of the client by period"),
        keep("MARGINTABLE", "CLIENTCODE", "a setting of the client by period"),
        keep("TM_CUST", "CLIENTID", "a code mapping, changed in its master"),
        keep("TMMASTER", "CLIENTID", "a code mapping, changed in its master"),
        keep("CUBRANCHFILE", "CLIENTID", "a code mapping, changed in its master"),
        keep("COBRANCHFILE", "CLIENTID", "a code mapping, changed in its master"),
        keep("CP_TMMST", "CLIENTCD", "a code mapping, changed in its master"),
        keep("CUREVERSE_CODE", "CODE", "a code mapping, changed in its master"),
        keep("TRADEIGNORE", "CODE", "a code mapping, changed in its master"),
        keep("ACGROUP", "CLIENTCD", "group membership, changed in the group form"),
        keep("WELCOMELETTER_LOG", "PAR_CODE", "a record of what was mailed to whom"),
        keep("DIGITAL_LOGFILE", "CODE", "a record of what was mailed to whom"),
        keep("DIGITAL_UPLOAD", "CODE", "a record of what was mailed to whom"),
        keep("BOUNCE_MAIL", "CODE", "a record of what was mailed to whom"),
        keep("CLIENTMERGE_LOG", "OLDCODE", "the record of merges"),
        keep("GSTSTATEMST", "CODE", "not a client code"),
        keep("CITYSTATE", "CODE", "not a client code"),
        keep("PMT_PLAN", "CODE", "not a client code"),
        keep("BRANCHMST", "CODE", "not a client code"),
        keep("STATEMST", "CODE", "not a client code"),
        keep("CUPARTYMST_LOG", "PAR_CODE", "a history of changes"),
        keep("CUPARTYMST_FIXES_LOG", "PARTY_CD", "a history of changes"),
        keep("CUBROKSLAB_LOG", "SLB_CLIENTCD", "a history of changes"),
        keep("CUBILL_LOG", "CLIENTID", "a history of changes"),
        keep("VOUFILE_LOG", "PARTY_CD", "a history of changes"),
    };
    return tables;
}

// Adds up updates, not distinct rows: a PARTYTRN row that names the old client in both PARTY_CD
// and ETAX_CLIENT is counted twice. Rows kept back are left out.
int MergeResult::moved() const
{
    int n = 0;
    for (const MergeStep &s : steps)
        n += s.moved;
    return n;
}

// A step that moved nothing but kept rows still gets its line, since the user has to know what
// stayed behind. With 3 rows moved and 2 kept, new client B2 reads "CUPARTYCONT: 3 (2 kept: B2
// already has them)".
QString MergeResult::message(const MergeRequest &r) const
{
    QStringList lines;
    lines << QStringLiteral("Client Merging Completed: %1 rows of %2 moved to %3").arg(moved()).arg(r.oldCode, r.newCode);
    for (const MergeStep &s : steps) {
        if (s.moved == 0 && s.kept == 0)
            continue; // the tables that held nothing of the old client
        QString line = QStringLiteral("%1: %2").arg(s.table).arg(s.moved);
        if (s.kept)
            line += QStringLiteral(" (%1 kept: %2 already has them)").arg(s.kept).arg(r.newCode);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

// Throws at the first failed check and writes nothing. The plain checks of the form come before
// those that need the database. Codes are tested for blankness after trimming but are compared and
// looked up as given, while the contract name is trimmed throughout.
MergeContract checkMerge(db::Database &db, const MergeRequest &r)
{
    if (r.oldCode.trimmed().isEmpty() || r.newCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Codes are Mandatory!"), r.oldCode.trimmed().isEmpty() ? QStringLiteral("Text5") : QStringLiteral("Text6"));
    // With equal codes, rows in the keyed tables would clash with themselves and be reported as
    // kept, and the others would be rewritten to the value they already had.
    if (r.oldCode == r.newCode)
        throw Refusal(QStringLiteral("The two client codes are the same: nothing to merge."), QStringLiteral("Text6"));
    if (!ClientExists(db, r.oldCode))
        throw Refusal(QStringLiteral("Invalid Client Code! %1 is not in the client master.").arg(r.oldCode), QStringLiteral("Text5"));
    if (!ClientExists(db, r.newCode))
        throw Refusal(QStringLiteral("Invalid Client Code! %1 is not in the client master.").arg(r.newCode), QStringLiteral("Text6"));
    if (r.exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo1"));
    if (!r.from.isValid() || !r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    // Equal dates pass: they make a merge of a single day.
    if (r.to < r.from)
        throw Refusal(QStringLiteral("The last day (%1) is before the first (%2).").arg(DateText::format(r.to), DateText::format(r.from)),
                      QStringLiteral("DTP2"));
    // Business moved to a client without settings on the exchange could be
    // neither billed nor posted.
    if (!ClientExchExists(db, r.exchange, r.newCode))
        throw Refusal(QStringLiteral("%1 has no settings for %2: set the client up on the exchange first.").arg(r.newCode, r.exchange),
                      QStringLiteral("Text6"));
    // An empty name, the state left when no contract was asked for, tells runMove to leave the
    // contract out of its conditions.
    MergeContract contract;
    if (!r.contract.trimmed().isEmpty()) {
        auto q = db.query(QStringLiteral("SELECT SYMBOL, EXPIRYDATE FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND CONTNAME = ?"),
                          {r.exchange, r.contract.trimmed()});
        if (!q.next())
            throw Refusal(QStringLiteral("The contract %1 does not exist on %2.").arg(r.contract.trimmed(), r.exchange),
                          QStringLiteral("Text9"));
        // The name serves the trade tables, the symbol and expiry the stock table, which is
        // matched by those two columns. All three come from one CUCONTRACTS row, so both kinds of
        // table are narrowed to the same contract.
        contract.name = r.contract.trimmed();
        contract.symbol = q.text(0);
        contract.expiry = q.date(1);
    }
    // A merge rewrites trades and postings of every day of the range: a
    // locked first day locks the merge.
    if (IsTradeLocked(db, r.from, r.userId, r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("DTP1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    QDate voucherLock;
    // Trades and vouchers have separate locks. The list moves both kinds of row, CUTRNMAST as well
    // as VOUFILE and PARTYTRN, so either lock is enough to refuse the merge.
    if (IsVoucherLocked(db, r.exchange, r.from, r.userId, voucherLock))
        throw Refusal(DataLockedMessage, QStringLiteral("DTP1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    return contract;
}

namespace {

// Runs one entry of the list as a single UPDATE. The condition is built in pieces, with the values
// added in the same order, because the same text and values serve again for counting the rows that
// stayed.
MergeStep runMove(db::Database &db, const ClientCodeTable &t, const MergeRequest &r, const MergeContract &contract)
{
    MergeStep step{t.caption, t.table};
    // Both end days are included. A row without a date meets neither comparison and stays with the
    // old client.
    QString where = QStringLiteral("%1 = ? AND %2 >= ? AND %2 <= ?").arg(t.codeColumn, t.dateColumn);
    QVariantList binds{r.oldCode, r.from, r.to};
    // Entries with byExchange off, PARTYCONT_NEW and STTFILEFO, move the client's rows of all
    // exchanges in the range, whichever exchange was chosen.
    if (t.byExchange) {
        where += QStringLiteral(" AND %1 = ?").arg(t.exchangeColumn);
        binds << r.exchange;
    }
    // A chosen contract narrows only the entries marked "trade" or "stock". The others, such as
    // bills, postings and margins, still move everything the client has in the range.
    if (!contract.name.isEmpty() && t.contractMatch == QLatin1String("trade")) {
        where += QStringLiteral(" AND SECURITYNAME = ?");
        binds << contract.name;
    } else if (!contract.name.isEmpty() && t.contractMatch == QLatin1String("stock")) {
        where += QStringLiteral(" AND SYMBOL = ? AND EXPIRYDATE = ?");
        binds << contract.symbol << contract.expiry;
    }
    QString clash;
    QVariantList clashBinds;
    // Where the new client already has a row with the same key, the old client's row is held back
    // so that the new client does not end up with two. If both have a CUPARTYCONT row for one day
    // and exchange, the old one stays; days that only the old client has are moved.
    if (!t.keyColumns.isEmpty()) {
        QStringList same;
        for (const QString &k : t.keyColumns)
            same << QStringLiteral("k.%1 = o.%1").arg(k);
        // Here k is the new client's row and o the row being updated, named by the UPDATE below. A
        // null in a key column equals nothing, so such a row is not seen as a clash.
        clash = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {%1} k WHERE k.%2 = ? AND %3)")
                    .arg(t.table, t.codeColumn, same.join(QStringLiteral(" AND ")));
        clashBinds << r.newCode;
    }
    // The values follow the text: the new code for SET, then those of the condition, then the new
    // code again for the clash test. That last one is absent for tables without a key.
    step.moved = db.exec(QStringLiteral("UPDATE {%1} AS o SET %2 = ? WHERE %3%4").arg(t.table, t.codeColumn, where, clash),
                         QVariantList{r.newCode} + binds + clashBinds);
    // This count has to come after the UPDATE. Moved rows no longer carry the old code, so what
    // still meets the condition is what was held back: of 5 rows with 2 clashes, 3 are moved and
    // the count gives 2. Run earlier, it would give 5.
    if (!t.keyColumns.isEmpty())
        step.kept = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE %2").arg(t.table, where), binds).toInt();
    return step;
}

} // namespace

MergeResult mergeClients(db::Database &db, const MergeRequest &r, const MergeObserver &observer)
{
    // Checked before the transaction opens, so a refusal has nothing to undo. The contract found
    // here is passed to all steps, which spares them looking it up again.
    const MergeContract contract = checkMerge(db, r);
    MergeResult result;
    // The moves and the log row share this transaction. An exception in between leaves the
    // function before the commit, so a merge is not left half done.
    db::Transaction tx(db);
    for (const ClientCodeTable &t : clientCodeTables()) {
        if (t.action == Action::Keep)
            continue;
        // A table the company no longer has (an older company's COPARTYCONT,
        // whose rows became CUPARTYCONT) holds nothing to move.
        if (t.table == QLatin1String("COPARTYCONT") && !db::TableExists(db, t.table))
            continue;
        // The observer is optional. It is called before the step it names and while the
        // transaction is open, so time spent in it prolongs the transaction.
        if (observer)
            observer(t.caption);
        result.steps << runMove(db, t, r, contract);
    }
    // Unlike the message, the log also lists steps that moved nothing, and it gives no kept
    // counts. A text may begin "CUTRNMAST=12 PARTYTRN=30 PARTYTRN=4", with PARTYTRN once for each
    // of its two code columns.
    QStringList detail;
    for (const MergeStep &s : result.steps)
        detail << QStringLiteral("%1=%2").arg(s.table).arg(s.moved);
    // Written before the commit, so that the log has a row for a merge exactly when its moves were
    // stored. The contract name is the trimmed one from the check, empty when the merge was not
    // limited to a contract.
    db.exec(QStringLiteral("INSERT INTO {CLIENTMERGE_LOG} (MERGEDATE, LOGIN_USERID, EXCHANGE, OLDCODE, NEWCODE, DATEFROM, "
                           "DATETO, CONTNAME, ROWSMOVED, DETAIL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {db::Clock::now(db), r.userId, r.exchange, r.oldCode, r.newCode, r.from, r.to, contract.name, result.moved(),
             detail.join(QLatin1Char(' '))});
    tx.commit();
    return result;
}

} // namespace kovra::clients
