#pragma once
// Shader keywords: the names that select compiled program variants ("SPOT", "SHADOWS_SCREEN"),
// interned into dense indices 0 to 127 in registration order, and keyword sets, fixed 128-bit
// masks of them. The 32 built-in keywords are registered first, so their indices are constants
// (BuiltinShaderKeyword). Indices are stable for the process; stored data carries names (a
// material's keyword string), converted on load.
//
//   ShaderKeywordSet keywords;
//   keywords.SetFromString("DIRECTIONAL SHADOWS_SCREEN");
//   keywords.Enable(ShaderKeywordIndexFor("_EMISSION"));

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>
#include <vector>

enum
{
    kMaxShaderKeywords = 128,
    // What a lookup answers for a keyword past the limit: no index; enabling it sets no bit.
    kNoShaderKeyword = -1,
};

enum BuiltinShaderKeyword
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsOff = 5,
    kKeywordShadowsDepth = 6,
    kKeywordShadowsScreen = 7,
    kKeywordShadowsCube = 8,
    kKeywordShadowsSoft = 9,
    kKeywordShadowsSplitSpheres = 10,
    kKeywordShadowsNative = 11,
    kKeywordShadowsSingleCascade = 12,
    kKeywordLightmapOff = 13,
    kKeywordLightmapOn = 14,
    kKeywordDirLightmapOff = 15,
    kKeywordDirLightmapCombined = 16,
    kKeywordDirLightmapSeparate = 17,
    kKeywordDynamicLightmapOff = 18,
    kKeywordDynamicLightmapOn = 19,
    kKeywordFogLinear = 20,
    kKeywordFogExp = 21,
    kKeywordFogExp2 = 22,
    kKeywordEmission = 23,
    kKeywordVertexLightOn = 24,
    kKeywordSoftParticlesOn = 25,
    kKeywordHDRLightPrepassOn = 26,
    kKeywordEnableLODFade = 27,
    kKeywordHDROn = 28,
    kKeywordLODFadePercentage = 29,
    kKeywordLODFadeCrossfade = 30,
    kKeywordETC1ExternalAlpha = 31,
    kBuiltinShaderKeywordCount = 32,
};

// Bits 6 to 8 of word 0 ("SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE"): a variant compiled
// with any of them receives shadows.
const UInt32 kShadowReceiverKeywordMask = 0x1C0;

class ShaderKeywordSet
{
public:
    enum
    {
        kWordCount = 4
    };

    ShaderKeywordSet() : m_Words{} {}

    // Indices outside 0 to 127 (kNoShaderKeyword among them) are ignored.
    void Enable(int index)
    {
        if (IsIndex(index))
            m_Words[index >> 5] |= 1U << (index & 31);
    }
    void Disable(int index)
    {
        if (IsIndex(index))
            m_Words[index >> 5] &= ~(1U << (index & 31));
    }
    bool IsEnabled(int index) const { return IsIndex(index) && (m_Words[index >> 5] & (1U << (index & 31))) != 0; }
    void Reset()
    {
        for (UInt32& word : m_Words)
            word = 0;
    }
    bool IsEmpty() const { return (m_Words[0] | m_Words[1] | m_Words[2] | m_Words[3]) == 0; }
    // The number of enabled keywords.
    int Count() const;

    UInt32 GetWord(int index) const { return m_Words[index]; }

    // Clears the set, then enables every name of the text (names split on single spaces; empty
    // names from consecutive spaces are skipped; a new name is registered).
    void SetFromString(const char* text);
    // The names of the enabled keywords, sorted by their bytes.
    void GetNames(std::vector<std::string>& names) const;
    // The names joined by single spaces: the stored form of a material's keywords.
    void ToString(std::string& text) const;
    std::string ToString() const;

    bool operator==(const ShaderKeywordSet& other) const
    {
        return m_Words[0] == other.m_Words[0] && m_Words[1] == other.m_Words[1] && m_Words[2] == other.m_Words[2] &&
               m_Words[3] == other.m_Words[3];
    }
    bool operator!=(const ShaderKeywordSet& other) const { return !(*this == other); }
    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kWordCount; ++i)
            m_Words[i] |= other.m_Words[i];
        return *this;
    }
    ShaderKeywordSet& operator&=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kWordCount; ++i)
            m_Words[i] &= other.m_Words[i];
        return *this;
    }
    friend ShaderKeywordSet operator|(ShaderKeywordSet a, const ShaderKeywordSet& b) { return a |= b; }
    friend ShaderKeywordSet operator&(ShaderKeywordSet a, const ShaderKeywordSet& b) { return a &= b; }
    // The keywords of this set that the other lacks.
    ShaderKeywordSet Without(const ShaderKeywordSet& other) const
    {
        ShaderKeywordSet result;
        for (int i = 0; i < kWordCount; ++i)
            result.m_Words[i] = m_Words[i] & ~other.m_Words[i];
        return result;
    }

    // Any function of the four words will do for hashed containers.
    size_t Hash() const;

private:
    static bool IsIndex(int index) { return index >= 0 && index < kMaxShaderKeywords; }

    UInt32 m_Words[kWordCount];
};

struct ShaderKeywordSetHash
{
    size_t operator()(const ShaderKeywordSet& set) const { return set.Hash(); }
};

// The index of the keyword, registered when new. Past 128 keywords a new name is not registered:
// the limit is logged once per name with every registered keyword, and the answer is
// kNoShaderKeyword.
int ShaderKeywordIndexFor(const char* name);
// The name registered with the index, "" when none has it.
const char* ShaderKeywordNameFor(int index);
// The number of registered keywords.
int GetShaderKeywordCount();

// Creates the keyword registry with the 32 built-in keywords in index order (nothing when it
// exists); Destroy forgets every keyword.
void RegisterBuiltinShaderKeywords();
void DestroyShaderKeywordRegistry();
