/*
 * Imports one day's commodity exchange trades in two steps: a plan is made from the file, the user
 * confirms it, and that same plan is applied to the books. The exchange, date and file type
 * together decide the proposed file name, which SetImpPath() writes into the box.
 * fillExchangeDefaults() sets the file type first and then refreshes what depends on it. Both
 * database steps run off the window's thread on copies of the request and the plan, so they do not
 * read the window.
 */
#include "tradeimport/forms/tradeimp.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/Refusal.h"
#include "tradeimport/ImportRun.h"
#include "tradeimport/ImportTypes.h"
#include "tradeimport/forms/Active_Passive_Imp.h"
#include "tradeimport/forms/Dup_Check.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "ui/WorkArea.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::tradeimport {

using ui::Button;
using ui::Field;

namespace {

// Makes a row of radio buttons whose ids count up from 0 in list order. Callers cast or compare
// these ids, so the order of the items is part of their meaning.
QWidget *options(QButtonGroup *group, const QList<std::pair<QString, QString>> &items)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    int id = 0;
    for (const auto &[name, caption] : items) {
        auto *b = new QRadioButton(caption, w);
        b->setObjectName(name);
        group->addButton(b, id++);
        l->addWidget(b);
    }
    l->addStretch(1);
    return w;
}

} // namespace

// Builds the fields, connects the signals and then sets the starting values. Values set by code
// raise neither activated nor idClicked, so the closing call of fillExchangeDefaults() does what
// those handlers would have done.
tradeimp::tradeimp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Daily Trade Import"))
{
    setObjectName(QStringLiteral("tradeimp"));
    const db::Column &code = schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"));

    m_kit.section(QString(), 2);
    m_kit.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges).upper());
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")));

    m_kit.section(QStringLiteral("File Type"), 1, QStringLiteral("Frame2"));
    m_types = new QButtonGroup(this);
    // The order must match the values of CommodityFileType, because fileType() casts the button id
    // to that enum.
    m_kit.widget(options(m_types, {{QStringLiteral("Option3"), QStringLiteral("Csv File")},
                                   {QStringLiteral("Option4"), QStringLiteral("Text File")},
                                   {QStringLiteral("Option5"), QStringLiteral("Text File(NEAT)")}}));
    m_kit.section(QStringLiteral("Import Basis"), 1, QStringLiteral("Frame1"));
    m_basis = new QButtonGroup(this);
    // Id 0 is the actual code and id 1 the short one; request() and fillExchangeDefaults() rely on
    // these numbers.
    m_kit.widget(options(m_basis, {{QStringLiteral("Option1"), QStringLiteral("Actual")}, {QStringLiteral("Option2"), QStringLiteral("Short")}}));

    m_kit.section(QString(), 2);
    m_kit.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Using Sql Loader")));
    m_kit.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Calculate Brokerage")));
    m_kit.field(Field::text(QStringLiteral("Text2"), QStringLiteral("File To Import")).spanning(2));
    auto *browseButton = new QPushButton(QStringLiteral("File..."));
    browseButton->setObjectName(QStringLiteral("Command1"));
    browseButton->setAutoDefault(false);
    browseButton->setToolTip(QStringLiteral("Click to Browse the file"));
    m_kit.widget(browseButton, 1);
    // The user ids are read once, when the window is built.
    m_kit.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("User ID"), commodityUserIds(session.db())));
    m_kit.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Pro Code")).column(code).upper());
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Exchange Code")).column(code).upper());
    m_kit.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Imported Records")).readonly());
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Rejected Records")).readonly());
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("Label8"));
    m_kit.widget(m_status);

    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Proceed(F9)"), QKeySequence(Qt::Key_F9), [this] { importTrades(); }});
    m_kit.button(Button::exit(QStringLiteral("Command3")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();

    addWindowItems();
    connect(browseButton, &QPushButton::clicked, this, [this] { m_kit.guarded([this] { browse(); }); });
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this,
            [this] { m_kit.guarded([this] { fillExchangeDefaults(); }); });
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) {
        // Choosing the NEAT text type by hand keeps the file name that is in the box; the other
        // two types propose a new one.
        if (id != int(CommodityFileType::NeatText))
            SetImpPath();
        if (id == int(CommodityFileType::Csv))
            enableBulkLoad();
    });
    // The file name depends on the date, so it is proposed again when the date box is left.
    m_kit.onLeave(QStringLiteral("Text1"), [this] { SetImpPath(); });

    m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    m_types->button(int(CommodityFileType::NeatText))->setChecked(true);
    m_basis->button(0)->setChecked(true);
    m_kit.setChecked(QStringLiteral("Check1"), true);
    // No user id chosen: every terminal's trades.
    if (auto *c = m_kit.as<QComboBox>(QStringLiteral("Combo2"))) {
        // Index -1 alone may leave typed text in an editable combo, and request() takes the text
        // as its filter, so the text is cleared as well.
        c->setCurrentIndex(-1);
        if (c->isEditable())
            c->setEditText(QString());
    }
    if (auto *c = m_kit.as<QComboBox>(QStringLiteral("Combo1")))
        c->setEditText(session.exchange);
    // The pro code is filled here and not in fillExchangeDefaults(), so a later change of exchange
    // leaves it as it stands.
    if (const auto d = commodityDefaults(m_session.db(), m_kit.text(QStringLiteral("Combo1")))) {
        m_kit.setText(QStringLiteral("Text4"), d->proCode);
        m_kit.setText(QStringLiteral("Text5"), d->exchangeCode);
    }
    fillExchangeDefaults();
}

CommodityFileType tradeimp::fileType() const { return CommodityFileType(m_types->checkedId()); }

// Goes through click() so that the idClicked handler runs as it does for the user. The type must
// have a button, as the result of button() is used without a test.
void tradeimp::chooseFileType(CommodityFileType type) { m_types->button(int(type))->click(); }

// An exchange without defaults keeps the present codes and choices; the file name and the bulk
// load box are refreshed in either case.
void tradeimp::fillExchangeDefaults()
{
    if (const auto d = commodityDefaults(m_session.db(), m_kit.text(QStringLiteral("Combo1")))) {
        m_kit.setText(QStringLiteral("Text5"), d->exchangeCode);
        // Set before SetImpPath() and enableBulkLoad() are called, because both read the checked
        // type. If the defaults name Csv for MCX, the bulk load box is enabled in the same call.
        if (d->fileType)
            m_types->button(int(*d->fileType))->setChecked(true);
        // The first test asks whether the exchange has a basis at all, the second which one. A
        // stored false selects button 0, the actual code, while a missing value changes nothing.
        if (d->shortBasis)
            m_basis->button(*d->shortBasis ? 1 : 0)->setChecked(true);
    }
    SetImpPath();
    enableBulkLoad();
}

// The loader can be chosen for one combination: exchange MCX with a Csv file. MCX with a text
// file, or another exchange with a Csv file, disables the box.
void tradeimp::enableBulkLoad()
{
    m_kit.setEnabled(QStringLiteral("Check2"),
                     m_kit.text(QStringLiteral("Combo1")) == QLatin1String("MCX") && fileType() == CommodityFileType::Csv);
}

void tradeimp::addWindowItems()
{
    QMenu *menu = m_kit.optionsMenu();
    // The handler copies the function, since it is called long after addWindowItems() has
    // returned.
    auto item = [&](const QString &name, const QString &caption, std::function<void()> open) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, open] { m_kit.guarded(open); });
    };
    // The windows of other folders, found by their names.
    auto registered = [&](const QString &name, const QString &caption, const QString &form) {
        item(name, caption, [this, form] {
            // Asked at the click and not when the menu is built, so the entry is always enabled
            // and a form that is not registered is answered with a Refusal.
            if (!ui::hasForm(form))
                throw Refusal(notAvailableText());
            QWidget *w = ui::formFor(form)(m_session, this);
            if (auto *d = qobject_cast<QDialog *>(w)) {
                // runModal() returns when the dialog is finished, so it can be deleted at once.
                // Widgets that are not dialogs take the other path and are not deleted here.
                ui::runModal(*d);
                delete d;
                return;
            }
            ui::showModalWindow(w);
        });
    };
    registered(QStringLiteral("m_userid"), QStringLiteral("UserID Maintenance"), QStringLiteral("dpm"));
    item(QStringLiteral("m_dup_check"), QStringLiteral("Duplicate Checking"), [this] {
        // Starts with the exchange now chosen. The dialog can live on the stack because runModal()
        // returns before it goes out of scope.
        Dup_Check d(m_session, m_kit.text(QStringLiteral("Combo1")), this);
        ui::runModal(d);
    });
    item(QStringLiteral("acpimp"), QStringLiteral("Active Passive File Imp"), [this] {
        // Created with new because showWindow() does not hold this function until the window
        // closes; a local object would be gone at the end of the block. As a child of this dialog
        // it is destroyed with it at the latest.
        auto *d = new Active_Passive_Imp(m_session, this);
        ui::showWindow(d);
    });
    // The day's opening positions and the checks after the import.
    menu->addSeparator();
    registered(QStringLiteral("m_opnpos"), QStringLiteral("Generate Open Position"), QStringLiteral("PS03_OpnPos"));
    registered(QStringLiteral("m_dlytask"), QStringLiteral("Daily Task Check List"), QStringLiteral("dlytask"));
    registered(QStringLiteral("m_nullclient"), QStringLiteral("Null Client Code Trades Report"), QStringLiteral("nullclient"));
    registered(QStringLiteral("m_withoutbrok"), QStringLiteral("Trades Without Brokerage"), QStringLiteral("WithoutBrok"));
}

// Proposes the file name from the exchange, type and date. With an invalid date, or when no name
// can be formed, the box keeps its text. An exchange without defaults is tried with an empty
// folder and member id.
void tradeimp::SetImpPath()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    const auto d = commodityDefaults(m_session.db(), exchange);
    if (!date.isValid())
        return;
    if (const auto name = commodityTradeFileName(exchange, fileType(), date, d ? d->folder : QString(), d ? d->memberId : QString()))
        m_kit.setText(QStringLiteral("Text2"), *name);
}

void tradeimp::browse()
{
    // The exchange's folder from its defaults goes to the picker; without defaults an empty one is
    // passed.
    const auto d = commodityDefaults(m_session.db(), m_kit.text(QStringLiteral("Combo1")));
    const QString name = ui::pickFileToOpen(this, QStringLiteral("Trade File"), d ? d->folder : QString());
    m_kit.setText(QStringLiteral("Text2"), name);
}

// Gathers the boxes into a value that can be handed to another thread.
CommodityImportRequest tradeimp::request() const
{
    CommodityImportRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.tradeDate = m_kit.date(QStringLiteral("Text1"));
    r.fileType = fileType();
    r.fileName = m_kit.text(QStringLiteral("Text2"));
    r.shortBasis = m_basis->checkedId() == 1;
    // With no user id chosen the text is empty, which stands for no filter.
    r.userIdFilter = m_kit.as<QComboBox>(QStringLiteral("Combo2"))->currentText();
    r.proCode = m_kit.text(QStringLiteral("Text4"));
    r.exchangeCode = m_kit.text(QStringLiteral("Text5"));
    r.calculateBrokerage = m_kit.checked(QStringLiteral("Check1"));
    r.bulkLoad = m_kit.checked(QStringLiteral("Check2"));
    // Loaded for each request, so settings changed while the window is open count for the next
    // import.
    const CompanySettings settings = CompanySettings::load(m_session.CompPrefix);
    r.extraProTmId = settings.ExtraProTmId;
    r.extraProClientId = settings.ExtraProClientId;
    r.loginUser = m_session.LoginUser;
    return r;
}

// Does nothing without a trade date. Otherwise it plans, asks and applies; an exception or a
// Cancel before the last step means that applyCommodityImport() is not called.
void tradeimp::importTrades()
{
    if (m_kit.text(QStringLiteral("Text1")).isEmpty())
        return;
    m_kit.guarded([this] {
        m_status->setText(QStringLiteral("Importing From File"));
        const CommodityPlan plan = m_kit.runOffThread<CommodityPlan>(
            m_session.db(), QStringLiteral("The trade import was stopped: nothing of the file was imported."),
            [request = request()](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reading ") + request.fileName);
                return planCommodityImport(db, request);
            });
        // The duplicates are shown as rejected before the question, so the user can see them when
        // deciding.
        m_kit.setText(QStringLiteral("Text6"), QString::number(plan.duplicates));
        if (!Messages::current().ask(commodityImportQuestion(plan), QStringLiteral("Confirm"), Messages::Answers::OkCancel)) {
            m_status->clear();
            return;
        }
        m_status->setText(QStringLiteral("Transferring to Main"));
        // The worker gets a copy of the plan the user has just confirmed, so what is applied is
        // what the question described.
        const CommodityResult r = m_kit.runOffThread<CommodityResult>(
            m_session.db(), QStringLiteral("The trade import was stopped: nothing of the file was imported."),
            [plan](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("transferring the trades to the books"));
                return applyCommodityImport(db, plan);
            });
        m_kit.setText(QStringLiteral("Text3"), QString::number(r.clientRows));
        m_status->clear();
        // The closing message is kept in m_done as well as shown.
        m_done = commodityImportDone(plan, r);
        Messages::current().information(m_done, QStringLiteral("Information"));
    });
    // The body can be left early by an exception, before its own clear(); this removes the step
    // text in that case too.
    m_status->clear();
}

} // namespace kovra::tradeimport
