#pragma once

#include "exports/NetOpenPosition.h"
#include "exports/forms/FormBits.h"

#include "ui/FormKit.h"

#include <QDialog>

namespace kovra {
struct Session;
}

namespace kovra::exports {

// The operator's reach as the exports see it.
ClientScope scopeOf(const Session &session);

// "Export/Import CF Trades": the carried-forward rows of a day out to a file,
// and such a file read back in.
class expcf : public QDialog {
    Q_OBJECT
public:
    explicit expcf(Session &session, QWidget *parent = nullptr);
    void exportTrades();
    // Reads the file of the file box as trades of the date box.
    void import_vantel();

private:
    void chooseFile();
    Session &m_session;
    ui::FormKit m_kit;
};

// "Trade File Export": an exchange's trades over a range of days in the
// exchange's own trade file layout.
class TradeExp : public QDialog {
    Q_OBJECT
public:
    explicit TradeExp(Session &session, QWidget *parent = nullptr);
    void exportTrades();

private:
    void chooseFile();
    void pickClient();
    void proposeFile();
    void refillUsers();
    Session &m_session;
    ui::FormKit m_kit;
};

// "Position Export": the open positions of a day as the position list a terminal loads.
class PositionExp : public QDialog {
    Q_OBJECT
public:
    explicit PositionExp(Session &session, QWidget *parent = nullptr);
    void exportPositions();

private:
    void chooseFolder();
    void dayChanged();
    Session &m_session;
    ui::FormKit m_kit;
    OptionPair m_basis;
    QString m_folder;
};

// "Client Upload": the files the trading terminals load.
class clupload : public QDialog {
    Q_OBJECT
public:
    explicit clupload(Session &session, QWidget *parent = nullptr);
    void exportClients();
    void exportPositions();
    void exportDeposits();

private:
    void chooseFile(const QString &box);
    void nameFiles();
    Session &m_session;
    ui::FormKit m_kit;
    OptionPair m_basis;
};

// "Omni File Upload ": the client enable list of the MCX/NCDEX terminal.
class frmomniexp : public QDialog {
    Q_OBJECT
public:
    explicit frmomniexp(Session &session, QWidget *parent = nullptr);
    void exportList();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

// "Deposit File Export": the clients' ledger balances as their terminal deposits.
class DepositExp : public QDialog {
    Q_OBJECT
public:
    explicit DepositExp(Session &session, QWidget *parent = nullptr);
    void exportDeposits();

private:
    Session &m_session;
    ui::FormKit m_kit;
    OptionPair m_basis, m_layout;
};

// "Userid Detail Export" and "Client Master Export": a master table dumped
// for other systems, to the path typed without its extension.
class MasterExportWindow : public QDialog {
    Q_OBJECT
public:
    enum class Kind { UserIds, Clients };
    MasterExportWindow(Kind kind, Session &session, QWidget *parent = nullptr);
    void exportFile();

private:
    Kind m_kind;
    Session &m_session;
    ui::FormKit m_kit;
};

// "Financial Export": the ledger balances of every account as on a date, to
// a text file; its menu opens the party master export.
class FinExport : public QWidget {
    Q_OBJECT
public:
    explicit FinExport(Session &session, QWidget *parent = nullptr);
    void exportBalances();  // "E&xport (F9)"
    void openPartyExport(); // "Party Master Export"

private:
    void proposePath();

    Session &m_session;
    ui::FormKit m_kit;
};

// "Party Master Export": the party master of a linked company of the firm.
class clnt_export : public QDialog {
    Q_OBJECT
public:
    explicit clnt_export(Session &session, QWidget *parent = nullptr);
    void exportParties();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

// "Client Profile Export for eHastakshar": the e-sign profiles of the accounts opened in a range.
class CLNTEXP_EHAS : public QDialog {
    Q_OBJECT
public:
    explicit CLNTEXP_EHAS(Session &session, QWidget *parent = nullptr);
    void exportProfiles();

private:
    Session &m_session;
    ui::FormKit m_kit;
};

// "Batch Export For Report (Clientwise)": a net position statement per client.
class BatchExport_Client : public QDialog {
    Q_OBJECT
public:
    explicit BatchExport_Client(Session &session, QWidget *parent = nullptr);
    void runBatch();

private:
    void chooseFolder();
    void checkClient(const QString &box);
    Session &m_session;
    ui::FormKit m_kit;
};

} // namespace kovra::exports
