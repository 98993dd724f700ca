// The player losing its display while it runs frames in an X11 window: the X server killed under
// it, or its window destroyed by another X client. Either must end the player cleanly (status 0,
// a line saying why) within a bounded time, never with a hang, a signal or a spin in the driver.
//
// Each case runs an X server of its own (Xvfb, skipped without it) and the player this build made
// (ORVEX_TEST_PLAYER names another). ORVEX_SHOW_PLAYER_OUTPUT prints every run's output.
#include <gtest/gtest.h>

#include "Classes/Testing/PlayerWindowRun.h"

// After GoogleTest: Xlib's macros (None, Bool, Status) would rename its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace PlayerDisplayLossTestsDetail
{
// Far beyond a healthy start or end, sanitized builds included: only a hang takes this long.
constexpr double kStallSeconds = 120;

class Process
{
public:
    // Starts program with the arguments and the environment plus extra variables; its standard
    // output and error come through one pipe (fd 3 of the child goes to the display pipe when
    // displayPipe is set).
    bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
               int* displayPipe = nullptr)
    {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return false;
        int display[2] = {-1, -1};
        if (displayPipe != nullptr && pipe2(display, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            environment.push_back(*e);
        environment.insert(environment.end(), variables.begin(), variables.end());
        std::vector<char*> envp, argv;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<std::string> copy = arguments;
        for (std::string& argument : copy)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        if (displayPipe != nullptr)
            posix_spawn_file_actions_adddup2(&actions, display[1], 3);
        const bool started = posix_spawnp(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        m_Output = output[0];
        if (displayPipe != nullptr)
        {
            close(display[1]);
            *displayPipe = display[0];
        }
        if (!started)
            m_Pid = -1;
        return started;
    }

    ~Process()
    {
        if (m_Pid > 0 && !m_Ended)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &m_Status, 0);
        }
        if (m_Output >= 0)
            close(m_Output);
    }

    // Reads what came until the text is there (true), the process ended, or the time ran out.
    bool WaitForOutput(const std::string& text, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_Text.find(text) == std::string::npos)
        {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome(100))
                return m_Text.find(text) != std::string::npos;
        }
        return true;
    }

    // Waits for the end, reading the output; false (and the process killed) when the time ran out.
    bool WaitForExit(double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (ReadSome(100))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(m_Pid, SIGKILL);
                break;
            }
        }
        const bool inTime = std::chrono::steady_clock::now() <= deadline;
        waitpid(m_Pid, &m_Status, 0);
        m_Ended = true;
        if (std::getenv("ORVEX_SHOW_PLAYER_OUTPUT") != nullptr)
            std::printf("%s\n", m_Text.c_str());
        return inTime;
    }

    void Signal(int signal) { kill(m_Pid, signal); }
    int ExitStatus() const { return m_Ended && WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : -1; }
    int TerminatingSignal() const { return m_Ended && WIFSIGNALED(m_Status) ? WTERMSIG(m_Status) : 0; }
    const std::string& Text() const { return m_Text; }

private:
    // False at the end of the output.
    bool ReadSome(int milliseconds)
    {
        pollfd readable{m_Output, POLLIN, 0};
        if (poll(&readable, 1, milliseconds) <= 0)
            return true;
        char buffer[4096];
        const ssize_t count = read(m_Output, buffer, sizeof(buffer));
        if (count <= 0)
            return false;
        m_Text.append(buffer, size_t(count));
        return true;
    }

    pid_t m_Pid = -1;
    int m_Output = -1;
    int m_Status = 0;
    bool m_Ended = false;
    std::string m_Text;
};

// An X server of the test's own, on the display number it chose.
class VirtualXServer
{
public:
    bool Start()
    {
        int displayPipe = -1;
        if (!m_Process.Start({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {},
                             &displayPipe))
            return false;
        std::string number;
        char c;
        pollfd readable{displayPipe, POLLIN, 0};
        while (poll(&readable, 1, 20000) > 0 && read(displayPipe, &c, 1) == 1 && c != '\n')
            number += c;
        close(displayPipe);
        m_Display = ":" + number;
        return !number.empty();
    }
    void Kill()
    {
        m_Process.Signal(SIGKILL);
        m_Process.WaitForExit(kStallSeconds);
    }
    const std::string& Display() const { return m_Display; }

private:
    Process m_Process;
    std::string m_Display;
};

bool HasXvfb()
{
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

std::string PlayerProgram()
{
    const char* overridden = std::getenv("ORVEX_TEST_PLAYER");
    return overridden != nullptr && overridden[0] != 0 ? overridden : ORVEX_PLAYER_PROGRAM;
}

using PlayerWindowRun::PlayerWindow;

struct PlayerDisplayLossTest : ::testing::Test
{
    void SetUp() override
    {
        if (!HasXvfb())
            GTEST_SKIP() << "Xvfb is not installed (Tools/setup/install-deps.sh installs it).";
        ASSERT_TRUE(server.Start()) << "Xvfb did not start";
        // No frame limit: the player runs until something ends it. Its script logs every frame.
        ASSERT_TRUE(player.Start({PlayerProgram(), "-batchmode", "-logFrames", "-stackTraceLogType", "None"},
                                 {"DISPLAY=" + server.Display()}));
        ASSERT_TRUE(player.WaitForOutput("App: Update 3\n", kStallSeconds)) << player.Text();
        ASSERT_NE(std::string::npos, player.Text().find("Display: X11 window on " + server.Display())) << player.Text();
    }

    VirtualXServer server;
    Process player;
};
} // namespace PlayerDisplayLossTestsDetail

using PlayerDisplayLossTestsDetail::kStallSeconds;
using PlayerDisplayLossTestsDetail::PlayerDisplayLossTest;

TEST_F(PlayerDisplayLossTest, TheXServerKilledMidRunEndsThePlayerCleanly)
{
    server.Kill();
    ASSERT_TRUE(player.WaitForExit(kStallSeconds)) << "the player hung without its display:\n" << player.Text();
    EXPECT_EQ(0, player.ExitStatus()) << "signal " << player.TerminatingSignal() << "\n" << player.Text();
    EXPECT_NE(std::string::npos, player.Text().find("The X display \"" + server.Display() + "\" was lost ("))
        << player.Text();
    EXPECT_NE(std::string::npos, player.Text().find("-> applicationWillTerminate()")) << player.Text();
    EXPECT_EQ(std::string::npos, player.Text().find("XIO:")) << player.Text();
}

TEST_F(PlayerDisplayLossTest, AWindowDestroyedByAnotherClientEndsThePlayerAsAClose)
{
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, x);
    Window window = PlayerDisplayLossTestsDetail::PlayerWindow(x);
    ASSERT_NE(0u, window) << "no window named \"Orvex\"";
    XDestroyWindow(x, window);
    XSync(x, False);
    ASSERT_TRUE(player.WaitForExit(kStallSeconds)) << "the player ran on without its window:\n" << player.Text();
    XCloseDisplay(x);
    EXPECT_EQ(0, player.ExitStatus()) << "signal " << player.TerminatingSignal() << "\n" << player.Text();
    EXPECT_NE(std::string::npos,
              player.Text().find("The window was destroyed by another program; the application ends."))
        << player.Text();
    EXPECT_NE(std::string::npos, player.Text().find("-> applicationWillTerminate()")) << player.Text();
}
