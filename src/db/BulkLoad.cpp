/*
 * Loads rows into one table through an engine picked by the database: the copy engine for
 * PostgreSQL, the SQLite one otherwise. The caller starts a row with beginRow(), gives its values,
 * and closes the load with finish(). Text and numbers are checked first and then passed on in the
 * form the engine picks for them. A load begun outside a transaction opens its own, which is
 * rolled back unless finish() reaches the commit.
 */
#include "db/BulkLoad.h"

#include "db/BulkLoadEngine.h"

namespace kovra::db {

QByteArray bulkload_detail::timestampText(const QDateTime &t)
{
    // The text is the local date and time and, for a time with an offset of
    // its own, that offset: a moment of the same three is the same text.
    struct Last {
        QDate date;
        QTime time;
        Qt::TimeSpec spec = Qt::LocalTime;
        int offset = 0;
        QByteArray text;
    };
    // One per thread, so no lock is needed; a run of rows with the same moment is formatted once.
    thread_local Last last;
    const Qt::TimeSpec spec = t.timeSpec();
    // Local and UTC times are told apart by their spec alone, so their offset is left at 0 and not
    // worked out.
    const int offset = spec == Qt::LocalTime || spec == Qt::UTC ? 0 : t.offsetFromUtc();
    const QDate date = t.date();
    const QTime time = t.time();
    // An empty text marks a cache not yet filled. An invalid time also gives an empty text and is
    // therefore formatted anew at each call.
    if (last.text.isEmpty() || date != last.date || time != last.time || spec != last.spec || offset != last.offset)
        last = {date, time, spec, offset, t.toString(Qt::ISODateWithMs).toLatin1()};
    return last.text;
}

BulkLoadError::BulkLoadError(qint64 line, const QString &reason, const QString &row)
    : std::runtime_error((row.isEmpty() ? QStringLiteral("Line %1: %2").arg(line).arg(reason) : row + QStringLiteral(": ") + reason)
                             .toStdString()),
      m_line(line), m_reason(reason), m_row(row)
{
}

// Runs one engine step and hands back its result. On a failure refuseWhenStopped() is asked first,
// and what it throws takes the place of the engine's error. A BulkLoadError that has no row name
// yet is thrown again with the one m_rowName gives; one already named, or a load without
// m_rowName, passes unchanged.
template <typename Step>
auto BulkLoad::named(Step step)
{
    // (the engine's word for a batch the stop interrupted is not the operator's)
    try {
        return step();
    } catch (const BulkLoadError &e) {
        m_engine->database().refuseWhenStopped();
        if (!m_rowName || !e.row().isEmpty())
            throw;
        // The name is asked for the error's own line, which need not be the row being filled now.
        throw BulkLoadError(e.line(), e.reason(), m_rowName(e.line()));
    } catch (const DbError &) {
        m_engine->database().refuseWhenStopped();
        throw;
    }
}

BulkLoad::BulkLoad(Database &db, const QString &table, const QStringList &columns, Mode mode)
{
    // Within a caller's transaction, commit and rollback stay with the caller.
    if (db.transactionDepth() == 0) {
        db.begin();
        m_ownTransaction = &db;
    }
    try {
        if (db.engine() == kovra::db::Engine::Postgres)
            m_engine = bulkload_detail::makeCopyEngine(db, table, columns);
        else
            m_engine = bulkload_detail::makeSqliteEngine(db, table, columns, mode == Mode::Staged, mode == Mode::Grouped);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the transaction
        // begun above is ended here.
        if (m_ownTransaction)
            m_ownTransaction->rollback();
        throw;
    }
}

BulkLoad::~BulkLoad()
{
    // The engine goes first, so that its own destructor runs before the transaction is rolled
    // back.
    m_engine.reset();
    if (m_ownTransaction) {
        // An exception leaving a destructor would end the program.
        try {
            m_ownTransaction->rollback();
        } catch (...) {
        }
    }
}

void BulkLoad::beginRow(qint64 sourceLine)
{
    // a stop asked between two batches ends the load at its next row
    m_engine->database().refuseWhenStopped();
    named([&] { m_engine->beginRow(sourceLine); });
}

void BulkLoad::text(QStringView value)
{
    // The checks come before any value is handed over. Then the first form that fits wins: a whole
    // number, a number, and last the text as it stands.
    named([&] {
        m_engine->checkText(value);
        m_engine->checkNumberText(value);
        if (const auto whole = m_engine->wholeOf(value))
            m_engine->whole(*whole);
        else if (const auto n = m_engine->numberOfText(value))
            m_engine->number(*n);
        else
            m_engine->text(value);
    });
}

// The same order as for a QStringView, but the bytes go to the engine as Latin-1, without a
// QString made here.
void BulkLoad::text(QByteArrayView latin1)
{
    named([&] {
        m_engine->checkText(latin1);
        m_engine->checkNumberText(latin1);
        if (const auto whole = m_engine->wholeOf(latin1))
            m_engine->whole(*whole);
        else if (const auto n = m_engine->numberOfText(latin1))
            m_engine->number(*n);
        else
            m_engine->latin1(latin1);
    });
}

void BulkLoad::integer(qint64 value)
{
    named([&] {
        m_engine->checkNumber(value);
        if (const auto whole = m_engine->wholeOf(value))
            m_engine->whole(*whole);
        else
            m_engine->integer(value);
    });
}

void BulkLoad::number(const Decimal &value)
{
    named([&] {
        // The check gives back the value to load, so the steps after it must use the result and
        // not the argument.
        const Decimal checked = m_engine->checkNumber(value);
        if (const auto whole = m_engine->wholeOf(checked))
            m_engine->whole(*whole);
        else
            m_engine->number(checked);
    });
}

void BulkLoad::number(const FixedDecimal &value)
{
    named([&] {
        const FixedDecimal checked = m_engine->checkNumber(value);
        if (const auto whole = m_engine->wholeOf(checked))
            m_engine->whole(*whole);
        else
            m_engine->number(checked);
    });
}

void BulkLoad::date(const QDate &value) { m_engine->date(value); }
void BulkLoad::timestamp(const QDateTime &value) { m_engine->timestamp(value); }
void BulkLoad::null() { m_engine->null(); }

void BulkLoad::numberOrNull(const std::optional<Decimal> &value)
{
    if (value)
        number(*value);
    else
        null();
}

void BulkLoad::dateOrNull(const std::optional<QDate> &value)
{
    if (value)
        date(*value);
    else
        null();
}

void BulkLoad::flush()
{
    named([&] { m_engine->flush(); });
}

qint64 BulkLoad::finish()
{
    // The engine must finish before the commit, as it may still fail; its count is what
    // noteLoaded() and the caller get.
    const qint64 n = named([&] { return m_engine->finish(); });
    m_engine->database().noteLoaded(m_engine->table(), n);
    if (Database *db = m_ownTransaction) {
        // Cleared before the commit, so that the destructor does not roll back a transaction
        // already handed to commit().
        m_ownTransaction = nullptr;
        db->commit();
    }
    return n;
}

qint64 BulkLoad::rows() const { return m_engine->rows(); }

} // namespace kovra::db
