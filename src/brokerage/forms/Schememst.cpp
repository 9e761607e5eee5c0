/*
 * Edits which schemes a client has in a period, and the schedule of each. The grid has one fixed
 * row per scheme kind; loading and saving match rows by the code in column 1 and concern only the
 * flag and schedule. A client passes from setClient() to listSets() to showdata(), each reading
 * the boxes the step before has filled. Saving goes to the chosen period, or to a new one when the
 * new period's boxes are filled, and then lists the periods again and selects the one saved.
 */
#include "brokerage/forms/Schememst.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"

#include <QComboBox>

namespace kovra::brokerage {

namespace schememstform {
// Grid columns count from 1; columns 1 and 2 hold the scheme's code and description.
constexpr int kFlag = 3, kSchedule = 4;
}
using namespace schememstform;

Schememst::Schememst(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Scheme Master"))
{
    setObjectName(QStringLiteral("Schememst"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"), 10).upper());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        // The picker is found by its registered name, so this form needs no knowledge of its
        // class. If it is not registered or is no dialog, the button does nothing.
        const auto factory = ui::formFor(QStringLiteral("clienthelp"));
        auto *picker = factory ? qobject_cast<QDialog *>(factory(m_session, this)) : nullptr;
        if (!picker)
            return;
        ui::runModal(*picker);
        // Read before the picker is deleted. The deletion is explicit because the picker's parent
        // is this form, which would otherwise keep each one until it closes itself. An empty
        // v_client clears the client boxes through setClient().
        const QString code = picker->property("v_client").toString();
        delete picker;
        setClient(code);
    }, Qt::Key_F3));
    k.field(Field::label(QStringLiteral("Text2")).spanning(2));
    k.field(Field::list(QStringLiteral("Combo5"), QStringLiteral("Date Range")).onNewRow());
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("New Slab"), [this] { proposeNewSet(); }).tip(QStringLiteral("New Slab")));
    k.field(Field::date(QStringLiteral("Text9"), QString()));
    k.field(Field::date(QStringLiteral("Text8"), QString()).readonly());
    k.section(QString(), 1);
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("fp"));
    m_grid->setHeadings({QStringLiteral("Scheme"), QStringLiteral("Descripition"), QStringLiteral("Flag"), QStringLiteral("Schedule")});
    m_grid->setRowCount(schemeKinds().size());
    m_grid->setColumnList(kFlag, {QStringLiteral("0"), QStringLiteral("1")}, false);
    m_grid->setColumnList(kSchedule, scheduleNames(), false);
    for (int r = 0; r < schemeKinds().size(); ++r) {
        // schemeKinds() counts from 0 and the grid from 1, so kind 0 goes to row 1. The codes must
        // be in place before the first showdata(), which looks schemes up by them.
        m_grid->setText(r + 1, 1, schemeKinds()[r].code);
        m_grid->setText(r + 1, 2, schemeKinds()[r].description);
    }
    // The code is the key under which a row is saved, so it must not be edited.
    m_grid->lockColumn(1, true);
    m_grid->lockColumn(2, true);
    k.widget(m_grid, 1);
    k.button(ui::Button::save(QStringLiteral("Command5"), [this] { saveScheme(); }));
    k.button(ui::Button::remove(QStringLiteral("Command4"), [this] { deleteScheme(); }, QStringLiteral("Delete")));
    k.button(ui::Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.build();
    // The first day can be typed only after "New Slab" enables it; a save disables it again.
    k.setEnabled(QStringLiteral("Text9"), false);
    k.onLeave(QStringLiteral("Text1"), [this] { setClient(m_kit.text(QStringLiteral("Text1"))); });
    connect(k.as<QComboBox>(QStringLiteral("Combo5")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { showdata(); }); });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    // Together with the size policy below, this keeps the box at the width of 21 characters
    // whatever the list holds.
    k.as<QComboBox>(QStringLiteral("Combo5"))->setMinimumContentsLength(21);
    k.as<QComboBox>(QStringLiteral("Combo5"))->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (int c = 1; c <= 3; ++c)
        m_grid->autoFit(c);
    m_grid->setColumnWidth(kSchedule, 130);
    // No client is entered yet, so this brings the rows to their unticked state.
    showdata();
    k.markClean();
    resize(640, 470);
}

void Schememst::setClient(const QString &code)
{
    m_kit.setText(QStringLiteral("Text1"), code);
    // Emptied before the check, so a refused code never stands beside the previous client's name.
    m_kit.setText(QStringLiteral("Text2"), QString());
    if (code.isEmpty())
        return;
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
    m_kit.setText(QStringLiteral("Text2"), GetPartyName(m_session.db(), code));
    listSets();
}

void Schememst::listSets()
{
    QStringList items;
    for (const Period &p : schemeSets(m_session.db(), m_kit.text(QStringLiteral("Text1"))))
        items << p.text();
    m_kit.setItems(QStringLiteral("Combo5"), items);
    // An empty list gives -1, no selection; otherwise the last period is selected. This does not
    // emit activated, so showdata() is called explicitly.
    m_kit.as<QComboBox>(QStringLiteral("Combo5"))->setCurrentIndex(int(items.size()) - 1);
    showdata();
}

Period Schememst::chosen() const { return Period::fromText(m_kit.text(QStringLiteral("Combo5"))); }

void Schememst::showdata()
{
    // Without a chosen period there is nothing to load, and the empty map leaves every flag at 0.
    const QMap<QString, QString> set = chosen().isNull() ? QMap<QString, QString>()
                                                         : loadSchemeSet(m_session.db(), m_kit.text(QStringLiteral("Text1")), chosen());
    for (int r = 1; r <= m_grid->rowCount(); ++r) {
        const QString code = m_grid->text(r, 1);
        // Being in the map is what ticks a scheme; the value is its schedule. For an absent scheme
        // value() gives an empty string, which scheduleName() then turns into the cell's text.
        m_grid->setText(r, kFlag, set.contains(code) ? QStringLiteral("1") : QStringLiteral("0"));
        m_grid->setText(r, kSchedule, scheduleName(set.value(code)));
    }
    m_kit.markClean();
}

void Schememst::proposeNewSet()
{
    const Period offered = proposeSchemeSet(m_session.db(), m_kit.text(QStringLiteral("Text1")), chosen());
    // Only the boxes are filled here; nothing is stored until saveScheme() finds them filled and
    // takes the entry as a new period.
    m_kit.setEnabled(QStringLiteral("Text9"), true);
    m_kit.setDate(QStringLiteral("Text9"), offered.from);
    m_kit.setDate(QStringLiteral("Text8"), offered.to);
    m_kit.focus(QStringLiteral("Text9"));
}

void Schememst::saveScheme()
{
    QMap<QString, QString> ticked;
    // Unticked schemes are left out of the map altogether. The first character of the schedule's
    // name is what gets saved, so the names in scheduleNames() must each start with their own
    // code.
    for (int r = 1; r <= m_grid->rowCount(); ++r)
        if (m_grid->text(r, kFlag) == QLatin1String("1"))
            ticked.insert(m_grid->text(r, 1), m_grid->text(r, kSchedule).left(1));
    std::optional<QDate> start;
    // Either box being filled marks a new period, so emptying Text9 alone does not turn the save
    // back into one for the chosen period.
    if (!m_kit.text(QStringLiteral("Text9")).isEmpty() || !m_kit.text(QStringLiteral("Text8")).isEmpty())
        start = m_kit.date(QStringLiteral("Text9"));
    saveSchemeSet(m_session.db(), m_kit.text(QStringLiteral("Text1")), chosen(), start, ticked,
                  {m_session.LoginUser, m_session.MachineIp});
    // Worked out before listSets() rebuilds Combo5, which chosen() reads. A new period is taken to
    // run to the end of 2050: a start of 01-04-2021 is looked for as 01-04-2021 to 31-12-2050.
    const Period saved = start ? Period{*start, QDate(2050, 12, 31)} : chosen();
    m_kit.setText(QStringLiteral("Text9"), QString());
    m_kit.setText(QStringLiteral("Text8"), QString());
    m_kit.setEnabled(QStringLiteral("Text9"), false);
    listSets();
    auto *sets = m_kit.as<QComboBox>(QStringLiteral("Combo5"));
    // listSets() has selected the latest period; this returns to the one just saved when it is
    // another. If its text is not in the list, the latest stays selected and loaded.
    if (sets->findText(saved.text()) >= 0) {
        sets->setCurrentIndex(sets->findText(saved.text()));
        showdata();
    }
    Messages::current().show(QStringLiteral("Successfully Updated"), QStringLiteral("Confirm"), Messages::Icon::Information);
}

void Schememst::deleteScheme()
{
    const QString client = m_kit.text(QStringLiteral("Text1"));
    // Without a client or a period there is nothing to delete, so it ends before the question.
    if (client.isEmpty() || chosen().isNull())
        return;
    if (!Messages::current().ask(QStringLiteral("Are You Sure"), QStringLiteral("Confirm")))
        return;
    const int deleted = deleteSchemeSet(m_session.db(), client, chosen(), {m_session.LoginUser, m_session.MachineIp});
    // Reads the periods again, so the deleted one leaves the list and the latest remaining one is
    // loaded.
    listSets();
    Messages::current().show(deleted ? QStringLiteral("Brokerage Successfully Deleted") : QStringLiteral("No Record Deleted."),
                             QStringLiteral("Confirm"), Messages::Icon::Information);
}

} // namespace kovra::brokerage

KOVRA_REGISTER_FORM("Schememst", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::brokerage::Schememst(s, parent); });
