#pragma once

#include "accounts/VoucherEntry.h"
#include "ui/EditGrid.h"
#include "ui/FormKit.h"

#include <QPointer>
#include <QWidget>

namespace kovra {
struct Session;
}

namespace kovra::accounts {

// "Voucher Entry": keying, correcting and deleting vouchers.
class Vou_Entry : public QWidget {
    Q_OBJECT

public:
    Vou_Entry(Session &session, QWidget *parent = nullptr, EntryLayout layout = EntryLayout::Entry);
    ~Vou_Entry() override;

    // The one window of each layout in the session, made on first use.
    static Vou_Entry *instance(Session &session, QWidget *parent = nullptr, EntryLayout layout = EntryLayout::Entry);
    // The "Voucher Entry" window, when open.
    static Vou_Entry *existing();

    EntryLayout layout() const { return m_layout; }
    // Adds an empty line and puts the cursor in its code.
    void addRow();

    // Opens a stored voucher; false (and an empty screen) when it could not be read.
    bool vouedit(const QString &VouType, qint64 CONTROLNO, const QString &VouDate, const QString &VouNo, bool Posted,
                 const QString &EXCHANGE);
    // Empties the screen for a new voucher.
    void ref();
    // Refresh: empties the screen and reads the voucher types again.
    void refresh();
    // Recomputes the total boxes from the grid.
    void totaldrcr();

    // Set by the ledger's drill-down: every save then closes the screen.
    bool DrillFromFin = false;
    // The code of the bank or cash account chosen in Combo3.
    QString bankcode;

    QString mode() const { return m_mode; }
    ui::FormKit &kit() { return m_kit; }
    ui::EditGrid *grid() const { return m_grid; }

    // The commands, as their buttons run them.
    void save();
    void deleteRow();
    void deleteVoucher();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void typeChosen();
    void bankChosen();
    void fillTypes();
    void clientHelp();
    void bankAccounts();
    void pastePrevNarr();
    void cellChanged(int row, int col);
    ui::EditGrid::Move leaveCell(int col, int row, int newCol, int newRow);
    VoucherHead head() const;
    QList<VoucherLine> lines() const;
    VoucherContext context() const;
    void resetGrid(int rows);
    void buildMenu();
    void applyLayout();

    Session &m_session;
    EntryLayout m_layout;
    ui::FormKit m_kit;
    ui::EditGrid *m_grid = nullptr;
    QString m_schemaUser;
    QString m_mode;
    QString m_seriesGroup;
    bool m_keepSeries = false;
    std::optional<qint64> m_lastChequeNo;
    QString m_prevNarr;
    QList<qint64> m_removed;
    VoucherStamp m_stamp;
    bool m_filling = false;
};

} // namespace kovra::accounts
