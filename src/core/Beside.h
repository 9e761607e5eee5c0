// Work done on a second thread while this one goes on (with the database,
// which stays on this thread). wait() gives back what the work threw; the
// work is always waited for before the object goes.
// The work captures by value what it reads; by reference only what it
// writes or what is too big to copy, declared before the Beside (so that it
// outlives the work) and left alone by this thread until wait(). A local of
// a block that ends before wait() is never captured by reference.
#pragma once

#include <QtGlobal>

#include <exception>
#include <functional>
#include <thread>
#include <utility>

namespace kovra::core {

class Beside {
public:
    Beside() = default;
    Beside(const Beside &) = delete;
    Beside &operator=(const Beside &) = delete;
    ~Beside()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void start(std::function<void()> work)
    {
        Q_ASSERT(!m_thread.joinable());
        m_thread = std::thread([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                m_error = std::current_exception();
            }
        });
    }
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
    }

private:
    std::thread m_thread;
    std::exception_ptr m_error;
};

} // namespace kovra::core
