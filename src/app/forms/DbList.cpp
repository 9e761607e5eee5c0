#include "app/forms/DbList.h"

#include "app/forms/LoginForm.h"
#include "app/forms/Main.h"
#include "common/ShowError.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <memory>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kovra::app {

DbList::DbList(Main &main, Connector connector) : QDialog(&main), m_main(main), m_selection(std::move(connector))
{
    setObjectName(QStringLiteral("DbList"));
    Grid1 = new QTableWidget(1, 5);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Company Name"), QStringLiteral("Database"),
                                      QStringLiteral("DBUser")});
    Grid1->setColumnHidden(0, true);
    Grid1->setColumnWidth(1, 27);
    Grid1->setColumnWidth(2, 247);
    Grid1->setColumnWidth(3, 100);
    Grid1->setColumnWidth(4, 80);
    Grid1->verticalHeader()->setVisible(false);
    Grid1->installEventFilter(this);
    m_kit.section(QString(), 1);
    Label1 = static_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("Label1"))));
    m_kit.widget(Grid1, 1);
    Command1 = m_kit.button(ui::Button::exit(QStringLiteral("Command1"), QStringLiteral("&Exit")));
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    Label1->setText(QStringLiteral("Financial Year Selection"));
    resize(520, 300);

    // A double-click on any cell of a row chooses that company, as Enter does.
    connect(Grid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { LoginCode(m_selection.attemptNo); });
    connect(Grid1, &QTableWidget::cellClicked, this, [this](int, int) { openChosenCompany(); });
    loadCompanies();
}

void DbList::loadCompanies()
{
    try {
        Settings::requireUsable();
        m_entries = readCompanyList(programFile(QStringLiteral("dblist.dbl")));
    } catch (const std::exception &e) {
        m_unusable = true;
        ShowError(e);
        // no company can be chosen: the program ends
        QMetaObject::invokeMethod(this, [this] { reject(); }, Qt::QueuedConnection);
        return;
    }
    Grid1->setRowCount(std::max<qsizetype>(1, m_entries.size()));
    for (int r = 0; r < m_entries.size(); ++r) {
        Grid1->setItem(r, 2, new QTableWidgetItem(m_entries[r].name));
        Grid1->setItem(r, 3, new QTableWidgetItem(m_entries[r].source));
        Grid1->setItem(r, 4, new QTableWidgetItem(m_entries[r].owner));
    }
    Grid1->setCurrentCell(0, 1);
    m_selection.attemptNo = 1;
    // A server's address and a schema are read whole: the columns take their
    // texts' widths and the window widens to them, within the screen.
    for (int c = 2; c <= 4; ++c) {
        const int least = Grid1->columnWidth(c);
        Grid1->resizeColumnToContents(c);
        Grid1->setColumnWidth(c, std::max(least, Grid1->columnWidth(c) + 16));
    }
    int wanted = 60;
    for (int c = 1; c <= 4; ++c)
        wanted += Grid1->columnWidth(c);
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    resize(std::min(std::max(width(), wanted), screen.width() - 40), height());
}

bool DbList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter on any cell of a row chooses that company.
            if (Grid1->currentRow() >= 0)
                LoginCode(m_selection.attemptNo);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DbList::openChosenCompany()
{
    if (Grid1->currentColumn() != 1)
        return;
    LoginCode(m_selection.attemptNo);
}

void DbList::cancel() { reject(); }

void DbList::LoginCode(int attempt)
{
    if (m_unusable)
        return;
    const int row = Grid1->currentRow();
    const CompanyEntry entry = m_entries.value(row);
    m_selection.attemptNo = attempt;
    // What the opening waits for (the company file, a table or a record
    // another session holds) is told in the list, which paints meanwhile;
    // its ways out ask at once, and Yes stops the opening.
    const auto opening = [this](const std::function<void()> &step) {
        return m_kit.guarded([&step] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
            step();
        });
    };
    SelectionResult result;
    if (!opening([&] { result = m_selection.select(entry, m_main.session()); }))
        return;
    if (result.end == SelectionEnd::UnableToConnect) {
        Messages::current().validation(unableToConnectText(entry.name));
        reject();
        return;
    }
    if (result.end == SelectionEnd::OldProgram) {
        Messages::current().validation(QStringLiteral("You are Running Old File,plz Update new Version File!"));
        reject();
        return;
    }
    m_main.applyCompany(result.dress);
    if (!result.broughtUp.isEmpty())
        Messages::current().information(result.broughtUp, QStringLiteral("Validate"));
    // The login's own set-up brings the user tables up to date: it waits as
    // the selection does. Failed, the program ends in order.
    std::unique_ptr<login> form;
    int r = QDialog::Rejected;
    if (opening([&] { form = std::make_unique<login>(m_main, this); })) {
        hide();
        try {
            r = ui::runModal(*form);
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
    if (r == QDialog::Accepted) {
        accept();
    } else {
        m_main.session().con3.reset();
        reject();
    }
}

} // namespace kovra::app
