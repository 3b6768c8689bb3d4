// One real window at a time on the shared test display: a window of another
// test taking the focus deactivates an app, whose turns then wait for input
// that never comes. Every test that opens a real window holds this lock
// (the end-to-end tests take the same file).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

class DisplayLock {
public:
    DisplayLock() {
        fd_ = open("/tmp/brumelos-e2e-sdl.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~DisplayLock() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace testsupport
