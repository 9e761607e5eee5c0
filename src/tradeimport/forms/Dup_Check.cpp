/*
 * Looks for duplicate master entries of a chosen kind on one exchange and lists them in a grid.
 * The radio buttons carry the DuplicateKind values as their ids, which ties the constructor,
 * choose and showDuplicates together: a click passes its id to choose, which adjusts the date box,
 * and Show reads the checked id back as the kind to search for. The search runs off the window's
 * thread, and the grid is refilled after it returns.
 */
#include "tradeimport/forms/Dup_Check.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "ui/Grid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::tradeimport {

using ui::Field;

Dup_Check::Dup_Check(Session &session, const QString &exchange, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Duplicate Checking"))
{
    setObjectName(QStringLiteral("Dup_Check"));
    m_kit.section(QString(), 2);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Closing Rate Date")));
    auto *options = new QWidget;
    auto *row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    m_kinds = new QButtonGroup(this);
    const QList<std::tuple<const char *, const char *, DuplicateKind>> kinds = {
        {"Option1", "Contract", DuplicateKind::Contract},
        {"Option2", "Short Code", DuplicateKind::ShortCode},
        {"Option5", "Closing Rate", DuplicateKind::ClosingRate},
        {"Option3", "UserID", DuplicateKind::UserId},
    };
    for (const auto &[name, caption, kind] : kinds) {
        auto *b = new QRadioButton(QString::fromLatin1(caption), options);
        b->setObjectName(QString::fromLatin1(name));
        // The id is the enum value itself, so the values must differ and none may be -1, which
        // QButtonGroup takes as a request to assign an id.
        m_kinds->addButton(b, int(kind));
        row->addWidget(b);
        // The buttons sit in a plain widget and are not kit fields, so the filter is installed by
        // hand for the kit to see their events.
        b->installEventFilter(&m_kit);
    }
    row->addStretch();
    m_kinds->button(int(DuplicateKind::Contract))->setChecked(true);
    m_kit.widget(options);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumHeight(240);
    m_kit.widget(m_grid);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showDuplicates(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();

    if (auto *c = m_kit.as<QComboBox>(QStringLiteral("Combo1")))
        c->setEditText(exchange.isEmpty() ? session.exchange : exchange);
    // idClicked comes from a user's click and not from setChecked, so the setChecked in choose
    // does not call it again.
    connect(m_kinds, &QButtonGroup::idClicked, this, [this](int id) { choose(DuplicateKind(id)); });
    resize(560, 420);
}

// Also works when called from code, as it checks the button itself. Contract and Short Code empty
// the date, Closing Rate proposes one, and UserID leaves the box alone: going from Closing Rate to
// UserID keeps the date.
void Dup_Check::choose(DuplicateKind kind)
{
    if (auto *b = m_kinds->button(int(kind)))
        b->setChecked(true);
    if (kind == DuplicateKind::Contract || kind == DuplicateKind::ShortCode)
        m_kit.setText(QStringLiteral("Text1"), QString());
    else if (kind == DuplicateKind::ClosingRate)
        m_kit.setText(QStringLiteral("Text1"), DateText::format(proposedDate(m_session)));
}

void Dup_Check::showDuplicates()
{
    // The group is exclusive and starts with Contract checked, so there is a checked id to
    // convert.
    const auto kind = DuplicateKind(m_kinds->checkedId());
    const DuplicateList list = m_kit.runOffThread<DuplicateList>(
        m_session.db(), QStringLiteral("The check was stopped: nothing was shown."),
        [kind, exchange = m_kit.text(QStringLiteral("Combo1")).toUpper(), date = m_kit.date(QStringLiteral("Text1"))](db::Database &db,
                                                                                                                   const ui::RunSteps &steps) {
            steps.say(QStringLiteral("looking for duplicates"));
            return duplicates(db, kind, exchange, date);
        });
    // Reached after a finished search; if the run throws, the earlier list stays. Cutting back to
    // the heading row keeps old rows from mixing with the new ones.
    m_grid->setRows(1);
    m_grid->setCols(int(list.headings.size()) + 1);
    for (int c = 0; c < list.headings.size(); ++c)
        m_grid->setCellText(0, c + 1, list.headings[c]);
    for (const QStringList &r : list.rows)
        m_grid->AddItem(r.join(QLatin1Char('\t')), false);
    m_grid->redraw();
    m_grid->setColumnWidth(0, kind == DuplicateKind::ClosingRate ? 240 : 110);
}

} // namespace kovra::tradeimport
