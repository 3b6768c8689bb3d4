/*
 * Spawns a child whose output goes to a temporary file, and tracks it by pid until its exit status
 * has been collected. running() is the polling step that collects the status without blocking, and
 * wait() repeats it up to a deadline. The output is read back from the file, so it stays readable
 * after the child has ended, until the destructor unlinks it.
 */
#include "e2e/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

Process::~Process() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (pid_ > 0 && !reaped_) {
        kill(static_cast<pid_t>(pid_), SIGKILL);
        int st = 0;
        waitpid(static_cast<pid_t>(pid_), &st, 0);
    }
    if (!outPath_.empty()) unlink(outPath_.c_str());
}

bool Process::start(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
    char tmpl[] = "/tmp/brumelos-e2e-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return false;
    outPath_ = tmpl;

    std::vector<std::string> argStore = {path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into argStore, which must not grow or go away before the spawn.
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    for (const std::string& add : env) {
        // The name keeps its '=', so "HOME=/x" replaces "HOME=/root" but leaves "HOMEDIR=/y"
        // alone.
        const std::string name = add.substr(0, add.find('=') + 1);
        for (auto it = envStore.begin(); it != envStore.end();)
            it = it->rfind(name, 0) == 0 ? envStore.erase(it) : it + 1;
        envStore.push_back(add);
    }
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd, 1);
    posix_spawn_file_actions_adddup2(&fa, fd, 2);
    posix_spawn_file_actions_addclose(&fa, fd);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fd);
    if (rc != 0) return false;
    pid_ = pid;
    reaped_ = false;
    return true;
}

bool Process::running() {
    if (pid_ <= 0 || reaped_) return false;
    int st = 0;
    const pid_t r = waitpid(static_cast<pid_t>(pid_), &st, WNOHANG);
    // With WNOHANG, waitpid returns 0 while the child lives; its status can be fetched only once,
    // so it is stored here.
    if (r == static_cast<pid_t>(pid_)) {
        reaped_ = true;
        status_ = st;
        return false;
    }
    return true;
}

bool Process::wait(int ms, int* code) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (running()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that was never started also ends the loop, but has no status to report.
    if (!reaped_) return false;
    // For example, SIGKILL (9) gives 137.
    if (code) *code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    return true;
}

void Process::signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(static_cast<pid_t>(pid_), sig);
}

std::string Process::output() const {
    std::ifstream in(outPath_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool Process::waitForOutput(const std::string& text, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Searching before checking the deadline gives even a limit of 0 one look.
        if (output().find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace e2e
