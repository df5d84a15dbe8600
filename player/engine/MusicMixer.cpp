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

bool MusicMixer::Silent() const {
    return fading_ == nullptr && (playing_ == nullptr || playing_->endFrame.load() >= 0);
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
        const int order = playing_->module->get_current_order();
        const auto got = static_cast<int>(ReadFrames(*playing_->module, rate_, frames, stereo));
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
    if (released_) {
        holdLeft_ -= frames;
        if (holdLeft_ <= 0) {
            Stop(playing_);  // its successor is late: it fades from the next chunk on
        }
    }
    ring_.Append(stereo, frames, lastTag_);
}

void MusicMixer::AddFading(float* stereo, int frames) {
    const auto got = static_cast<int>(ReadFrames(*fading_->module, rate_, frames, scratch_.data()));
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
