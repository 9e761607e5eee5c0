/*
 * Copies brokerage slabs to one client from two named slab sets, one for futures and one for
 * options. Leaving a set's list box shows its rows in the upper grid, and leaving the client box
 * shows the client's present slabs in the lower one. Both grids serve only for viewing: the save
 * passes the set names and the client code to copySlabSets(), not the rows on screen. The
 * constructor builds the controls and ties each of these steps to its box or button.
 */
#include "brokerage/forms/Slab_BrokCopy.h"

#include "brokerage/BrokerageSlabs.h"
#include "charges/forms/Pickers.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::brokerage {

namespace {

const QStringList kHeadings{QStringLiteral("Exchange"), QStringLiteral("Contract Type"), QStringLiteral("Broktype"),
                            QStringLiteral("Date From"), QStringLiteral("Date to"), QStringLiteral("Fix BRok"), QStringLiteral("Fix Min")};

// Makes an empty grid with its heading row. The seven headings go into columns 1 to 7, so the grid
// needs eight columns, and column 0 has no heading.
ui::Grid *slabGrid(const char *name)
{
    auto *g = new ui::Grid;
    g->setObjectName(QString::fromLatin1(name));
    g->setCols(kHeadings.size() + 1);
    for (int c = 0; c < kHeadings.size(); ++c)
        g->setCellText(0, c + 1, kHeadings[c]);
    return g;
}

} // namespace

Slab_BrokCopy::Slab_BrokCopy(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Slab Brok Copy"))
{
    setObjectName(QStringLiteral("Slab_BrokCopy"));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 3);
    const QStringList sets = slabSetNames(m_session.db());
    m_kit.field(ui::Field::combo(QStringLiteral("Combo1"), QStringLiteral("Future Slab"), sets).upper());
    m_kit.field(ui::Field::combo(QStringLiteral("Combo2"), QStringLiteral("Option Slab"), sets).upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("To Client"), 10).upper());
    m_sets = slabGrid("Grid1");
    m_client = slabGrid("Grid2");
    m_kit.widget(m_sets, 3);
    m_kit.widget(m_client, 3);
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Client Help"), {}, [this] {
                       charges::pickInto(m_kit, QStringLiteral("Text2"), m_session, this, QStringLiteral("clienthelp"), "v_client");
                       listClientSlabs();
                   }, false})
        ->setEnabled(charges::pickerAvailable(QStringLiteral("clienthelp")));
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("&Save"), {}, [this] { copySlabs(); }, false});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("&Exit"), {}, [this] { reject(); }, false});
    m_kit.build();
    for (const char *name : {"Combo1", "Combo2"}) {
        auto *combo = m_kit.as<QComboBox>(QString::fromLatin1(name));
        // Both lists start with nothing chosen, so a set takes part only after the user has named
        // it.
        combo->setCurrentIndex(-1);
        combo->setMinimumWidth(160);
        connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo] { ui::ComboAutoComplete(combo); });
    }
    m_kit.onLeave(QStringLiteral("Combo1"), [this] { listFromSet(); });
    m_kit.onLeave(QStringLiteral("Combo2"), [this] { addToSet(); });
    m_kit.onLeave(QStringLiteral("Text2"), [this] { listClientSlabs(); });
    resize(760, 560);
}

void Slab_BrokCopy::addRows(ui::Grid *grid, const QString &set, const QList<QStringList> &rows)
{
    // A set without rows adds nothing, not even the line with its name.
    if (rows.isEmpty())
        return;
    // The set's name goes in as a line above its rows, which tells the two sets apart in the
    // shared grid. The client's grid passes an empty name and gets no such line.
    if (!set.isEmpty())
        grid->AddItem(set, false);
    for (const QStringList &r : rows)
        grid->AddItem(r.join(QLatin1Char('\t')), false);
    grid->redraw();
}

void Slab_BrokCopy::listFromSet()
{
    // One row is left, the headings. This also drops the option rows that addToSet() has put in
    // the same grid; they come back when the option box is left again.
    m_sets->setRows(1);
    const QString set = m_kit.text(QStringLiteral("Combo1"));
    addRows(m_sets, set, slabSetRows(m_session.db(), set, false));
}

void Slab_BrokCopy::addToSet()
{
    const QString set = m_kit.text(QStringLiteral("Combo2"));
    addRows(m_sets, set, slabSetRows(m_session.db(), set, true));
}

void Slab_BrokCopy::listClientSlabs()
{
    const QString code = m_kit.text(QStringLiteral("Text2"));
    if (code.isEmpty())
        return;
    // The check stands before the grid is emptied, so a refused code leaves the rows listed
    // earlier in place.
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
    m_client->setRows(1);
    addRows(m_client, QString(), clientSlabRows(m_session.db(), code));
}

void Slab_BrokCopy::copySlabs()
{
    // Kept in a variable because the box is emptied before the message that names the client.
    const QString client = m_kit.text(QStringLiteral("Text2"));
    const int copied = copySlabSets(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.text(QStringLiteral("Combo2")), client, {m_session.LoginUser, m_session.MachineIp, m_session.MachineName});
    m_kit.setText(QStringLiteral("Text2"), QString());
    m_kit.focus(QStringLiteral("Text2"));
    Messages::current().information(QStringLiteral("Brokerage Successfully Copied\n%1 copied to %2").arg(counted(copied, QStringLiteral("slab row")), client));
}

} // namespace kovra::brokerage
