#include "masters/forms/PARAM1.h"

#include "masters/ParamStore.h"

#include "common/Session.h"
#include "db/Dictionary.h"
#include "common/ShowError.h"
#include "core/Messages.h"
#include "masters/forms/UpperCaseTyping.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace kovra;
using namespace kovra::masters;

namespace {

std::function<void(Session &)> &gstStateSetup()
{
    static std::function<void(Session &)> setup;
    return setup;
}


} // namespace

void PARAM1::setGstStateSetup(std::function<void(Session &)> setup) { gstStateSetup() = std::move(setup); }

PARAM1::PARAM1(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("PARAM1"));
    setWindowTitle(QStringLiteral("Parameters"));
    build();
    ui::FillExchangeCombo(m_exchange, m_session.exchanges);
    m_exchange->setCurrentIndex(m_exchange->findText(m_session.exchange));
    Combo4_Click();
    connect(m_exchange, &QComboBox::currentTextChanged, this, [this] { Combo4_Click(); });
}

void PARAM1::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *menu = new QMenuBar(this);
    auto *options = menu->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("m_option"));
    auto *save = options->addAction(QStringLiteral("Save"), QKeySequence(Qt::Key_F9), this, [this] { Command1_Click(); });
    save->setObjectName(QStringLiteral("m_save"));
    options->addAction(QStringLiteral("Exit"), this, [this] { Command2_Click(); })->setObjectName(QStringLiteral("m_exit"));
    options->addAction(QStringLiteral("Report Message"), this, [this] {
        if (const auto factory = ui::formFor(QStringLiteral("rptmsg")))
            if (QWidget *w = factory(m_session, this))
                w->show();
    })->setObjectName(QStringLiteral("rptmsg"));
    outer->setMenuBar(menu);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Exchange"), this));
    m_exchange = new QComboBox(this);
    m_exchange->setObjectName(QStringLiteral("Combo4"));
    top->addWidget(m_exchange);
    top->addStretch();
    auto *saveButton = new QPushButton(QStringLiteral("Save(F9)"), this);
    saveButton->setObjectName(QStringLiteral("Command1"));
    auto *exitButton = new QPushButton(QStringLiteral("Exit(Esc)"), this);
    exitButton->setObjectName(QStringLiteral("Command2"));
    exitButton->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(saveButton, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(exitButton, &QPushButton::clicked, this, [this] { Command2_Click(); });
    top->addWidget(saveButton);
    top->addWidget(exitButton);
    outer->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    outer->addWidget(m_tabs);
    QGridLayout *grids[3];
    for (int t = 0; t < 3; ++t) {
        auto *scroll = new QScrollArea(m_tabs);
        auto *page = new QWidget(scroll);
        grids[t] = new QGridLayout(page);
        scroll->setWidget(page);
        scroll->setWidgetResizable(true);
        m_tabs->addTab(scroll, QStringLiteral("Parameter Group%1").arg(t + 1));
    }
    int placed[3] = {0, 0, 0};
    for (const ParamField &f : paramFields()) {
        QWidget *page = grids[f.tab - 1]->parentWidget();
        QWidget *box;
        if (f.kind == ParamField::Kind::Choice) {
            auto *combo = new QComboBox(page);
            combo->addItems(f.choiceList());
            combo->setCurrentIndex(-1);
            box = combo;
        } else {
            QLineEdit *edit = f.kind == ParamField::Kind::Date ? new ui::DateBox(page) : new QLineEdit(page);
            if (f.maxLength > 0)
                edit->setMaxLength(f.maxLength);
            if (f.upperCase)
                upperCaseTyping(edit);
            box = edit;
        }
        box->setObjectName(f.name());
        box->installEventFilter(this);
        m_boxes.insert(f.name(), box);
        QString caption = QString::fromLatin1(f.caption);
        if (f.name() == u"VOU_OWNER")
            caption = QStringLiteral("Vou Entry in %1 User").arg(db::defaultSchemaOwner());
        const int n = placed[f.tab - 1]++;
        auto *label = new QLabel(caption, page);
        label->setBuddy(box);
        grids[f.tab - 1]->addWidget(label, n / 2, (n % 2) * 2);
        grids[f.tab - 1]->addWidget(box, n / 2, (n % 2) * 2 + 1);
    }
    auto *gst = new QPushButton(QStringLiteral("Update GSTStateCode"), grids[0]->parentWidget());
    gst->setObjectName(QStringLiteral("Command3"));
    connect(gst, &QPushButton::clicked, this, [this] { Command3_Click(); });
    grids[0]->addWidget(gst, placed[0] / 2 + 1, 1);
    m_tabs->setCurrentIndex(0);
}

bool PARAM1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Typing replaces the date of these boxes.
        static const QStringList selectAll = {QStringLiteral("FINYRFROM"), QStringLiteral("FINYRTO"),
                                              QStringLiteral("EXPIRYBILLINGSTARTDATE"), QStringLiteral("NEWSTAXDATE"),
                                              QStringLiteral("COCONTINITDATE"), QStringLiteral("FOSTTONBILLEFFECTDATE")};
        if (selectAll.contains(watched->objectName()))
            QTimer::singleShot(0, watched, [box = static_cast<QLineEdit *>(watched)] { ui::SelectAllText(box); });
    }
    return QWidget::eventFilter(watched, event);
}

ParamValues PARAM1::values() const
{
    ParamValues v;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        if (auto *combo = qobject_cast<QComboBox *>(it.value()))
            v.insert(it.key(), combo->currentIndex() < 0 ? QString() : combo->currentText());
        else
            v.insert(it.key(), static_cast<QLineEdit *>(it.value())->text());
    }
    return v;
}

void PARAM1::setValues(const ParamValues &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QWidget *box = m_boxes.value(it.key());
        if (auto *combo = qobject_cast<QComboBox *>(box))
            combo->setCurrentIndex(combo->findText(it.value())); // a code outside the list shows no choice
        else if (auto *edit = qobject_cast<QLineEdit *>(box))
            edit->setText(it.value());
    }
}

void PARAM1::Combo4_Click()
{
    try {
        // Every box takes the chosen exchange's value, so that nothing of the
        // exchange shown before is saved into this one.
        if (const auto v = loadParameters(m_session.db(), m_exchange->currentText()))
            setValues(*v);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void PARAM1::Command1_Click()
{
    try {
        ParamValues v = values();
        const auto refusal = checkParameters(m_session.db(), v);
        static_cast<QLineEdit *>(m_boxes.value(QStringLiteral("STAXSTAMP_CONTROL")))->setText(v.value(QStringLiteral("STAXSTAMP_CONTROL")));
        if (refusal) {
            refusal->show();
            if (QWidget *box = m_boxes.value(refusal->field)) {
                const auto field = paramField(refusal->field);
                m_tabs->setCurrentIndex(field->tab - 1);
                box->setFocus();
            }
            return;
        }
        saveParameters(m_session.db(), m_exchange->currentText(), v);
        Messages::current().information(QStringLiteral("Parameters successfully updated"), QStringLiteral("Information"));
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void PARAM1::Command2_Click() { close(); }

void PARAM1::Command3_Click()
{
    if (gstStateSetup()) {
        try {
            gstStateSetup()(m_session);
        } catch (const std::exception &e) {
            ShowError(e);
        }
    }
}

KOVRA_REGISTER_FORM("m_para", [](Session &s, QWidget *parent) -> QWidget * { return new PARAM1(s, parent); });
