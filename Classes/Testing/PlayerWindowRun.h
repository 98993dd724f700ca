#pragma once
// Running a player program in a window of an X server of the test's own, and clicking in it as
// the X server reports clicks (the end-to-end tests of the application and of the engine's mouse
// messages).
//   TestXServer server;  ASSERT_TRUE(server.Start());
//   RunningPlayer player(program, {"-dataFolder", data}, folder.Path(), server.Display());
//   ::Display* x = XOpenDisplay(server.Display().c_str());
//   Click(x, PlayerWindow(x), 320, 568);

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PlayerWindowRun
{
// An X server of the test's own (Xvfb), large enough for the player's 640 x 1136 window.
class TestXServer
{
public:
    ~TestXServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    bool Start()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            dup2(ends[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "700x1200x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(ends[1]);
        std::string number;
        char c;
        pollfd readable{ends[0], POLLIN, 0};
        while (poll(&readable, 1, 20000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        m_Display = ":" + number;
        return !number.empty();
    }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// A player program running on, its output going to a file that the test reads as it grows.
class RunningPlayer
{
public:
    RunningPlayer(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                  const std::string& display)
        : m_Log(folder + "/player.log")
    {
        std::vector<std::string> all{program, "-stackTraceLogType", "None"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        const std::string config = folder + "/config";
        m_Pid = fork();
        if (m_Pid == 0)
        {
            const int log = open(m_Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            if (display.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", display.c_str(), 1);
            setenv("HOME", folder.c_str(), 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& argument : all)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~RunningPlayer() { Stop(); }

    std::string Output() const
    {
        std::ifstream log(m_Log);
        return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    }
    // Whether the text turned up in the output before the player ended or the time ran out.
    bool WaitFor(const std::string& text, int seconds) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Output().find(text) != std::string::npos)
                return true;
            if (waitpid(m_Pid, nullptr, WNOHANG) == m_Pid)
                return Output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Sends the signal and waits up to the seconds for the player to end: its exit status, or -1
    // when a signal ended it or it was still running (then it is killed).
    int Interrupt(int signal, int seconds)
    {
        if (m_Pid <= 0)
            return -1;
        kill(m_Pid, signal);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
        return -1;
    }
    void Stop()
    {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, nullptr, 0);
        m_Pid = -1;
    }

private:
    std::string m_Log;
    pid_t m_Pid = -1;
};

// The player's top-level window, named "Orvex"; 0 when there is none.
inline Window PlayerWindow(::Display* x)
{
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) == 0)
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        char* name = nullptr;
        if (XFetchName(x, children[i], &name) != 0 && name != nullptr && std::strcmp(name, "Orvex") == 0)
            found = children[i];
        XFree(name);
    }
    XFree(children);
    return found;
}

// A click of the first button at the window's point, as the X server reports one: the press, and
// the release a few frames later.
inline void Click(::Display* x, Window window, int px, int py)
{
    for (const int type : {ButtonPress, ButtonRelease})
    {
        XEvent event = {};
        event.xbutton.type = type;
        event.xbutton.window = window;
        event.xbutton.x = px;
        event.xbutton.y = py;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent(x, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync(x, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
}
} // namespace PlayerWindowRun
