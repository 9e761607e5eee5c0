#pragma once

#include <QHBoxLayout>
#include <QRadioButton>
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::contractnotes {

// A frame of option buttons in a row, as the note forms group them.
inline QWidget *optionFrame(const char *name, QHBoxLayout **row)
{
    auto *f = new QWidget;
    f->setObjectName(QString::fromLatin1(name));
    *row = new QHBoxLayout(f);
    (*row)->setContentsMargins(0, 0, 0, 0);
    return f;
}

inline QRadioButton *optionButton(QWidget *frame, QHBoxLayout *row, const char *name, const char *caption)
{
    auto *r = new QRadioButton(QString::fromLatin1(caption), frame);
    r->setObjectName(QString::fromLatin1(name));
    row->addWidget(r);
    return r;
}

} // namespace kovra::contractnotes

#include "ui/FormRegistry.h"

#include <QDialog>
#include <QVariant>

namespace kovra::contractnotes {

// The client picker ("clienthelp") when one is linked in: the code picked,
// empty when none was.
inline QString pickClient(Session &session, QWidget *parent)
{
    const auto factory = ui::formFor(QStringLiteral("clienthelp"));
    if (!factory)
        return QString();
    QWidget *w = factory(session, parent);
    auto *dialog = qobject_cast<QDialog *>(w);
    if (!dialog) {
        delete w;
        return QString();
    }
    ui::runModal(*dialog);
    const QString picked = dialog->property("v_client").toString();
    delete dialog;
    return picked;
}

} // namespace kovra::contractnotes
