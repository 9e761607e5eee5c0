#pragma once

#include "app/CompanySelection.h"
#include "ui/FormKit.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kovra::app {

class Main;

// "Financial Year Selection": the companies of dblist.dbl. Choosing one (a
// click in its first column, a double-click or Enter on any cell of its row) connects, dresses the main window
// and opens the login; the dialog is accepted after a good login and rejected
// when the program is to end.
class DbList : public QDialog {
    Q_OBJECT
public:
    explicit DbList(Main &main, Connector connector = defaultConnector());

    QLabel *Label1;
    QTableWidget *Grid1;
    QPushButton *Command1;

    void loadCompanies();
    void openChosenCompany();
    void cancel();
    // Selects the current row with the given attempt.
    void LoginCode(int attempt);
    int attemptNo() const { return m_selection.attemptNo; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Main &m_main;
    ui::FormKit m_kit{this, QStringLiteral("Financial Year Selection")};
    QList<CompanyEntry> m_entries;
    bool m_unusable = false; // the company list or the settings may not be used: nothing can be chosen
    CompanySelection m_selection;
};

} // namespace kovra::app
