#include "RenderWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvanta {
namespace {

class Workers {
public:
    // The process's end: the workers still running get two seconds; one that is stuck longer (its
    // device's store never came free) is left as it was.
    ~Workers() {
        join(2000);
        std::lock_guard lock(m_mutex);
        for (Worker& w : m_workers)
            w.thread.detach();
    }

    bool start(std::function<void()> work) {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::lock_guard lock(m_mutex);
        reapEnded();
        try {
            m_workers.push_back({std::thread([work = std::move(work), ended] {
                                     work();
                                     ended->store(true);
                                 }),
                                 ended});
        } catch (...) {
            return false;
        }
        return true;
    }

    bool join(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                reapEnded();
                if (m_workers.empty())
                    return true;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set as the work's last step; the join is short
    };

    // Joins the workers whose work has ended (m_mutex held).
    void reapEnded() {
        auto alive = std::partition(m_workers.begin(), m_workers.end(), [](const Worker& w) { return !w.ended->load(); });
        for (auto it = alive; it != m_workers.end(); ++it)
            it->thread.join();
        m_workers.erase(alive, m_workers.end());
    }

    std::mutex m_mutex;
    std::vector<Worker> m_workers;
};

Workers& workers() {
    static Workers instance;
    return instance;
}

} // namespace

bool startRenderWorker(std::function<void()> work) {
    return workers().start(std::move(work));
}

bool joinRenderWorkers(int timeoutMs) {
    return workers().join(timeoutMs);
}

} // namespace corvanta
