/*
 * Builds the trade import dialog, turns its boxes into an ImportRequest, runs ImportRun on it and
 * puts the ImportOutcome back on the window. Choosing an exchange, leaving the date box or
 * clicking certain file types looks up defaults and writes them into the boxes; the run then reads
 * the boxes, not the lookup. A one-second timer drives m_countdown, which repeats the Admin NOTIS
 * import through the same importTrades() the button uses. m_running keeps two runs from
 * overlapping and holds the countdown still, while m_quiet marks unattended imports. Label8 is
 * shared by the broker's name, the progress steps and the result, so the latest writer wins.
 */
#include "tradeimport/forms/FrmFAndOTradeImport.h"

#include "common/ProposedDate.h"
#include "tradeimport/forms/Active_Passive_Imp.h"
#include "tradeimport/forms/Dup_Check.h"
#include "tradeimport/forms/trd_ignore.h"
#include "tradeimport/forms/tradeimp.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "tradeimport/Dispatch.h"
#include "tradeimport/ImportDefaults.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace kovra::tradeimport {

using ui::Button;
using ui::Field;

namespace frmimport_detail {

// Tooltip for controls that are shown but disabled: the F3 button and menu entries whose form is
// not registered.
const QString kNotAvailable = QStringLiteral("Not available in this version");

// Auto-default is switched off because a push button in a QDialog otherwise answers the Enter key,
// so Enter in a text box could open the file picker or start the timer.
QPushButton *smallButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace frmimport_detail
using namespace frmimport_detail;

// The session is held by reference and must outlive the window. The order matters: fields are
// declared, build() is called, starting values are set, and the boxes' change handlers are
// connected after that, so filling the boxes here does not set them off. The company settings are
// read once and serve for the window's whole life.
FrmFAndOTradeImport::FrmFAndOTradeImport(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Trade Import")),
      m_settings(CompanySettings::load(session.CompPrefix))
{
    setObjectName(QStringLiteral("FrmFAndOTradeImport"));
    // One column definition serves both code boxes, so they follow a change of PAR_CODE in the
    // schema together.
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));

    m_kit.section(QString(), 2);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));
    m_kit.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Import Basis"),
                             {QStringLiteral("Actual Code"), QStringLiteral("Short Name")}));
    m_kit.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Ignore Spread")));
    m_kit.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Using Speedy Import")));
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Calculate Brokerage")));
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("User ID Wise Transfer")));
    m_kit.field(Field::check(QStringLiteral("Check6"), QStringLiteral("QUB")));

    m_kit.section(QString(), 2);
    m_kit.field(Field::text(QStringLiteral("TxtFileName"), QStringLiteral("File Name")).spanning(2));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Pro Sauda A/c Code")).column(code).upper());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Broker Code")).column(code).upper());
    m_kit.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Custodian Code")));
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Member ID"))
                    .column(schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("TMID"))));
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Imported")).readonly());
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Rejected")).readonly());
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *browse = smallButton(row, QStringLiteral("Command2"), QStringLiteral("File..."));
    browse->setToolTip(QStringLiteral("Choose the trade file"));
    auto *picker = smallButton(row, QStringLiteral("Command1"), QStringLiteral("F3"));
    picker->setEnabled(false);
    picker->setToolTip(kNotAvailable);
    m_label8 = new QLabel(row);
    m_label8->setObjectName(QStringLiteral("Label8"));
    rowLayout->addWidget(browse);
    rowLayout->addWidget(picker);
    rowLayout->addWidget(m_label8, 1);
    m_kit.widget(row);

    m_kit.section(QStringLiteral("File Type"), 1, QStringLiteral("Frame1"));
    auto *types = new QWidget;
    auto *typesLayout = new QGridLayout(types);
    typesLayout->setContentsMargins(0, 0, 0, 0);
    m_types = new QButtonGroup(this);
    int i = 0;
    for (const FileTypeInfo &t : fileTypes()) {
        auto *b = new QRadioButton(t.caption, types);
        b->setObjectName(t.option);
        // The enum value is the button id, which lets fileType() cast checkedId() straight back to
        // a FileType.
        m_types->addButton(b, int(t.type));
        // Five buttons to a row: the button with index 7 lands in row 1, column 2.
        typesLayout->addWidget(b, i / 5, i % 5);
        b->installEventFilter(&m_kit);
        ++i;
    }
    // A starting choice is needed because checkedId() is -1 while nothing is checked. The list
    // from fileTypes() must contain FtpFile, or button() returns null here.
    m_types->button(int(FileType::FtpFile))->setChecked(true);
    m_kit.widget(types);

    m_kit.section(QStringLiteral("Missing Codes/TM"), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(4);
    m_grid->setColumnWidth(0, 120);
    m_grid->setColumnWidth(1, 120);
    m_grid->setColumnWidth(2, 120);
    m_grid->setMinimumHeight(70);
    m_grid->setMaximumHeight(110);
    m_kit.widget(m_grid);

    m_kit.section(QStringLiteral("Auto Live Update NOTIS Admin"), 2, QStringLiteral("Frame2"));
    m_kit.field(Field::text(QStringLiteral("Text8"), QStringLiteral("Minutes Set")));
    auto *autoRow = new QWidget;
    auto *autoLayout = new QHBoxLayout(autoRow);
    autoLayout->setContentsMargins(0, 0, 0, 0);
    m_label13 = new QLabel(QStringLiteral("Next Import will start in"), autoRow);
    m_label13->setObjectName(QStringLiteral("Label13"));
    m_pause = smallButton(autoRow, QStringLiteral("Command6"), QStringLiteral("Pause"));
    auto *startTimer = smallButton(autoRow, QStringLiteral("Command7"), QStringLiteral("Start Timer"));
    auto *start = smallButton(autoRow, QStringLiteral("Command4"), QStringLiteral("Start"));
    autoLayout->addWidget(m_label13, 1);
    autoLayout->addWidget(m_pause);
    autoLayout->addWidget(startTimer);
    autoLayout->addWidget(start);
    m_kit.widget(autoRow);

    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Import(F9)"), QKeySequence(Qt::Key_F9), [this] { importTrades(); }});
    m_kit.button({QStringLiteral("Command5"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();

    // The window's own menus beside Options.
    if (auto *bar = findChild<QMenuBar *>(QStringLiteral("menuBar"))) {
        // An empty function means there is nothing to open, and the entry is then greyed out
        // instead of left off the bar. The connected handler copies the function, since it runs
        // long after this helper has gone.
        auto item = [&](const QString &name, const QString &caption, std::function<void()> open) {
            QAction *a = bar->addAction(caption);
            a->setObjectName(name);
            if (!open) {
                a->setEnabled(false);
                a->setToolTip(kNotAvailable);
            } else {
                connect(a, &QAction::triggered, this, [this, open] { m_kit.guarded(open); });
            }
        };
        // The registered forms of other folders, opened modally when they are linked in.
        auto linked = [this](const QString &form) -> std::function<void()> {
            // Asked once, while the menu is built: a form that is not registered by then stays
            // disabled for as long as this window lives.
            if (!ui::hasForm(form))
                return {};
            return [this, form] {
                // A dialog is run modally and deleted as soon as it returns. Another kind of
                // widget is just shown and must not be deleted here, because it is still on screen
                // when this function ends.
                QWidget *w = ui::formFor(form)(m_session, this);
                if (auto *d = qobject_cast<QDialog *>(w)) {
                    ui::runModal(*d);
                    delete d;
                } else if (w) {
                    ui::showWindow(w);
                }
            };
        };
        item(QStringLiteral("m_userid"), QStringLiteral("User ID Maintenenace"), linked(QStringLiteral("dpm")));
        item(QStringLiteral("mnuDupCheck"), QStringLiteral("Duplicate Checking"), [this] { openDuplicateCheck(); });
        item(QStringLiteral("acimp"), QStringLiteral("Active Passive Imp File"), [this] { openActivePassive(); });
        item(QStringLiteral("m_trdignr"), QStringLiteral("Trade Ignore"), [this] { openTradeIgnore(); });
        // The commodity exchanges' daily trade files.
        item(QStringLiteral("m_tradeimp"), QStringLiteral("Daily Trade Import"), [this] {
            tradeimp d(m_session, this);
            ui::runModal(d);
        });
        // The closing screen belongs to the trade editing; it is found by name.
        item(QStringLiteral("mnuTmOpenClose"), QStringLiteral("New TM Open Close"), linked(QStringLiteral("mnuTmOpenClose")));
    }
    // The countdown controls stay hidden until Admin NOTIS is clicked. Picking another type
    // afterwards leaves them visible.
    if (auto *frame = findChild<QGroupBox *>(QStringLiteral("Frame2")))
        frame->setVisible(false);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TradeTimer"));
    // One beat a second, so that the countdown can be shown in seconds. How long to wait between
    // imports is held by m_countdown, not by this interval.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { m_kit.guarded([this] { tickCountdown(); }); });

    // The load.
    m_kit.setText(QStringLiteral("Text1"), DateText::format(proposedDate(session)));
    if (auto *c = m_kit.as<QComboBox>(QStringLiteral("Combo1")))
        c->setEditText(session.exchange);
    m_kit.setChecked(QStringLiteral("Check5"), true);
    m_kit.setChecked(QStringLiteral("Check3"), true);
    m_kit.setText(QStringLiteral("Text8"), QStringLiteral("1"));
    // Loads the countdown from the "1" just put in the box, so Start Timer can work without an
    // import having run first.
    m_countdown.reload(m_kit.text(QStringLiteral("Text8")));
    // Comes after the starting values, so that they count as the clean state and not as edits.
    m_kit.markClean();

    // The trade date box first; leaving it works the exchange's defaults out.
    QWidget *date = m_kit.control(QStringLiteral("Text1"));
    // This window filters the date box itself, because leaving it has to trigger a lookup; see
    // eventFilter().
    date->installEventFilter(this);
    setTabOrder(date, m_kit.control(QStringLiteral("Combo1")));
    setTabOrder(m_kit.control(QStringLiteral("Combo1")), m_kit.control(QStringLiteral("Combo2")));
    // Posted to the event loop so that the focus is set after the constructor has returned. With
    // the box as context object, the call is dropped if the box is destroyed first.
    QTimer::singleShot(0, date, [date] { date->setFocus(Qt::OtherFocusReason); });
    // activated is sent when the user picks an entry, not when code sets the text, so the database
    // lookup does not run on such changes.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { fillExchangeDefaults(); }); });
    // currentTextChanged also fires while typing and on changes made by code, so old results go as
    // soon as the exchange differs.
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { forgetLastRun(); });
    connect(m_kit.as<QLineEdit>(QStringLiteral("Text1")), &QLineEdit::textChanged, this, [this] { forgetLastRun(); });
    m_kit.onLeave(QStringLiteral("Text2"), [this] { checkClientBox(QStringLiteral("Text2")); });
    m_kit.onLeave(QStringLiteral("Text3"), [this] { checkClientBox(QStringLiteral("Text3")); });
    // idClicked follows a real click or click(), but not setChecked(). chooseFileType() relies on
    // this to get the same defaults as a click by the user.
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) {
        m_kit.guarded([this, id] {
            switch (FileType(id)) {
            case FileType::FtpFile:
                fillExchangeDefaults();
                break;
            // Ticks the speedy import and leaves the other boxes, including the file name, as they
            // are.
            case FileType::Tr01:
                m_kit.setChecked(QStringLiteral("Check3"), true);
                break;
            case FileType::AdminNotis:
                fillExchangeDefaults();
                if (auto *frame = findChild<QGroupBox *>(QStringLiteral("Frame2")))
                    frame->setVisible(true);
                break;
            default:
                break;
            }
        });
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = ui::pickFileToOpen(this, QString(), QString(),
                                                QStringLiteral("Text files (*.txt);;Comma Files (*.csv);;All files (*.*)"));
        // A cancelled picker gives an empty path, and the name already in the box is kept.
        if (!path.isEmpty())
            m_kit.setText(QStringLiteral("TxtFileName"), path);
    });
    connect(start, &QPushButton::clicked, this, [this] { m_kit.guarded([this] { importAndStartTimer(); }); });
    connect(startTimer, &QPushButton::clicked, this, [this] { m_kit.guarded([this] { startTimedImports(); }); });
    connect(m_pause, &QPushButton::clicked, this, [this] { pauseOrResume(); });

    // The duplicate checker opened after "Duplicate Entry Exist in Data!".
    Session *s = &session;
    // The opener holds a pointer to the session and not to this window, so it can still be called
    // after the window has closed. The session must live as long as the opener may be used.
    setDuplicateCheckOpener([s] {
        Dup_Check d(*s);
        ui::runModal(d);
    });
    resize(980, 660);
}

FrmFAndOTradeImport::~FrmFAndOTradeImport() = default;

// Watches the date box for loss of focus and always passes the event on to QDialog, so the box's
// own handling is not disturbed.
bool FrmFAndOTradeImport::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == m_kit.control(QStringLiteral("Text1"))
        && ui::IsLeavingTheBox(*static_cast<QFocusEvent *>(event), *m_kit.control(QStringLiteral("Text1"))))
        QTimer::singleShot(0, this, [this] {
            // Runs one event loop turn later, when the window may already be closing; both the
            // window and the date text are therefore tested again. A text that is no date starts
            // no lookup.
            if (!ui::IsPutAway(*this) && DateText::parse(m_kit.text(QStringLiteral("Text1"))))
                m_kit.guarded([this] { fillExchangeDefaults(); });
        });
    return QDialog::eventFilter(watched, event);
}

FileType FrmFAndOTradeImport::fileType() const { return FileType(m_types->checkedId()); }

// Uses click() and not setChecked(), because the click also runs the idClicked handler. For
// AdminNotis that refreshes the defaults and shows the countdown frame, even if the button was
// already checked. A type without a button is ignored.
void FrmFAndOTradeImport::chooseFileType(FileType type)
{
    if (auto *b = m_types->button(int(type)))
        b->click();
}

// Called before any timer or mode is changed, so that a refusal leaves a running schedule as it
// was. The Refusal carries the name of the minutes box.
void FrmFAndOTradeImport::requireCountdown()
{
    if (NotisCountdown::secondsOf(m_kit.text(QStringLiteral("Text8"))) <= 0)
        throw Refusal(QStringLiteral("Set the minutes between imports: a number above 0."), QStringLiteral("Text8"));
}

// Writes the looked-up basis, codes, member id and speedy flag over whatever the boxes hold,
// including values typed by hand. Runs on an exchange choice, on leaving the date box and on
// clicking the FTP or Admin NOTIS type.
void FrmFAndOTradeImport::fillExchangeDefaults()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1")).toUpper();
    const auto date = DateText::parse(m_kit.text(QStringLiteral("Text1")));
    // The lookup also depends on the date and the file type. A date text that does not parse goes
    // in as an invalid QDate instead of stopping the lookup.
    const ExchangeDefaults d = exchangeDefaults(m_session.db(), exchange, date.value_or(QDate()), fileType(), m_settings);
    // findText() gives -1 for an unknown basis, which leaves the combo without a selection;
    // request() then reads it as not "Short Name".
    if (auto *c = m_kit.as<QComboBox>(QStringLiteral("Combo2")))
        c->setCurrentIndex(c->findText(d.basis));
    m_kit.setText(QStringLiteral("Text3"), d.brokerCode);
    m_kit.setText(QStringLiteral("Text2"), d.proCode);
    m_kit.setText(QStringLiteral("Text6"), d.memberId);
    // Without a proposed name the box keeps its present file name.
    if (d.fileName)
        m_kit.setText(QStringLiteral("TxtFileName"), *d.fileName);
    m_kit.setChecked(QStringLiteral("Check3"), d.speedy);
}

// Runs when either code box is left. An empty code is accepted; a code without a client is refused
// with the name of the box.
void FrmFAndOTradeImport::checkClientBox(const QString &name)
{
    const QString code = m_kit.text(name);
    if (code.isEmpty())
        return;
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), name);
    // Of the two boxes, the broker code also shows its party name, in the label that later carries
    // the progress of a run.
    if (name == QLatin1String("Text3"))
        m_label8->setText(GetPartyName(m_session.db(), code));
}

// Copies the boxes into a plain value on the window's thread, so the passes that run on another
// thread need not touch a widget.
ImportRequest FrmFAndOTradeImport::request() const
{
    ImportRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1")).toUpper();
    r.tradeDate = m_kit.date(QStringLiteral("Text1"));
    r.fileType = fileType();
    r.fileName = m_kit.text(QStringLiteral("TxtFileName"));
    r.company = m_session.CompanyFolder;
    // Compared with the caption itself, so the text must stay the same as the combo entry made in
    // the constructor. Any other text, or none, means the actual code.
    r.shortNameBasis = m_kit.text(QStringLiteral("Combo2")) == QLatin1String("Short Name");
    r.ignoreSpread = m_kit.checked(QStringLiteral("Check5"));
    r.speedy = m_kit.checked(QStringLiteral("Check3"));
    r.calculateBrokerage = m_kit.checked(QStringLiteral("Check1"));
    r.userIdWiseTransfer = m_kit.checked(QStringLiteral("Check2"));
    r.qub = m_kit.checked(QStringLiteral("Check6"));
    r.proCode = m_kit.text(QStringLiteral("Text2"));
    r.brokerCode = m_kit.text(QStringLiteral("Text3"));
    r.memberId = m_kit.text(QStringLiteral("Text6"));
    r.custodianCodes = m_kit.text(QStringLiteral("Text7"));
    r.loginUser = m_session.LoginUser;
    r.quiet = m_quiet;
    return r;
}

// Shared by the Import button, Start and the timer. It returns after the outcome has been shown,
// so callers can reload the countdown straight after it.
void FrmFAndOTradeImport::importTrades()
{
    // The window still handles events while a pass runs on the other thread, so a second call can
    // arrive before the first has ended. It is dropped, not queued.
    if (m_running)
        return;
    // Taken before m_running is set: if it throws, the flag and the button are still untouched.
    // Edits made during the run do not reach this copy.
    const ImportRequest r = request();
    m_running = true;
    m_kit.setEnabled(QStringLiteral("Command3"), false);
    // Restores the flag and the button on every way out, exceptions included. Without it a failed
    // run would block later imports and stop the countdown for good.
    const auto ended = qScopeGuard([this] {
        m_running = false;
        m_kit.setEnabled(QStringLiteral("Command3"), true);
    });
    ImportRun run(m_session.db(), m_settings);
    // Each pass off the window's thread, the question between them on it.
    run.setStages(m_kit.stages(m_session.db(), QStringLiteral("The trade import was stopped: nothing of the file was imported."),
                               [label = QPointer<QLabel>(m_label8)](const QString &step) {
                                   // The label is held through a QPointer, so a step reported
                                   // after the label is destroyed is dropped.
                                   if (label)
                                       label->setText(step);
                               }));
    // The hooks are optional; one that was not set is not handed to the run.
    if (m_brokerage)
        run.setBrokerage(m_brokerage);
    if (m_recalculation)
        run.setRecalculation(m_recalculation);
    // Called by the run between its passes with the outcome so far. The request is captured by
    // value because the question names its trade date, and the answer goes back to the run.
    const ImportOutcome out = run.run(r, [r](const ImportOutcome &first) {
        return Messages::current().ask(commitQuestion(first, r.tradeDate), QStringLiteral("Confirm"), Messages::Answers::OkCancel);
    });
    showOutcome(out);
}

// The rows booked of the trades transferred: each client trade goes into
// the books with its contra row, so 240 trades make 480 rows.
QString FrmFAndOTradeImport::bookedText(const ImportOutcome &out)
{
    // Two rows for one trade is the normal case. With 240 trades and 480 rows the short wording
    // applies; with 240 trades and 300 rows the equation fails and the line below states both
    // numbers without speaking of contra rows.
    if (out.booked == 2 * out.imported)
        return QStringLiteral("Trades transferred: %1 booked, each with its contra row (%2 rows)")
            .arg(counted(out.imported, QStringLiteral("trade")))
            .arg(out.booked);
    return QStringLiteral("Trades transferred: %1 booked as %2").arg(counted(out.imported, QStringLiteral("trade")), counted(out.booked, QStringLiteral("row")));
}

void FrmFAndOTradeImport::forgetLastRun()
{
    // During a run the label and boxes belong to the run, so a change of date or exchange does not
    // wipe them.
    if (m_running)
        return;
    m_label8->clear();
    m_kit.setText(QStringLiteral("Text4"), QString());
    m_kit.setText(QStringLiteral("Text5"), QString());
    // Cuts the missing-codes list back to its first row, as showOutcome() does before it fills the
    // list.
    m_grid->setRows(1);
    m_grid->redraw();
}

// Fills the counts and the missing codes first, whatever the kind of outcome, and then handles the
// kind. A kind that must not show counts therefore has to clear them again, as Cancelled does.
void FrmFAndOTradeImport::showOutcome(const ImportOutcome &out)
{
    m_last = out;
    if (out.rowCountsShown) {
        // The client count has priority over the imported count: with 480 imported and a client
        // count of 240 the box shows 240, and without a client count it shows 480.
        m_kit.setText(QStringLiteral("Text4"), QString::number(out.clientCount.value_or(out.imported)));
        m_kit.setText(QStringLiteral("Text5"), QString::number(out.rejected));
    } else if (out.clientCount) {
        // Here just the client count is known, so the rejected box is left alone.
        m_kit.setText(QStringLiteral("Text4"), QString::number(*out.clientCount));
    }
    m_grid->setRows(1);
    for (const QString &line : out.missingCodes)
        m_grid->AddItem(line, false);
    m_grid->redraw();
    Messages &m = Messages::current();
    switch (out.kind) {
    case ImportOutcome::Kind::Imported:
        m_label8->setText(out.transferred ? bookedText(out) : QStringLiteral("Trades imported: %1").arg(out.imported));
        // A message box would hold up an unattended import until somebody closed it, so quiet mode
        // skips the notes. They can still be read from m_last.
        if (!out.notes.isEmpty() && !m_quiet)
            m.information(out.notes.join(QLatin1Char('\n')));
        break;
    case ImportOutcome::Kind::Refused:
        m_label8->setText(QString());
        m.show(out.message, out.title, out.icon);
        if (!out.field.isEmpty())
            m_kit.focus(out.field);
        break;
    case ImportOutcome::Kind::Failed:
        m_label8->setText(QString());
        try {
            // A Failed outcome must carry its exception, since rethrowing a null pointer is
            // undefined. Rethrowing gives ShowError() the original exception type.
            std::rethrow_exception(out.error);
        } catch (const std::exception &e) {
            ShowError(e);
        }
        break;
    case ImportOutcome::Kind::Cancelled:
        // Nothing was kept: no count stays to say otherwise.
        m_label8->setText(QString());
        m_kit.setText(QStringLiteral("Text4"), QString());
        m_kit.setText(QStringLiteral("Text5"), QString());
        m.information(out.message);
        break;
    case ImportOutcome::Kind::NothingToImport:
        break;
    }
}

// Imports at once and then starts the schedule, while startTimedImports() waits for the countdown
// first.
void FrmFAndOTradeImport::importAndStartTimer()
{
    requireCountdown();
    // Stopped so that no tick falls into this import; it is started again below with a full
    // interval.
    m_timer->stop();
    // Must be set before importTrades(), because request() copies it into the request.
    m_quiet = true;
    chooseFileType(FileType::AdminNotis);
    importTrades();
    // The next timed import comes a whole interval after this one.
    m_countdown.reload(m_kit.text(QStringLiteral("Text8")));
    showCountdown();
    m_timer->start();
    m_pause->setText(QStringLiteral("Pause"));
}

void FrmFAndOTradeImport::startTimedImports()
{
    requireCountdown();
    // A countdown that is already set goes on from where it stands, so pressing the button again
    // does not lengthen the wait.
    if (!m_countdown.set())
        m_countdown.reload(m_kit.text(QStringLiteral("Text8")));
    showCountdown();
    m_timer->start();
    m_quiet = true;
    m_pause->setText(QStringLiteral("Pause"));
}

void FrmFAndOTradeImport::pauseOrResume()
{
    // The caption is the state: "Pause" means the next press stops the timer, and anything else
    // means it resumes. Methods that start or stop the schedule must therefore set the caption
    // too.
    if (m_pause->text() == QLatin1String("Pause")) {
        // Paused, the operator is back: imports by hand ask again.
        m_timer->stop();
        m_quiet = false;
        m_pause->setText(QStringLiteral("Resume"));
    } else {
        requireCountdown();
        // Resuming keeps the seconds that were left at the pause. The minutes are read again if no
        // countdown is set.
        if (!m_countdown.set())
            m_countdown.reload(m_kit.text(QStringLiteral("Text8")));
        m_timer->start();
        m_quiet = true;
        m_pause->setText(QStringLiteral("Pause"));
    }
}

void FrmFAndOTradeImport::showCountdown()
{
    m_label13->setText(QStringLiteral("Next Import will start in: %1").arg(m_countdown.seconds()));
    // Painted immediately, so the number is on screen before an import that may follow in the same
    // tick.
    m_label13->repaint();
}

// Ends the unattended mode when no usable minutes are set. The caption becomes "Resume", so the
// next press checks the minutes and starts again instead of stopping an idle timer.
void FrmFAndOTradeImport::stopCountdown()
{
    m_timer->stop();
    m_quiet = false;
    m_pause->setText(QStringLiteral("Resume"));
    m_label13->setText(QStringLiteral("Next Import will start in: off (no minutes set)"));
}

void FrmFAndOTradeImport::tickCountdown()
{
    // Seconds that pass during a run are not counted, so a long import does not use up the wait
    // for the next one.
    if (m_running)
        return;
    const NotisCountdown::Tick tick = m_countdown.tick();
    if (tick == NotisCountdown::Tick::Off) {
        stopCountdown();
        return;
    }
    showCountdown();
    if (tick == NotisCountdown::Tick::Wait)
        return;
    // The click looks the defaults up again before the import, so a timed import uses the file
    // name now proposed for the date in the box, and changes made by hand to the codes are
    // replaced.
    chooseFileType(FileType::AdminNotis);
    importTrades();
    // Minutes changed since take effect now; none set stops the unattended
    // import, and says so.
    if (!m_countdown.reload(m_kit.text(QStringLiteral("Text8")))) {
        stopCountdown();
        return;
    }
    showCountdown();
}

void FrmFAndOTradeImport::openDuplicateCheck()
{
    Dup_Check d(m_session, m_kit.text(QStringLiteral("Combo1")), this);
    ui::runModal(d);
}

void FrmFAndOTradeImport::openActivePassive()
{
    Active_Passive_Imp d(m_session, this);
    ui::runModal(d);
}

// Unlike the two dialogs above, this window is not modal and may stay open beside the import. A
// second call brings the open one to the front.
void FrmFAndOTradeImport::openTradeIgnore()
{
    if (!m_tradeIgnore) {
        auto *w = new trd_ignore(m_session, this);
        // Closing deletes the window, and the QPointer then becomes null by itself; that is how
        // the test above knows to create a new one.
        w->setAttribute(Qt::WA_DeleteOnClose);
        m_tradeIgnore = w;
    }
    ui::showWindow(m_tradeIgnore);
    m_tradeIgnore->raise();
    m_tradeIgnore->activateWindow();
}

} // namespace kovra::tradeimport

// Other code finds this window by the text "import_sm1", not by the class name, so the key must
// stay as it is. The window is created with new and belongs to the parent, or to the caller if
// there is none.
KOVRA_REGISTER_FORM("import_sm1", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::tradeimport::FrmFAndOTradeImport(s, parent);
});
