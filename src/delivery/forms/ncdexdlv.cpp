/*
 * Allocates NCDEX delivery obligations to clients, and changes or removes allocations already
 * made. Both forms declare the same DeliveryPanel with the same box names, so its show and clear
 * work on either. In both, showdata fills m_shown and the grid in one order, a click in the first
 * column turns a row into m_picked, and recompute fills the panel's figures while a pick stands. A
 * save plans and writes in one job, then the list is read again and the pick dropped. With Check2
 * ticked, a click in another column opens the edit form on that obligation.
 */
#include "delivery/forms/ncdexdlv.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>

namespace kovra::delivery {

namespace ncdexdlv_detail {

// These texts are both the list entries and the values compared or set later, so the spelling has
// to stay the same in both uses. delivered compares with kReceivedOption, and the edit form
// selects its entry by the other pair.
const QString kDeliveredOption = QStringLiteral("Delivered (Recived from Client)");
const QString kReceivedOption = QStringLiteral("Recieved (Delivered to Client)");
const QString kEditDelivered = QStringLiteral("Delivered(Credit)");
const QString kEditReceived = QStringLiteral("Received(Debit)");

// The client picker of the masters, opened by its registered name.
std::optional<std::pair<QString, QString>> pickedClient(Session &session, QWidget *parent)
{
    // A missing picker, a form that is not a dialog and an empty code end the same way, with no
    // client, and the callers then leave the panel untouched.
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
    // The properties go with the dialog, so they are copied before the delete.
    const QString code = dialog->property("v_client").toString();
    const QString name = dialog->property("v_clname").toString();
    delete dialog;
    if (code.isEmpty())
        return std::nullopt;
    return std::pair{code, name};
}

void setCaption(ui::FormKit &k, const QString &box, const QString &caption)
{
    // A box's label is found by object name, "lbl" before the box's own name: Text3 has lblText3.
    // If no such label exists, nothing happens.
    if (auto *l = k.form()->findChild<QLabel *>(QStringLiteral("lbl") + box))
        l->setText(caption);
}

} // namespace ncdexdlv_detail
using namespace ncdexdlv_detail;

// --- the panel ---

void DeliveryPanel::declare(ui::FormKit &k, bool editing, std::function<void()> pickClient)
{
    using ui::Field;
    // The box names are the contract between this panel and the two forms. show, clear, the leave
    // handlers and the requests address boxes by name, so renaming one here means following it
    // through both forms.
    k.section(QString(), 4, QStringLiteral("Frame2"));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Client Name"), 6).upper());
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), std::move(pickClient), Qt::Key_F3).tip(QStringLiteral("Client List")));
    k.field(Field::label(QStringLiteral("Text6")).spanning(2));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Delivery Date")).onNewRow());
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Expiry Date"), 10).readonly());
    k.field(Field::number(QStringLiteral("Text3"), QStringLiteral("Delivered Qty")).onNewRow());
    k.field(Field::number(QStringLiteral("Text7"), QStringLiteral("Delivery price")).readonly());
    k.field(Field::number(QStringLiteral("Text8"), QStringLiteral("Delivery Value")).readonly());
    // A new allocation starts with a blank choice; an edit offers the real values alone. Index 0
    // therefore means " " in one form, and "ST-1" or "LST" in the other.
    const QStringList forms = editing ? QStringList{QStringLiteral("ST-1"), QStringLiteral("ST-35")}
                                      : QStringList{QStringLiteral(" "), QStringLiteral("ST-1"), QStringLiteral("ST-35")};
    const QStringList kinds = editing ? QStringList{QStringLiteral("LST"), QStringLiteral("CST")}
                                      : QStringList{QStringLiteral(" "), QStringLiteral("LST"), QStringLiteral("CST")};
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Sales Tax Form"), forms).onNewRow());
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Sales Tax %"), kinds));
    k.field(Field::text(QStringLiteral("Text11"), QString(), 8));
    k.field(Field::text(QStringLiteral("Text12"), QStringLiteral("Prem./Dis. Price Per Qty"), 8).onNewRow());
    k.field(Field::text(QStringLiteral("Text13"), QStringLiteral("Brokerage %"), 8));
    k.field(Field::text(QStringLiteral("Text10"), QStringLiteral("Our Ref. No.:"), 15));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Service Tax Applied")).onNewRow());
    k.field(Field::number(QStringLiteral("Text14"), QStringLiteral("Sales Tax")).readonly().onNewRow());
    k.field(Field::number(QStringLiteral("Text15"), QStringLiteral("Prem./Dis.")).readonly());
    k.field(Field::number(QStringLiteral("Text16"), QStringLiteral("Brokerage")).readonly());
    k.field(Field::number(QStringLiteral("Text17"), QStringLiteral("Service Tax")).readonly().onNewRow());
    k.field(Field::number(QStringLiteral("Text18"), QStringLiteral("Net Pay/Recived")).readonly());
}

void DeliveryPanel::show(ui::FormKit &k, const PanelFigures &f)
{
    // The one place that writes the worked-out figures, for both forms. The boxes are read-only,
    // so what they hold comes from here or from clear.
    k.setNumber(QStringLiteral("Text8"), f.value);
    k.setNumber(QStringLiteral("Text14"), f.salesTax);
    k.setNumber(QStringLiteral("Text15"), f.premium);
    k.setNumber(QStringLiteral("Text16"), f.brokerage);
    k.setNumber(QStringLiteral("Text17"), f.serviceTax);
    k.setNumber(QStringLiteral("Text18"), f.net);
}

void DeliveryPanel::clear(ui::FormKit &k, bool editing)
{
    for (const char *box : {"Text3", "Text4", "Text5", "Text6", "Text7", "Text8", "Text10", "Text11", "Text12", "Text13", "Text14",
                            "Text15", "Text16", "Text17", "Text18"})
        k.setText(QString::fromLatin1(box), QString());
    // The edit form keeps its delivery date: the box is closed there, and picking a row writes the
    // new one.
    if (!editing)
        k.setText(QStringLiteral("Text2"), QString());
    // Changing the tick or Combo2 fires the forms' signals, which call recompute. Callers that
    // want the figures to stay blank drop m_picked before calling clear, since recompute does
    // nothing without a pick.
    k.setChecked(QStringLiteral("Check1"), false);
    k.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    k.as<QComboBox>(QStringLiteral("Combo2"))->setCurrentIndex(0);
}

// --- the allocation ---

ncdexdlv::ncdexdlv(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("NCDEX Delivery "))
{
    setObjectName(QStringLiteral("ncdexdlv"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 3, QStringLiteral("Frame1"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Report Date")));
    k.field(Field::list(QStringLiteral("Option1"), QStringLiteral("Direction"), {kDeliveredOption, kReceivedOption}).spanning(2));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Enable Edit/Delete  Delivery")).onNewRow());
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Column 0 is the fixed one, which leaves 1 to 15 for the 15 values showdata joins for a row.
    // Nine have headings; the other six are hidden below.
    m_grid->setCols(16);
    const QStringList headings{QStringLiteral("Client Code"), QStringLiteral("DELV/RECV NO"), QStringLiteral("SYMBOL"),
                               QStringLiteral("WAREHOUSE ID"), QStringLiteral("SETT.TYPE"), QStringLiteral("SETT. NO"),
                               QStringLiteral("ISIN CODE"), QStringLiteral("DELV. QTY"), QStringLiteral("BAL. QTY")};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    for (int c : {8, 9})
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 10; c < 16; ++c)
        m_grid->setColumnHidden(c - 1, true); // the view's columns start after the fixed one
    k.widget(m_grid, 4);
    DeliveryPanel::declare(k, false, [this] { pickClient(); });
    k.button({QStringLiteral("Command8"), QStringLiteral("&View"), Qt::Key_F5, [this] { showdata(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Save"), Qt::Key_F9, [this] { saveAllocation(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("&Refresh"), Qt::Key_F2, [this] { refreshScreen(); }});
    k.button(ui::Button::exit(QStringLiteral("Command5"), QStringLiteral("E&xit")));
    k.build();
    k.as<QComboBox>(QStringLiteral("Option1"))->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    k.tabOrder({QStringLiteral("Text1"), QStringLiteral("Option1"), QStringLiteral("Check2"), QStringLiteral("Command8"),
                QStringLiteral("Grid1"), QStringLiteral("Text5"), QStringLiteral("Command7"), QStringLiteral("Text2"),
                QStringLiteral("Text3"), QStringLiteral("Combo1"), QStringLiteral("Combo2"), QStringLiteral("Text11"),
                QStringLiteral("Text12"), QStringLiteral("Text13"), QStringLiteral("Text10"), QStringLiteral("Check1"),
                QStringLiteral("Command2")});

    // The view's index starts at 0 below the headings and after the fixed column, while cellPicked
    // counts from 1. The top left cell (0, 0) arrives as (1, 1) and stands for m_shown[0].
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { cellPicked(i.row() + 1, i.column() + 1); }); });
    connect(k.as<QComboBox>(QStringLiteral("Option1")), &QComboBox::currentIndexChanged, this,
            [this] { m_kit.guarded([this] { directionChosen(); }); });
    k.onLeave(QStringLiteral("Text5"), [this] { clientLeft(); });
    k.onLeave(QStringLiteral("Text3"), [this] { quantityLeft(); });
    // Text3 is not in this list because quantityLeft checks the quantity first and recomputes
    // itself.
    for (const char *box : {"Text2", "Text11", "Text12", "Text13"})
        k.onLeave(QString::fromLatin1(box), [this] { recompute(); });
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] { m_kit.guarded([this] { recompute(); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo2")), &QComboBox::currentIndexChanged, this,
            [this] { m_kit.guarded([this] { recompute(); }); });
    k.onEnter(QStringLiteral("Text1"), [this] { showdata(); });
    // Comes after the connections and the build, since it needs the boxes and the grid to exist.
    // It also leaves Command2 off until an obligation is picked.
    refreshScreen();
    k.markClean();
    resize(1000, 640);
}

// Whatever is not the received entry counts as delivered, an empty selection included.
bool ncdexdlv::delivered() const { return m_kit.text(QStringLiteral("Option1")) != kReceivedOption; }

void ncdexdlv::showdata()
{
    // The direction is read once, so the query, the heading and the quantity column agree even
    // though the job runs in between.
    const bool delv = delivered();
    m_shown = m_kit.runOffThread<QList<Obligation>>(
        m_session.db(), QStringLiteral("The obligations' read was stopped: nothing was shown."),
        [report = m_kit.date(QStringLiteral("Text1")), delv, withAllocated = m_kit.checked(QStringLiteral("Check2"))](db::Database &db,
                                                                                                                     const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the obligations"));
            return listObligations(db, report, delv, withAllocated);
        });
    m_grid->setCellText(0, 8, delv ? QStringLiteral("DELV. QTY") : QStringLiteral("RECV. QTY"));
    // One row is kept for the headings. The rows that follow must stay in step with m_shown,
    // because cellPicked finds the obligation by row number and not by the hidden id.
    m_grid->setRows(1);
    for (const Obligation &o : std::as_const(m_shown))
        m_grid->AddItem(QStringList{o.clientCode, o.delvRecvNo, o.symbol, o.warehouse, o.settleType, o.settNo, o.isin,
                                    o.qty(delv).toString(), o.balQty.toString(), o.price.toString(), o.shownValue(delv).toString(),
                                    DateText::format(o.expiry), o.multiplier.toString(), QString::number(o.id), QString()}
                            .join(QLatin1Char('\t')),
                        false);
    // The rows are added with the redraw turned off, and the grid is drawn once at the end.
    m_grid->redraw();
}

void ncdexdlv::cellPicked(int row, int col)
{
    // Row 0 is the heading and m_shown starts at 0, so the valid rows run from 1 to its size: with
    // three obligations, row 3 reads m_shown[2].
    if (row < 1 || row > m_shown.size())
        return;
    const Obligation &o = m_shown[row - 1];
    // The first column picks the obligation for a new allocation; the other columns lead to the
    // edit form further down.
    if (col == 1) {
        DeliveryPanel::clear(m_kit, false);
        // An obligation with nothing left to allocate leaves the panel blank, and the code below
        // does not pick it.
        if (o.balQty.isZero())
            return;
        // A copy is kept, not a reference, so the pick outlives the next read, which replaces
        // m_shown. It is set before recompute, which needs it.
        m_picked = o;
        m_kit.setEnabled(QStringLiteral("Command2"), true);
        m_kit.setDate(QStringLiteral("Text2"), o.report);
        // The whole balance is proposed as the quantity. It can be lowered, and quantityLeft holds
        // it to the balance.
        m_kit.setText(QStringLiteral("Text3"), o.balQty.toString());
        m_kit.setText(QStringLiteral("Text7"), o.price.toString());
        m_kit.setDate(QStringLiteral("Text4"), o.expiry);
        recompute();
        m_kit.focus(QStringLiteral("Text5"));
        return;
    }
    // Existing allocations can be reached while Check2 is ticked; without it a click outside the
    // first column has no effect.
    if (!m_kit.checked(QStringLiteral("Check2")))
        return;
    const bool delv = delivered();
    // Asked from the database at the moment of the click, so the edit form is not opened on an
    // obligation that has no allocation in this direction.
    if (allocationsOf(m_session.db(), o.id, delv).isEmpty()) {
        Messages::current().information(QStringLiteral("NO DELIVERY EXIST CORRESPONDING THIS DELIVERY"), QString());
        return;
    }
    ncdexdlvedit edit(m_session, o, delv, this);
    ui::runModal(edit);
}

PanelInput ncdexdlv::panelInput() const
{
    // Gathers what panelFigures needs from two sources: typed values from the boxes, and price,
    // multiplier, lot and symbol from the picked obligation.
    PanelInput in;
    in.delivered = delivered();
    in.clientCode = m_kit.text(QStringLiteral("Text5"));
    in.deliveryDate = m_kit.date(QStringLiteral("Text2"));
    in.qtyText = m_kit.text(QStringLiteral("Text3"));
    // Without a pick these fields keep their defaults; recompute does not ask for the figures in
    // that state.
    if (m_picked) {
        in.price = m_picked->price;
        in.multiplier = m_picked->multiplier;
        in.marketLot = m_picked->marketLot;
        in.symbol = m_picked->symbol;
    }
    in.salesTaxPerText = m_kit.text(QStringLiteral("Text11"));
    in.premiumPerQtyText = m_kit.text(QStringLiteral("Text12"));
    in.brokeragePerText = m_kit.text(QStringLiteral("Text13"));
    in.serviceTaxApplied = m_kit.checked(QStringLiteral("Check1"));
    return in;
}

void ncdexdlv::recompute()
{
    // The signals also fire while the panel is being cleared or nothing has been picked yet, and
    // there is no price to work with then.
    if (!m_picked)
        return;
    DeliveryPanel::show(m_kit, panelFigures(m_session.db(), panelInput()));
}

void ncdexdlv::clientLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text5"));
    // An emptied code takes the name with it but is not refused, so the user can leave the box and
    // come back.
    if (code.isEmpty()) {
        m_kit.setText(QStringLiteral("Text6"), QString());
        return;
    }
    // Refusing here stops before the name and the brokerage rate are looked up, so neither is
    // taken from an unknown code.
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Client code doesn't exist"), QStringLiteral("Text5"), QString());
    m_kit.setText(QStringLiteral("Text6"), GetPartyName(m_session.db(), code));
    // The rate depends on the symbol, so it is looked up when an obligation is picked. It replaces
    // what stood in Text13, which means a rate typed by hand has to be entered after the client.
    if (m_picked)
        m_kit.setText(QStringLiteral("Text13"),
                      defaultBrokeragePer(m_session.db(), code, m_kit.date(QStringLiteral("Text2")), m_picked->symbol).toString());
    recompute();
}

void ncdexdlv::quantityLeft()
{
    if (!m_picked)
        return;
    // Accepts a quantity above zero and up to the balance. With a balance of 50, "abc" is not
    // numeric, a blank or 0 is too small, 60 is too large, and 50 itself passes.
    const auto q = Decimal::parse(m_kit.text(QStringLiteral("Text3")));
    QString refused;
    if (!q && !m_kit.text(QStringLiteral("Text3")).isEmpty())
        refused = QStringLiteral("Not A Numeric  Value");
    else if (!q || q->sign() <= 0)
        refused = QStringLiteral("Qty Can't Less or equal to 0 ");
    else if (*q > m_picked->balQty)
        refused = QStringLiteral("Qty Can't Greater Then Balance Qty ");
    // The balance is put back and the figures are worked out again before the throw, because
    // nothing after it runs. The panel then shows a quantity and figures that match.
    if (!refused.isEmpty()) {
        m_kit.setText(QStringLiteral("Text3"), m_picked->balQty.toString());
        recompute();
        throw Refusal(refused, QStringLiteral("Text3"), QString());
    }
    recompute();
}

void ncdexdlv::pickClient()
{
    const auto picked = pickedClient(m_session, this);
    if (!picked)
        return;
    // Setting the text from code is not the same as leaving the box, so the leave rule is called
    // by hand to fill the name, the rate and the figures.
    m_kit.setText(QStringLiteral("Text5"), picked->first);
    clientLeft();
}

void ncdexdlv::saveAllocation()
{
    AllocationRequest r;
    // An id of 0 stands for no pick. It is passed on as it is, and it is up to the planning to
    // deal with it.
    r.obligationId = m_picked ? m_picked->id : 0;
    r.delivered = delivered();
    r.deliveryText = m_kit.text(QStringLiteral("Text2"));
    r.qtyText = m_kit.text(QStringLiteral("Text3"));
    r.clientCode = m_kit.text(QStringLiteral("Text5"));
    r.ourRef = m_kit.as<QLineEdit>(QStringLiteral("Text10"))->text();
    r.salesTaxForm = m_kit.text(QStringLiteral("Combo1"));
    r.salesTaxKind = m_kit.text(QStringLiteral("Combo2"));
    r.salesTaxPerText = m_kit.text(QStringLiteral("Text11"));
    r.premiumPerQtyText = m_kit.text(QStringLiteral("Text12"));
    r.brokeragePerText = m_kit.text(QStringLiteral("Text13"));
    r.serviceTaxApplied = m_kit.checked(QStringLiteral("Check1"));
    r.loginUser = m_session.LoginUser;
    r.machine = m_session.MachineIp;
    // Carries both results out of the job: the closing message needs the plan as well as what was
    // written.
    struct Saved {
        AllocationPlan plan;
        AllocationSaved saved;
    };
    const Saved done = m_kit.runOffThread<Saved>(m_session.db(), QStringLiteral("The allocation was stopped: nothing was saved."),
                                                 [r](db::Database &db, const ui::RunSteps &steps) {
                                                     steps.say(QStringLiteral("saving the allocation"));
                                                     // The plan is made and written in the same job, on
                                                     // the same db, with no return to the screen in
                                                     // between.
                                                     Saved out{planAllocation(db, r), {}};
                                                     // The namespace is spelled out because inside this
                                                     // method the bare name would find the method itself.
                                                     out.saved = delivery::saveAllocation(db, out.plan);
                                                     return out;
                                                 });
    const AllocationPlan &plan = done.plan;
    const AllocationSaved &saved = done.saved;
    // The pick goes first: clearing the panel below can fire recompute, which would fill the
    // figures again from the old obligation. The list is then read anew to show the balances after
    // the save.
    m_picked.reset();
    showdata();
    DeliveryPanel::clear(m_kit, false);
    m_kit.setEnabled(QStringLiteral("Command2"), false);
    m_kit.markClean();
    Messages::current().information(allocationDone(plan, saved));
}

void ncdexdlv::refreshScreen()
{
    m_shown.clear();
    // Leaves the heading row alone, in step with the emptied m_shown, so a click finds no row
    // until the next View.
    m_grid->setRows(1);
    m_kit.setChecked(QStringLiteral("Check2"), false);
    DeliveryPanel::clear(m_kit, false);
    if (!m_picked)
        m_kit.setEnabled(QStringLiteral("Command2"), false);
    m_kit.markClean();
}

void ncdexdlv::directionChosen()
{
    setCaption(m_kit, QStringLiteral("Text3"), delivered() ? QStringLiteral("Delivered Qty") : QStringLiteral("Received Qty"));
    // The picked obligation came from the other direction's list, so it must not be saved under
    // the new one. It is dropped before the read and the clear, and Command2 goes off with it.
    m_picked.reset();
    showdata();
    DeliveryPanel::clear(m_kit, false);
    m_kit.setEnabled(QStringLiteral("Command2"), false);
}

// --- the edit ---

ncdexdlvedit::ncdexdlvedit(Session &session, const Obligation &obligation, bool delivered, QWidget *parent)
    : QDialog(parent), m_session(session), m_obligation(obligation), m_delivered(delivered),
      m_kit(this, QStringLiteral("NCDEX Delivery Edit"))
{
    setObjectName(QStringLiteral("ncdexdlvedit"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 3, QStringLiteral("Frame1"));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Report Date"), 10).readonly());
    k.field(Field::list(QStringLiteral("Option1"), QStringLiteral("Direction"), {kEditDelivered, kEditReceived}).spanning(2));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Column 0 is fixed, which leaves 1 to 14. Six have headings, and the rest, where showdata
    // puts the control number and other keys, are hidden below.
    m_grid->setCols(15);
    const QStringList headings{QStringLiteral("Client Code"), QStringLiteral("DELV/RECV NO"), QStringLiteral("SYMBOL"),
                               QStringLiteral("WAREHOUSE ID"), QStringLiteral("ISIN CODE"),
                               delivered ? QStringLiteral("DELV. QTY") : QStringLiteral("RECV. QTY")};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    m_grid->setColumnAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
    for (int c = 7; c < 15; ++c)
        m_grid->setColumnHidden(c - 1, true); // the view's columns start after the fixed one
    k.widget(m_grid, 4);
    DeliveryPanel::declare(k, true, [this] { pickClient(); });
    k.button({QStringLiteral("Command2"), QStringLiteral("&Update"), Qt::Key_F9, [this] { updateAllocation(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Delete"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteAllocation(); }});
    k.button(ui::Button::exit(QStringLiteral("Command5"), QStringLiteral("E&xit")));
    k.build();
    k.tabOrder({QStringLiteral("Grid1"), QStringLiteral("Text13"), QStringLiteral("Text12"), QStringLiteral("Text11"),
                QStringLiteral("Combo2"), QStringLiteral("Check1"), QStringLiteral("Combo1"), QStringLiteral("Command7"),
                QStringLiteral("Text5"), QStringLiteral("Command2"), QStringLiteral("Command4"), QStringLiteral("Command5")});
    k.as<QComboBox>(QStringLiteral("Option1"))->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The direction comes from the caller and is shown, not chosen: the box is closed right after
    // it is set.
    k.setText(QStringLiteral("Option1"), delivered ? kEditDelivered : kEditReceived);
    k.setEnabled(QStringLiteral("Option1"), false);
    setCaption(k, QStringLiteral("Text3"), delivered ? QStringLiteral("Delivered Qty") : QStringLiteral("Received Qty"));
    // The date, the quantity and the reference are not part of AllocationChange, so they are
    // closed here. Changing one of them means deleting the allocation and making it again.
    for (const char *box : {"Text2", "Text3", "Text10"})
        k.setEnabled(QString::fromLatin1(box), false);
    k.control(QStringLiteral("Text10"))->setVisible(false);
    // The label is a widget of its own, so hiding the box alone would leave its caption standing.
    if (auto *l = findChild<QLabel *>(QStringLiteral("lblText10")))
        l->setVisible(false);
    k.setEnabled(QStringLiteral("Command2"), false);

    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { m_kit.guarded([this, i] { cellPicked(i.row() + 1, i.column() + 1); }); });
    k.onLeave(QStringLiteral("Text5"), [this] { clientLeft(); });
    for (const char *box : {"Text11", "Text12", "Text13"})
        k.onLeave(QString::fromLatin1(box), [this] { recompute(); });
    connect(k.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::toggled, this, [this] { m_kit.guarded([this] { recompute(); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo2")), &QComboBox::currentIndexChanged, this,
            [this] { m_kit.guarded([this] { recompute(); }); });
    // Run last, when the grid, the panel and the connections are in place, so the form opens with
    // the obligation's allocations listed.
    k.guarded([this] { showdata(); });
    k.markClean();
    resize(1000, 620);
}

void ncdexdlvedit::showdata()
{
    // A pick belongs to the list it was made from. Dropping it here also keeps the clear that
    // follows an update or a deletion from working out figures for the old allocation.
    m_picked.reset();
    m_shown = m_kit.runOffThread<QList<Allocation>>(m_session.db(), QStringLiteral("The allocations' read was stopped: nothing was shown."),
                                                    [id = m_obligation.id, delivered = m_delivered](db::Database &db, const ui::RunSteps &steps) {
                                                        steps.say(QStringLiteral("reading the allocations"));
                                                        return allocationsOf(db, id, delivered);
                                                    });
    m_grid->setRows(1);
    // Taken from the delivery date of the first allocation, and blank when none are left, for
    // instance after the last one is deleted.
    m_kit.setText(QStringLiteral("Text1"), m_shown.isEmpty() ? QString() : DateText::format(m_shown.first().delivery));
    for (const Allocation &a : std::as_const(m_shown))
        m_grid->AddItem(QStringList{a.clientCode, a.delvRecvNo, a.symbol, a.warehouse, a.isin, a.qty.toString(),
                                    QString::number(a.controlNo), QString::number(a.id), a.multiplier.toString(), a.settNo,
                                    a.settleType}
                            .join(QLatin1Char('\t')),
                        false);
    m_grid->redraw();
}

void ncdexdlvedit::cellPicked(int row, int col)
{
    // A pick is made in the first column alone, and rows map to m_shown as in the allocation form:
    // row 1 is m_shown[0].
    if (col != 1 || row < 1 || row > m_shown.size())
        return;
    DeliveryPanel::clear(m_kit, true);
    m_kit.setEnabled(QStringLiteral("Command2"), true);
    // The allocation of the row picked, by its own control number.
    m_picked = findAllocation(m_session.db(), m_shown[row - 1].controlNo);
    // The allocation may have gone since the list was read. The panel then stays without its data,
    // and updateAllocation refuses because nothing is picked.
    if (!m_picked)
        return;
    const Allocation &a = *m_picked;
    m_kit.setDate(QStringLiteral("Text2"), a.delivery);
    m_kit.setDate(QStringLiteral("Text4"), a.expiry);
    m_kit.setText(QStringLiteral("Text5"), a.clientCode);
    // The stored code is trimmed for the lookup, while the box above gets it as stored.
    m_kit.setText(QStringLiteral("Text6"), GetPartyName(m_session.db(), a.clientCode.trimmed()));
    m_kit.setText(QStringLiteral("Text3"), a.qty.toString());
    m_kit.setNumber(QStringLiteral("Text7"), a.price);
    if (!a.salesTaxForm.isEmpty())
        m_kit.setText(QStringLiteral("Combo1"), a.salesTaxForm);
    if (!a.salesTaxKind.isEmpty())
        m_kit.setText(QStringLiteral("Combo2"), a.salesTaxKind);
    m_kit.setText(QStringLiteral("Text11"), a.salesTaxPer.toString());
    m_kit.setText(QStringLiteral("Text12"), a.premiumPerQty.toString());
    m_kit.setText(QStringLiteral("Text13"), a.brokeragePer.toString());
    // A stored service tax is shown as stored, not charged again at today's rate.
    m_kit.setChecked(QStringLiteral("Check1"), a.serviceTax.has_value());
    // Setting Combo2 and the tick can already have fired recompute on a half-filled panel. This
    // last call works from the complete set of boxes, so its figures are the ones that stay.
    recompute();
}

AllocationChange ncdexdlvedit::change() const
{
    // Used by both recompute and updateAllocation, so the figures on the panel and the change that
    // is saved come from the same reading of the boxes.
    AllocationChange c;
    // The control number names the allocation to change; 0 means none is picked. Both callers test
    // for a pick before they get here.
    c.controlNo = m_picked ? m_picked->controlNo : 0;
    c.clientCode = m_kit.text(QStringLiteral("Text5"));
    c.salesTaxForm = m_kit.text(QStringLiteral("Combo1"));
    c.salesTaxKind = m_kit.text(QStringLiteral("Combo2"));
    c.salesTaxPerText = m_kit.text(QStringLiteral("Text11"));
    c.premiumPerQtyText = m_kit.text(QStringLiteral("Text12"));
    c.brokeragePerText = m_kit.text(QStringLiteral("Text13"));
    c.serviceTaxApplied = m_kit.checked(QStringLiteral("Check1"));
    c.loginUser = m_session.LoginUser;
    c.machine = m_session.MachineIp;
    return c;
}

void ncdexdlvedit::recompute()
{
    if (!m_picked)
        return;
    // The fixed values come from the picked allocation and its obligation, and the rest from the
    // boxes as they stand now.
    DeliveryPanel::show(m_kit, panelFigures(m_session.db(), editPanelInput(*m_picked, m_obligation, change())));
}

void ncdexdlvedit::clientLeft()
{
    m_kit.setEnabled(QStringLiteral("Command2"), true);
    const QString code = m_kit.text(QStringLiteral("Text5"));
    if (code.isEmpty()) {
        m_kit.setText(QStringLiteral("Text6"), QString());
        return;
    }
    if (!ClientExists(m_session.db(), code)) {
        // Unlike the allocation form, this one shows a message and returns without throwing. The
        // name, the rate and the figures stay as they were for the previous client.
        Messages::current().show(QStringLiteral("Client Code Doesn't Exist"), QString(), Messages::Icon::None);
        return;
    }
    m_kit.setText(QStringLiteral("Text6"), GetPartyName(m_session.db(), code));
    // The rate is looked up for the allocation's own delivery date and symbol, and it replaces
    // what Text13 held. A rate agreed by hand has to be typed after the client.
    if (m_picked)
        m_kit.setText(QStringLiteral("Text13"), defaultBrokeragePer(m_session.db(), code, m_picked->delivery, m_picked->symbol).toString());
    recompute();
}

void ncdexdlvedit::pickClient()
{
    const auto picked = pickedClient(m_session, this);
    if (!picked)
        return;
    // As in the allocation form, the leave rule is called directly, because setting the text does
    // not leave the box.
    m_kit.setText(QStringLiteral("Text5"), picked->first);
    clientLeft();
}

void ncdexdlvedit::updateAllocation()
{
    // Command2 can be on with nothing picked: leaving the client box switches it on, and reading
    // the list again after a change drops the pick.
    if (!m_picked)
        throw Refusal(QStringLiteral("Pick the allocation to change in the list first."), QStringLiteral("Grid1"));
    struct Saved {
        AllocationPlan plan;
        AllocationSaved saved;
    };
    // The change is read from the boxes when the capture is made, before the job starts, so the
    // job does not touch the form.
    const Saved done = m_kit.runOffThread<Saved>(m_session.db(), QStringLiteral("The change was stopped: the allocation is as it was."),
                                                 [c = change()](db::Database &db, const ui::RunSteps &steps) {
                                                     steps.say(QStringLiteral("saving the allocation"));
                                                     Saved out{planAllocationEdit(db, c), {}};
                                                     out.saved = editAllocation(db, out.plan);
                                                     return out;
                                                 });
    const AllocationPlan &plan = done.plan;
    const AllocationSaved &saved = done.saved;
    m_kit.setText(QStringLiteral("Text6"), plan.clientName);
    // Reading the list drops the pick, so it has to come before the clear: recompute, if it fires,
    // then leaves the figures blank.
    showdata();
    DeliveryPanel::clear(m_kit, true);
    m_kit.markClean();
    Messages::current().information(allocationEdited(plan, saved));
}

void ncdexdlvedit::deleteAllocation()
{
    if (m_grid->currentIndex().row() < 1 && !m_picked)
        return;
    if (!Messages::current().ask(QStringLiteral("Do You Want to Delete"), QStringLiteral("Message")))
        return;
    if (!m_picked)
        return;
    // The allocation travels out with the row count, because the closing message describes it
    // after it is gone from the database.
    struct Removed {
        Allocation a;
        int rows = 0;
    };
    const Removed done = m_kit.runOffThread<Removed>(
        m_session.db(), QStringLiteral("The deletion was stopped: nothing was deleted."),
        [controlNo = m_picked->controlNo, user = m_session.LoginUser, machine = m_session.MachineIp](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("deleting the allocation"));
            // The allocation is taken anew by control number inside the job, and the removal works
            // on that result, not on the copy the form loaded when the row was clicked.
            Removed out{planAllocationRemoval(db, controlNo, user), 0};
            out.rows = removeAllocation(db, out.a, user, machine);
            return out;
        });
    const Allocation &a = done.a;
    const int rows = done.rows;
    // The list is read again first, which also drops the deleted allocation as the pick, and the
    // panel is cleared after that.
    showdata();
    DeliveryPanel::clear(m_kit, true);
    m_kit.markClean();
    Messages::current().information(allocationRemoved(a, rows));
}

} // namespace kovra::delivery

// The allocation form alone is registered. The edit form needs an obligation and a direction, so
// cellPicked builds it directly.
KOVRA_REGISTER_FORM("m_ncdexdlv", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::ncdexdlv(s, parent); });
