#include "MusicMixer.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>

namespace hollow {
namespace {

// A decoder failure in the middle of a song ends that song; it must never leave the callback.
std::size_t ReadFrames(openmpt::module& module, int rate, int frames, float* stereo) {
    try {
        return module.read_interleaved_stereo(rate, static_cast<std::size_t>(frames), stereo);
    } catch (...) {
        return 0;
    }
}

}  // namespace

void MusicMixer::Start(Voice* voice) {
    released_ = false;
    if (voice == playing_) {
        return;
    }
    if (playing_ != nullptr) {
        // A fade already under way is cut short; only one old song is faded at a time.
        fading_ = playing_;
        fadedFrames_ = 0;
    }
    if (fading_ == voice) {
        fading_ = nullptr;
    }
    playing_ = voice;
}

void MusicMixer::Stop(const Voice* voice) {
    if (voice != nullptr && voice == playing_) {
        fading_ = playing_;
        fadedFrames_ = 0;
        playing_ = nullptr;
        released_ = false;
    }
}

void MusicMixer::StopAll() {
    Stop(playing_);
}

void MusicMixer::Release(const Voice* voice, int holdFrames) {
    if (voice == nullptr || voice != playing_) {
        return;
    }
    if (holdFrames <= 0) {
        Stop(voice);
        return;
    }
    released_ = true;
    holdLeft_ = holdFrames;
}

void MusicMixer::StopReleased() {
    if (released_) {
        Stop(playing_);
    }
}

bool MusicMixer::Detach(Voice* voice) {
    if (voice == nullptr || voice->module == nullptr) {
        return voice != nullptr;
    }
    // The last chunk of a hold or of a fade may run up to a chunk past its end.
    int frames = 0;
    if (voice == fading_) {
        frames = kFadeFrames - fadedFrames_ + kChunkFrames;
    } else if (voice == playing_) {
        if (!released_) {
            return false;
        }
        frames = std::max(holdLeft_, 0) + kChunkFrames + kFadeFrames + kChunkFrames;
    }
    voice->ahead.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
    voice->aheadOrders.clear();
    voice->aheadPlayed = 0;
    int rendered = 0;
    // In chunks, as the audio thread renders, so that each chunk keeps the order it began at.
    while (rendered < frames) {
        const int chunk = std::min(kChunkFrames, frames - rendered);
        const int order = voice->module->get_current_order();
        const auto got = static_cast<int>(
            ReadFrames(*voice->module, rate_, chunk,
                       voice->ahead.data() + static_cast<std::ptrdiff_t>(rendered) * 2));
        if (got > 0) {
            voice->aheadOrders.push_back(static_cast<std::uint16_t>(order));
        }
        rendered += got;
        if (got < chunk) {
            break;  // the song's end
        }
    }
    voice->ahead.resize(static_cast<std::size_t>(rendered) * 2);
    voice->module = nullptr;
    return true;
}

int MusicMixer::Read(Voice& voice, int frames, float* stereo) {
    if (voice.module != nullptr) {
        return static_cast<int>(ReadFrames(*voice.module, rate_, frames, stereo));
    }
    const std::size_t left = voice.ahead.size() / 2 - voice.aheadPlayed;
    const int got = static_cast<int>(std::min(static_cast<std::size_t>(frames), left));
    std::copy_n(voice.ahead.begin() + static_cast<std::ptrdiff_t>(voice.aheadPlayed) * 2, got * 2,
                stereo);
    voice.aheadPlayed += static_cast<std::size_t>(got);
    return got;
}

int MusicMixer::CurrentOrder(const Voice& voice) const {
    if (voice.module != nullptr) {
        return voice.module->get_current_order();
    }
    const std::size_t chunk = voice.aheadPlayed / kChunkFrames;
    return chunk < voice.aheadOrders.size() ? voice.aheadOrders[chunk]
                                            : voice.lastOrder.load(std::memory_order_relaxed);
}

int MusicMixer::TakeBack(int frames) {
    const std::int64_t end = ring_.Written();
    const std::int64_t from = end - std::clamp<std::int64_t>(frames, 0, end);
    if (from == end) {
        return 0;
    }
    const bool waiting = playing_ == nullptr || released_;
    const std::int64_t started =
        playing_ != nullptr ? playing_->firstFrame.load(std::memory_order_relaxed) : -1;
    const bool startsAgain = !waiting && playing_->module != nullptr && started >= from;
    if (!waiting && !startsAgain && started >= 0) {
        return 0;
    }
    // What sounded from `from` on is in the ring: it fades out under what replaces it.
    std::array<float, kFadeFrames * 2> heard{};
    const int tail = static_cast<int>(std::min<std::int64_t>(kFadeFrames, end - from));
    if (!ring_.Read(from, tail, heard.data())) {
        std::fill(heard.begin(), heard.end(), 0.0f);
    }
    for (int i = 0; i < tail; ++i) {
        const float gain = 1.0f - static_cast<float>(i + 1) / kFadeFrames;
        tail_[static_cast<std::size_t>(2 * i)] = heard[static_cast<std::size_t>(2 * i)] * gain;
        tail_[static_cast<std::size_t>(2 * i + 1)] =
            heard[static_cast<std::size_t>(2 * i + 1)] * gain;
    }
    tailFrames_ = tail;
    tailPlayed_ = 0;
    fading_ = nullptr;
    if (waiting) {
        // A released voice has no more to say; its successor starts where it was taken back.
        playing_ = nullptr;
        released_ = false;
    } else if (startsAgain) {
        playing_->module->set_position_order_row(0, 0);
        playing_->Rewind();
    }
    std::uint16_t order = 0;
    lastTag_ = ring_.OrderAt(from - 1, &order) ? order : lastTag_;
    ring_.TakeBack(end - from);
    return static_cast<int>(end - from);
}

bool MusicMixer::Silent() const {
    return fading_ == nullptr && tailFrames_ == 0 &&
           (playing_ == nullptr || playing_->endFrame.load() >= 0);
}

void MusicMixer::Render(float* stereo, int frames) {
    for (int done = 0; done < frames; done += kChunkFrames) {
        RenderChunk(stereo + static_cast<std::ptrdiff_t>(done) * 2,
                    std::min(kChunkFrames, frames - done));
    }
}

void MusicMixer::RenderChunk(float* stereo, int frames) {
    std::fill_n(stereo, frames * 2, 0.0f);
    const std::int64_t frame = ring_.Written();
    if (playing_ != nullptr && playing_->endFrame.load(std::memory_order_relaxed) < 0) {
        if (playing_->firstFrame.load(std::memory_order_relaxed) < 0) {
            playing_->firstFrame.store(frame, std::memory_order_release);
        }
        // Asked before rendering: at the very end libopenmpt already reports order 0 again.
        const int order = CurrentOrder(*playing_);
        const int got = Read(*playing_, frames, stereo);
        if (got > 0) {
            lastTag_ = static_cast<std::uint16_t>(order);
            playing_->lastOrder.store(order, std::memory_order_release);
        }
        if (got < frames) {
            playing_->endFrame.store(frame + got, std::memory_order_release);
        }
    }
    if (fading_ != nullptr) {
        AddFading(stereo, frames);
    }
    if (tailFrames_ > 0) {
        AddTail(stereo, frames);
    }
    if (released_) {
        holdLeft_ -= frames;
        if (holdLeft_ <= 0) {
            Stop(playing_);  // its successor is late: it fades from the next chunk on
        }
    }
    ring_.Append(stereo, frames, lastTag_);
}

void MusicMixer::AddTail(float* stereo, int frames) {
    const int count = std::min(frames, tailFrames_ - tailPlayed_);
    for (int i = 0; i < count * 2; ++i) {
        stereo[i] += tail_[static_cast<std::size_t>(tailPlayed_ * 2 + i)];
    }
    tailPlayed_ += count;
    if (tailPlayed_ >= tailFrames_) {
        tailFrames_ = 0;
    }
}

void MusicMixer::AddFading(float* stereo, int frames) {
    const int got = Read(*fading_, frames, scratch_.data());
    for (int i = 0; i < got; ++i) {
        const float gain =
            std::max(0.0f, 1.0f - static_cast<float>(fadedFrames_ + i + 1) / kFadeFrames);
        stereo[2 * i] += scratch_[static_cast<std::size_t>(2 * i)] * gain;
        stereo[2 * i + 1] += scratch_[static_cast<std::size_t>(2 * i + 1)] * gain;
    }
    fadedFrames_ += frames;
    if (fadedFrames_ >= kFadeFrames || got < frames) {
        fading_ = nullptr;
    }
}

}  // namespace hollow
