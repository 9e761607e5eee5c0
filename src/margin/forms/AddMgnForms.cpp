/*
 * Two windows work on a day's additional margins: one imports a file of them, the other corrects
 * the client codes of the stored rows. The import window proposes a file path from the exchange
 * and date, gathers its boxes into one request and passes a copy to the import run. The update
 * window first loads the day into its grid and keeps the row keys in a list beside it. Saving
 * pairs keys and grid rows by position, so the two must be filled together and stay in the same
 * order.
 */
#include "margin/forms/AddMgnForms.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "margin/AdditionalMargin.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/EditGrid.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::margin {

AddMgnImp::AddMgnImp(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Import of Addtional Margin"))
{
    setObjectName(QStringLiteral("AddMgnImp"));
    using ui::Field;
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.section(QString(), 2);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Margin Date ")));
    m_kit.field(Field::text(QStringLiteral("TxtFileName"), QStringLiteral("File ")).onNewRow());
    m_kit.field(Field::action(QStringLiteral("CmdOpenFile"), QStringLiteral("..."), [this] { browseFile(); })
                    .tip(QStringLiteral("Open File To Import")));
    auto *frame = new QGroupBox(QStringLiteral("Format"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *lay = new QHBoxLayout(frame);
    m_new = new QRadioButton(QStringLiteral("New"));
    m_new->setObjectName(QStringLiteral("Option1"));
    m_old = new QRadioButton(QStringLiteral("Old"));
    m_old->setObjectName(QStringLiteral("Option2"));
    lay->addWidget(m_new);
    lay->addWidget(m_old);
    // New and Old exclude each other as radio buttons of one frame, and importFile reads Old
    // alone: New ticked simply means oldLayout is false.
    m_new->setChecked(true);
    m_kit.widget(frame, 1);
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    // The first choice is empty, so a basis nobody picked reaches the request as an empty text.
    m_kit.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Import Basis"), {QString(), QStringLiteral("Actual"), QStringLiteral("Short")}));
    m_kit.field(Field::text(QStringLiteral("Label4"), QStringLiteral("Records"), 10).readonly());
    m_kit.button({QStringLiteral("CmdImport"), QStringLiteral("&Import"), {}, [this] { importFile(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("CmdExit"), QStringLiteral("E&xit")));
    m_kit.build();
    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    ui::FillExchangeCombo(exchange, session.exchanges);
    m_kit.setDate(QStringLiteral("DTP1"), proposedDate(session));
    // Connected only after the list is filled and the date set, because exchangeChosen reads both.
    // The direct call below is still needed: the combo signals a change of text only, and none
    // comes when the session's exchange is already the one showing.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { exchangeChosen(); });
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    exchangeChosen();
    m_kit.onLeave(QStringLiteral("DTP1"), [this] { proposeFile(); });
    resize(620, 260);
}

void AddMgnImp::exchangeChosen()
{
    // The two layouts can be chosen for NCDEX only. Disabling the frame does not alter which
    // button is ticked.
    findChild<QGroupBox *>(QStringLiteral("Frame1"))->setEnabled(m_kit.text(QStringLiteral("Combo1")) == QLatin1String("NCDEX"));
    proposeFile();
}

void AddMgnImp::proposeFile()
{
    // An empty proposal leaves the box as it is, so a path typed or picked earlier survives it;
    // any other proposal replaces that path.
    const QString path = defaultAdditionalMarginPath(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("DTP1")));
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("TxtFileName"), path);
}

// Coming back to the window proposes the file of the date again (not when
// it comes back from its own file dialog).
bool AddMgnImp::event(QEvent *e)
{
    // Activation can reach the window before its boxes exist, hence the test that the kit is
    // built. The base class gets the event in every case.
    if (e->type() == QEvent::WindowActivate && m_kit.isBuilt()) {
        // The flag is good for one activation: the first return after browsing clears it and keeps
        // the picked path, the next one proposes again.
        if (m_browsing)
            m_browsing = false;
        else
            proposeFile();
    }
    return QWidget::event(e);
}

void AddMgnImp::browseFile()
{
    // Must be set before the dialog opens, since closing the dialog activates this window;
    // otherwise the proposal could overwrite the file just picked.
    m_browsing = true;
    const QString path = ui::pickFileToOpen(this, QStringLiteral("Open File To Import"), m_kit.text(QStringLiteral("TxtFileName")),
                                            QStringLiteral("Margin Files (*.csv *.CSV *.txt *.TXT);;All Files (*)"));
    if (!path.isEmpty())
        m_kit.setText(QStringLiteral("TxtFileName"), path);
}

void AddMgnImp::importFile()
{
    m_kit.guarded([this] {
        // The boxes are read here and the run below captures the request by value, so it needs no
        // widget and later edits cannot reach it.
        AdditionalMarginRequest r;
        r.exchange = m_kit.text(QStringLiteral("Combo1"));
        r.marginDate = m_kit.date(QStringLiteral("DTP1"));
        r.path = m_kit.text(QStringLiteral("TxtFileName"));
        r.oldLayout = m_old->isChecked();
        r.deleteOnly = m_kit.checked(QStringLiteral("Check1"));
        r.basis = m_kit.text(QStringLiteral("Combo2"));
        r.user = m_session.LoginUser;
        // Reset before the run: if the import throws, the line that shows the stored count is
        // skipped, and the box would otherwise still show the number of an earlier import.
        m_kit.setText(QStringLiteral("Label4"), QStringLiteral("0"));
        const AdditionalMarginResult result = m_kit.runOffThread<AdditionalMarginResult>(
            m_session.db(), QStringLiteral("The margin import was stopped: nothing of the file was imported."),
            [r](db::Database &on, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("importing the additional margins"));
                return importAdditionalMargins(on, r);
            });
        m_kit.setText(QStringLiteral("Label4"), QString::number(result.stored));
        Messages::current().information(result.summary(), QStringLiteral("Message"));
    });
}

AddMgnUpd::AddMgnUpd(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Updation of Addtional Margin"))
{
    setObjectName(QStringLiteral("AddMgnUpd"));
    using ui::Field;
    m_kit.section(QString(), 3);
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date")));
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange")).upper());
    m_kit.field(Field::text(QStringLiteral("LBLTOTALMARGIN"), QStringLiteral("Total Adnl. Margin"), 20).readonly());
    m_grid = new ui::EditGrid(this);
    m_grid->setObjectName(QStringLiteral("MSF"));
    m_grid->setHeadings({QStringLiteral("Client"), QStringLiteral("Name"), QStringLiteral("File Code"), QStringLiteral("Instrument"),
                         QStringLiteral("Symbol"), QStringLiteral("Margin")});
    m_grid->setMinimumHeight(320);
    m_grid->setColumnWidth(2, 240);
    m_kit.widget(m_grid, 3);
    m_kit.button({QStringLiteral("CmdShowContent"), QStringLiteral("Display"), {}, [this] { showContent(); }});
    m_kit.button({QStringLiteral("CmdSave"), QStringLiteral("Update"), {}, [this] { saveClients(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("CmdClose"), QStringLiteral("Exit")));
    m_kit.build();
    ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), session.exchanges);
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    m_kit.setDate(QStringLiteral("DTP1"), proposedDate(session));
    // Update stays off until showContent has filled the grid and its keys; before that there is
    // nothing to pair.
    m_kit.setEnabled(QStringLiteral("CmdSave"), false);
    // A client code is checked as its cell is left; the name follows it.
    m_grid->setLeaveRule([this](int col, int row, int newCol, int newRow) -> ui::EditGrid::Move {
        // Only column 1 of a data row is checked; leaving any other cell lets the move go ahead.
        // The rule receives column before row but answers row before column: going from row 3 to
        // row 4 in column 1 arrives as (1, 3, 1, 4) and returns {4, 1}.
        if (col != 1 || row < 1 || row > m_grid->rowCount())
            return {newRow, newCol};
        const QString code = m_grid->text(row, 1).trimmed();
        // An unknown code returns the cell being left, which holds the cursor there; the name
        // beside it changes only once the code is found.
        if (!ClientExists(m_session.db(), code)) {
            Messages::current().validation(QStringLiteral("Invalid Client Code!"));
            return {row, col};
        }
        m_grid->setText(row, 2, GetPartyName(m_session.db(), code));
        return {newRow, newCol};
    });
    connect(m_grid, &ui::EditGrid::cellChanged, this, [this] { m_kit.markDirty(); });
    resize(860, 520);
}

void AddMgnUpd::showContent()
{
    m_kit.guarded([this] {
        // Read before the grid is touched, so if reading throws, the rows shown and their keys
        // still belong together.
        const AdditionalMarginDay day =
            additionalMarginRows(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("DTP1")));
        m_grid->setRowCount(0);
        m_grid->setRowCount(int(day.rows.size()));
        m_ids.clear();
        for (int i = 0; i < day.rows.size(); ++i) {
            const AdditionalMarginRow &r = day.rows.at(i);
            // Keys count from 0 and grid rows from 1: m_ids.at(0) belongs to grid row 1, and
            // cells.at(0), the client, to column 1. Anything that sorted, inserted or removed grid
            // rows would have to move the keys as well.
            m_ids << r.id;
            const QStringList cells = {r.client, r.name, r.fileCode, r.instrument, r.symbol, r.margin.toFixed(2)};
            for (int c = 0; c < cells.size(); ++c)
                m_grid->setText(i + 1, c + 1, cells.at(c));
            m_grid->setLocked(i + 1, 1, false);
        }
        m_kit.setText(QStringLiteral("LBLTOTALMARGIN"), day.total.toFixed(2));
        m_kit.setEnabled(QStringLiteral("CmdSave"), true);
        // Comes after the filling, so that cell changes signalled by it do not count as the
        // operator's edits.
        m_kit.markClean();
    });
}

void AddMgnUpd::saveClients()
{
    m_kit.guarded([this] {
        QList<AdditionalMarginEntry> entries;
        // Every loaded row is sent, edited or not, and the number reported comes from the update
        // itself. Entry 0 takes its code from grid row 1.
        for (int i = 0; i < m_ids.size() && i < m_grid->rowCount(); ++i)
            entries.append({m_ids.at(i), m_grid->text(i + 1, 1)});
        const int changed = updateAdditionalMargins(m_session.db(), m_kit.text(QStringLiteral("Combo1")), entries);
        // Reached only when the update has returned; if it throws, the window stays marked as
        // changed.
        m_kit.markClean();
        Messages::current().information(QStringLiteral("Updation complete.\n%1 changed")
                                            .arg(changed == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(changed)));
    });
}

KOVRA_REGISTER_FORM("m_addmgnimp", [](Session &s, QWidget *parent) -> QWidget * { return new AddMgnImp(s, parent); });
KOVRA_REGISTER_FORM("m_addmgnupd", [](Session &s, QWidget *parent) -> QWidget * { return new AddMgnUpd(s, parent); });

} // namespace kovra::margin
