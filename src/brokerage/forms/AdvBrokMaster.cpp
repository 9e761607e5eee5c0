/*
 * Keeps the advance brokerage of a client: a date range, an amount and the segments NSE, MCX and
 * USE. showClient is the centre, checking the code and listing the client's advances, and it runs
 * on leaving the code box, after the picker, after a save and after a delete that removed rows. A
 * click in the grid goes through chooseRow, which copies the row's texts back into the boxes, so
 * the column order and the text forms written by showClient must match what chooseRow reads.
 */
#include "brokerage/forms/AdvBrokMaster.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

namespace kovra::brokerage {

// Builds the boxes, the grid and the buttons, and starts with an amount of 0 and no client. The
// connections come after build().
AdvBrokMaster::AdvBrokMaster(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Advance Brok. Master"))
{
    setObjectName(QStringLiteral("AdvBrokMaster"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Code"), 10).upper());
    // showClient is called directly, so the name and advances of the picked client appear without
    // waiting for the code box to be left. The property is read before the picker is deleted.
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("F3"), [this] {
        const auto factory = ui::formFor(QStringLiteral("clienthelp"));
        auto *picker = factory ? qobject_cast<QDialog *>(factory(m_session, this)) : nullptr;
        if (!picker)
            return;
        ui::runModal(*picker);
        m_kit.setText(QStringLiteral("Text1"), picker->property("v_client").toString());
        delete picker;
        showClient();
    }, Qt::Key_F3));
    k.field(Field::label(QStringLiteral("Text5")).spanning(2));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date From")).onNewRow());
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Date To")));
    k.field(Field::number(QStringLiteral("Text4"), QStringLiteral("Amount"))
                .column(schema::column(QStringLiteral("ADV_BROK_MST"), QStringLiteral("AMOUNT")))
                .withPlaces(2));
    k.section(QStringLiteral("Segment"), 3);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("NSE")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("MCX")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("USE")));
    k.section(QString(), 1);
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    // Column 0 gets no heading; the seven headings take columns 1 to 7 of row 0, and the advances
    // start at row 1.
    m_grid->setCols(8);
    const QStringList headings{QStringLiteral("Code"), QStringLiteral("Date From"), QStringLiteral("Date To"), QStringLiteral("Amount"),
                               QStringLiteral("NSE"), QStringLiteral("MCX"), QStringLiteral("USE")};
    for (int c = 0; c < headings.size(); ++c)
        m_grid->setCellText(0, c + 1, headings[c]);
    m_grid->setColumnAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("&Save"), Qt::Key_F9, [this] { saveEntry(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Delete"), {}, [this] { deleteAdvanceRows(); }});
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    k.build();
    k.onLeave(QStringLiteral("Text1"), [this] { showClient(); });
    // An emptied amount is 0.
    k.onLeave(QStringLiteral("Text4"), [this] {
        if (m_kit.text(QStringLiteral("Text4")).isEmpty())
            m_kit.setNumber(QStringLiteral("Text4"), Decimal());
    });
    connect(m_grid, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { m_kit.guarded([this, index] { chooseRow(index.row()); }); });
    k.setNumber(QStringLiteral("Text4"), Decimal());
    k.markClean();
    resize(620, 420);
}

// The grid is cut back to its heading row before the code is checked, so an empty or unknown code
// does not leave another client's advances on view. An empty code ends quietly, while an unknown
// one clears the name and then refuses.
void AdvBrokMaster::showClient()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    m_grid->setRows(1);
    if (code.isEmpty() || !ClientExists(m_session.db(), code)) {
        m_kit.setText(QStringLiteral("Text5"), QString());
        if (!code.isEmpty())
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
        return;
    }
    m_kit.setText(QStringLiteral("Text5"), GetPartyName(m_session.db(), code));
    // The fields are joined by tabs in the order of the headings, the code in column 1. chooseRow
    // puts the dates back into the date boxes as text and compares the flags with "1", so neither
    // form can change here alone.
    for (const AdvanceEntry &e : listAdvances(m_session.db(), code))
        m_grid->AddItem(QStringList{e.code, e.from.toString(QStringLiteral("dd-MM-yyyy")), e.to.toString(QStringLiteral("dd-MM-yyyy")),
                                    e.amount.toFixed(2), e.nse ? QStringLiteral("1") : QStringLiteral("0"),
                                    e.mcx ? QStringLiteral("1") : QStringLiteral("0"), e.use ? QStringLiteral("1") : QStringLiteral("0")}
                            .join(QLatin1Char('\t')),
                        false);
    // The rows are added with false, and one redraw follows them all before the columns are fitted
    // to their contents.
    m_grid->redraw();
    for (int c = 1; c < m_grid->cols(); ++c)
        m_grid->autoFit(c);
}

// Copies an advance into the boxes; the code box is not touched, as the grid lists only the client
// it names.
void AdvBrokMaster::chooseRow(int row)
{
    // The model's rows follow the heading row of the grid.
    const int r = row + 1;
    // With three advances rows() is 4, so view rows 0 to 2 become 1 to 3 and pass. An invalid
    // index has row -1, becomes 0 and is dropped, which keeps the heading row out of the boxes.
    if (r < 1 || r >= m_grid->rows())
        return;
    m_kit.setText(QStringLiteral("Text2"), m_grid->cellText(r, 2));
    m_kit.setText(QStringLiteral("Text3"), m_grid->cellText(r, 3));
    m_kit.setText(QStringLiteral("Text4"), m_grid->cellText(r, 4));
    m_kit.setChecked(QStringLiteral("Check1"), m_grid->cellText(r, 5) == QLatin1String("1"));
    m_kit.setChecked(QStringLiteral("Check2"), m_grid->cellText(r, 6) == QLatin1String("1"));
    m_kit.setChecked(QStringLiteral("Check3"), m_grid->cellText(r, 7) == QLatin1String("1"));
    // Copied values are no edit, so choosing a row does not leave the form marked as changed.
    m_kit.markClean();
}

// Nothing is checked here; the boxes go to saveAdvance as they stand, with an amount that cannot
// be read as a number taken as 0. If saveAdvance throws, the form is not marked clean and no
// message appears.
void AdvBrokMaster::saveEntry()
{
    AdvanceEntry e;
    e.code = m_kit.text(QStringLiteral("Text1"));
    e.from = m_kit.date(QStringLiteral("Text2"));
    e.to = m_kit.date(QStringLiteral("Text3"));
    e.amount = m_kit.numberOr(QStringLiteral("Text4"), Decimal());
    e.nse = m_kit.checked(QStringLiteral("Check1"));
    e.mcx = m_kit.checked(QStringLiteral("Check2"));
    e.use = m_kit.checked(QStringLiteral("Check3"));
    saveAdvance(m_session.db(), e, m_session.LoginUser);
    m_kit.markClean();
    Messages::current().show(QStringLiteral(" RECORD INSERTED."), QString(), Messages::Icon::Information);
    // Listing again brings the saved advance into the grid, read from the database and not from
    // the boxes.
    showClient();
}

// The advance is named by code and both dates; the amount and segments in the boxes play no part.
// The grid is read again only when rows went, and the boxes keep their values either way.
void AdvBrokMaster::deleteAdvanceRows()
{
    const int deleted = deleteAdvance(m_session.db(), m_kit.text(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2")),
                                      m_kit.date(QStringLiteral("Text3")));
    Messages::current().show(deleted ? QString::number(deleted) + QStringLiteral(" Row Deleted.") : QStringLiteral("No Record Deleted."),
                             QString(), Messages::Icon::Information);
    if (deleted)
        showClient();
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("AdvBrokMaster", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::brokerage::AdvBrokMaster(s, parent);
});
