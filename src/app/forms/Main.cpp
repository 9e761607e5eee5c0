#include "app/forms/Main.h"

#include "app/MenuTree.h"
#include "app/ShellRules.h"
#include "app/forms/AboutForms.h"
#include "app/forms/DbList.h"
#include "app/forms/UserForms.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/ShowError.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "masters/GstSetup.h"
#include "schema/Schema.h"
#include "ui/ExportFile.h"
#include "ui/FormKit.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "ui/OffThreadRun.h"
#include "ui/WaitGate.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kovra::app {

KOVRA_REGISTER_FORM("util_sm1", [](Session &s, QWidget *parent) -> QWidget * { return new FrmPasswordChange(s, parent); });
KOVRA_REGISTER_FORM("mnuSecutity", [](Session &s, QWidget *parent) -> QWidget * { return new FrmSecurityNew(s, parent); });

// Named, not anonymous: the folder may be built as one unity source.
namespace main_window {

const QLatin1String kNotAvailable("Not available in this version");
// The status bar's panels before a company and a user are chosen.
const QString kPanelTexts[4] = {QStringLiteral("User ID"), QStringLiteral("F Year"), QStringLiteral("Db Name"), QString()};
const QStringList kVoucherItems = {QStringLiteral("menu_voucher"), QStringLiteral("m_bankreconfrm"),
                                   QStringLiteral("m_balsheet"), QStringLiteral("balsh")};

// Items that do their work in the main window itself.
bool isOwnAction(const QString &name)
{
    return name == QLatin1String("exit") || name == QLatin1String("m_stupd");
}

// The main window's own run off its thread (Start Updation): a line over the
// work area, where the operator looks, says what it does and the pointer is
// busy while the windows paint; Esc
// asks at once whether to stop it, as a run's window does, and LOG OUT and
// Exit whether to leave once it has finished (Main::leave).
class OwnRun : public ui::RunWindow {
public:
    OwnRun(QMainWindow &main, QLabel &line, QString title) : m_main(main), m_shown(line), m_title(std::move(title))
    {
        QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~OwnRun() override
    {
        if (const Messages::Withdraw withdraw = std::exchange(m_asked->withdraw, {}))
            withdraw();
        m_shown.clear();
        m_shown.hide();
        QApplication::restoreOverrideCursor();
    }
    OwnRun(const OwnRun &) = delete;
    OwnRun &operator=(const OwnRun &) = delete;

    void showRun(const QString &line) override
    {
        m_line = line;
        m_shown.setText(line.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(m_title, line));
        m_shown.setVisible(!line.isEmpty());
    }
    void turn() override { ui::WaitGate::processEvents(&m_main, {}, [this] { askToStop(); }); }
    bool stopAsked() const override { return m_asked->stop; }

private:
    struct Asked {
        Messages::Withdraw withdraw;
        bool stop = false;
    };
    void askToStop()
    {
        if (m_asked->withdraw || m_asked->stop)
            return; // asked already
        const std::shared_ptr<Asked> asked = m_asked;
        // set before the answer: a recorder answers at once
        asked->withdraw = [] {};
        const Messages::Withdraw withdraw = Messages::current().askMeanwhile(
            QStringLiteral("%1 is running (%2).\nStop it? Yes: what it has not finished is undone. No: it goes on.").arg(m_title, m_line),
            QStringLiteral("Exit"), [asked](bool yes) {
                asked->withdraw = {};
                asked->stop = asked->stop || yes;
            });
        if (asked->withdraw)
            asked->withdraw = withdraw;
    }

    QMainWindow &m_main;
    QLabel &m_shown;
    QString m_title;
    QString m_line;
    std::shared_ptr<Asked> m_asked = std::make_shared<Asked>();
};

} // namespace main_window
using namespace main_window;

Main::Main(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(programCaption());
    m_session.AppVersion = AppVersion();
    m_machine = MachineId::local();

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    auto *picture = new QWidget(central);
    picture->setObjectName(QStringLiteral("Picture1"));
    auto *pv = new QVBoxLayout(picture);
    pv->setContentsMargins(4, 2, 4, 2);
    m_banner = new QLabel(picture);
    m_banner->setObjectName(QStringLiteral("Label1"));
    m_banner->setText(Settings::value(QStringLiteral("BannerText")) + QString(80, QLatin1Char(' ')));
    pv->addWidget(m_banner);
    v->addWidget(picture);
    // No banner text: no empty strip above the windows.
    picture->setVisible(!m_banner->text().trimmed().isEmpty());
    // What the main window's own run does, over the work area while it goes.
    m_runLine = new QLabel(central);
    m_runLine->setObjectName(QStringLiteral("RunLine"));
    m_runLine->setWordWrap(true);
    m_runLine->setContentsMargins(6, 4, 6, 4);
    m_runLine->setStyleSheet(QStringLiteral("QLabel#RunLine { font-weight: bold; }"));
    m_runLine->hide();
    v->addWidget(m_runLine);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    v->addWidget(m_mdi, 1);
    ui::setWorkArea(m_mdi);
    // A picker given no file opens where the day's files are: the import
    // folder of the exchange chosen in the toolbar.
    ui::setDayFolder([main = QPointer<Main>(this)]() -> QString {
        if (!main || !main->m_session.con3)
            return QString();
        try {
            return DayFilesFolder(main->m_session.db(), main->m_session.exchange);
        } catch (const std::exception &) {
            return QString(); // a lost connection: the picker's own choice
        }
    });
    setCentralWidget(central);

    buildMenus();
    buildToolbar();
    // A modal window takes the menu bar out of use while it is open; given
    // back, the menus follow the rights again (enabling the bar enables every menu).
    menuBar()->installEventFilter(this);
    // LOG OUT and Exit are open while a run waits for its day or works; the
    // other items of the menus refuse meanwhile (openMenuItem), and the rest
    // of the toolbar takes nothing.
    ui::WaitGate::allowAlways(menuBar());
    for (int i = 0; i < m_buttons.size(); ++i)
        if (toolbarButtons()[i].menuName == QLatin1String("exit"))
            ui::WaitGate::allowAlways(m_toolbar->widgetForAction(m_buttons[i]));

    for (int i = 0; i < 4; ++i) {
        auto *l = new QLabel(kPanelTexts[i], this);
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        statusBar()->addWidget(l, i == 3 ? 2 : 1);
        m_panels.append(l);
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    Timer1.setInterval(180);
    Timer2.setInterval(1000);
    TradeTimer.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Main::scrollBanner);
    connect(&Timer2, &QTimer::timeout, this, &Main::showClockAndRunBatch);
    connect(&TradeTimer, &QTimer::timeout, this, &Main::checkBillDeletions);
    Timer1.start();
    // An exit asked for while a run was going waits for the run to end.
    m_waitForRuns.setInterval(200);
    connect(&m_waitForRuns, &QTimer::timeout, this, [this] {
        if (!runningWindows().isEmpty() || ui::WaitGate::active())
            return;
        m_waitForRuns.stop();
        // what was typed meanwhile is asked about as any exit asks
        leave(m_leaving);
    });
}

Main::~Main()
{
    TradeTimer.stop();
    Timer2.stop();
    ui::setOpenCompanyExportFolder({});
}

void Main::buildMenus()
{
    QMenu *top = nullptr;
    QMenu *sub = nullptr;
    for (const auto &e : menuEntries()) {
        QAction *a = nullptr;
        switch (e.kind) {
        case MenuEntry::Kind::TopMenu:
            top = menuBar()->addMenu(e.caption);
            top->setObjectName(e.name);
            top->setToolTipsVisible(true);
            a = top->menuAction();
            sub = nullptr;
            break;
        case MenuEntry::Kind::Submenu:
            sub = top->addMenu(e.caption);
            sub->setObjectName(e.name);
            sub->setToolTipsVisible(true);
            a = sub->menuAction();
            break;
        case MenuEntry::Kind::Command:
            a = menuBar()->addAction(e.caption);
            break;
        default: {
            QMenu *into = (e.depth == 2 && sub) ? sub : top;
            a = into->addAction(e.caption);
            break;
        }
        }
        a->setObjectName(e.name);
        const QString name = e.name;
        if (e.kind == MenuEntry::Kind::Item || e.kind == MenuEntry::Kind::Command)
            connect(a, &QAction::triggered, this, [this, name] { openMenuItem(name); });
        m_actions.insert(e.name, a);
    }
    refreshItemStates();
}

void Main::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    const auto &buttons = toolbarButtons();
    for (int i = 0; i < buttons.size(); ++i) {
        QAction *a = m_toolbar->addAction(buttons[i].caption);
        a->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        a->setToolTip(buttons[i].toolTip);
        const QString target = buttons[i].menuName;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target == QLatin1String("exit")) {
                leave(Leaving::LogOut);
                return;
            }
            if (refusedWhileWaiting())
                return;
            // the toolbar opens every window beside the main window
            openWindow(target, false);
        });
        m_buttons.append(a);
    }
    m_combo = new QComboBox(m_toolbar);
    m_combo->setObjectName(QStringLiteral("Combo1"));
    m_combo->setEditable(false);
    m_toolbar->addWidget(m_combo);
    connect(m_combo, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        // The session's exchange is the waiting run's too: it stays as it is
        // until the wait is over.
        if (t != m_session.exchange && refusedWhileWaiting()) {
            const QSignalBlocker keep(m_combo);
            m_combo->setCurrentText(m_session.exchange);
            return;
        }
        m_session.exchange = t;
    });
    refreshItemStates();
}

QAction *Main::toolbarButton(int position) const { return m_buttons.value(position - 1); }

void Main::refreshItemStates()
{
    for (const auto &e : menuEntries()) {
        QAction *a = m_actions.value(e.name);
        if (!a)
            continue;
        bool visible = !e.hidden && !m_companyHidden.contains(e.name);
        if (e.name == QLatin1String("m_optmtmpost"))
            visible = m_showOptionMtm;
        a->setVisible(visible);
        bool enabled = !e.disabled && !m_rightsDisabled.contains(e.name);
        if (e.kind == MenuEntry::Kind::Item && !isOwnAction(e.name) && !ui::hasForm(e.name)) {
            enabled = false;
            a->setToolTip(kNotAvailable);
        }
        a->setEnabled(enabled);
    }
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QString target = toolbarButtons()[i].menuName;
        const bool available = target == QLatin1String("exit") || ui::hasForm(target);
        m_buttons[i]->setEnabled(available && !m_buttonsDisabled.contains(i + 1));
        m_buttons[i]->setVisible(!(i == 4 && m_companyHidden.contains(QStringLiteral("Button5"))));
    }
}

bool Main::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == menuBar() && e->type() == QEvent::EnabledChange && menuBar()->isEnabled())
        refreshItemStates();
    return QMainWindow::eventFilter(watched, e);
}

bool Main::event(QEvent *e)
{
    if (e->type() == QEvent::WindowActivate && !m_session.log1 && !m_starting && !m_ended)
        QTimer::singleShot(0, this, &Main::startUp);
    return QMainWindow::event(e);
}

frmAbout *Main::about() const { return m_about; }

void Main::startUp()
{
    if (m_session.log1 || m_starting)
        return;
    m_starting = true;
    m_about = new frmAbout;
    QMdiSubWindow *aboutFrame = m_mdi->addSubWindow(m_about, Qt::FramelessWindowHint);
    aboutFrame->resize(936, 329);
    aboutFrame->move(150, 233);
    aboutFrame->show();
    m_ticks = 10;
    auto *picture = new PictureForm;
    m_picture = picture;
    QMdiSubWindow *pictureFrame = m_mdi->addSubWindow(picture, Qt::FramelessWindowHint);
    pictureFrame->move(3, 3);
    pictureFrame->show();
    openCompanyList();
    m_starting = false;
}

void Main::openCompanyList()
{
    showStartPanels(true);
    DbList list(*this);
    const int r = ui::runModal(list);
    if (r != QDialog::Accepted || !m_session.con3) {
        endProgram();
        return;
    }
    m_session.log1 = true;
    showStartPanels(false);
}

void Main::endProgram()
{
    m_ended = true;
    TradeTimer.stop();
    Timer2.stop();
    m_session.con3.reset();
    QCoreApplication::exit(0);
}

void Main::applyCompany(const CompanyDress &d)
{
    if (d.hasCompanyRow) {
        if (m_about) {
            m_about->showCompany(d.aboutName, d.aboutAddress, m_session.CompPrefix);
        }
        m_panels[1]->setText(d.yearPanel);
        m_panels[2]->setText(d.dbPanel);
        if (d.backColour)
            m_mdi->setBackground(QColor::fromRgb(*d.backColour));
        setWindowTitle(d.caption);
        m_combo->clear();
        m_combo->addItems(d.exchanges);
        m_combo->setCurrentIndex(m_combo->findText(d.defaultExchange));
        m_companyHidden.clear();
        if (d.voucherItemsHidden) {
            for (const auto &n : kVoucherItems)
                m_companyHidden.insert(n);
            m_companyHidden.insert(QStringLiteral("Button5"));
        }
    }
    m_session.exchange = m_combo->currentText();
    // the grids' and viewers' exports propose the company's folder too
    ui::setOpenCompanyExportFolder([this] { return m_session.exportFolder(); });
    m_showOptionMtm = d.showOptionMtmPosting;
    showNotice({d.noticePanel, d.noticeLabel});
    TradeTimer.start();
    refreshItemStates();
}

void Main::applyLogin(const LoginResult &result)
{
    m_panels[0]->setText(QStringLiteral("User ID : ") + result.loginUser);
    m_rightsDisabled = result.rights.disabledEntries;
    // "&Exit" stays usable whatever the rights say: it is the way out
    m_rightsDisabled.remove(QStringLiteral("exit"));
    m_buttonsDisabled = result.rights.disabledButtons;
    refreshItemStates();
}

void Main::showNotice(const BillNotice &notice)
{
    m_panels[3]->setText(notice.panel);
    m_panels[3]->setAlignment(Qt::AlignCenter);
    if (m_about)
        m_about->showNotice(notice.label);
}

void Main::openMenuItem(const QString &name)
{
    if (name == QLatin1String("exit")) {
        leave(Leaving::LogOut);
        return;
    }
    if (refusedWhileWaiting())
        return;
    if (name == QLatin1String("m_stupd")) {
        startUpdation();
        return;
    }
    const MenuEntry *entry = findMenuEntry(name);
    openWindow(name, entry && entry->modal);
}

bool Main::refusedWhileWaiting()
{
    if (!ui::WaitGate::active())
        return false;
    // No other window may reach the waiting (or working) run's connection.
    bool waits = false;
    for (ui::FormKit *kit : sessionKits())
        waits = waits || kit->isWaiting();
    if (waits || !ui::offThreadRunGoes())
        statusBar()->showMessage(QStringLiteral("A run is waiting for its day: wait for it, or stop it (Esc in its window), first."),
                                 10000);
    else if (!m_ownRun.isEmpty())
        statusBar()->showMessage(QStringLiteral("%1 is running: wait for it, or stop it (Esc), first.").arg(m_ownRun), 10000);
    else
        statusBar()->showMessage(QStringLiteral("A run is going: wait for it, or stop it (Esc in its window), first."), 10000);
    return true;
}

void Main::openWindow(const QString &name, bool modal)
{
    auto factory = ui::formFor(name);
    if (!factory || !m_session.con3)
        return;
    if (auto w = m_open.value(name)) {
        w->raise();
        w->activateWindow();
        if (QMdiSubWindow *sw = ui::frameOf(w))
            m_mdi->setActiveSubWindow(sw);
        return;
    }
    try {
        QWidget *w = factory(m_session, nullptr);
        if (!w)
            return;
        auto *dialog = qobject_cast<QDialog *>(w);
        if (modal && dialog) {
            dialog->setParent(this, dialog->windowFlags());
            ui::runModal(*dialog);
            dialog->deleteLater();
            return;
        }
        w->setAttribute(Qt::WA_DeleteOnClose);
        m_open.insert(name, w);
        // a modal window keeps the rest of the main window out of use until it closes
        if (modal)
            ui::showModalWindow(w);
        else
            ui::showWindow(w);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Main::startUpdation()
{
    if (!m_session.con3 || !m_ownRun.isEmpty())
        return;
    const QString title = QStringLiteral("Start Updation");
    // A logout asked meanwhile waits for it as for a window's run.
    m_ownRun = title;
    const ui::RunGoing going;
    const auto ended = qScopeGuard([this] { m_ownRun.clear(); });
    try {
        // What it will do and leave, read off the window's thread and asked
        // first; nothing to do needs no question.
        masters::StartUpdationPlan plan;
        {
            OwnRun run(*this, *m_runLine, title);
            plan = ui::runOffThread<masters::StartUpdationPlan>(
                m_session.db(), run, QStringLiteral("Start Updation was stopped: nothing was changed."),
                [](db::Database &db, const ui::RunSteps &steps) {
                    steps.say(QStringLiteral("reading what the company's tables lack"));
                    return masters::planStartUpdation(db);
                });
        }
        if (!plan.isEmpty() && !Messages::current().ask(plan.question(), title))
            return;
        QString done;
        {
            OwnRun run(*this, *m_runLine, title);
            done = ui::runOffThread<QString>(m_session.db(), run, QStringLiteral("Start Updation was stopped."),
                                             [](db::Database &db, const ui::RunSteps &steps) {
                                                 steps.say(QStringLiteral("bringing the company's tables up to this version"));
                                                 return masters::startUpdation(db).text();
                                             });
        }
        Messages::current().information(done, QStringLiteral("Validate"));
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

// The login panel (company, clock, notices) and the picture stand in the
// empty window while a company is chosen; once it is open they go (the panel
// stays loaded: the notice and the batch clock still reach it).
void Main::showStartPanels(bool shown)
{
    for (QWidget *panel : {static_cast<QWidget *>(m_about), static_cast<QWidget *>(m_picture.data())})
        if (panel && panel->parentWidget())
            panel->parentWidget()->setVisible(shown && (panel != m_picture.data() || m_picture->hasPicture()));
}

// The kits of the session's windows: those of the work area and those on
// their own.
QList<ui::FormKit *> Main::sessionKits() const
{
    QList<QWidget *> windows;
    for (QMdiSubWindow *frame : m_mdi->subWindowList())
        windows << frame;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            windows << w;
    QList<ui::FormKit *> kits;
    for (QWidget *w : windows)
        kits += w->findChildren<ui::FormKit *>();
    return kits;
}

// The windows whose typed changes closing them would lose, and those whose run
// is still going: their titles.
QStringList Main::windowsHolding(bool running) const
{
    QStringList titles;
    for (const ui::FormKit *kit : sessionKits())
        if (running ? kit->isRunning() : kit->holdsUnsavedWork()) {
            const QString title = kit->form()->windowTitle();
            if (!titles.contains(title))
                titles << title;
        }
    return titles;
}

QStringList Main::runningWindows() const
{
    QStringList running = windowsHolding(true);
    if (!m_ownRun.isEmpty())
        running.prepend(m_ownRun);
    return running;
}

// Exit, LOG OUT and closing the window: with a run going, the exit waits for
// it (if the operator says so); with typed changes, it asks before they are lost.
bool Main::leave(Leaving how)
{
    // Already leaving once the run ends, or asked already: one question at a time.
    if (m_waitForRuns.isActive() || m_asking)
        return false;
    const QScopedValueRollback asking(m_asking, true);
    // A modal window waits for its answer (the menus are out of use; the
    // window's own close button still reaches here).
    if (ui::WorkAreaBlock::any()) {
        Messages::current().information(QStringLiteral("A window is waiting for its answer: close it first."), QStringLiteral("Exit"));
        return false;
    }
    const QString done = how == Leaving::LogOut ? QStringLiteral("you are logged out") : QStringLiteral("the program ends");
    // A run waiting for its day: asked without stopping the wait; Yes stops
    // it (nothing of it is posted) and the exit follows once it has ended.
    for (ui::FormKit *kit : sessionKits())
        if (kit->isWaiting()) {
            kit->askToStopWait(QStringLiteral("A run of %1 is waiting: %2.\nStop it and %3? Yes: nothing of it is posted and %4. "
                                              "No: it goes on waiting.")
                                   .arg(kit->form()->windowTitle(), kit->waitingFor(),
                                        how == Leaving::LogOut ? QStringLiteral("log out") : QStringLiteral("end the program"), done),
                               [this, how] {
                                   m_leaving = how;
                                   m_waitForRuns.start();
                               },
                               // the wait ended unanswered: the exit is asked about as while a run goes
                               [self = QPointer<Main>(this), how] {
                                   if (!self)
                                       return;
                                   if (!self->runningWindows().isEmpty()) {
                                       self->askToLeaveAfterRuns(self->stillRunningQuestion(how), how);
                                       return;
                                   }
                                   self->m_leaving = how;
                                   self->m_waitForRuns.start();
                               });
            return false;
        }
    if (!runningWindows().isEmpty()) {
        askToLeaveAfterRuns(stillRunningQuestion(how), how);
        return false;
    }
    // no run goes: a question about waiting for one is moot
    if (const Messages::Withdraw withdraw = std::exchange(m_withdrawLeave, {}))
        withdraw();
    const QStringList typed = windowsHolding(false);
    if (!typed.isEmpty()
        && !Messages::current().ask(QStringLiteral("%1: the changes are not saved.\nDiscard the changes?\nYes: they are lost and %2. "
                                                   "No: the windows stay as they are.")
                                        .arg(typed.join(QStringLiteral(", ")), done),
                                    QStringLiteral("Exit")))
        return false;
    leaveNow(how);
    return true;
}

QString Main::stillRunningQuestion(Leaving how) const
{
    return QStringLiteral("%1 is still running.\nYes: %2 once it has finished. No: you stay logged in.")
        .arg(runningWindows().join(QStringLiteral(", ")),
             how == Leaving::LogOut ? QStringLiteral("you are logged out") : QStringLiteral("the program ends"));
}

// The question of an exit while a run is going stops nothing: a modal box
// would hold the run (its transaction, its day) under a question it did not
// ask, and one opened in a wait's last moment took no input at all. Yes
// leaves once the runs have ended; unanswered when they end, it goes with
// them (it stayed up, about a run that had ended, until a later way out)
// and the exit it asked about is taken, as it is when no run goes: a run's
// last moments (its result told) left it on the screen a tenth of a second,
// and the LOG OUT pressed then did nothing. One question at a time.
void Main::askToLeaveAfterRuns(const QString &question, Leaving how)
{
    if (m_withdrawLeave)
        return; // asked already
    const QPointer<Main> self(this);
    // Set before the answer: a recorder answers at once.
    m_withdrawLeave = [] {};
    const Messages::Withdraw withdraw = Messages::current().askMeanwhile(question, QStringLiteral("Exit"), [self, how](bool yes) {
        if (!self)
            return;
        self->m_withdrawLeave = {};
        if (!yes)
            return;
        self->m_leaving = how;
        self->m_waitForRuns.start();
    });
    if (!m_withdrawLeave)
        return; // answered at once
    m_withdrawLeave = withdraw;
    ui::FormKit::onceNoRunGoes(this, [self, how] {
        const Messages::Withdraw moot = std::exchange(self->m_withdrawLeave, {});
        if (!moot)
            return; // answered meanwhile
        moot();
        // (from the run's own end: left once it is over, what was typed meanwhile asked about)
        self->m_leaving = how;
        self->m_waitForRuns.start();
    });
}

void Main::leaveNow(Leaving how)
{
    // Asked once for them all: the windows close without asking again.
    for (ui::FormKit *kit : sessionKits())
        kit->markClean();
    if (how == Leaving::LogOut) {
        closeCompany();
        return;
    }
    if (m_session.con3)
        logoutSteps();
    if (!m_ended)
        endProgram();
}

void Main::logoutSteps()
{
    TradeTimer.stop();
    if (m_session.con3) {
        // The logout's row waits, as any write does, for the company file or
        // a row another session holds, at most as long as a run: the status
        // line says for whom meanwhile.
        const QPointer<QStatusBar> status(statusBar());
        const ScopedDayWaitWatch told([status](const QString &waiting) {
            if (!status)
                return;
            status->showMessage(waiting.isEmpty() ? QString() : waiting + QStringLiteral(" (logging out)"));
            status->repaint();
        });
        try {
            writeLogout(m_session.db(), m_session.LoginUser, m_machine);
        } catch (const Refusal &r) {
            // (what held it, without the run's advice to run again)
            Messages::current().information(QStringLiteral("You are logged out, but the logout is not in the company's log: %1.")
                                                .arg(r.text().section(QStringLiteral(": nothing was"), 0, 0)),
                                            QStringLiteral("Exit"));
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
    for (auto &w : m_open)
        if (w)
            w->close();
    m_open.clear();
    // Every window of the session goes, those opened from other windows too;
    // its frame at once (the window itself is deleted later, once the event
    // loop it was closed from runs again, which the company list's does not).
    for (QMdiSubWindow *frame : m_mdi->subWindowList())
        if (frame->widget() != m_about.data() && frame->widget() != m_picture.data())
            frame->close();
    // Nothing of the user or the company stays on show.
    for (int i = 0; i < m_panels.size(); ++i)
        m_panels[i]->setText(kPanelTexts[i]);
    m_session.con3.reset();
}

void Main::closeCompany()
{
    logoutSteps();
    openCompanyList();
}

void Main::closeEvent(QCloseEvent *e)
{
    // Closing the window logs out and ends the program: a company chosen from a
    // list shown while the window closes would leave a session without a window.
    if (!m_ended && !leave(Leaving::EndProgram)) {
        e->ignore();
        return;
    }
    e->accept();
}

void Main::scrollBanner()
{
    if (Settings::flag(QStringLiteral("SteadyBanner"), m_session.CompPrefix))
        m_banner->setText(Settings::value(QStringLiteral("SteadyBannerText"), m_session.CompPrefix));
    else
        m_banner->setText(bannerTick(m_banner->text()));
    m_banner->parentWidget()->setVisible(!m_banner->text().trimmed().isEmpty());
}

void Main::showClockAndRunBatch()
{
    if (!m_about)
        return;
    // The company's clock: the batch hands over at the server's time of day.
    // While a run waits, the connection is the run's (its transaction open):
    // the clock goes on from its last reading, and a batch that falls due
    // starts once the wait is over.
    const bool waiting = ui::WaitGate::active();
    const QTime now = db::Clock::panelTime(m_session.con3 && !waiting ? &m_session.db() : nullptr);
    if (!now.isValid())
        return; // no server time yet: show nothing and never start the batch
    const QString h = now.toString(QStringLiteral("HH")), m = now.toString(QStringLiteral("mm")),
                  s = now.toString(QStringLiteral("ss"));
    m_about->showTime(h, m, s);
    if (batchTimeDue(m_about->batchTime(), h, m, s))
        m_batchDue = true;
    if (!m_batchDue || waiting)
        return;
    m_batchDue = false;
    Timer2.stop();
    if (scheduledBatch) {
        try {
            scheduledBatch();
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
}

void Main::checkBillDeletions()
{
    if (--m_ticks > 0)
        return;
    m_ticks = 10;
    if (!m_session.con3)
        return;
    // Nothing reaches a waiting run's open transaction: asked again next tick.
    if (ui::WaitGate::active()) {
        m_ticks = 1;
        return;
    }
    try {
        showNotice(billDeletionNotice(m_session.db()));
        m_noticeFailed = false;
    } catch (const std::exception &e) {
        // said once; the timer keeps ticking and tries again
        if (!m_noticeFailed)
            ShowError(e);
        m_noticeFailed = true;
    }
}

} // namespace kovra::app
