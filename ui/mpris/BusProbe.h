#pragma once

#include <string>
#include <string_view>

namespace hollow {

// Where the session bus is to be found. A bus is only looked for where the environment names
// one: libdbus would otherwise try to start one of its own for the display.
struct BusAddress {
    enum Kind {
        None,      // no bus named, or "disabled:" (the common way to say there is none on purpose)
        Path,      // a socket file
        Abstract,  // a socket in the abstract namespace
        Other,     // a transport the probe does not speak (tcp:, ...): taken as answering
    };
    Kind kind = None;
    std::string socket;
};

// The session bus's address from the values of DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR
// (either may be null): the first, or the bus socket in the second; "disabled:" when neither
// names one.
std::string SessionBusAddressText(const char* busAddress, const char* runtimeDir);

// Where an address's socket is. Of several addresses the first is taken, as libdbus tries it
// first.
BusAddress ParseBusAddress(std::string_view address);

// Whether a bus answers at all, before the toolkit's bus library is let near it: that library
// has no time limit short of its 25 s call timeout, and a bus that accepts connections and never
// writes would hold it (and the program's end, which waits for it) that long. The probe opens
// the socket and starts the authentication every client starts with; a live bus answers that
// at once.
class BusProbe {
  public:
    enum class Answer {
        Answered,  // the bus took part in the greeting
        NoBus,     // nothing listens there, or it hung up
        Stopped,   // Stop() was called first
    };

    BusProbe();
    ~BusProbe();
    BusProbe(const BusProbe&) = delete;
    BusProbe& operator=(const BusProbe&) = delete;

    // Blocks until the bus answered, failed, or Stop() was called.
    Answer Run(const BusAddress& address);
    // Makes a running or later Run() return Stopped at once; from any thread.
    void Stop();

  private:
    int wake_[2] = {-1, -1};  // a pipe: Stop() writes, Run() watches
};

}  // namespace hollow
