#include "tests/host/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace medianfilter::host::testing {
namespace {

constexpr int kReadEnd = 0;
constexpr int kWriteEnd = 1;
constexpr std::size_t kChunkBytes = 65536;

void MakePipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

[[noreturn]] void StartChild(const std::vector<std::string>& arguments, const ProgramInput& input, int in_pipe[2],
                             int out_pipe[2], int err_pipe[2]) {
    if (input.standard_input_terminal) {
        const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(terminal);
        ::unlockpt(terminal);
        // Non-blocking: a program that reads it anyway fails at once rather than wait.
        ::dup2(::open(::ptsname(terminal), O_RDONLY | O_NOCTTY | O_NONBLOCK), STDIN_FILENO);
    } else if (input.piped_bytes) {
        ::dup2(in_pipe[kReadEnd], STDIN_FILENO);
    } else {
        const char* source = input.standard_input_file ? input.standard_input_file->c_str() : "/dev/null";
        ::dup2(::open(source, O_RDONLY), STDIN_FILENO);
    }
    if (input.standard_output_file) {
        constexpr mode_t kFileMode = 0644;
        ::dup2(::open(input.standard_output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, kFileMode), STDOUT_FILENO);
    } else {
        ::dup2(out_pipe[kWriteEnd], STDOUT_FILENO);
    }
    ::dup2(err_pipe[kWriteEnd], STDERR_FILENO);
    if (input.file_size_limit) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(*input.file_size_limit), static_cast<rlim_t>(*input.file_size_limit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string program = MEDIANFILTER_EXECUTABLE;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Feeds standard input and drains both outputs together, so that neither
// side blocks on a full pipe: the input is written without blocking, since a
// pipe with room for some bytes may not have room for a whole chunk while
// the program waits for its output to be read.
void Exchange(const std::string& to_send, int in_fd, int out_fd, int err_fd, ProgramRun& run) {
    std::size_t sent = 0;
    if (in_fd >= 0) {
        ::fcntl(in_fd, F_SETFL, ::fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    }
    if (in_fd >= 0 && to_send.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    char chunk[kChunkBytes];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
        ::poll(fds, 3, -1);
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? out_fd : err_fd;
            if (fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::read(fd, chunk, sizeof chunk);
                if (got <= 0) {
                    ::close(fd);
                    fd = -1;
                } else {
                    (i == 0 ? run.standard_output : run.standard_error).append(chunk, static_cast<std::size_t>(got));
                }
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            // Writable means room for at least one atomic write, not for a
            // whole chunk: the descriptor does not block, and a write that
            // finds the pipe full is tried again at the next poll.
            const ssize_t put = ::write(in_fd, to_send.data() + sent, std::min(kChunkBytes, to_send.size() - sent));
            if (put < 0 && errno == EAGAIN) {
                continue;
            }
            sent += put > 0 ? static_cast<std::size_t>(put) : 0;
            const bool pipe_full = put < 0 && errno == EAGAIN;
            if ((put <= 0 && !pipe_full) || sent == to_send.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) {
        ::close(in_fd);
    }
}

}  // namespace

ProgramRun RunMedianFilter(const std::vector<std::string>& arguments, const ProgramInput& input) {
    std::signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    MakePipe(in_pipe);
    MakePipe(out_pipe);
    MakePipe(err_pipe);
    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        StartChild(arguments, input, in_pipe, out_pipe, err_pipe);
    }
    ::close(in_pipe[kReadEnd]);
    ::close(out_pipe[kWriteEnd]);
    ::close(err_pipe[kWriteEnd]);
    ProgramRun run;
    const bool feeding = input.piped_bytes.has_value();
    if (!feeding) {
        ::close(in_pipe[kWriteEnd]);
    }
    Exchange(feeding ? *input.piped_bytes : std::string(), feeding ? in_pipe[kWriteEnd] : -1, out_pipe[kReadEnd],
             err_pipe[kReadEnd], run);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peak_memory_kib = usage.ru_maxrss;
    return run;
}

}  // namespace medianfilter::host::testing
