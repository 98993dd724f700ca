#pragma once
// AudioFilter, the base of the built-in filter components, and AudioLowPassFilter. A filter runs one
// of the mixer's built-in units: in the wet group of an audio source on its game object, or in the
// FX_IgnoreVol chain when its game object holds the listener, bypassed while the filter is disabled.
// The low-pass's cutoff follows its level curve: a level v (held to [0, 1]) gives 22000 - 21990 v Hz,
// so level 0 passes everything and level 1 keeps only what lies below 10 Hz. A source evaluates the
// curve over its distance to the listener every frame; the listener takes the first key's level.
//
// Main thread only.

#include "Platform/FMOD/fmod.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"
#include "Runtime/Objects/Serialize/SerializeTraitsMath.h"

class AudioFilter : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioFilter, AudioBehaviour)

    explicit AudioFilter(MemoryLabel label) : AudioBehaviour(label) {}
    ~AudioFilter() override;

    // The unit, made on the given system when there is none (null when it cannot be made, or for
    // a filter whose type is none); a new unit is bypassed unless the filter is enabled.
    FMOD::DSP* GetOrCreateDSP(FMOD::System* system);
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // The unit released (at a stop of the mixer, or when the filter goes).
    void ReleaseDSP();
    // The enabled switch also bypasses the unit.
    void SetEnabled(bool enabled) override;

    // The mixer's built-in unit type of the filter; kNoDSPType for none.
    enum : int
    {
        kNoDSPType = 0x10000
    };
    virtual FMOD_DSP_TYPE GetDSPType() const = 0;

protected:
    // What a new unit is given before it runs.
    virtual void InitializeDSP(FMOD::DSP&) {}

private:
    FMOD::DSP* m_DSP = nullptr;
};

class AudioLowPassFilter : public AudioFilter
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioLowPassFilter, AudioFilter)
    ORVEX_DECLARE_SERIALIZE

    explicit AudioLowPassFilter(MemoryLabel label);

    FMOD_DSP_TYPE GetDSPType() const override { return FMOD_DSP_TYPE_LOWPASS; }
    // The cutoff for a curve level, and that cutoff given to the unit.
    static float CutoffForLevel(float level);
    void SetCutoff(float hz);
    float GetCutoff() const { return m_Cutoff; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.0F;

protected:
    void InitializeDSP(FMOD::DSP& dsp) override;

private:
    float m_Cutoff = 22000.0F;
};

template<typename TransferFunction>
void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
        transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    }
}
