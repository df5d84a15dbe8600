#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace hollow {

// A thread of its own for the engine's slow chores (reopening a lost output, destroying freed
// modules), so that no call from the user-interface thread ever waits for them. It sleeps until
// poked, or until the time the chore last asked to be run again, whichever comes first: a player
// that is playing along with nothing to look after costs it no wake-ups at all.
class UpkeepWorker {
  public:
    // What the chore returns when nothing is due until the next poke.
    static constexpr std::chrono::nanoseconds kUntilPoked = std::chrono::nanoseconds::max();
    // Runs the chore and tells how long the worker may sleep before running it again unpoked.
    using Chore = std::function<std::chrono::nanoseconds()>;

    UpkeepWorker();
    ~UpkeepWorker();
    UpkeepWorker(const UpkeepWorker&) = delete;
    UpkeepWorker& operator=(const UpkeepWorker&) = delete;

    // Runs `chore` once at once and then as it asks, and `farewell` on the thread just before it
    // ends (for libraries that keep per-thread state to be released there).
    void Start(Chore chore, std::function<void()> farewell = {});
    // Waits for the chore under way, if any, and ends the thread. Harmless when not running.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Any thread, the audio thread included: has the chore run soon. Never blocks nor allocates,
    // and costs a system call only when no poke is pending already.
    void Poke();

  private:
    void Run();
    // Sleeps until poked or `timeout` has passed.
    void Sleep(std::chrono::nanoseconds timeout);

    Chore chore_;
    std::function<void()> farewell_;
    int event_ = -1;  // an eventfd: the poke's doorbell
    std::atomic<bool> poked_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace hollow
