#pragma once
// A full disk, simulated: while one of these lives, no file of the process may grow past `bytes`
// (RLIMIT_FSIZE), and a write beyond it fails with EFBIG instead of raising SIGXFSZ.

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
            return;
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        if (active_)
            setrlimit(RLIMIT_FSIZE, &saved_);
        if (previous_handler_ != SIG_ERR)
            std::signal(SIGXFSZ, previous_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set: the caller skips its test.
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_handler_)(int) = SIG_ERR;
    bool active_ = false;
};
