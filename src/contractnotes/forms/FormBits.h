#pragma once

#include <QHBoxLayout>
#include <QRadioButton>
#include <QWidget>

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
