#pragma once
// Interface of the audio module; the module publishes its AudioModule through SetIAudio.

class IAudio
{
public:
    virtual ~IAudio() = 0;
};

inline IAudio::~IAudio() = default;
