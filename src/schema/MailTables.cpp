#include "schema/MailTables.h"

namespace kovra::schema {

// A named namespace: the folder is built as one unity source.
namespace mailtables {

using db::Column;
using db::Index;
using db::TableDecl;

Column txt(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }
Column whole(const char *name, int digits) { return Column::numeric(QString::fromLatin1(name), digits, 0); }
Column day(const char *name) { return Column::date(QString::fromLatin1(name)); }
Column stamp(const char *name) { return Column::timestamp(QString::fromLatin1(name)); }

TableDecl table(const char *name, QList<Column> columns, QList<Index> indexes = {})
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.indexes = std::move(indexes);
    return t;
}

} // namespace mailtables

db::Catalogue mailCatalogue()
{
    using namespace mailtables;
    db::Catalogue c;

    // The rest of the company's one mail settings row. The SMTP and POP3
    // passwords are protected settings (SMTPPASSWORD, POP3PASSWORD), never
    // columns of this table.
    c.extend(QStringLiteral("MSGSETUP"), QStringLiteral("1.3"),
             {txt("POP3HOST", 25), txt("POP3USER", 40), Column::integer(QStringLiteral("POP3PORT")), txt("UPLOAD_PATH", 50),
              txt("MSGSUBJECT", 50), txt("MSGTEXT", 300), whole("NEXTQUEUEDELAY", 3), whole("MAILINQUEUE", 3),
              whole("TIMEDOUT", 5), txt("FILE_METHOD", 10), txt("MAIL_OPTION", 10), txt("POP3SSL", 1),
              txt("CONTRACT_FOLDER", 100), txt("BILL_FOLDER", 100), txt("FIN_FOLDER", 100), txt("MARGIN_FOLDER", 100)});

    // One row per document a mail run handled. LOG_ID lets the run record the
    // outcome of the send on the row it wrote before sending.
    c.add(table("DIGITAL_LOGFILE",
                {Column::serial(QStringLiteral("LOG_ID")), txt("CODE", 10), txt("EMAILNO", 100), txt("SENDID", 20),
                 stamp("SENDDATE"), txt("FILENAME", 300), txt("CERTFILE", 300), txt("SIGN_ID", 300), txt("DOC_TYPE", 30),
                 txt("SIGN_FILE", 300), txt("STATUS", 100), txt("EXCHANGE", 10), day("FILE_DATE"), txt("SEGMENT", 15),
                 day("TRADE_DATE")},
                {{QStringLiteral("DIGITAL_LOGFILE_DOC"), {QStringLiteral("FILE_DATE"), QStringLiteral("DOC_TYPE"), QStringLiteral("CODE")}}}));

    // One row per document collected for mailing.
    c.add(table("DIGITAL_UPLOAD", {txt("CODE", 10), stamp("UPLOAD_TIME"), txt("SOURCE_FILE", 300),
                                   txt("DESTINATION_FILE", 300), txt("USERID", 20), txt("SEGMENT", 10), txt("STATUS", 100),
                                   txt("EXCHANGE", 10)}));

    // Bounced mails of clients, at most one per client and day.
    c.add(table("BOUNCE_MAIL", {txt("CODE", 10), txt("EMAILNO", 200), day("SENDDATE"), txt("BOUNCE_MAIL", 200),
                                txt("BOUNCE_TYPE", 150), txt("BOUNCE_SUBJECT", 500)},
                {{QStringLiteral("BOUNCE_MAIL_CODE"), {QStringLiteral("CODE"), QStringLiteral("SENDDATE")}}}));

    // The contract note numbers, as far as the bounce check reads them (whether
    // a client had a note on a day). The contract note numbering declares the
    // whole table; this stands in until it does.
    c.add(table("CUPARTYCONT", {txt("PARTY_CD", 10), day("PDATE"), txt("EXCHANGE", 10)}));
    return c;
}

} // namespace kovra::schema
