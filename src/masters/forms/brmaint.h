#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Branch Maintenance": the firm's branches.
class brmaint : public QWidget {
    Q_OBJECT
public:
    explicit brmaint(Session &session, QWidget *parent = nullptr);

    void showbrdata(const QString &code);
    void save();   // "Save(F9)"
    void remove(); // "Delete(Ctrl+D)"
    void ref();    // every box but the code

private:
    void pickInto(const QString &box, const QString &name, const QString &caption, const QStringList &headings,
                  std::function<QList<QStringList>(const QString &)> rows, int column);
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Branch Maintenance")};
};

} // namespace kovra::masters
