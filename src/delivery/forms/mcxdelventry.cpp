/*
 * Lists, adds, rewrites and deletes MCX deliveries through criteria boxes and a grid of lines. The
 * caption of Command2 holds the mode: addLine sets "&Save" for a new line, editLines sets
 * "&Update" for lines already in the grid, and saveLines reads the caption to choose the write. A
 * hidden serial ties a listed line to its saved delivery. m_unsaved tells addLine that typed lines
 * may be lost, and m_filling keeps showdata's own cell writes from counting as typing. The
 * contract picker defined here also serves the trade delivery form, which declares it for itself,
 * so the two signatures must stay the same.
 */
#include "delivery/forms/mcxdelventry.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "ui/PickerDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>

namespace kovra::delivery {

namespace mcxdelventry_detail {

// Counted from 1 for text and setText; the calls that hide or size a column get one less.
// ColSerial is 9, so view column 8 is the one hidden.
enum { ColClient = 1, ColName, ColContract, ColQty, ColPrice, ColBrok, ColOrgClient, ColTag, ColSerial };

// Gives the code and name chosen in the client picker. An empty code counts as no choice, even if
// a name came with it.
std::optional<std::pair<QString, QString>> clientFromPicker(Session &session, QWidget *parent)
{
    const auto factory = ui::formFor(QStringLiteral("clienthelp"));
    if (!factory)
        return std::nullopt;
    QWidget *w = factory(session, parent);
    auto *dialog = qobject_cast<QDialog *>(w);
    if (!dialog) {
        delete w;
        return std::nullopt;
    }
    ui::runModal(*dialog);
    // Both properties belong to the dialog and must be copied out before it is deleted.
    const QString code = dialog->property("v_client").toString();
    const QString name = dialog->property("v_clname").toString();
    delete dialog;
    if (code.isEmpty())
        return std::nullopt;
    return std::pair{code, name};
}

} // namespace mcxdelventry_detail
using namespace mcxdelventry_detail;

// The commodity contracts of the exchange expiring on or after a date, picked by name.
std::optional<QString> pickCommodityContract(db::Database &db, QWidget *parent, const QString &exchange, const QDate &expiringFrom)
{
    ui::PickerSpec picker;
    picker.name = QStringLiteral("conthelp");
    picker.caption = QStringLiteral("Contract Help");
    picker.filterCaption = QStringLiteral("Contract");
    picker.headings = {QStringLiteral("CONTNAME")};
    picker.widths = {3500};
    // The rows are looked up again for the prefix passed in. db is held by reference, which works
    // because pick returns before this function does; the exchange and the date are copied.
    picker.rows = [&db, exchange, expiringFrom](const QString &prefix) {
        QList<QStringList> out;
        for (const QString &c : commodityContracts(db, exchange, expiringFrom, prefix))
            out << QStringList{c};
        return out;
    };
    const auto row = ui::pick(parent, picker);
    // No row picked, or a row without cells, means no contract. The picker has one column, so the
    // first cell is the name.
    if (!row || row->isEmpty())
        return std::nullopt;
    return row->first();
}

mcxdelventry::mcxdelventry(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral(" Delivery Entry/Edit"))
{
    setObjectName(QStringLiteral("mcxdelventry"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4, QStringLiteral("Frame1"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Delivery Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Expiry Date")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Posting ")).onNewRow());
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Posting Date")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Contract"), 80).upper().onNewRow());
    // The expiry date is the lower bound of the contract list, so the picker is refused until
    // Text2 is filled. A cancelled picker leaves the contract box as it was.
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] {
        if (m_kit.text(QStringLiteral("Text2")).isEmpty())
            throw Refusal(QStringLiteral("Expiry Date Missing"), QStringLiteral("Text2"), QString());
        if (const auto c = pickCommodityContract(m_session.db(), this, m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text2"))))
            m_kit.setText(QStringLiteral("Text4"), *c);
    }).tip(QStringLiteral("Contract Help")));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client Name"), 10).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), [this] {
        if (const auto c = clientFromPicker(m_session, this)) {
            m_kit.setText(QStringLiteral("Text5"), c->first);
            m_kit.setText(QStringLiteral("Text6"), c->second);
        }
    }).tip(QStringLiteral("Client List")));
    k.field(Field::label(QStringLiteral("Text6")).spanning(2));
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(220);
    k.widget(m_grid, 4);
    k.button({QStringLiteral("Command8"), QStringLiteral("&View"), Qt::Key_F5, [this] { showdata(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("&Add"), Qt::Key_F2, [this] { addLine(); }});
    k.button({QStringLiteral("Command9"), QStringLiteral("&Edit"), Qt::Key_F6, [this] { editLines(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Save"), Qt::Key_F9, [this] { saveLines(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("&Refresh"), {}, [this] { refreshScreen(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteLine(); }});
    k.button(ui::Button::exit(QStringLiteral("Command5"), QStringLiteral("E&xit")));
    k.build();

    m_grid->setHeadings({QStringLiteral("Client Code"), QStringLiteral("Client Name"), QStringLiteral("Contract Name"), QStringLiteral("Qty"),
                         QStringLiteral("Price"), QStringLiteral("Brok"), QStringLiteral("Org.Client Code"), QStringLiteral("Tag"), QString()});
    m_grid->setLockNewRows(false);
    m_grid->setColumnHidden(ColSerial - 1, true);
    for (const auto &[col, width] : {std::pair{ColClient, 80}, std::pair{ColName, 200}, std::pair{ColContract, 200}, std::pair{ColQty, 70},
                                     std::pair{ColPrice, 90}, std::pair{ColBrok, 80}, std::pair{ColOrgClient, 110}, std::pair{ColTag, 50}})
        m_grid->setColumnWidth(col - 1, width);
    // The rule is handed column before row, while cellLeft and Move take row before column. The
    // target asked for is returned unchanged: the rule checks and fills cells, it does not steer
    // the cursor.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) {
        m_kit.guarded([&] { cellLeft(row, col); });
        return ui::EditGrid::Move{newRow, newCol};
    });
    m_grid->setKeyHandler(Qt::Key_F3, [this] { m_kit.guarded([this] { pickInCell(); }); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this](int row, int col) {
        if (m_filling)
            return;
        // typed letters are capitals
        const QString t = m_grid->text(row, col);
        // Writing the capitals back changes the cell again; with m_filling up, that second change
        // stops at the test above. Text already in capitals skips the write but still marks the
        // lines as unsaved below.
        if (t != t.toUpper()) {
            m_filling = true;
            m_grid->setText(row, col, t.toUpper());
            m_filling = false;
        }
        m_unsaved = true;
    });
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] { postingTicked(); });
    // The expiry date starts as the delivery date.
    k.onLeave(QStringLiteral("Text1"), [this] { m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1"))); });
    k.onLeave(QStringLiteral("Text5"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text5"));
        // The old name goes first, so a refused code is left without a name. showdata relies on
        // this: a code with no name beside it lists nothing.
        m_kit.setText(QStringLiteral("Text6"), QString());
        if (code.isEmpty())
            return;
        if (!ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Client Code Doesn't exist"), QString());
        m_kit.setText(QStringLiteral("Text6"), GetPartyName(m_session.db(), code));
    });
    // The combo is filled before the session's exchange is set, because the entry has to be there
    // to be selected.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    });
    // The form opens with nothing to edit or save. addLine and editLines open the grid and
    // Command2, showdata switches on Command9 once it has lines, and ticking Check1 opens the
    // posting date.
    m_grid->setEnabled(false);
    k.setEnabled(QStringLiteral("Text3"), false);
    k.setEnabled(QStringLiteral("Command9"), false);
    k.setEnabled(QStringLiteral("Command2"), false);
    k.markClean();
    resize(1000, 560);
}

void mcxdelventry::postingTicked()
{
    // Ticked, the posting date opens with a proposed date that can be typed over. Unticked, it is
    // closed and emptied, so request carries no leftover date.
    const bool on = m_kit.checked(QStringLiteral("Check1"));
    m_kit.setEnabled(QStringLiteral("Text3"), on);
    if (on) {
        m_kit.setDate(QStringLiteral("Text3"), proposedDate(m_session));
        m_kit.focus(QStringLiteral("Text3"));
    } else {
        m_kit.setText(QStringLiteral("Text3"), QString());
    }
}

void mcxdelventry::lockShown()
{
    // These two columns are filled by cellLeft, the name from the client code and the brokerage
    // from the price, so they are closed to typing.
    m_grid->lockColumn(ColName, true);
    m_grid->lockColumn(ColBrok, true);
}

McxRequest mcxdelventry::request() const
{
    // Copies the boxes and the grid into one plain value. addLine checks its lines and saveLines
    // plans from it, so both see the same reading of the grid. Dates, quantity, price and
    // brokerage go along as text, not parsed here.
    McxRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.deliveryText = m_kit.text(QStringLiteral("Text1"));
    r.expiryText = m_kit.text(QStringLiteral("Text2"));
    r.postingText = m_kit.text(QStringLiteral("Text3"));
    r.posting = m_kit.checked(QStringLiteral("Check1"));
    for (int row = 1; row <= m_grid->rowCount(); ++row) {
        McxLine l;
        l.clientCode = m_grid->text(row, ColClient);
        l.clientName = m_grid->text(row, ColName);
        l.contractName = m_grid->text(row, ColContract);
        l.qtyText = m_grid->text(row, ColQty);
        l.priceText = m_grid->text(row, ColPrice);
        l.brokText = m_grid->text(row, ColBrok);
        l.orgClientCode = m_grid->text(row, ColOrgClient);
        l.tag = m_grid->text(row, ColTag).trimmed();
        // A line typed by hand has a blank serial, which reads as 0. deleteLine takes 0 or less as
        // a line that was not saved.
        l.serial = m_grid->text(row, ColSerial).toLongLong();
        r.lines << l;
    }
    r.loginUser = m_session.LoginUser;
    r.machine = m_session.MachineIp;
    return r;
}

void mcxdelventry::showdata()
{
    // The grid is emptied before the criteria are looked at, so a refusal or an early return does
    // not leave lines that belong to earlier criteria. Command2 goes off with them until Add or
    // Edit picks a mode.
    m_grid->setRowCount(0);
    m_kit.setEnabled(QStringLiteral("Command2"), false);
    const QDate delivery = m_kit.date(QStringLiteral("Text1")), expiry = m_kit.date(QStringLiteral("Text2"));
    // With a delivery date given, a missing expiry is refused as well as an earlier one: the 20th
    // against the 19th is refused, the 20th against the 20th passes. A blank delivery date is not
    // refused; it ends quietly at the next test.
    if (delivery.isValid() && (!expiry.isValid() || delivery > expiry))
        throw Refusal(QStringLiteral("Delivery date must be Lower then or equal to Expiry Date"), QStringLiteral("Text1"));
    if (!delivery.isValid() || !expiry.isValid())
        return;
    QString client = m_kit.text(QStringLiteral("Text5"));
    // A client whose name is not shown lists nothing.
    if (!client.isEmpty() && m_kit.text(QStringLiteral("Text6")).isEmpty())
        return;
    // The boxes are read here, while the captures are made, so the job needs nothing from the
    // widgets.
    const auto lines = m_kit.runOffThread<QList<McxLine>>(
        m_session.db(), QStringLiteral("The deliveries' read was stopped: nothing was shown."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), delivery, expiry, contract = m_kit.text(QStringLiteral("Text4")), client](
            db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the deliveries"));
            return mcxDeliveries(db, exchange, delivery, expiry, contract, client);
        });
    if (lines.isEmpty())
        return;
    // Without this flag the filling below would pass for typing, and the lines just read would
    // count as unsaved.
    m_filling = true;
    m_grid->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const McxLine &l = lines[i];
        const int row = i + 1;
        for (const auto &[col, text] : {std::pair{ColClient, l.clientCode}, std::pair{ColName, l.clientName},
                                        std::pair{ColContract, l.contractName}, std::pair{ColQty, l.qtyText}, std::pair{ColPrice, l.priceText},
                                        std::pair{ColBrok, l.brokText}, std::pair{ColOrgClient, l.orgClientCode}, std::pair{ColTag, l.tag},
                                        std::pair{ColSerial, QString::number(l.serial)}})
            m_grid->setText(row, col, text);
    }
    m_filling = false;
    lockShown();
    m_unsaved = false;
    // Edit makes sense from here on, because the grid now holds saved lines with their serials.
    m_kit.setEnabled(QStringLiteral("Command9"), true);
}

void mcxdelventry::addLine()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty() || m_kit.text(QStringLiteral("Text2")).isEmpty())
        throw Refusal(QStringLiteral("Date Missing!"), QStringLiteral("Text1"), QString());
    if (m_kit.date(QStringLiteral("Text1")) > m_kit.date(QStringLiteral("Text2")))
        throw Refusal(QStringLiteral("Delivery Date Must BE Lower or Equal To Expiry Date"), QStringLiteral("Text1"), QString());
    // The lines in the grid are checked first, as Save checks them.
    checkMcxLines(request().lines);
    // Add starts a new line alone: lines typed and not saved would be lost.
    if (m_unsaved && m_kit.as<QPushButton>(QStringLiteral("Command2"))->text() == QLatin1String("&Save")
        && !Messages::current().ask(QStringLiteral("The lines typed are not saved. Yes drops them and starts a new line; No keeps them."),
                                    QStringLiteral("Message")))
        return;
    // Reached when the dates and lines passed and, where the question was asked, the user agreed
    // to drop the typed lines.
    m_grid->setEnabled(true);
    m_kit.setEnabled(QStringLiteral("Command2"), true);
    // This caption is more than a label: saveLines compares it to tell a new save from an update,
    // so changing the text here means changing the comparisons too.
    m_kit.as<QPushButton>(QStringLiteral("Command2"))->setText(QStringLiteral("&Save"));
    // Going through zero rows drops the old first line, hidden serial included, before the blank
    // one is made.
    m_grid->setRowCount(0);
    m_grid->setRowCount(1);
    lockShown();
    m_grid->setActiveCell(1, ColClient);
    m_grid->setFocus();
    // Command2 now stands for saving a new line. Edit would turn it into an update, so it stays
    // off until showdata lists saved lines again.
    m_kit.setEnabled(QStringLiteral("Command9"), false);
    m_unsaved = false;
}

void mcxdelventry::editLines()
{
    // Saving and refreshing empty the grid without touching Command9, so the button can be pressed
    // with nothing to edit.
    if (m_grid->rowCount() == 0)
        return;
    m_grid->setEnabled(true);
    m_kit.setEnabled(QStringLiteral("Command2"), true);
    m_kit.as<QPushButton>(QStringLiteral("Command2"))->setText(QStringLiteral("&Update"));
}

void mcxdelventry::saveLines()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty() || m_kit.text(QStringLiteral("Text2")).isEmpty())
        return;
    // The mode is read once, before the job starts, and the same answer picks the stop message,
    // the write, the state of Command2 and the closing text.
    const bool updating = m_kit.as<QPushButton>(QStringLiteral("Command2"))->text() == QLatin1String("&Update");
    const McxSaved saved = m_kit.runOffThread<McxSaved>(
        m_session.db(), updating ? QStringLiteral("The update was stopped: the deliveries are as they were.") : QStringLiteral("The save was stopped: nothing was saved."),
        [r = request(), updating](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("saving the deliveries"));
            // Planning runs inside the job, against the job's own db, and both modes share it; the
            // write that takes the plan is what differs.
            const McxPlan plan = planMcxDeliveries(db, r);
            return updating ? updateMcxDeliveries(db, plan) : saveMcxDeliveries(db, plan);
        });
    // An exception from the job skips this part, so the typed lines and the mode stay as they
    // were. After a finished save the grid is emptied and closed until Add or Edit opens it.
    m_grid->setRowCount(0);
    m_grid->setEnabled(false);
    m_unsaved = false;
    if (updating)
        m_kit.setEnabled(QStringLiteral("Command2"), false);
    m_kit.markClean();
    Messages::current().information(updating ? mcxUpdatedText(saved) : mcxSavedText(saved), QString());
}

void mcxdelventry::deleteLine()
{
    if (m_grid->rowCount() == 0)
        return;
    // With no active cell the row would be below 1; the first line is then the one meant. An
    // active row of 3 stays 3.
    const int row = std::max(1, m_grid->activeRow());
    const qint64 serial = m_grid->text(row, ColSerial).toLongLong();
    // A blank serial reads as 0, so a typed line is turned away before the question is asked.
    if (serial <= 0)
        throw Refusal(QStringLiteral("The line is not saved: nothing to delete."), QStringLiteral("Grid1"), QString());
    if (!Messages::current().ask(QStringLiteral("Are You sure to delete current record"), QStringLiteral("Message")))
        return;
    const int rows = m_kit.runOffThread<int>(
        m_session.db(), QStringLiteral("The deletion was stopped: nothing was deleted."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), serial, user = m_session.LoginUser, machine = m_session.MachineIp](db::Database &db,
                                                                                                                          const ui::RunSteps &steps) {
            steps.say(QStringLiteral("deleting the delivery"));
            return removeMcxDelivery(db, exchange, serial, user, machine);
        });
    // The list is read again before the message appears, so the row number in the message is the
    // line's place before the deletion. Zero rows removed means the delivery had already gone,
    // which is reported and not treated as an error.
    showdata();
    Messages::current().information(rows > 0 ? QStringLiteral("The delivery of row %1 deleted: %2 rows removed.").arg(row).arg(rows)
                                             : QStringLiteral("The delivery of row %1 was no longer saved: nothing deleted.").arg(row),
                                    QString());
}

void mcxdelventry::refreshScreen()
{
    // A session without an exchange falls back to a fixed one, so the combo is not asked to show
    // an empty name.
    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange.isEmpty() ? QStringLiteral("NCDEX") : m_session.exchange);
    for (const char *box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"})
        m_kit.setText(QString::fromLatin1(box), QString());
    m_grid->setRowCount(0);
    m_unsaved = false;
    m_kit.markClean();
}

void mcxdelventry::cellLeft(int row, int col)
{
    // A cell can be reported for a row that is not in the grid, such as row 0 when nothing was
    // active, and there is nothing to check in it.
    if (row < 1 || row > m_grid->rowCount())
        return;
    auto &db = m_session.db();
    if (col == ColClient) {
        const QString code = m_grid->text(row, ColClient).trimmed();
        if (code.isEmpty())
            return;
        // The refusal comes before the name is written, so the name column is not filled from an
        // unknown code.
        if (!ClientExists(db, code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QString(), QStringLiteral("Message"));
        m_grid->setText(row, ColName, GetPartyName(db, code));
    } else if (col == ColPrice) {
        // A blank price, or one that is not a number, counts as zero here, so the brokerage is
        // still worked out and written.
        const Decimal price = Decimal::parse(m_grid->text(row, ColPrice).trimmed()).value_or(Decimal());
        // The brokerage depends on the client code in the same row and the exchange above, so the
        // client has to be in place before the price cell is left.
        m_grid->setText(row, ColBrok,
                        mcxDeliveryBrokerage(db, m_grid->text(row, ColClient), m_kit.text(QStringLiteral("Combo1")), price).toString());
    }
}

void mcxdelventry::pickInCell()
{
    const int row = m_grid->activeRow(), col = m_grid->activeCol();
    if (row < 1)
        return;
    // The list is bounded by the form's exchange and expiry date, as it is for the button beside
    // the contract box.
    if (col == ColContract) {
        if (const auto c = pickCommodityContract(m_session.db(), this, m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text2"))))
            m_grid->enterText(row, ColContract, *c);
    } else if (col == ColClient) {
        if (const auto c = clientFromPicker(m_session, this)) {
            m_grid->enterText(row, ColClient, c->first);
            // The picker has already given the name, so it is written directly, without a lookup.
            m_grid->setText(row, ColName, c->second);
        }
    }
}

} // namespace kovra::delivery

// The form is made by this name through the same registry that formFor searches for the client
// picker.
KOVRA_REGISTER_FORM("m_mcxdelventry", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::mcxdelventry(s, parent); });
