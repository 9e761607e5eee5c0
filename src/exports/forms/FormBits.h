#pragma once

#include "ui/FormKit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::exports {

// Two option buttons in a titled frame, the first chosen. They take the
// kit's keys (Enter moves on, Esc exits) like its boxes.
struct OptionPair {
    QGroupBox *frame = nullptr;
    QRadioButton *first = nullptr;
    QRadioButton *second = nullptr;
};

inline OptionPair optionPair(ui::FormKit &kit, const char *frame, const QString &title, const char *firstName,
                             const QString &firstCaption, const char *secondName, const QString &secondCaption)
{
    OptionPair p;
    p.frame = new QGroupBox(title);
    p.frame->setObjectName(QString::fromLatin1(frame));
    auto *row = new QHBoxLayout(p.frame);
    row->setContentsMargins(6, 2, 6, 2);
    p.first = new QRadioButton(firstCaption, p.frame);
    p.first->setObjectName(QString::fromLatin1(firstName));
    p.second = new QRadioButton(secondCaption, p.frame);
    p.second->setObjectName(QString::fromLatin1(secondName));
    for (QRadioButton *r : {p.first, p.second}) {
        r->installEventFilter(&kit);
        row->addWidget(r);
    }
    row->addStretch();
    p.first->setChecked(true);
    return p;
}

// Frames side by side, as one row of the kit's current section.
inline void frameRow(ui::FormKit &kit, const QList<QWidget *> &frames)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget *f : frames)
        h->addWidget(f, 1);
    kit.widget(row, 2);
}

} // namespace kovra::exports
