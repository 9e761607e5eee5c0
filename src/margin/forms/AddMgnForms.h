#pragma once

#include "ui/FormKit.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class EditGrid;
}

namespace kovra::margin {

// "Import of Addtional Margin": a day's additional margin file of MCX or NCDEX.
class AddMgnImp : public QWidget {
    Q_OBJECT
public:
    explicit AddMgnImp(Session &session, QWidget *parent = nullptr);

    void importFile();
    void browseFile();
    // The file box takes the proposed file of the exchange and date.
    void proposeFile();

protected:
    bool event(QEvent *e) override;

private:
    void exchangeChosen();
    Session &m_session;
    ui::FormKit m_kit;
    QRadioButton *m_new = nullptr, *m_old = nullptr;
    bool m_browsing = false;
};

// "Updation of Addtional Margin": the client codes of a day's additional margins.
class AddMgnUpd : public QWidget {
    Q_OBJECT
public:
    explicit AddMgnUpd(Session &session, QWidget *parent = nullptr);

    void showContent();
    void saveClients();

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    QList<qint64> m_ids; // the key of each grid row
};

} // namespace kovra::margin
