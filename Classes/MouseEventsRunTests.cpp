// The engine's mouse messages end to end: the fixture player on the mouse-event check's scene (a
// camera and, ahead of it, a box collider whose script component prints its mouse messages) in a
// window of an X server of the test's own, clicked as the X server reports a click.
// GoogleTest before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "Classes/Testing/PlayerWindowRun.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace MouseEventsRunTests
{
using namespace PlayerWindowRun;

// The messages the box's script printed, in order.
std::vector<std::string> BoxMessages(const std::string& output)
{
    const std::string prefix = "MouseReporter on 'Box': ";
    std::vector<std::string> messages;
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
    {
        const size_t begin = at + prefix.size();
        messages.push_back(output.substr(begin, output.find('\n', begin) - begin));
    }
    return messages;
}

TEST(MouseEventsRun, AClickInTheWindowOverTheBoxGivesItsScriptDownUpAsButtonAndUp)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (Tools/setup/install-deps.sh installs it).";
    TestXServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start";
    TestTemporaryFolder folder;
    RunningPlayer player(ORVEX_FIXTURE_PLAYER, {"-dataFolder", ORVEX_MOUSE_DATA, "-quitAfterFrames", "100000"},
                         folder.Path(), server.Display());
    ASSERT_TRUE(player.WaitFor("Scene \"MouseBox\"", 60)) << player.Output();
    ::Display* x = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(nullptr, x);
    Window window = 0;
    for (int attempt = 0; attempt < 100 && window == 0; ++attempt)
    {
        window = PlayerWindow(x);
        if (window == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(0U, window);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // A click in a corner, away from the box, reaches nothing; one at the centre, the box.
    Click(x, window, 20, 20);
    Click(x, window, 320, 568);
    ASSERT_TRUE(player.WaitFor("MouseReporter on 'Box': OnMouseUp\n", 30)) << player.Output();
    XCloseDisplay(x);
    player.Stop();
    // The press held over frames drags (none when a loaded machine's frame spans the whole press);
    // apart from that, down and enter in the press's frame, up-as-button and up in the release's.
    std::vector<std::string> messages = BoxMessages(player.Output());
    messages.erase(std::remove(messages.begin(), messages.end(), "OnMouseDrag"), messages.end());
    const std::vector<std::string> expected = {"OnMouseDown", "OnMouseEnter", "OnMouseUpAsButton", "OnMouseUp"};
    EXPECT_EQ(expected, messages) << player.Output();
}
} // namespace MouseEventsRunTests
