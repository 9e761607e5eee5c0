#include "market/Workbook.h"

#include "core/Decimal.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "market/XlsReaderPath.h" // KOVRA_XLS_READER_BUILT: the helper of this build

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>

namespace kovra::market {

namespace workbook_detail {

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

// The helper's output, read cell by cell; false at the first thing that is
// not as the helper writes it.
class CellStream {
public:
    explicit CellStream(const QByteArray &bytes) : m_p(bytes.constData()), m_end(bytes.constData() + bytes.size()) {}

    bool header(qint64 &rows, qint64 &cols)
    {
        static const char magic[] = "KXLS1\n";
        const auto n = qsizetype(sizeof magic - 1);
        if (m_end - m_p < n || std::memcmp(m_p, magic, size_t(n)) != 0)
            return false;
        m_p += n;
        return whole(rows, ' ') && whole(cols, '\n') && rows <= 65536 && cols <= 256;
    }
    bool cell(QVariant &out)
    {
        if (m_p >= m_end)
            return false;
        const char kind = *m_p++;
        qint64 length = 0;
        if (!whole(length, ':') || length > m_end - m_p)
            return false;
        const QByteArray value(m_p, qsizetype(length));
        m_p += length;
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
    bool atEnd() const { return m_p == m_end; }

private:
    bool whole(qint64 &n, char end)
    {
        n = 0;
        const char *start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9' && m_p - start < 12)
            n = n * 10 + (*m_p++ - '0');
        if (m_p == start || m_p >= m_end || *m_p != end)
            return false;
        ++m_p;
        return true;
    }

    const char *m_p, *m_end;
};

QList<QVariantList> cellsOf(const QByteArray &bytes, const QString &path, const QString &fileBox)
{
    const auto broken = [&] { return unreadable(path, QStringLiteral("its reader handed back no cells that can be read"), fileBox); };
    CellStream in(bytes);
    qint64 rows = 0, cols = 0;
    if (!in.header(rows, cols))
        throw broken();
    QList<QVariantList> out;
    out.reserve(qsizetype(rows));
    for (qint64 r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(qsizetype(cols));
        for (qint64 c = 0; c < cols; ++c) {
            QVariant v;
            if (!in.cell(v))
                throw broken();
            row << std::move(v);
        }
        out << std::move(row);
    }
    if (!in.atEnd())
        throw broken();
    return out;
}

} // namespace workbook_detail
using namespace workbook_detail;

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

QList<QVariantList> readFirstSheet(const QString &path, const QString &fileBox) { return readFirstSheet(XlsReader{}, path, fileBox); }

QList<QVariantList> readFirstSheet(const XlsReader &reader, const QString &path, const QString &fileBox)
{
    if (auto refusal = plainEntryRefusal(path))
        throw Refusal(refusal->text(nothingImported()), fileBox);
    if (!QFileInfo(path).isFile())
        throw unreadable(path, QStringLiteral("no such file"), fileBox);
    // The helper reads the file opened here, by its descriptor: never another
    // put under its name meanwhile.
    PlainFile source(path);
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
    // false as well for a helper that has already ended: only one still
    // running has run out of time.
    if (!p.waitForFinished(seconds * 1000) && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        throw unreadable(path, QStringLiteral("reading it took longer than %1 seconds").arg(seconds), fileBox);
    }
    if (p.exitStatus() == QProcess::CrashExit)
        throw unreadable(path, QStringLiteral("its reading stopped on a fault of the workbook"), fileBox);
    if (p.exitCode() != 0) {
        QString why = QString::fromUtf8(p.readAllStandardError()).simplified().left(200);
        if (why.isEmpty())
            why = QStringLiteral("its reading stopped with status %1").arg(p.exitCode());
        throw unreadable(path, why, fileBox);
    }
    return cellsOf(p.readAllStandardOutput(), path, fileBox);
}

} // namespace kovra::market
