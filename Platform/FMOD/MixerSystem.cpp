// The system: its output and driver settings, start-up and shutdown, the 3D settings, sounds,
// channel groups, DSP units (the built-in low-pass one among them) and playing a sound.
#include "Platform/FMOD/Internal/MixerObjects.h"

namespace FMOD
{
// ---- System --------------------------------------------------------------------------------------

FMOD_RESULT System_Create(System** system)
{
    FMOD_FAULT("System_Create");
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = new SystemImpl;
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    // close stops the system's threads and frees what points back to the system, so it has to come
    // before the delete. On a system that was never initialized it returns at once.
    close();
    delete Impl(this);
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    FMOD_FAULT("System::setOutput");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    // The output is chosen once, in init. Changing it later would leave the setting at odds with
    // the output that is running.
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    s->output = output;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    // Once initialized, the answer is the output really opened: a system left on autodetect
    // reports SDL.
    if (output)
        *output = s->initialized ? s->activeOutput : s->output;
    return FMOD_OK;
}

FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    FMOD_FAULT("System::getNumDrivers");
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    auto* s = Impl(this);
    Lock lock(s->mutex);
    {
        // The fault mutex is taken inside the system's lock, and only for the moment the fake
        // settings are read. Fake drivers come first, whatever output is set.
        std::lock_guard<std::mutex> faults(g_FaultMutex);
        if (g_HaveFakeDrivers)
        {
            *numdrivers = g_FakeDrivers.count;
            return FMOD_OK;
        }
    }
    if (s->output == FMOD_OUTPUTTYPE_NOSOUND || s->output == FMOD_OUTPUTTYPE_NOSOUND_NRT ||
        s->output == FMOD_OUTPUTTYPE_WAVWRITER || s->output == FMOD_OUTPUTTYPE_WAVWRITER_NRT)
    {
        *numdrivers = 1;
        return FMOD_OK;
    }
    // SDL's output always has its default device (the dummy driver's, where no device is).
    *numdrivers = 1;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    FMOD_FAULT("System::getDriverInfo");
    int count = 0;
    // FMOD_OK is zero, so any error from the count is true here and goes straight back. No lock is
    // held at this point, as getNumDrivers takes its own.
    if (FMOD_RESULT r = getNumDrivers(&count))
        return r;
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    // Driver 0 is named "Default output"; driver 2 would be "Output 2".
    CopyName(name, namelen, id == 0 ? "Default output" : "Output " + std::to_string(id));
    if (guid)
    {
        *guid = FMOD_GUID{};
        // Adding one keeps the identifier of driver 0 from being all zeros and gives each driver a
        // different one.
        guid->Data1 = static_cast<unsigned int>(id + 1);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* rate, FMOD_SPEAKERMODE* mode)
{
    FMOD_FAULT("System::getDriverCaps");
    int count = 0;
    if (FMOD_RESULT r = getNumDrivers(&count))
        return r;
    if (id < 0 || id >= count)
        return FMOD_ERR_INVALID_PARAM;
    // These are the answers for a real output. Fake drivers replace both values below, and each id
    // then gets the same pair.
    FMOD_SPEAKERMODE speakers = FMOD_SPEAKERMODE_STEREO;
    int deviceRate = 48000;
    {
        std::lock_guard<std::mutex> faults(g_FaultMutex);
        if (g_HaveFakeDrivers)
        {
            speakers = g_FakeDrivers.speakerMode;
            deviceRate = g_FakeDrivers.rate;
        }
    }
    if (caps)
        *caps = speakers > FMOD_SPEAKERMODE_STEREO ? FMOD_CAPS_OUTPUT_MULTICHANNEL : FMOD_CAPS_NONE;
    if (rate)
        *rate = deviceRate;
    if (mode)
        *mode = speakers;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    FMOD_FAULT("System::setDriver");
    int count = 0;
    // The count both checks the index and takes the system's lock for itself, so it is asked for
    // before the lock is taken here.
    if (FMOD_RESULT r = getNumDrivers(&count))
        return r;
    if (driver < -1 || driver >= count)
        return FMOD_ERR_INVALID_PARAM;
    auto* s = Impl(this);
    Lock lock(s->mutex);
    // -1 asks for the default driver and is stored as 0, so getDriver answers 0 afterwards.
    s->driver = driver < 0 ? 0 : driver;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    FMOD_FAULT("System::getDriver");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (driver)
        *driver = s->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int count)
{
    FMOD_FAULT("System::setSoftwareChannels");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    // Zero and 4096 are both accepted. The limit is separate from the number of channels that init
    // creates.
    if (count < 0 || count > 4096)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = count;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* count)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (count)
        *count = s->softwareChannels;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int, int,
                                      FMOD_DSP_RESAMPLER resamplemethod)
{
    FMOD_FAULT("System::setSoftwareFormat");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    // The rate later divides in the timer thread, the filter and mixBlocks, so this range also
    // keeps it from being zero. The two unnamed channel counts are ignored; getSoftwareFormat
    // answers with the system's own figures.
    if (samplerate < 8000 || samplerate > 192000)
        return FMOD_ERR_INVALID_PARAM;
    s->rate = samplerate;
    s->format = format;
    s->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                      int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits)
{
    FMOD_FAULT("System::getSoftwareFormat");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (samplerate)
        *samplerate = s->rate;
    if (format)
        *format = s->format;
    if (numoutputchannels)
        *numoutputchannels = s->outChannels();
    if (maxinputchannels)
        *maxinputchannels = 8;
    if (resamplemethod)
        *resamplemethod = s->resampler;
    // The bit count is worked out from the stored format and not kept as a setting of its own.
    if (bits)
        *bits = WavFormatOf(s->format).bits;
    return FMOD_OK;
}

FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    FMOD_FAULT("System::setDSPBufferSize");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    // The length is in frames and sets how much one mix step produces: 1024 frames at 48000 Hz
    // last about 21.3 ms. It may not change once the output runs.
    if (bufferlength < 16 || bufferlength > 8192 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->bufferLength = bufferlength;
    s->bufferCount = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    FMOD_FAULT("System::getDSPBufferSize");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (bufferlength)
        *bufferlength = s->bufferLength;
    if (numbuffers)
        *numbuffers = s->bufferCount;
    return FMOD_OK;
}

FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                                  FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, void*, void*, int)
{
    FMOD_FAULT("System::setFileSystem");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    // The four callbacks change together under the lock, and createSound copies them under it too,
    // so a sound is never opened with a mixture of old and new. Sounds already being opened keep
    // the set they started with.
    s->fileOpen = useropen;
    s->fileClose = userclose;
    s->fileRead = userread;
    s->fileSeek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE mode)
{
    FMOD_FAULT("System::setSpeakerMode");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    // The upper bound is the end marker of the enumeration and not a mode, so it is refused too.
    if (mode < 0 || mode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    s->speakerMode = mode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* mode)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (mode)
        *mode = s->speakerMode;
    return FMOD_OK;
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    FMOD_FAULT("System::setCallback");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    FMOD_FAULT("System::set3DRolloffCallback");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->rolloffCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::setStreamBufferSize(unsigned int, FMOD_TIMEUNIT)
{
    // The request is accepted and has no effect: a stream's sizes are given where it is built, in
    // createSound and playSound.
    FMOD_FAULT("System::setStreamBufferSize");
    return FMOD_OK;
}

namespace
{
// The system's setup under its lock; the SDL device is started after it (OpenSDL).
FMOD_RESULT InitSystemLocked(SystemImpl* s, int maxchannels, void* extradriverdata)
{
    Lock lock(s->mutex);
    // A second init is refused before anything is touched, so the running output and its channels
    // are left alone.
    if (s->initialized)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels <= 0 || maxchannels > 4095)
        return FMOD_ERR_INVALID_PARAM;
    // Only the local copy is resolved. The host's setting stays on autodetect and is resolved
    // afresh if the system is closed and started again.
    FMOD_OUTPUTTYPE output = s->output == FMOD_OUTPUTTYPE_AUTODETECT ? FMOD_OUTPUTTYPE_SDL : s->output;
    switch (output)
    {
        case FMOD_OUTPUTTYPE_WAVWRITER:
        case FMOD_OUTPUTTYPE_WAVWRITER_NRT:
        {
            // For the file writers the extra data is the path, as zero-terminated text. The other
            // outputs do not read it here.
            const char* file = extradriverdata ? static_cast<const char*>(extradriverdata) : "fmodoutput.wav";
            s->wav = std::fopen(file, "wb");
            if (!s->wav)
                return FMOD_ERR_OUTPUT_INIT;
            // The count goes back to zero before the header is written, as an earlier run of the
            // same system may have left its total. The header goes in first so that the samples
            // follow it.
            s->wavBytes = 0;
            WriteWavHeader(s);
            s->driverName = "wavwriter";
            break;
        }
        case FMOD_OUTPUTTYPE_NOSOUND:
        case FMOD_OUTPUTTYPE_NOSOUND_NRT: s->driverName = "nosound"; break;
        case FMOD_OUTPUTTYPE_SDL:
            // The device is only opened here. It starts to ask for sound once init has left the
            // lock and unpauses it.
            if (!OpenSDL(s))
                return FMOD_ERR_OUTPUT_INIT;
            break;
        default: return FMOD_ERR_OUTPUT_INIT;
    }
    // A failure to open the output returns before this line, with the system still uninitialized,
    // so init can be tried again with other settings.
    s->activeOutput = output;
    s->channels.clear();
    s->channelsInUse = 0;
    for (int i = 0; i < maxchannels; ++i)
    {
        // All channels are made now and reused by playSound. Each lives behind its own pointer, so
        // a handle given to the host keeps its address until close clears the list.
        s->channels.push_back(std::make_unique<ChannelImpl>());
        s->channels.back()->system = s;
    }
    s->master = NewGroup(s, "FMOD master group");
    // The sound card unit is the end of the graph and reads the master group's head, so the master
    // has to exist first. It is not put in the system's list of units, which is why close deletes
    // it separately.
    s->soundCard = new DSPImpl;
    s->soundCard->system = s;
    std::snprintf(s->soundCard->description.name, sizeof(s->soundCard->description.name), "FMOD SoundCard Unit");
    Connect(s->soundCard, s->master->head);
    s->initialized = true;
    // Only these two outputs need the thread. SDL's device asks for its own sound, and the outputs
    // that are not real-time advance through mixBlocks.
    if (output == FMOD_OUTPUTTYPE_NOSOUND || output == FMOD_OUTPUTTYPE_WAVWRITER)
    {
        // The real-time outputs without a device keep time with a timer thread.
        s->timerRun = true;
        // The new thread may start at once, but its first block waits for the lock held here, so
        // it sees a finished setup. The run flag has to be set before, or the loop could end on
        // its first test.
        s->timer = std::thread([s] {
            auto next = std::chrono::steady_clock::now();
            while (s->timerRun)
            {
                {
                    Lock inner(s->mutex);
                    MixBlockToOutput(s, s->bufferLength);
                    // Each deadline is counted from the last one and not from the present time, so
                    // late wake-ups do not add up. A block of 1024 frames at 48000 Hz moves it by
                    // 21333 microseconds. The 64-bit constant keeps the product from overflowing.
                    next += std::chrono::microseconds(1000000ull * s->bufferLength / s->rate);
                }
                // The wait is outside the inner block, so the lock is free between two mixes and
                // the host's calls can get in.
                std::this_thread::sleep_until(next);
            }
        });
    }
    return FMOD_OK;
}
} // namespace

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void* extradriverdata)
{
    FMOD_FAULT("System::init");
    auto* s = Impl(this);
    const FMOD_RESULT result = InitSystemLocked(s, maxchannels, extradriverdata);
    if (result != FMOD_OK)
        return result;
    // The helper threads start only after the setup succeeded, so a failed init leaves none behind
    // to stop.
    s->streamThread.Start();
    s->loader.Start();
    // SDL calls the mixer while holding its own device lock. Unpausing outside the system's lock
    // avoids taking the two in opposite orders. The device is zero for outputs other than SDL.
    if (s->sdlDevice)
        SDL_PauseAudioDevice(s->sdlDevice, 0);
    return result;
}

FMOD_RESULT System::close()
{
    auto* s = Impl(this);
    {
        Lock lock(s->mutex);
        // Closing twice, or closing a system that never started, does nothing and succeeds.
        if (!s->initialized)
            return FMOD_OK;
        // Loads still running stop at their next block.
        for (SoundImpl* sound : s->sounds)
            if (sound->load)
                sound->load->cancelled = true;
    }
    // The output's thread, the loader (which hands its sounds over under the lock) and the stream
    // thread stop outside the lock.
    if (s->timer.joinable())
    {
        // The flag is cleared before the join, or the loop would never end. The timer thread takes
        // the system's lock for each block, so joining it with that lock held could block for
        // good. The wait is at most about one block.
        s->timerRun = false;
        s->timer.join();
    }
    // SDL's thread calls the mixer under SDL's device lock: the device closes outside the mixer's.
    StopOutput(s);
    s->loader.Stop();
    s->streamThread.Stop();
    // By now the timer, the output, the loader and the stream thread have stopped, so none of them
    // can be working on the objects taken apart below.
    Lock lock(s->mutex);
    // Every channel still in use ends, and says so, so that its owner lets go of it.
    for (auto& channel : s->channels)
        if (channel->inUse)
            EndVoiceNow(s, channel.get());
    // The loop walks a copy because release takes the sound off the system's list. Release also
    // locks the mutex this thread already holds, so the mutex has to allow that.
    for (SoundImpl* sound : std::vector<SoundImpl*>(s->sounds))
        sound->release();
    // The loop relies on DestroyGroup taking the group off the list. The master group goes this
    // way too, though the host may not release it.
    while (!s->groups.empty())
        DestroyGroup(s, s->groups.back());
    // A copy again, since destroying a unit changes the list.
    for (DSPImpl* dsp : std::vector<DSPImpl*>(s->dsps))
        DestroyDSP(s, dsp);
    while (!s->reverbs.empty())
        ForgetReverb(s->reverbs.back());
    // The sound card unit goes after the groups and the other units, once nothing is left to feed
    // it.
    delete s->soundCard;
    s->soundCard = nullptr;
    s->master = nullptr;
    s->channels.clear();
    s->initialized = false;
    // The next init starts counting from zero. The host's settings, such as rate and buffer size,
    // are kept.
    s->clock = 0;
    return FMOD_OK;
}

FMOD_RESULT System::update()
{
    FMOD_FAULT("System::update");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Non-blocking sounds open on the loader thread and are handed over there; nothing of theirs
    // is done here.
    for (auto& channel : s->channels)
    {
        ChannelImpl* ch = channel.get();
        // Stop calls only mark a voice; this is where it is ended and its owner told, on the
        // thread that calls update. A host that never calls update would see stopped voices keep
        // their channels.
        if (ch->inUse && ch->ended)
            EndVoiceNow(s, ch);
    }
    return FMOD_OK;
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    FMOD_FAULT("System::set3DSettings");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (dopplerscale)
        *dopplerscale = s->dopplerScale;
    if (distancefactor)
        *distancefactor = s->distanceFactor;
    if (rolloffscale)
        *rolloffscale = s->rolloffScale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    FMOD_FAULT("System::set3DListenerAttributes");
    // There is a single listener, so only index 0 is valid.
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    auto* s = Impl(this);
    Lock lock(s->mutex);
    // Each vector is optional, and a null one leaves the stored value alone.
    if (pos)
        s->listenerPos = *pos;
    if (vel)
        s->listenerVel = *vel;
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    FMOD_FAULT("System::getDSPClock");
    auto* s = Impl(this);
    // The clock is atomic and read without the lock, so the caller does not wait for a block being
    // mixed. It is read once and then split, so both halves belong to the same moment: 4294967301
    // gives hi 1 and lo 5.
    std::uint64_t clock = s->clock.load(std::memory_order_relaxed);
    if (hi)
        *hi = static_cast<unsigned int>(clock >> 32);
    if (lo)
        *lo = static_cast<unsigned int>(clock);
    return FMOD_OK;
}

FMOD_RESULT System::getChannelsPlaying(int* count)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    int n = 0;
    // A voice that was stopped but not yet collected by update is left out here, though its
    // channel is still taken.
    for (auto& ch : s->channels)
        n += ch->inUse && !ch->ended;
    if (count)
        *count = n;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    FMOD_FAULT("System::getMasterChannelGroup");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    // The master group is created by init and gone after close, so there is nothing to hand out
    // outside that time.
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    *group = s->master;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    FMOD_FAULT("System::createChannelGroup");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    GroupImpl* created = NewGroup(s, name);
    // A new group hangs under the master until it is added elsewhere.
    created->parent = s->master;
    // Parent, list and DSP link are set together, as in addGroup. A later addGroup finds the group
    // through its parent and undoes all three before moving it.
    s->master->children.push_back(created);
    Connect(Bottom(s->master), created->head);
    *group = created;
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* ex, Sound** out)
{
    FMOD_FAULT("System::createSound");
    auto* s = Impl(this);
    // A sound filled by the host needs no name; every other kind has to say what to open.
    if (!out || (!name && !(mode & FMOD_OPENUSER)))
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    Decoding::FileCallbacks systemCallbacks;
    {
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        // The callbacks are copied so that the lock can be let go. Opening and reading below may
        // take long, and the host's callbacks may call the system.
        systemCallbacks = Decoding::FileCallbacks{s->fileOpen, s->fileClose, s->fileRead, s->fileSeek, nullptr};
    }
    const DecodeLimits limits = GetDecodeLimits();
    // The sound belongs to this pointer until it is listed, so each early return below frees it.
    auto sound = std::make_unique<SoundImpl>();
    sound->system = s;
    sound->mode = mode;
    if (mode & FMOD_OPENUSER)
    {
        // The channel count divides several sizes below, so it must be positive before any of them
        // is worked out.
        if (!ex || ex->numchannels <= 0 || ex->numchannels > limits.maxChannels || ex->defaultfrequency <= 0 ||
            ex->defaultfrequency > limits.maxSampleRate)
            return FMOD_ERR_INVALID_PARAM;
        // Float samples take 4 bytes; any other format is handled as 16-bit and takes 2.
        const unsigned int bytesPerSample = ex->format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4 : 2;
        sound->pcm.channels = ex->numchannels;
        sound->pcm.sampleRate = ex->defaultfrequency;
        sound->pcm.type = FMOD_SOUND_TYPE_USER;
        // The user data is stored before the reader is called, so a reader that asks the sound for
        // it already finds it.
        sound->userData = ex->userdata;
        if (ex->numchannels > 2)
            DownmixWeights(Decoding::DefaultSpeakers(ex->numchannels, FMOD_SOUND_TYPE_USER), sound->downmixLeft,
                           sound->downmixRight);
        // Both the stream flag and a reader are needed. Without either, the sound is held whole in
        // memory further down.
        if ((mode & FMOD_CREATESTREAM) && ex->pcmreadcallback)
        {
            // Read as it plays, block by block on the stream thread; a length of ~0 never ends.
            const bool endless = ex->length == 0xFFFFFFFFu;
            // The length is in bytes: 176400 bytes of 16-bit stereo are 88200 samples, or 44100
            // frames. An endless sound is recorded as 0 frames with its length marked unknown, so
            // the two must be read together.
            const std::uint64_t frames = endless ? 0 : ex->length / bytesPerSample / unsigned(ex->numchannels);
            sound->kind = SoundKind::Stream;
            sound->lengthFrames = frames;
            sound->lengthKnown = !endless;
            // The loop end is the last frame itself and not the one after it: 44100 frames give
            // 44099. An empty sound gives 0, which avoids going below zero.
            sound->loopEnd = endless ? 0xFFFFFFFFu : static_cast<unsigned int>(frames ? frames - 1 : 0);
            Streaming::UserFeedInfo info;
            // The plain pointer stays good after the sound is handed out, because ownership moves
            // but the object does not.
            info.sound = sound.get();
            info.read = reinterpret_cast<FMOD_SOUND_PCMREADCALLBACK>(ex->pcmreadcallback);
            info.setPosition = reinterpret_cast<FMOD_SOUND_PCMSETPOSCALLBACK>(ex->pcmsetposcallback);
            info.channels = ex->numchannels;
            info.bytesPerSample = bytesPerSample;
            info.frames = frames;
            // A block is the reader's own array of 4096 samples.
            const std::size_t blockFrames = std::max<std::size_t>(1, 4096 / static_cast<std::size_t>(ex->numchannels));
            // Stereo gives blocks of 2048 frames, 4096 samples shared by two channels. The lower
            // bound keeps a block at one frame or more.
            sound->stream =
                std::make_shared<Streaming::Stream>(Streaming::UserFeed(info), ex->numchannels, blockFrames, 8);
            bool loop = false;
            std::uint64_t start = 0, end = 0;
            // No voice exists yet, so the loop is taken from the sound alone. playSound works it
            // out again with the voice.
            StreamLoopOf(nullptr, sound.get(), loop, start, end);
            sound->stream->SetLoop(loop, start, end);
            // Its reader is first asked when it first plays: the host sets the sound up (its user
            // data among the rest) after it is made.
            Lock lock(s->mutex);
            // The lock was let go after the first check, so the system may have been closed since.
            // The sound is then freed on return and not listed with a system that is gone.
            if (!s->initialized)
                return FMOD_ERR_UNINITIALIZED;
            // The sound is listed while the smart pointer still owns it, so it is not leaked if
            // the list fails to grow.
            s->sounds.push_back(sound.get());
            *out = sound.release();
            return FMOD_OK;
        }
        std::uint64_t samples = ex->length / bytesPerSample;
        // The size is checked before the memory is asked for.
        if (samples > limits.maxSamples)
            return FMOD_ERR_MEMORY;
        // An incomplete last frame is dropped: 5 samples of stereo keep 4. The buffer starts as
        // silence, which is all the sound holds when there is no reader.
        sound->pcm.samples.assign(samples - samples % static_cast<unsigned>(ex->numchannels), 0.0f);
        sound->loopEnd = sound->frames() ? static_cast<unsigned int>(sound->frames() - 1) : 0;
        if (ex->pcmreadcallback)
        {
            // A sample: its samples are asked for block by block at creation, in the sound's format.
            auto read = reinterpret_cast<FMOD_SOUND_PCMREADCALLBACK>(ex->pcmreadcallback);
            const std::size_t blockSamples = 4096;
            std::vector<unsigned char> block(blockSamples * bytesPerSample);
            std::vector<float>& pcm = sound->pcm.samples;
            for (std::size_t at = 0; at < pcm.size();)
            {
                // The last block may be shorter: 10000 samples are asked for as 4096, 4096 and
                // 1808.
                const std::size_t count = std::min(blockSamples, pcm.size() - at);
                // The block is cleared each time, so a reader that fills only part of it leaves
                // silence and not the samples of the block before.
                std::fill(block.begin(), block.end(), 0);
                // The reader runs without the system's lock. If it fails, the reading ends, the
                // rest stays silent and the sound is still created.
                if (read(sound.get(), block.data(), static_cast<unsigned int>(count * bytesPerSample)) != FMOD_OK)
                    break;
                for (std::size_t i = 0; i < count; ++i)
                {
                    if (bytesPerSample == 4)
                        std::memcpy(&pcm[at + i], block.data() + i * 4, 4);
                    else
                    {
                        std::int16_t value;
                        std::memcpy(&value, block.data() + i * 2, 2);
                        // 16-bit samples are scaled to the range from -1 up to just under 1:
                        // -32768 becomes -1.0 and 16384 becomes 0.5.
                        pcm[at + i] = static_cast<float>(value) / 32768.0f;
                    }
                }
                at += count;
            }
        }
        Lock lock(s->mutex);
        // Checked again, as the reader ran without the lock and the system may have been closed
        // meanwhile.
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        s->sounds.push_back(sound.get());
        *out = sound.release();
        return FMOD_OK;
    }
    Opening::OpenRequest request;
    if (FMOD_RESULT r = Opening::MakeRequest(name, mode, ex, systemCallbacks, limits, request))
        return r;
    sound->kind = request.kind;
    if (mode & FMOD_NONBLOCKING)
    {
        // Read, decoded or opened on the loader thread; the sound is handed over under the lock,
        // and answers as loading until then.
        sound->openState = FMOD_OPENSTATE_LOADING;
        // The ticket is shared by the sound and the job, so either may go first. Sound::release
        // sets its cancel flag and clears its sound pointer.
        auto ticket = std::make_shared<LoadTicket>();
        ticket->sound = sound.get();
        sound->load = ticket;
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        s->sounds.push_back(sound.get());
        *out = sound.release();
        // The job is posted while the lock is held. However fast the loader is, its handover waits
        // until the caller's pointer is written and this call has let the lock go.
        s->loader.Post([s, ticket, request = std::move(request), limits] {
            // The long part runs without the lock and watches the cancel flag, which release and
            // close both set.
            Opening::OpenedSound opened = Opening::OpenSound(request, limits, &ticket->cancelled);
            Lock handover(s->mutex);
            // The pointer is read only under the lock, the same one release holds when it clears
            // it, so the sound cannot vanish between this test and its use.
            SoundImpl* loaded = ticket->sound;
            if (!loaded)
                return; // released meanwhile: what was opened goes with this job
            // The load is over, so the sound drops its ticket; the job's own copy keeps the ticket
            // alive to the end. A failed open is not returned to anyone but shows as the error
            // state, which playSound answers with FMOD_ERR_FORMAT.
            loaded->load.reset();
            loaded->openState =
                InstallSound(s, loaded, std::move(opened)) == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR;
        });
        return FMOD_OK;
    }
    // A blocking open stalls its caller, never the mixer: the system's lock is taken only to hand
    // the sound over.
    Opening::OpenedSound opened = Opening::OpenSound(request, limits);
    Lock lock(s->mutex);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    // Here a failure goes straight back to the caller, and the sound is freed without having been
    // listed.
    if (FMOD_RESULT r = InstallSound(s, sound.get(), std::move(opened)))
        return r;
    s->sounds.push_back(sound.get());
    *out = sound.release();
    return FMOD_OK;
}

FMOD_RESULT System::createStream(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* ex, Sound** sound)
{
    return createSound(name, mode | FMOD_CREATESTREAM, ex, sound);
}

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** out)
{
    FMOD_FAULT("System::createDSP");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!description || !out)
        return FMOD_ERR_INVALID_PARAM;
    auto* dsp = new DSPImpl;
    dsp->system = s;
    // The description is copied, so the caller's structure may go away after the call. What it
    // points to, such as the parameter table, has to last as long as the unit.
    dsp->description = *description;
    // Callbacks get back to the unit through this pointer. LowPassRead casts it to the same type,
    // so it must be stored as exactly that.
    dsp->state.instance = dsp;
    // A unit starts with its description's user data, so the create callback can find its owner.
    dsp->userData = description->userdata;
    s->dsps.push_back(dsp);
    if (description->create)
    {
        FMOD_RESULT r = description->create(&dsp->state);
        if (r != FMOD_OK)
        {
            // A unit whose create callback failed is deleted directly and not through DestroyDSP,
            // as it was never set up.
            std::erase(s->dsps, dsp);
            delete dsp;
            *out = nullptr;
            return r;
        }
    }
    // Set only once the create callback has succeeded, or where there is none to call.
    dsp->created = true;
    *out = dsp;
    return FMOD_OK;
}

namespace
{
// The built-in low-pass unit: a resonant two-pole filter per channel (a biquad of the cookbook
// form, direct form I, in double precision). Resonance 1 is the flat-topped response (Q of 1/sqrt 2)
// and scales Q up to ten times that. The coefficients follow the cutoff, the resonance and the
// system's rate at the start of each block.
struct LowPassState
{
    // The two settings as the host asked for them, already held to the parameter ranges. Their
    // starting values match the defaults in the parameter table and must be changed together with
    // it.
    float cutoff = 5000.0f;
    float resonance = 1.0f;
    // The values the coefficients were last worked out from. They start at figures no setting or
    // rate can have, so the first block always computes the coefficients.
    float appliedCutoff = -1.0f, appliedResonance = -1.0f;
    int appliedRate = 0;
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    struct History
    {
        // The last two inputs and the last two outputs of one channel, carried from block to block
        // so that no click is heard where blocks meet.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    // One history for each filtered channel. The 8 is repeated as the limit in LowPassRead, and
    // the two must agree.
    History history[8];
};

// The callbacks look up their range by parameter index, so the cutoff has to stay at the index of
// FMOD_DSP_LOWPASS_CUTOFF.
FMOD_DSP_PARAMETERDESC g_LowPassParameters[2] = {
    {10.0f, 22000.0f, 5000.0f, "Cutoff freq", "hz",
     "Lowpass cutoff frequency in hz.  10.0 to 22000.0.  Default = 5000.0."},
    {1.0f, 10.0f, 1.0f, "Resonance", "", "Lowpass resonance Q value. 1.0 to 10.0.  Default = 1.0."},
};

LowPassState* LowPassOf(FMOD_DSP_STATE* state)
{
    return static_cast<LowPassState*>(state->plugindata);
}

FMOD_RESULT LowPassCreate(FMOD_DSP_STATE* state)
{
    // The state belongs to the unit through this pointer, and LowPassRelease deletes it.
    state->plugindata = new LowPassState;
    return FMOD_OK;
}

FMOD_RESULT LowPassRelease(FMOD_DSP_STATE* state)
{
    delete LowPassOf(state);
    state->plugindata = nullptr;
    return FMOD_OK;
}

FMOD_RESULT LowPassReset(FMOD_DSP_STATE* state)
{
    // Only the remembered samples are cleared. The settings and the coefficients stay, so the next
    // block sounds with the same filter but starts from silence.
    for (LowPassState::History& h : LowPassOf(state)->history)
        h = LowPassState::History();
    return FMOD_OK;
}

FMOD_RESULT LowPassSetParameter(FMOD_DSP_STATE* state, int index, float value)
{
    LowPassState* lowPass = LowPassOf(state);
    // The index is used unchecked, because DSP::setParameter has already compared it with the
    // number of parameters.
    const FMOD_DSP_PARAMETERDESC& range = g_LowPassParameters[index];
    // Only NaN differs from itself. It would pass the clamp and, once in the coefficients, spoil
    // each later output sample. Other values are held to the range: 30000 Hz becomes 22000.
    if (!(value == value))
        return FMOD_ERR_INVALID_PARAM;
    (index == FMOD_DSP_LOWPASS_CUTOFF ? lowPass->cutoff : lowPass->resonance) = std::clamp(value, range.min, range.max);
    return FMOD_OK;
}

FMOD_RESULT LowPassGetParameter(FMOD_DSP_STATE* state, int index, float* value, char* text)
{
    const LowPassState* lowPass = LowPassOf(state);
    const float v = index == FMOD_DSP_LOWPASS_CUTOFF ? lowPass->cutoff : lowPass->resonance;
    if (value)
        *value = v;
    if (text)
        std::snprintf(text, 16, "%.2f", static_cast<double>(v));
    return FMOD_OK;
}

FMOD_RESULT LowPassRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    LowPassState* f = LowPassOf(state);
    const int rate = static_cast<DSPImpl*>(state->instance)->system->rate;
    // The sine and cosine are worked out only when something has changed. A parameter set in the
    // middle of a block therefore takes effect with the next one.
    if (f->appliedCutoff != f->cutoff || f->appliedResonance != f->resonance || f->appliedRate != rate)
    {
        // Held below the rate's Nyquist limit, where the filter would turn unstable.
        const double cutoff = std::min<double>(f->cutoff, 0.49 * rate);
        // The cutoff as an angle per frame: 5000 Hz at 48000 Hz is about 0.654 radians. At 44100
        // Hz a cutoff of 22000 was first held to 21609.
        const double w0 = 2.0 * M_PI * cutoff / rate;
        // Resonance 1 gives a Q of about 0.707 and resonance 10 about 7.07.
        const double q = std::sqrt(0.5) * f->resonance;
        const double alpha = std::sin(w0) / (2.0 * q), c = std::cos(w0), a0 = 1.0 + alpha;
        // Each coefficient is divided by a0 here, so the loop below needs no division and a0 is
        // not stored. The three b values add up to the same as 1 + a1 + a2, so a constant signal
        // passes at its own level.
        f->b0 = (1.0 - c) / 2.0 / a0;
        f->b1 = (1.0 - c) / a0;
        f->b2 = f->b0;
        f->a1 = -2.0 * c / a0;
        f->a2 = (1.0 - alpha) / a0;
        // The cutoff asked for is remembered, not the one held below the limit. Otherwise 22000 at
        // 44100 Hz would never match 21609 and the coefficients would be worked out again for
        // every block.
        f->appliedCutoff = f->cutoff;
        f->appliedResonance = f->resonance;
        f->appliedRate = rate;
    }
    const int channels = std::max(inchannels, 0);
    for (int ch = 0; ch < channels; ++ch)
    {
        // Only the first eight channels have a history to filter with.
        if (ch >= 8)
        {
            // Channels past the eighth pass unfiltered.
            for (unsigned int i = 0; i < length; ++i)
                out[static_cast<std::size_t>(i) * channels + ch] = in[static_cast<std::size_t>(i) * channels + ch];
            continue;
        }
        LowPassState::History& h = f->history[ch];
        for (unsigned int i = 0; i < length; ++i)
        {
            // Samples are interleaved: in stereo, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
            const std::size_t at = static_cast<std::size_t>(i) * channels + ch;
            const double x = in[at];
            const double y = f->b0 * x + f->b1 * h.x1 + f->b2 * h.x2 - f->a1 * h.y1 - f->a2 * h.y2;
            // The older value moves first; the other way round both would hold the newest sample.
            // The unrounded result is kept for the feedback, and only the output is narrowed to
            // float.
            h.x2 = h.x1;
            h.x1 = x;
            h.y2 = h.y1;
            h.y1 = y;
            out[at] = static_cast<float>(y);
        }
    }
    return FMOD_OK;
}
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** out)
{
    FMOD_FAULT("System::createDSPByType");
    if (!out)
        return FMOD_ERR_INVALID_PARAM;
    // The description starts zeroed, so types that set only a name have no callbacks and no
    // parameters.
    FMOD_DSP_DESCRIPTION description{};
    switch (type)
    {
        case FMOD_DSP_TYPE_MIXER: std::snprintf(description.name, sizeof(description.name), "FMOD Mixer"); break;
        case FMOD_DSP_TYPE_SFXREVERB: std::snprintf(description.name, sizeof(description.name), "SFX Reverb"); break;
        case FMOD_DSP_TYPE_LOWPASS:
            std::snprintf(description.name, sizeof(description.name), "FMOD Lowpass");
            description.create = &LowPassCreate;
            description.release = &LowPassRelease;
            description.reset = &LowPassReset;
            description.read = &LowPassRead;
            description.numparameters = 2;
            description.paramdesc = g_LowPassParameters;
            description.setparameter = &LowPassSetParameter;
            description.getparameter = &LowPassGetParameter;
            break;
        default: return FMOD_ERR_UNSUPPORTED;
    }
    // The local description may be passed on because createDSP copies it, and the parameter table
    // it points to is global.
    return createDSP(&description, out);
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** out)
{
    FMOD_FAULT("System::playSound");
    auto* s = Impl(this);
    Lock lock(s->mutex);
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    auto* snd = Impl(sound);
    // A sound still loading can be tried again later; one whose opening failed never becomes
    // playable.
    if (snd->openState == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (snd->openState == FMOD_OPENSTATE_ERROR)
        return FMOD_ERR_FORMAT;
    ChannelImpl* ch = nullptr;
    // Reuse needs the caller's pointer to name a channel of this system, so it must be set before
    // the call. With null, or a channel of another system, the first free channel is taken.
    if (channelid == FMOD_CHANNEL_REUSE && out && *out && Impl(*out)->system == s)
        ch = Impl(*out);
    else
        for (auto& candidate : s->channels)
            if (!candidate->inUse)
            {
                ch = candidate.get();
                break;
            }
    // No playing voice is taken over for a new one. Stopped voices that update has not collected
    // yet still hold their channels, so the pool can look full until it is called.
    if (!ch)
        return FMOD_ERR_CHANNEL_ALLOC;
    // The count goes up only for a channel that was free. A reused one is already counted, and
    // only its old voice is let go.
    if (!ch->inUse)
        ++s->channelsInUse;
    else
        ReleaseVoice(s, ch);
    // A stream plays on one voice at a time: a voice that played it before ends.
    if (snd->kind == SoundKind::Stream && snd->streamChannel && snd->streamChannel != ch)
    {
        ChannelImpl* previous = snd->streamChannel;
        ReleaseVoice(s, previous);
        // The earlier voice stays in use but is marked as ended, so the next update finishes it
        // and its owner hears of it.
        previous->ended = true;
    }
    *ch = ChannelImpl();
    // The assignment above put each field back to its default, the link to the system included, so
    // that link has to be set again along with the rest.
    ch->system = s;
    ch->inUse = true;
    ch->sound = snd;
    ch->group = s->master;
    ch->paused = paused;
    // A sound without a rate plays at the output's rate, one frame for each output frame.
    ch->frequency = static_cast<float>(snd->pcm.sampleRate ? snd->pcm.sampleRate : s->rate);
    if (snd->kind == SoundKind::Stream)
    {
        // A stream starts from its beginning; one that was not played since it was opened has its
        // first blocks decoded already.
        ch->stream = snd->stream;
        snd->streamChannel = ch;
        // The stream joins the stream thread once, at its first play, and stays there for later
        // ones.
        if (!snd->streamStarted)
        {
            s->streamThread.Add(snd->stream);
            snd->streamStarted = true;
        }
        bool loop = false;
        std::uint64_t start = 0, end = 0;
        StreamLoopOf(ch, snd, loop, start, end);
        // The comparison has to come before SetLoop, which would make it true in every case.
        // Blocks decoded ahead can be used only if the loop is unchanged and the stream is still
        // at its start; if not, Seek(0) begins again.
        const bool sameLoop = ch->stream->LoopIs(loop, start, end);
        ch->stream->SetLoop(loop, start, end);
        if (!sameLoop || !ch->stream->AtStart())
            ch->stream->Seek(0);
    }
    else if (snd->kind == SoundKind::Compressed)
    {
        // Each voice of a compressed sample decodes its data on the stream thread as it plays.
        const DecodeLimits limits = GetDecodeLimits();
        // The data is captured by value, so the feed keeps its own hold on it and does not reach
        // back into the sound.
        Decoding::SharedBytes bytes = snd->encoded;
        ch->stream = std::make_shared<Streaming::Stream>(Streaming::LazyDecoderFeed([bytes, limits] {
                                                             FMOD_RESULT result = FMOD_OK;
                                                             return Decoding::OpenDecoder(Decoding::MemorySource(bytes),
                                                                                          limits, true, result);
                                                         }),
                                                         snd->pcm.channels, 4096, 4);
        // This stream belongs to the voice and not to the sound, so several voices can play the
        // same compressed sample at different places.
        ch->ownsStream = true;
        bool loop = false;
        std::uint64_t start = 0, end = 0;
        StreamLoopOf(ch, snd, loop, start, end);
        // The loop is set before the stream thread gets the stream, so the first blocks decoded
        // already follow it.
        ch->stream->SetLoop(loop, start, end);
        s->streamThread.Add(ch->stream);
    }
    if (out)
        *out = ch;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    Impl(this)->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = Impl(this)->userData;
    return FMOD_OK;
}

FMOD_RESULT System::mixBlocks(unsigned int blocks)
{
    FMOD_FAULT("System::mixBlocks");
    auto* s = Impl(this);
    {
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        // Real-time outputs are mixed by their own thread or device. Mixing here as well would
        // advance the clock twice.
        if (s->realTime())
            return FMOD_ERR_UNSUPPORTED;
    }
    // The shared pointers keep each stream alive through the wait, even if its voice ends once the
    // lock is let go.
    std::vector<std::pair<std::shared_ptr<Streaming::Stream>, std::size_t>> waits;
    for (unsigned int i = 0; i < blocks; ++i)
    {
        // Not in real time, a block waits for the frames its streamed voices lack, and the stream
        // thread fills their rings while no lock is held: the host's feeds may call the system.
        waits.clear();
        {
            Lock lock(s->mutex);
            // The lock is let go between blocks, so the system may have been closed since the last
            // one.
            if (!s->initialized)
                return FMOD_ERR_UNINITIALIZED;
            for (auto& channel : s->channels)
            {
                ChannelImpl* ch = channel.get();
                // A paused or ended voice takes no frames, so waiting for its stream would only
                // hold up the block.
                if (!ch->inUse || ch->ended || ch->paused || !ch->stream)
                    continue;
                // The step is source frames per output frame: a 44100 Hz sound at pitch 1 on a
                // 48000 Hz output gives 0.91875, so a block of 1024 needs about 941 frames.
                const double step = ch->frequency * PitchOf(s, ch) / s->rate;
                if (const std::size_t shortfall = WindowShortfall(ch, s->bufferLength, step))
                    waits.emplace_back(ch->stream, shortfall);
            }
        }
        for (const auto& wait : waits)
            wait.first->WaitFor(wait.second, std::chrono::seconds(10));
        Lock lock(s->mutex);
        if (!s->initialized)
            return FMOD_ERR_UNINITIALIZED;
        MixBlockToOutput(s, s->bufferLength);
    }
    Lock lock(s->mutex);
    if (s->wav)
    {
        // The header is written again once for the whole batch and not for each block, then
        // flushed so that the file is up to date between calls.
        WriteWavHeader(s);
        std::fflush(s->wav);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getOutputDriverName(char* name, int namelen)
{
    auto* s = Impl(this);
    Lock lock(s->mutex);
    CopyName(name, namelen, s->driverName);
    return FMOD_OK;
}

} // namespace FMOD
