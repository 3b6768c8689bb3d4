// Finding a running instance of the program by its frame class name.
//
// SDL backend: every class that has a top-level window listens on an
// abstract-namespace unix socket named "brumelos:<uid>:<display>:<class
// name>"; a later instance on the same display connects to it and writes one
// request line ("restore" or "raise"). Headless backend: a process-local
// registry that tests seed.
// When BRUMELOS_INSTANCE_SCOPE is set, its value goes into the socket name,
// so that only instances started with the same value find each other.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "platform/wm_internal.h"

namespace platform::instance {

namespace {

struct Registry {
    std::set<std::string> seeded;
    std::vector<std::string> log;
    std::map<std::string, int> listening;  // class name -> socket
};

Registry& reg() {
    static auto* r = new Registry;  // lives until the process ends
    return *r;
}

bool realBackend() {
    Backend* b = backendIfStarted();
    return b && b->kind() == BackendKind::Sdl;
}

// The display the program shows on: each display (each desktop session) has
// instances of its own. ":0.0" and ":0" are the same display.
std::string displayName() {
    std::string x11;
    if (const char* d = std::getenv("DISPLAY")) x11 = d;
    const size_t colon = x11.rfind(':');
    const size_t dot = x11.rfind('.');
    if (colon != std::string::npos && dot != std::string::npos && dot > colon) x11.resize(dot);
    std::string name = x11;
    if (const char* w = std::getenv("WAYLAND_DISPLAY"); w && *w) {
        name += '/';
        name += w;
    }
    return name;
}

socklen_t socketAddress(const std::string& className, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string name = "brumelos:" + std::to_string(static_cast<unsigned long>(getuid())) + ":";
    // Test runs that start real instances side by side keep them apart.
    if (const char* scope = std::getenv("BRUMELOS_INSTANCE_SCOPE")) name += std::string(scope) + ":";
    name += displayName() + ":";
    name += className;
    const size_t room = sizeof(addr.sun_path) - 1;  // first byte 0: abstract namespace
    if (name.size() > room) name.resize(room);
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

// Abstract sockets carry no file permissions: any local user may bind or
// connect to a name. Only this user's processes count as instances and have
// their requests served.
bool sameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == getuid();
}

// Connects without blocking. An instance that is listening but has not
// taken earlier connections yet (its queue full) still counts as running:
// `busy` is then set and no socket is returned.
int connectTo(const std::string& className, bool* busy) {
    if (busy) *busy = false;
    sockaddr_un addr;
    socklen_t len = socketAddress(className, addr);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        if (busy && (errno == EAGAIN || errno == EWOULDBLOCK)) *busy = true;
        close(fd);
        return -1;
    }
    if (!sameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

WindowObj* localTopLevel(const std::string& className) {
    Window w = findWindow(className.c_str(), nullptr);
    WindowObj* o = liveWindow(w);
    return (o && !o->remote) ? o : nullptr;
}

void serve(const std::string& className, const std::string& what) {
    WindowObj* w = localTopLevel(className);
    if (!w) return;
    Window target = lastActivePopup(w);
    if (what == "restore") {
        if (isMinimized(target)) sendMessage(target, kMsgSysCommand, kScRestore, 0);
    } else if (what == "raise") {
        bringWindowToTop(target);
        setForegroundWindow(target);
    }
}

}  // namespace

std::string socketName(const std::string& className) {
    sockaddr_un addr;
    const socklen_t len = socketAddress(className, addr);
    return std::string(addr.sun_path + 1, len - offsetof(sockaddr_un, sun_path) - 1);
}

void announce(const std::string& className) {
    if (!realBackend() || reg().listening.count(className)) return;
    sockaddr_un addr;
    socklen_t len = socketAddress(className, addr);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    reg().listening[className] = fd;
}

void withdraw(const std::string& className) {
    auto it = reg().listening.find(className);
    if (it == reg().listening.end()) return;
    close(it->second);
    reg().listening.erase(it);
}

bool findOther(const std::string& className) {
    if (reg().seeded.count(className)) return true;
    if (!realBackend()) return false;
    bool busy = false;
    int fd = connectTo(className, &busy);
    if (fd < 0) return busy;
    close(fd);
    return true;
}

void request(const std::string& className, const std::string& what) {
    if (reg().seeded.count(className)) {
        reg().log.push_back(what);
        return;
    }
    int fd = connectTo(className, nullptr);
    if (fd < 0) return;
    // A few bytes into an empty socket buffer: never blocks (the socket is
    // non-blocking anyway; a request that does not fit is dropped).
    std::string line = what + "\n";
    ssize_t n = send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    (void)n;
    close(fd);
}

void poll() {
    if (reg().listening.empty()) return;
    // A later start waits for its answer a little; no need to look every turn.
    static uint32_t lastLook = 0;
    const uint32_t now = systemMilliseconds();
    if (now - lastLook < 50) return;
    lastLook = now;
    // Copy: serving a request may create or destroy windows.
    std::map<std::string, int> socks = reg().listening;
    for (auto& [name, fd] : socks) {
        for (;;) {
            int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) break;
            if (!sameUser(c)) {
                close(c);
                continue;
            }
            // The client writes its short line right after connecting.
            timeval tv{0, 200000};
            setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[64];
            ssize_t got = read(c, buf, sizeof buf - 1);
            close(c);
            if (got <= 0) continue;
            buf[got] = 0;
            std::string what(buf);
            while (!what.empty() && (what.back() == '\n' || what.back() == '\r')) what.pop_back();
            serve(name, what);
        }
    }
}

void reset() {
    Registry& r = reg();
    for (auto& [name, fd] : r.listening) close(fd);
    r.listening.clear();
    r.seeded.clear();
    r.log.clear();
}

void seed(const std::string& className) { reg().seeded.insert(className); }

const std::vector<std::string>& requests() { return reg().log; }

}  // namespace platform::instance
