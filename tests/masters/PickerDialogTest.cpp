/*
 * Drives the picker dialogs of the masters forms with simulated keys and clicks and checks which
 * rows they list and what they hand back. A test first puts rows into its own company database.
 * For a modal picker it then installs a ScopedModalRunner, whose lambda works the dialog while the
 * pick call waits. The lambda stores what it sees in locals captured by reference, so the
 * comparisons come after the pick call. The scrip list is shown directly instead, and its public
 * fields are read after a key or click.
 */
#include "MasterFormsSupport.h"
#include "TestMain.h"

#include "masters/forms/Holiday.h"
#include "masters/forms/conthelp.h"
#include "masters/forms/frmscriphelp.h"
#include "masters/forms/inshelp.h"
#include "masters/forms/symbolhelp.h"

#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::masters;
using test::boxText;
using test::setBox;

namespace pickerdialogtest {

// Three contracts spread over two exchanges and two expiry dates, so that a filter on either
// leaves something out. USDINR goes in ahead of JPYINR, which lets a test tell a list sorted by
// symbol from one in insertion order.
void seed(db::Database &db)
{
    const struct {
        const char *exch, *name, *symbol;
        QDate expiry;
    } rows[] = {{"NSE", "FUTCURUSDINR29DEC2026", "USDINR", QDate(2026, 12, 29)},
                {"NSE", "FUTCURJPYINR27NOV2026", "JPYINR", QDate(2026, 11, 27)},
                {"BSE", "FUTCUREURINR29DEC2026", "EURINR", QDate(2026, 12, 29)}};
    for (const auto &r : rows)
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, EXPIRYDATE, COMULTIPLIER) VALUES (?, ?, ?, ?, 2)"),
                {QLatin1String(r.exch), QLatin1String(r.name), QLatin1String(r.symbol), r.expiry});
}

// Clicks a cell of a picker's grid (row 0 = the first data row).
void clickCell(QDialog &dialog, int row, int column)
{
    auto *grid = test::control<ui::Grid>(dialog, "Grid1");
    // visualRect answers in viewport coordinates, so the click has to go to the viewport; sent to
    // the grid itself it would be off by the headers and frame.
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// Reads column 1 of the rows now in the model, so the result reflects the filter typed so far.
// Column 1 is the symbol in the symbol picker, the instrument type in the instrument picker and
// the contract name in the contract picker.
QStringList listed(QDialog &dialog)
{
    auto *grid = test::control<ui::Grid>(dialog, "Grid1");
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, 1).data().toString();
    return out;
}


class PickerDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void symbolPickerChoosesFromTheSelectorColumn()
    {
        test::MastersCompany c;
        seed(c.t.db());
        QStringList seen, narrowed;
        bool valueColumnChose = false;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            seen = listed(d);
            QTest::keyClicks(test::control<QLineEdit>(d, "Text1"), "us");
            narrowed = listed(d);
            clickCell(d, 0, 1); // the symbol itself does not choose
            // Read before the next click, since that one sets the result to Accepted and would
            // hide a wrong choice made here.
            valueColumnChose = d.result() == QDialog::Accepted;
            clickCell(d, 0, 0);
            return d.result();
        });
        const auto symbol = symbolhelp::pick(c.session.db(), "NSE");
        // EURINR is absent because it is a BSE contract and the pick is for NSE; the other two
        // come back by symbol, not in the order seeded.
        QCOMPARE(seen, (QStringList{"JPYINR", "USDINR"}));
        QCOMPARE(narrowed, QStringList{"USDINR"});
        QVERIFY(!valueColumnChose);
        QCOMPARE(symbol.value_or("none"), QStringLiteral("USDINR"));
    }

    // The instrument picker lists the commodity contracts from the start (it
    // switched from the currency contracts at the first key), and a typed "%"
    // or "_" is a character, never a wildcard.
    void instrumentPickerListsCommodityContractsAsTyped()
    {
        test::MastersCompany c;
        // The currency contracts are present as well, so a list that drew on them would show up in
        // the first listing.
        seed(c.t.db());
        const struct {
            const char *symbol;
            QDate expiry;
        } rows[] = {{"GOLD", QDate(2026, 12, 4)}, {"GOLDM", QDate(2026, 11, 5)}, {"G_AR", QDate(2026, 12, 18)}};
        // The contract name is the symbol plus the upper-cased expiry: GOLD with 4 December 2026
        // gives GOLD04DEC2026.
        for (const auto &r : rows)
            c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, CONTNAME, SYMBOL, EXPIRYDATE, COMULTIPLIER, "
                                     "PRICEUNIT, DELVUNIT, MKTLOT) VALUES ('NSE', 'FUTCOM', ?, ?, ?, 100, '10 GRMS', 'KGS', 1)"),
                      {QString(QLatin1String(r.symbol) + r.expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper()),
                       QLatin1String(r.symbol), r.expiry});
        QStringList first, percent, underscore, cleared, symbolColumn;
        bool symbolChose = false;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            first = listed(d);
            auto *box = test::control<QLineEdit>(d, "Text1");
            // The three commodity symbols all start with G, so as a wildcard "g%" would match
            // every one of them; taken literally it matches none.
            QTest::keyClicks(box, "g%");
            percent = listed(d);
            box->clear();
            cleared = listed(d);
            // As a wildcard "g_" would match GOLD and GOLDM too; taken literally it leaves G_AR,
            // the row that the clicks below act on.
            QTest::keyClicks(box, "g_");
            underscore = listed(d);
            auto *grid = test::control<ui::Grid>(d, "Grid1");
            // Starts at 1 to skip the selector column and collects the rest of row 0, not just the
            // symbol.
            for (int col = 1; col < grid->model()->columnCount(); ++col)
                symbolColumn << grid->model()->index(0, col).data().toString();
            clickCell(d, 0, 2);
            symbolChose = d.result() == QDialog::Accepted;
            clickCell(d, 0, 0);
            return d.result();
        });
        const auto chosen = inshelp::pick(c.session.db(), QStringLiteral("NSE"));
        QCOMPARE(first, (QStringList{"FUTCOM", "FUTCOM", "FUTCOM"}));
        QCOMPARE(percent, QStringList{});
        QCOMPARE(underscore.size(), 1);
        QCOMPARE(cleared.size(), 3);
        QCOMPARE(symbolColumn, (QStringList{"FUTCOM", "G_AR", "18-12-2026", "100.0000", "10 GRMS", "KGS", "1"}));
        QVERIFY(!symbolChose);
        QVERIFY(chosen);
        QCOMPARE(chosen->V_symbol, QStringLiteral("G_AR"));
        QCOMPARE(chosen->v_expdate, QStringLiteral("18-12-2026"));
        // An empty exchange gives no choices, rather than those of all exchanges.
        QVERIFY(instrumentChoices(c.session.db(), QString()).isEmpty());
    }

    // One caller's exchange and expiry filters used to stay with the picker
    // and narrow the list of the next caller.
    void contractFiltersDoNotCarryOver()
    {
        test::MastersCompany c;
        seed(c.t.db());
        QStringList seen;
        bool choose = true;
        // One runner serves both pick calls: choose decides between a click and Escape, and seen
        // is overwritten on each run.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            seen = listed(d);
            if (!choose) {
                QTest::keyClick(&d, Qt::Key_Escape);
                return d.result();
            }
            // Here column 1, the contract name, does choose, unlike in the symbol and instrument
            // pickers.
            clickCell(d, 0, 1);
            return d.result();
        });
        // Both filters are needed to leave one row: JPYINR expires on 27 November, before the date
        // given, and EURINR is on BSE.
        const auto first = conthelp::pick(c.session.db(), {"NSE", QDate(2026, 12, 1), {}});
        QCOMPARE(seen, QStringList{"FUTCURUSDINR29DEC2026"});
        QCOMPARE(first->v_cont, QStringLiteral("FUTCURUSDINR29DEC2026"));
        QCOMPARE(first->v_multiplier.value_or(Decimal()), Decimal(2));
        choose = false;
        const auto second = conthelp::pick(c.session.db(), {});
        QCOMPARE(seen.size(), 3);
        QVERIFY(!second);
    }

    // Enter and the mouse fill different fields. Enter sets Scrip and s_code and leaves V_ShName
    // as it was; a click on column 2 puts 500209 into V_ShName and sets v_ISIN.
    void scripListMouseAndEnter()
    {
        test::MastersCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_NAME, SH_CODE, SH_SYMBOL, SH_SERIES, ISINCODE) "
                                 "VALUES ('INFOSYS', '500209', 'INFY', 'EQ', 'INE009A01021')"));
        frmscriphelp list(c.session.db());
        list.V_ShName = QStringLiteral("OLD");
        list.show();
        auto *grid = test::control<ui::Grid>(list, "Grid1");
        grid->setFocus();
        // A key press carries no position, so the current index tells the list which row is meant.
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(list.Scrip + "|" + list.s_code + "|" + list.V_ShName, QStringLiteral("INFOSYS|500209|OLD"));
        list.show();
        clickCell(list, 0, 2);
        QCOMPARE(list.V_ShName + "|" + list.v_ISIN, QStringLiteral("500209|INE009A01021"));
    }

    // Saves one holiday under All, which writes three rows, then opens the picker twice from the
    // same form: once closed without a choice, once with a row clicked.
    void holidayFormSavesForAllAndPicks()
    {
        test::MastersCompany c;
        ScopedRecorder rec;
        Holiday form(c.session);
        setBox(form, "Combo1", "All");
        setBox(form, "Text1", "25-12-2026");
        setBox(form, "Text2", "CHRISTMAS");
        test::control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Holiday Added Successfully!"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {HOLIDAY}")).toInt(), 3);
        // Closed without a choice: the fields stay as they are.
        setBox(form, "Text2", "KEPT");
        {
            ui::ScopedModalRunner runner([](QDialog &d) {
                // This Command1 is the picker's button, not the form's save button of the same
                // name.
                test::control<QPushButton>(d, "Command1")->click();
                return d.result();
            });
            form.pickHoliday();
        }
        QCOMPARE(boxText(form, "Text2"), QStringLiteral("KEPT"));
        setBox(form, "Combo1", "BSE");
        {
            ui::ScopedModalRunner runner([](QDialog &d) {
                clickCell(d, 0, 0);
                return d.result();
            });
            form.pickHoliday();
        }
        // Text2 still held KEPT before the click, so CHRISTMAS shows that the chosen row was
        // loaded.
        QCOMPARE(boxText(form, "Text1") + " " + boxText(form, "Text2"), QStringLiteral("25-12-2026 CHRISTMAS"));
    }
};

KOVRA_TEST(PickerDialogTest)

} // namespace pickerdialogtest

#include "PickerDialogTest.moc"
