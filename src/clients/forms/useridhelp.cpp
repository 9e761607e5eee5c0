/*
 * Lists the terminal mappings of one exchange and one kind in a read-only grid and narrows them
 * while the user types. The constructor builds the widgets, puts the headings into row 0 and fills
 * the list once; after that each change of the filter text runs `ShowList` again. Each run queries
 * the database afresh.
 */
#include "clients/forms/useridhelp.h"

#include "clients/Mappings.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "ui/Grid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kovra::clients {

useridhelp::useridhelp(Session &session, const QString &exchange, TerminalKind kind, QWidget *parent)
    : QDialog(parent), m_session(session), m_exchange(exchange), m_kind(kind)
{
    setObjectName(QStringLiteral("useridhelp"));
    setWindowTitle(QStringLiteral("Branch UserId List"));
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("User ID"), this);
    label->setObjectName(QStringLiteral("Label1"));
    top->addWidget(label);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Text1"));
    top->addWidget(m_filter, 1);
    outer->addLayout(top);
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setCols(6);
    // Headings go into columns 1 to 5, leaving column 0 without one; their order must match the
    // values `ShowList` appends.
    const QStringList heads{QStringLiteral("UserId"), QStringLiteral("A/c Code"), QStringLiteral("Type"), QStringLiteral("ProClient"),
                            QStringLiteral("CTCL ID")};
    for (int c = 0; c < heads.size(); ++c)
        m_grid->setCellText(0, c + 1, heads[c]);
    outer->addWidget(m_grid);
    resize(640, 480);
    connect(m_filter, &QLineEdit::textChanged, this, [this] { ShowList(); });
    // An untouched filter emits no `textChanged`, so the first list needs this call.
    ShowList();
}

void useridhelp::ShowList()
{
    try {
        const auto rows = terminalMappings(m_session.db(), m_exchange, m_kind, QStringLiteral("BRANCHCODE"), m_filter->text());
        // Keeps only the heading row. Coming after the query, it leaves the old list standing when
        // the query throws.
        m_grid->setRows(1);
        QList<QVariantList> shown;
        // The enum's value is itself the letter shown; the plain kind shows none.
        const QString type = m_kind == TerminalKind::Plain ? QString() : QString(QLatin1Char(char(m_kind)));
        for (const TerminalMapping &r : rows)
            shown.append({r.code, r.client, type, r.proClient, r.ctclId});
        m_grid->cells()->appendRows(shown);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

} // namespace kovra::clients
