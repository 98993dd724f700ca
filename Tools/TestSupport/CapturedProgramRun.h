#pragma once
// Test helper: runs a program (or a function in a forked child) to its end with its standard output
// and error captured together, killed when it runs past a time limit (a hang fails the test
// instead of stalling the run).
//   CapturedRun run = RunCapturedProgram({program, "-batchmode"}, 120, [] { unsetenv("DISPLAY"); });
//   ASSERT_TRUE(run.exited && !run.stalled) << run.output;
//   CapturedRun child = RunCapturedChild([] { std::exit(0); }, 20);

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct CapturedRun
{
    bool exited = false;
    int status = -1;         // the exit status when exited
    int signal = 0;          // the signal that ended it otherwise
    bool stalled = false;    // killed at the time limit
    std::string output;      // standard output and error together
    long peakResidentKB = 0; // the program's largest resident memory (kilobytes)
};

// Runs `body` in a forked child of this process to its end, with the child's standard output and
// error captured together, killed when it runs past a time limit. The child has this process's
// memory but only the calling thread; it ends when `body` exits (or with status 0 when it returns).
inline CapturedRun RunCapturedChild(const std::function<void()>& body, int stallSeconds)
{
    CapturedRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    // Output this process has buffered would otherwise be written again by the child's exit.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
    {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return run;
    }
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        body();
        std::exit(0);
    }
    close(pipeEnds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(stallSeconds);
    char buffer[4096];
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
        {
            run.stalled = true;
            kill(child, SIGKILL);
            break;
        }
        pollfd readable{pipeEnds[0], POLLIN, 0};
        if (poll(&readable, 1, int(std::min<long long>(left.count(), 1000))) <= 0)
            continue;
        const ssize_t read = ::read(pipeEnds[0], buffer, sizeof(buffer));
        if (read <= 0)
            break;
        run.output.append(buffer, size_t(read));
    }
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.peakResidentKB = usage.ru_maxrss;
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

// `inChild` runs in the child before the program starts (its environment, say).
inline CapturedRun RunCapturedProgram(std::vector<std::string> arguments, int stallSeconds,
                                      const std::function<void()>& inChild = {})
{
    if (arguments.empty())
        return CapturedRun{};
    return RunCapturedChild(
        [&] {
            if (inChild)
                inChild();
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        },
        stallSeconds);
}
