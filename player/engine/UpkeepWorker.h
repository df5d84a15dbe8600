#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hollow {

// A thread of its own for the engine's slow chores (reopening a lost output, destroying freed
// modules), so that no call from the user-interface thread ever waits for them. It runs the chore
// once per period until stopped.
class UpkeepWorker {
  public:
    UpkeepWorker() = default;
    ~UpkeepWorker() { Stop(); }
    UpkeepWorker(const UpkeepWorker&) = delete;
    UpkeepWorker& operator=(const UpkeepWorker&) = delete;

    // Runs `chore` once per `period`, and `farewell` on the thread just before it ends (for
    // libraries that keep per-thread state to be released there).
    void Start(std::function<void()> chore, std::chrono::milliseconds period,
               std::function<void()> farewell = {});
    // Waits for the chore under way, if any, and ends the thread. Harmless when not running.
    void Stop();
    bool Running() const { return thread_.joinable(); }

  private:
    void Run();

    std::function<void()> chore_;
    std::function<void()> farewell_;
    std::chrono::milliseconds period_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace hollow
