#include "EarlySoundStart.h"

#include <utility>

#include "FloatingPoint.h"
#include "PlayerController.h"
#include "SdlLibrary.h"

namespace hollow {

EarlySoundStart::EarlySoundStart(SoundLibrary& library, SongTimes& times)
    : library_(library), times_(times), thread_([this] { Run(); }) {}

EarlySoundStart::~EarlySoundStart() {
    Finish();
}

void EarlySoundStart::Run() {
    // The output's own threads are started from here and inherit this thread's state.
    UseDefaultFloatingPointState();
    const std::uint32_t opened = library_.Init(kDefaultDevice, PlayerController::kSampleRate,
                                               PlayerController::kInitFlags, 0);
    // The player starts an output it has opened at once; started here, that call need not wait
    // for the song loading below.
    const std::uint32_t started = opened != 0 ? library_.Start() : 0;
    std::unique_lock lock(mutex_);
    opened_ = true;
    opening_ = opened;
    starting_ = started;
    changed_.notify_all();
    if (opened != 0) {
        changed_.wait(lock, [this] { return ahead_.has_value() || closing_; });
        if (ahead_.has_value()) {
            const std::string file = *ahead_;
            lock.unlock();
            aheadHandle_ =
                library_.MusicLoad(false, file.c_str(), 0, 0, PlayerController::kLoadFlags);
        }
    }
    // SDL keeps an error buffer for each thread that called it.
    SdlLibrary::ReleaseThreadState();
}

void EarlySoundStart::LoadAhead(std::string file) {
    const std::lock_guard lock(mutex_);
    if (!closing_) {
        ahead_ = std::move(file);
        changed_.notify_all();
    }
}

void EarlySoundStart::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

std::uint32_t EarlySoundStart::Init(std::int32_t device, std::uint32_t freq, std::uint32_t flags,
                                    std::uintptr_t window) {
    if (initAnswered_ || finished_) {
        Finish();
        return library_.Init(device, freq, flags, window);
    }
    initAnswered_ = true;
    std::uint32_t opening = 0;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return opened_; });
        opening = opening_;
    }
    if (opening == 0) {
        Finish();  // the thread ends right away: nothing more to wait for
    }
    return opening;
}

MusicHandle EarlySoundStart::MusicLoad(bool fromMemory, const char* file, std::uint64_t offset,
                                       std::uint32_t length, std::uint32_t flags) {
    Finish();
    if (!loadAnswered_) {
        loadAnswered_ = true;
        const std::string ahead = ahead_.value_or(std::string());
        if (aheadHandle_ != 0 && !fromMemory && file != nullptr && ahead == file) {
            return aheadHandle_;
        }
        if (aheadHandle_ != 0) {
            library_.MusicFree(aheadHandle_);  // another song came first
        }
    }
    return library_.MusicLoad(fromMemory, file, offset, length, flags);
}

std::uint32_t EarlySoundStart::Start() {
    // The first start after the opening the thread answered is the one the thread made.
    if (initAnswered_ && !startAnswered_) {
        startAnswered_ = true;
        const std::lock_guard lock(mutex_);
        if (opening_ != 0) {
            return starting_;
        }
    }
    startAnswered_ = true;
    return Library().Start();
}
std::uint32_t EarlySoundStart::MusicFree(MusicHandle handle) {
    return Library().MusicFree(handle);
}
std::uint32_t EarlySoundStart::MusicGetLength(MusicHandle handle, std::uint32_t playLength) {
    return Library().MusicGetLength(handle, playLength);
}
std::uint32_t EarlySoundStart::MusicPlay(MusicHandle handle) {
    return Library().MusicPlay(handle);
}
std::uint32_t EarlySoundStart::ChannelIsActive(MusicHandle handle) {
    return Library().ChannelIsActive(handle);
}
std::uint32_t EarlySoundStart::ChannelGetLevel(MusicHandle handle) {
    return Library().ChannelGetLevel(handle);
}
std::uint32_t EarlySoundStart::ChannelGetPosition(MusicHandle handle) {
    return Library().ChannelGetPosition(handle);
}
std::uint32_t EarlySoundStart::ChannelGetData(MusicHandle handle, float* buffer,
                                              std::uint32_t flags) {
    return Library().ChannelGetData(handle, buffer, flags);
}
std::uint32_t EarlySoundStart::Free() {
    return Library().Free();
}
std::int64_t EarlySoundStart::MusicDurationMicroseconds(MusicHandle handle) {
    return Times().MusicDurationMicroseconds(handle);
}
std::int64_t EarlySoundStart::MusicHeardMicroseconds(MusicHandle handle) {
    return Times().MusicHeardMicroseconds(handle);
}

}  // namespace hollow
