#include "PlayerController.h"

#include "FloatingPoint.h"
#include "TrackCatalogue.h"

namespace hollow {

bool PlayerController::FormCreate(std::uintptr_t nativeWindow) {
    UseDefaultFloatingPointState();
    currentTrack_ = 0;
    if (sound_.Init(SoundLibrary::kDefaultDevice, kSampleRate, kInitFlags, nativeWindow) == 0) {
        return false;
    }
    sound_.Start();
    return true;
}

void PlayerController::FormDestroy() {
    sound_.Free();
}

void PlayerController::SelectTrack(unsigned n) {
    const TrackEntry* row = FindTrack(n);
    if (row == nullptr) {
        return;
    }
    // The song display copies the title label, so the two always agree.
    sink_.SetInfoCaption(InfoLabel::Song, sink_.TitleCaption(static_cast<int>(n)));
    sink_.SetInfoCaption(InfoLabel::Tracker, row->composer);
    sink_.SetInfoCaption(InfoLabel::Time, row->duration);
    sink_.SetInfoCaption(InfoLabel::Size, row->size);
    sink_.SetInfoCaption(InfoLabel::Format, row->format);
    currentTrack_ = row->number;
    sink_.MarkPlayingTitle(static_cast<int>(n));
    PlayFile(row->fileName);
    if (listener_ != nullptr) {
        listener_->SongSelected(n);
    }
}

void PlayerController::PlayFile(const char* fileName) {
    sound_.MusicFree(currentMusic_);
    currentMusic_ = sound_.MusicLoad(false, fileName, 0, 0, kLoadFlags);
    // Unknown handles answer -1 as 32 bits; as a signed maximum it puts the thumb at the far end.
    sink_.SetSliderMax(static_cast<std::int32_t>(sound_.MusicGetLength(currentMusic_, 0)));
    sound_.MusicPlay(currentMusic_);
}

void PlayerController::Advance() {
    if (currentTrack_ >= kTrackCount) {
        currentTrack_ = 1;
    } else {
        ++currentTrack_;
    }
    SelectTrack(currentTrack_);
}

void PlayerController::StepBack() {
    SelectTrack(currentTrack_ <= 1 ? static_cast<unsigned>(kTrackCount) : currentTrack_ - 1u);
}

}  // namespace hollow
