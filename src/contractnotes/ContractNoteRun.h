#pragma once

#include "contractnotes/NotePage.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// The settings of the installation that the notes print (addresses of the
// regulator's logo, of the exchange's arbitration page, MCX's complaint mail,
// the exchanges' web sites of the custodian notes).
PageOptions NoteSettings(const QString &company = QString());

// The firm's texts of an exchange's notes (CUPARA and the service-tax rate
// of the date). Refused when the exchange has no parameter row.
NoteFirm LoadNoteFirm(db::Database &db, const QString &exchange, const QDate &date);

// The notes of a trade date, all clients with a contract number of the day
// (of one branch when given) or the listed clients: their trades (brought
// and carried forward rows only when asked), the day's bills, the bill lines
// in the ledger, their master rows. A client without a contract number has
// no trades here. The clients come in code order.
struct DayNotesQuery {
    QString exchange;
    QDate date;
    QStringList clients;       // empty: every client with a contract number of the day
    QString branch;            // with an empty client list: only this branch's clients
    bool includeBfCf = false;
};
QList<ClientNote> LoadDayNotes(db::Database &db, const DayNotesQuery &query);

// The clients with a contract number of the day (of one branch when given), in code order.
QStringList NumberedClients(db::Database &db, const QString &exchange, const QDate &date, const QString &branch);

// The day folder of a trade date under a base folder: base/ddmmyyyy.
QString DayFolder(const QString &base, const QDate &date);
// Where a client's note of a day is written (in the client's sub-folder when asked).
QString NotePath(const QString &base, const QDate &date, const QString &client, const QString &exchange,
                 bool perClientFolder);
// The same place for a note that is about to be written, the file named
// `fileName`: the client's code checked as a path part and the folders made
// owner-only (core/DocumentFile). Throws DocumentError naming what is wrong.
QString NoteDocumentPath(const QString &base, const QDate &date, const QString &client, bool perClientFolder,
                         const QString &fileName);

// The HTML contract note run ("Generate").
struct NoteRunRequest {
    QString exchange;
    QDate from, to;
    QString client;            // "Selective Client": one client (surrounding blanks ignored); empty: all clients
    QString branch;            // all clients of one branch; empty: every branch
    QString baseFolder;
    bool perClientFolder = false;
    bool oldNseLayout = false; // "Old" instead of "New (01-Sep-2013)"
    PageOptions page;
    QString logPath;           // the run log; empty: currency.log in workFolder()
};

struct WrittenNote {
    QString client;
    QDate date;
    QString path;
    QString contNo;
    NoteFigures figures;
};

struct NoteRunResult {
    int generated = 0;               // notes written
    int rejected = 0;                // clients of the day without a trade to print
    // Clients whose note could not be written (a code that cannot be a file
    // name), each named with why; the run goes on with the other clients.
    QStringList problems;
    QList<WrittenNote> notes;
    bool cancelled = false;
};

// Told after each client: the date's clients done and in all, and the
// counts so far; returning false stops the run before the next client.
using NoteRunProgress = std::function<bool(const QDate &date, int done, int total, int generated, int rejected)>;

// Refuses, before anything is written: no exchange, an exchange without
// parameters or without a note layout, an empty or inverted date range, an
// unknown selective client ("Invalid Client Code."), an empty base folder.
void CheckNoteRun(db::Database &db, const NoteRunRequest &request);
// The refusals every note run makes after its exchange's layout check: an
// exchange without parameters, an empty or inverted date range, a client code
// of blanks or not on file.
void refuseNoteRunRange(db::Database &db, const QString &exchange, const QDate &from, const QDate &to, const QString &client);

// Writes the notes of each date and client into the day folders, rewrites
// the run log (one line per note: "16-JUN-2025,A001") and returns what was
// written. Call CheckNoteRun first. A client whose code cannot be part of a
// file name is left out and named in `problems`; a folder or file that cannot
// be written ends the run with an error (the run log is written and lists the
// notes written so far). Each note takes its name only when complete.
NoteRunResult RunHtmlNotes(db::Database &db, const NoteRunRequest &request, const NoteRunProgress &progress = {});

// The lines of a run log: the notes it lists (date and client), for the
// mailing of the notes just written.
struct LoggedNote {
    QDate date;
    QString client;
};
QList<LoggedNote> ReadNoteRunLog(const QString &path);

// The run log's line of a note, "16-JUN-2025,A001".
QString NoteLogLine(const QDate &date, const QString &client);

// A note run's log, gathered line by line and written as a document when the
// run ends, is cancelled or fails (keep()): owner-only and whole, so a killed
// run leaves the earlier log, never an empty or cut one.
class NoteRunLog {
public:
    // `path` empty: `programFileName` in workFolder().
    NoteRunLog(const QString &path, const QString &programFileName);
    void add(const QDate &date, const QString &client);
    void keep() const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
    QByteArray m_lines;
};

} // namespace kovra::contractnotes
