#include "UpkeepWorker.h"

#include <utility>

namespace hollow {

void UpkeepWorker::Start(std::function<void()> chore, std::chrono::milliseconds period,
                         std::function<void()> farewell) {
    Stop();
    chore_ = std::move(chore);
    farewell_ = std::move(farewell);
    period_ = period;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void UpkeepWorker::Stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void UpkeepWorker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
        lock.unlock();
        chore_();
        lock.lock();
    }
    lock.unlock();
    if (farewell_) {
        farewell_();
    }
}

}  // namespace hollow
