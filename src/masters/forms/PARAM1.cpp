#include "masters/forms/PARAM1.h"

#include "masters/ParamStore.h"
#include "masters/forms/GstStateRun.h"

#include "common/Session.h"
#include "db/Dictionary.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/WorkArea.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

namespace kovra::masters {

using ui::Button;
using ui::Field;

namespace param1 {

const QString kNotAvailable = QStringLiteral("Not available in this version");

// The box of one parameter, as its declaration says.
Field paramBox(const ParamField &f)
{
    QString caption = QString::fromLatin1(f.caption);
    if (f.name() == u"VOU_OWNER")
        caption = QStringLiteral("Vou Entry in %1 User").arg(db::defaultSchemaOwner());
    // A number box takes any text: it stores the number the text begins with
    // ("12.5%" stores 12.5), which it shows once left.
    Field box = f.kind == ParamField::Kind::Choice ? Field::list(f.name(), caption, f.choiceList())
                : f.kind == ParamField::Kind::Date ? Field::date(f.name(), caption)
                : f.kind == ParamField::Kind::Number ? Field::text(f.name(), caption, 30)
                                                     : Field::text(f.name(), caption, f.maxLength);
    try {
        // A box takes no more than its column holds.
        const db::Column &c = schema::column(QStringLiteral("CUPARA"), f.name());
        if (f.kind == ParamField::Kind::Text)
            box.column(c);
        if (f.kind == ParamField::Kind::Text && f.maxLength > 0 && f.maxLength < box.maxLength)
            box.maxLength = f.maxLength;
    } catch (const std::exception &) {
        // not declared: the field's own limit stands
    }
    if (f.upperCase)
        box.upper();
    return box.bind(f.name());
}

} // namespace param1


PARAM1::PARAM1(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("PARAM1"));
    m_kit.section(QString(), 3);
    m_kit.field(Field::list(QStringLiteral("Combo4"), QStringLiteral("Exchange"), m_session.exchanges));
    int tab = 0;
    for (const ParamField &f : paramFields()) {
        if (f.tab != tab) {
            if (tab == 1) // the first tab ends with its button
                m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Update GSTStateCode"), [this] { openGstStateSetup(); })
                                .onNewRow());
            tab = f.tab;
            m_kit.page(QStringLiteral("Parameter Group%1").arg(tab));
            m_kit.section(QString(), 2);
        }
        m_kit.field(param1::paramBox(f));
    }
    for (const ParamField &f : paramFields())
        if (f.kind == ParamField::Kind::Number) {
            m_kit.as<QLineEdit>(f.name())->setAlignment(Qt::AlignRight);
            m_kit.onLeave(f.name(), [this, name = f.name()] { m_kit.setText(name, storedNumberText(m_kit.text(name))); });
        }
    m_kit.button(Button::save(QStringLiteral("Command1"), [this] { saveEntry(); }));
    m_kit.button(Button::exit(QStringLiteral("Command2")));
    m_kit.build();
    // Narrower margins: with the usual ones the longest tab stood a few
    // pixels taller than the work area of a 1366x768 screen.
    layout()->setContentsMargins(6, 2, 6, 4);
    m_kit.optionsMenu()->setObjectName(QStringLiteral("m_option"));
    QAction *report = m_kit.optionsMenu()->addAction(QStringLiteral("Report Message"), this, [this] {
        if (const auto factory = ui::formFor(QStringLiteral("rptmsg")))
            if (QWidget *w = factory(m_session, this))
                ui::showWindow(w);
    });
    report->setObjectName(QStringLiteral("rptmsg"));
    report->setEnabled(ui::hasForm(QStringLiteral("rptmsg")));
    if (!report->isEnabled())
        report->setToolTip(param1::kNotAvailable);
    m_kit.optionsMenu()->setToolTipsVisible(true);

    m_kit.setText(QStringLiteral("Combo4"), m_session.exchange);
    showExchange();
    connect(m_kit.as<QComboBox>(QStringLiteral("Combo4")), &QComboBox::currentTextChanged, this, [this] {
        m_kit.guarded([this] { showExchange(); });
    });
}

ParamValues PARAM1::values() const { return m_kit.values(); }

void PARAM1::setValues(const ParamValues &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // A code outside a list shows no choice.
        if (auto *combo = m_kit.as<QComboBox>(it.key()); combo && combo->findText(it.value()) < 0)
            combo->setCurrentIndex(-1);
        else
            m_kit.setText(it.key(), it.value());
    }
}

void PARAM1::showExchange()
{
    // Every box takes the chosen exchange's value, so that nothing of the
    // exchange shown before is saved into this one.
    if (const auto v = loadParameters(m_session.db(), m_kit.text(QStringLiteral("Combo4"))))
        setValues(*v);
    m_kit.markClean();
}

void PARAM1::saveEntry()
{
    ParamValues v = values();
    // The boxes show what the checks made of them (the numbers stored, the
    // stamp tax code upper-cased), whether the save goes on or not.
    auto showChecked = [this, &v] {
        m_kit.setText(QStringLiteral("STAXSTAMP_CONTROL"), v.value(QStringLiteral("STAXSTAMP_CONTROL")));
        for (const ParamField &f : paramFields())
            if (f.kind == ParamField::Kind::Number)
                m_kit.setText(f.name(), v.value(f.name()));
    };
    try {
        checkParameters(m_session.db(), v);
    } catch (const Refusal &) {
        showChecked();
        throw;
    }
    showChecked();
    saveParameters(m_session.db(), m_kit.text(QStringLiteral("Combo4")), v);
    m_kit.markClean();
    Messages::current().information(QStringLiteral("Parameters successfully updated"), QStringLiteral("Information"));
}

void PARAM1::openGstStateSetup()
{
    runGstStateSetup(m_session);
}

KOVRA_REGISTER_FORM("m_para", [](Session &s, QWidget *parent) -> QWidget * { return new PARAM1(s, parent); });

} // namespace kovra::masters
