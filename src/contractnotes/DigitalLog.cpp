#include "contractnotes/DigitalLog.h"

#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "report/PrinterChoice.h"

namespace kovra::contractnotes {

namespace {

void checkDates(const DigitalLogQuery &q)
{
    if (!q.from.isValid() || !q.to.isValid())
        throw Refusal(QStringLiteral("Please Specify The Date"), q.from.isValid() ? QStringLiteral("Text2") : QStringLiteral("Text1"),
                      QStringLiteral("Validate"), Messages::Icon::Warning);
    if (q.to < q.from)
        throw Refusal(QStringLiteral("The Date To is before the Date From"), QStringLiteral("Text2"));
}

QString conditions(const DigitalLogQuery &q, QVariantList &binds, const QString &prefix)
{
    // A mail sent at 23:59 of the last day counts; one at midnight after it does not.
    QString sql = q.bySendDate ? QStringLiteral(" %1SENDDATE >= ? AND %1SENDDATE < ? AND %1DOC_TYPE = ?").arg(prefix)
                               : QStringLiteral(" %1FILE_DATE >= ? AND %1FILE_DATE <= ? AND %1DOC_TYPE = ?").arg(prefix);
    binds << q.from << (q.bySendDate ? q.to.addDays(1) : q.to) << q.docType;
    if (!q.exchange.isEmpty() && q.exchange != QLatin1String("ALL")) {
        sql += QStringLiteral(" AND %1EXCHANGE = ?").arg(prefix);
        binds << q.exchange;
    }
    if (!q.client.isEmpty()) {
        sql += QStringLiteral(" AND %1CODE = ?").arg(prefix);
        binds << q.client;
    }
    return sql;
}

const QStringList kPrinters{QStringLiteral("Epson LQ-1070 ESC/P 2"), QStringLiteral("Epson LQ-2070 ESC/P 2"),
                            QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0")};

} // namespace

QStringList DigitalLogReportTypes()
{
    return {QStringLiteral("CONTRACT_NOTE"), QStringLiteral("CUST_CONTRACT_NOTE"), QStringLiteral("BILL_FILE"),
            QStringLiteral("FIN_LEDGER"),    QStringLiteral("MARGIN_FILE"),        QStringLiteral("Quarterly_Settle"),
            QStringLiteral("Trade_Confirmation")};
}

QStringList DigitalLogDeleteTypes()
{
    return {QStringLiteral("CONTRACT_NOTE"), QStringLiteral("BILL_FILE"), QStringLiteral("FIN_LEDGER"), QStringLiteral("MARGIN_FILE")};
}

QString SegmentText(const QString &exchange, const QString &previous)
{
    if (exchange == QLatin1String("NSE"))
        return QStringLiteral("CDS-NSE");
    if (exchange == QLatin1String("MCX"))
        return QStringLiteral("CDS-MSEI");
    if (exchange == QLatin1String("USE"))
        return QStringLiteral("CDS-USE");
    if (exchange == QLatin1String("BSE"))
        return QStringLiteral("CDS-BSE");
    return previous;
}

report::ReportTable DigitalLogRows(db::Database &db, const DigitalLogQuery &q, const QString &segment)
{
    checkDates(q);
    QVariantList binds;
    const QString where = conditions(q, binds, QStringLiteral("d."));
    report::ReportTable t;
    t.fields = {QStringLiteral("COMPANY"),  QStringLiteral("ADD1"),     QStringLiteral("ADD2"),    QStringLiteral("ADD4"),
                QStringLiteral("PHNOS"),    QStringLiteral("CODE"),     QStringLiteral("PAR_NAME"), QStringLiteral("EMAILNO"),
                QStringLiteral("SENDID"),   QStringLiteral("SENDDATE"), QStringLiteral("FILENAME"), QStringLiteral("SIGN_ID"),
                QStringLiteral("DOC_TYPE"), QStringLiteral("STATUS"),   QStringLiteral("EXCHANGE"), QStringLiteral("SEGMENT"),
                QStringLiteral("FILE_DATE")};
    auto r = db.query(QStringLiteral("SELECT pa.COMPANY, pa.ADD1, pa.ADD2, pa.ADD4, pa.PHNOS, d.CODE, p.PAR_NAME, d.EMAILNO, "
                                     "d.SENDID, d.SENDDATE, d.FILENAME, d.SIGN_ID, d.DOC_TYPE, d.STATUS, d.EXCHANGE, d.FILE_DATE "
                                     "FROM {DIGITAL_LOGFILE} d JOIN {CUPARTYMST} p ON p.PAR_CODE = d.CODE "
                                     "JOIN {CUPARA} pa ON pa.EXCHANGE = d.EXCHANGE WHERE")
                          + where + QStringLiteral(" ORDER BY d.SENDDATE"),
                      binds);
    while (r.next()) {
        QVariantList row;
        for (int i = 0; i <= 8; ++i)
            row << r.text(i);
        row << r.timestamp(QStringLiteral("SENDDATE")) << r.text(10) << r.text(11) << r.text(12);
        const QString status = r.text(13);
        row << (status == QLatin1String("SEND") ? QStringLiteral("Send Successfully") : status) << r.text(14) << segment
            << r.date(15);
        t.rows << row;
    }
    return t;
}

report::ReportLayout DigitalLogLayout(const QList<QString> &installedPrinters)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("rptdigitallog");
    l.title = QStringLiteral("Digital Log Report");
    l.columns = {{QStringLiteral("FILE_DATE"), QStringLiteral("Doc. Date"), 10, Align::Left, QStringLiteral("dd-MM-yyyy"), false},
                 {QStringLiteral("CODE"), QStringLiteral("Client"), 10, Align::Left, QString(), false},
                 {QStringLiteral("PAR_NAME"), QStringLiteral("Name"), 24, Align::Left, QString(), false},
                 {QStringLiteral("EMAILNO"), QStringLiteral("Mail"), 26, Align::Left, QString(), false},
                 {QStringLiteral("FILENAME"), QStringLiteral("File"), 30, Align::Left, QString(), false},
                 {QStringLiteral("SENDDATE"), QStringLiteral("Sent"), 16, Align::Left, QStringLiteral("dd-MM-yyyy HH:mm"), false},
                 {QStringLiteral("STATUS"), QStringLiteral("Status"), 22, Align::Left, QString(), false},
                 {QStringLiteral("SEGMENT"), QStringLiteral("Segment"), 9, Align::Left, QString(), false}};
    l.groups = {{QStringLiteral("COMPANY"), QStringLiteral("{value}"), QString(), QString()}};
    l.grandTotal = false;
    QString chosen;
    for (const QString &p : installedPrinters)
        if (kPrinters.contains(p))
            chosen = p;
    if (!chosen.isEmpty()) {
        report::selectDotMatrixPrinter(l, chosen);
        l.setUserPaper(2200, 3800);
    }
    return l;
}

int DeleteDigitalLog(db::Database &db, const DigitalLogQuery &q, const QString &user, const QString &machine)
{
    checkDates(q);
    QVariantList binds;
    const QString where = conditions(q, binds, QString());
    const QDateTime now = db::Clock::now(db);
    db::Transaction tx(db);
    QList<QDate> dates;
    {
        auto r = db.query(QStringLiteral("SELECT DISTINCT FILE_DATE FROM {DIGITAL_LOGFILE} WHERE") + where
                              + QStringLiteral(" ORDER BY FILE_DATE"),
                          binds);
        while (r.next())
            dates << r.date(0);
    }
    const int deleted = db.exec(QStringLiteral("DELETE FROM {DIGITAL_LOGFILE} WHERE") + where, binds);
    for (const QDate &d : dates)
        db.exec(QStringLiteral("INSERT INTO {CURRENT_STATUS} (CHNGDATE, CHNGTIME, USERID, MACHINEIP, REMARK, TRADEDATE, STATUS, "
                               "EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, 'DELETION', ?)"),
                {now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), user.left(15), machine.left(20),
                 QString(QStringLiteral("DIGLOG ") + q.docType + (q.client.isEmpty() ? QString() : QLatin1Char(' ') + q.client)).left(25),
                 d, q.exchange.left(10)});
    tx.commit();
    return deleted;
}

} // namespace kovra::contractnotes
