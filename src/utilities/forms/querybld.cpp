/*
 * Lets the operator look at a table's rows, columns or indexes, or type, run, save and reopen a
 * query, with the results in one grid. Both the table lists and a typed query end in show, which
 * rebuilds the grid. Failures are thrown as exceptions, and the menu actions and lists run inside
 * the kit's guarded call. The name, opened and saved members describe the query in the window and
 * decide whether saving asks for a name or may replace. The picker hands its choice back through
 * two static strings.
 */
#include "utilities/forms/querybld.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/QueryBuilder.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

// The form in which a table view and a typed query's result both reach show.
struct ResultShown {
    db::ReadOnlyResult result;
};

// Being static, the two strings outlive the picker, so openQuery can read the choice after the
// picker has closed.
QString queryhelp::v_Name;
QString queryhelp::v_query;

namespace querybld_detail {

// The name a new query is saved under: asked, "query1" proposed; empty when
// the operator gives none.
QString askQueryName(QWidget *parent)
{
    QDialog ask(parent);
    ask.setObjectName(QStringLiteral("SaveQuery"));
    ask.setWindowTitle(QStringLiteral("Save Query"));
    auto *layout = new QVBoxLayout(&ask);
    layout->addWidget(new QLabel(QStringLiteral("Enter Query Name"), &ask));
    auto *name = new QLineEdit(QStringLiteral("query1"), &ask);
    name->setObjectName(QStringLiteral("Text1"));
    // The proposal is selected so that the first key typed replaces it.
    name->selectAll();
    layout->addWidget(name);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &ask);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    layout->addWidget(buttons);
    if (ui::runModal(ask) != QDialog::Accepted)
        return QString();
    // A name of blanks only becomes empty here and so counts the same as Cancel.
    return name->text().trimmed();
}

QAction *menuItem(QMenu *menu, const char *name, const char *caption, const QKeySequence &key)
{
    QAction *a = menu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The shortcut works only while the focus is in a widget the action belongs to, or in a
        // child of it. That is why the constructor also adds the action to the dialog: the menu
        // alone does not hold the focus while a query is typed.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

} // namespace querybld_detail
using namespace querybld_detail;

querybld::querybld(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Query Builder"))
{
    setObjectName(QStringLiteral("querybld"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Tables")).source([this] { return builderTables(m_session.db()); }));
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Selection Type"),
                        {QStringLiteral("Rows"), QStringLiteral("Columns"), QStringLiteral("Indexes")}));
    k.section(QString(), 1);
    k.field(Field::memo(QStringLiteral("Text1"), QStringLiteral("Query Window")).spanning(2));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumSize(640, 260);
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_grid->setSortingEnabled(true);
    k.widget(m_grid);
    k.button({QStringLiteral("Command2"), QStringLiteral("Print"), {}, [this] { printGrid(); },
              false});
    k.button({QStringLiteral("Command1"), QStringLiteral("Exit"), {}, [this] { m_kit.exit(); }, false});
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    setWindowTitle(QStringLiteral("Query Builder"));

    QMenuBar *bar = k.menuBar();
    // If the kit has no menu bar, one is made and given to the dialog's layout, which keeps room
    // for it above the fields.
    if (!bar) {
        bar = new QMenuBar(this);
        bar->setObjectName(QStringLiteral("menuBar"));
        if (layout())
            layout()->setMenuBar(bar);
    }
    QMenu *query = bar->addMenu(QStringLiteral("&Query"));
    query->setObjectName(QStringLiteral("m_query"));
    struct Item {
        const char *name, *caption;
        QKeySequence key;
        void (querybld::*run)();
    };
    for (const Item &i : {Item{"m_new", "New", QKeySequence(Qt::CTRL | Qt::Key_N), &querybld::startNewQuery},
                          Item{"m_open", "Open", QKeySequence(Qt::CTRL | Qt::Key_O), &querybld::openQuery},
                          Item{"m_save", "Save", QKeySequence(Qt::Key_F9), &querybld::saveTypedQuery},
                          Item{"m_run", "Run", QKeySequence(Qt::Key_F5), &querybld::runQuery}}) {
        QAction *a = menuItem(query, i.name, i.caption, i.key);
        addAction(a);
        // The member pointer is copied because the loop's item belongs to a temporary list that is
        // gone when the action fires.
        auto run = i.run;
        connect(a, &QAction::triggered, this, [this, run] { m_kit.guarded([this, run] { (this->*run)(); }); });
    }
    QAction *exit = menuItem(query, "m_exit", "&Exit", {});
    connect(exit, &QAction::triggered, this, [this] { m_kit.exit(); });

    k.fillLists();
    // No table is chosen at first, so tabledata returns at its check for empty lists until the
    // operator picks one.
    k.as<QComboBox>(QStringLiteral("Combo1"))->setCurrentIndex(-1);
    k.setText(QStringLiteral("Combo2"), QStringLiteral("Rows"));
    // Qt emits activated only for a choice made by the operator, so the settings above start no
    // query.
    for (const char *box : {"Combo1", "Combo2"})
        connect(k.as<QComboBox>(QString::fromLatin1(box)), &QComboBox::activated, this, [this] { m_kit.guarded([this] { tabledata(); }); });
    QPlainTextEdit *window = queryWindow();
    window->setMinimumHeight(110);
    window->installEventFilter(this);
    connect(window, &QPlainTextEdit::textChanged, this, &querybld::queryChanged);
    // Called once by hand, as no text has changed yet: it turns Save off for the empty window.
    queryChanged();
    resize(900, 640);
}

QPlainTextEdit *querybld::queryWindow() const { return m_kit.as<QPlainTextEdit>(QStringLiteral("Text1")); }

bool querybld::eventFilter(QObject *watched, QEvent *event)
{
    // Letters typed into the query window are capitals; opened or pasted text keeps its case.
    if (watched == queryWindow() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Only a key whose text differs from its capital is handled here: "a" is inserted as "A"
        // and the event is swallowed, or the small letter would follow it. "A", "5" and Enter go
        // on to the editor. Keys with Ctrl or Alt are left out so that shortcuts still work.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !text.isEmpty() && text != text.toUpper()) {
            queryWindow()->insertPlainText(text.toUpper());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void querybld::queryChanged()
{
    if (!m_setting)
        m_saved = false;
    // Save depends on the text being empty, not blank: a single space is enough to turn it on,
    // whereas runQuery ignores such text.
    if (auto *save = findChild<QAction *>(QStringLiteral("m_save")))
        save->setEnabled(!queryWindow()->toPlainText().isEmpty());
}

void querybld::setQueryText(const QString &text)
{
    queryWindow()->setPlainText(text);
}

void querybld::show(const ResultShown &shown)
{
    const db::ReadOnlyResult &r = shown.result;
    // Sorting is off during the fill because a sorted grid may move a row once its cell in the
    // sort column is written, and the cells after it would land in another row.
    m_grid->setSortingEnabled(false);
    m_grid->useOwnCells();
    m_grid->setRows(1);
    m_grid->setCols(int(r.headings.size()) + 1);
    for (int c = 0; c < r.headings.size(); ++c)
        m_grid->setCellText(0, c + 1, r.headings[c]);
    // One row is added for the headings: 3 headings and 20 rows make a grid of 4 columns by 21
    // rows, with data from row 1 and column 1.
    m_grid->setRows(int(r.rows.size()) + 1);
    for (int row = 0; row < r.rows.size(); ++row)
        for (int c = 0; c < r.rows[row].size(); ++c)
            m_grid->setCellText(row + 1, c + 1, r.rows[row][c]);
    for (int c = 1; c <= r.headings.size(); ++c)
        m_grid->autoFit(c);
    m_grid->setSortingEnabled(true);
}

void querybld::printGrid()
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
    // The first of these rows is printed as the heading row.
    const QList<QStringList> rows = m_grid->shownRows();
    for (int r = 0; r < rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        // Escaping keeps a "<" or "&" in the data from being read as markup.
        for (const QString &cell : rows[r])
            html += (r == 0 ? QStringLiteral("<th>") : QStringLiteral("<td>")) + cell.toHtmlEscaped()
                + (r == 0 ? QStringLiteral("</th>") : QStringLiteral("</td>"));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    QPrinter printer;
    QPrintDialog choose(&printer, this);
    // The dialog writes its choices into the printer, so the document is printed after it; Cancel
    // leaves with nothing printed.
    if (ui::runModal(choose) != QDialog::Accepted)
        return;
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}

void querybld::tabledata()
{
    const QString table = m_kit.text(QStringLiteral("Combo1"));
    const QString type = m_kit.text(QStringLiteral("Combo2"));
    // With either list empty nothing is read, and the grid keeps what it shows.
    if (table.isEmpty() || type.isEmpty())
        return;
    // Any type other than "Columns" and "Indexes" counts as rows.
    const TableView view = type == QLatin1String("Columns") ? TableView::Columns
                           : type == QLatin1String("Indexes") ? TableView::Indexes
                                                              : TableView::Rows;
    show({tableView(m_session.db(), table, view)});
}

void querybld::runQuery()
{
    const QString text = queryWindow()->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    // Override cursors are stacked, so this one needs exactly one restore on each way out. That is
    // why success and both handlers restore it themselves, before the grid is filled or an
    // exception goes on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const auto result = runTypedQuery(m_session.db(), text);
        QApplication::restoreOverrideCursor();
        // A query that gives no result set leaves the grid as it was.
        if (result)
            show({*result});
    } catch (const QueryRefusal &r) {
        QApplication::restoreOverrideCursor();
        // The refusal itself says whether the typed text has to go. It is then thrown on
        // unchanged, so that the guarded call around the menu action receives it.
        if (r.clearsText())
            queryWindow()->clear();
        throw;
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
}

void querybld::saveTypedQuery()
{
    const QString text = queryWindow()->toPlainText();
    if (text.isEmpty())
        return;
    // The name is known once the query has been saved or opened; until then it is asked for.
    QString name = m_name;
    if (name.isEmpty()) {
        name = askQueryName(this);
        // The name member is still empty when this is thrown, so the next save asks again.
        if (name.isEmpty())
            throw Refusal(QStringLiteral("Unable to save Query"), QString(), QStringLiteral("Error"));
        m_name = name;
    }
    // The last argument says whether an existing query may be replaced. For an opened or already
    // saved query it is true and no question comes up; for a new one it is false, and a name in
    // use comes back as AlreadyThere.
    SaveOutcome out = saveQuery(m_session.db(), name, text, m_opened);
    if (out == SaveOutcome::AlreadyThere) {
        if (!Messages::current().ask(QStringLiteral("Query: %1 already exist! Do you want to replace?").arg(name), QStringLiteral("Confirm")))
            return;
        // The operator has agreed, so the same save is repeated with replacing allowed.
        saveQuery(m_session.db(), name, text, true);
    }
    // From here on, saving writes over this query without asking.
    m_opened = true;
    m_saved = true;
    m_kit.markClean();
}

void querybld::startNewQuery()
{
    // The question comes only for unsaved text that is not empty. If the saving throws, the
    // clearing below is not reached and the text stays in the window.
    if (!m_saved && !queryWindow()->toPlainText().isEmpty()
        && Messages::current().ask(QStringLiteral("Do you want to save current query"), QStringLiteral("Confirm")))
        saveTypedQuery();
    queryWindow()->clear();
    m_name.clear();
    // Together with the empty name this makes the next save ask for a name and check whether it is
    // in use.
    m_opened = false;
    m_kit.markClean();
}

void querybld::openQuery()
{
    queryhelp picker(m_session, this);
    ui::runModal(picker);
    setQueryText(queryhelp::v_query);
    // With the name taken over and the query marked as opened, the next save replaces the stored
    // query directly.
    if (!queryhelp::v_Name.isEmpty()) {
        m_name = queryhelp::v_Name;
        m_opened = true;
    }
}

queryhelp::queryhelp(Session &session, QWidget *parent)
    : ui::PickerDialog(QStringLiteral("Query Help"), QStringLiteral("Query Name"), parent), m_session(session)
{
    setObjectName(QStringLiteral("queryhelp"));
    m_grid->setObjectName(QStringLiteral("DataGrid1"));
    setColumns({QStringLiteral("NAME"), QStringLiteral("QUERY")}, {1000, 5000});
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    // Qt makes push buttons in a dialog react to Enter by default; this keeps Enter in the picker
    // from pressing Close.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout()->addWidget(close);
    refresh();
}

// The cells are the name and then the query text, matching the columns set above and the positions
// chosen reads.
QList<QStringList> queryhelp::rows(const QString &prefix)
{
    QList<QStringList> out;
    for (const auto &q : savedQueries(m_session.db(), prefix))
        out << QStringList{q.first, q.second};
    return out;
}

void queryhelp::chosen(const QStringList &row, bool)
{
    // QList's value gives an empty string for a cell that is not there, so a short row does no
    // harm. Accepting afterwards ends the modal run in openQuery, which then reads both strings.
    v_Name = row.value(0);
    v_query = row.value(1);
    accept();
}

KOVRA_REGISTER_FORM("m_query", [](Session &s, QWidget *parent) -> QWidget * { return new querybld(s, parent); });

} // namespace kovra::utilities
