/*
 * Maintains the TAXMASTER rates on one form, where the exchange, tax type, code and code type make
 * up the key and RatePeriodBox adds the period. The choice of tax type shows or hides boxes, and
 * the choice of code type sets how the code is labelled, checked and stored. key() reads the boxes
 * at the moment of each call, so listing periods, loading, saving and deleting work on what is
 * shown. load() and saveRates() mirror each other box by box, and a new value has to be added to
 * both, and to the clearing code.
 */
#include "charges/forms/TaxMaster.h"

#include "charges/BillTypes.h"
#include "charges/forms/Pickers.h"
#include "charges/forms/RatePeriodBox.h"
#include "charges/forms/StaxMst.h"
#include "charges/forms/Tax_Detail.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Decimal.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "schema/Schema.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::charges {

namespace taxmaster_detail {

// These texts are shown in Combo2 and also go into the key as they are. chargeTypeChosen() and
// codeType() compare against the same spellings, so a changed entry has to be changed there too.
const QStringList kChargeTypes{QStringLiteral("TRXNTAX"), QStringLiteral("STAMP"), QStringLiteral("ADDMARGIN"),
                               QStringLiteral("TAX1"),    QStringLiteral("TAX2"),  QStringLiteral("TAX3"),
                               QStringLiteral("TAX4"),    QStringLiteral("TOTMINBROK")};
// The boxes a code type change and a refresh empty.
const QStringList kValueBoxes{QStringLiteral("Text4"), QStringLiteral("Text6"), QStringLiteral("Text7"), QStringLiteral("Text8"),
                              QStringLiteral("Text9"), QStringLiteral("Text10"), QStringLiteral("Text11")};

ui::Field taxRate(const char *box, const char *caption, const char *column)
{
    return ui::Field::number(QString::fromLatin1(box), QString::fromLatin1(caption))
        .column(schema::column(QStringLiteral("TAXMASTER"), QString::fromLatin1(column)));
}

// Radio buttons under one parent exclude each other, so a separate row widget for each set keeps
// the choice of code type independent of the choice of option basis. The buttons are appended to
// made in the order given, and the caller relies on those positions.
QWidget *taxRadioRow(const QList<QPair<const char *, const char *>> &buttons, QList<QRadioButton *> &made)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto &b : buttons) {
        auto *r = new QRadioButton(QString::fromLatin1(b.second), row);
        r->setObjectName(QString::fromLatin1(b.first));
        layout->addWidget(r);
        made << r;
    }
    layout->addStretch();
    return row;
}

// A maximum is an amount of money: shown with its paise.
QString moneyText(const QString &stored)
{
    // An amount of 12.5 is shown as 12.50; text that does not parse as a number is returned
    // unchanged.
    const std::optional<Decimal> d = Decimal::parse(stored);
    return d ? d->toFixed(2) : stored;
}

} // namespace taxmaster_detail

using namespace taxmaster_detail;

TaxMaster::TaxMaster(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Tax Master"))
{
    setObjectName(QStringLiteral("TaxMaster"));
    using ui::Field;
    auto &k = m_kit;

    QList<QRadioButton *> kinds;
    k.section(QString(), 4, QStringLiteral("fraKey"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    // The position in this list is the kind number that codeType() takes, whatever the object
    // names say: Option2 is 0 and Option1, the common code, is 3.
    k.widget(taxRadioRow({{"Option2", "Client"}, {"Option3", "State"}, {"Option4", "Branch"}, {"Option1", "Common"}}, kinds), 2);
    for (int i = 0; i < 4; ++i)
        m_kinds[i] = kinds[i];
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Tax Type"), kChargeTypes).onNewRow());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Code"))
                .column(schema::column(QStringLiteral("TAXMASTER"), QStringLiteral("CLIENTCD")))
                .upper());
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("F3"), [this] { pickCode(); }, Qt::Key_F3));
    // Both callbacks go through key(), so the periods listed and the rates loaded belong to the
    // exchange, tax type and code in the boxes at that time.
    m_periods = new RatePeriodBox(k, {QStringLiteral("Combo3"), QStringLiteral("Command1"), QStringLiteral("Text2"), QStringLiteral("Text3")},
                                  [this] { return taxMasterPeriods(m_session.db(), key()); },
                                  [this](const Period &p) { load(p); });
    m_periods->declare(QStringLiteral("Date Range"), QStringLiteral("N"));

    QList<QRadioButton *> bases;
    k.section(QStringLiteral("FOR  OPTION Only"), 1, QStringLiteral("Frame2"));
    k.widget(taxRadioRow({{"Option5", "Premium"}, {"Option6", "Strikeprice"}, {"Option7", "Strikeprice + Premium"}}, bases), 1);
    m_premium = bases[0];
    m_strike = bases[1];
    m_strikePremium = bases[2];

    k.section(QString(), 6, QStringLiteral("Frame3"));
    k.field(taxRate("Text7", "Future %", "FUTPER"));
    k.field(taxRate("Text8", "Option %", "OPTPER"));
    k.field(taxRate("Text9", "Fut Interest %", "FUTINT"));

    k.section(QString(), 6, QStringLiteral("fraRates"));
    k.field(taxRate("Text4", "Tax %", "TAXPER"));
    k.field(taxRate("Text6", "Maximum", "MAX_TAX"));
    // Holds the code type as text. The user cannot type here; codeType() fills it and key() reads
    // it.
    k.field(Field::text(QStringLiteral("Text5"), QString(), 10).readonly());
    k.field(taxRate("Text10", "Fut Passive Tax %", "PASSIVE_TAX").onNewRow());
    k.field(taxRate("Text11", "Opt. Passive Tax %", "OPTPASSIVE_TAX"));

    k.section(QStringLiteral("Separate"), 3, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("StampDuty")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Trnx Tax")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Tax1")));
    k.section(QString(), 1, QStringLiteral("fraFixed"));
    // One check box with two captions: chargeTypeChosen() renames it to TradeWise for TAX1, TAX2
    // and TAX3. Either way it is loaded and saved as fixAmt.
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Consider as Fix Amt")));

    k.button(ui::Button::save(QStringLiteral("Command2"), [this] { saveRates(); }));
    k.button({QStringLiteral("Command5"), QStringLiteral("Delete"), {}, [this] { deleteRates(); }, false});
    k.button(ui::Button::refresh(QStringLiteral("Command6"), [this] { clearEntry(); }));
    k.button(ui::Button::exit(QStringLiteral("Command3")));
    k.build();
    m_periods->attach();

    // Without a menu bar the two entries are left out. The inner lambdas copy the form name, since
    // they run long after this block has ended.
    if (QMenuBar *bar = k.menuBar()) {
        auto add = [&](const char *name, const char *caption, const QString &form) {
            QAction *a = bar->addAction(QString::fromLatin1(caption));
            a->setObjectName(QString::fromLatin1(name));
            connect(a, &QAction::triggered, this, [this, form] { m_kit.guarded([this, form] { openBeside(form); }); });
        };
        add("mnuServiceTax", "Service Tax Master", QStringLiteral("StaxMst"));
        add("mnuGstMaster", "GST Master", QStringLiteral("Tax_Detail"));
    }
    // codeType() finds the label under the name Label3 and uses it without a null check, so the
    // renaming has to come before the first click on a code type.
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblText1")))
        label->setObjectName(QStringLiteral("Label3"));

    connect(k.as<QComboBox>(QStringLiteral("Combo2")), &QComboBox::currentTextChanged, this, [this] { chargeTypeChosen(); });
    // The clicked signal comes from the user and not from setChecked(), so codeType() can check a
    // button itself without being called again. The index is captured by value, as the loop
    // variable is gone by then.
    for (int i = 0; i < 4; ++i)
        connect(m_kinds[i], &QRadioButton::clicked, this, [this, i] { m_kit.guarded([this, i] { codeType(i); }); });
    k.onLeave(QStringLiteral("Text1"), [this] { lookUpCode(); });

    // The focus walk: the boxes an operator fills most, then the rest.
    const QStringList order{"Combo2", "Text1", "Combo3", "Text4", "Command2", "Command3", "Combo1", "Option2", "Option3",
                            "Option4", "Option1", "Text2", "Option5", "Option6", "Option7", "Text7", "Text8", "Text9",
                            "Text6", "Text10", "Text11", "Check1", "Check2", "Check3", "Check4", "Command5", "Command6"};
    m_kit.tabOrder(order);

    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        m_kit.setText(QStringLiteral("Combo2"), QStringLiteral("TRXNTAX"));
        // Called outright because currentTextChanged stays silent if the box already shows
        // TRXNTAX, the first entry of its list.
        chargeTypeChosen();
        m_kinds[0]->setChecked(true);
        // Checking the Client button by code does not run codeType(), so the matching code type is
        // written here.
        m_kit.setText(QStringLiteral("Text5"), QStringLiteral("CLIENT"));
        m_premium->setChecked(true);
    });
    k.markClean();
    resize(860, 560);
}

// The common rates have no code type of their own: they are kept as type CLIENT with kCommonCode
// as the code. An empty Text5 also counts as CLIENT.
TaxMasterKey TaxMaster::key() const
{
    TaxMasterKey key;
    key.exchange = m_kit.text(QStringLiteral("Combo1"));
    key.taxType = m_kit.text(QStringLiteral("Combo2"));
    key.code = m_kit.text(QStringLiteral("Text1"));
    key.codeType = m_kit.text(QStringLiteral("Text5"));
    if (key.codeType.isEmpty())
        key.codeType = QStringLiteral("CLIENT");
    return key;
}

// Shows what the tax type uses. TAX4 gets the Separate frame and the fixed amount check; TAX2 and
// TAX3 get the TradeWise check and the two boxes Text9 and Text10; TAX1 gets TradeWise alone;
// TRXNTAX gets the two boxes alone; STAMP gets none of these. Hiding a box does not empty it, and
// saveRates() reads hidden boxes as well.
void TaxMaster::chargeTypeChosen()
{
    const QString type = m_kit.text(QStringLiteral("Combo2"));
    const bool tax4 = type == QLatin1String("TAX4");
    const bool tradeWise = type == QLatin1String("TAX1") || type == QLatin1String("TAX2") || type == QLatin1String("TAX3");
    const bool interest = type == QLatin1String("TRXNTAX") || type == QLatin1String("TAX2") || type == QLatin1String("TAX3");
    if (QWidget *frame = findChild<QWidget *>(QStringLiteral("Frame1")))
        frame->setVisible(tax4);
    auto *fixed = m_kit.as<QCheckBox>(QStringLiteral("Check4"));
    fixed->setText(tax4 ? QStringLiteral("Consider as Fix Amt") : QStringLiteral("TradeWise"));
    fixed->setVisible(tax4 || tradeWise);
    if (QWidget *frame = findChild<QWidget *>(QStringLiteral("fraFixed")))
        frame->setVisible(tax4 || tradeWise);
    // Each box is hidden together with its label, which is a widget of its own named after the
    // box.
    for (const char *name : {"Text9", "lblText9", "Text10", "lblText10"})
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(interest);
}

// Empties the rate boxes only; the code, the check boxes and the option basis are left to the
// caller.
void TaxMaster::emptyValues()
{
    for (const QString &box : kValueBoxes)
        m_kit.setText(box, QString());
}

void TaxMaster::codeType(int kind)
{
    auto *label = findChild<QLabel *>(QStringLiteral("Label3"));
    const QString type = m_kit.text(QStringLiteral("Combo2"));
    // The click has already moved the radio button, so the form is first put back to Client and
    // only then is the refusal thrown. Clicking Branch under TAX1, for instance, ends on Client
    // with empty boxes and the message. The inner call cannot recurse further, because kind 0
    // never meets this condition.
    if ((kind == 1 || kind == 2) && type != QLatin1String("STAMP") && type != QLatin1String("TAX3")) {
        codeType(0);
        throw Refusal(QStringLiteral("Branch & State are in use only for Stampduty/TAX3"));
    }
    m_kinds[kind]->setChecked(true);
    // The common code is fixed, so its box is filled and locked. As nobody types a code here, the
    // periods are listed at once. This path returns before emptyValues(), so rates already in the
    // boxes stay.
    if (kind == 3) {
        m_kit.setText(QStringLiteral("Text1"), kCommonCode);
        m_kit.setEnabled(QStringLiteral("Text1"), false);
        m_kit.setText(QStringLiteral("Text5"), QStringLiteral("CLIENT"));
        label->setText(QStringLiteral("Client"));
        m_periods->list();
        return;
    }
    emptyValues();
    if (kind == 0) {
        m_kit.setText(QStringLiteral("Text1"), QString());
        m_kit.setEnabled(QStringLiteral("Text1"), true);
    }
    // Both arrays have three entries; kind 3 has returned above, so the index stays within them.
    static const char *const labels[] = {"Client Code", "STATE Code", "BRANCH"};
    static const char *const types[] = {"CLIENT", "STATE", "BRANCH"};
    label->setText(QString::fromLatin1(labels[kind]));
    m_kit.setText(QStringLiteral("Text5"), QString::fromLatin1(types[kind]));
}

// An empty code passes, so the user can leave the box without filling it. With Common chosen none
// of the three checks applies. The refusals name Text1 as the field at fault.
void TaxMaster::lookUpCode()
{
    const QString code = m_kit.text(QStringLiteral("Text1"));
    if (code.isEmpty())
        return;
    db::Database &db = m_session.db();
    if (m_kinds[0]->isChecked() && !ClientExists(db, code))
        throw Refusal(QStringLiteral("Invalid Client Code"), QStringLiteral("Text1"));
    if (m_kinds[2]->isChecked() && !BranchExists(db, code))
        throw Refusal(QStringLiteral("Invalid Branch Code"), QStringLiteral("Text1"));
    if (m_kinds[1]->isChecked() && !StateExists(db, code))
        throw Refusal(QStringLiteral("Invalid State Code"), QStringLiteral("Text1"));
}

// Each code type has its own help list, and Common has none and returns at once. A picker left
// without a choice gives an empty code and keeps the one in the box. The focus ends in Text1, so
// lookUpCode() checks the code when the user moves on.
void TaxMaster::pickCode()
{
    QString code;
    if (m_kinds[0]->isChecked())
        code = pickFrom(m_session, this, QStringLiteral("clienthelp"), "v_client");
    else if (m_kinds[1]->isChecked())
        code = pickFrom(m_session, this, QStringLiteral("Statehlp"), "v_client");
    else if (m_kinds[2]->isChecked())
        code = pickFrom(m_session, this, QStringLiteral("BRHELP"), "v_brcode");
    else
        return;
    if (!code.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), code);
    m_kit.focus(QStringLiteral("Text1"));
}

// A period without a stored row clears the rates and check boxes, so those of the period shown
// before cannot be saved under this one. For a stored row the flag S selects Strikeprice, SP
// selects the sum, and anything else, an empty flag included, selects Premium.
void TaxMaster::load(const Period &p)
{
    const std::optional<TaxMasterValues> v = loadTaxMaster(m_session.db(), key(), p);
    if (!v) {
        emptyValues();
        for (const char *c : {"Check1", "Check2", "Check3", "Check4"})
            m_kit.setChecked(QString::fromLatin1(c), false);
        return;
    }
    m_kit.setText(QStringLiteral("Text4"), v->taxPer);
    m_kit.setText(QStringLiteral("Text6"), moneyText(v->maxTax));
    m_kit.setText(QStringLiteral("Text7"), v->futPer);
    m_kit.setText(QStringLiteral("Text8"), v->optPer);
    m_kit.setText(QStringLiteral("Text9"), v->futInt);
    m_kit.setText(QStringLiteral("Text10"), v->passiveTax);
    m_kit.setText(QStringLiteral("Text11"), v->optPassiveTax);
    m_kit.setChecked(QStringLiteral("Check1"), v->sepStamp);
    m_kit.setChecked(QStringLiteral("Check2"), v->sepTrnx);
    m_kit.setChecked(QStringLiteral("Check3"), v->sepTax1);
    m_kit.setChecked(QStringLiteral("Check4"), v->fixAmt);
    (v->spFlag == QLatin1String("S") ? m_strike : v->spFlag == QLatin1String("SP") ? m_strikePremium : m_premium)->setChecked(true);
}

// The rates are passed on as the text typed, with no conversion here. The option basis is written
// as S, SP or P, which load() turns back into the same button.
void TaxMaster::saveRates()
{
    TaxMasterValues v;
    v.taxPer = m_kit.text(QStringLiteral("Text4"));
    v.maxTax = m_kit.text(QStringLiteral("Text6"));
    v.futPer = m_kit.text(QStringLiteral("Text7"));
    v.optPer = m_kit.text(QStringLiteral("Text8"));
    v.futInt = m_kit.text(QStringLiteral("Text9"));
    v.passiveTax = m_kit.text(QStringLiteral("Text10"));
    v.optPassiveTax = m_kit.text(QStringLiteral("Text11"));
    v.spFlag = m_strike->isChecked() ? QStringLiteral("S") : m_strikePremium->isChecked() ? QStringLiteral("SP") : QStringLiteral("P");
    v.sepStamp = m_kit.checked(QStringLiteral("Check1"));
    v.sepTrnx = m_kit.checked(QStringLiteral("Check2"));
    v.sepTax1 = m_kit.checked(QStringLiteral("Check3"));
    v.fixAmt = m_kit.checked(QStringLiteral("Check4"));
    // The login name and machine address of the session go along with the values.
    const QString said = saveTaxMaster(m_session.db(), key(), m_periods->chosen(), m_periods->newStart(), v,
                                       {m_session.LoginUser, m_session.MachineIp});
    m_kit.markClean();
    Messages::current().show(said, QStringLiteral("Confirm"), Messages::Icon::Information);
    clearEntry();
    // clearEntry() leaves the code type alone, so this step returns the form to Client and unlocks
    // the code box that Common had locked.
    codeType(0);
}

void TaxMaster::deleteRates()
{
    // The delete has to come first, because clearEntry() empties the code and the period that
    // identify the rows.
    const QString said = deleteTaxMaster(m_session.db(), key(), m_periods->chosen());
    clearEntry();
    Messages::current().information(said);
}

// Takes the exchange back to the session's own and empties the code, period and values. The tax
// type stays as chosen.
void TaxMaster::clearEntry()
{
    m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    m_periods->clear();
    m_premium->setChecked(true);
    m_kit.setText(QStringLiteral("Text1"), QString());
    emptyValues();
    for (const char *c : {"Check1", "Check2", "Check3", "Check4"})
        m_kit.setChecked(QString::fromLatin1(c), false);
    m_kit.markClean();
}

// Any name other than StaxMst opens Tax_Detail, so a third menu entry needs a branch of its own
// here. The casts give both sides of the conditional the same type, which it requires.
void TaxMaster::openBeside(const QString &form)
{
    QWidget *w = form == QLatin1String("StaxMst") ? static_cast<QWidget *>(new StaxMst(m_session, this))
                                                  : static_cast<QWidget *>(new Tax_Detail(m_session, this));
    ui::showWindow(w);
}

// The key reads like StaxMst but opens this form; StaxMst itself is reached through the menu
// above.
KOVRA_REGISTER_FORM("m_staxmst", [](Session &s, QWidget *parent) -> QWidget * { return new TaxMaster(s, parent); });

} // namespace kovra::charges
