/*
 * Runs voices against a real mixer object that makes no sound, and compares what a voice was told
 * with what its channel then reports. The fixture gives each of its tests one paused channel, so a
 * test decides when a voice is attached and when it ends. Injected faults and a call trace show
 * refusals and call order that getters alone could not. The main thread rule ends the process when
 * broken, so it is tested by running a disabled test in a child process.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Voices attached here must let go of the channel, or be deleted by its end, before TearDown
// releases the mixer.
class SoundChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Faults are set through static functions, not on a system, so one left by an earlier test
        // could hit the calls below.
        FMOD::Testing::ClearFaults();
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof(info);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        // The length is in bytes: 48000 frames of one 16-bit channel take 96000 bytes, one second
        // at 48000 Hz.
        info.length = 48000 * 2;
        ASSERT_EQ(system->createSound(nullptr, FMOD_OPENUSER, &info, &sound), FMOD_OK);
        // Started paused, so the channel stays at its start until a test acts on it.
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    }
    void TearDown() override
    {
        // A trace points at a vector local to the test body, which is gone by now.
        FMOD::Testing::SetCallTrace(nullptr);
        system->release();
    }
    FMOD::System* system = nullptr;
    FMOD::Sound* sound = nullptr;
    FMOD::Channel* channel = nullptr;
};

// The tag depends on every character of its text, so the lengths and values are pinned: an edit to
// a text changes what the end callback recognises.
TEST(SoundUserData, TagsAreTheCRCOfTheTypeTexts)
{
    EXPECT_EQ(std::strlen(kSoundInstanceUserDataText), 88u);
    EXPECT_EQ(std::strlen(kSoundChannelUserDataText), 87u);
    // The CRC-32 of each text (as zlib's crc32 gives it): records of another build carry these.
    EXPECT_EQ(0x56B3ECB8u, SoundInstanceUserDataTag());
    EXPECT_EQ(0xB063B0DAu, SoundChannelUserDataTag());
    EXPECT_NE(SoundInstanceUserDataTag(), SoundChannelUserDataTag());
}

// The setters run as pan, attributes, delay, cone, while the mixer must see delay, pan,
// attributes, cone: the order belongs to the buffer, not to the caller.
TEST_F(SoundChannelTest, BufferedValuesAreAppliedInOrderOnAttach)
{
    auto* voice = new SoundChannelInstance();
    const FMOD_VECTOR pos{1, 2, 3};
    EXPECT_EQ(voice->setPan(-1.0F), FMOD_OK);
    EXPECT_EQ(voice->set3DAttributes(&pos, nullptr), FMOD_OK);
    EXPECT_EQ(voice->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 4096), FMOD_OK);
    EXPECT_EQ(voice->set3DConeSettings(90, 180, 0.5F), FMOD_OK);
    unsigned int hi = 0, lo = 0;
    // No channel is attached yet, so the answer comes from the voice's own buffer.
    EXPECT_EQ(voice->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 4096u);

    std::vector<const char*> trace;
    FMOD::Testing::SetCallTrace(&trace);
    voice->SetFMODChannel(channel);
    FMOD::Testing::SetCallTrace(nullptr);
    std::vector<std::string> buffered;
    // Attaching may make other mixer calls too; only the four under test are compared.
    for (const char* call : trace)
        if (std::strcmp(call, "Channel::setDelay") == 0 || std::strcmp(call, "Channel::setPan") == 0 ||
            std::strcmp(call, "Channel::set3DAttributes") == 0 || std::strcmp(call, "Channel::set3DConeSettings") == 0)
            buffered.push_back(call);
    EXPECT_EQ(buffered, (std::vector<std::string>{"Channel::setDelay", "Channel::setPan", "Channel::set3DAttributes",
                                                  "Channel::set3DConeSettings"}));
    float pan = 0;
    channel->getPan(&pan);
    EXPECT_EQ(pan, -1.0F);
    FMOD_VECTOR got{};
    channel->get3DAttributes(&got, nullptr);
    EXPECT_EQ(got.z, 3.0F);
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(lo, 4096u);

    // Attached, a setter goes straight through; a refused call is logged with its text.
    EXPECT_EQ(voice->setPan(0.5F), FMOD_OK);
    channel->getPan(&pan);
    EXPECT_EQ(pan, 0.5F);
    LogCapture log;
    log.AllowAnyErrors();
    FMOD::Testing::InjectFault("Channel::setPan", FMOD_ERR_INVALID_HANDLE, 1);
    EXPECT_EQ(voice->setPan(0.0F), FMOD_ERR_INVALID_HANDLE);
    ASSERT_FALSE(log.Entries().empty());
    EXPECT_NE(log.Entries().back().message.find(
                  ") : Error executing m_FMODChannel->setPan(pan) (An invalid object handle was used.)"),
              std::string::npos);

    // Its end deletes it (the sanitizer builds would see a leak otherwise).
    voice->Stop();
    system->update();
}

// The record is well formed but carries the tag of a sound. Taken for a voice, it would be
// deleted, though it lives on the stack.
TEST_F(SoundChannelTest, EndCallbackIgnoresUserDataOfAnotherType)
{
    SoundUserData foreign{SoundInstanceUserDataTag(), &foreign, kSoundInstanceUserDataText};
    channel->setUserData(&foreign);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(channel, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr),
              FMOD_OK);
    void* still = nullptr;
    channel->getUserData(&still);
    EXPECT_EQ(still, &foreign);
}

TEST_F(SoundChannelTest, PositionRefusedByTheMixerIsRetriedEachUpdate)
{
    SoundChannelInstance voice;
    voice.SetFMODChannel(channel);
    // The count of 2 covers the direct call and the first Update; the second Update gets through.
    FMOD::Testing::InjectFault("Channel::setPosition", FMOD_ERR_NOTREADY, 2);
    EXPECT_EQ(voice.setPosition(1000, FMOD_TIMEUNIT_PCM), FMOD_ERR_NOTREADY);
    voice.Update(); // refused again
    voice.Update(); // accepted
    unsigned int position = 0;
    channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(position, 1000u);
    // Cleared before the voice leaves scope, since an end callback that still found it would
    // delete a stack object.
    channel->setUserData(nullptr); // the voice lives on the stack
}

// The prefix keeps gtest from running this in a normal pass, where it would take the whole test
// process down.
TEST(SoundChannel, DISABLED_CalledFromAnotherThread)
{
    std::thread([] {
        SoundChannelInstance voice;
        voice.Stop();
    }).join();
}

TEST(SoundChannel, MainThreadOnlyCallsStopTheProcessElsewhere)
{
    ChildTestProcess child("SoundChannel.DISABLED_CalledFromAnotherThread", {});
    ASSERT_TRUE(child.Wait(60)) << "it hung";
    // A nonzero signal tells a killed process from one that merely exited with a failed test.
    EXPECT_NE(child.TerminatingSignal(), 0) << child.Output();
    EXPECT_NE(child.Output().find("Function void SoundChannelInstance::Stop() may only be called from main thread!"),
              std::string::npos)
        << child.Output();
}
}
