#include "market/Workbook.h"

#include "core/Decimal.h"
#include "core/LineReader.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "market/XlsReaderPath.h" // KOVRA_XLS_READER_BUILT: the helper of this build

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>

namespace kovra::market {

namespace workbook_detail {

static_assert(kMaxCellText == LineReader::kMaxLine, "a cell is bounded as a line is");

constexpr const char *kHelper = "kovra-xls-reader";

// Under the address sanitizer a program reserves far more address space
// than any limit would leave it: the helper then runs without one (the
// sanitizer itself stops a bad read).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMayLimitMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMayLimitMemory = false;
#else
constexpr bool kMayLimitMemory = true;
#endif
#else
constexpr bool kMayLimitMemory = true;
#endif

Refusal unreadable(const QString &path, const QString &why, const QString &fileBox)
{
    return Refusal(QStringLiteral("The file %1 is not an Excel workbook that can be read (%2).\nNothing was imported.").arg(path, why),
                   fileBox);
}

// The helper's output, taken as it comes, cell by cell, so that no more of it
// is held than the cells read and one cell's bytes: a refusal at the first
// thing that is not as the helper writes it, and at a cell past kMaxCellText.
class CellReader {
public:
    CellReader(const QString &path, const QString &fileBox) : m_path(path), m_box(fileBox) {}

    // Takes the complete items at the front of `pending` and drops them from it.
    void take(QByteArray &pending)
    {
        qsizetype at = 0;
        while (m_rows < 0 || m_taken < m_rows * m_cols) {
            const qsizetype used = m_rows < 0 ? header(pending, at) : cell(pending, at);
            if (used == 0)
                break; // the rest is still to come
            at += used;
        }
        pending.remove(0, at);
    }
    // The sheet, once the helper has ended and all its output was taken.
    QList<QVariantList> finish(const QByteArray &rest)
    {
        if (m_rows < 0 || m_taken < m_rows * m_cols || !rest.isEmpty())
            throw broken();
        while (m_out.size() < m_rows) // rows of no column
            m_out << QVariantList();
        return std::move(m_out);
    }

private:
    Refusal broken() const { return unreadable(m_path, QStringLiteral("its reader handed back no cells that can be read"), m_box); }

    // A whole number of up to 12 digits ended by `end` at `at`: its value and
    // the bytes it takes (0 while they are still to come).
    qsizetype whole(const QByteArray &b, qsizetype at, char end, qint64 &n) const
    {
        n = 0;
        qsizetype i = at;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9' && i - at < 12)
            n = n * 10 + (b[i++] - '0');
        if (i == b.size())
            return 0;
        if (i == at || b[i] != end)
            throw broken();
        return i + 1 - at;
    }

    qsizetype header(const QByteArray &b, qsizetype at)
    {
        static constexpr char magic[] = "KXLS1\n";
        const qsizetype n = qsizetype(sizeof magic - 1);
        if (b.size() - at < n)
            return 0;
        if (std::memcmp(b.constData() + at, magic, size_t(n)) != 0)
            throw broken();
        qint64 rows = 0, cols = 0;
        const qsizetype r = whole(b, at + n, ' ', rows);
        const qsizetype c = r ? whole(b, at + n + r, '\n', cols) : 0;
        if (c == 0)
            return 0;
        if (rows > 65536 || cols > 256)
            throw broken();
        m_rows = rows;
        m_cols = cols;
        m_out.reserve(qsizetype(rows));
        return n + r + c;
    }

    qsizetype cell(const QByteArray &b, qsizetype at)
    {
        if (at >= b.size())
            return 0;
        const char kind = b[at];
        qint64 length = 0;
        const qsizetype head = whole(b, at + 1, ':', length);
        if (head == 0)
            return 0;
        if (length > 4 * kMaxCellText) // UTF-8: more than kMaxCellText characters whatever they are
            throw tooLong();
        if (b.size() - at - 1 - head < length)
            return 0;
        QVariant v;
        if (!value(kind, QByteArray(b.constData() + at + 1 + head, qsizetype(length)), v))
            throw broken();
        if (m_taken % m_cols == 0)
            m_out << QVariantList();
        m_out.last() << std::move(v);
        ++m_taken;
        return 1 + head + qsizetype(length);
    }

    Refusal tooLong() const { return unreadable(m_path, cellTooLongReason(m_taken / m_cols, m_taken % m_cols), m_box); }

    bool value(char kind, const QByteArray &value, QVariant &out) const
    {
        switch (kind) {
        case 'E':
            out = QVariant();
            return true;
        case 'I': {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            out = QVariant::fromValue(Decimal(n));
            return ok;
        }
        case 'D': {
            bool ok = false;
            const quint64 bits = value.toULongLong(&ok, 16);
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            if (!ok || value.size() != 16 || !std::isfinite(d))
                return false;
            out = QVariant::fromValue(Decimal::fromDouble(d));
            return true;
        }
        case 'S': {
            const QString t = QString::fromUtf8(value);
            if (t.size() > kMaxCellText)
                throw tooLong();
            out = t.isEmpty() ? QVariant() : QVariant(t);
            return true;
        }
        case 'T':
            out = QVariant(QDate::fromString(QString::fromLatin1(value).left(10), QStringLiteral("yyyy-MM-dd")));
            return true;
        default:
            return false;
        }
    }

    QString m_path, m_box;
    qint64 m_rows = -1, m_cols = 0, m_taken = 0;
    QList<QVariantList> m_out;
};

} // namespace workbook_detail
using namespace workbook_detail;

QString cellName(qint64 row, qint64 column)
{
    QString name;
    for (qint64 c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (c - 1) % 26)));
    return name + QString::number(row + 1);
}

QString cellTooLongReason(qint64 row, qint64 column)
{
    return QStringLiteral("its cell %1 is longer than %2 characters").arg(cellName(row, column)).arg(kMaxCellText);
}

QString xlsReaderProgram()
{
    const QString named = qEnvironmentVariable("KOVRA_XLS_READER");
    if (!named.isEmpty())
        return named;
    QStringList places;
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kHelper));
    places << QString::fromUtf8(KOVRA_XLS_READER_BUILT);
    for (const QString &p : places)
        if (QFileInfo(p).isExecutable() && QFileInfo(p).isFile())
            return p;
    return QString();
}

QList<QVariantList> readFirstSheet(const QString &path, const MissingFileWords &missing, const QString &fileBox)
{
    return readFirstSheet(XlsReader{}, path, missing, fileBox);
}

QList<QVariantList> readFirstSheet(const XlsReader &reader, const QString &path, const MissingFileWords &missing, const QString &fileBox)
{
    if (auto refusal = fileToReadRefusal(path, missing))
        throw Refusal(refusal->text(nothingImported()), fileBox);
    // The helper reads the file opened here, by its descriptor: never another
    // put under its name meanwhile.
    PlainFile source(path, missing);
    if (!source.open(QIODevice::ReadOnly))
        throw Refusal(notOpenedText(source.refusal(), nothingImported(), QStringLiteral("The file %1 cannot be read: %2").arg(path, source.errorString())),
                      fileBox);
    const int fd = source.handle();
    const QString program = reader.program.isEmpty() ? xlsReaderProgram() : reader.program;
    if (program.isEmpty())
        throw unreadable(path, QStringLiteral("the reader of .xls files, %1, is not installed beside the program").arg(QLatin1String(kHelper)),
                         fileBox);
    QProcess p;
    p.setProgram(program);
    p.setArguments({QStringLiteral("/dev/fd/%1").arg(fd)});
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 memory = kMayLimitMemory ? reader.memoryBytes : 0;
    const int seconds = reader.seconds;
    p.setChildProcessModifier([memory, seconds, fd] {
        // In the child, before the helper starts: only calls safe after fork.
        ::fcntl(fd, F_SETFD, 0); // the helper keeps the file
        if (memory > 0) {
            const rlimit as{rlim_t(memory), rlim_t(memory)};
            setrlimit(RLIMIT_AS, &as);
        }
        // A backstop for a helper the program no longer waits for.
        const rlimit cpu{rlim_t(seconds) + 5, rlim_t(seconds) + 6};
        setrlimit(RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        setrlimit(RLIMIT_CORE, &core);
    });
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted())
        throw unreadable(path, QStringLiteral("the reader of .xls files %1 cannot be started: %2").arg(program, p.errorString()), fileBox);
    p.closeWriteChannel();
    // The cells taken as the helper writes them: a cell past the bound is
    // refused as it is announced, and the helper stopped.
    CellReader cells(path, fileBox);
    QByteArray pending;
    const QDeadlineTimer deadline(qint64(seconds) * 1000);
    const auto stop = [&p] {
        p.kill();
        p.waitForFinished();
    };
    try {
        for (;;) {
            pending += p.readAllStandardOutput();
            cells.take(pending);
            if (p.state() == QProcess::NotRunning)
                break;
            // false as well for a helper that has ended meanwhile: only one
            // still running has run out of time.
            if (!p.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))) && p.state() != QProcess::NotRunning
                && deadline.hasExpired())
                throw unreadable(path, QStringLiteral("reading it took longer than %1 seconds").arg(seconds), fileBox);
        }
    } catch (const Refusal &) {
        stop();
        throw;
    }
    pending += p.readAllStandardOutput();
    cells.take(pending);
    if (p.exitStatus() == QProcess::CrashExit)
        throw unreadable(path, QStringLiteral("its reading stopped on a fault of the workbook"), fileBox);
    if (p.exitCode() != 0) {
        QString why = QString::fromUtf8(p.readAllStandardError()).simplified().left(200);
        if (why.isEmpty())
            why = QStringLiteral("its reading stopped with status %1").arg(p.exitCode());
        throw unreadable(path, why, fileBox);
    }
    return cells.finish(pending);
}

} // namespace kovra::market
