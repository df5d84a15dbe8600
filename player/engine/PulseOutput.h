#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "AudioOutput.h"
#include "ReportedPlayback.h"

struct pa_context;
struct pa_io_event;
struct pa_mainloop_api;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;
struct timeval;

namespace hollow {

// The default sink of a PulseAudio server (or of PipeWire's PulseAudio layer) through libpulse.
// The server keeps half a second queued, so that the sound goes on while the program is held up;
// the output's thread sleeps until the server asks for more, about ten times a second, and
// renders all it asks for at once. Each block goes out with the stream's own measured latency
// (the server's last few timing reports, carried forward at the stream's rate; libpulse's own
// interpolation is not used: on PipeWire's layer it could read 0 for seconds after the thread was
// held up, and drifted between reports). When what sounds changes, the output rewrites the queue
// from just ahead of the frame being heard, so the change is heard at once. A server that goes
// away is reported at once through the source's OnOutputLost. An opened output queues nothing
// until sound first starts, so that the first sound is not heard behind silence.
class PulseOutput final : public AudioOutput {
  public:
    explicit PulseOutput(AudioSource& source);
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Gives up when the server does not answer within a few seconds.
    bool Open(int rate, std::string* reason) override;
    void Close() override;
    bool IsOpen() const override { return open_.load(); }
    bool IsLost() const override { return open_.load() && lost_.load(); }
    bool NeedsWatching() const override { return false; }
    // Whether the last Open found a server, even if it then could not play on it.
    bool ServerAnswered() const { return serverAnswered_; }
    std::string Name() const override { return "pulseaudio (native)"; }
    // Ends the hold an opening starts with, or else rewrites what is queued and not yet heard
    // with what the source renders now, on the output's thread.
    void SoundChanged() override;
    // How often since Open the server ran out of sound to play: the client or the server held
    // up for longer than the queue lasts. The server may drop sound across such a gap.
    int Underflows() const { return underflows_.load(); }
    // How often since Open a change rewrote what was queued.
    int Rewrites() const { return rewrites_.load(); }

  private:
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void OnUnderflow(pa_stream* stream, void* self);
    static void OnStreamRestarted(pa_stream* stream, void* self);
    static void OnTimeout(pa_mainloop_api* api, pa_time_event* event, const timeval* when,
                          void* self);

    // Under the mainloop's lock: connects context and stream, waiting for both to be ready.
    bool Connect(int rate, std::string* reason);
    // Under the mainloop's lock: whether the server is PipeWire's PulseAudio layer.
    bool ServedByPipeWire();
    // Under the mainloop's lock: waits until `ready` answers true or false, or time runs out.
    template <typename Ready>
    bool WaitUntil(Ready ready);
    void MarkLost();
    // Renders and writes `writable` bytes, `writtenFrames` after others in the same wake.
    void Write(std::size_t writable, std::int64_t writtenFrames = 0);
    // Frames a period written now waits before it is heard, by the server's last timing report;
    // -1 before the first report.
    std::int64_t ReportedLatency();
    // On the output's thread, woken by SoundChanged: starts, or rewrites.
    void OnSoundChanged();
    // Ends the hold: a lead of silence, then what the server asked for meanwhile.
    void Start();
    // Replaces what is queued from just ahead of the frame being heard, as far as the source
    // takes it back.
    void Rewrite();

    AudioSource& source_;
    std::atomic<bool> open_{false};
    std::atomic<bool> lost_{false};
    std::atomic<int> underflows_{0};
    std::atomic<int> rewrites_{0};
    int rate_ = 0;
    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool timedOut_ = false;            // under the mainloop's lock
    bool serverAnswered_ = false;      // opening thread
    std::int64_t lastLatency_ = 0;     // output thread
    ReportedPlayback played_{0};       // output thread; made for the rate at Open
    std::int64_t lastReportUsec_ = 0;  // output thread: the moment of the report played_ has
    std::int64_t writeAtBytes_ = 0;    // room the server must have before a block is written
    std::vector<float> block_;         // rendered into, allocated at Open for the whole queue
    int blockFrames_ = 0;
    // Sound starting: written by any thread, read by the output's thread. It lives as long as
    // the output, so a caller racing a Close never writes to a reused descriptor.
    int startingFd_ = -1;
    pa_io_event* startingEvent_ = nullptr;  // under the mainloop's lock
    bool holding_ = false;  // under the mainloop's lock: nothing written until sound starts
};

}  // namespace hollow
