#pragma once

namespace hollow {

class MprisPlayer;

enum class BusStart {
    NoSessionBus,         // no bus to speak on: the player runs on its own, saying nothing
    Published,            // the player's name and objects are on the bus
    AnotherPlayerRaised,  // a player already holds the name; it was asked to raise its window
};

// Puts `player` on the session bus under the media-player name. When the name is held already,
// asks that player to show its window instead. A bus is only looked for where the environment
// names one: with none, nothing is started to provide one.
BusStart PublishOnSessionBus(MprisPlayer& player);

}  // namespace hollow
