/*
 * A thread of its own reads the kernel's fanotify queue and notes which processes open the watched
 * path, while the test asks through a shared state. With a hold, the kernel keeps opens waiting
 * for a permission answer, so the thread has to answer them, and it puts off the first one that
 * the test's `which` accepts until `meanwhile` has run. The constructor either starts the thread
 * or leaves a reason and no state; the destructor stops and joins it before closing the
 * descriptors it uses. `openers` lets the thread catch up before it reads the list.
 */
#include "OpenWatch.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

namespace kovra::test {

// The watcher's lambda holds a shared pointer to this too, so it lives as long as the thread runs.
// `guard` covers `openers`, `held` and `cycles`.
struct OpenWatch::State {
    int fanotify = -1;
    int stop = -1;
    bool gated = false;
    Hold hold;
    mutable std::mutex guard;
    QList<qint64> openers;
    bool held = false;
    quint64 cycles = 0; // the watcher's looks at the kernel's queue so far
    std::condition_variable looked;
    std::thread watcher;

    // The kernel matches an answer to a waiting open by the descriptor's number, so `fd` has to be
    // the number that came with the event.
    void allow(int fd) const
    {
        const fanotify_response answer{fd, FAN_ALLOW};
        [[maybe_unused]] const ssize_t n = ::write(fanotify, &answer, sizeof answer);
    }

    // The event's file is closed before its open is answered: this
    // process's own locks of that file go with any descriptor of it that
    // it closes, and once answered the opener may take some.
    void answer(const fanotify_event_metadata &e) const
    {
        if (e.fd >= 0)
            ::close(e.fd);
        if (e.mask & FAN_OPEN_PERM)
            allow(e.fd);
    }

    QString pathOf(int fd) const
    {
        char link[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), link, sizeof link - 1);
        return n > 0 ? QFile::decodeName(QByteArray(link, int(n))) : QString();
    }

    void run()
    {
        int heldFd = -1;
        const auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread between;
        for (;;) {
            // The watcher answers the held open itself once `done` is set; the poll below times
            // out after 5 ms, so this is noticed even when no event comes.
            if (heldFd >= 0 && done->load()) {
                allow(heldFd);
                ::close(heldFd);
                heldFd = -1;
            }
            {
                const std::lock_guard<std::mutex> lock(guard);
                ++cycles;
            }
            looked.notify_all();
            pollfd fds[2] = {{fanotify, POLLIN, 0}, {stop, POLLIN, 0}};
            if (::poll(fds, 2, 5) < 0 && errno != EINTR)
                break;
            if (fds[1].revents & POLLIN)
                break;
            if (!(fds[0].revents & POLLIN))
                continue;
            alignas(fanotify_event_metadata) char buffer[8192];
            ssize_t n = ::read(fanotify, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            for (auto *e = reinterpret_cast<fanotify_event_metadata *>(buffer); FAN_EVENT_OK(e, n); e = FAN_EVENT_NEXT(e, n)) {
                {
                    const std::lock_guard<std::mutex> lock(guard);
                    if (!openers.contains(e->pid))
                        openers << e->pid;
                }
                // `which` runs on this thread before the open is answered, so it must not open a
                // watched file: nobody would be left to answer. `held` is read without the lock
                // since only this thread writes it.
                const bool hold = gated && !held && e->pid == ::getpid() && (e->mask & FAN_OPEN_PERM) && this->hold.which(pathOf(e->fd));
                if (!hold) {
                    answer(*e);
                    continue;
                }
                {
                    const std::lock_guard<std::mutex> lock(guard);
                    held = true;
                }
                // the file let go at once, its number kept (no later event
                // takes it) until the held open is answered
                const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                ::dup2(placeholder, e->fd);
                ::close(placeholder);
                heldFd = e->fd;
                // On a thread of its own, so that the loop still answers the opens `meanwhile`
                // makes.
                between = std::thread([meanwhile = this->hold.meanwhile, done] {
                    meanwhile();
                    done->store(true);
                });
            }
        }
        if (between.joinable())
            between.join();
        if (heldFd >= 0) {
            allow(heldFd);
            ::close(heldFd);
        }
    }
};

OpenWatch::OpenWatch(const QString &path, bool entries, Hold hold) : m_state(std::make_shared<State>())
{
    State &s = *m_state;
    s.gated = bool(hold.which);
    s.hold = std::move(hold);
    // Permission events need the content class. Without blocking, a read of an empty queue returns
    // at once and the loop can still see `stop`.
    s.fanotify = ::fanotify_init((s.gated ? FAN_CLASS_CONTENT : FAN_CLASS_NOTIF) | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
    if (s.fanotify < 0) {
        m_whyNot = QStringLiteral("the kernel's watch of opens is not to be had (%1): it is root's").arg(QString::fromLocal8Bit(std::strerror(errno)));
        m_state.reset();
        return;
    }
    const uint64_t mask = (s.gated ? FAN_OPEN_PERM : FAN_OPEN) | (entries ? FAN_EVENT_ON_CHILD : 0);
    if (::fanotify_mark(s.fanotify, FAN_MARK_ADD, mask, AT_FDCWD, QFile::encodeName(path).constData()) != 0) {
        m_whyNot = QStringLiteral("%1 cannot be watched: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(s.fanotify);
        m_state.reset();
        return;
    }
    s.stop = ::eventfd(0, EFD_CLOEXEC);
    s.watcher = std::thread([state = m_state] { state->run(); });
}

OpenWatch::~OpenWatch()
{
    if (!m_state)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_state->stop, &one, sizeof one);
    m_state->watcher.join();
    ::close(m_state->stop);
    ::close(m_state->fanotify); // answers what is still asked
}

bool OpenWatch::isValid() const { return m_state != nullptr; }

QList<qint64> OpenWatch::openers() const
{
    if (!m_state)
        return {};
    // what the kernel queued before this call is read by the watcher's next looks but one
    std::unique_lock<std::mutex> lock(m_state->guard);
    // `cycles` goes up as a look begins. If it stands at 7, look 7 may already be past its read;
    // at 9, look 8 has ended, and that one began after this call.
    const quint64 until = m_state->cycles + 2;
    m_state->looked.wait_for(lock, std::chrono::seconds(10), [this, until] { return m_state->cycles >= until; });
    return m_state->openers;
}

bool OpenWatch::held() const
{
    if (!m_state)
        return false;
    const std::lock_guard<std::mutex> lock(m_state->guard);
    return m_state->held;
}

} // namespace kovra::test
