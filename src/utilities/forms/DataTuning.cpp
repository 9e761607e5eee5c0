/*
 * Offers three separate jobs in one dialog: running the ticked tuning steps, listing the tables
 * that have no index, and choosing a colour. For tuning, the ticked boxes become a plan that is
 * applied off the window's thread while Text1 shows the progress. Colours go by position: an index
 * into colourChoices() is also the index into m_options and the number passed to saveColourChoice.
 * A second dialog, opened from the menu, lists the program's notes.
 */
#include "utilities/forms/DataTuning.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "utilities/ColourChoice.h"
#include "utilities/DataTuning.h"
#include "utilities/RecentUpdations.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>

namespace kovra::utilities {

using ui::Button;
using ui::Field;

DataTuning::DataTuning(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Data Tuning"))
{
    setObjectName(QStringLiteral("DataTuning"));
    auto &k = m_kit;
    k.section(QStringLiteral("Tuning"), 2, QStringLiteral("Frame1"));
    // tuneData walks this same list and finds the boxes by these names, so the steps are defined
    // in one place.
    for (const TuningStep &s : tuningSteps())
        k.field(Field::check(s.box, s.caption));
    k.section(QString(), 1);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Status")).readonly());
    auto *listCaption = new QLabel(QStringLiteral("No Index on Table Name"), this);
    listCaption->setObjectName(QStringLiteral("Label2"));
    k.widget(listCaption, 1);
    m_fp1 = new ui::Grid(this);
    m_fp1->setObjectName(QStringLiteral("fp1"));
    m_fp1->setMinimumSize(260, 120);
    k.widget(m_fp1, 1);

    k.section(QStringLiteral("Colour"), 1, QStringLiteral("Frame2"));
    k.beside(); // under the list, the window stood taller than a 1366x768 screen
    auto *colours = new QWidget(this);
    colours->setObjectName(QStringLiteral("Colours"));
    auto *grid = new QGridLayout(colours);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(colours);
    const QList<ColourChoice> &choices = colourChoices();
    for (int i = 0; i < choices.size(); ++i) {
        const ColourChoice &c = choices[i];
        // Eight colours to a column, each taking three grid columns for code, swatch and option.
        // Colour 10 lands in row 2, column 3, and so fills columns 3 to 5.
        const int row = i % 8, col = (i / 8) * 3;
        auto *code = new QLineEdit(c.code, colours);
        code->setObjectName(c.codeBox);
        code->setReadOnly(true);
        // The code is there to be read only; without focus it also stays out of the Tab order.
        code->setFocusPolicy(Qt::NoFocus);
        code->setMaximumWidth(100);
        auto *swatch = new QLabel(c.swatchCaption, colours);
        swatch->setObjectName(c.swatch);
        swatch->setAlignment(Qt::AlignCenter);
        swatch->setMinimumWidth(50);
        // Without this a QLabel does not paint its own Window colour, and paintSwatches would
        // change nothing on screen.
        swatch->setAutoFillBackground(true);
        auto *option = new QRadioButton(colours);
        option->setObjectName(c.option);
        // The group lets at most one option be checked. Its id and the place in m_options are both
        // i, the colour's index.
        group->addButton(option, i);
        m_options << option;
        grid->addWidget(code, row, col);
        grid->addWidget(swatch, row, col + 1);
        grid->addWidget(option, row, col + 2);
    }
    k.widget(colours, 1);

    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { tuneData(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Save"), {}, [this] { saveColour(); }});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // Without a menu bar there is simply no Updations entry.
    if (QMenuBar *bar = k.menuBar()) {
        QAction *update = bar->addAction(QStringLiteral("Updations"));
        update->setObjectName(QStringLiteral("m_update"));
        connect(update, &QAction::triggered, this, [this] { m_kit.guarded([this] { showUpdations(); }); });
    }
    // Tab follows this order and not the numbers of the boxes. The Check names repeat those of
    // tuningSteps(), so a step added or renamed there concerns this list too.
    k.tabOrder({QStringLiteral("Check2"), QStringLiteral("Check3"), QStringLiteral("Check1"), QStringLiteral("Check4"),
                QStringLiteral("Check7"), QStringLiteral("Check6"), QStringLiteral("Check8"), QStringLiteral("Check9"),
                QStringLiteral("Check10"), QStringLiteral("Check11"), QStringLiteral("Check12"), QStringLiteral("Check16"),
                QStringLiteral("Check13"), QStringLiteral("Check14"), QStringLiteral("Check15"), QStringLiteral("Check5"),
                QStringLiteral("Command1"), QStringLiteral("Command3"), QStringLiteral("Command2")});
    setWindowTitle(QStringLiteral("Data Tuning"));

    // Needs the swatches built above, as it finds them by object name.
    paintSwatches();
    m_kit.guarded([this] {
        // The stored choice is used directly as an index, so it must be a valid position in
        // m_options. With none stored, no option is checked.
        if (const auto chosen = storedColourChoice(m_session.db()))
            m_options[*chosen]->setChecked(true);
        fillTablesWithoutIndex();
    });
    resize(900, 680);
}

void DataTuning::paintSwatches()
{
    const QList<ColourChoice> &choices = colourChoices();
    for (const ColourChoice &c : choices) {
        auto *swatch = findChild<QLabel *>(c.swatch);
        // The code is resolved against the application's palette. One that gives no colour leaves
        // its swatch with the look it had.
        if (const auto colour = colourOfCode(c.code, QApplication::palette())) {
            QPalette p = swatch->palette();
            p.setColor(QPalette::Window, *colour);
            swatch->setPalette(p);
        }
    }
}

void DataTuning::fillTablesWithoutIndex()
{
    const QStringList tables = tablesWithoutIndex(m_session.db());
    // Cuts the grid down to its heading row before it is sized for the new list. Row 0 is the
    // heading and column 0 stays unused, so three tables make four rows, with the last name in row
    // 3; an empty list leaves the heading alone.
    m_fp1->setRows(1);
    m_fp1->setCols(2);
    m_fp1->setCellText(0, 1, QStringLiteral("Table Name"));
    m_fp1->setRows(int(tables.size()) + 1);
    for (int i = 0; i < tables.size(); ++i)
        m_fp1->setCellText(i + 1, 1, tables[i]);
    m_fp1->autoFit(1);
}

void DataTuning::tuneData()
{
    // Collects box names, not steps; with nothing ticked, planTuning gets an empty set.
    QSet<QString> ticked;
    for (const TuningStep &s : tuningSteps())
        if (m_kit.checked(s.box))
            ticked.insert(s.box);
    // The plan is fixed from the ticks before the run starts, so ticking a box later does not
    // alter a run under way.
    const TuningPlan plan = planTuning(m_session.db(), ticked);
    // The indexes are built again and the statistics gathered off the
    // window's thread: the windows paint meanwhile, the status box says each
    // step, and Esc asks whether to stop.
    const TuningResult done = m_kit.runOffThread<TuningResult>(
        m_session.db(), QStringLiteral("Data Tuning was stopped."),
        [plan](db::Database &db, const ui::RunSteps &steps) {
            // Works on the connection handed to the worker. The lambda turns each progress text
            // into steps.say, and the last argument of runOffThread puts it in Text1.
            return applyTuning(db, plan, [&steps](const QString &text) { steps.say(text); });
        },
        [this](const QString &step) { m_kit.setText(QStringLiteral("Text1"), step); });
    Messages::current().information(tuningDone(done));
}

void DataTuning::saveColour()
{
    // Stays without a value when no option is checked, which differs from 0, the first colour.
    std::optional<int> chosen;
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options[i]->isChecked()) {
            chosen = i;
            break;
        }
    saveColourChoice(m_session.db(), chosen);
    Messages::current().information(QStringLiteral("Color successfully updated"), QStringLiteral("Information"));
}

void DataTuning::showUpdations()
{
    // Lives on the stack, so the dialog and its grid are gone once the modal run ends.
    Updations notes(this);
    ui::runModal(notes);
}

// Needs no session: the notes come from recentUpdations(), not through a database connection
// passed in here.
Updations::Updations(QWidget *parent) : QDialog(parent), m_kit(this, QStringLiteral("Recent Updations"))
{
    setObjectName(QStringLiteral("Updations"));
    m_grid = new ui::Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setMinimumSize(640, 300);
    m_kit.widget(m_grid);
    m_kit.button(Button::exit(QStringLiteral("Command1")));
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    m_kit.build();
    setWindowTitle(QStringLiteral("Recent Updations"));
    const QList<UpdationNote> &notes = recentUpdations();
    m_grid->setRows(1);
    m_grid->setCols(3);
    m_grid->setCellText(0, 1, QStringLiteral("A"));
    m_grid->setCellText(0, 2, QStringLiteral("B"));
    // One row more than there are notes, for the heading in row 0; note i therefore goes into row
    // i + 1.
    m_grid->setRows(int(notes.size()) + 1);
    for (int i = 0; i < notes.size(); ++i) {
        m_grid->setCellText(i + 1, 1, notes[i].date);
        m_grid->setCellText(i + 1, 2, notes[i].text);
    }
    m_grid->setColumnWidth(1, 100);
    m_grid->setColumnWidth(2, 560);
    m_grid->setEditable(false);
}

KOVRA_REGISTER_FORM("m_tunning", [](Session &s, QWidget *parent) -> QWidget * { return new DataTuning(s, parent); });

} // namespace kovra::utilities
