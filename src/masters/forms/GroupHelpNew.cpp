/*
 * Shows the main groups with a tick for each one granted to a user, and saves the ticked ones. One
 * class serves both rights: the right given at construction selects the caption, the object name,
 * the save button and the grants read and written. The user comes from a dynamic property that may
 * be set after the window is made, so event() loads the list again when it changes. The grid
 * itself holds the state between load() and saveTicked().
 */
#include "masters/forms/GroupHelpNew.h"

#include "common/Session.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace {
QString captionOf(GroupRight right)
{
    return right == GroupRight::VoucherEntry ? QStringLiteral("Group Help")
                                             : QStringLiteral("Active Balance Sheet Heads for Opening Balance");
}
} // namespace

GroupHelpNew::GroupHelpNew(Session &session, GroupRight right, QWidget *parent)
    : QDialog(parent), m_session(session), m_right(right), m_kit(this, captionOf(right))
{
    setObjectName(right == GroupRight::VoucherEntry ? QStringLiteral("GroupHelpNew") : QStringLiteral("GroupHelp_Opbal"));
    // Ticks, set again in seconds: Esc closes without saving them.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 1);
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Select All")));
    m_grid = new QTableWidget(0, 3);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Group Code"), QStringLiteral("Group Description")});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_kit.widget(m_grid);
    // The voucher entry window gives its button an empty key sequence; the other takes the kit's
    // standard save button.
    if (right == GroupRight::VoucherEntry)
        m_kit.button({QStringLiteral("Command1"), QStringLiteral("Save"), {}, [this] { saveTicked(); }});
    else
        m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveTicked(); }));
    m_kit.button(Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    // Listens to clicked, which only the user's action emits, not a change made by code. Every row
    // then follows the box, whatever it held before.
    connect(m_kit.as<QCheckBox>(QStringLiteral("Check1")), &QCheckBox::clicked, this, [this](bool on) {
        for (int r = 0; r < m_grid->rowCount(); ++r)
            m_grid->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    // This signal also fires while load() fills the grid, which is why load() ends by marking the
    // form clean.
    connect(m_grid, &QTableWidget::itemChanged, this, [this] { m_kit.markDirty(); });
    // Runs before the caller can have set the property on the new window, so this first list is
    // read with an empty login name.
    m_kit.guarded([this] { load(); });
}

// A property that was never set gives an empty text, and blanks around a name are dropped: " op1 "
// is read as "op1".
QString GroupHelpNew::loginName() const { return property("loginName").toString().trimmed(); }

// The user form names the user after making the window: the grants are
// read for that user as soon as it is named.
bool GroupHelpNew::event(QEvent *event)
{
    // Other events and other properties cause no reading. The event still goes on to QDialog
    // afterwards in either case.
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "loginName")
        m_kit.guarded([this] { load(); });
    return QDialog::event(event);
}

void GroupHelpNew::load()
{
    const auto grants = groupGrants(m_session.db(), m_right, loginName());
    // Going through 0 rows deletes the old items, so nothing of the previous user's list is left.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(grants.size()));
    for (int r = 0; r < grants.size(); ++r) {
        auto *tick = new QTableWidgetItem;
        // The item can be ticked but neither selected nor edited. The grid takes ownership of each
        // item set in it.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(grants.at(r).granted ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, 0, tick);
        // Written as plain digits because saveTicked() turns this text back into the group number.
        m_grid->setItem(r, 1, new QTableWidgetItem(QString::number(grants.at(r).number)));
        m_grid->setItem(r, 2, new QTableWidgetItem(grants.at(r).description));
    }
    m_kit.markClean();
}

void GroupHelpNew::saveTicked()
{
    QList<qint64> numbers;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, 0)->checkState() == Qt::Checked)
            numbers.append(m_grid->item(r, 1)->text().toLongLong());
    }
    // Passes the complete set of ticked groups, which is empty when none is ticked. If it throws,
    // accept() is not reached and the window stays open with its ticks.
    saveGroupGrants(m_session.db(), m_right, loginName(), numbers, m_session.UserRecordId);
    m_kit.markClean();
    accept();
}

KOVRA_REGISTER_FORM("GroupHelpNew", [](Session &s, QWidget *parent) -> QWidget * {
    return new GroupHelpNew(s, GroupRight::VoucherEntry, parent);
});
KOVRA_REGISTER_FORM("GroupHelp_Opbal", [](Session &s, QWidget *parent) -> QWidget * {
    return new GroupHelpNew(s, GroupRight::OpeningBalance, parent);
});

} // namespace kovra::masters
