/*
 * Lets the user find a client by searching on a chosen field, narrowed by group and branch. The
 * constructor adds its own controls to the layout built by the base picker, and refresh then fills
 * the grid through rows, which reads the controls afresh for each search. A chosen row is stored
 * in v_clname and v_client, and pickClient wraps the whole exchange for callers that just want the
 * result.
 */
#include "masters/forms/clienthelp.h"

#include "common/Session.h"
#include "masters/ClientPickers.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kovra::masters {

clienthelp::clienthelp(Session &session, QWidget *parent)
    : ui::PickerDialog(QStringLiteral("Client List"), QStringLiteral("Search"), parent), m_session(session)
{
    setObjectName(QStringLiteral("clienthelp"));
    // A search typed again in seconds: Esc closes without a question.
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));

    // Depends on how PickerDialog builds its layout: a vertical box whose first item is the
    // horizontal search row. If that changes, these casts give null and the calls below fail.
    auto *outer = qobject_cast<QVBoxLayout *>(layout());
    auto *top = qobject_cast<QHBoxLayout *>(outer->itemAt(0)->layout());
    top->addWidget(new QLabel(QStringLiteral("Search On"), this));
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("Combo2"));
    m_field->addItems(masters::ClientPickers::clientSearchFields());
    top->addWidget(m_field);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setText(QStringLiteral("X"));
    close->setToolTip(QStringLiteral("Close"));
    top->addWidget(close);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Group"), this));
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("Combo1"));
    m_group->setEditable(true);
    filters->addWidget(m_group, 1);
    filters->addWidget(new QLabel(QStringLiteral("Branch"), this));
    m_branch = new QComboBox(this);
    m_branch->setObjectName(QStringLiteral("Combo3"));
    m_branch->setEditable(true);
    filters->addWidget(m_branch, 1);
    // Index 1 puts the filters directly under the search row.
    outer->insertLayout(1, filters);

    // The selector column, then name, code, group client, group, bank account, bank, PAN.
    setColumns({QStringLiteral("Account Description"), QStringLiteral("A/c Code"), QStringLiteral("GROUPCLIENT"),
                QStringLiteral("Account Group"), QStringLiteral("BANKACNO"), QStringLiteral("BANKNAME"), QStringLiteral("PANNO")},
               {3200, 1000, 800, 2700, 1700, 2700, 2700});
    setClickChooses(ClickChooses::SelectorColumn);
    m_enterColumn = 0;

    try {
        ui::FillBranchCombo(m_branch, session.db());
        m_group->addItems(masters::ClientPickers::accountGroups(session.db()));
    } catch (const std::exception &) {
        // the lists stay empty; the search below reports the failure
    }
    // Adding items to an empty combo box selects the first one, which would act as a filter, so
    // both boxes are cleared to start with an unfiltered list.
    m_group->setCurrentIndex(-1);
    m_group->setEditText(QString());
    m_branch->setCurrentIndex(-1);
    m_branch->setEditText(QString());
    m_field->setCurrentText(QStringLiteral("Name"));

    setTabOrder(m_filter, m_field);
    setTabOrder(m_field, m_group);
    setTabOrder(m_group, m_branch);
    setTabOrder(m_branch, m_grid);
    setTabOrder(m_grid, close);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    // Typing into the group or branch box waits for the next search; a choice from the list searches at once.
    for (QComboBox *box : {m_field, m_group, m_branch})
        connect(box, &QComboBox::activated, this, [this] { refresh(); });
    // Runs once the boxes exist and hold their starting values, so the first list is a search on
    // Name without group or branch.
    refresh();
    m_filter->setFocus();
}

// A control that does not exist yet is replaced by its default: Name as the field, and blank for
// group or branch.
QList<QStringList> clienthelp::rows(const QString &prefix)
{
    masters::ClientPickers::ClientSearch s;
    s.field = m_field ? m_field->currentText() : QStringLiteral("Name");
    s.text = prefix;
    s.group = m_group ? m_group->currentText() : QString();
    s.branch = m_branch ? m_branch->currentText() : QString();
    // The user's flag, branch and sub branch come from the session and not from the boxes, so they
    // go with the search whatever is chosen on screen.
    s.userFlag = m_session.USERFLAG;
    s.userBranch = m_session.BRANCHNAME;
    s.userSubBranch = m_session.SubBranchname;
    return masters::ClientPickers::clientList(m_session.db(), s);
}

// The row starts with the name and then the code, matching the column order set in the
// constructor. A short row gives empty strings, because value does not fail on a missing index.
void clienthelp::chosen(const QStringList &row, bool)
{
    v_clname = row.value(0);
    v_client = row.value(1);
}

std::optional<PickedClient> pickClient(Session &session, QWidget *parent)
{
    clienthelp picker(session, parent);
    ui::runModal(picker);
    // Closing with X rejects the dialog and gives no client, and an accepted row without a code
    // counts as no choice too.
    if (picker.result() != QDialog::Accepted || picker.v_client.isEmpty())
        return std::nullopt;
    return PickedClient{picker.v_client, picker.v_clname};
}

KOVRA_REGISTER_FORM("clienthelp", [](Session &s, QWidget *parent) -> QWidget * { return new clienthelp(s, parent); });

} // namespace kovra::masters
