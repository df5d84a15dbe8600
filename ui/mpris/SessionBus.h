#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <QDBusConnection>

#include "BusProbe.h"

namespace hollow {

class MprisPlayer;

enum class BusStart {
    Pending,              // no answer yet: the player runs as it would without a bus
    NoSessionBus,         // no bus to speak on: the player runs on its own, saying nothing
    Published,            // the player's name and objects are on the bus
    AnotherPlayerRaised,  // a player already holds the name; it was asked to raise its window
};

// Puts the player on the session bus under the media-player name, or, when that name is held
// already, asks that player to show its window instead. All of it happens on a thread of its
// own, so that nothing a bus does (answer late, never, or go away) holds the windows or the sound.
class SessionBus {
  public:
    // Told on the user-interface thread, once, when the player's objects are on a bus: the
    // connection, and whether the player's name is its own (false: another player holds it).
    using Connected = std::function<void(const QDBusConnection& bus, bool published)>;

    // Starts looking for the bus at once, before the application exists: a bus that answers has
    // done so by the time the application is up.
    SessionBus();
    // Stops looking and waits for the thread.
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Once the application exists: puts `player` on the bus when one answers, and tells
    // `connected` (on the user-interface thread) when it is there.
    void Publish(MprisPlayer& player, Connected connected);

    // The answer so far. Waits, at most `limit`, only while a bus that has answered is still
    // busy with the player's name: a running player is then found before this one shows
    // anything, while a bus that has not answered yet holds nothing.
    BusStart Outcome(std::chrono::milliseconds limit);

    // Stops looking and waits for the thread; the player must stay until then.
    void Close();

  private:
    enum class NameOutcome { Ours, HeldByAnother, Refused };

    void Run();
    NameOutcome PublishOn(QDBusConnection& bus);

    BusProbe probe_;
    const std::string address_;  // the bus as the program found it
    std::mutex mutex_;
    std::condition_variable changed_;
    bool answered_ = false;          // the bus took part in the greeting
    bool closing_ = false;           // Close() was called
    bool decided_ = false;           // the start-up went its way; too late to step aside
    MprisPlayer* player_ = nullptr;  // set by Publish()
    Connected connected_;
    BusStart outcome_ = BusStart::Pending;
    std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace hollow
