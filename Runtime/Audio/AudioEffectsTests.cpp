/*
 * Tests how definitions are converted, how the plugin list is rebuilt and how mixer callbacks
 * reach a definition. The EffectMixer fixture supplies a system that mixes blocks on request,
 * while the side-chain test moves the shared DSP clock by hand. Clock, query registry and release
 * counter outlive a test, so they are restored afterwards or zeroed before use. Probe callbacks
 * report through the state's effect data or a static.
 */
#include "Runtime/Audio/AudioEffects.h"

#include "Runtime/Audio/AudioManagerCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Zero-initialised, so callbacks and flags a test does not set stay null or 0, and copying at most
// 31 characters leaves the name terminated. The parameter array is referenced, not copied.
AudioEffectDefinition MakeDefinition(const char* name, AudioEffectParameterDefinition* parameters = nullptr,
                                     std::uint32_t count = 0)
{
    AudioEffectDefinition definition{};
    definition.structsize = kAudioEffectDefinitionSize;
    definition.paramstructsize = kAudioEffectParameterDefinitionSize;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.paramdefs = parameters;
    definition.numparameters = count;
    return definition;
}

// A stepped mixer with nothing on it, to run effect units block by block.
class EffectMixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FMOD::Testing::ClearFaults();
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        system->setOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
        system->setDSPBufferSize(256, 4);
        ASSERT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        system->getMasterChannelGroup(&master);
    }
    void TearDown() override
    {
        system->release();
        // The clock is one process-wide record; without the reset the next test would start at
        // this one's last tick.
        GetAudioDSPClock().sampleCount.store(0);
    }

    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
};

TEST(AudioEffects, ParametersBecomeMixerParametersLabelledWithTheirUnits)
{
    AudioEffectParameterDefinition parameters[3] = {
        {"Cutoff", "Hz", "Corner frequency", 10, 22000, 5000, 1, 1},
        {"Resonance", "Q", nullptr, 1, 10, 1, 1, 1},
        {"Mix", "%", "Wet share", 0, 100, 50, 1, 1},
    };
    AudioEffectDefinition definition = MakeDefinition("Filter", parameters, 3);
    AudioEffectPlugin plugin(definition, false);
    ASSERT_FALSE(plugin.CreationFailed());
    // The plugin's texts may go away: the description keeps copies.
    std::strcpy(parameters[0].name, "Gone");
    const FMOD_DSP_DESCRIPTION& description = plugin.GetDescription()->fmod;
    EXPECT_STREQ(description.name, "Filter");
    ASSERT_EQ(description.numparameters, 3);
    const char* const units[] = {"Hz", "Q", "%"};
    const char* const names[] = {"Cutoff", "Resonance", "Mix"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(description.paramdesc[i].label, units[i]);
        EXPECT_STREQ(description.paramdesc[i].name, names[i]);
    }
    EXPECT_EQ(description.paramdesc[0].min, 10);
    EXPECT_EQ(description.paramdesc[0].max, 22000);
    EXPECT_EQ(description.paramdesc[0].defaultval, 5000);
    EXPECT_STREQ(description.paramdesc[0].description, "Corner frequency");
    // Resonance was given a null description, which must arrive as an empty text and not as a null
    // pointer.
    EXPECT_STREQ(description.paramdesc[1].description, "");

    // Definitions of another layout, or claiming parameters they do not list, are refused.
    AudioEffectDefinition wrongSize = MakeDefinition("Wrong");
    wrongSize.structsize = 96;
    EXPECT_TRUE(AudioEffectPlugin(wrongSize, false).CreationFailed());
    // Claims two parameters with a null list, which the constructor must refuse before a
    // description tries to copy them.
    AudioEffectDefinition missing = MakeDefinition("Missing", nullptr, 2);
    EXPECT_TRUE(AudioEffectPlugin(missing, false).CreationFailed());
}

std::vector<AudioEffectDefinition*> s_Registered;
// Hands out s_Registered as it is at the time of the call, so a test changes the registered set by
// assigning the vector between two rebuilds.
int AnswerRegistered(AudioEffectDefinition*** definitions)
{
    *definitions = s_Registered.data();
    return static_cast<int>(s_Registered.size());
}

TEST(AudioEffects, RebuildingTheListDropsPluginsWhoseDefinitionIsGone)
{
    AudioEffectDefinition echo = MakeDefinition("Echo");
    AudioEffectDefinition chorus = MakeDefinition("Chorus");
    AudioEffectDefinition broken = MakeDefinition("Broken");
    // Fails the parameter record size check even though the definition lists no parameters, so the
    // rebuild deletes the plugin it has just made.
    broken.paramstructsize = 0;
    s_Registered = {&echo, &chorus, &broken};
    RegisterStaticAudioPlugin(&AnswerRegistered);

    std::vector<AudioEffectPlugin*> plugins;
    plugins.push_back(new AudioEffectPlugin(FMOD_DSP_TYPE_LOWPASS));
    int count = 0;
    AudioEffectPlugin** list = RebuildEffectPluginList(plugins, &count);
    ASSERT_EQ(count, 3) << "the built-in one, echo and chorus; the broken one is left out";
    EXPECT_EQ(list[0]->GetBuiltinType(), FMOD_DSP_TYPE_LOWPASS);
    AudioEffectPlugin* echoPlugin = list[1];
    EXPECT_STREQ(echoPlugin->GetName(), "Echo");
    EXPECT_STREQ(list[2]->GetName(), "Chorus");

    // A definition still registered keeps its plugin; one that disappeared is destroyed.
    s_Registered = {&echo};
    // Chorus is last in the list, so removing it moves no other entry and echo stays at index 1.
    // Comparing pointers shows that its plugin was kept, not made anew under the same name.
    list = RebuildEffectPluginList(plugins, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0]->GetBuiltinType(), FMOD_DSP_TYPE_LOWPASS);
    EXPECT_EQ(list[1], echoPlugin);

    // The registry outlives the test, while s_Registered points at definitions on this stack; a
    // later rebuild would otherwise read them after they are gone.
    UnregisterStaticAudioPlugin(&AnswerRegistered);
    for (AudioEffectPlugin* plugin : plugins)
        delete plugin;
    plugins.clear();
    EXPECT_EQ(RebuildEffectPluginList(plugins, &count), nullptr);
    EXPECT_EQ(count, 0);
}

struct SideChainProbe
{
    float seenAtStart = -1;
    int calls = 0;
};

// Records the first side-chain float as the effect sees it, which tells clearing before processing
// from clearing afterwards. The copy assumes as many output as input channels.
int ProbeSideChain(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    auto* probe = static_cast<SideChainProbe*>(state->effectdata);
    probe->seenAtStart = state->sidechainbuffer[0];
    ++probe->calls;
    std::memcpy(out, in, sizeof(float) * length * unsigned(channels));
    return 0;
}

TEST_F(EffectMixer, ASkippedBlockClearsTheSideChainBufferBeforeProcessing)
{
    AudioEffectDefinition definition = MakeDefinition("Ducker");
    definition.flags = AudioEffectDefinition::kIsSideChainTarget;
    definition.process = ProbeSideChain;
    AudioEffectPlugin plugin(definition, true);
    unsigned int length = 0;
    system->getDSPBufferSize(&length, nullptr);
    int channels = 0;
    system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    // Sized like the block the mixer passes, because EffectRead clears length times inchannels
    // floats of it.
    std::vector<float> sideChain(std::size_t(length) * std::size_t(channels), 0.0F);
    SideChainProbe probe;
    FMOD::DSP* dsp = CreateEffectDSP(&plugin, system, &probe, sideChain.data(), nullptr);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(plugin.CountLiveStates(), 1u);
    ASSERT_EQ(master->addDSP(dsp, nullptr), FMOD_OK);

    std::atomic<std::uint64_t>& clock = GetAudioDSPClock().sampleCount;
    // The state's previous tick starts at 0, so 1000 counts as a jump; this block serves to set
    // the previous tick to 1000.
    clock.store(1000);
    system->mixBlocks(1);
    ASSERT_EQ(probe.calls, 1);

    // The next block follows on: what the senders added is kept for the effect, then cleared.
    clock.store(1000 + length);
    // With blocks of 256 the tick went from 1000 to 1256, exactly one length: the probe must see
    // 0.5, and the buffer must be zero afterwards.
    sideChain[0] = 0.5F;
    system->mixBlocks(1);
    EXPECT_EQ(probe.seenAtStart, 0.5F);
    EXPECT_EQ(sideChain[0], 0.0F);

    // A jump in the clock: the stale contents never reach the effect.
    clock.store(1000 + 5 * length);
    // The tick is now 1000 + 1280 = 2280, which is 1024 past 1256, so EffectRead clears the buffer
    // before the probe reads it.
    sideChain[0] = 0.75F;
    system->mixBlocks(1);
    EXPECT_EQ(probe.seenAtStart, 0.0F);

    // Runs EffectRelease, which takes the state out of the plugin's ring.
    dsp->release();
    EXPECT_EQ(plugin.CountLiveStates(), 0u);
}

int s_Released = 0;
int RefuseParameter(AudioEffectState*, int, float)
{
    return 1;
}
// Adds 1 to the index when the state carries the expected API version, so reading 2.0 for index 1
// shows that both the index and a proper state arrived.
int AnswerParameter(AudioEffectState* state, int index, float* value, char*)
{
    *value = static_cast<float>(index) + static_cast<float>(state->hostapiversion == kAudioEffectAPIVersion);
    return 0;
}
int CountRelease(AudioEffectState*)
{
    ++s_Released;
    return 0;
}

TEST_F(EffectMixer, CallbacksReachTheDefinitionWithTheUnitsState)
{
    AudioEffectParameterDefinition parameters[2] = {{"A", "", nullptr, 0, 1, 0, 1, 1},
                                                    {"B", "", nullptr, 0, 1, 0, 1, 1}};
    AudioEffectDefinition definition = MakeDefinition("Params", parameters, 2);
    definition.setfloatparameter = RefuseParameter;
    definition.getfloatparameter = AnswerParameter;
    definition.release = CountRelease;
    definition.flags = AudioEffectDefinition::kAppliesDistanceAttenuation;
    AudioEffectPlugin plugin(definition, false);
    AudioEffectSpatializerData* spatializer = nullptr;
    FMOD::DSP* dsp = CreateEffectDSP(&plugin, system, nullptr, nullptr, &spatializer);
    ASSERT_NE(dsp, nullptr);
    ASSERT_NE(spatializer, nullptr) << "a spatializing effect gets its data";
    // Elements 0 and 5 lie on the diagonal and 1 off it, enough to tell an identity matrix from a
    // zeroed one.
    EXPECT_EQ(spatializer->listenermatrix[0], 1.0F);
    EXPECT_EQ(spatializer->sourcematrix[5], 1.0F);
    EXPECT_EQ(spatializer->sourcematrix[1], 0.0F);

    EXPECT_EQ(dsp->setParameter(1, 0.5F), FMOD_ERR_UNSUPPORTED) << "a refusal of the plugin";
    float value = 0;
    EXPECT_EQ(dsp->getParameter(1, &value, nullptr, 0), FMOD_OK);
    EXPECT_EQ(value, 2.0F);
    EXPECT_EQ(dsp->reset(), FMOD_OK) << "no reset callback: nothing to do";

    s_Released = 0;
    dsp->release();
    EXPECT_EQ(s_Released, 1);

    // A unit that lost its state answers an invalid handle.
    FMOD::DSP* orphan = CreateEffectDSP(&plugin, system, nullptr, nullptr, nullptr);
    ASSERT_NE(orphan, nullptr);
    void* state = nullptr;
    orphan->getUserData(&state);
    orphan->setUserData(nullptr);
    EXPECT_EQ(orphan->getParameter(0, &value, nullptr, 0), FMOD_ERR_INVALID_HANDLE);
    // Put back so that release finds the state; otherwise EffectRelease would stop early and
    // neither free the state nor give back its count on the description.
    orphan->setUserData(state);
    orphan->release();
}

TEST_F(EffectMixer, ABuiltinPluginMakesTheMixersOwnUnit)
{
    AudioEffectPlugin plugin(FMOD_DSP_TYPE_SFXREVERB);
    FMOD::DSP* dsp = CreateEffectDSP(&plugin, system, nullptr, nullptr, nullptr);
    ASSERT_NE(dsp, nullptr);
    char name[32] = {};
    // The name comes from the mixer, since a built-in plugin has no definition that could supply
    // one.
    dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "SFX Reverb");
    dsp->release();
}
}
