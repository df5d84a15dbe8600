// Plays a module through the real engine into a PulseAudio null sink while recording the sink's
// monitor, then compares the recording with libopenmpt's offline rendering of the same module
// and with the level readings the engine gave while it played.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "OpenMptEngine.h"
#include "OutputRate.h"
#include "PulseOutput.h"
#include "SdlLibrary.h"
#include "TestSongs.h"

extern char** environ;

namespace hollow {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindow = kOutputRate / 50;  // 20 ms, the level meter's window

// parec writing the null sink's monitor as raw 16-bit stereo into a file.
class MonitorRecorder {
  public:
    explicit MonitorRecorder(std::string path) : path_(std::move(path)) {
        std::vector<std::string> args = {"parec",          "--device=nullsink.monitor",
                                         "--format=s16le", "--rate=" + std::to_string(kOutputRate),
                                         "--channels=2",   "--latency-msec=10",
                                         "--raw",          path_};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawnp(&pid_, "parec", nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
        }
    }
    ~MonitorRecorder() { Stop(); }

    bool Running() const { return pid_ != 0; }
    std::int64_t FramesSoFar() const {
        struct stat info {};
        return ::stat(path_.c_str(), &info) == 0 ? info.st_size / 4 : 0;
    }
    void Stop() {
        if (pid_ != 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }
    // Interleaved stereo, as recorded.
    std::vector<std::int16_t> Samples() const {
        std::ifstream file(path_, std::ios::binary);
        std::vector<char> raw((std::istreambuf_iterator<char>(file)), {});
        std::vector<std::int16_t> samples;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            samples.push_back(static_cast<std::int16_t>(
                static_cast<std::uint8_t>(raw[i]) | (static_cast<std::uint8_t>(raw[i + 1]) << 8)));
        }
        return samples;
    }
    // Left channel as floats.
    std::vector<float> Left() const {
        const std::vector<std::int16_t> samples = Samples();
        std::vector<float> left;
        for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            left.push_back(static_cast<float>(samples[i]) / 32768.0f);
        }
        return left;
    }

  private:
    std::string path_;
    pid_t pid_ = 0;
};

// Peak of |x| over the 20 ms before `end`.
double PeakBefore(const std::vector<float>& x, std::int64_t end) {
    float peak = 0.0f;
    for (std::int64_t i = std::max<std::int64_t>(0, end - kWindow);
         i < std::min<std::int64_t>(end, static_cast<std::int64_t>(x.size())); ++i) {
        peak = std::max(peak, std::fabs(x[static_cast<std::size_t>(i)]));
    }
    return peak;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t n = std::min(a.size(), b.size());
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= static_cast<double>(n);
    mb /= static_cast<double>(n);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0.0;
}

// The 20 ms peak envelope, one value every millisecond.
constexpr int kStepFrames = 44;
constexpr std::size_t kSegmentSteps = 1000;  // about a second

std::vector<double> Envelope(const std::vector<float>& x) {
    std::vector<double> envelope;
    for (std::int64_t end = kWindow; end <= static_cast<std::int64_t>(x.size());
         end += kStepFrames) {
        envelope.push_back(PeakBefore(x, end));
    }
    return envelope;
}

// The best correlation of `segment` with any stretch of `envelope`.
double BestMatch(const std::vector<double>& envelope, const std::vector<double>& segment) {
    double best = -1.0;
    for (std::size_t shift = 0; shift + segment.size() <= envelope.size(); shift += 2) {
        const std::vector<double> part(
            envelope.begin() + static_cast<long>(shift),
            envelope.begin() + static_cast<long>(shift + segment.size()));
        best = std::max(best, Correlation(part, segment));
    }
    return best;
}

std::string SinkInputLatencies() {
    std::string text;
    if (FILE* pipe = ::popen("pactl list sink-inputs 2>/dev/null | grep -iE "
                             "'latency|application.name|process.binary'",
                             "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            text += line;
        }
        ::pclose(pipe);
    }
    return text;
}

struct Reading {
    std::int64_t recordedFrames;  // how much of the monitor had been recorded at that moment
    double left;                  // the engine's left level, 1 = full scale
    double atSeconds;             // when it was taken, from the start of play
};

// parec writes the monitor into its file in fragments, and it is scheduled like any process, so
// the file's size at a reading lags the monitor by a delay that varies with the machine's load.
// The monitor itself runs at the output rate on the system clock: within a short stretch of
// readings the one that found the file least behind places the others. (A stretch, not the whole
// song: parec may lose a fragment under load, which moves the place of everything after it.)
void PlaceOnTheMonitorsClock(std::vector<Reading>& readings) {
    constexpr double kStretchSeconds = 0.25;
    const auto framesAt = [](double seconds) {
        return static_cast<std::int64_t>(std::llround(seconds * kOutputRate));
    };
    std::vector<std::int64_t> atStart;
    for (const Reading& reading : readings) {
        atStart.push_back(reading.recordedFrames - framesAt(reading.atSeconds));
    }
    for (std::size_t i = 0; i < readings.size(); ++i) {
        std::int64_t least = atStart[i];
        for (std::size_t j = 0; j < readings.size(); ++j) {
            if (std::abs(readings[j].atSeconds - readings[i].atSeconds) <= kStretchSeconds) {
                least = std::max(least, atStart[j]);
            }
        }
        readings[i].recordedFrames = least + framesAt(readings[i].atSeconds);
    }
}

bool SdlLoaded() {
    void* sdl = ::dlopen(SdlLibrary::kSoname, RTLD_LAZY | RTLD_NOLOAD);
    if (sdl != nullptr) {
        ::dlclose(sdl);
    }
    return sdl != nullptr;
}

// Fails (or skips, when asked to) without a PulseAudio server to play on; answers the SDL driver
// the run names, if any, after making the engine take it.
void NeedsServer(const char** driver) {
    if (std::getenv("PULSE_SERVER") == nullptr) {
        if (std::getenv("HOLLOW_SKIP_PULSE") != nullptr) {
            GTEST_SKIP() << "PULSE_SERVER is not set and HOLLOW_SKIP_PULSE asks to skip";
        }
        FAIL() << "PULSE_SERVER is not set: start a PulseAudio server with a null sink named "
                  "nullsink (scripts/services start DIR, then source DIR/env; scripts/test does "
                  "this), or set HOLLOW_SKIP_PULSE=1 to skip this test";
    }
    // The default path, as the player takes it, unless the run names SDL's driver to test.
    *driver = std::getenv("HOLLOW_TEST_AUDIODRIVER");
    if (*driver != nullptr) {
        ::setenv("SDL_AUDIODRIVER", *driver, 1);
    } else {
        ::unsetenv("SDL_AUDIODRIVER");
    }
}

// Waits until the monitor's recording has begun.
void AwaitRecording(const MonitorRecorder& recorder) {
    ASSERT_TRUE(recorder.Running()) << "cannot start parec";
    const auto recorderStart = Clock::now();
    while (recorder.FramesSoFar() < kOutputRate / 10 &&
           Clock::now() - recorderStart < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(recorder.FramesSoFar(), kOutputRate / 10) << "the monitor gives no data";
}

std::vector<float> LeftOf(const std::vector<float>& stereo) {
    std::vector<float> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2) {
        left.push_back(stereo[i]);
    }
    return left;
}

TEST(PulsePlayback, TheSinkCarriesTheMusicAndTheMetersFollowIt) {
    const char* driver = nullptr;
    NeedsServer(&driver);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::string folder = testing::MakeScratchFolder();
    const testing::TestSongs songs(folder);
    const std::vector<float> offlineLeft = LeftOf(testing::RenderOffline(songs.pulses));

    MonitorRecorder recorder(folder + "/monitor.raw");
    AwaitRecording(recorder);
    if (HasFatalFailure()) {
        return;
    }

    OpenMptEngine engine;
    ASSERT_NE(engine.Init(-1, kOutputRate, 16, 0), 0u) << engine.LastError();
    // PulseAudio's protocol natively; SDL where the run names one of its drivers.
    const std::string output = engine.OutputName();
    EXPECT_EQ(output, driver != nullptr ? driver : "pulseaudio (native)");
    // SDL comes into the process only for its own drivers; the native output leaves it, and the
    // display and sound libraries it links, out.
    EXPECT_EQ(SdlLoaded(), driver != nullptr);
    const MusicHandle music = engine.MusicLoad(false, songs.pulses.c_str(), 0, 0, 1);
    ASSERT_NE(music, 0u);
    engine.MusicPlay(music);
    std::vector<Reading> readings;
    std::vector<std::int64_t> outputLatencies;  // the engine's, as each reading was taken
    std::string latencies;
    const auto playStart = Clock::now();
    while (engine.ChannelIsActive(music) != 0 &&
           Clock::now() - playStart < std::chrono::seconds(15)) {
        const std::uint32_t level = engine.ChannelGetLevel(music);
        readings.push_back({recorder.FramesSoFar(), (level & 0xFFFF) / 100.0,
                            std::chrono::duration<double>(Clock::now() - playStart).count()});
        outputLatencies.push_back(engine.LatencyFrames());
        if (latencies.empty() && Clock::now() - playStart > std::chrono::seconds(2)) {
            latencies = SinkInputLatencies();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const double playedFor = std::chrono::duration<double>(Clock::now() - playStart).count();
    engine.Free();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    recorder.Stop();

    std::sort(outputLatencies.begin(), outputLatencies.end());
    const std::int64_t latency =
        outputLatencies.empty() ? 0 : outputLatencies[outputLatencies.size() / 2];
    std::printf(
        "output %s, engine latency estimate: %lld frames = %.1f ms (median while playing)\n",
        output.c_str(), static_cast<long long>(latency),
        1000.0 * static_cast<double>(latency) / kOutputRate);
    std::printf("PulseAudio reports:\n%s", latencies.c_str());
    const double songSeconds = static_cast<double>(offlineLeft.size()) / kOutputRate;
    std::printf("song %.2f s, channel active for %.2f s\n", songSeconds, playedFor);
    // Heard to its end: the song's length from its start, give or take what the meters may be off.
    EXPECT_GE(playedFor, songSeconds - 0.015) << "the channel went quiet before the song ended";
    EXPECT_LT(playedFor, songSeconds + 1.0);

    // The recording is the music: its envelope matches the offline rendering. Each second of the
    // song is placed on its own, so one dropout on a busy machine does not spoil the comparison.
    const std::vector<float> recorded = recorder.Left();
    const std::vector<double> heardEnvelope = Envelope(recorded);
    const std::vector<double> songEnvelope = Envelope(offlineLeft);
    ASSERT_GT(heardEnvelope.size(), songEnvelope.size())
        << "the recording is shorter than the song";
    std::vector<double> matches;
    for (std::size_t from = 0; from + kSegmentSteps <= songEnvelope.size(); from += kSegmentSteps) {
        const std::vector<double> segment(
            songEnvelope.begin() + static_cast<long>(from),
            songEnvelope.begin() + static_cast<long>(from + kSegmentSteps));
        matches.push_back(BestMatch(heardEnvelope, segment));
    }
    std::sort(matches.begin(), matches.end());
    const double median = matches[matches.size() / 2];
    const double loudest = *std::max_element(heardEnvelope.begin(), heardEnvelope.end());
    const double songLoudest = *std::max_element(songEnvelope.begin(), songEnvelope.end());
    std::printf(
        "recording: peak %.3f (song %.3f); per-second envelope correlation: median %.3f, "
        "worst %.3f\n",
        loudest, songLoudest, median, matches.front());
    EXPECT_NEAR(loudest, songLoudest, 0.1 * songLoudest) << "the sink is not as loud as the song";
    EXPECT_GT(median, 0.9);

    // The meters follow what the sink played: each reading against the recording's last 20 ms
    // at the moment it was taken (the monitor's own small delay is searched over).
    PlaceOnTheMonitorsClock(readings);
    double bestMeters = -1.0;
    int bestLagMs = 0;
    double ratio = 0.0;
    for (int lagMs = -200; lagMs <= 200; lagMs += 2) {
        std::vector<double> meter;
        std::vector<double> heard;
        for (const Reading& reading : readings) {
            meter.push_back(reading.left);
            heard.push_back(
                PeakBefore(recorded, reading.recordedFrames + lagMs * kOutputRate / 1000));
        }
        const double c = Correlation(meter, heard);
        if (c > bestMeters) {
            bestMeters = c;
            bestLagMs = lagMs;
            double sumMeter = 0, sumHeard = 0;
            for (std::size_t i = 0; i < meter.size(); ++i) {
                sumMeter += meter[i];
                sumHeard += heard[i];
            }
            ratio = sumHeard > 0 ? sumMeter / sumHeard : 0.0;
        }
    }
    std::printf(
        "meters: %zu readings, correlation %.3f with the recording %+d ms off, "
        "level/recording %.3f\n",
        readings.size(), bestMeters, bestLagMs, ratio);
    EXPECT_GT(bestMeters, 0.85);
    // The meters describe what is heard, not what was rendered last: without the latency
    // correction they would run 20-50 ms ahead.
    EXPECT_LE(std::abs(bestLagMs), 15) << "meters and sound drift apart";
    EXPECT_NEAR(ratio, 1.0, 0.1) << "levels read on the scale of what is heard";
}

// Frames that say which they are: a frame's number in its two channels, in steps the monitor's
// 16-bit recording keeps, so that the recording shows each frame lost or repeated.
constexpr int kNumberStep = 4;  // in 16-bit units
constexpr int kNumbersPerChannel = 4096;

void WriteNumber(float* frame, std::int64_t number) {
    frame[0] = static_cast<float>((1 + number % kNumbersPerChannel) * kNumberStep) / 32768.0f;
    frame[1] = static_cast<float>((1 + number / kNumbersPerChannel) * kNumberStep) / 32768.0f;
}

// A frame's number, or -1 for silence.
std::int64_t ReadNumber(std::int16_t left, std::int16_t right) {
    const long low = std::lround(left / static_cast<double>(kNumberStep)) - 1;
    const long high = std::lround(right / static_cast<double>(kNumberStep)) - 1;
    return low < 0 || high < 0 ? -1 : high * kNumbersPerChannel + low;
}

// A song of numbered frames, `silentPeriods` periods of silence, and the next song, which, like
// a song the engine starts after a silence, tells the output that sound is starting. It does so
// in the moment that leaves most of the first song queued: right after the period before the
// next song was rendered.
class SongAfterSong final : public AudioSource {
  public:
    static constexpr int kSongPeriods = 4;  // each song

    explicit SongAfterSong(int silentPeriods) : silentPeriods_(silentPeriods) {}
    void Tell(AudioOutput* output) { output_ = output; }

    void Render(float* stereo, int frames, std::int64_t /*latencyFrames*/) override {
        const int period = AudioOutput::kPeriodFrames;
        const std::int64_t songFrames = std::int64_t{kSongPeriods} * period;
        const std::int64_t secondStarts = songFrames + std::int64_t{silentPeriods_} * period;
        for (int i = 0; i < frames; ++i, ++position_) {
            float* frame = stereo + 2 * i;
            frame[0] = frame[1] = 0.0f;
            if (position_ < songFrames) {
                WriteNumber(frame, position_);
            } else if (position_ >= secondStarts && position_ < secondStarts + songFrames) {
                WriteNumber(frame, songFrames + position_ - secondStarts);
            }
        }
        if (position_ == secondStarts) {
            output_->SoundChanged();
        }
        rendered_.store(position_);
    }
    std::int64_t Rendered() const { return rendered_.load(); }
    std::int64_t End() const {
        return std::int64_t{2 * kSongPeriods + silentPeriods_} * AudioOutput::kPeriodFrames;
    }

  private:
    const int silentPeriods_;
    AudioOutput* output_ = nullptr;
    std::int64_t position_ = 0;  // output thread
    std::atomic<std::int64_t> rendered_{0};
};

struct HeardSongs {
    std::vector<std::int64_t> numbers;  // the numbered frames heard, in order
    std::int64_t silenceBetween = -1;   // silent frames heard between the two songs
};

HeardSongs Hear(const std::vector<std::int16_t>& stereo, std::int64_t songFrames) {
    HeardSongs heard;
    std::int64_t silence = 0;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const std::int64_t number = ReadNumber(stereo[i], stereo[i + 1]);
        if (number < 0) {
            ++silence;
            continue;
        }
        if (number >= songFrames && !heard.numbers.empty() && heard.numbers.back() < songFrames) {
            heard.silenceBetween = silence;
        }
        heard.numbers.push_back(number);
        silence = 0;
    }
    return heard;
}

// What of 0 .. count-1 is not heard exactly once and in order, e.g. "frames 3072..4095 missing";
// `first` becomes the first frame that is not, or count.
std::string Faults(const std::vector<std::int64_t>& numbers, std::int64_t count,
                   std::int64_t* first) {
    std::string faults;
    std::int64_t expected = 0;
    *first = count;
    for (const std::int64_t number : numbers) {
        if (number != expected) {
            *first = std::min(*first, std::min(number, expected));
        }
        if (number > expected) {
            faults += " frames " + std::to_string(expected) + ".." + std::to_string(number - 1) +
                      " missing;";
        } else if (number < expected) {
            faults += " frame " + std::to_string(number) + " again;";
        }
        expected = std::max(expected, number + 1);
    }
    if (expected < count) {
        *first = std::min(*first, expected);
        faults +=
            " frames " + std::to_string(expected) + ".." + std::to_string(count - 1) + " missing;";
    }
    return faults;
}

// An opened output queues nothing until sound starts, so the first song is not heard behind
// silence; it then loses none of its frames, and a song after it keeps the first one's end and the
// silence between them. Every frame of both songs is checked by number. A server that ran dry in
// an attempt (the client or the server held up for longer than the queue lasts, which a loaded
// machine does) may itself have cost frames; such an attempt is made again. So is the first one
// that lost frames past the first period without running dry: under load PipeWire's PulseAudio
// layer drops a quantum or two mid-stream now and then without reporting it (measured: 6 attempts
// in 424, and 1 in 269 with a stream that queued silence from its start). A loss in the first
// period, where the output's start acts, fails at once (without the lead of silence, PulseAudio's
// monitor lost the first song's start in nearly every attempt).
TEST(PulsePlayback, TheFirstSongStartsOnAnEmptyQueueAndEveryFrameIsHeard) {
    const char* driver = nullptr;
    NeedsServer(&driver);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    if (driver != nullptr) {
        GTEST_SKIP() << "the check is the native output's; SDL's " << driver << " plays its queue";
    }
    const std::string folder = testing::MakeScratchFolder();
    const int period = AudioOutput::kPeriodFrames;
    const std::int64_t songFrames = std::int64_t{SongAfterSong::kSongPeriods} * period;
    constexpr int kAttempts = 8;

    // Silent periods between the songs: none (the second song starts while the first is still
    // queued), or many (nothing but silence is queued when it starts).
    std::string unproven;  // the cases whose every attempt the server ran dry in
    for (const int silentPeriods : {0, 10}) {
        SCOPED_TRACE(std::to_string(silentPeriods) + " silent periods between the songs");
        int attempt = 0;
        int unreportedLosses = 0;
        for (; attempt < kAttempts; ++attempt) {
            MonitorRecorder recorder(folder + "/songs-" + std::to_string(silentPeriods) + "-" +
                                     std::to_string(attempt) + ".raw");
            AwaitRecording(recorder);
            if (HasFatalFailure()) {
                return;
            }
            SongAfterSong songs(silentPeriods);
            PulseOutput output(songs);
            songs.Tell(&output);
            std::string reason;
            ASSERT_TRUE(output.Open(kOutputRate, &reason)) << reason;
            // Long enough for the server's first request, which waits for the sound.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(songs.Rendered(), 0) << "silence was queued ahead of the first sound";
            output.SoundChanged();
            const auto start = Clock::now();
            while (songs.Rendered() < songs.End() &&
                   Clock::now() - start < std::chrono::seconds(5)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The queue (half a second) and the monitor.
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            const int underflows = output.Underflows();
            output.Close();
            recorder.Stop();
            ASSERT_GE(songs.Rendered(), songs.End()) << "the output stopped asking for sound";
            const HeardSongs heard = Hear(recorder.Samples(), songFrames);
            std::int64_t firstFault = 0;
            const std::string faults = Faults(heard.numbers, 2 * songFrames, &firstFault);
            std::printf(
                "%d silent periods, attempt %d: %d underflows,%s %lld silent frames "
                "heard of %d between the songs\n",
                silentPeriods, attempt, underflows,
                faults.empty() ? " every frame heard once," : faults.c_str(),
                static_cast<long long>(heard.silenceBetween), silentPeriods * period);
            if (underflows > 0 ||
                (!faults.empty() && firstFault >= period && ++unreportedLosses == 1)) {
                continue;  // the server's gap, not the output's choice
            }
            EXPECT_EQ(faults, "") << "frames of the songs were dropped or repeated";
            EXPECT_GE(heard.silenceBetween, silentPeriods * period);
            break;
        }
        if (attempt == kAttempts) {
            unproven += " " + std::to_string(silentPeriods);
        }
    }
    if (!unproven.empty()) {
        GTEST_SKIP() << "the server ran dry in each of " << kAttempts
                     << " attempts with these silent periods:" << unproven;
    }
}

// A song of numbered frames that, once asked to, is replaced by a second one, numbered apart:
// the output's rewrite takes back what it has queued of the first, and the second starts in
// its place. Notes where the first was taken back from, how long the second's first frame
// was said to wait, and the deepest queue the output reported before and after.
class ChangingSong final : public AudioSource {
  public:
    static constexpr std::int64_t kSecond = 8'000'000;  // the second song's first number

    void Ask() { asked_.store(true); }
    bool Changed() const { return changed_.load(); }
    std::int64_t Rendered() const { return rendered_.load(); }

    void Render(float* stereo, int frames, std::int64_t latencyFrames) override {
        for (int i = 0; i < frames; ++i, ++position_) {
            WriteNumber(stereo + 2 * i,
                        changed_.load() ? kSecond + position_ - changeAt_ : position_);
        }
        if (!changed_.load()) {
            deepestBefore_ = std::max(deepestBefore_, latencyFrames);
        } else if (firstAfter_ < 0) {
            firstAfter_ = latencyFrames;
        } else {
            deepestAfter_ = std::max(deepestAfter_, latencyFrames);
        }
        rendered_.store(position_);
    }
    int TakeBack(int frames) override {
        if (!asked_.load() || changed_.load()) {
            return 0;
        }
        position_ -= frames;
        changeAt_ = position_;
        takenBack_ = frames;
        changed_.store(true);
        return frames;
    }

    // Read once the output is closed.
    std::int64_t changeAt_ = -1;  // the first song's first frame taken back
    std::int64_t takenBack_ = 0;
    std::int64_t firstAfter_ = -1;    // latency of the second song's first frame
    std::int64_t deepestBefore_ = 0;  // the queue, as latencies reported
    std::int64_t deepestAfter_ = 0;

  private:
    std::atomic<bool> asked_{false};
    std::atomic<bool> changed_{false};
    std::atomic<std::int64_t> rendered_{0};
    std::int64_t position_ = 0;
};

// A change of song rewrites the deep queue from the point being heard: after the second song's
// first frame nothing of the first is heard, the first is heard whole up to where it was taken
// back (and, where a sink's monitor recorded what the sink then rewound, at most a period past
// it), the second is heard whole from its first frame on with no silence between the two, and
// the queue is as deep after the change as before, so the frames keep their times and the
// heard clock stays right. An attempt in which the server ran dry is made again.
TEST(PulsePlayback, AChangeReplacesTheQueueFromThePointBeingHeard) {
    const char* driver = nullptr;
    NeedsServer(&driver);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    if (driver != nullptr) {
        GTEST_SKIP() << "the check is the native output's; SDL's " << driver
                     << " cannot rewrite its queue";
    }
    const std::string folder = testing::MakeScratchFolder();
    const int period = AudioOutput::kPeriodFrames;
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        MonitorRecorder recorder(folder + "/change-" + std::to_string(attempt) + ".raw");
        AwaitRecording(recorder);
        if (HasFatalFailure()) {
            return;
        }
        ChangingSong song;
        PulseOutput output(song);
        std::string reason;
        ASSERT_TRUE(output.Open(kOutputRate, &reason)) << reason;
        output.SoundChanged();
        const auto waitFor = [](const auto& done, std::chrono::milliseconds limit) {
            const auto start = Clock::now();
            while (!done() && Clock::now() - start < limit) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        // Well past the queue's depth, so that the queue is full and timing is known.
        waitFor([&] { return song.Rendered() >= 2 * kOutputRate; }, std::chrono::seconds(10));
        song.Ask();
        output.SoundChanged();
        waitFor([&] { return song.Changed(); }, std::chrono::seconds(5));
        waitFor([&] { return song.Rendered() >= song.changeAt_ + 2 * kOutputRate; },
                std::chrono::seconds(10));
        const int underflows = output.Underflows();
        output.Close();
        recorder.Stop();
        ASSERT_TRUE(song.Changed()) << "the output never rewrote its queue";
        ASSERT_EQ(output.Rewrites(), 1);

        const std::vector<std::int16_t> stereo = recorder.Samples();
        std::vector<std::int64_t> first;
        std::vector<std::int64_t> second;
        std::int64_t silenceBetween = 0;
        std::int64_t firstAfterSecond = 0;  // frames of the first song heard after the second's
        for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
            const std::int64_t number = ReadNumber(stereo[i], stereo[i + 1]);
            if (number >= ChangingSong::kSecond) {
                second.push_back(number - ChangingSong::kSecond);
            } else if (number >= 0 && second.empty()) {
                first.push_back(number);
                silenceBetween = 0;
            } else if (number >= 0) {
                ++firstAfterSecond;
            } else if (!first.empty() && second.empty()) {
                ++silenceBetween;
            }
        }
        std::int64_t firstFault = 0;
        const std::string firstFaults = Faults(first, song.changeAt_, &firstFault);
        const std::int64_t beyond =
            first.empty() ? 0 : first.back() + 1 - song.changeAt_;  // heard past the rewrite
        std::int64_t secondFault = 0;
        const std::string secondFaults =
            Faults(second, second.empty() ? 1 : second.back() + 1, &secondFault);
        std::printf(
            "attempt %d: %d underflows; %lld frames taken back from frame %lld; %lld frames of the "
            "first "
            "song heard past it; %lld silent frames between; second song's first frame said to "
            "wait %lld frames; deepest queue %lld before, %lld after;%s%s\n",
            attempt, underflows, static_cast<long long>(song.takenBack_),
            static_cast<long long>(song.changeAt_), static_cast<long long>(beyond),
            static_cast<long long>(silenceBetween), static_cast<long long>(song.firstAfter_),
            static_cast<long long>(song.deepestBefore_), static_cast<long long>(song.deepestAfter_),
            firstFaults.c_str(), secondFaults.c_str());
        if (underflows > 0) {
            continue;  // the server's gap, not the output's choice
        }
        EXPECT_EQ(firstAfterSecond, 0) << "the first song was heard after the second began";
        EXPECT_GE(song.takenBack_ + song.firstAfter_, song.deepestBefore_ / 2)
            << "little of the queue was rewritten";
        // A period (what PipeWire's layer has taken whole), and the moment the server takes to
        // receive the rewrite.
        EXPECT_LE(song.firstAfter_, period + kOutputRate / 50)
            << "the second song waits behind the queue";
        EXPECT_EQ(secondFaults, "") << "the second song lost frames";
        ASSERT_FALSE(second.empty());
        EXPECT_EQ(second.front(), 0) << "the second song's start was not heard";
        EXPECT_GE(beyond, 0) << "the first song was cut before the rewrite point";
        EXPECT_LE(beyond, period) << "the first song played on past the rewrite point";
        EXPECT_EQ(silenceBetween, 0);
        EXPECT_LE(song.deepestAfter_, song.deepestBefore_ + period)
            << "the queue grew by the rewrite";
        EXPECT_GE(song.deepestAfter_, song.deepestBefore_ - 2 * period)
            << "the queue shrank by the rewrite";
        return;
    }
    GTEST_SKIP() << "the server ran dry in each of " << kAttempts << " attempts";
}

}  // namespace
}  // namespace hollow
