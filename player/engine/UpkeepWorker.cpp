#include "UpkeepWorker.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace hollow {

UpkeepWorker::UpkeepWorker() : event_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

UpkeepWorker::~UpkeepWorker() {
    Stop();
    if (event_ >= 0) {
        ::close(event_);
    }
}

void UpkeepWorker::Start(Chore chore, std::function<void()> farewell) {
    Stop();
    chore_ = std::move(chore);
    farewell_ = std::move(farewell);
    stopping_.store(false);
    poked_.store(true);  // the first round runs at once
    thread_ = std::thread([this] { Run(); });
}

void UpkeepWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event_, &one, sizeof one);
    thread_.join();
}

void UpkeepWorker::Poke() {
    // A poke already pending rings again only after the worker has answered it.
    if (!poked_.exchange(true)) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(event_, &one, sizeof one);
    }
}

void UpkeepWorker::Sleep(std::chrono::nanoseconds timeout) {
    int timeoutMs = -1;
    if (timeout != kUntilPoked) {
        // Rounded up, so that a chore due in 0.5 ms does not make the worker spin.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
        timeoutMs = static_cast<int>(std::clamp<std::int64_t>(ms, 0, 60'000));
    }
    if (event_ < 0) {
        // No doorbell (the process was out of descriptors): look every 20 ms instead.
        timeoutMs = timeoutMs < 0 ? 20 : std::min(timeoutMs, 20);
    }
    pollfd doorbell{event_, POLLIN, 0};
    ::poll(&doorbell, 1, timeoutMs);
    std::uint64_t rings = 0;
    [[maybe_unused]] const ssize_t read = ::read(event_, &rings, sizeof rings);
}

void UpkeepWorker::Run() {
    std::chrono::nanoseconds timeout{0};
    while (!stopping_.load()) {
        // A poke that is pending already only needs its doorbell emptied.
        Sleep(poked_.load() ? std::chrono::nanoseconds{0} : timeout);
        if (stopping_.load()) {
            break;
        }
        // Answered before the chore runs, so that a poke from now on rings again and whatever
        // it announces is seen by this round or the next.
        poked_.store(false);
        timeout = chore_();
    }
    if (farewell_) {
        farewell_();
    }
}

}  // namespace hollow
