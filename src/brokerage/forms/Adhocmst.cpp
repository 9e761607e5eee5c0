/*
 * Edits the turnover bands and rates of a charge scheme, either for all clients under the code
 * kAllClients or for one client. The key is the client code, scheme and calculation type, which
 * chain() reads from the boxes at each call; the chosen period then picks the bands. Choosing
 * Common, a scheme or a type, or leaving a valid client code, leads to listRanges, which refills
 * the periods and goes on to loadRange for the grid. Saving hands the whole grid with its key to
 * saveAdhoc and lists again, while deleting clears the entry.
 */
#include "brokerage/forms/Adhocmst.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

namespace kovra::brokerage {

namespace adhocmstform {
// The text before the first space is the scheme's code, which scheme() cuts out and the rate
// lookups receive. A label can be reworded after that space, but a changed code would select other
// rates, and "OB" is also compared in schemeChosen.
const QStringList kSchemes{QStringLiteral("TC - Technology Charges"),        QStringLiteral("OB - Order-wise Brokerage"),
                           QStringLiteral("LOT - F & O Lot-wise Brokerage"), QStringLiteral("FODMC - Daily Maintenance Charges-FO"),
                           QStringLiteral("FOTBC - Turnover Wise Brokerage-FO"), QStringLiteral("FOMMC - Monthly Maintenance Charges-FO")};
// Rows and columns count from 1, so the row named in the refusal is the one the user counts in the
// grid. A blank cell gives nullopt and stays distinct from a typed 0; text that does not parse
// throws and so stops the save.
std::optional<Decimal> cellNumber(const ui::EditGrid &g, int row, int col, const QString &heading)
{
    const QString text = g.text(row, col).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const auto d = Decimal::parse(text);
    if (!d)
        throw Refusal(QStringLiteral("%1 in row %2 is not a number").arg(heading).arg(row), QStringLiteral("fp1"));
    return d;
}
} // namespace adhocmstform
using namespace adhocmstform;

// m_kit has to stay declared before m_periods, because m_periods is constructed from it and
// members are built in declaration order.
Adhocmst::Adhocmst(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Adhoc Charge Master")), m_periods(m_kit)
{
    setObjectName(QStringLiteral("Adhocmst"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QStringLiteral("Brokerage Type"), 1, QStringLiteral("Frame1"));
    auto *modes = new QWidget;
    auto *row = new QHBoxLayout(modes);
    row->setContentsMargins(0, 0, 0, 0);
    m_common = new QRadioButton(QStringLiteral("Common"));
    m_common->setObjectName(QStringLiteral("Option1"));
    m_client = new QRadioButton(QStringLiteral("Client"));
    m_client->setObjectName(QStringLiteral("Option2"));
    row->addWidget(m_common);
    row->addWidget(m_client);
    row->addStretch();
    k.widget(modes, 1);
    k.section(QString(), 4);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"), 10).upper());
    // The chosen code is read from the picker's v_client property before the picker is deleted. A
    // form that is not registered, or is not a dialog, leaves the boxes as they are.
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        const auto factory = ui::formFor(QStringLiteral("clienthelp"));
        auto *picker = factory ? qobject_cast<QDialog *>(factory(m_session, this)) : nullptr;
        if (!picker)
            return;
        ui::runModal(*picker);
        m_kit.setText(QStringLiteral("Text1"), picker->property("v_client").toString());
        delete picker;
        m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), m_kit.text(QStringLiteral("Text1"))));
    }, Qt::Key_F3));
    k.field(Field::label(QStringLiteral("Text2")).spanning(2));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Scheme/Adhoc"), kSchemes).onNewRow().spanning(2));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Type"), {QStringLiteral("Value"), QStringLiteral("Unit")}));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Unlimited Turnover"), {QStringLiteral("Y"), QStringLiteral("N")}));
    // The lambda calls chain() when it runs, not here, so the proposal follows the client, scheme
    // and type in the boxes at that moment.
    m_periods.declare([this] { m_periods.propose(chain().propose(m_periods.chosen())); });
    k.section(QString(), 1);
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("fp1"));
    m_grid->setHeadings({QStringLiteral("Turnover From"), QStringLiteral("Turnover to"), QStringLiteral("Fixed Amt / Percentage"),
                         QStringLiteral("FUT % ON TurnOver"), QStringLiteral("OPT % on TurnOver"), QStringLiteral("Select")});
    m_grid->setColumnList(6, {QStringLiteral("Lower"), QStringLiteral("Higher")}, false);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command6"), QStringLiteral("+"), {}, [this] { addBand(); }, false});
    k.button({QStringLiteral("Command8"), QStringLiteral("-"), {}, [this] { removeLastBand(); }, false});
    k.button(ui::Button::save(QStringLiteral("Command5"), [this] { saveRates(); }));
    k.button(ui::Button::refresh(QStringLiteral("Command2"), [this] { clearEntry(); }));
    k.button(ui::Button::remove(QStringLiteral("Command4"), [this] { deleteRates(); }, QStringLiteral("Delete")));
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.build();
    // clicked and activated fire on the user's action, not on setChecked or setText. The methods
    // below can therefore set these boxes without calling one another in a loop.
    connect(m_common, &QRadioButton::clicked, this, [this] { m_kit.guarded([this] { setCommon(true); }); });
    connect(m_client, &QRadioButton::clicked, this, [this] { m_kit.guarded([this] { setCommon(false); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo3")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { schemeChosen(); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo2")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { listRanges(); }); });
    connect(k.as<QComboBox>(QStringLiteral("Combo5")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { loadRange(); }); });
    // The check is for Client mode only: in Common mode the box holds kAllClients, which is not
    // looked up as a client. An unknown code is refused before the name and periods are touched.
    k.onLeave(QStringLiteral("Text1"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text1"));
        if (m_client->isChecked() && !code.isEmpty()) {
            if (!ClientExists(m_session.db(), code))
                throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
            m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
            listRanges();
        }
    });
    // setChecked does not emit clicked, so setCommon(true) has to be called below to fill in the
    // code and the list.
    m_common->setChecked(true);
    k.guarded([this] {
        setCommon(true);
        // This has to follow setCommon, whose clearEntry puts "Y" into the same box.
        m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("N"));
        schemeChosen();
    });
    k.markClean();
    resize(760, 420);
}

// "FODMC - Daily Maintenance Charges-FO" gives "FODMC"; an empty box gives an empty code.
QString Adhocmst::scheme() const { return m_kit.text(QStringLiteral("Combo3")).section(QLatin1Char(' '), 0, 0); }

// Built anew for each use, so it has no stale key when a box changes between two calls.
RateChain Adhocmst::chain() const
{
    return adhocChain(m_session.db(), m_kit.text(QStringLiteral("Text1")), scheme(), m_kit.text(QStringLiteral("Combo2")));
}

// The entry is cleared first, since clearEntry may empty the code box that is filled next. In
// Client mode the code is left empty and nothing is listed until one is entered.
void Adhocmst::setCommon(bool common)
{
    clearEntry();
    m_kit.setText(QStringLiteral("Text1"), common ? kAllClients : QString());
    m_kit.setEnabled(QStringLiteral("Text1"), !common);
    m_kit.setEnabled(QStringLiteral("Command1"), !common);
    if (common)
        listRanges();
}

// Only "OB" uses the type box and grid columns 4 to 6, the FUT rate, OPT rate and "Select". The
// type goes back to "Value" for every scheme, so a "Unit" chosen under OB does not stay in the key
// once the box is hidden.
void Adhocmst::schemeChosen()
{
    const bool ob = scheme() == QLatin1String("OB");
    // The view counts the grid's columns from 0.
    for (int c = 4; c <= 6; ++c)
        m_grid->setColumnHidden(c - 1, !ob);
    for (int c = 1; c <= 6; ++c)
        m_grid->setColumnWidth(c - 1, 140);
    m_kit.as<QComboBox>(QStringLiteral("Combo2"))->setVisible(ob);
    m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("Value"));
    listRanges();
}

// The headings follow the type even without a client code, but the lookup needs one. The periods
// must be filled before loadRange, which asks m_periods for the chosen one.
void Adhocmst::listRanges()
{
    const bool unit = m_kit.text(QStringLiteral("Combo2")) == QLatin1String("Unit");
    m_grid->setHeadings({QStringLiteral("Turnover From"), QStringLiteral("Turnover to"), QStringLiteral("Fixed Amt / Percentage"),
                         unit ? QStringLiteral("FUT Lot %") : QStringLiteral("FUT % ON TurnOver"),
                         unit ? QStringLiteral("OPT Lot %") : QStringLiteral("OPT % on TurnOver"), QStringLiteral("Select")});
    m_grid->setColumnList(6, {QStringLiteral("Lower"), QStringLiteral("Higher")}, false);
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        return;
    m_periods.fill(chain().list());
    loadRange();
}

// Replaces the grid with the stored bands of the chosen period. The grid keeps at least one row,
// so a period without bands still offers a line to type in.
void Adhocmst::loadRange()
{
    const QList<QVariantList> rows = chain().load(m_periods.chosen(), kAdhocColumns);
    m_grid->setRowCount(std::max<int>(1, int(rows.size())));
    // A stored null becomes a blank cell, and cellNumber turns that back into nullopt, so loading
    // and saving does not make it 0.
    auto text = [](const QVariant &v) { return v.isNull() ? QString() : Decimal::fromVariant(v).toString(); };
    // The default band runs from 1 to 99999999999.99 with its rates blank, so one line covers the
    // turnover until it is split.
    if (rows.isEmpty()) {
        m_grid->setText(1, 1, QStringLiteral("1"));
        m_grid->setText(1, 2, QStringLiteral("99999999999.99"));
        for (int c = 3; c <= 5; ++c)
            m_grid->setText(1, c, QString());
        m_grid->setText(1, 6, QStringLiteral("Lower"));
    }
    for (int r = 0; r < rows.size(); ++r) {
        // The two turnover limits are shown with two places, 1 as "1.00". The rates do not go
        // through toFixed(2), which would lose the last digit of 0.125.
        for (int c = 0; c < 5; ++c)
            m_grid->setText(r + 1, c + 1, c < 2 && !rows[r][c].isNull() ? Decimal::fromVariant(rows[r][c]).toFixed(2) : text(rows[r][c]));
        m_grid->setText(r + 1, 6, rows[r][5].toString().isEmpty() ? QStringLiteral("Lower") : rows[r][5].toString());
    }
    // Filling the cells is not an edit by the user, so the form counts as unchanged afterwards.
    m_kit.markClean();
}

// The new row is the last one, so rowCount() after appendRow is its number. It gets the same full
// range as the default band; limits of neighbouring bands are not adjusted.
void Adhocmst::addBand()
{
    m_grid->appendRow();
    m_grid->setText(m_grid->rowCount(), 1, QStringLiteral("1"));
    m_grid->setText(m_grid->rowCount(), 2, QStringLiteral("99999999999.99"));
    m_grid->setText(m_grid->rowCount(), 6, QStringLiteral("Lower"));
    m_kit.markDirty();
}

// The last row goes, whichever row is selected. Even the only row can be removed, and a save then
// passes an empty list of bands.
void Adhocmst::removeLastBand()
{
    if (m_grid->rowCount() > 0)
        m_grid->removeRow(m_grid->rowCount());
    m_kit.markDirty();
}

// Every row is read before saveAdhoc is called, so a cell that is not a number refuses the save
// with nothing written. The hidden columns are read as well, whatever the scheme.
void Adhocmst::saveRates()
{
    AdhocEntry e;
    e.client = m_kit.text(QStringLiteral("Text1"));
    e.scheme = scheme();
    e.calcType = m_kit.text(QStringLiteral("Combo2"));
    e.unlimited = m_kit.text(QStringLiteral("Combo1"));
    e.chosen = m_periods.chosen();
    e.newStart = m_periods.newStart();
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        e.bands.append({cellNumber(*m_grid, r, 1, QStringLiteral("Turnover From")), cellNumber(*m_grid, r, 2, QStringLiteral("Turnover to")),
                        cellNumber(*m_grid, r, 3, QStringLiteral("Fixed Amt")), cellNumber(*m_grid, r, 4, QStringLiteral("FUT rate")),
                        cellNumber(*m_grid, r, 5, QStringLiteral("OPT rate")), m_grid->text(r, 6)});
    // An empty answer ends the save without a message and leaves the typed bands in the grid.
    // Otherwise the periods are cleared and listed again, so that the grid shows what is now
    // stored.
    const QString said = saveAdhoc(m_session.db(), e);
    if (said.isEmpty())
        return;
    m_periods.clear();
    listRanges();
    Messages::current().show(said, QStringLiteral("Confirm"), Messages::Icon::Information);
}

// In Common mode the code box is left alone, because chain() still needs kAllClients there. The
// grid goes down to one blank row, without the default band that loadRange would give.
void Adhocmst::clearEntry()
{
    if (m_client->isChecked()) {
        m_kit.setText(QStringLiteral("Text1"), QString());
        m_kit.setText(QStringLiteral("Text2"), QString());
    }
    m_kit.setItems(QStringLiteral("Combo5"), {});
    m_kit.setText(QStringLiteral("Combo1"), QStringLiteral("Y"));
    m_periods.clear();
    m_grid->setRowCount(1);
    for (int c = 1; c <= 6; ++c)
        m_grid->setText(1, c, QString());
    m_kit.markClean();
}

// Works on the chosen period of the key in the boxes, not on the bands in the grid. The entry is
// cleared even when nothing was deleted, and the count decides only the message.
void Adhocmst::deleteRates()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        throw Refusal(QStringLiteral("Client Code is Missing"), QStringLiteral("Text1"), QStringLiteral("Error"), Messages::Icon::Critical);
    if (!Messages::current().ask(QStringLiteral("Are You Sure"), QStringLiteral("Confirm")))
        return;
    const int deleted = chain().remove(m_periods.chosen());
    clearEntry();
    Messages::current().show(deleted ? QStringLiteral("Brokerage Details Successfully Deleted") : QStringLiteral("No Record Deleted."),
                             QStringLiteral("Message"), Messages::Icon::Information);
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("Adhocmst", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::brokerage::Adhocmst(s, parent); });
