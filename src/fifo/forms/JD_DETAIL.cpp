/*
 * Shows the detail sheet for the client, symbol, option type and strike in its four boxes. The
 * constructor puts up the bare layout, showDetail replaces m_sheet from the database and repaints
 * the grid, and writeWorkbook writes whatever m_sheet then holds. A caller fills the boxes first
 * and calls showDetail after.
 */
#include "fifo/forms/JD_DETAIL.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "fifo/FifoDetail.h"
#include "fifo/forms/FifoGrid.h"

#include <QPushButton>
#include <QTableWidget>

namespace kovra::fifo {

JD_DETAIL::JD_DETAIL(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("FIFO Detail"))
{
    setObjectName(QStringLiteral("JD_DETAIL"));
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Client")));
    k.field(ui::Field::text(QStringLiteral("Text2"), QStringLiteral("Symbol")));
    k.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Option Type")));
    k.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("Strikeprice")));
    m_grid = makeSheetTable(QStringLiteral("Grid1"));
    m_grid->setMinimumSize(900, 360);
    k.widget(m_grid, 2);
    QPushButton *show = k.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), {}, [this] { showDetail(); }, false});
    k.button({QStringLiteral("Command8"), QStringLiteral("E&xport "), {}, [this] {
                  const QString file = writeWorkbook();
                  Messages::current().information(QStringLiteral("File Successfully Exported : ") + file);
              }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.build();
    k.exitsWithoutAsking(ui::Holds::Display);
    // The button is hidden once it is built; JD_Flag fills the boxes and calls showDetail itself.
    show->hide();
    m_sheet = detailLayout(session.CompanyName);
    showSheet(m_grid, m_sheet, false);
    resize(1000, 520);
}

void JD_DETAIL::showDetail()
{
    // The boxes are read afresh on each call, so text changed since the last one takes effect only
    // here.
    DetailRequest r;
    r.client = m_kit.text(QStringLiteral("Text1"));
    r.contract = m_kit.text(QStringLiteral("Text2"));
    r.optionType = m_kit.text(QStringLiteral("Text3"));
    r.strikeText = m_kit.text(QStringLiteral("Text4"));
    r.scope = positions::UserScope::of(m_session);
    m_sheet = detailSheet(m_session.db(), r, m_session.CompanyName);
    showSheet(m_grid, m_sheet, false);
}

QString JD_DETAIL::writeWorkbook()
{
    // The file name is fixed, so each export goes to the same path. The content comes from
    // m_sheet, not from the table widget.
    const QString file = workFile(QStringLiteral("FIFO.xlsx"));
    writeSheetXlsx(file, m_sheet);
    return file;
}

} // namespace kovra::fifo
