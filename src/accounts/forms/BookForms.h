#pragma once

#include "accounts/Books.h"
#include "ui/FormKit.h"

#include <QPointer>
#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FrmMG13;
}

namespace kovra::accounts {

// "Bank Book" and "Cash Book": the book of the period shown on the form,
// written as report.txt (Export) and printed (Dos Print).
class BookForm : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Bank, Cash };
    BookForm(Session &session, Kind kind, QWidget *parent = nullptr);

    ui::FormKit &kit() { return m_kit; }
    BookArgs args() const;
    // Builds the book and shows it on the form (ShowBankBook, ShowCashBook).
    std::shared_ptr<report::Report> showBook();
    // showBook, then report.txt in the program folder (BankBookExport, CashBookExport).
    std::shared_ptr<report::Report> exportBook();
    void dosPrint();
    void exportText();
    ui::FrmMG13 *viewer() const;

private:
    bool bankMissing() const;

    Session &m_session;
    Kind m_kind;
    ui::FormKit m_kit;
    QRadioButton *m_byCode, *m_byDate;
    QPointer<ui::FrmMG13> m_viewer;
    QWidget *m_viewerHost;
};

} // namespace kovra::accounts
