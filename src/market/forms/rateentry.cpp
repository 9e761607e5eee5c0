/*
 * Two windows for entering closing prices by hand: one by trade date, which also handles the RBI
 * reference rates, and one by expiry date. Both show stored rows in a grid, let the operator
 * change them and write them back. Each Show records what it displayed, and each Save is refused
 * until that record exists and then writes under it, so changing the date box after a Show does
 * not redirect the save. Removal belongs to Show: a ticked box deletes first and then reads. The
 * reference rates can also come from a file, which is planned, confirmed if needed and then
 * applied.
 */
#include "market/forms/rateentry.h"

#include "common/ProposedDate.h"
#include "market/forms/MarketFormParts.h"

#include "common/Session.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "core/Settings.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace kovra::market {

namespace {

// The order is the column order, starting at grid column 1. fillPrices and gridPrices address the
// columns by number, so moving a heading means changing both of them and the number column passed
// to makeGrid.
const QStringList kPriceHeadings = {QStringLiteral("Symbol"), QStringLiteral("Expiry Date"), QStringLiteral("Price"),
                                    QStringLiteral("Strik Price"), QStringLiteral("Option Type"),
                                    QStringLiteral("Instrument Type")};

// Builds an entry grid whose row 0 holds the headings and whose column 0 stays free, so data
// starts at row 1, column 1. Two headings make three columns. Every headed column is locked except
// numberColumn, which is numeric, right-aligned and shown with four decimals.
ui::Grid *makeGrid(const QString &name, const QStringList &headings, int numberColumn)
{
    auto *g = new ui::Grid;
    g->setObjectName(name);
    g->setCols(int(headings.size()) + 1);
    g->setRows(1);
    for (int c = 1; c <= headings.size(); ++c) {
        g->setCellText(0, c, headings.at(c - 1));
        g->setColumnLocked(c, c != numberColumn);
    }
    g->setColumnCellType(numberColumn, ui::Grid::CellType::Numeric);
    g->setColumnFormat(numberColumn, QStringLiteral("0.0000"));
    g->setColumnAlignment(numberColumn, Qt::AlignRight | Qt::AlignVCenter);
    g->setEditable(true);
    g->setMinimumHeight(170);
    return g;
}

// A number cell as the operator left it: empty is 0, anything else must read.
Decimal cellNumber(const ui::Grid *g, int row, int col, const QString &what)
{
    const QString t = g->cellText(row, col).trimmed();
    if (t.isEmpty())
        return Decimal();
    const auto d = Decimal::parse(t);
    // The refusal names the row, the kind of figure and the text itself, so that one bad cell can
    // be found in a long grid. The two texts go into a single arg call, which keeps a percent sign
    // and digit in the first from being filled by the second.
    if (!d)
        throw Refusal(QStringLiteral("Row %1: the %2 \"%3\" is not a number.").arg(row).arg(what, t), g->objectName());
    return *d;
}

} // namespace

rateentry::rateentry(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Closing Rate Entry"))
{
    setObjectName(QStringLiteral("rateentry"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Trade Date")));
    QPushButton *pick = nullptr;
    // boxWithButton hands back the edit box and sets the button through the last argument; the
    // button's action is connected further down, after the window is built.
    m_symbol = boxWithButton(m_kit, QStringLiteral("Symbol"), QStringLiteral("Text1"), QStringLiteral("Command4"), &pick);
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Remove Closing Price")));
    m_kit.field(ui::Field::check(QStringLiteral("Check2"), QStringLiteral("Fair Price")));
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Fair Price 2")));
    m_prices = makeGrid(QStringLiteral("Grid1"), kPriceHeadings, 3);
    // makeGrid has locked all but the price column. The instrument type is opened again here, so
    // it and the price are the two columns the operator can change.
    m_prices->setColumnLocked(6, false);
    m_kit.widget(m_prices);

    m_kit.section(QStringLiteral("RBI Reference Rates"), 1, QStringLiteral("Frame2"));
    auto *rule = new QLabel(QStringLiteral("For----EURUSD Use USD RBI Ref Rate, For----GBPUSD Use USD RBI Ref Rate, "
                                           "For----USDJPY Use YEN RBI Ref Rate"));
    rule->setObjectName(QStringLiteral("Label6"));
    rule->setWordWrap(true);
    m_kit.widget(rule);
    m_rates = makeGrid(QStringLiteral("Grid2"), {QStringLiteral("Symbol"), QStringLiteral("RBI Rate")}, 2);
    m_rates->setMinimumHeight(120);
    m_kit.widget(m_rates);
    auto *rateButtons = new QWidget;
    auto *show = new QPushButton(QStringLiteral("Show"), rateButtons);
    show->setObjectName(QStringLiteral("Command5"));
    auto *save = new QPushButton(QStringLiteral("Save"), rateButtons);
    save->setObjectName(QStringLiteral("Command6"));
    auto *hb = new QHBoxLayout(rateButtons);
    hb->setContentsMargins(0, 0, 0, 0);
    hb->addStretch();
    hb->addWidget(show);
    hb->addWidget(save);
    m_kit.widget(rateButtons);
    QPushButton *browse = nullptr;
    m_rateFile = boxWithButton(m_kit, QStringLiteral("RBI Ref.File"), QStringLiteral("Text4"), QStringLiteral("Command8"), &browse);
    auto *pattern = new QLabel(QStringLiteral("FTP\\CDSCOMMON\\CCRSett_prce_DDMMYYYY.csv"));
    pattern->setObjectName(QStringLiteral("Label8"));
    m_kit.widget(pattern);
    auto *proceed = new QPushButton(QStringLiteral("Proceed"));
    proceed->setObjectName(QStringLiteral("Command9"));
    m_kit.widget(proceed, 1);
    // The address comes from the settings, so it is escaped before it goes into the rich text,
    // where a quote or an ampersand would otherwise break the link. The same text serves as target
    // and caption.
    const QString url = Settings::value(QStringLiteral("RefRatePageUrl"), session.CompPrefix);
    auto *linkCaption = new QLabel(QStringLiteral("For RBI USD Reference Rate:-"));
    linkCaption->setObjectName(QStringLiteral("Label5"));
    m_kit.widget(linkCaption);
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
    link->setObjectName(QStringLiteral("Label4"));
    link->setTextFormat(Qt::RichText);
    connect(link, &QLabel::linkActivated, this, [](const QString &href) { QDesktopServices::openUrl(QUrl(href)); });
    m_kit.widget(link);

    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showPrices(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Save(F9)"), Qt::Key_F9, [this] { savePrices(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();

    connect(show, &QPushButton::clicked, this, [this] { showRefRates(); });
    connect(save, &QPushButton::clicked, this, [this] { saveShownRefRates(); });
    connect(proceed, &QPushButton::clicked, this, [this] { importRefRateFile(); });
    connect(browse, &QPushButton::clicked, this, [this] {
        // an empty box starts in the exchange's import folder, where the day's files are
        const QString start = m_rateFile->text().trimmed().isEmpty()
                                  ? exchangeImportFolder(m_session.db(), m_kit.text(QStringLiteral("Combo1")))
                                  : m_rateFile->text();
        const QString path = ui::pickFileToOpen(this, QString(), start, QStringLiteral("CSV Files (*.csv);;All Files (*)"));
        if (!path.isEmpty())
            m_rateFile->setText(path);
    });
    connect(pick, &QPushButton::clicked, this, [this] {
        m_kit.guarded([this] {
            if (const auto s = ListPicker::pick(QStringLiteral("Symbol Help"),
                                                contractSymbols(m_session.db(), m_kit.text(QStringLiteral("Combo1"))), this))
                m_symbol->setText(*s);
        });
    });
    // clicked answers the operator only, not a setChecked from code. The price set depends on this
    // box, so the grid is read again at once and does not go on showing prices of the other set.
    connect(m_kit.as<QCheckBox>(QStringLiteral("Check2")), &QCheckBox::clicked, this, [this] { showPrices(); });
    m_kit.setDate(QStringLiteral("Text2"), proposedDate(session));
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    // A session exchange that is not in the list gives index -1, and the box then starts without a
    // selection.
    exchange->setCurrentIndex(exchange->findText(session.exchange));
    resize(720, 700);
}

// Row i of the list goes to grid row i + 1, below the headings. Setting the row count first also
// cuts off rows left from a longer list; an empty list leaves just the heading row.
void rateentry::fillPrices(const QList<PriceEntryRow> &rows)
{
    m_prices->setRows(int(rows.size()) + 1); // the grid grows with the rows
    for (int i = 0; i < rows.size(); ++i) {
        const auto &r = rows.at(i);
        m_prices->setCellText(i + 1, 1, r.symbol);
        // gridPrices reads this text back with the same pattern, so the two formats must change
        // together.
        m_prices->setCellText(i + 1, 2, r.expiry.toString(QStringLiteral("dd-MMM-yyyy")));
        m_prices->setCellText(i + 1, 3, r.price.toFixed(4));
        // A missing strike is shown as an empty cell, so it can be told from a strike of zero on
        // the screen.
        m_prices->setCellText(i + 1, 4, r.strike ? r.strike->toString() : QString());
        m_prices->setCellText(i + 1, 5, r.optionType);
        m_prices->setCellText(i + 1, 6, r.instrument);
    }
}

// The reverse of fillPrices: rebuilds the rows from the cell texts, which are the only place the
// operator's changes exist. A price or strike that does not read throws from cellNumber, so the
// caller gets either the full list or none.
QList<PriceEntryRow> rateentry::gridPrices() const
{
    QList<PriceEntryRow> rows;
    for (int i = 1; i < m_prices->rows(); ++i) {
        PriceEntryRow r;
        r.symbol = m_prices->cellText(i, 1).trimmed();
        // A row without a symbol is taken as blank and skipped before its other cells are looked
        // at, so bad text in it causes no refusal.
        if (r.symbol.isEmpty())
            continue;
        // The C locale expects English month names, as in 25-Feb-2010, whatever the language of
        // the machine. A text that does not fit the pattern gives an invalid date.
        r.expiry = QLocale::c().toDate(m_prices->cellText(i, 2).trimmed(), QStringLiteral("dd-MMM-yyyy"));
        r.price = cellNumber(m_prices, i, 3, QStringLiteral("price"));
        // An empty cell comes back as a strike of zero, not as a missing one, because cellNumber
        // reads empty as 0.
        r.strike = cellNumber(m_prices, i, 4, QStringLiteral("strike price"));
        r.optionType = m_prices->cellText(i, 5).trimmed();
        r.instrument = m_prices->cellText(i, 6).trimmed();
        rows << r;
    }
    return rows;
}

void rateentry::showPrices()
{
    m_kit.guarded([this] {
        // The scope gathers date, exchange, symbol and price set in one value. The same value
        // limits the removal, the reading and, through m_shown, the later save, so the three
        // cannot drift apart.
        PriceEntryScope s{m_kit.date(QStringLiteral("Text2")), m_kit.text(QStringLiteral("Combo1")), m_symbol->text().trimmed(),
                          priceSetFor(m_kit.checked(QStringLiteral("Check2")), m_kit.checked(QStringLiteral("Check3")))};
        if (!s.date.isValid())
            throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
        fillPrices(m_kit.runOffThread<QList<PriceEntryRow>>(
            m_session.db(), QStringLiteral("The prices' read was stopped: nothing was shown or removed."),
            [s, remove = m_kit.checked(QStringLiteral("Check1"))](db::Database &db, const ui::RunSteps &steps) {
                // The removal comes before the read within one step, so the grid shows what is
                // stored after it. Both use the same scope: what is removed is limited by the
                // symbol and price set in the boxes as well as by the day and exchange.
                if (remove) {
                    steps.say(QStringLiteral("removing the closing prices"));
                    removeEnteredPrices(db, s);
                }
                steps.say(QStringLiteral("reading the closing prices"));
                return listEnteredPrices(db, s);
            }));
        // Recorded only after the grid is filled. If the read is refused or stopped by an
        // exception, the earlier record stays together with the earlier rows.
        m_shown = s;
        // Unticked after each Show, so that pressing F8 again reads the prices and does not remove
        // them a second time.
        m_kit.setChecked(QStringLiteral("Check1"), false);
    });
}

// Writes the grid under the scope of the last Show and not under the boxes as they now stand. If
// prices of one day are shown and the date box is then changed, the save still goes to the day
// shown.
void rateentry::savePrices()
{
    m_kit.guarded([this] {
        if (!m_shown)
            throw Refusal(QStringLiteral("There are no prices to save: press Show(F8) first."), QStringLiteral("Grid1"));
        // The captures are evaluated here, before the step starts: gridPrices reads the widgets
        // now, and a cell that is not a number throws before saveEnteredPrices can run. The step
        // itself then works on copies.
        m_kit.runOffThread(m_session.db(), QStringLiteral("The save was stopped: the prices are as they were."),
                           [s = *m_shown, rows = gridPrices(), user = m_session.LoginUser](db::Database &db, const ui::RunSteps &steps) {
                               steps.say(QStringLiteral("saving the closing prices"));
                               saveEnteredPrices(db, s, rows, user);
                           });
        // Reached only when the save has come back without an exception, so a failed save does not
        // mark the typed prices as stored.
        m_kit.markClean();
        Messages::current().information(RatesSavedMessage);
    });
}

// Depends on the trade date alone; the exchange and the symbol play no part in which rates are
// listed.
void rateentry::showRefRates()
{
    m_kit.guarded([this] {
        const QDate d = m_kit.date(QStringLiteral("Text2"));
        if (!d.isValid())
            throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
        const auto rows = m_kit.runOffThread<QList<RefRateRow>>(m_session.db(), QStringLiteral("The rates' read was stopped: nothing was shown."),
                                                                [d](db::Database &db, const ui::RunSteps &steps) {
                                                                    steps.say(QStringLiteral("reading the reference rates"));
                                                                    return listRefRates(db, d);
                                                                });
        // One row more than the rates, for the headings. This also removes rows of a longer
        // earlier list, which saveShownRefRates would otherwise pick up and store under the new
        // date.
        m_rates->setRows(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i) {
            m_rates->setCellText(i + 1, 1, rows.at(i).symbol);
            m_rates->setCellText(i + 1, 2, rows.at(i).rate.toString());
        }
        // The date of the rates now in the grid. It is kept apart from m_shown because prices and
        // rates are shown and saved independently.
        m_ratesShown = d;
    });
}

// The date comes from the last Show, but the exchange is read from its box at the time of saving,
// since the list was read without one. Rows without a symbol are left out, and an empty rate is
// saved as 0.
void rateentry::saveShownRefRates()
{
    m_kit.guarded([this] {
        if (!m_ratesShown)
            throw Refusal(QStringLiteral("There are no rates to save: press Show first."), QStringLiteral("Grid2"));
        QList<RefRateRow> rows;
        for (int i = 1; i < m_rates->rows(); ++i)
            if (!m_rates->cellText(i, 1).trimmed().isEmpty())
                rows << RefRateRow{m_rates->cellText(i, 1).trimmed(), cellNumber(m_rates, i, 2, QStringLiteral("rate"))};
        // The rows were collected above, so a rate that does not read has already ended the
        // operation and saveRefRates is not called with part of the grid.
        m_kit.runOffThread(m_session.db(), QStringLiteral("The save was stopped: the rates are as they were."),
                           [d = *m_ratesShown, exchange = m_kit.text(QStringLiteral("Combo1")), user = m_session.LoginUser, rows](
                               db::Database &db, const ui::RunSteps &steps) {
                               steps.say(QStringLiteral("saving the reference rates"));
                               saveRefRates(db, d, exchange, user, rows);
                           });
        m_kit.markClean();
        Messages::current().information(RatesSavedMessage);
    });
}

// The window's date box is not used here; the plan is made from the file path alone. The plan also
// reports whether the operator must be asked about replacing stored rates and how many lines were
// passed over.
void rateentry::importRefRateFile()
{
    m_kit.guarded([this] {
        const QString stopped = QStringLiteral("The rates' import was stopped: nothing of the file was imported.");
        const RefRatePlan plan = m_kit.runOffThread<RefRatePlan>(m_session.db(), stopped,
                                                                 [path = m_rateFile->text().trimmed()](db::Database &db, const ui::RunSteps &steps) {
                                                                     steps.say(QStringLiteral("reading the rate file"));
                                                                     return planRefRateImport(db, path);
                                                                 });
        // The question appears only when the plan calls for it, and the && keeps it from being
        // asked otherwise. Answering no returns before applyRefRateImport, so the stored rates
        // stay.
        if (plan.askReplace
            && !Messages::current().ask(QStringLiteral("RBI Rate  File Already Imported for this Date!\n"
                                                       "Yes: the stored rates are replaced by the file's. No: they are kept and nothing is imported."),
                                        QString()))
            return;
        // Applies the plan that was confirmed, without reading the path box again, and gives back
        // the number of rates for the message.
        const int written = m_kit.runOffThread<int>(m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("importing the reference rates"));
            return applyRefRateImport(db, plan);
        });
        // the file's rates are kept: what was typed to import them is done with
        m_kit.markClean();
        // Quiet mode drops the closing message only; the question about replacing rates is still
        // asked. The part about passed-over lines is added only when their count is not zero.
        if (!QuietMode)
            Messages::current().information(
                QStringLiteral("File Imported Successfully\n%1 imported").arg(counted(written, QStringLiteral("reference rate")))
                + (plan.passedOver ? QStringLiteral("; %1 of other symbols passed over (only EURUSD, GBPUSD and USDJPY have a "
                                                    "reference rate)")
                                         .arg(counted(plan.passedOver, QStringLiteral("line")))
                                   : QString()));
    });
}

// --- on expiry ---------------------------------------------------------------------

rateentryEXP::rateentryEXP(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Closing Rate Entry(On Expiry)"))
{
    // The object names here repeat those of the other window with other meanings: Text1 is the
    // expiry date in this one and the symbol box in rateentry. Check the window before copying a
    // lookup by name.
    setObjectName(QStringLiteral("rateentryEXP"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Expiry Date")));
    m_kit.field(ui::Field::check(QStringLiteral("Check1"), QStringLiteral("Remove Closing Price")));
    // Only the rate in column 2 can be typed; the symbols stay locked as they were read.
    m_grid = makeGrid(QStringLiteral("Grid1"), {QStringLiteral("Symbol"), QStringLiteral("Rate")}, 2);
    m_kit.widget(m_grid);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showRates(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Save(F9)"), Qt::Key_F9, [this] { saveRates(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.build();
    m_kit.setDate(QStringLiteral("Text1"), proposedDate(session));
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    exchange->setCurrentIndex(exchange->findText(session.exchange));
    resize(420, 480);
}

// Works like showPrices, but the scope is just the expiry date and the exchange, with no symbol
// filter. With the box ticked, the removal therefore covers that whole date and exchange.
void rateentryEXP::showRates()
{
    m_kit.guarded([this] {
        const QDate d = m_kit.date(QStringLiteral("Text1"));
        const QString x = m_kit.text(QStringLiteral("Combo1"));
        if (!d.isValid())
            throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text1"));
        const auto rows = m_kit.runOffThread<QList<ExpiryRateRow>>(
            m_session.db(), QStringLiteral("The rates' read was stopped: nothing was shown or removed."),
            [d, x, remove = m_kit.checked(QStringLiteral("Check1"))](db::Database &db, const ui::RunSteps &steps) {
                // Removing first means the list read next shows the state after the removal, in
                // the same step.
                if (remove) {
                    steps.say(QStringLiteral("removing the closing rates"));
                    removeExpiryRates(db, d, x);
                }
                steps.say(QStringLiteral("reading the closing rates"));
                return listExpiryRates(db, d, x);
            });
        // The count covers the heading row and cuts off rows of an earlier, longer list, so none
        // of them can be saved under the date now shown.
        m_grid->setRows(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i) {
            m_grid->setCellText(i + 1, 1, rows.at(i).symbol);
            m_grid->setCellText(i + 1, 2, rows.at(i).rate.toFixed(4));
        }
        // Date first, exchange second; saveRates relies on that order when it takes the pair
        // apart. It is set after the grid is filled, so the record and the visible rows belong
        // together.
        m_shown = qMakePair(d, x);
        m_kit.setChecked(QStringLiteral("Check1"), false);
    });
}

// Saves under the date and exchange of the last Show, whatever the boxes say by now. A Show that
// found no rows still counts, and the save then passes an empty list.
void rateentryEXP::saveRates()
{
    m_kit.guarded([this] {
        if (!m_shown)
            throw Refusal(QStringLiteral("There are no rates to save: press Show(F8) first."), QStringLiteral("Grid1"));
        // The grid is read completely before the step starts. One rate such as "12x" throws from
        // cellNumber, and none of the rows is written; an empty rate cell becomes 0.
        QList<ExpiryRateRow> rows;
        for (int i = 1; i < m_grid->rows(); ++i)
            if (!m_grid->cellText(i, 1).trimmed().isEmpty())
                rows << ExpiryRateRow{m_grid->cellText(i, 1).trimmed(), cellNumber(m_grid, i, 2, QStringLiteral("rate"))};
        m_kit.runOffThread(m_session.db(), QStringLiteral("The save was stopped: the rates are as they were."),
                           [shown = *m_shown, user = m_session.LoginUser, rows](db::Database &db, const ui::RunSteps &steps) {
                               steps.say(QStringLiteral("saving the closing rates"));
                               saveExpiryRates(db, shown.first, shown.second, user, rows);
                           });
        Messages::current().information(RatesSavedMessage);
    });
}

// The first argument is the key the window is registered under, and it differs from the class
// name. Each lambda makes a new window for the session it is given, with the parent as its Qt
// owner.
KOVRA_REGISTER_FORM("m_rentry", [](Session &s, QWidget *parent) -> QWidget * { return new rateentry(s, parent); });
KOVRA_REGISTER_FORM("m_clentryexp", [](Session &s, QWidget *parent) -> QWidget * { return new rateentryEXP(s, parent); });

} // namespace kovra::market
