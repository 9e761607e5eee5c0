/*
 * Builds the input form for the stock report and turns what the user enters into a layout and
 * rows. The constructor declares the boxes, then fills the starting exchange and date. request()
 * gathers the boxes into one value, and both prepare() and reader() go through it, so headings and
 * rows follow the same choices. Client and symbol can be typed or picked from a helper dialog.
 */
#include "delivery/forms/stkpos.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "db/Clock.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "ui/PickerDialog.h"

#include <QComboBox>
#include <QDialog>

namespace kovra::delivery {

namespace stkpos_detail {

// These two texts are both the entries of Option1 and the values request() compares against, so
// the list and the test stay in step through the constants.
const QString kPosition = QStringLiteral("Stock Position");
const QString kMismatch = QStringLiteral("Mismatch Report");

} // namespace stkpos_detail
using namespace stkpos_detail;

stkpos::stkpos(Session &session, QWidget *parent) : ui::ReportForm(session, QStringLiteral("Stock Detail"), parent), m_session(session)
{
    setObjectName(QStringLiteral("stkpos"));
    using ui::Field;
    auto &k = kit();
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("On Date")).onNewRow());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client Code"), 6).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        // The client dialog is found by its registered name; when no such form is registered, the
        // button does nothing.
        const auto factory = ui::formFor(QStringLiteral("clienthelp"));
        if (!factory)
            return;
        QWidget *w = factory(m_session, this);
        // A factory returns a plain QWidget, so a form that is not a QDialog cannot be run modally
        // and is deleted at once.
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog) {
            delete w;
            return;
        }
        ui::runModal(*dialog);
        // The choice comes back as dynamic properties, which must be read before the dialog is
        // deleted. A property that was never set gives an empty string, and the box then keeps its
        // text.
        const QString code = dialog->property("v_client").toString(), name = dialog->property("v_clname").toString();
        delete dialog;
        if (!code.isEmpty())
            kit().setText(QStringLiteral("Text2"), code);
        if (!name.isEmpty())
            kit().setText(QStringLiteral("Text3"), name);
    }).tip(QStringLiteral("Client List")));
    k.field(Field::label(QStringLiteral("Text3")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Symbol"), 50).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] {
        // The commodity symbols of the exchange.
        ui::PickerSpec picker;
        picker.name = QStringLiteral("symbolhelp");
        picker.caption = QStringLiteral("Symbol Help");
        picker.filterCaption = QStringLiteral("Symbol");
        picker.headings = {QStringLiteral("SYMBOL")};
        picker.widths = {2000};
        // The exchange is read once per click and captured by value, so the picker lists symbols
        // of that exchange for every prefix.
        const QString exchange = kit().text(QStringLiteral("Combo1"));
        picker.rows = [this, exchange](const QString &prefix) {
            QList<QStringList> out;
            for (const QString &s : commoditySymbols(m_session.db(), exchange, prefix))
                out << QStringList{s};
            return out;
        };
        if (const auto row = ui::pick(this, picker); row && !row->isEmpty())
            kit().setText(QStringLiteral("Text4"), row->first());
    }).tip(QStringLiteral("Symbol Help")));
    k.field(Field::list(QStringLiteral("Option1"), QStringLiteral("Report"), {kPosition, kMismatch}).onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Print Difference Only")));
    k.build();
    ui::FillExchangeCombo(k.as<QComboBox>(QStringLiteral("Combo1")), session.exchanges);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.setDate(QStringLiteral("Text1"), proposedDate(session));
    k.onLeave(QStringLiteral("Text2"), [this] { clientLeft(); });
}

void stkpos::clientLeft()
{
    const QString code = kit().text(QStringLiteral("Text2"));
    // The old name goes first, so an empty or refused code never stays beside another client's
    // name.
    kit().setText(QStringLiteral("Text3"), QString());
    if (code.isEmpty())
        return;
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Client Code Doesn't Exist"), QString(), QString());
    kit().setText(QStringLiteral("Text3"), GetPartyName(m_session.db(), code));
}

StockDetailRequest stkpos::request() const
{
    // kit() is not a const method, hence the cast; the boxes are only read here. The values below
    // fill the request by position, so their order must match its fields.
    auto &k = const_cast<stkpos *>(this)->kit();
    return {k.text(QStringLiteral("Combo1")), k.text(QStringLiteral("Text1")), k.text(QStringLiteral("Text2")), k.text(QStringLiteral("Text4")),
            k.text(QStringLiteral("Option1")) == kMismatch, k.checked(QStringLiteral("Check1"))};
}

std::optional<report::ReportLayout> stkpos::prepare() { return stockDetailLayout(request()); }

ui::ReportRead stkpos::reader(const report::ReportLayout &layout)
{
    // The request is captured by value when the reader is made, so later edits in the boxes do not
    // reach it. The rows are read only when the lambda runs, on the database handed to it.
    return [layout, r = request()](db::Database &db, const report::Progress &) {
        return std::make_shared<report::Report>(layout, stockDetailRows(db, r));
    };
}

} // namespace kovra::delivery

KOVRA_REGISTER_FORM("m_stkpos", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::stkpos(s, parent); });
