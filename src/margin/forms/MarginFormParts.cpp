#include "margin/forms/MarginFormParts.h"

#include "common/InputRules.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "ui/FormKit.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kovra::margin {

QLineEdit *pathBox(ui::FormKit &kit, const QString &caption, const QString &boxName, const QString &buttonName,
                   QWidget *dialogParent)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, row);
    label->setObjectName(QStringLiteral("lbl") + boxName);
    label->setMinimumWidth(130);
    auto *box = new QLineEdit(row);
    box->setObjectName(boxName);
    label->setBuddy(box);
    auto *b = new QPushButton(QStringLiteral("..."), row);
    b->setObjectName(buttonName);
    b->setToolTip(QStringLiteral("Open File to Import"));
    b->setAutoDefault(false);
    b->setFixedWidth(32);
    h->addWidget(label);
    h->addWidget(box, 1);
    h->addWidget(b);
    box->installEventFilter(&kit);
    kit.widget(row);
    QObject::connect(b, &QPushButton::clicked, box, [box, dialogParent] {
        const QString path = QFileDialog::getOpenFileName(dialogParent, QString(), box->text());
        if (!path.isEmpty())
            box->setText(path);
    });
    return box;
}

QDate leftDate(ui::FormKit &kit, const QString &name)
{
    auto *box = kit.as<QLineEdit>(name);
    const QString rebuilt = RebuildDateText(box->text());
    if (rebuilt != box->text())
        box->setText(rebuilt);
    const auto d = DateText::parse(rebuilt);
    return d ? *d : QDate();
}

void fillExchanges(QComboBox *list, const Session &session)
{
    list->clear();
    list->addItems(session.exchanges);
    list->setCurrentIndex(list->findText(session.exchange));
}

} // namespace kovra::margin
