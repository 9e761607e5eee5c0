/*
 * Saves one mapping beside a set of existing master rows and compares the table afterwards, or the
 * text of the refusal, with what the case expects. Both sides are written as short rows of words:
 * Company.master puts the existing ones into the tables by plain SQL, while saveLine sends the new
 * one through the save functions under test and dump reads the table back. The last test joins
 * saving to the import: it saves several mappings and then lets Company.resolve match trade legs
 * against them.
 */
#include "MappingCompany.h"
#include "TestMain.h"

#include "clients/Mappings.h"
#include "core/Refusal.h"

using namespace mappingtest;

namespace {

QStringList words(const QString &line)
{
    // Words must be parted by exactly one space: a double space would count as an empty word and
    // shift the ones after it.
    QStringList w = line.split(QLatin1Char(' '));
    for (QString &s : w)
        if (s == QLatin1String("-"))
            s.clear();
    // Padding lets saveLine index w[0] to w[4] once the kind is taken off, however short the row
    // is. "U 300 C002" becomes U, 300, C002 and three empty strings.
    while (w.size() < 6)
        w << QString();
    return w;
}

// Saves one mapping written as a master row of MappingCompany ("U", "P",
// "V", "C", "TM", "TC"), or "CPTM|TMUCC|CPUCC first second client"; answers
// the table it writes.
QString saveLine(db::Database &db, const QString &line, const QString &exchange, int &written)
{
    QStringList w = words(line);
    // Taking the kind off shifts the rest, so w[0] is the first word after it.
    const QString kind = w.takeFirst();
    // These four kinds share one table and one save function; r.kind tells them apart. A U row
    // leaves it at the default of TerminalMapping.
    if (kind == QLatin1String("U") || kind == QLatin1String("P") || kind == QLatin1String("V") || kind == QLatin1String("C")) {
        TerminalMapping r;
        r.exchange = exchange;
        r.code = w[0];
        if (kind == QLatin1String("U")) {
            r.client = w[1], r.proClient = w[2], r.ctclId = w[3], r.prefix = w[4];
        } else if (kind == QLatin1String("P")) {
            r.kind = TerminalKind::Prefix, r.client = w[1];
        } else if (kind == QLatin1String("V")) {
            r.kind = TerminalKind::ValidCode;
        } else {
            r.kind = TerminalKind::ValidCtcl, r.ctclId = w[1];
        }
        written = saveTerminalMapping(db, r, QStringLiteral("Text1"));
        return QStringLiteral("CUBRANCHFILE");
    }
    if (kind == QLatin1String("TM")) {
        // The row reads member, UCC, client, but the mapping takes member, client, exchange, UCC.
        // "TM 500 U1 C002" on NSE is therefore passed as 500, C002, NSE, U1.
        written = saveMemberMapping(db, {w[0], w[2], exchange, w[1]}, QStringLiteral("txtTMID"));
        return QStringLiteral("TMMASTER");
    }
    if (kind == QLatin1String("TC")) {
        // A member or exchange written after the client is not passed on here; the exchange comes
        // from the parameter. Company.master does read those two words.
        written = saveCustodianMapping(db, {w[0], w[1], exchange}, QStringLiteral("Text2"));
        return QStringLiteral("TM_CUST");
    }
    // A kind that matched nothing so far ends as CpUcc, so a new kind needs its own branch before
    // this point.
    const CombinedKind combined = kind == QLatin1String("TMUCC") ? CombinedKind::TmUcc
        : kind == QLatin1String("CPTM")                          ? CombinedKind::CpTm
                                                                 : CombinedKind::CpUcc;
    // The two codes follow the order in the kind's name: "CPTM CP1 500 C002" gives CP1 and then
    // 500, "TMUCC 50000 U1 C002" gives 50000 and then U1.
    written = saveCombinedMapping(db, {combined, exchange, w[0], w[1], w[2]}, QStringLiteral("Text10"));
    return QStringLiteral("CP_TMMST");
}

// A table's rows as text, in a fixed order.
QStringList dump(db::Database &db, const QString &table)
{
    QStringList rows;
    auto q = db.query(QStringLiteral("SELECT * FROM {%1}").arg(table));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.text(i);
        rows << values.join(QLatin1Char('|'));
    }
    // The query asks for no order, so the rows are sorted here; otherwise two dumps of the same
    // table could differ. Equal rows stay separate entries, which lets size() serve as the row
    // count.
    rows.sort();
    return rows;
}

} // namespace

class MappingSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // `expected` is "written/rows of the table after", or "!" and the text the
    // refusal names; a refused save leaves the table as it was.
    void save_data()
    {
        // This is the exchange of the saved row. The masters go in under NSE whatever it says,
        // apart from a TC or TM row that names its own.
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QStringList>("masters");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a plain row saved again updates it") << "NSE" << QStringList{"U 300 C001 - - -"} << "U 300 C002" << "1/1";
        QTest::newRow("another CTCL id adds a row")
            << "NSE" << QStringList{"U 300 C001 - CTCL00000001 -"} << "U 300 C002 - CTCL00000002" << "1/2";
        QTest::newRow("an empty prefix beside a prefixed row adds a row")
            << "NSE" << QStringList{"U 300 C001 - - X9"} << "U 300 C002" << "1/2";
        // The ids share 123456789012 and differ in the 13th character, A against B.
        QTest::newRow("CTCL ids alike in their first 12 characters clash")
            << "NSE" << QStringList{"U 300 C001 - 123456789012A -"} << "U 300 C002 - 123456789012B"
            << "!user id 300 CTCL id 123456789012A client C001";
        // Both masters fit the saved row, so there is no single row to update; the refusal names
        // the first.
        QTest::newRow("a row held twice already is refused, not updated twice")
            << "NSE" << QStringList{"U 300 C001 - - -", "U 300 C002 - - -"} << "U 300 C003" << "!user id 300 client C001";
        QTest::newRow("BSE tells them apart by the 13th")
            << "BSE" << QStringList{"U 300 C001 - 123456789012A -"} << "U 300 C002 - 123456789012B" << "1/2";
        QTest::newRow("user ids equal but for leading zeros clash")
            << "NSE" << QStringList{"U 0042 C001 - - -"} << "U 42 C002" << "!user id 0042";
        QTest::newRow("rows of another exchange never clash")
            << "BSE" << QStringList{"U 0042 C001 - - -"} << "U 42 C002" << "1/2";
        // A code such as ABC1 begins with AB and with ABC, so it would match both rows.
        QTest::newRow("a prefix that begins another clashes")
            << "NSE" << QStringList{"P AB C003"} << "P ABC C004" << "!type P user id AB client C003";
        QTest::newRow("and the other way round") << "NSE" << QStringList{"P ABC C003"} << "P AB C004" << "!user id ABC";
        QTest::newRow("a prefix row without client maps nothing") << "NSE" << QStringList{"P AB C003"} << "P ABC -" << "1/2";
        QTest::newRow("an admitted code saved again writes nothing") << "NSE" << QStringList{"V C001"} << "V C001" << "0/1";
        QTest::newRow("a CTCL row without CTCL id was added again on every save")
            << "NSE" << QStringList{"C 300 -"} << "C 300 -" << "0/1";
        QTest::newRow("a member-wide row of another client clashes")
            << "NSE" << QStringList{"TM 500 - C001"} << "TM 500 - C002" << "!TM id 500 client C001";
        // Saved without a UCC, the member's row of that client lost its UCC;
        // a second row used to be added beside it.
        QTest::newRow("an empty UCC makes the client's UCC row member-wide, no second row")
            << "NSE" << QStringList{"TM 500 U1 C001"} << "TM 500 - C001" << "1/1";
        QTest::newRow("an empty UCC for another client adds its row")
            << "NSE" << QStringList{"TM 500 U1 C001"} << "TM 500 - C002" << "1/2";
        QTest::newRow("a UCC of its own beside the client's UCC row")
            << "NSE" << QStringList{"TM 500 U1 C001"} << "TM 500 U2 C001" << "1/2";
        QTest::newRow("a UCC row beside the member-wide row")
            << "NSE" << QStringList{"TM 500 - C001"} << "TM 500 U1 C002" << "1/2";
        QTest::newRow("a CP code of another client clashes")
            << "NSE" << QStringList{"TC CP1 C001"} << "TC CP1 C002" << "!CP code CP1 client C001";
        // The fourth word puts this master under BSE, while the new row goes to NSE.
        QTest::newRow("a CP code of another exchange does not")
            << "NSE" << QStringList{"TC CP1 C001 - BSE"} << "TC CP1 C002" << "1/2";
        QTest::newRow("a pair of codes saved again takes the new client")
            << "NSE" << QStringList{"CP CP1 500 - C001"} << "CPTM CP1 500 C002" << "1/1";
        QTest::newRow("a TM id of six characters is refused in the TM/CP mapping")
            << "NSE" << QStringList() << "CPTM CP1 500001 C002" << "!TM Id is longer than 5 characters.";
        QTest::newRow("a TM id of five is taken") << "NSE" << QStringList() << "TMUCC 50000 U1 C002" << "1/1";
        QTest::newRow("a TM id of six is taken in the TM master") << "NSE" << QStringList() << "TM 500001 - C002" << "1/1";
        // The two masters hold the same CP code and TM id and differ in UCC and client, so the
        // pair does not single out one row.
        QTest::newRow("a pair held by two rows is refused")
            << "NSE" << QStringList{"CP CP1 500 - C001", "CP CP1 500 U9 C002"} << "CPTM CP1 500 C003" << "!CP code CP1 TM id 500";
    }
    void save()
    {
        QFETCH(QString, exchange);
        QFETCH(QStringList, masters);
        QFETCH(QString, row);
        QFETCH(QString, expected);
        Company c;
        for (const QString &m : masters)
            c.master(m, QStringLiteral("NSE"));
        // The table has to be known before the save, because a refused save returns no name. The
        // blank in "TM " keeps TMUCC rows out of the first branch.
        const QString table = row.startsWith(QLatin1String("TM ")) ? QStringLiteral("TMMASTER")
            : row.startsWith(QLatin1String("TC "))                 ? QStringLiteral("TM_CUST")
            : row.startsWith(QLatin1String("CP"))                  ? QStringLiteral("CP_TMMST")
            : row.startsWith(QLatin1String("TMUCC"))               ? QStringLiteral("CP_TMMST")
                                                                   : QStringLiteral("CUBRANCHFILE");
        const QStringList before = dump(c.db(), table);
        int written = -1;
        if (!expected.startsWith(QLatin1Char('!'))) {
            QCOMPARE(saveLine(c.db(), row, exchange, written), table);
            // "1/2" means that one row was written and the table now holds two.
            QCOMPARE(QStringLiteral("%1/%2").arg(written).arg(dump(c.db(), table).size()), expected);
            return;
        }
        try {
            saveLine(c.db(), row, exchange, written);
            QFAIL("a clashing mapping was saved");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(expected.mid(1)), qPrintable(e.text()));
            QVERIFY(!e.field().isEmpty());
        }
        // Whole rows are compared, not their number, so a row changed before the refusal would
        // show as well.
        QCOMPARE(dump(c.db(), table), before);
    }

    // What a save accepts, the import resolves: a trade of the saved rows
    // matches one of them at each step, never two.
    void savedMappingsResolveWithoutClash()
    {
        Company c;
        const QString nse = QStringLiteral("NSE");
        int written = 0;
        // User id 300 is saved three times: with a CTCL id, without one, and as 0300 with prefix
        // X9. These differences let the rows stand side by side. AB and AC do not begin one
        // another.
        for (const char *line : {"U 300 C001 - 123456789012A -", "U 300 C002 - - -", "U 0300 C003 - - X9", "P AB C004", "P AC C005"})
            saveLine(c.db(), QString::fromLatin1(line), nse, written);
        // Each leg is meant for a different row: the CTCL id picks C001, its absence C002, the
        // code X9 with user 0300 picks C003, and AB1 begins with the prefix AB of C004.
        c.leg(QStringLiteral("K1 300 123456789012A"), nse, 1);
        c.leg(QStringLiteral("K1 300 -"), nse, 2);
        c.leg(QStringLiteral("X9 0300 -"), nse, 3);
        c.leg(QStringLiteral("AB1 9 -"), nse, 4);
        QCOMPARE(c.resolve(nse, CustodialVariant::None), QStringLiteral("C001 C002 C003 C004"));
    }
};

// The .moc file has to be included below because the Q_OBJECT class is declared in a .cpp file.
KOVRA_TEST(MappingSaveTest)
#include "MappingSaveTest.moc"
