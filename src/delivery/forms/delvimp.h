#pragma once

#include "ui/FormKit.h"

#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::delivery {

// "Delivery Import": an exchange's delivery obligation file of one report
// date stored as obligation rows, or with "Delete Only" the date's
// obligations removed again.
class delvimp : public QWidget {
    Q_OBJECT
public:
    explicit delvimp(Session &session, QWidget *parent = nullptr);
    ui::FormKit &kit() { return m_kit; }

    void exchangeChosen();     // the expiry date is not asked for MCX
    void chooseFile();         // the file dialog
    void proceedWithFile();    // "&Proceed": import, or delete with "Delete Only"

private:
    void importFile();
    void deleteImport();
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::delivery
