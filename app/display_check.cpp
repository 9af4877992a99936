#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace lumivo::app {

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The local display number DISPLAY names, or -1 for a remote or unusual name.
int LocalDisplayNumber(std::string_view display) {
    if (display.starts_with("unix:")) display.remove_prefix(4);
    if (!display.starts_with(':')) return -1;
    display.remove_prefix(1);
    int number = -1;
    auto [end, error] = std::from_chars(display.data(), display.data() + display.size(), number);
    if (error != std::errc() || number < 0) return -1;
    std::string_view rest(end, static_cast<size_t>(display.data() + display.size() - end));
    // A screen number may follow.
    if (!rest.empty() && rest.front() != '.') return -1;
    return number;
}

// X servers listen on the socket in /tmp/.X11-unix, on Linux also under the same name in the
// abstract namespace.
bool Connects(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t at = abstract ? 1 : 0;
    if (path.size() + at >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + at, path.data(), path.size());
    int handle = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return true;  // cannot tell; Qt will
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
    int rc;
    do {
        rc = ::connect(handle, reinterpret_cast<const sockaddr*>(&address), length);
    } while (rc != 0 && errno == EINTR);
    ::close(handle);
    return rc == 0;
}

}  // namespace

TDisplay CheckDisplay() {
    if (Set("QT_QPA_PLATFORM") || Set("WAYLAND_DISPLAY")) return TDisplay::Usable;
    if (!Set("DISPLAY")) return TDisplay::Missing;
    int number = LocalDisplayNumber(std::getenv("DISPLAY"));
    if (number < 0) return TDisplay::Usable;
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    return Connects(socket, true) || Connects(socket, false) ? TDisplay::Usable : TDisplay::Unreachable;
}

}  // namespace lumivo::app
