#pragma once

#include <cstdint>

#include "OutputRate.h"
#include "PlayerSink.h"
#include "SongListener.h"
#include "SoundLibrary.h"

namespace hollow {

// Plays one song of the album at a time and moves on in catalogue order, wrapping from the
// tenth to the first. Holds the player's two pieces of state: the current track number and the
// current music handle. Never tests what the sound library answers: a module that does not load
// is skipped by the next tick.
class PlayerController {
  public:
    // The flags the player passes to Init; our engine has no use for them and ignores them.
    static constexpr std::uint32_t kInitFlags = 16;
    static constexpr std::uint32_t kSampleRate = kOutputRate;
    static constexpr std::uint32_t kLoadFlags = 1;

    PlayerController(SoundLibrary& sound, PlayerSink& sink) : sound_(sound), sink_(sink) {}

    // The main window's creation hook: floating-point state, track number 0, sound library
    // start. Answers false when the library refused to start; the caller must then halt.
    bool FormCreate(std::uintptr_t nativeWindow);
    // The main window's destruction hook: releases the sound library.
    void FormDestroy();

    // Shows row n in the info labels and plays it; does nothing for n outside 1..10.
    void SelectTrack(unsigned n);
    // Replaces the loaded module by the named file and starts it.
    void PlayFile(const char* fileName);
    // Steps the track number on (10 or more wraps to 1) and selects that row.
    void Advance();
    // Steps the track number back (1, or nothing chosen yet, wraps to 10) and selects that row.
    void StepBack();

    // Told after every selection; null (the default) tells no one. Not owned.
    void SetSongListener(SongListener* listener) { listener_ = listener; }

    std::uint8_t CurrentTrack() const { return currentTrack_; }
    MusicHandle CurrentMusic() const { return currentMusic_; }

  private:
    SoundLibrary& sound_;
    PlayerSink& sink_;
    std::uint8_t currentTrack_ = 0;
    MusicHandle currentMusic_ = 0;  // never cleared after a free
    SongListener* listener_ = nullptr;
};

}  // namespace hollow
