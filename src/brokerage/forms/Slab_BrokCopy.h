#pragma once

#include <QDialog>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FormKit;
class Grid;
} // namespace kovra::ui

namespace kovra::brokerage {

// "Slab Brok Copy": gives a client the future slabs of one named slab set and
// the option slabs of another.
class Slab_BrokCopy : public QDialog {
    Q_OBJECT
public:
    explicit Slab_BrokCopy(Session &session, QWidget *parent = nullptr);

    void Combo1_LostFocus(); // the future set's rows into Grid1
    void Combo2_LostFocus(); // the option set's rows added to Grid1
    void Text2_LostFocus();  // the client's present slabs into Grid2
    void Command3_Click();   // "&Save"

private:
    void addRows(ui::Grid *grid, const QString &set, const QList<QStringList> &rows);

    Session &m_session;
    ui::FormKit *m_kit;
    ui::Grid *m_sets, *m_client;
};

} // namespace kovra::brokerage
