/*
 * Reads a day's client margin rows for an edit grid, derives short falls and totals, and writes
 * back edits, single deletions and bulk deposits. A MarginScope names the table and, with its
 * date, exchange and file type, the rows. showMargins gives out each row's id and ROWVERSION;
 * saveMargins and deleteMarginRow send both back in their WHERE, so a statement that touches no
 * row means the row has moved on. The bulk path previews and updates through one shared condition,
 * and raises the version so that grids shown earlier notice. The three writers log inside their
 * transaction and commit last, so leaving early keeps nothing.
 */
#include "margin/MarginGrid.h"
#include "common/Lookups.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::margin {

Decimal MarginRow::shownDeposit() const { return deposit.sign() < 0 ? Decimal() : deposit; }

// Works on the stored deposit, so a negative one adds to the gap: margin 1000 and deposit -200
// give 1200, while deposit 1500 gives 0.
Decimal MarginRow::shortFall() const
{
    const Decimal s = margin - deposit;
    return s.sign() > 0 ? s : Decimal();
}

// Starts from the short fall already held at 0, so a surplus deposit does not offset the other
// balances. Margin 1000, deposit 400 and balances of 150 in all leave 450; a negative balance
// raises the result instead.
Decimal MarginRow::netShortFall() const
{
    const Decimal s = shortFall() - (commodity + mcxCurrency + bse);
    return s.sign() > 0 ? s : Decimal();
}

// Compares with the shown deposit, not the stored one, so it can differ from shortFall(): with
// margin 0 and a stored deposit of -50 the row is not short here, yet shortFall() is 50.
bool MarginRow::isShort() const { return shownDeposit() < margin; }

namespace {

using db::Database;

// Shared by the show and bulk functions. The date is tested first, so it is the one named when
// both are missing; the file type is not tested.
void refuseWithoutDate(const MarginScope &scope)
{
    if (!scope.date.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    if (scope.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing!"), QStringLiteral("Combo2"));
}

// Names a row by its client code as typed, else by its file code, else by its number alone: "row 3
// (AB12)" or "row 3".
QString rowName(const MarginEdit &e)
{
    QString who = e.clientCode.isEmpty() ? e.fileCode : e.clientCode;
    return who.isEmpty() ? QStringLiteral("row %1").arg(e.gridRow) : QStringLiteral("row %1 (%2)").arg(e.gridRow).arg(who);
}

} // namespace

MarginDay showMargins(Database &db, const MarginScope &scope, bool initTotalAddsSpecMargin)
{
    refuseWithoutDate(scope);
    MarginDay day;
    day.scope = scope;
    // The LEFT JOIN keeps rows whose client code is empty or not in the master; an inner join
    // would hide the very rows the operator has to complete.
    auto q = db.query(QStringLiteral("SELECT m.MARGIN_ID, m.ROWVERSION, m.ACTUALCODE, p.PAR_NAME, m.CLIENTCD, "
                                     "COALESCE(m.MARGIN, 0), COALESCE(m.MTMVALUE, 0), COALESCE(m.INITMARGIN, 0), "
                                     "COALESCE(m.DEPOSITMARGIN, 0), COALESCE(m.MARGINCR, 0), COALESCE(m.SECURITYCR, 0), "
                                     "COALESCE(m.DEMVAL, 0), COALESCE(m.CASHCR, 0), COALESCE(m.SPLMGN1, 0), "
                                     "COALESCE(m.COMBAL, 0), COALESCE(m.MCXNSEBAL, 0), COALESCE(m.BSEBAL, 0), "
                                     "COALESCE(m.BANKRECP, 0), COALESCE(m.DPPOA, 0), COALESCE(m.FDRVAL, 0), COALESCE(m.MTM_T, 0), "
                                     "COALESCE(m.REGMGN, 0), COALESCE(m.SPLMGN, 0) "
                                     "FROM {%1} m LEFT JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                                     "WHERE m.WDATE = ? AND m.EXCHANGE = ? AND m.FILETYPE = ? ORDER BY m.MARGIN_ID")
                          .arg(scope.table()),
                      {scope.date, scope.exchange, scope.fileType});
    Decimal special;
    while (q.next()) {
        MarginRow r;
        r.id = q.integer(0);
        r.version = q.integer(1);
        r.fileCode = q.text(2);
        r.clientName = q.text(3);
        r.clientCode = q.text(4);
        // The pointers stand in the order of the SELECT's amounts, from column 5 (MARGIN) to
        // column 22 (SPLMGN). A column added or moved in one list must move in the other and in
        // the loop's bound, or amounts land silently in the wrong member. Note that specialMargin
        // comes from SPLMGN1 and splMargin from SPLMGN.
        Decimal *amounts[] = {&r.margin,     &r.extremeLoss, &r.initMargin,    &r.deposit,  &r.marginAccount,
                              &r.securityAccount, &r.demat,  &r.finBalance,    &r.specialMargin, &r.commodity,
                              &r.mcxCurrency, &r.bse,        &r.bankReceipt,   &r.dpPoa,    &r.fdr,
                              &r.mtmT1,  &r.regularMargin, &r.splMargin};
        for (int i = 0; i < 18; ++i)
            *amounts[i] = q.decimal(5 + i);
        day.totalExtremeLoss += r.extremeLoss;
        day.totalInitMargin += r.initMargin;
        // Sums what the grid shows: stored deposits of 500 and -200 total 500, not 300.
        day.totalDeposit += r.shownDeposit();
        special += r.specialMargin;
        day.rows << r;
    }
    // The special margins are summed apart in the loop and join the total once here; the rows' own
    // initial margins stay as stored.
    if (initTotalAddsSpecMargin)
        day.totalInitMargin += special;
    return day;
}

// Conflicts are tested first because saveMargins sets both counts to 0 in that case, which would
// otherwise read as "no row was changed".
QString MarginSaveResult::message() const
{
    if (!conflicts.isEmpty())
        return QStringLiteral("Nothing was saved: another operator changed these rows since they were shown:\n%1\n"
                              "Your changes are still in the grid. Show(F8) the day again to see theirs, then repeat yours.")
            .arg(conflicts.join(QLatin1Char('\n')));
    if (updated == 0 && inserted == 0)
        return QStringLiteral("Nothing to save: no row was changed.");
    return QStringLiteral("Margin File Saved Successfully\n%1 row(s) updated, %2 row(s) added.").arg(updated).arg(inserted);
}

// The column names go into saveMargins' SQL as text, so they must stay constants of the code.
// `first` takes the edit's extremeLoss cell and `second` its initMargin cell.
MarginGridColumns MarginGridColumns::extremeAndInitial()
{
    return {QStringLiteral("MTMVALUE"), QStringLiteral("INITMARGIN"), QStringLiteral("Extreme Loss"), QStringLiteral("Initial Margin")};
}

// With this pair the extremeLoss cell is written to REGMGN and the initMargin cell to SPLMGN; the
// captions make the messages speak of the headings this grid shows.
MarginGridColumns MarginGridColumns::regularAndSpecial()
{
    return {QStringLiteral("REGMGN"), QStringLiteral("SPLMGN"), QStringLiteral("Regular Margin"), QStringLiteral("Special Margin")};
}

// Runs in two passes: the first parses and checks all the edits into `rows` and collects the
// problems, the second writes inside one transaction. Conflicts can show up only in the second
// pass, so that one goes through to its end to name them all and then gives the whole save up.
MarginSaveResult saveMargins(Database &db, const MarginScope &shown, const QList<MarginEdit> &changed, const QString &user,
                             const QString &machine, const MarginGridColumns &columns)
{
    if (!shown.isValid())
        throw Refusal(QStringLiteral("Show(F8) the day's margins first: the grid shows no day to save into."),
                      QStringLiteral("Command1"));
    // Every cell is checked before anything is written: the operator hears of
    // every bad cell at once, and a save is whole or nothing.
    struct Checked {
        // Points into `changed`, which outlives `rows`; the edit is still needed for its id,
        // version and grid number when writing.
        const MarginEdit *edit;
        QString client, fileCode;
        Decimal margin, extremeLoss, initMargin, deposit, securityAccount;
    };
    QList<Checked> rows;
    QStringList problems;
    QSet<QString> clients;
    for (const MarginEdit &e : changed) {
        Checked c{&e, e.clientCode.trimmed().toUpper(), e.fileCode.trimmed().toUpper(), {}, {}, {}, {}, {}};
        // Comes before the amounts are parsed, so a bad number in such a row raises no problem,
        // and a saved row whose client id was blanked keeps what is stored.
        if (c.client.isEmpty())
            continue; // a row without a client id is not saved
        const std::pair<const QString *, Decimal *> cells[] = {
            {&e.margin, &c.margin},   {&e.extremeLoss, &c.extremeLoss}, {&e.initMargin, &c.initMargin},
            {&e.deposit, &c.deposit}, {&e.securityAccount, &c.securityAccount}};
        // Runs parallel to `cells`: caption i names the cell at i in the message, so both lists
        // must keep one order.
        const QString captions[] = {QStringLiteral("Total Margin"), columns.firstCaption, columns.secondCaption,
                                    QStringLiteral("Deposit Margin"), QStringLiteral("Security A/c")};
        for (int i = 0; i < 5; ++i) {
            const auto v = parseMarginAmount(*cells[i].first);
            if (!v)
                problems << QStringLiteral("%1: %2 \"%3\" is not a number.").arg(rowName(e), captions[i], *cells[i].first);
            else
                *cells[i].second = *v;
        }
        // A set, so that a client with several edited rows is looked up and reported once.
        clients.insert(c.client);
        rows << c;
    }
    for (const QString &client : clients) {
        if (!ClientExists(db, client))
            problems << QStringLiteral("Client Id %1 is not in the client master.").arg(client);
    }
    if (!problems.isEmpty()) {
        // The set of clients gives its members in no fixed order; sorting makes the list
        // repeatable. It sorts as text, so "row 10" stands before "row 2".
        problems.sort();
        throw Refusal(QStringLiteral("Nothing was saved:\n") + problems.join(QLatin1Char('\n')), QStringLiteral("Grid1"));
    }

    MarginSaveResult result;
    // Opened after the checks, so a refusal for bad cells holds no transaction. A return or
    // exception before commit() undoes the writes.
    db::Transaction tx(db);
    // The column names are the two pairs above, never the operator's text.
    const QString update = QStringLiteral("UPDATE {%1} SET DEPOSITMARGIN = ?, CLIENTCD = ?, ACTUALCODE = ?, MARGIN = ?, %2 = ?, "
                                          "%3 = ?, SECURITYCR = ?, ROWVERSION = ROWVERSION + 1 "
                                          "WHERE MARGIN_ID = ? AND ROWVERSION = ? AND WDATE = ? AND EXCHANGE = ?")
                               .arg(shown.table(), columns.first, columns.second);
    // The deposit stands between the desk's two columns here, while the update binds it first. The
    // binds below follow this order, so do not copy them from one statement to the other.
    const QString insert = QStringLiteral("INSERT INTO {%1} (CLIENTCD, ACTUALCODE, WDATE, MARGIN, %2, DEPOSITMARGIN, %3, "
                                          "SECURITYCR, FILETYPE, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(shown.table(), columns.first, columns.second);
    for (const Checked &c : rows) {
        const MarginEdit &e = *c.edit;
        if (e.id != 0) {
            // The version in the WHERE and the raise in the SET work as a pair: two operators
            // shown version 7 both send 7, the first save makes it 8, and the second matches no
            // row. A deleted row gives 0 in the same way.
            const int n = db.exec(update, {QVariant::fromValue(c.deposit), c.client, c.fileCode, QVariant::fromValue(c.margin),
                                           QVariant::fromValue(c.extremeLoss), QVariant::fromValue(c.initMargin),
                                           QVariant::fromValue(c.securityAccount), e.id, e.version, shown.date, shown.exchange});
            if (n == 0)
                result.conflicts << rowName(e);
            else
                ++result.updated;
        } else {
            db.exec(insert, {c.client, c.fileCode, shown.date, QVariant::fromValue(c.margin), QVariant::fromValue(c.extremeLoss),
                             QVariant::fromValue(c.deposit), QVariant::fromValue(c.initMargin),
                             QVariant::fromValue(c.securityAccount), shown.fileType, shown.exchange});
            ++result.inserted;
        }
    }
    // Returns without commit(). The counts go back to 0 because the updates they counted are
    // undone too.
    if (!result.conflicts.isEmpty()) {
        result.updated = result.inserted = 0;
        return result; // rolled back: nothing of this save stays
    }
    // Logged before the commit, so the log row and the saved rows stand or fall together; a save
    // that changed nothing leaves no log row.
    if (result.updated + result.inserted > 0)
        logMarginActivity(db, user, machine, QStringLiteral("MARGIN_EDIT_SAVE"),
                          QStringLiteral("%1 %2 %3: %4 row(s) updated, %5 added")
                              .arg(shown.exchange, DateText::format(shown.date), shown.fileType)
                              .arg(result.updated)
                              .arg(result.inserted));
    tx.commit();
    return result;
}

bool deleteMarginRow(Database &db, const MarginScope &shown, qint64 id, qint64 version, const QString &user,
                     const QString &machine)
{
    db::Transaction tx(db);
    auto q = db.query(QStringLiteral("SELECT CLIENTCD, ACTUALCODE FROM {%1} WHERE MARGIN_ID = ?").arg(shown.table()), {id});
    // Read before the DELETE, since the log needs a name for a row that will be gone: the client
    // code, or the file code when there is none.
    const QString who = q.next() ? (q.text(0).isEmpty() ? q.text(1) : q.text(0)) : QString();
    if (db.exec(QStringLiteral("DELETE FROM {%1} WHERE MARGIN_ID = ? AND ROWVERSION = ?").arg(shown.table()), {id, version}) == 0)
        return false;
    logMarginActivity(db, user, machine, QStringLiteral("MARGIN_EDIT_DELETE"),
                      QStringLiteral("%1 %2 %3: row of %4 deleted").arg(shown.exchange, DateText::format(shown.date), shown.fileType, who));
    tx.commit();
    return true;
}

// SECTYPE is read by position, "1" meaning set: "01010" passes, while "11010" fails on the full
// lock in front. The size test comes first so that at(3) stays in range; a user without a row
// gives an empty text and has no right.
bool mayBulkUpdateDeposits(Database &db, const QString &user)
{
    const QString s = db.scalar(QStringLiteral("SELECT SECTYPE FROM {CUMNUFILE} WHERE UPPER(USERID) = ? AND MNUNAME = ?"),
                                {user.toUpper(), BulkDepositRight})
                          .toString();
    // full lock, view, add, edit, delete
    return s.size() >= 4 && s.at(0) != QLatin1Char('1') && s.at(3) == QLatin1Char('1');
}

namespace {

// Replaces whatever `binds` held and fills it in the order of the question marks, so the caller
// must not put further parameters before the condition.
QString bulkWhere(const MarginScope &scope, BulkDeposit kind, QVariantList &binds)
{
    binds = {scope.date, scope.exchange};
    if (kind == BulkDeposit::EqualMargin) {
        binds << scope.fileType;
        return QStringLiteral("WDATE = ? AND EXCHANGE = ? AND FILETYPE = ?");
    }
    // Without the COALESCE a row with no file type would drop out, since NULL NOT IN (...) is not
    // true in SQL.
    if (kind == BulkDeposit::MarginPlus1500DepositRows)
        return QStringLiteral("WDATE = ? AND EXCHANGE = ? AND COALESCE(FILETYPE, 'MG13') NOT IN ('MG16', 'MG17')");
    return QStringLiteral("WDATE = ? AND EXCHANGE = ?");
}

// Words for the question and the log alone; the sum itself is the SQL in applyBulkDeposit, and a
// change to one needs a change to the other.
QString bulkWhat(BulkDeposit kind)
{
    return kind == BulkDeposit::EqualMargin ? QStringLiteral("the Total Margin")
                                            : QStringLiteral("the Total Margin + 1500, rounded to the nearest 1000");
}

} // namespace

QString BulkDepositPreview::question(BulkDeposit kind) const
{
    return QStringLiteral("This sets the Deposit Margin of %1 client(s) (%2 row(s) of file type %3) to %4, "
                          "in place of the deposits worked out or typed.\nDo you want to continue?")
        .arg(clients)
        .arg(rows)
        .arg(fileTypes.isEmpty() ? QStringLiteral("-") : fileTypes.join(QStringLiteral(", ")), bulkWhat(kind));
}

BulkDepositPreview previewBulkDeposit(Database &db, const MarginScope &scope, BulkDeposit kind)
{
    refuseWithoutDate(scope);
    QVariantList binds;
    const QString where = bulkWhere(scope, kind, binds);
    BulkDepositPreview p;
    // COUNT(DISTINCT) passes over nulls, so rows without a client count as rows but not as
    // clients: rows of A, A and none give 1 client and 3 rows.
    auto q = db.query(QStringLiteral("SELECT COUNT(DISTINCT CLIENTCD), COUNT(*) FROM {%1} WHERE %2").arg(scope.table(), where), binds);
    if (q.next()) {
        p.clients = int(q.integer(0));
        p.rows = int(q.integer(1));
    }
    auto t = db.query(QStringLiteral("SELECT DISTINCT COALESCE(FILETYPE, '(none)') FROM {%1} WHERE %2 ORDER BY 1").arg(scope.table(), where),
                      binds);
    while (t.next())
        p.fileTypes << t.text(0);
    return p;
}

// Lets the database work out each deposit from the row's own margin. With the 1500 rule a margin
// of 12000 gives 13.5, rounded to 14, so 14000; 11900 gives 13.4 and so 13000.
int applyBulkDeposit(Database &db, const MarginScope &scope, BulkDeposit kind, const QString &user, const QString &machine)
{
    refuseWithoutDate(scope);
    if (!mayBulkUpdateDeposits(db, user))
        throw Refusal(QStringLiteral("You have no right to set the deposits of the day in bulk (menu right \"%1\").").arg(BulkDepositRight),
                      QString());
    // Taken before the update for the log's client count and file types; the number of rows logged
    // and returned is the update's own.
    const BulkDepositPreview p = previewBulkDeposit(db, scope, kind);
    QVariantList binds;
    const QString where = bulkWhere(scope, kind, binds);
    // Rounded through the database: half away from zero on both engines.
    const QString value = kind == BulkDeposit::EqualMargin ? QStringLiteral("MARGIN")
                                                           : QStringLiteral("ROUND((MARGIN + 1500) / 1000, 0) * 1000");
    db::Transaction tx(db);
    // Raising ROWVERSION makes a grid shown before this run conflict on Save, instead of putting
    // its old deposits back.
    const int n = db.exec(QStringLiteral("UPDATE {%1} SET DEPOSITMARGIN = %2, ROWVERSION = ROWVERSION + 1 WHERE %3")
                              .arg(scope.table(), value, where),
                          binds);
    logMarginActivity(db, user, machine, QStringLiteral("MARGIN_BULK_DEPOSIT"),
                      QStringLiteral("%1 %2%3: Deposit Margin = %4 on %5 row(s) of %6 client(s), file type(s) %7")
                          .arg(scope.exchange, DateText::format(scope.date),
                               kind == BulkDeposit::EqualMargin ? QLatin1Char(' ') + scope.fileType : QString(), bulkWhat(kind))
                          .arg(n)
                          .arg(p.clients)
                          .arg(p.fileTypes.join(QStringLiteral(", "))));
    tx.commit();
    return n;
}

} // namespace kovra::margin
