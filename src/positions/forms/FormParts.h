#pragma once

#include "masters/forms/frmscriphelp.h"
#include "ui/WorkArea.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace kovra::positions {

// A titled frame of option buttons, as the net position forms group their choices.
inline QGroupBox *optionFrame(const char *name, const char *caption)
{
    auto *box = new QGroupBox(QString::fromLatin1(caption));
    box->setObjectName(QString::fromLatin1(name));
    new QHBoxLayout(box);
    return box;
}

inline QRadioButton *optionButton(QGroupBox *box, const char *name, const char *caption)
{
    auto *b = new QRadioButton(QString::fromLatin1(caption), box);
    b->setObjectName(QString::fromLatin1(name));
    box->layout()->addWidget(b);
    return b;
}

// F2 of the older forms: the scrip list beside the form, not waited for;
// the form reads nothing back from it.
inline void openScripHelp(db::Database &db, QWidget *form)
{
    auto *help = new masters::frmscriphelp(db, form);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setModal(false);
    ui::showWindow(help);
}

} // namespace kovra::positions
