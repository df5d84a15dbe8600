#include "PulseOutput.h"

#include <pulse/pulseaudio.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace hollow {
namespace {

// The server's queue: half a second, as deep as the players people rely on keep, so that the
// program can be held up (a busy or throttled machine, stolen time, a page-in) for longer than
// 0.4 s without a gap; PulseAudio asks for more whenever a tenth of a second has been played, so
// the thread wakes about ten times a second. A change of song does not wait behind the queue: what
// is queued is rewritten from the point being heard (Rewrite).
constexpr std::int64_t kQueuedMs = 500;
constexpr std::int64_t kAskedMs = 100;
// PipeWire's layer makes a stream's graph quantum what it asks for at a time with early requests
// (without them, the queue less twice that, capped at the graph's longest quantum), and takes a
// quantum from the queue whole, where a rewrite cannot reach it: a change would wait behind it.
// There the output asks early, in half periods. The heard clock takes the asked quantum for what
// the sink holds, and the graph may run shorter quanta than asked (a recording of the monitor
// asks for 10 ms), so a short one keeps the meters near the sound too. The price is the thread
// waking about 86 times a second there.
constexpr std::int64_t kAskedFramesOnPipeWire = AudioOutput::kPeriodFrames / 2;
// What a rewrite leaves of the queue ahead of the frame being heard: the time the server takes to
// receive it. Whatever the server has played by then stays as it was.
constexpr std::int64_t kRewriteMarginMs = 10;
constexpr std::int64_t kFrameBytes = 2 * sizeof(float);
// A server that accepts the connection but does not answer is given up on after this long.
constexpr pa_usec_t kAnswerTimeoutUsec = 3 * PA_USEC_PER_SEC;

std::int64_t FramesIn(std::int64_t ms, int rate) {
    return ms * rate / 1000;
}

std::string Failure(const char* what, pa_context* context) {
    return std::string(what) + ": " + pa_strerror(pa_context_errno(context));
}

}  // namespace

PulseOutput::PulseOutput(AudioSource& source)
    : source_(source), startingFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PulseOutput::~PulseOutput() {
    Close();
    if (startingFd_ >= 0) {
        ::close(startingFd_);
    }
}

void PulseOutput::SoundChanged() {
    if (startingFd_ >= 0 && open_.load()) {
        const std::uint64_t one = 1;
        // Full or failing only if nobody reads it, in which case nobody needs the wake either.
        [[maybe_unused]] const ssize_t written = ::write(startingFd_, &one, sizeof one);
    }
}

bool PulseOutput::Open(int rate, std::string* reason) {
    Close();
    rate_ = rate;
    mainloop_ = pa_threaded_mainloop_new();
    if (mainloop_ == nullptr) {
        *reason = "cannot start the PulseAudio client";
        return false;
    }
    pa_threaded_mainloop_set_name(mainloop_, "HollowAudio");
    if (pa_threaded_mainloop_start(mainloop_) < 0) {
        *reason = "cannot start the PulseAudio client's thread";
        Close();
        return false;
    }
    pa_threaded_mainloop_lock(mainloop_);
    underflows_.store(0);
    rewrites_.store(0);
    // Nothing is queued until sound starts (SoundChanged): the first sound then goes out on an
    // empty queue instead of behind the silence a stream otherwise keeps queued until it comes.
    // The server's first request, which may come while connecting, waits until then.
    if (startingFd_ >= 0) {
        std::uint64_t stale = 0;  // a wake meant for an earlier opening
        [[maybe_unused]] const ssize_t drained = ::read(startingFd_, &stale, sizeof stale);
        const auto onStarting = [](pa_mainloop_api* /*api*/, pa_io_event* /*event*/, int /*fd*/,
                                   pa_io_event_flags_t /*flags*/, void* self) {
            static_cast<PulseOutput*>(self)->OnSoundChanged();
        };
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
        startingEvent_ = api->io_new(api, startingFd_, PA_IO_EVENT_INPUT, onStarting, this);
    }
    holding_ = startingEvent_ != nullptr;  // without a wake, queued from the start as usual
    const bool connected = Connect(rate, reason);
    if (connected) {
        open_.store(true);
    }
    pa_threaded_mainloop_unlock(mainloop_);
    if (!connected) {
        Close();
    }
    return connected;
}

bool PulseOutput::Connect(int rate, std::string* reason) {
    timedOut_ = false;
    serverAnswered_ = false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(mainloop_), "Hollowdisk");
    if (context_ == nullptr) {
        *reason = "cannot make a PulseAudio context";
        return false;
    }
    // The server's own account of a failed step, or that it stopped answering.
    const auto fail = [&](const char* what) {
        *reason = timedOut_ ? "the PulseAudio server does not answer" : Failure(what, context_);
        return false;
    };
    pa_context_set_state_callback(context_, &PulseOutput::OnContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return fail("no PulseAudio server");
    }
    pa_time_event* timeout = pa_context_rttime_new(context_, pa_rtclock_now() + kAnswerTimeoutUsec,
                                                   &PulseOutput::OnTimeout, this);
    const bool ready = [&] {
        const bool contextReady = WaitUntil([&]() -> int {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(state) ? -1 : 0;
        });
        if (!contextReady) {
            return fail("no PulseAudio server");
        }
        serverAnswered_ = true;
        const bool pipeWire = ServedByPipeWire();
        const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(rate), 2};
        stream_ = pa_stream_new(context_, "Music", &format, nullptr);
        if (stream_ == nullptr) {
            return fail("cannot make a PulseAudio stream");
        }
        pa_stream_set_state_callback(stream_, &PulseOutput::OnStreamState, this);
        pa_stream_set_write_callback(stream_, &PulseOutput::OnWritable, this);
        pa_stream_set_underflow_callback(stream_, &PulseOutput::OnUnderflow, this);
        pa_stream_set_started_callback(stream_, &PulseOutput::OnStreamRestarted, this);
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(FramesIn(kQueuedMs, rate) * kFrameBytes);
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(
            (pipeWire ? kAskedFramesOnPipeWire : FramesIn(kAskedMs, rate)) * kFrameBytes);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        lastLatency_ = 0;
        played_ = ReportedPlayback(rate);
        lastReportUsec_ = 0;
        // The queue is the server's buffer; what the sink holds comes on top, as the sink needs.
        // On PipeWire's layer, early requests are what makes the asked amount the quantum.
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_AUTO_TIMING_UPDATE | (pipeWire ? PA_STREAM_EARLY_REQUESTS : 0));
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            return fail("cannot play on the PulseAudio server");
        }
        const bool streamReady = WaitUntil([&]() -> int {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            return state == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(state) ? -1 : 0;
        });
        if (!streamReady) {
            return fail("cannot play on the PulseAudio server");
        }
        const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
        const std::int64_t periodBytes = kPeriodFrames * kFrameBytes;
        writeAtBytes_ =
            std::min<std::int64_t>(periodBytes, std::max<std::uint32_t>(granted->minreq, 1));
        // Room for the whole queue at once (what a rewrite or the start renders), the sink's
        // share included.
        const std::int64_t queueFrames =
            std::max<std::int64_t>(granted->tlength / kFrameBytes, FramesIn(kQueuedMs, rate));
        blockFrames_ = static_cast<int>(queueFrames + kPeriodFrames);
        block_.assign(static_cast<std::size_t>(blockFrames_) * 2, 0.0f);
        return true;
    }();
    pa_threaded_mainloop_get_api(mainloop_)->time_free(timeout);
    return ready;
}

bool PulseOutput::ServedByPipeWire() {
    struct Answer {
        PulseOutput* output;
        int pipeWire = -1;  // not yet told
    } answer{this};
    const auto onInfo = [](pa_context* /*context*/, const pa_server_info* info, void* data) {
        auto* told = static_cast<Answer*>(data);
        told->pipeWire = info != nullptr && info->server_name != nullptr &&
                         std::strstr(info->server_name, "PipeWire") != nullptr;
        pa_threaded_mainloop_signal(told->output->mainloop_, 0);
    };
    pa_operation* asking = pa_context_get_server_info(context_, onInfo, &answer);
    if (asking == nullptr) {
        return false;
    }
    WaitUntil([&] { return answer.pipeWire >= 0 ? 1 : -1; });
    if (answer.pipeWire < 0) {
        pa_operation_cancel(asking);  // timed out: the answer must not come to a stale frame
    }
    pa_operation_unref(asking);
    return answer.pipeWire == 1;
}

template <typename Ready>
bool PulseOutput::WaitUntil(Ready ready) {
    for (;;) {
        const int answer = ready();  // 1 ready, 0 failed, -1 not yet
        if (answer >= 0) {
            return answer == 1;
        }
        if (timedOut_) {
            return false;
        }
        pa_threaded_mainloop_wait(mainloop_);
    }
}

void PulseOutput::Close() {
    open_.store(false);
    if (mainloop_ == nullptr) {
        return;
    }
    // Under the mainloop's lock no callback runs; once its thread has stopped, none ever will.
    pa_threaded_mainloop_lock(mainloop_);
    if (startingEvent_ != nullptr) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
        api->io_free(startingEvent_);
        startingEvent_ = nullptr;
    }
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_started_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
    mainloop_ = nullptr;
    lost_.store(false);
}

void PulseOutput::MarkLost() {
    if (open_.load() && !lost_.exchange(true)) {
        source_.OnOutputLost();
    }
}

void PulseOutput::OnContextState(pa_context* context, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
        output->MarkLost();
    }
    pa_threaded_mainloop_signal(output->mainloop_, 0);
}

void PulseOutput::OnStreamState(pa_stream* stream, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        output->MarkLost();
    }
    pa_threaded_mainloop_signal(output->mainloop_, 0);
}

void PulseOutput::OnTimeout(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                            const struct timeval* /*when*/, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    output->timedOut_ = true;
    pa_threaded_mainloop_signal(output->mainloop_, 0);
}

void PulseOutput::OnUnderflow(pa_stream* stream, void* self) {
    static_cast<PulseOutput*>(self)->underflows_.fetch_add(1);
    OnStreamRestarted(stream, self);
}

void PulseOutput::OnStreamRestarted(pa_stream* stream, void* self) {
    // After an underrun the server's clock and ours part; ask for fresh timing at once rather
    // than at the next automatic report, which comes only every second or so.
    static_cast<PulseOutput*>(self)->played_.Reset();
    if (pa_operation* update = pa_stream_update_timing_info(stream, nullptr, nullptr)) {
        pa_operation_unref(update);
    }
}

void PulseOutput::OnWritable(pa_stream* /*stream*/, std::size_t bytes, void* self) {
    auto* output = static_cast<PulseOutput*>(self);
    if (!output->holding_) {
        output->Write(bytes);
    }
}

void PulseOutput::OnSoundChanged() {
    std::uint64_t count = 0;
    if (::read(startingFd_, &count, sizeof count) != sizeof count || stream_ == nullptr ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return;
    }
    if (holding_) {
        Start();
    } else {
        Rewrite();
    }
}

void PulseOutput::Start() {
    holding_ = false;
    // PulseAudio starts a stream that has not played yet by rewriting what its sink has mixed
    // ahead (a rewind), so the sound is heard at once. A monitor of the sink has recorded that
    // span as silence already and loses the sound's start over it (measured on a null sink: up
    // to 4.8 ms of its 5.8 ms latency). A lead of silence as long as the sink's latency is what
    // the rewind rewrites instead.
    std::int64_t leadFrames = FramesIn(kRewriteMarginMs, rate_);
    if (const pa_timing_info* timing = pa_stream_get_timing_info(stream_)) {
        leadFrames = static_cast<std::int64_t>(
            (timing->configured_sink_usec * static_cast<pa_usec_t>(rate_) + PA_USEC_PER_SEC - 1) /
            PA_USEC_PER_SEC);
    }
    leadFrames = std::min<std::int64_t>(leadFrames, kPeriodFrames);
    // What the server asked for while nothing was written, and a period at least, after the lead:
    // enough to start the stream however long the lead.
    const std::size_t asked = pa_stream_writable_size(stream_);
    if (asked == static_cast<std::size_t>(-1)) {
        return;  // the stream is failing; its state callback reports the loss
    }
    std::fill(block_.begin(), block_.end(), 0.0f);
    if (leadFrames > 0 &&
        pa_stream_write(stream_, block_.data(), static_cast<std::size_t>(leadFrames * kFrameBytes),
                        nullptr, 0, PA_SEEK_RELATIVE) != 0) {
        return;
    }
    Write(std::max<std::size_t>(asked, kPeriodFrames * kFrameBytes), leadFrames);
}

void PulseOutput::Rewrite() {
    const std::int64_t latency = ReportedLatency();
    if (latency < 0) {
        return;  // no timing yet: the change plays after what is queued
    }
    // On a server that reports no sink latency (PipeWire's layer) the sink's share has been
    // taken already and cannot be rewritten; PulseAudio's sinks rewind theirs.
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    std::int64_t keep = FramesIn(kRewriteMarginMs, rate_);
    if (timing != nullptr && timing->sink_usec == 0) {
        keep += static_cast<std::int64_t>(timing->configured_sink_usec) * rate_ /
                static_cast<std::int64_t>(PA_USEC_PER_SEC);
    }
    const std::int64_t unheard =
        std::min<std::int64_t>(latency - keep, std::numeric_limits<int>::max());
    if (unheard <= 0) {
        return;
    }
    const int taken = source_.TakeBack(static_cast<int>(unheard));
    if (taken <= 0) {
        return;
    }
    ++rewrites_;
    // The server's write index moves back over what was taken back, and what the source renders
    // now goes in its place, all of it at once: what a write leaves of the old queue beyond its
    // end would still be played.
    std::int64_t seekBytes = -std::int64_t{taken} * kFrameBytes;
    std::int64_t left = taken;
    std::int64_t heardIn = latency - taken;
    while (left > 0) {
        const int frames = static_cast<int>(std::min<std::int64_t>(left, blockFrames_));
        source_.Render(block_.data(), frames, heardIn);
        if (pa_stream_write(stream_, block_.data(), static_cast<std::size_t>(frames * kFrameBytes),
                            nullptr, seekBytes, PA_SEEK_RELATIVE) < 0) {
            return;  // the stream is failing; its state callback reports the loss
        }
        seekBytes = 0;
        left -= frames;
        heardIn += frames;
    }
}

std::int64_t PulseOutput::ReportedLatency() {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing == nullptr || timing->read_index_corrupt != 0 || timing->write_index_corrupt != 0) {
        return -1;
    }
    // The write index counts what was written since the report too.
    const std::int64_t written = timing->write_index / kFrameBytes;
    const auto framesIn = [this](std::int64_t usec) {
        return usec * rate_ / static_cast<std::int64_t>(PA_USEC_PER_SEC);
    };
    // PipeWire's layer reports no sink latency (0); the sink holds at least what it was set up
    // to hold, though (a quantum there), which the meters would otherwise run ahead by.
    const pa_usec_t sinkUsec =
        timing->sink_usec > 0 ? timing->sink_usec : timing->configured_sink_usec;
    const std::int64_t sink = framesIn(static_cast<std::int64_t>(sinkUsec));
    const std::int64_t heardThen = timing->read_index / kFrameBytes - sink;
    if (timing->playing == 0) {
        // Held, filling up before the start, or run dry: nothing moves until it plays.
        played_.Reset();
        return std::max(written - heardThen, sink);
    }
    // The report's moment is a wall-clock time (the server's, or ours where the clocks differ).
    const auto reportUsec = static_cast<std::int64_t>(pa_timeval_load(&timing->timestamp));
    if (reportUsec != lastReportUsec_ || !played_.Known()) {
        lastReportUsec_ = reportUsec;
        played_.OnReport(reportUsec, heardThen);
    }
    timeval now{};
    pa_gettimeofday(&now);
    const auto nowUsec = static_cast<std::int64_t>(pa_timeval_load(&now));
    const std::int64_t ahead = written - played_.HeardAt(nowUsec);
    if (ahead <= sink && framesIn(nowUsec - reportUsec) > kPeriodFrames) {
        // By a report older than a period the queue has run out: the server ran dry, or the
        // report is behind. Either way a fresh one tells.
        if (pa_operation* update = pa_stream_update_timing_info(stream_, nullptr, nullptr)) {
            pa_operation_unref(update);
        }
    }
    // Whatever ran dry, what is written now still passes the sink.
    return std::max(ahead, sink);
}

void PulseOutput::Write(std::size_t writable, std::int64_t writtenFrames) {
    // Whenever the server has room for what it asks for at a time (or a period, if it asks for
    // less), the whole room in one block: one render and one write per wake.
    auto wanted = static_cast<std::int64_t>(writable);
    while (wanted >= writeAtBytes_) {
        std::int64_t latency = ReportedLatency();
        if (latency >= 0) {
            lastLatency_ = latency;
        } else {
            // No timing report yet (the stream's first moments): what was queued before, plus
            // what went out in this call.
            latency = lastLatency_ + writtenFrames;
        }
        const auto frames =
            static_cast<int>(std::min<std::int64_t>(wanted / kFrameBytes, blockFrames_));
        source_.Render(block_.data(), frames, latency);
        if (pa_stream_write(stream_, block_.data(), static_cast<std::size_t>(frames * kFrameBytes),
                            nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            return;  // the stream is failing; its state callback reports the loss
        }
        wanted -= frames * kFrameBytes;
        writtenFrames += frames;
    }
}

}  // namespace hollow
