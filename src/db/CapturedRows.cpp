/*
 * Copies rows out of a reader into one flat array of cells, with the bytes of kept texts in one
 * shared buffer, and answers the reader's calls from that copy. take() settles each cell's kind,
 * and the reads of Row branch on it, converting only when asked. readBeside() fills two such
 * batches in turn on the calling thread while a second thread works on the one handed over. A
 * mutex, a condition variable and the pointer to the handed batch keep the two threads apart.
 */
#include "db/CapturedRows.h"

#include "db/Query.h"
#include "db/RowReader.h"

#include "core/LineReader.h"

#include <QVariant>

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace kovra::db {

// The decimal a double stands for (Decimal::fromDouble), with the fewest
// places that hold it.
bool fixedPointOfDouble(double d, qint64 &units, int &places)
{
    if (!std::isfinite(d))
        return false;
    try {
        const auto f = FixedDecimal::fromDecimal(Decimal::fromDouble(d));
        if (!f)
            return false;
        units = f->units;
        places = f->scale;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

int doubleText(double d, char *out)
{
    if (std::isfinite(d)) {
        try {
            return Decimal::fromDouble(d).writeString(out);
        } catch (const std::exception &) {
        }
    }
    // Beyond every decimal: as the engine prints it, which no reading takes for a number.
    const auto r = std::to_chars(out, out + Decimal::kFixedTextRoom, d);
    return int(r.ptr - out);
}

// A nonzero digit counts only before the exponent: "-0.5e3" gives -1, while "-0.00" and "0e5" give
// 0, as does an empty text.
int signOfNumberText(QByteArrayView t)
{
    bool nonZero = false;
    for (char c : t) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9') {
            nonZero = true;
            break;
        }
    }
    return !nonZero ? 0 : t.startsWith('-') ? -1 : 1;
}

CapturedRows::CapturedRows(std::vector<As> columns) : m_as(std::move(columns)) {}

// The vectors keep their capacity, so a batch filled again reuses its memory; text views taken
// before no longer hold.
void CapturedRows::clear()
{
    m_cells.clear();
    m_bytes.clear();
    m_rows = 0;
}

void CapturedRows::keepText(Cell &c, QByteArrayView bytes)
{
    c.kind = Kind::Text;
    // An offset and not a pointer, since the buffer may move as it grows; it must be read before
    // the insert below.
    c.text.offset = quint32(m_bytes.size());
    c.text.size = quint32(bytes.size());
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

void CapturedRows::take(const RowReader &r)
{
    // A whole row of cells is added at once, which cell() relies on: with 3 columns, column 1 of
    // row 2 is cell 2 * 3 + 1 = 7.
    const size_t first = m_cells.size();
    m_cells.resize(first + m_as.size());
    for (size_t i = 0; i < m_as.size(); ++i) {
        Cell &c = m_cells[first + i];
        const int column = int(i);
        if (m_as[i] == As::Text) {
            const QByteArrayView t = r.text(column);
            // Only a view without data can be a null, so isNull() is asked just then; an empty
            // text that is not null stays Text with size 0.
            if (t.data() == nullptr && r.isNull(column))
                c.kind = Kind::Null;
            else
                keepText(c, t);
            continue;
        }
        if (r.isNull(column)) {
            c.kind = Kind::Null;
        } else if (r.binaryDouble(column, c.d)) {
            c.kind = Kind::Double;
        } else {
            qint64 units = 0;
            int places = 0;
            if (r.fixedPoint(column, units, places)) {
                c.kind = Kind::Fixed;
                c.units = units;
                c.places = places;
            } else {
                keepText(c, r.number(column));
            }
        }
    }
    ++m_rows;
}

bool CapturedRows::Row::isNull(int i) const { return m_rows->cell(m_n, i).kind == Kind::Null; }

QByteArrayView CapturedRows::Row::text(int i) const
{
    const Cell &c = m_rows->cell(m_n, i);
    Q_ASSERT(c.kind == Kind::Null || c.kind == Kind::Text);
    if (c.kind != Kind::Text)
        return {};
    // The view points into the batch's own bytes and holds until the batch is cleared or takes
    // another row.
    return QByteArrayView(m_rows->m_bytes.data() + c.text.offset, qsizetype(c.text.size));
}

QByteArrayView CapturedRows::Row::number(int i) const
{
    const Cell &c = m_rows->cell(m_n, i);
    switch (c.kind) {
    case Kind::Null: return {};
    case Kind::Text: return text(i);
    // The scratch is part of the Row object, so this view must not outlive the Row.
    case Kind::Double: return QByteArrayView(m_scratch, doubleText(c.d, m_scratch));
    case Kind::Fixed: {
        if (c.places == 0) {
            const auto r = std::to_chars(m_scratch, m_scratch + sizeof m_scratch, c.units);
            return QByteArrayView(m_scratch, r.ptr - m_scratch);
        }
        // The Latin-1 bytes are a local, so they are copied to the scratch before a view is
        // returned.
        const QByteArray t = FixedDecimal{c.units, c.places}.toDecimal().toString().toLatin1();
        const qsizetype n = std::min<qsizetype>(t.size(), qsizetype(sizeof m_scratch));
        std::copy_n(t.constData(), n, m_scratch);
        return QByteArrayView(m_scratch, n);
    }
    }
    return {};
}

bool CapturedRows::Row::fixedPoint(int i, qint64 &units, int &places) const
{
    const Cell &c = m_rows->cell(m_n, i);
    if (c.kind == Kind::Double)
        return fixedPointOfDouble(c.d, units, places);
    // Null and Text have no fixed-point form here; decimalOf() then goes on to number().
    if (c.kind != Kind::Fixed)
        return false;
    units = c.units;
    places = c.places;
    return true;
}

int CapturedRows::Row::sign(int i) const
{
    const Cell &c = m_rows->cell(m_n, i);
    switch (c.kind) {
    case Kind::Null: return 0;
    // NaN and negative zero fail both comparisons and give 0.
    case Kind::Double: return c.d < 0 ? -1 : c.d > 0 ? 1 : 0;
    case Kind::Fixed: return c.units < 0 ? -1 : c.units > 0 ? 1 : 0;
    case Kind::Text: return signOfNumberText(text(i));
    }
    return 0;
}

qint64 CapturedRows::Row::integer(int i) const
{
    const Cell &c = m_rows->cell(m_n, i);
    switch (c.kind) {
    case Kind::Null: return 0;
    case Kind::Double: return qRound64(c.d);
    case Kind::Fixed:
        // Units 1250 with 2 places are 12.5, which rounds to 13.
        return c.places == 0 ? c.units : qRound64(double(c.units) / std::pow(10.0, c.places));
    case Kind::Text: return Query::toInteger(QVariant(QString::fromUtf8(text(i))));
    }
    return 0;
}

void readBeside(RowReader &reader, const std::vector<CapturedRows::As> &columns,
                const std::function<void(const CapturedRows &)> &work)
{
    // Enough rows that handing a batch over costs little beside reading it,
    // few enough that a batch stays in the cache it was written to.
    constexpr qsizetype kBatch = 1024;
    CapturedRows batches[2] = {CapturedRows(columns), CapturedRows(columns)};
    // The next batch read into `b`; false once the rows are read.
    auto fill = [&reader](CapturedRows &b) {
        b.clear();
        // False can come with a part-filled batch: 2500 rows give 1024, 1024 and 452. After
        // exactly 2048 rows the third batch is empty, hence the callers' checks of rowCount().
        while (b.rowCount() < kBatch) {
            if (!reader.next())
                return false;
            b.take(reader);
        }
        return true;
    };
    // The count is 0 where it is not known, and the second thread is then used.
    if (std::thread::hardware_concurrency() == 1) {
        for (bool more = true; more;) {
            more = fill(batches[0]);
            if (batches[0].rowCount() > 0)
                work(batches[0]);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable changed;
    const CapturedRows *handed = nullptr; // the batch the work has, null when it waits
    bool finished = false;
    std::exception_ptr error;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return handed != nullptr || finished; });
            // The handed batch is looked at before `finished`, so one handed over just before the
            // end is still worked on.
            if (!handed)
                return;
            // The work runs unlocked, but `handed` stays set until it is done, which keeps the
            // reading thread from handing over another batch.
            lock.unlock();
            std::exception_ptr failed;
            try {
                work(*handed);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            if (failed && !error)
                error = failed;
            handed = nullptr;
            changed.notify_all();
        }
    });
    // The work ends (with the batch it has) however the read ends.
    struct Ending {
        std::mutex &mutex;
        std::condition_variable &changed;
        bool &finished;
        std::thread &worker;
        ~Ending()
        {
            {
                // Set under the mutex, so the worker cannot miss it between testing its condition
                // and going to sleep.
                std::lock_guard lock(mutex);
                finished = true;
            }
            changed.notify_all();
            // A std::thread destroyed while joinable ends the program, and the worker uses locals
            // of this function, so it is joined before they go.
            worker.join();
        }
    } ending{mutex, changed, finished, worker};

    for (int next = 0, more = 1; more; next ^= 1) {
        CapturedRows &b = batches[next];
        // Filled without the lock. The worker can only have the other batch, since that one was
        // handed over after this one was done with.
        more = fill(b);
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return handed == nullptr; });
        if (error)
            break;
        if (b.rowCount() > 0) {
            handed = &b;
            changed.notify_all();
        }
    }
    // Declared after `ending`, so it is released first, also when the error is rethrown; the
    // destructor of `ending` needs the mutex.
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return handed == nullptr; });
    if (error)
        std::rethrow_exception(error);
}

} // namespace kovra::db
