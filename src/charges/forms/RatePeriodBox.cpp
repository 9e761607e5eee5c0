/*
 * Drives the period controls of a rate form through the kit, by the names the form hands in, and
 * leaves finding and loading periods to two callbacks. Entering the list rebuilds it and loads its
 * last period; the button fills the two boxes with a proposal, which counts as pending for as long
 * as the last-day box holds text. declare() must run before the kit is built and attach() after
 * it, since attach() looks up the finished controls.
 */
#include "charges/forms/RatePeriodBox.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "ui/FormKit.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace kovra::charges {

RatePeriodBox::RatePeriodBox(ui::FormKit &kit, Names names, Chain chain, Load load)
    : QObject(&kit), m_kit(kit), m_names(std::move(names)), m_chain(std::move(chain)), m_load(std::move(load))
{}

void RatePeriodBox::declare(const QString &listCaption, const QString &buttonCaption, const QString &buttonTip)
{
    m_kit.field(ui::Field::list(m_names.list, listCaption).onNewRow());
    ui::Field button = ui::Field::action(m_names.newButton, buttonCaption.isEmpty() ? QStringLiteral("+") : buttonCaption,
                                         [this] { propose(); });
    if (!buttonTip.isEmpty())
        button.tip(buttonTip);
    m_kit.field(button);
    m_kit.field(ui::Field::date(m_names.start, QStringLiteral("From")));
    m_kit.field(ui::Field::text(m_names.end, QStringLiteral("To"), 10).readonly());
}

void RatePeriodBox::attach()
{
    auto *box = m_kit.as<QComboBox>(m_names.list);
    box->installEventFilter(this);
    // Wide enough for a whole period, "dd-mm-yyyy-dd-mm-yyyy".
    box->setMinimumContentsLength(int(Period::defaultPeriod().text().size()));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(box, &QComboBox::activated, this, [this] { m_kit.guarded([this] { loadChosen(); }); });
    m_kit.setEnabled(m_names.start, false);
    m_kit.setEnabled(m_names.end, false);
}

bool RatePeriodBox::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the list shows the key as the boxes now name it; coming back
    // from its own drop-down or from another window is no entering.
    if (event->type() == QEvent::FocusIn && watched == m_kit.control(m_names.list)) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (!ui::IsFocusAside(reason))
            m_kit.guarded([this] { list(); });
    }
    return QObject::eventFilter(watched, event);
}

void RatePeriodBox::list()
{
    auto *box = m_kit.as<QComboBox>(m_names.list);
    QList<Period> periods = m_chain().list();
    if (periods.isEmpty())
        periods << Period::defaultPeriod();
    QStringList items;
    for (const Period &p : periods)
        items << p.text();
    box->clear();
    box->addItems(items);
    // The last period of the chain is the one chosen: index 2 in a list of three. Setting the
    // index in code does not emit activated, so the load has to be called here.
    box->setCurrentIndex(box->count() - 1);
    loadChosen();
}

void RatePeriodBox::loadChosen() { m_load(chosen()); }

void RatePeriodBox::choose(const Period &p)
{
    auto *box = m_kit.as<QComboBox>(m_names.list);
    // findText gives -1 for a period not in the list; it is then appended, so in a list of three
    // it becomes index 3.
    int i = box->findText(p.text());
    if (i < 0) {
        box->addItem(p.text());
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
    loadChosen();
}

void RatePeriodBox::propose()
{
    const Period offered = m_chain().propose(chosen());
    m_kit.setEnabled(m_names.start, true);
    m_kit.setText(m_names.end, DateText::format(offered.to));
    m_kit.setText(m_names.start, DateText::format(offered.from));
    m_kit.focus(m_names.start);
}

Period RatePeriodBox::chosen() const { return Period::fromText(m_kit.as<QComboBox>(m_names.list)->currentText()); }

// In this class only propose() puts text into the last-day box, and clear() empties it, so that
// text serves as the flag and no separate one has to be kept in step.
bool RatePeriodBox::pending() const { return !m_kit.text(m_names.end).isEmpty(); }

// An empty result means there is no new period. A pending one with its first day emptied throws
// instead, so the caller cannot take the one case for the other.
QString RatePeriodBox::newStart() const
{
    if (!pending())
        return QString();
    const QString start = m_kit.text(m_names.start);
    if (start.isEmpty())
        throw Refusal(QStringLiteral("Invalid Date!"), m_names.start, QStringLiteral("Validate"));
    return start;
}

void RatePeriodBox::clear()
{
    m_kit.as<QComboBox>(m_names.list)->clear();
    m_kit.setText(m_names.start, QString());
    m_kit.setText(m_names.end, QString());
    m_kit.setEnabled(m_names.start, false);
}

} // namespace kovra::charges
