#include "OpenMptEngine.h"

#include <malloc.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "FloatingPoint.h"
#include "HeardMeters.h"
#include "ModuleFile.h"
#include "SdlLibrary.h"

namespace hollow {
namespace {

// Reopening a lost output: first after 0.1 s, then at growing gaps of at most 0.4 s, so the sound
// is back within about half a second of the server's return. A failed try costs the worker a few
// milliseconds and never the user-interface thread.
constexpr std::int64_t kFirstRetryNs = 100'000'000;
constexpr std::int64_t kLongestRetryNs = 400'000'000;
// How often the worker asks an output that cannot tell of its own loss whether it still plays.
constexpr auto kLossWatchPeriod = std::chrono::milliseconds(100);
// How long Free lets the closing fade play out before it closes the device anyway.
constexpr auto kFreeFadeBudget = std::chrono::milliseconds(300);
// How long a freed song keeps sounding while the next one loads. The player frees a song just
// before it loads the next, and a load takes milliseconds; the old song playing on for them
// spares the listener a gap. Ample for any load (module files are bounded in size), and short
// enough that a free with no load behind it does not linger.
constexpr int kLoadHoldFrames = kOutputRate / 4;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

OpenMptEngine::OpenMptEngine() : mixer_(kOutputRate), clock_(kOutputRate), output_(*this) {}

OpenMptEngine::~OpenMptEngine() {
    // A program that ends before it asks for the output (another player was already running)
    // still lets the opening finish, then closes what it opened.
    if (earlyOpening_.joinable()) {
        earlyOpening_.join();
    }
    Free();
}

void OpenMptEngine::StartOutputEarly(std::string firstSong) {
    if (earlyOpening_.joinable() || initialised_) {
        return;
    }
    earlySong_ = std::move(firstSong);
    earlyOpening_ = std::thread([this] {
        // The output's own threads are started from here and inherit this thread's state.
        UseDefaultFloatingPointState();
        earlyAnswer_ = Open(kDefaultDevice, static_cast<std::uint32_t>(kOutputRate));
        if (earlyAnswer_ != 0 && !earlySong_.empty()) {
            std::string reason;  // a song that does not load is loaded, and told of, again
            earlyModule_ = LoadModuleFile(earlySong_, &reason);
        }
        // SDL keeps an error buffer for each thread that called it.
        SdlLibrary::ReleaseThreadState();
    });
}

bool OpenMptEngine::TakeEarlyOpening(std::int32_t device, std::uint32_t freq,
                                     std::uint32_t* answer) {
    if (!earlyOpening_.joinable()) {
        return false;
    }
    earlyOpening_.join();
    // Any other ask is answered as it always is (an output already open refuses it).
    if (device != kDefaultDevice || freq != static_cast<std::uint32_t>(kOutputRate)) {
        return false;
    }
    *answer = earlyAnswer_;
    return true;
}

void OpenMptEngine::Render(float* stereo, int frames, std::int64_t latencyFrames) {
    const std::lock_guard<std::mutex> lock(lock_);
    const std::int64_t first = mixer_.Ring().Written();
    mixer_.Render(stereo, frames);
    clock_.OnPeriod(NowNs(), first, frames, latencyFrames);
    // The lock guards the retired songs too.
    if (retiredWaiting_.load(std::memory_order_relaxed)) {
        for (const auto& song : retired_) {
            if (song != nullptr && !mixer_.Uses(&song->voice)) {
                worker_.Poke();
                break;
            }
        }
    }
}

int OpenMptEngine::TakeBack(int frames) {
    const std::lock_guard<std::mutex> lock(lock_);
    const int taken = mixer_.TakeBack(frames);
    if (taken > 0) {
        clock_.OnTakeBack(mixer_.Ring().Written());
    }
    return taken;
}

std::uint32_t OpenMptEngine::Init(std::int32_t device, std::uint32_t freq, std::uint32_t /*flags*/,
                                  std::uintptr_t /*window*/) {
    std::uint32_t early = 0;
    if (TakeEarlyOpening(device, freq, &early)) {
        return early;
    }
    return Open(device, freq);
}

std::uint32_t OpenMptEngine::Open(std::int32_t device, std::uint32_t freq) {
    if (initialised_) {
        lastError_ = "the sound output is already open";
        return 0;
    }
    if (device != kDefaultDevice) {
        lastError_ = "only the default sound output (-1) can be chosen";
        return 0;
    }
    if (freq != static_cast<std::uint32_t>(kOutputRate)) {
        lastError_ = "the sound output runs at " + std::to_string(kOutputRate) + " Hz only";
        return 0;
    }
    std::string reason;
    if (!output_.Open(rate_, &reason)) {
        lastError_ = reason;
        return 0;
    }
    lastError_.clear();
    initialised_ = true;
    retryDelayNs_ = kFirstRetryNs;
    // SDL keeps an error buffer per thread it is called from; the worker releases its own.
    worker_.Start([this] { return Upkeep(); }, [] { SdlLibrary::ReleaseThreadState(); });
    return 1;
}

std::uint32_t OpenMptEngine::Start() {
    return initialised_ ? 1 : 0;
}

std::chrono::nanoseconds OpenMptEngine::Upkeep() {
    const std::chrono::nanoseconds next = KeepOutputAlive();
    DisposeRetired();
    return next;
}

std::chrono::nanoseconds OpenMptEngine::KeepOutputAlive() {
    if (output_.IsOpen() && !output_.IsLost()) {
        return output_.NeedsWatching() ? kLossWatchPeriod : UpkeepWorker::kUntilPoked;
    }
    const std::int64_t now = NowNs();
    if (output_.IsOpen()) {
        // The server went away. Whatever it still held is gone; the song waits where it was.
        output_.Close();
        retryDelayNs_ = kFirstRetryNs;
        retryAtNs_ = now + retryDelayNs_;
        return std::chrono::nanoseconds(retryDelayNs_);
    }
    if (now >= retryAtNs_) {
        std::string reason;
        if (output_.Open(rate_, &reason)) {
            retryDelayNs_ = kFirstRetryNs;
            TellOutputOfSound();
            return output_.NeedsWatching() ? kLossWatchPeriod : UpkeepWorker::kUntilPoked;
        }
        retryDelayNs_ = std::min(retryDelayNs_ * 2, kLongestRetryNs);
        retryAtNs_ = now + retryDelayNs_;
    }
    return std::chrono::nanoseconds(retryAtNs_ - now);
}

void OpenMptEngine::TellOutputOfSound() {
    // A song that started while the output was away goes on on the reopened one, which queues
    // nothing until told of sound.
    const std::lock_guard<std::mutex> lock(lock_);
    if (!mixer_.Silent()) {
        output_.SoundChanged();
    }
}

void OpenMptEngine::DisposeRetired() {
    if (!retiredWaiting_.load()) {
        return;
    }
    std::vector<std::unique_ptr<Song>> unused;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        for (auto& song : retired_) {
            if (!mixer_.Uses(&song->voice)) {
                unused.push_back(std::move(song));
            }
        }
        std::erase(retired_, nullptr);
        retiredWaiting_.store(!retired_.empty());
    }
    if (unused.empty()) {
        return;
    }
    // Destroyed here, after the lock is gone, with what they still hold (the frames rendered
    // ahead; a module too, had it been playing on unbounded). Freed memory goes back to the system
    // too, so that a player left running for days keeps a steady size.
    unused.clear();
    ::malloc_trim(0);
}

OpenMptEngine::Song* OpenMptEngine::Find(MusicHandle handle) {
    const auto found = songs_.find(handle);
    return found == songs_.end() ? nullptr : found->second.get();
}

std::int64_t OpenMptEngine::HeardFrame() {
    return clock_.HeardFrame(NowNs());
}

bool OpenMptEngine::Audible(const Song& song) {
    if (!song.played) {
        return false;
    }
    const std::int64_t end = song.voice.endFrame.load(std::memory_order_acquire);
    return end < 0 || HeardFrame() < end;
}

MusicHandle OpenMptEngine::MusicLoad(bool fromMemory, const char* file, std::uint64_t /*offset*/,
                                     std::uint32_t /*length*/, std::uint32_t /*flags*/) {
    if (!initialised_) {
        return 0;
    }
    std::string reason;
    // Loading takes milliseconds (the size of a module file is bounded); it happens here, with
    // the audio thread playing on untouched.
    std::unique_ptr<openmpt::module> module;
    if (!fromMemory && file != nullptr) {
        // The song loaded ahead is the first one asked for, or none.
        module = std::exchange(earlyModule_, nullptr);
        if (!module || earlySong_ != file) {
            module = LoadModuleFile(file, &reason);
        }
    }
    if (!module) {
        // No successor for a song that was freed and still plays: it fades out now.
        const std::lock_guard<std::mutex> lock(lock_);
        mixer_.StopReleased();
        output_.SoundChanged();  // the freed song fades out now, not behind what is queued
        return 0;
    }
    auto song = std::make_unique<Song>();
    song->orders = static_cast<std::uint32_t>(std::max(0, module->get_num_orders()));
    song->voice.module = module.get();
    song->module = std::move(module);
    while (nextHandle_ == 0 || songs_.count(nextHandle_) != 0) {
        ++nextHandle_;
    }
    const MusicHandle handle = nextHandle_++;
    songs_.emplace(handle, std::move(song));
    return handle;
}

std::uint32_t OpenMptEngine::MusicFree(MusicHandle handle) {
    const auto found = songs_.find(handle);
    if (found == songs_.end()) {
        return 0;
    }
    std::unique_ptr<openmpt::module> module;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        Song& song = *found->second;
        // It plays on until the next song starts under its fade, or fades out alone soon; what
        // it still plays is rendered now, so its module can go before the next one loads.
        mixer_.Release(&song.voice, kLoadHoldFrames);
        if (mixer_.Detach(&song.voice)) {
            module = std::move(song.module);
        }
        retired_.push_back(std::move(found->second));
        retiredWaiting_.store(true);
    }
    songs_.erase(found);
    module.reset();  // here, not on the worker: the next song's load reuses its memory
    return 1;
}

std::uint32_t OpenMptEngine::MusicGetLength(MusicHandle handle, std::uint32_t playLength) {
    const Song* song = Find(handle);
    if (song == nullptr || playLength != 0) {
        return kError;
    }
    return song->orders;
}

std::uint32_t OpenMptEngine::MusicPlay(MusicHandle handle) {
    Song* song = Find(handle);
    if (song == nullptr) {
        return 0;
    }
    const std::lock_guard<std::mutex> lock(lock_);
    // Seeking is quick; doing it here keeps the audio thread from ever seeing a half-rewound song.
    song->module->set_position_order_row(0, 0);
    song->voice.Rewind();
    mixer_.Start(&song->voice);
    // Under the lock: before the song's first frame is rendered. The song is heard from the
    // point playing now, not behind what was queued before it.
    output_.SoundChanged();
    song->played = true;
    return 1;
}

std::uint32_t OpenMptEngine::ChannelIsActive(MusicHandle handle) {
    const Song* song = Find(handle);
    return song != nullptr && Audible(*song) ? 1 : 0;
}

std::uint32_t OpenMptEngine::ChannelGetLevel(MusicHandle handle) {
    const Song* song = Find(handle);
    if (song == nullptr || !Audible(*song)) {
        return 0;
    }
    return HeardLevel(mixer_.Ring(), HeardFrame());
}

std::uint32_t OpenMptEngine::ChannelGetPosition(MusicHandle handle) {
    const Song* song = Find(handle);
    if (song == nullptr) {
        return kError;
    }
    const Voice& voice = song->voice;
    const std::int64_t heard = HeardFrame();
    const std::int64_t first = voice.firstFrame.load(std::memory_order_acquire);
    const std::int64_t end = voice.endFrame.load(std::memory_order_acquire);
    if (!song->played || first < 0 || heard <= first) {
        return 0;
    }
    const auto lastOrder = static_cast<std::uint32_t>(voice.lastOrder.load());
    if (end >= 0 && heard >= end) {
        return lastOrder;  // libopenmpt is back at order 0 by now; the last one played stays
    }
    std::uint16_t order = 0;
    return mixer_.Ring().OrderAt(heard - 1, &order) ? order : lastOrder;
}

std::uint32_t OpenMptEngine::ChannelGetData(MusicHandle handle, float* buffer,
                                            std::uint32_t flags) {
    const Song* song = Find(handle);
    if (flags != kDataFft256 || buffer == nullptr || song == nullptr || !song->played) {
        return kError;
    }
    HeardSpectrum(mixer_.Ring(), HeardFrame(), spectrum_, buffer);
    return Spectrum256::kSize * 2 * sizeof(float);
}

std::int64_t OpenMptEngine::MusicDurationMicroseconds(MusicHandle handle) {
    const Song* song = Find(handle);
    if (song == nullptr) {
        return kUnknown;
    }
    double seconds = 0.0;
    {
        // The audio thread renders from this module; libopenmpt allows one caller at a time.
        const std::lock_guard<std::mutex> lock(lock_);
        seconds = song->module->get_duration_seconds();
    }
    return std::isfinite(seconds) && seconds >= 0.0 ? std::llround(seconds * 1e6) : kUnknown;
}

std::int64_t OpenMptEngine::MusicHeardMicroseconds(MusicHandle handle) {
    const Song* song = Find(handle);
    if (song == nullptr || !song->played) {
        return 0;
    }
    const std::int64_t first = song->voice.firstFrame.load(std::memory_order_acquire);
    const std::int64_t end = song->voice.endFrame.load(std::memory_order_acquire);
    if (first < 0) {
        return 0;
    }
    std::int64_t heard = HeardFrame();
    if (end >= 0) {
        heard = std::min(heard, end);
    }
    return std::max<std::int64_t>(0, heard - first) * 1'000'000 / rate_;
}

void OpenMptEngine::FadeOutAndWait() {
    std::int64_t fadeEnd = -1;
    const auto deadline = std::chrono::steady_clock::now() + kFreeFadeBudget;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        mixer_.StopAll();
        output_.SoundChanged();  // the fade is heard now, not behind what is queued
    }
    // Closing the device drops whatever it still holds, so let the fade be heard first.
    while (output_.IsOpen() && !output_.IsLost() && std::chrono::steady_clock::now() < deadline) {
        if (fadeEnd < 0) {
            const std::lock_guard<std::mutex> lock(lock_);
            if (mixer_.Silent()) {
                fadeEnd = mixer_.Ring().Written();
            }
        }
        if (fadeEnd >= 0 && HeardFrame() >= fadeEnd) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::uint32_t OpenMptEngine::Free() {
    if (!initialised_) {
        return 0;
    }
    worker_.Stop();  // from here on this thread alone touches the output
    FadeOutAndWait();
    output_.Close();
    mixer_.Forget();
    initialised_ = false;
    songs_.clear();
    retired_.clear();
    return 1;
}

}  // namespace hollow
