#pragma once

#include <QObject>
#include <QString>

namespace kovra::ui {

// Gives a control the name by which tests and the rights editors find it.
template <class W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace kovra::ui
