// Child processes for the end-to-end tests: start the game binary with
// arguments and extra environment, collect its output in a file, wait for it
// with a time limit.
#pragma once

#include <string>
#include <vector>

namespace e2e {

class Process {
public:
    Process() = default;
    ~Process();  // kills a child that still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts `path` with `args`; `env` entries ("NAME=value") are added to the
    // current environment. Standard output and error go to one file.
    bool start(const std::string& path, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});

    long pid() const { return pid_; }
    bool running();
    // Waits up to `ms`; true when the child ended (its exit code in *code,
    // 128 + signal when killed by a signal).
    bool wait(int ms, int* code);
    void signal(int sig);
    // Everything the child wrote so far.
    std::string output() const;
    // Polls output() until it contains `text`, up to `ms`.
    bool waitForOutput(const std::string& text, int ms);

private:
    long pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string outPath_;
};

}  // namespace e2e
