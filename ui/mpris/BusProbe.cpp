#include "BusProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace hollow {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A value of a "key=value" pair in the part of an address after its transport, percent-escapes
// undone.
std::string AddressValue(std::string_view params, std::string_view key) {
    while (!params.empty()) {
        const std::size_t comma = params.find(',');
        const std::string_view pair = params.substr(0, comma);
        if (pair.size() > key.size() && pair.substr(0, key.size()) == key &&
            pair[key.size()] == '=') {
            std::string value;
            const std::string_view raw = pair.substr(key.size() + 1);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                if (raw[i] == '%' && i + 2 < raw.size() && HexDigit(raw[i + 1]) >= 0 &&
                    HexDigit(raw[i + 2]) >= 0) {
                    value += static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2]));
                    i += 2;
                } else {
                    value += raw[i];
                }
            }
            return value;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        params.remove_prefix(comma + 1);
    }
    return {};
}

// Waits until `fd` is ready for `events`, or the wake-up pipe is written to. False when woken.
bool WaitFor(int fd, short events, int wake) {
    pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return (fds[1].revents & POLLIN) == 0;
}

}  // namespace

std::string SessionBusAddressText(const char* busAddress, const char* runtimeDir) {
    if (busAddress != nullptr && *busAddress != '\0') {
        return busAddress;
    }
    if (runtimeDir != nullptr && *runtimeDir != '\0') {
        const std::string path = std::string(runtimeDir) + "/bus";
        if (::access(path.c_str(), F_OK) == 0) {
            return "unix:path=" + path;
        }
    }
    return "disabled:";
}

BusAddress ParseBusAddress(std::string_view address) {
    BusAddress parsed;
    const std::string_view first = address.substr(0, address.find(';'));
    if (first.substr(0, 5) != "unix:") {
        parsed.kind = first.empty() || first.substr(0, 9) == "disabled:" ? BusAddress::None
                                                                         : BusAddress::Other;
        return parsed;
    }
    const std::string_view params = first.substr(5);
    if (std::string path = AddressValue(params, "path"); !path.empty()) {
        parsed = {BusAddress::Path, std::move(path)};
    } else if (std::string name = AddressValue(params, "abstract"); !name.empty()) {
        parsed = {BusAddress::Abstract, std::move(name)};
    } else {
        parsed.kind = BusAddress::Other;
    }
    return parsed;
}

BusProbe::BusProbe() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_[0] = wake_[1] = -1;
    }
}

BusProbe::~BusProbe() {
    for (int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void BusProbe::Stop() {
    const char byte = 0;
    if (wake_[1] >= 0) {
        (void)!::write(wake_[1], &byte, 1);
    }
}

BusProbe::Answer BusProbe::Run(const BusAddress& address) {
    if (address.kind == BusAddress::Other) {
        return Answer::Answered;  // not ours to try: the bus library is left to it
    }
    if (address.kind == BusAddress::None || wake_[0] < 0) {
        return Answer::NoBus;
    }
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::size_t offset = address.kind == BusAddress::Abstract ? 1 : 0;
    if (address.socket.size() + offset >= sizeof(where.sun_path)) {
        return Answer::NoBus;
    }
    std::memcpy(where.sun_path + offset, address.socket.data(), address.socket.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + address.socket.size() +
                               (address.kind == BusAddress::Path ? 1 : 0));

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return Answer::NoBus;
    }
    Answer answer = Answer::NoBus;
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0;
    if (!connected && errno == EINPROGRESS) {
        int error = 0;
        socklen_t size = sizeof(error);
        if (!WaitFor(fd, POLLOUT, wake_[0])) {
            ::close(fd);
            return Answer::Stopped;
        }
        connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    if (connected) {
        // The greeting of every D-Bus client: a nul byte, then an authentication request. Any
        // reply line (OK, REJECTED, ERROR) shows a bus that answers; the client's side of the
        // greeting is abandoned there, which the bus takes as a client that went away.
        static constexpr char kGreeting[] = "\0AUTH\r\n";
        if (::send(fd, kGreeting, sizeof(kGreeting) - 1, MSG_NOSIGNAL) ==
            static_cast<ssize_t>(sizeof(kGreeting) - 1)) {
            if (!WaitFor(fd, POLLIN, wake_[0])) {
                answer = Answer::Stopped;
            } else {
                char reply[64];
                const ssize_t got = ::recv(fd, reply, sizeof(reply), 0);
                answer = got > 0 ? Answer::Answered : Answer::NoBus;
            }
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace hollow
