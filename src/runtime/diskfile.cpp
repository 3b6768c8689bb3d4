/*
 * Wraps an unbuffered C stream made from a host descriptor. The first failure's code stays in err,
 * yet later calls still use the handle. The synchronous calls share the stream's position, while
 * readAsync leaves it alone and only queues a ticket with the name, offset and length for the
 * reader thread.
 */
#include "runtime/diskfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/files.h"
#include "runtime/reader.h"

DiskFile::DiskFile(const char* fileName, bool writable, bool create) : name(fileName ? fileName : "") {
    const std::string host = name.empty() ? std::string() : platform::hostPath(name);
    if (host.empty()) {
        err = ENOENT;
        return;
    }
    const char* mode = create ? "w+b" : writable ? "r+b" : "rb";
    // Cleared so that fail() does not record a code left by an earlier call.
    errno = 0;
    // Only regular files: a pipe or device in a file's place is refused; a
    // new file is never made through a link.
    const int fd = create ? platform::createRegularHost(host, O_RDWR)
                          : platform::openRegularHost(host, writable ? O_RDWR : O_RDONLY);
    handle = fd >= 0 ? fdopen(fd, mode) : nullptr;
    if (!handle) {
        // fdopen did not take over the descriptor, so it is still ours to close.
        if (fd >= 0) ::close(fd);
        fail();
        return;
    }
    // Unbuffered: every read and write goes to the file at once, and a seek
    // never leaves stale buffered bytes behind.
    std::setvbuf(handle, nullptr, _IONBF, 0);
}

DiskFile::~DiskFile() {
    if (handle) std::fclose(handle);
}

void DiskFile::fail() {
    if (err == 0) err = errno != 0 ? static_cast<uint32_t>(errno) : kDiskErrorGeneric;
}

int64_t DiskFile::read(void* buffer, int64_t n) {
    lastReadCount = 0;
    if (!handle || n <= 0 || !buffer) return 0;
    errno = 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(n), handle);
    // A short count at end of file is no error; the stream's error flag tells the two apart.
    if (got < static_cast<size_t>(n) && std::ferror(handle)) {
        fail();
        std::clearerr(handle);
    }
    lastReadCount = static_cast<int64_t>(got);
    return lastReadCount;
}

bool DiskFile::write(const void* buffer, int64_t n) {
    if (!handle) return false;
    if (n <= 0) return true;
    errno = 0;
    const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(n), handle);
    if (put != static_cast<size_t>(n)) {
        fail();
        std::clearerr(handle);
        return false;
    }
    return true;
}

bool DiskFile::writeLine(const char* text) {
    if (!handle) return false;
    // The line end is written even when the text failed, and null text gives a bare CR LF.
    const bool ok = write(text ? text : "", text ? static_cast<int64_t>(std::strlen(text)) : 0);
    return write("\r\n", 2) && ok;
}

bool DiskFile::seek(int64_t position) {
    if (!handle) return false;
    errno = 0;
    // fseek takes a long, so a larger position is refused rather than cut. The range checks set no
    // errno, hence EINVAL below.
    if (position < 0 || position > LONG_MAX || std::fseek(handle, static_cast<long>(position), SEEK_SET) != 0) {
        if (errno == 0) errno = EINVAL;
        fail();
        return false;
    }
    return true;
}

int64_t DiskFile::size() {
    if (!handle) return -1;
    // The position is put back afterwards, so asking for the size between two reads does not move
    // the second.
    const long here = std::ftell(handle);
    if (here < 0 || std::fseek(handle, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(handle);
    std::fseek(handle, here, SEEK_SET);
    return end;
}

ReadFileTicket* DiskFile::readAsync(void* buffer, uint32_t offset, uint32_t length) {
    if (!handle) return nullptr;
    auto* ticket = new ReadFileTicket(this, buffer, offset, length);
    // Queue and caller share this one ticket, so it must not be deleted before it is done.
    ReaderThread::enqueue(ticket);
    return ticket;
}
