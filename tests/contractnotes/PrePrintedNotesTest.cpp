#include "NotesFixture.h"
#include "TestMain.h"

#include "common/Session.h"
#include "contractnotes/PrePrintedLayouts.h"
#include "contractnotes/PrePrintedRun.h"
#include "contractnotes/forms/contfo.h"
#include "core/Messages.h"
#include "core/Refusal.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::contractnotes;

namespace preprintedtest {

// A company on one exchange with the service tax at 10.5 % before the 16th
// of June 2025 and 18 % from it, the branches "HO" and "B27", and contracts
// with a market lot of 100, without one, and of 0.
struct PrintingCompany {
    TestDb t;
    const QString exchange = QStringLiteral("NSE");
    // The two dates lie on either side of the tax change: the 13th is taxed at 10.5 %, the 16th,
    // the day of the change itself, already at 18 %.
    const QDate day{2025, 6, 13};
    const QDate later{2025, 6, 16};

    PrintingCompany()
    {
        // Creates the tables, so it has to come before the inserts.
        schema::upgrade(t.db());
        // NEWSTAXDATE is the first day of the new percent. The spaces around the office name, and
        // around some addresses further down, belong to the input of the golden pages; without
        // them those pages would no longer cover padded values.
        db().exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, STAXPER_OLD, STAXPER, NEWSTAXDATE, COMP_OFF_NAME, "
                                 "COMP_OFF_EMAIL, COMP_OFF_CONT_NO, FINYRFROM, FINYRTO) "
                                 "VALUES ('NSE', 'Kovra & Sons', 10.5, 18, ?, ' Fort Office ', 'fort@kovra.example', "
                                 "'022-2200 1150', ?, ?)"),
                  {later, QDate(2025, 4, 1), QDate(2026, 3, 31)});
        db().exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, ADD1, ADD2, ADD3, ADD4) VALUES "
                                 "('HO', 'Head Office', ' Rampart Row ', 'Fort', 'Mumbai', '400001'), "
                                 "('B27', 'Dadar', 'Shop 3', 'Dadar', NULL, NULL)"));
        // The last row repeats the first one's contract name on another exchange. A lookup by name
        // alone would find two contracts for one trade.
        db().exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, CONTNAME, MKTLOT) VALUES "
                                 "('NSE', 'FUTCUR', 'USDINR', 'FUTCURUSDINR26JUN2025', 100), "
                                 "('NSE', 'FUTCUR', 'EURINR', 'FUTCUREURINR26JUN2025', NULL), "
                                 "('NSE', 'FUTCUR', 'GBPINR', 'FUTCURGBPINR26JUN2025', 0), "
                                 "('BSE', 'FUTCUR', 'USDINR', 'FUTCURUSDINR26JUN2025', 100)"));
    }

    db::Database &db() { return t.db(); }

    // An empty branch or short code is stored as NULL, not as empty text, so a test can have a
    // client without one. The tax number and the address carry spaces at their ends.
    void client(const QString &code, const QString &name = QStringLiteral("Asha Traders"),
                const QString &branch = QStringLiteral("B27"), const QString &shortCode = QString())
    {
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, PAR_ADD1, PAR_ADD2, PAR_ADD3, "
                                 "PAR_ADD4, ITAXNO) VALUES (?, ?, ?, ' 12 MG Road', 'Pune ', NULL, NULL, 'ABCDE1234F ')"),
                  {code, name, branch.isEmpty() ? QVariant() : QVariant(branch)});
        db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, SHORTCODE) VALUES (?, 'NSE', ?)"),
                  {code, shortCode.isEmpty() ? QVariant() : QVariant(shortCode)});
    }

    void note(const QString &code, const QDate &date, const QString &number)
    {
        db().exec(QStringLiteral("INSERT INTO {CUPARTYCONT} (PARTY_CD, PDATE, EXCHANGE, CONTNO) VALUES (?, ?, 'NSE', ?)"),
                  {code, date, number});
    }

    // A negative quantity is a sale. The order number is 10^15 plus the trade number, so trade
    // 7001 has order 1000000000007001. Its 16 digits begin with "1000000000", by which the tests
    // below recognise the lines of trades.
    void trade(const QString &code, const QDate &date, const char *qty, const char *price, const char *brok, qint64 tradeNo,
               const char *contract = "FUTCURUSDINR26JUN2025", const char *status = "11", const QString &exch = QStringLiteral("NSE"))
    {
        db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, SECURITYNAME, TRN_QTY, TRADEPRICE, "
                                 "TRN_BROK, TRADESTATUS, TRADENO, ORDERNO, ORDER_TIME, TRADE_TIME) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '10:01:05', '10:01:07')"),
                  {code, date, exch, QString::fromLatin1(contract), money(qty), money(price), money(brok),
                   QString::fromLatin1(status), tradeNo, QVariant(1000000000000000 + tradeNo)});
    }

    // A bill of the client: brokerage, service tax, stamp, transaction charge, its tax, tax on stamp, net.
    void bill(const QString &code, const QDate &date, const QString &exch, const char *number, const QList<const char *> &sums)
    {
        // The seven sums are taken by position, so a caller has to pass all seven in the order
        // given above; a shorter list would be read past its end.
        db().exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, BILLNO, BROK, STAX, STAMP, NSETAX, STAX_TURN, "
                                 "STAX_STAMP, NETAMT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {code, date, exch, QString::fromLatin1(number), money(sums[0]), money(sums[1]), money(sums[2]),
                   money(sums[3]), money(sums[4]), money(sums[5]), money(sums[6])});
    }

    // Client range, branch, user and the "without taxes" switch keep their defaults, which leaves
    // every note of the period selected.
    PrePrintedRequest request(const QDate &from, const QDate &to) const
    {
        PrePrintedRequest r;
        r.exchange = exchange;
        r.from = from;
        r.to = to;
        return r;
    }

    // Collects the lines without their line ends. The layout is dereferenced at once, so the name
    // must be one that prePrintedLayout knows. Each line is copied into a QString, so nothing
    // points into the writer's memory afterwards.
    QStringList lines(const QString &layout, const PrePrintedRequest &r)
    {
        QStringList out;
        writePrePrintedNotes(db(), *prePrintedLayout(layout), r, [&](QByteArrayView l) { out << QString::fromLatin1(l); });
        return out;
    }
};

// The last line gets a line end too. With that the result equals, byte for byte, what a run writes
// to report.txt.
QByteArray fileText(const QStringList &lines) { return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1(); }

// The text of columns `from` to `to` (counted from 1) of a line.
QString columns(const QString &line, int from, int to) { return line.mid(from - 1, to - from + 1); }

// A program folder with a print batch that leaves a mark when it runs.
struct PrintHome {
    QTemporaryDir dir;
    // Members are initialised before the constructor's body, so this still holds the value from
    // before the change.
    QByteArray previous = qgetenv("KOVRA_HOME");
    explicit PrintHome(bool withBatch = true)
    {
        qputenv("KOVRA_HOME", dir.path().toLocal8Bit());
        if (withBatch) {
            QFile f(path(QStringLiteral("PRINTCONT.sh")));
            f.open(QIODevice::WriteOnly);
            // The mark has a relative name, so it appears in this folder only if the run starts
            // the batch with the program folder as its working directory.
            f.write("touch printed.mark\n");
        }
        // Gives every run an older report.txt, so that a failed run can be shown to have left it
        // alone.
        QFile old(path(QStringLiteral("report.txt")));
        old.open(QIODevice::WriteOnly);
        old.write("the previous run\r\n");
    }
    ~PrintHome()
    {
        // qgetenv gives the same empty value for a variable that is unset and one that is empty;
        // both end up unset.
        if (previous.isEmpty())
            qunsetenv("KOVRA_HOME");
        else
            qputenv("KOVRA_HOME", previous);
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QByteArray report() const { return readFile(path(QStringLiteral("report.txt"))); }
    // The run waits for its batch before it says the notes were sent.
    bool printed() const { return QFile::exists(path(QStringLiteral("printed.mark"))); }
};

} // namespace preprintedtest

using namespace preprintedtest;

class PrePrintedNotesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One trade through the note run, read at the columns the stationery
    // has for it: side, lots (units on KARNE), price, value, brokerage, its
    // service tax at the date's percent and the line's net amount.
    void tradeLine_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("later");   // the date of the 18 % tax
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("brok");
        QTest::addColumn<QList<int>>("cols");   // first and last column of each of the seven fields
        QTest::addColumn<QStringList>("fields");
        // The numbers are pairs in the order of the fields: side in 86 to 94, lots in 95 to 104,
        // and so on up to the net amount in 153 to 166. HUX has the same fields 16 columns further
        // right, KARNE 8 further left.
        const QList<int> dovris{86, 94, 95, 104, 107, 120, 121, 136, 137, 144, 145, 152, 153, 166};
        const QList<int> hux{102, 110, 111, 120, 123, 136, 137, 152, 153, 160, 161, 168, 169, 182};
        // the trade number and the contract stand in the widths they are cut to
        const QList<int> yx{87, 95, 73, 79, 96, 106, 107, 124, 125, 132, 133, 140, 141, 154};
        const QList<int> karne{78, 86, 87, 96, 99, 112, 113, 128, 129, 136, 137, 144, 145, 158};
        // 200 units at a market lot of 100 are 2 lots, and 200 x 1.25 is 250.00. Tax is taken on
        // the brokerage: 10.5 % of 2.00 is 0.21. A purchase costs all three, 252.21, and prints as
        // a negative; a sale brings 250.00 - 2.21 = 247.79.
        const QStringList buy{"BUY", "2", "1.2500", "250.00", "2.00", "0.21", "-252.21"};
        const QStringList sell{"SELL", "2", "1.2500", "250.00", "2.00", "0.21", "247.79"};
        for (const auto &[name, cols] : {std::pair{"DOVRIS", dovris}, {"HUX", hux}, {"YX", yx}}) {
            QTest::addRow("%s buy", name) << name << false << "200" << "1.25" << "2" << cols << buy;
            QTest::addRow("%s sale", name) << name << false << "-200" << "1.25" << "2" << cols << sell;
        }
        // KARNE prints 500 units where the others would print 5 lots. 500 x 82.1234 is 41061.70,
        // and 18 % of the brokerage of 10 is 1.80. The sale brings 41061.70 - 11.80 = 41049.90,
        // and the purchase below costs 41073.50.
        QTest::addRow("KARNE sale") << "KARNE" << true << "-500" << "82.1234" << "10" << karne
                                    << QStringList{"SELL", "500", "82.1234", "41061.70", "10.00", "1.80", "41049.90"};
        QTest::addRow("KARNE purchase") << "KARNE" << true << "500" << "82.1234" << "10" << karne
                                        << QStringList{"BUY", "500", "82.1234", "41061.70", "10.00", "1.80", "-41073.50"};
    }
    void tradeLine()
    {
        QFETCH(QString, layout);
        QFETCH(bool, later);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, brok);
        QFETCH(QList<int>, cols);
        QFETCH(QStringList, fields);
        PrintingCompany c;
        const QDate date = later ? c.later : c.day;
        c.client(QStringLiteral("A001"), QStringLiteral("Asha Traders"), QStringLiteral("B27"), QStringLiteral("UCC-A1"));
        c.note(QStringLiteral("A001"), date, QStringLiteral("C0001"));
        c.trade(QStringLiteral("A001"), date, qty.toLatin1(), price.toLatin1(), brok.toLatin1(), 7001);
        const PrePrintedLayout &l = *prePrintedLayout(layout);
        const QStringList out = c.lines(layout, c.request(date, date));
        // The first trade stands below the lines that open the file, the page header and the blank
        // lines under it. If the output is shorter, value() gives an empty string and the
        // comparison fails without reading past the end.
        const QString line = out.value(l.fileStart.size() + l.header.size() + l.blanksUnderHeader);
        for (int i = 0; i < 7; ++i) {
            // The whole width is compared, padding included, so a value that is right but one
            // column off still fails. The side is flush left, the six numbers flush right:
            // "-252.21" in the 14 columns of DOVRIS has seven spaces before it.
            const QString expected = i == 0 ? fields[i].leftJustified(cols[1] - cols[0] + 1)
                                            : fields[i].rightJustified(cols[2 * i + 1] - cols[2 * i] + 1);
            QCOMPARE(columns(line, cols[2 * i], cols[2 * i + 1]), expected);
        }
    }

    // The closing lines: lots summed exactly and rounded once, the bills of
    // the note's exchange only (daily MTM bills only where the layout says),
    // the net total less the bill charges each layout prints.
    void closingLines_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("word");   // the line's first word
        QTest::addColumn<QString>("text");   // what it must hold
        const auto sp = [](int n) { return QString(n, QLatin1Char(' ')); };
        const auto r = [](const char *v, int w) { return QString::fromLatin1(v).rightJustified(w); };
        // Three buys of 50 units are 1.5 lots and round to 2. Rounding each half lot first would
        // give 3 or 0.
        QTest::newRow("three half-lot buys give 2 lots") << "HUX" << "Client" << sp(10) + "Client Net  Buy Qty " + r("2", 15);
        QTest::newRow("purchase value in 15") << "SULO" << "Total" << sp(35) + "Total Purchase" + sp(6) + r("1234.50", 15);
        // The daily bill's 5 and the expiry bill's 2 make 7.00. The 40 on BSE stays out.
        QTest::newRow("HUX: every bill of this exchange") << "HUX" << "Brokerage" << sp(26) + "Brokerage" + sp(10) + r("7.00", 15);
        // Of the same bills only the DLYMTM one counts here, so the expiry bill's 2 is missing
        // from the sum.
        QTest::newRow("SULO: daily bills only") << "SULO" << "Total" << " Brokerage" + sp(10) + r("5.00", 15);
        // -1234.50 less brokerage 5 and tax 6.9, both from the daily bill, is -1246.40.
        QTest::newRow("SULO net less brokerage and tax") << "SULO" << "Net" << "Net Total" + sp(11) + r(" -1246.40", 15);
        // DOVRIS counts the expiry bill as well: -1234.50 - 7 - 6.9 = -1248.40.
        QTest::newRow("DOVRIS net less brokerage and tax") << "DOVRIS" << "Net" << "Net Total" + sp(11) + r(" -1248.40", 15);
        // Stamp 1, transaction charge 1.5 and its tax 0.5 come off too: -1234.50 - 7 - 6.9 - 3 =
        // -1251.40.
        QTest::newRow("KARNE net less every charge") << "KARNE" << "Net" << "Net Total" + sp(11) + r(" -1251.40", 15);
        // ZIF does not work out this figure from the trades; it is the net amount of the NSE
        // bills, -1260 and 0. Its field is 14 wide, where the other rows have 15.
        QTest::newRow("ZIF net amount of the bills") << "ZIF" << "Net" << " Net Ammount" + sp(10) + r("-1260.00", 14);
    }
    void closingLines()
    {
        QFETCH(QString, layout);
        QFETCH(QString, word);
        QFETCH(QString, text);
        PrintingCompany c;
        c.client(QStringLiteral("A001"));
        c.note(QStringLiteral("A001"), c.day, QStringLiteral("C0001"));
        // three buys of half a lot: 3 x 50 x 8.23 = 1234.50
        for (int i = 0; i < 3; ++i)
            c.trade(QStringLiteral("A001"), c.day, "50", "8.23", "0", 7001 + i);
        // brokerage 5, tax 6.9, stamp 1, transaction charge 1.5, its tax 0.5, tax on stamp 0, net -1260
        c.bill(QStringLiteral("A001"), c.day, QStringLiteral("NSE"), "DLYMTM0001", {"5", "6.9", "1", "1.5", "0.5", "0", "-1260"});
        // bills the note does not show: another exchange's, and (on SULO) an expiry bill
        c.bill(QStringLiteral("A001"), c.day, QStringLiteral("BSE"), "DLYMTM0002", {"40", "7.2", "1", "1", "1", "1", "-99"});
        c.bill(QStringLiteral("A001"), c.day, QStringLiteral("NSE"), "EXP0001", {"2", "0", "0", "0", "0", "0", "0"});
        const QStringList out = c.lines(layout, c.request(c.day, c.day));
        QStringList found;
        for (const QString &l : out)
            if (l.trimmed().startsWith(word) && l.contains(text))
                found << l;
        // Exactly one line may match, so a total that is printed twice fails as well. The first
        // word is compared without leading spaces, the text with them, which keeps the position
        // under test. On failure the whole output is shown.
        QVERIFY2(found.size() == 1, qPrintable(out.join(QLatin1Char('\n'))));
    }

    // Every layout's pages byte for byte: a note without trades, notes of
    // the trade counts where the pages break, an overlong name; then
    // FENWIK "Without Taxes".
    void pages_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<int>>("trades");
        QTest::addColumn<bool>("withoutTaxes");
        QTest::newRow("SULO") << "SULO" << QList<int>{0, 10, 11, 17} << false;
        QTest::newRow("KARNE") << "KARNE" << QList<int>{0, 12, 13} << false;
        QTest::newRow("DOVRIS") << "DOVRIS" << QList<int>{0, 12, 13} << false;
        QTest::newRow("FENWIK") << "FENWIK" << QList<int>{0, 12, 13} << false;
        QTest::newRow("FENWIK without taxes") << "FENWIK" << QList<int>{0, 12} << true;
        QTest::newRow("TOLBERG") << "TOLBERG" << QList<int>{0, 12, 13} << false;
        // 8, 9 and 10 trades enter the closing block at counts 10, 11 and 12
        QTest::newRow("HUX") << "HUX" << QList<int>{0, 8, 9, 10, 12, 13} << false;
        QTest::newRow("YX") << "YX" << QList<int>{0, 12, 13} << false;
        QTest::newRow("ZIF") << "ZIF" << QList<int>{0, 1, 12, 13, 17} << false;
    }
    void pages()
    {
        QFETCH(QString, layout);
        QFETCH(QList<int>, trades);
        QFETCH(bool, withoutTaxes);
        PrintingCompany c;
        // One client and one note for each trade count, all in the same output. The second client
        // is the odd one, without a branch but with a short code; the others have it the other way
        // round.
        for (int n = 0; n < trades.size(); ++n) {
            const QString code = QStringLiteral("C%1").arg(n, 2, 10, QLatin1Char('0'));
            c.client(code, QStringLiteral("Client with %1 trades").arg(trades[n]), n == 1 ? QString() : QStringLiteral("B27"),
                     n == 1 ? QStringLiteral("UCC-%1").arg(n) : QString());
            // Note numbers fall from CN100 while client codes rise, so the order of the notes on
            // the pages cannot be mistaken for the order of the clients.
            c.note(code, c.day, QStringLiteral("CN%1").arg(100 - n));
            // Buys of 20 lots and sales of 10 take turns, so both sides have totals. Trade numbers
            // leave 100 for each client, and no count in the rows above reaches that.
            for (int i = 0; i < trades[n]; ++i)
                c.trade(code, c.day, i % 2 ? "-1000" : "2000", "83.1234", "1.5", 5000 + 100 * n + i);
            // The client without trades is billed too, so its note has charges to print but no
            // lines.
            c.bill(code, c.day, QStringLiteral("NSE"), "DLYMTM0001", {"12", "2.16", "0.5", "3.25", "0.59", "0.09", "-1500.25"});
        }
        // a name longer than its field, on a note of its own
        c.client(QStringLiteral("Z99"), QString(70, QLatin1Char('N')));
        c.note(QStringLiteral("Z99"), c.day, QStringLiteral("CN999"));
        // This contract's market lot is NULL, and the note has no bill, so the golden page also
        // covers those two cases.
        c.trade(QStringLiteral("Z99"), c.day, "1000", "83.5", "1", 9999, "FUTCUREURINR26JUN2025");
        PrePrintedRequest r = c.request(c.day, c.day);
        r.withoutTaxes = withoutTaxes;
        // The name is built from the layout and the switch, for example
        // preprinted_fenwik_notax.txt. The lines get their CR LF first, so the golden files hold
        // the same bytes as a report.txt.
        compareGolden(fileText(c.lines(layout, r)),
                      QStringLiteral("preprinted_%1%2.txt").arg(layout.toLower(), withoutTaxes ? QStringLiteral("_notax") : QString()));
    }

    // The selection: the period, the exchange, the client range, the branch
    // box and the user's branch; notes by contract number, each with the
    // trades of its own date, never those brought or carried forward, nor
    // of another exchange.
    void selection()
    {
        PrintingCompany c;
        c.client(QStringLiteral("A001"));
        c.client(QStringLiteral("B002"), QStringLiteral("Bhavna"), QStringLiteral("HO"));
        // The numbers run against both date and client: A001's later note is N1 and its earlier
        // one N3. Output in any order but that of the contract numbers would show.
        c.note(QStringLiteral("A001"), c.day, QStringLiteral("N3"));
        c.note(QStringLiteral("A001"), c.later, QStringLiteral("N1"));
        c.note(QStringLiteral("B002"), c.day, QStringLiteral("N2"));
        c.trade(QStringLiteral("A001"), c.day, "100", "1", "0", 1);
        // Trade 2 is brought forward and trade 3 belongs to BSE. Neither number may turn up in the
        // results below.
        c.trade(QStringLiteral("A001"), c.day, "100", "1", "0", 2, "FUTCURUSDINR26JUN2025", "BF");
        c.trade(QStringLiteral("A001"), c.day, "100", "1", "0", 3, "FUTCURUSDINR26JUN2025", "11", QStringLiteral("BSE"));
        c.trade(QStringLiteral("A001"), c.later, "100", "1", "0", 4);
        c.trade(QStringLiteral("A001"), c.later, "100", "1", "0", 5);
        c.trade(QStringLiteral("B002"), c.day, "100", "1", "0", 6);
        // Boils the pages down to one word per note: its number, then its trade numbers, as in
        // "N1/4/5". On DOVRIS the note number is the last word of the "DEALING ADDRESS :" line,
        // and a trade's number stands in 16 characters from position 28, counted from 0. The
        // header comes before its trades, so there is always a last entry to add to.
        const auto notes = [&](const PrePrintedRequest &r, const QString &userFlag = QString(), const QString &branch = QString()) {
            PrePrintedRequest q = r;
            q.userFlag = userFlag;
            q.userBranch = branch;
            QStringList seen;
            for (const QString &l : c.lines(QStringLiteral("DOVRIS"), q)) {
                if (l.contains(QLatin1String("DEALING ADDRESS :")))
                    seen << l.section(QLatin1Char(' '), -1);
                else if (l.startsWith(QLatin1String("1000000000")))
                    seen.last() += QLatin1Char('/') + l.mid(28, 16).trimmed();
            }
            return seen.join(QLatin1Char(' '));
        };
        PrePrintedRequest all = c.request(c.day, c.later);
        QCOMPARE(notes(all), QStringLiteral("N1/4/5 N2/6 N3/1"));
        PrePrintedRequest one = all;
        one.clientFrom = one.clientTo = QStringLiteral("B002");
        QCOMPARE(notes(one), QStringLiteral("N2/6"));
        PrePrintedRequest branch = all;
        branch.branch = QStringLiteral("B27");
        QCOMPARE(notes(branch), QStringLiteral("N1/4/5 N3/1"));
        // A user flagged as BRANCH sees the notes of the branch HO only, although the request
        // names no branch.
        QCOMPARE(notes(all, QStringLiteral("BRANCH"), QStringLiteral("HO")), QStringLiteral("N2/6"));
        // The branch box and the user's branch both apply. No client is in B27 and HO at once, so
        // nothing is left.
        QCOMPARE(notes(branch, QStringLiteral("BRANCH"), QStringLiteral("HO")), QString());
        QCOMPARE(notes(c.request(c.later, c.later)), QStringLiteral("N1/4/5"));
    }

    // Every trade once, in its note, in the notes' order, however long a
    // note (its trades are read and written a batch at a time) and wherever
    // one without trades falls.
    void longNotesKeepTheirTrades()
    {
        PrintingCompany c;
        // The counts put an empty note between long ones, and a note of a single trade between two
        // others.
        const QList<int> trades{1500, 0, 700, 1, 1100};
        QStringList expected;
        qint64 tradeNo = 0;
        // One transaction takes the 3301 trades, which spares a commit for each of them.
        db::Transaction tx(c.db());
        for (int n = 0; n < trades.size(); ++n) {
            const QString code = QStringLiteral("L%1").arg(n);
            c.client(code);
            c.note(code, c.day, QStringLiteral("N%1").arg(n));
            expected << QStringLiteral("N%1").arg(n);
            for (int i = 0; i < trades[n]; ++i) {
                // The trade number runs on across the notes, so a trade that is lost, doubled or
                // put under a neighbouring note changes the expected text.
                c.trade(code, c.day, "100", "1", "0", ++tradeNo);
                expected.last() += QLatin1Char('/') + QString::number(tradeNo);
            }
        }
        tx.commit();
        // each note's number (its every page's header repeats it) and its trades' numbers
        QStringList seen;
        QString note;
        for (const QString &l : c.lines(QStringLiteral("DOVRIS"), c.request(c.day, c.day))) {
            if (l.contains(QLatin1String("DEALING ADDRESS :"))) {
                // A long note repeats its header on each page. Only a number that differs from the
                // last one begins a new entry; otherwise every page would count as a note.
                if (l.section(QLatin1Char(' '), -1) != note)
                    seen << (note = l.section(QLatin1Char(' '), -1));
            } else if (l.startsWith(QLatin1String("1000000000"))) {
                seen.last() += QLatin1Char('/') + l.mid(28, 16).trimmed();
            }
        }
        QCOMPARE(seen, expected);
    }

    // The run: report.txt written whole, owner-only, CR LF, then the batch.
    void runWritesTheFileAndStartsTheBatch()
    {
        PrintingCompany c;
        PrintHome home;
        // The name holds one character that Latin-1 has and one that it lacks.
        c.client(QStringLiteral("A001"), QString::fromUtf8("Asha \u00e9 \u20b9"));
        c.note(QStringLiteral("A001"), c.day, QStringLiteral("C0001"));
        c.trade(QStringLiteral("A001"), c.day, "200", "1.25", "2", 7001);
        // Puts the same two characters into a trade's field, since a line of trades must come
        // through the conversion as the client's name does.
        c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET ORDER_TIME = ?"), {QString::fromUtf8("10:01 \u00e9 \u20b9")});
        // The return value is the number of notes printed.
        QCOMPARE(runPrePrintedNotes(c.db(), *prePrintedLayout(QStringLiteral("TOLBERG")), c.request(c.day, c.day)), 1);
        const QByteArray report = home.report();
        QCOMPARE(report, fileText(c.lines(QStringLiteral("TOLBERG"), c.request(c.day, c.day))));
        QVERIFY(report.startsWith("\x0F\r\n"));
        QVERIFY(report.endsWith("\r\n\x12\r\n"));
        QVERIFY(report.contains("Asha \xe9 ?"));   // Latin-1, and "?" for what it cannot hold
        QVERIFY(report.contains("10:01 \xe9 ?"));
        // As many line feeds as CR LF pairs means that no line ends in a bare line feed.
        QCOMPARE(report.count('\n'), report.count("\r\n"));
        // The mask covers the rights of the group and of everybody else; none of them may be set.
        QCOMPARE(modeOf(home.path(QStringLiteral("report.txt"))) & 0077u, 0u);
        QVERIFY(home.printed());
    }

    // Whatever stops a run leaves the previous report.txt and starts no batch.
    void failedRunLeavesThePreviousFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");   // a part of the refusal
        QTest::newRow("no date") << "no date" << "Enter Trade Date";
        QTest::newRow("inverted period") << "inverted" << "The period ends on 13-06-2025, before it begins on 16-06-2025.";
        QTest::newRow("client range open") << "open range" << "Enter the last client of the range that begins with A001.";
        QTest::newRow("no notes") << "no notes" << "There is no contract note on NSE from 14-06-2025 to 15-06-2025";
        QTest::newRow("trade without price") << "no price" << "A trade has no quantity or no price: client B002, 13-06-2025, trade 8002";
        QTest::newRow("lot of 0") << "lot 0" << "The contract FUTCURGBPINR26JUN2025 has a market lot of 0";
        QTest::newRow("missing batch") << "no batch" << "PRINTCONT.sh File is Missing in Program Folder!";
        QTest::newRow("a batch the group may write") << "group batch" << "PRINTCONT.sh may be written by the members of its group";
        // The empty message is contained in any text, so this row accepts whatever wording the
        // database error has. What it checks is the state of the folder afterwards.
        QTest::newRow("database failure") << "database" << "";
    }
    void failedRunLeavesThePreviousFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        PrintingCompany c;
        PrintHome home(fault != QLatin1String("no batch"));
        // Adds the group's write right to those the batch file has already; the run has to refuse
        // such a batch and not start it.
        if (fault == QLatin1String("group batch"))
            QVERIFY(QFile::setPermissions(home.path(QStringLiteral("PRINTCONT.sh")), QFile::permissions(home.path(QStringLiteral("PRINTCONT.sh")))
                                                                                      | QFileDevice::WriteGroup));
        for (const char *code : {"A001", "B002"}) {
            c.client(QString::fromLatin1(code));
            c.note(QString::fromLatin1(code), c.day, QString::fromLatin1(code));
            c.trade(QString::fromLatin1(code), c.day, "200", "1.25", "2", code[0] == 'A' ? 8001 : 8002,
                    fault == QLatin1String("lot 0") ? "FUTCURGBPINR26JUN2025" : "FUTCURUSDINR26JUN2025");
        }
        // Only the second client's trade loses its price, so the message has to name B002 and
        // trade 8002 although the first note is sound.
        if (fault == QLatin1String("no price"))
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADEPRICE = NULL WHERE CLIENTCODE = 'B002'"));
        PrePrintedRequest r = c.request(c.day, c.day);
        if (fault == QLatin1String("no date"))
            r.from = QDate();
        if (fault == QLatin1String("inverted"))
            r.from = c.later;
        // Only the start of the range is set. The printing run refuses this, whereas the numbering
        // run takes such a range and selects nobody.
        if (fault == QLatin1String("open range"))
            r.clientFrom = QStringLiteral("A001");
        if (fault == QLatin1String("no notes"))
        {
            // The 14th and 15th lie after the notes of the 13th, so the period is valid but empty.
            r.from = QDate(2025, 6, 14);
            r.to = QDate(2025, 6, 15);
        }
        if (fault == QLatin1String("database")) {
            // the run's last statement: the trades, once the file is begun
            c.db().exec(QStringLiteral("UPDATE {CUPARTYCONT} SET PDATE = ? WHERE PARTY_CD = 'B002'"), {c.later});
            // The note and its trade move together, because a note takes only the trades of its
            // own date.
            c.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADE_DATE = ? WHERE CLIENTCODE = 'B002'"), {c.later});
            r.to = c.later;
            const qint64 before = c.db().statementCount();
            // A trial run into memory, which must find both trades by the shared start of their
            // order numbers. It also shows how many statements the output takes.
            QCOMPARE(c.lines(QStringLiteral("HUX"), r).filter(QStringLiteral("100000000000800")).size(), 2);
            // The fault is set on the number of statements the trial took: after a trial of five,
            // the fifth from here on fails.
            c.db().failStatement(int(c.db().statementCount() - before));
        }
        QString refused;
        try {
            runPrePrintedNotes(c.db(), *prePrintedLayout(QStringLiteral("HUX")), r);
            QFAIL("the run went through");
        } catch (const Refusal &e) {
            refused = e.text();
        } catch (const std::exception &e) {
            // Catches what is not a Refusal, such as the planned database error; its text goes
            // through the same check.
            refused = QString::fromLocal8Bit(e.what());
        }
        QVERIFY2(refused.contains(message), qPrintable(refused));
        QCOMPARE(home.report(), QByteArray("the previous run\r\n"));
        // No half-written file may stay behind. Hidden files are listed too, so a temporary name
        // that begins with a dot would be found.
        QVERIFY(QDir(home.dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".part")).isEmpty());
        QVERIFY(!QFile::exists(home.path(QStringLiteral("printed.mark"))));
    }

    // The layout of View: the company's setting, else its code's.
    void layoutChoice_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("layout");   // "!" a refusal
        // An empty layout means that the company has no pre-printed one. Spaces in the code count:
        // "Z Q" leads to ZIF, "ZQ " to none.
        for (const auto &[prefix, layout] : std::initializer_list<std::pair<const char *, const char *>>{
                 {"ZUL", "SULO"}, {"KEW", "KARNE"}, {"BYQ", "DOVRIS"}, {"DOQ", "DOVRIS"}, {"VAN", "FENWIK"},
                 {"FYN", "FENWIK"}, {"L.L", "HUX"}, {"HUX", "HUX"}, {"TOX", "TOLBERG"}, {"Z Q", "ZIF"},
                 {"ACM", ""}, {"ZQ ", ""}, {"YX", "YX"}})
            QTest::addRow("%s", prefix) << prefix << "" << layout;
        // "YXA BROKERS" is no YX company: the code must be "YX" itself (it took the YX note).
        QTest::newRow("YXA") << "YXA" << "" << "";
        // ZUL alone would give SULO. The setting takes precedence and is accepted in small
        // letters.
        QTest::newRow("setting wins") << "ZUL" << "zif" << "ZIF";
        // STANDARD is how a company with a layout of its own is set back to none.
        QTest::newRow("standard by setting") << "ZUL" << "STANDARD" << "";
        QTest::newRow("unknown setting") << "ACM" << "SULU" << "!";
    }
    void layoutChoice()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, setting);
        QFETCH(QString, layout);
        // The setting is read from the environment, so it is set only for the rows that have one;
        // in the others the code alone decides.
        if (!setting.isEmpty())
            qputenv("KOVRA_CONTRACTNOTELAYOUT", setting.toLatin1());
        QString chosen;
        try {
            chosen = companyNoteLayout(prefix);
        } catch (const Refusal &e) {
            chosen = QStringLiteral("!");
            QVERIFY(e.text().contains(QLatin1String("\"SULU\", which names no contract note layout")));
        }
        // Removed before the comparison, because a failing QCOMPARE leaves the slot at once and
        // the setting would then reach the rows that follow.
        qunsetenv("KOVRA_CONTRACTNOTELAYOUT");
        QCOMPARE(chosen, layout);
    }

    // View and its menu item on the note form print the company's layout,
    // leaving the operator's boxes as they were.
    void viewFromTheForm()
    {
        PrintingCompany c;
        PrintHome home;
        c.client(QStringLiteral("A001"));
        c.note(QStringLiteral("A001"), c.day, QStringLiteral("C0001"));
        c.trade(QStringLiteral("A001"), c.day, "200", "1.25", "2", 7001);
        Session session;
        // The form works on a second connection to the same database, so it sees the client, note
        // and trade inserted above.
        session.con3 = c.t.openAnother();
        session.exchanges = {c.exchange};
        session.exchange = c.exchange;
        // The company's code selects the YX layout; nothing on the form names it.
        session.CompPrefix = QStringLiteral("YX");
        contfo form(session);
        form.show();
        auto *from = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *to = form.findChild<QLineEdit *>(QStringLiteral("Text4"));
        auto *client = form.findChild<QLineEdit *>(QStringLiteral("Text2"));
        // The lines below use these pointers directly, so a renamed control ends the test here and
        // not with a crash.
        QVERIFY(from && to && client && form.findChild<QCheckBox *>(QStringLiteral("Check3")));
        from->setText(QStringLiteral("13-06-2025"));
        to->setText(QStringLiteral("13-06-2025"));
        // Stands before the click, so that the message the run ends with is recorded and can be
        // read back.
        ScopedRecorder rec;
        form.findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.last(), QString::fromLatin1(kPrePrintedDone) + QStringLiteral("\n1 contract note: report.txt sent to the printer by PRINTCONT.sh"));
        QVERIFY(home.printed());
        QVERIFY(home.report().contains("C0001"));
        // The run takes the boxes as they are and writes nothing back: the date is unchanged and
        // the empty client box stays empty.
        QCOMPARE(from->text(), QStringLiteral("13-06-2025"));
        QCOMPARE(client->text(), QString());
        QFile::remove(home.path(QStringLiteral("printed.mark")));
        // The period now ends a day before it begins. The menu item must come to the same refusal
        // as a run does, and leave the report of the first run in place.
        to->setText(QStringLiteral("12-06-2025"));
        form.findChild<QAction *>(QStringLiteral("m_view"))->trigger();
        QVERIFY(rec.last().contains(QLatin1String("before it begins")));
        QVERIFY(home.report().contains("C0001"));
        form.resize(1366, 768);
        // The picture is there to be looked at. Whether it could be saved is not checked, so it
        // cannot fail the test.
        form.grab().save(QStringLiteral("/tmp/kovra_contfo_preprinted.png"));
    }
};

// As the class is declared in this source file, its .moc has to be included after it.
KOVRA_TEST(PrePrintedNotesTest)
#include "PrePrintedNotesTest.moc"
