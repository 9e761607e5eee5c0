/*
 * Fills a test database with one firm and its clients, and reads back what an export did to files
 * and to the database. The seeding goes through insertRow: addFirm gives the member ids, and
 * addClient writes a master row plus one row per exchange in CUPARTYMST_FIXES. addGoldenClients
 * builds on addClient, so a change to its defaults reaches the golden files as well. After an
 * export, compareGoldenBytes checks the written bytes, markedOn lists the clients flagged as sent
 * and pendingCodes those still waiting. The exchange list is shared, and its order ties the member
 * ids to their exchanges.
 */
#pragma once

#include "TestDb.h"

#include "exports/UccExport.h"

#include "db/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace kovra::test {

// A row of a table, its columns by name; values bound as they are.
inline void insertRow(db::Database &db, const QString &table, const QVariantMap &row)
{
    // Names, markers and values are gathered in one pass, so the nth marker belongs to the nth
    // value. A QVariantMap runs in key order, not in the order written by the caller: a row with
    // PARTY_CD and EXCHANGE gives "(EXCHANGE, PARTY_CD) VALUES (?, ?)". An empty row would give an
    // empty column list.
    QStringList names, marks;
    QVariantList binds;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    // The three-argument arg() fills all places in a single pass, so a percent sign inside a name
    // is not taken for another place. The values never enter the text; they travel in binds.
    db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)").arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            binds);
}

// The exchanges of the registration files, each with the firm's member id.
inline const QStringList &uccExchanges()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // addFirm pairs this list with its ids by position: reordering it here gives the exchanges
    // other members' ids.
    static const QStringList e{QStringLiteral("NSE"), QStringLiteral("USE"), QStringLiteral("MCX"), QStringLiteral("BSE"),
                               QStringLiteral("NCDEX")};
    return e;
}

// Writes one CUPARA row per exchange. Index 1, for example, joins USE with U0077, and that id
// comes back in the batch file name USE_27032026_UCCU0077.M01.
inline void addFirm(db::Database &db)
{
    const QStringList ids{QStringLiteral("12345"), QStringLiteral("U0077"), QStringLiteral("M0055"), QStringLiteral("B0011"),
                          QStringLiteral("N0900")};
    // The loop runs over the exchanges, not the ids, so an exchange added to uccExchanges needs an
    // id at the same position here, or ids.at(i) goes past the end.
    for (int i = 0; i < uccExchanges().size(); ++i)
        insertRow(db, QStringLiteral("CUPARA"), {{QStringLiteral("EXCHANGE"), uccExchanges().at(i)},
                                                 {QStringLiteral("NSETRDID"), ids.at(i)},
                                                 {QStringLiteral("COMPANY"), QStringLiteral("ACME BROKING")}});
}

// A client every window selects: a registered client of every exchange, not
// yet sent anywhere, with the fields the files need; `extra` overrides.
inline void addClient(db::Database &db, const QString &code, const QVariantMap &extra = {},
                      const QStringList &exchanges = uccExchanges())
{
    // These defaults give a client an address, a tax number and an opening date, but no e-mail,
    // phone or birth date. The explicit QString around the joined name makes a plain string of it
    // first, as a string-builder expression cannot be stored in a QVariant.
    QVariantMap row{
        {QStringLiteral("PAR_CODE"), code},
        {QStringLiteral("PAR_NAME"), QString(QStringLiteral("CLIENT ") + code)},
        {QStringLiteral("CATG"), QStringLiteral("CLIENT")},
        {QStringLiteral("GROUPCODE"), QStringLiteral("Sundry Debtors/Creditors")},
        {QStringLiteral("ACTIVEFLAG"), QStringLiteral("1111")},
        {QStringLiteral("ITAXNO"), QStringLiteral("ABCPK1234F")},
        {QStringLiteral("PAR_ADD1"), QStringLiteral("1 MAIN ROAD")},
        {QStringLiteral("PAR_ADD2"), QStringLiteral("FORT")},
        {QStringLiteral("CITY"), QStringLiteral("MUMBAI")},
        {QStringLiteral("STATE"), QStringLiteral("MAHARASHTRA")},
        {QStringLiteral("COUNTRY"), QStringLiteral("INDIA")},
        {QStringLiteral("PINCODE"), QStringLiteral("400001")},
        {QStringLiteral("BRANCHIND"), QStringLiteral("HO")},
        {QStringLiteral("INTRODATE"), QDate(2026, 3, 2)},
    };
    // insert() replaces the value of a key that is already there and adds the key otherwise. C002
    // thus turns CITY from MUMBAI into DELHI, keeps COUNTRY as INDIA and gains a DOB column that
    // the defaults lack.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    insertRow(db, QStringLiteral("CUPARTYMST"), row);
    // No EXPFLAG is given here, so the rows start out without the 'Y' that markedOn looks for. The
    // short code is the exchange's first letter, an S and the client code: NSE and C001 give
    // NSC001, and so does NCDEX. With an empty exchange list the client gets his master row alone.
    for (const QString &e : exchanges)
        insertRow(db, QStringLiteral("CUPARTYMST_FIXES"), {{QStringLiteral("PARTY_CD"), code},
                                                           {QStringLiteral("EXCHANGE"), e},
                                                           {QStringLiteral("SHORTCODE"), QString(e.left(1) + QStringLiteral("S") + code)}});
}

// The small client set of the golden files: an individual of three names, a
// HUF of two, a company of four words with two directors, a client of one
// name without his optional fields, and one whose values hold the files'
// separators and a line break.
inline void addGoldenClients(db::Database &db)
{
    // The fullest of the individuals. His bank address holds a comma, yet the NSE window's
    // expected message names only C003 and C005 as having had a separator replaced. All five
    // opening dates lie between 2 and 26 March 2026, before the 27 March on which the window tests
    // run.
    addClient(db, QStringLiteral("C001"),
              {{QStringLiteral("PAR_NAME"), QStringLiteral("RAM KUMAR SHARMA")},
               {QStringLiteral("ITAXNO"), QStringLiteral("ABCPS1234F")},
               {QStringLiteral("PAR_ADD1"), QStringLiteral("12 MARINE LINES")},
               {QStringLiteral("PAR_ADD2"), QStringLiteral("CHURCHGATE")},
               {QStringLiteral("PAR_ADD3"), QStringLiteral("NEAR STATION")},
               {QStringLiteral("PAR_ADD11"), QStringLiteral("PLOT 4")},
               {QStringLiteral("PAR_ADD21"), QStringLiteral("SECTOR 9")},
               {QStringLiteral("CPFLAG"), QStringLiteral("N")},
               {QStringLiteral("PER_UCCSTATECD"), QStringLiteral("27")},
               {QStringLiteral("PER_PINCODE"), QStringLiteral("400703")},
               {QStringLiteral("EMAILNO"), QStringLiteral("ram@example.in")},
               {QStringLiteral("MOBILENOS"), QStringLiteral("9820012345")},
               {QStringLiteral("PHNOS"), QStringLiteral("22001100")},
               {QStringLiteral("STDCODE"), QStringLiteral("022")},
               {QStringLiteral("DOB"), QDate(1980, 4, 5)},
               {QStringLiteral("GENDER"), QStringLiteral("M")},
               {QStringLiteral("FNAME"), QStringLiteral("KRISHNA SHARMA")},
               {QStringLiteral("MARITAL_STATUS"), QStringLiteral("01")},
               {QStringLiteral("NATIONALITY"), QStringLiteral("1")},
               {QStringLiteral("UCCSTATECD"), QStringLiteral("27")},
               {QStringLiteral("UCCCOUNTRYCD"), QStringLiteral("101")},
               {QStringLiteral("UCCCODE_MCX"), QStringLiteral("MH")},
               {QStringLiteral("BANKNAME1"), QStringLiteral("STATE BANK")},
               {QStringLiteral("BANKADD11"), QStringLiteral("FORT, MUMBAI")},
               {QStringLiteral("BANKADD12"), QStringLiteral("MAIN BRANCH")},
               {QStringLiteral("BANKACNO1"), QStringLiteral("00112233")},
               {QStringLiteral("AC_TYPE"), QStringLiteral("SAVINGS")},
               {QStringLiteral("OCCUPATION"), QStringLiteral("4")},
               {QStringLiteral("GROSSINCOMERANGE"), QStringLiteral("3")},
               {QStringLiteral("GROSSINCOMEDATE"), QDate(2025, 3, 31)},
               {QStringLiteral("NETWORTHINCOME"), QStringLiteral("0.5")},
               {QStringLiteral("NETWORTHDATE"), QDate(2025, 3, 31)},
               {QStringLiteral("PEP"), QStringLiteral("0")},
               {QStringLiteral("DPID"), QStringLiteral("IN300123")},
               {QStringLiteral("DPCLIENTID"), QStringLiteral("10002000")},
               {QStringLiteral("NOMINEEFLAG"), QStringLiteral("Y")},
               {QStringLiteral("SHORTNM"), QStringLiteral("RAMK")},
               {QStringLiteral("INTRODATE"), QDate(2026, 3, 2)}});
    // PAR_ADD1 is not overridden, so this client keeps the default "1 MAIN ROAD" in front of his
    // Delhi address. As in real PANs, the fourth letter of ITAXNO follows the kind of client: P in
    // C001, H here and C in C003.
    addClient(db, QStringLiteral("C002"),
              {{QStringLiteral("PAR_NAME"), QStringLiteral("GUPTA HUF")},
               {QStringLiteral("ITAXNO"), QStringLiteral("AAAHG5678K")},
               {QStringLiteral("PAR_ADD2"), QStringLiteral("KAROL BAGH")},
               {QStringLiteral("CITY"), QStringLiteral("DELHI")},
               {QStringLiteral("STATE"), QStringLiteral("DELHI")},
               {QStringLiteral("PINCODE"), QStringLiteral("110005")},
               {QStringLiteral("MOBILENOS"), QStringLiteral("9810099999")},
               {QStringLiteral("DOB"), QDate(1975, 12, 1)},
               {QStringLiteral("AC_TYPE"), QStringLiteral("CURRENT")},
               {QStringLiteral("UCICATG"), QStringLiteral("HUF")},
               {QStringLiteral("OCCUPATION"), QStringLiteral("99")},
               {QStringLiteral("OCCUPATION_OTH"), QStringLiteral("FAMILY BUSINESS")},
               {QStringLiteral("PEP"), QStringLiteral("2")},
               {QStringLiteral("CPFLAG"), QStringLiteral("Y")},
               {QStringLiteral("INTRODATE"), QDate(2026, 3, 10)}});
    // The line break of the set sits in this client's ROC_CONTADD, which is why the tests expect
    // C003 in the message about replaced separators. He has an INCORPDATE and no DOB. CUST_ISD and
    // CUST_STD are bound as numbers, unlike the codes around them, which are text.
    addClient(db, QStringLiteral("C003"),
              {{QStringLiteral("PAR_NAME"), QStringLiteral("ACME EXPORTS PRIVATE LIMITED")},
               {QStringLiteral("ITAXNO"), QStringLiteral("AAACA9999Z")},
               {QStringLiteral("PAR_ADD1"), QStringLiteral("5 PARK STREET")},
               {QStringLiteral("PAR_ADD2"), QStringLiteral("2ND FLOOR")},
               {QStringLiteral("CITY"), QStringLiteral("KOLKATA")},
               {QStringLiteral("STATE"), QStringLiteral("WEST BENGAL")},
               {QStringLiteral("PINCODE"), QStringLiteral("700016")},
               {QStringLiteral("EMAILNO"), QStringLiteral("accounts@acme.example")},
               {QStringLiteral("INCORPDATE"), QDate(2001, 7, 15)},
               {QStringLiteral("ROC_REGNO"), QStringLiteral("U51909WB2001PTC093000")},
               {QStringLiteral("ROC_AUTH"), QStringLiteral("ROC KOLKATA")},
               {QStringLiteral("ROC_PLACE"), QStringLiteral("KOLKATA")},
               {QStringLiteral("CIN"), QStringLiteral("U51909WB2001PTC093000")},
               {QStringLiteral("ROC_CONTPERSON"), QStringLiteral("ANIL MEHTA")},
               {QStringLiteral("ROC_CONTDESG"), QStringLiteral("DIRECTOR")},
               {QStringLiteral("ROC_CONTADD"), QStringLiteral("5 PARK STREET\nKOLKATA")},
               {QStringLiteral("ROC_DR_ITAXNO"), QStringLiteral("AABPM1111A")},
               {QStringLiteral("ROC_DR_PHONE"), QStringLiteral("9830011111")},
               {QStringLiteral("ROC_DR_EMAIL"), QStringLiteral("anil@acme.example")},
               {QStringLiteral("DIN1"), QStringLiteral("00123456")},
               {QStringLiteral("ROC_CONTPERSON2"), QStringLiteral("SUNITA RAO")},
               {QStringLiteral("ROC_CONTDESG2"), QStringLiteral("DIRECTOR")},
               {QStringLiteral("ROC_CONTITAXNO2"), QStringLiteral("AACPR2222B")},
               {QStringLiteral("ROC_CONTPHONE2"), QStringLiteral("9830022222")},
               {QStringLiteral("DIN2"), QStringLiteral("00654321")},
               {QStringLiteral("GROSSINCOMERANGE"), QStringLiteral("6")},
               {QStringLiteral("NETWORTHINCOME"), QStringLiteral("125000000")},
               {QStringLiteral("NETWORTHDATE"), QDate(2025, 3, 31)},
               {QStringLiteral("POA"), QStringLiteral("Y")},
               {QStringLiteral("CUST_NAME"), QStringLiteral("SAFE CUSTODY LTD")},
               {QStringLiteral("CUST_STATE"), QStringLiteral("27-Maharashtra")},
               {QStringLiteral("CUST_COUNTRY"), QStringLiteral("101-India")},
               {QStringLiteral("CUST_ISD"), 91},
               {QStringLiteral("CUST_STD"), 22},
               {QStringLiteral("INTRODATE"), QDate(2026, 3, 20)}});
    // His address, city and pin code come from addClient's defaults, while e-mail, phones and
    // birth date stay unset. The pending list test later clears his ITAXNO to get a client without
    // a PAN.
    addClient(db, QStringLiteral("C004"),
              {{QStringLiteral("PAR_NAME"), QStringLiteral("SURESH")},
               {QStringLiteral("ITAXNO"), QStringLiteral("ABCPD4321E")},
               {QStringLiteral("COUNTRY"), QStringLiteral("INDIA")},
               {QStringLiteral("INTRODATE"), QDate(2026, 3, 25)}});
    // Commas stand in the name and first address line, bars in the second line and the phone
    // numbers. Though several of his fields are affected, the tests expect his code once in the
    // message.
    addClient(db, QStringLiteral("C005"),
              {{QStringLiteral("PAR_NAME"), QStringLiteral("NIRAV, PATEL")},
               {QStringLiteral("ITAXNO"), QStringLiteral("ABCPP7777Q")},
               {QStringLiteral("PAR_ADD1"), QStringLiteral("FLAT 3, WING B")},
               {QStringLiteral("PAR_ADD2"), QStringLiteral("ANDHERI | EAST")},
               {QStringLiteral("PHNOS"), QStringLiteral("2200|2201")},
               {QStringLiteral("INTRODATE"), QDate(2026, 3, 26)}});
}

// KOVRA_FIXTURES wins when it is set and not empty. Otherwise the folder is found from this
// header's own path: tests/exports leads to tests/fixtures, and the file is looked for in its
// exports folder. The path is returned whether or not the file exists.
inline QString exportsFixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("exports/") + name);
}

// Opened without the Text flag, so line endings come back just as they were written. A file that
// cannot be opened gives the same empty result as an empty file, and callers have to tell the two
// apart themselves.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares a written file with its golden file, byte for byte
// (KOVRA_WRITE_GOLDEN=1 writes the golden file instead).
inline void compareGoldenBytes(const QString &path, const QString &name)
{
    const QByteArray actual = fileBytes(path);
    const QString golden = exportsFixture(name);
    // Being set is enough, whatever the value, so 0 switches writing on too. The function returns
    // before any comparison, so a run in this mode says nothing about whether the output was
    // right.
    if (qEnvironmentVariableIsSet("KOVRA_WRITE_GOLDEN")) {
        QFile f(golden);
        // Opening creates the file but not its folder, so the fixtures folder has to exist. A
        // failed QVERIFY leaves this helper only; the calling test is marked as failed but goes on
        // with its next line.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual);
        return;
    }
    const QByteArray expected = fileBytes(golden);
    // A missing golden file reads as empty, and without this check an export that wrote nothing
    // would match it. The path is printed so that the file can be found or written.
    QVERIFY2(!expected.isEmpty(), qPrintable(golden));
    if (actual != expected) {
        // Both sides are cut into lines so that the failure shows the first differing line instead
        // of two whole files. value(i) gives an empty line past the end, so files of unequal
        // length can be walked together. Latin-1 turns each byte into one character, whatever the
        // encoding.
        const QList<QByteArray> a = actual.split('\n'), b = expected.split('\n');
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
            if (a.value(i) != b.value(i)) {
                QCOMPARE(QString::fromLatin1(a.value(i)), QString::fromLatin1(b.value(i)));
                break;
            }
        // Reached when the bytes differ but no line did. For "a" against "a" with a final line
        // break, the lines are "a" against "a" and an empty one; value(1) is empty on both sides,
        // and this comparison is what fails the test.
        QCOMPARE(actual, expected);
    }
}

// The clients of an exchange marked as sent, in code order.
inline QStringList markedOn(db::Database &db, const QString &exchange)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT PARTY_CD FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ? AND EXPFLAG = 'Y'"), {exchange});
    while (q.next())
        out << q.text(0);
    // The query sets no order, so the codes are sorted here and tests can compare them with a
    // fixed list.
    out.sort();
    return out;
}

// Takes the first column of each pending row as the client code. Unlike markedOn it does not sort,
// so the order is the one the export code gives, and a row must have at least one column.
inline QStringList pendingCodes(db::Database &db, const QString &exchange)
{
    QStringList out;
    for (const QStringList &row : exports::pendingUccClients(db, exchange, false, false))
        out << row.first();
    return out;
}

} // namespace kovra::test
