#pragma once

#include <functional>

#include "masters/ClientRecord.h"
#include "ui/FormKit.h"

#include <QWidget>

class QTableWidget;

namespace kovra {
struct Session;
}

namespace kovra::masters {

// "Client Detail": one client of the party master with its exchange-wise
// settings, on five tabs.
class PartymstNew : public QWidget {
    Q_OBJECT
public:
    explicit PartymstNew(Session &session, QWidget *parent = nullptr);

    // Shows a client, or turns the form into an empty new client keeping the code.
    void ShowClientDetail(const QString &code);
    // Empties the form for a new client with its defaults.
    void ref();

    void saveClient();         // "Save(F9)"
    void deleteClient();       // "Delete(Ctrl+D)"
    void clearEntry();         // "Refresh(F2)"
    void fillBranchDefaults(); // "F6": the branch's introducer and RM for a new client
    void fillBankDetails();    // "Bank Help": the bank master's address, MICR and IFSC
    void copyAddress();        // "->": the address into the permanent address

    // What the form holds, as the save takes it.
    ClientForm collect() const;
    // Opens the brokerage master on the client shown (the linked form's own function).
    void setClientOf(QWidget *linkedForm) const;

private:
    void declare();
    void buildMenus();
    void apply(const ClientView &view);
    void applyRights(bool existingClient);
    void codeLeft();
    void exchangeLeft();
    void validatedDateLeft(const QString &name);
    void pickClient();
    void pickBranch();
    void pickRm();
    void pickState();
    void pickCityState();
    // Opens the form registered as `form` modally, `prepare` given it first.
    void openLinked(const QString &form, const std::function<void(QWidget *)> &prepare = {});
    void openIntroducerMaster();
    void openSchemeMaster();

    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Client Detail")};
    QTableWidget *m_grid = nullptr;
    QString m_shownCode;      // the code and exchange the form shows
    QString m_shownExchange;
    QString m_branchAsLoaded;
    QString m_gstStateAsLoaded;
    QString m_enableAsLoaded;
};

} // namespace kovra::masters
