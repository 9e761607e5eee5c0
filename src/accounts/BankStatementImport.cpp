#include "accounts/BankStatementImport.h"

#include "accounts/BankReconciliation.h"
#include "accounts/WorkbookSheet.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kovra::accounts {

namespace {

using db::Database;

constexpr int kNarrWidth = 70, kRefWidth = 30;

Refusal sheetRefusal(int row, const QString &what)
{
    return Refusal(QStringLiteral("Row %1 of the statement: %2. Nothing was imported.").arg(row).arg(what), QStringLiteral("Text1"),
                   QStringLiteral("Validate"));
}

QString cellText(const QVariantList &row, int col)
{
    const QVariant v = row.value(col);
    if (v.isNull())
        return {};
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    if (v.userType() == QMetaType::QDate)
        return DateText::format(v.toDate());
    return v.toString().trimmed();
}

// A transaction line's serial number: a number cell or digits.
bool isSerial(const QVariantList &row)
{
    const QVariant v = row.value(0);
    if (v.userType() == qMetaTypeId<Decimal>())
        return true;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(cellText(row, 0)).hasMatch();
}

// Rupees and paise, thousands commas allowed ("1,23,456.75"); never rounded.
std::optional<Decimal> money(const QVariantList &row, int col)
{
    const QVariant v = row.value(col);
    std::optional<Decimal> d;
    if (v.userType() == qMetaTypeId<Decimal>())
        d = v.value<Decimal>();
    else {
        static const QRegularExpression shape(QStringLiteral("^-?[\\d,]*\\.?\\d*$"));
        const QString t = cellText(row, col);
        if (t.isEmpty() || !shape.match(t).hasMatch())
            return std::nullopt;
        d = Decimal::parse(QString(t).remove(QLatin1Char(',')));
    }
    if (d && d->places() > 2)
        return std::nullopt;
    return d;
}

QString lineKey(const QDate &day, const QString &narr, const QString &ref, const Decimal &debit, const Decimal &credit)
{
    return QStringList{day.toString(Qt::ISODate), narr.trimmed(), ref.trimmed(), debit.toFixed(2), credit.toFixed(2)}.join(QChar(0x1f));
}

QString lineKey(const StatementLine &l) { return lineKey(l.day, l.narr, l.refNo, l.debit, l.credit); }

// The keys of the bank's stored statement rows between two days.
QSet<QString> storedKeys(Database &db, const QString &bankCode, const QDate &from, const QDate &to)
{
    const QString dp = db.dialect().dateParam();
    QSet<QString> keys;
    for (auto q = db.query(QStringLiteral("SELECT BOOKDATE, NARR, REFNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0) FROM {BANKDATA} "
                                          "WHERE BANKCODE = ? AND BOOKDATE >= %1 AND BOOKDATE <= %1")
                               .arg(dp),
                           {bankCode, from, to});
         q.next();)
        keys.insert(lineKey(q.date(0), q.text(1), q.text(2), q.decimal(3), q.decimal(4)));
    return keys;
}

StatementLine readLine(const QVariantList &row, int sheetRow)
{
    StatementLine l;
    l.sheetRow = sheetRow;
    const QVariant day = row.value(1);
    if (day.userType() == QMetaType::QDate)
        l.day = day.toDate();
    else if (const auto d = DateText::parse(cellText(row, 1)))
        l.day = *d;
    else
        throw sheetRefusal(sheetRow, QStringLiteral("the date \"%1\" is no dd-mm-yyyy date").arg(cellText(row, 1)));
    l.narr = cellText(row, 2);
    l.refNo = cellText(row, 3);
    if (l.narr.size() > kNarrWidth)
        throw sheetRefusal(sheetRow, QStringLiteral("the description is longer than %1 characters").arg(kNarrWidth));
    if (l.refNo.size() > kRefWidth)
        throw sheetRefusal(sheetRow, QStringLiteral("the cheque number is longer than %1 characters").arg(kRefWidth));
    const QString mark = cellText(row, 4).toUpper();
    const auto amount = money(row, 5);
    if (!amount || !(*amount > Decimal(0)))
        throw sheetRefusal(sheetRow, QStringLiteral("the amount \"%1\" is no positive amount in rupees and paise").arg(cellText(row, 5)));
    if (mark == QLatin1String("DR") || mark == QLatin1String("D") || mark == QLatin1String("DEBIT"))
        l.debit = *amount;
    else if (mark == QLatin1String("CR") || mark == QLatin1String("C") || mark == QLatin1String("CREDIT"))
        l.credit = *amount;
    else
        throw sheetRefusal(sheetRow, QStringLiteral("the mark \"%1\" is neither Dr nor Cr").arg(cellText(row, 4)));
    if (!cellText(row, 6).isEmpty()) {
        const auto balance = money(row, 6);
        if (!balance)
            throw sheetRefusal(sheetRow, QStringLiteral("the balance \"%1\" is no amount in rupees and paise").arg(cellText(row, 6)));
        l.balance = *balance;
    }
    return l;
}

} // namespace

StatementImportPlan planStatementImport(Database &db, const QString &bankCode, const QList<QVariantList> &sheet)
{
    const QString code = bankCode.trimmed().toUpper();
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Bank Code is Missing!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
    const QList<BankAccount> banks = bankAccounts(db);
    if (std::none_of(banks.begin(), banks.end(), [&](const BankAccount &b) { return b.code == code; }))
        throw Refusal(QStringLiteral("Invalid Bank Code!"), QStringLiteral("Text2"), QStringLiteral("Validate"));

    StatementImportPlan plan;
    plan.bankCode = code;
    QList<StatementLine> read;
    for (int i = 0; i < sheet.size(); ++i) {
        const QVariantList &row = sheet[i];
        const QString first = cellText(row, 0);
        if (first.startsWith(QLatin1String("Account No"))) {
            QString no = first.mid(10).trimmed();
            while (no.startsWith(QLatin1Char(':')) || no.startsWith(QLatin1Char('.')))
                no = no.mid(1).trimmed();
            plan.accountNo = no;
            continue;
        }
        if (first.isEmpty() || !isSerial(row))
            continue;
        read << readLine(row, i + 1);
    }
    if (read.isEmpty())
        throw Refusal(QStringLiteral("The statement holds no transaction line: nothing was imported."), QStringLiteral("Text1"),
                      QStringLiteral("Validate"));

    const auto [lo, hi] = std::minmax_element(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.day < b.day; });
    const QSet<QString> stored = storedKeys(db, code, lo->day, hi->day);
    QSet<QString> seen;
    for (const StatementLine &l : std::as_const(read)) {
        const QString key = lineKey(l);
        if (seen.contains(key))
            ++plan.repeatedInSheet;
        else if (stored.contains(key))
            ++plan.importedBefore;
        else
            plan.lines << l;
        seen.insert(key);
    }
    return plan;
}

StatementImportPlan planStatementWorkbook(Database &db, const QString &bankCode, const QString &path)
{
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the bank's statement file."), QStringLiteral("Text1"), QStringLiteral("Validate"));
    return planStatementImport(db, bankCode, readWorkbookFirstSheet(path, QStringLiteral("Text1")));
}

QString statementImportQuestion(const StatementImportPlan &plan)
{
    return QStringLiteral("%1 statement line(s) of %2 to import; %3 repeated in the file and %4 imported before are left out.\n"
                          "Import them?")
        .arg(plan.lines.size())
        .arg(plan.bankCode)
        .arg(plan.repeatedInSheet)
        .arg(plan.importedBefore);
}

int applyStatementImport(Database &db, const QString &user, const StatementImportPlan &plan)
{
    if (plan.lines.isEmpty())
        return 0;
    const auto [lo, hi] =
        std::minmax_element(plan.lines.begin(), plan.lines.end(), [](const auto &a, const auto &b) { return a.day < b.day; });
    const QDate today = db::Clock::today(db);
    db::Transaction tx(db);
    const QSet<QString> stored = storedKeys(db, plan.bankCode, lo->day, hi->day);
    for (const StatementLine &l : plan.lines)
        if (stored.contains(lineKey(l)))
            throw Refusal(QStringLiteral("Another import stored row %1 of this statement meanwhile: nothing was imported. Import again.")
                              .arg(l.sheetRow),
                          QStringLiteral("Command1"), QStringLiteral("Validate"));
    db::BulkLoad load(db, QStringLiteral("BANKDATA"),
                      {QStringLiteral("BANKCODE"), QStringLiteral("BOOKDATE"), QStringLiteral("VALUEDATE"), QStringLiteral("NARR"),
                       QStringLiteral("REFNO"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("LBALANCE"),
                       QStringLiteral("IMPORT_DATE"), QStringLiteral("RECO_FLAG")});
    for (const StatementLine &l : plan.lines) {
        load.beginRow(l.sheetRow);
        load.text(plan.bankCode);
        load.date(l.day);
        load.date(l.day);
        load.text(l.narr);
        load.text(l.refNo);
        load.number(l.debit);
        load.number(l.credit);
        load.number(l.balance);
        load.date(today);
        load.text(QStringView(u"U"));
    }
    const int stored_ = int(load.finish());
    schema::writeActivityLog(db, QStringLiteral("BANK_IMPORT"),
                             QStringLiteral("%1 statement row(s) of %2 (account %3), %4 to %5, imported by %6")
                                 .arg(stored_)
                                 .arg(plan.bankCode, plan.accountNo.isEmpty() ? QStringLiteral("-") : plan.accountNo,
                                      DateText::format(lo->day), DateText::format(hi->day), user));
    tx.commit();
    return stored_;
}

QString statementImportDone(const StatementImportPlan &plan, int stored)
{
    return QStringLiteral(" Inserted \n%1 statement row(s) stored; %2 repeated in the file and %3 imported before left out.")
        .arg(stored)
        .arg(plan.repeatedInSheet)
        .arg(plan.importedBefore);
}

} // namespace kovra::accounts
