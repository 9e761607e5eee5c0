/*
 * Gives form tests a company to run on and lets them read and fill a form's controls by object
 * name. MastersCompany readies the tables and the session a form is built on; boxText() and
 * setBox() find the widget through control() and then treat it by its actual type.
 */
#pragma once

#include "MastersTestSupport.h"

#include "common/Session.h"
#include "core/Messages.h"

#include <QApplication>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kovra::test {

// A company with the contract masters' tables and a session on it.
struct MastersCompany {
    TestDb t;
    Session session;
    MastersCompany()
    {
        prepareContractTables(t.db());
        session.con3 = t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE"), QStringLiteral("MCX")};
        session.exchange = QStringLiteral("NSE");
    }
};

// A name that is missing, or belongs to another type than T, ends the program through qFatal(), so
// callers use the result without a null check.
template <typename T = QWidget>
T *control(QObject &form, const QString &name)
{
    auto *w = form.findChild<T *>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

inline QString boxText(QObject &form, const QString &name)
{
    QWidget *w = control(form, name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentIndex() < 0 && !combo->isEditable() ? QString() : combo->currentText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    return QString();
}

// In a fixed-list combo a value that is not listed makes findText() return -1, which clears the
// choice.
inline void setBox(QObject &form, const QString &name, const QString &value)
{
    QWidget *w = control(form, name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(value);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->isEditable() ? combo->setEditText(value) : combo->setCurrentIndex(combo->findText(value));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(value);
}

} // namespace kovra::test
