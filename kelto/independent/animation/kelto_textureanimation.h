#ifndef KELTO_TEXTUREANIMATION_H
#define KELTO_TEXTUREANIMATION_H

// Texture animations move a material's texture coordinates and switch its render flags over
// time. Each one holds numbered sequences of frames; a play state (the animation's own default
// one, or one embedded in an animation instance) says which sequence runs, how far and how
// fast. They are read from "TXAN" chunks into the "TextureAnimSet", advanced once per frame and
// switched by the engine's texture-animation message. Main thread only.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_rgba.h"

class Kelto_Message;

struct Kelto_TextureAnimation_Frame
{
    float m_fOffsetU = 0.0f;
    float m_fOffsetV = 0.0f;
    // The fraction of the sequence's duration at which the frame begins.
    float m_fStart = 0.0f;
    // The render flags the frame sets, then those it clears.
    u32 m_auValues[2] = {0, 0};
};

struct Kelto_TextureAnimation_Sequence
{
    static constexpr u32 FLAG_LOOP = 0x1u;
    static constexpr u32 FLAG_INTERPOLATE = 0x2u;
    static constexpr u32 FLAG_RANDOM_OFFSET = 0x4u;
    static constexpr u32 FLAG_PING_PONG = 0x8u;

    std::vector<Kelto_TextureAnimation_Frame> m_axFrames;
    float m_fDuration = 0.0f;
    u32 m_uFlags = FLAG_LOOP;
};

// Materials read a play state's tint as its surface override.
struct Kelto_TextureAnimation_Tint : public Kelto_TextureAnimation_SurfaceOverride
{
    Kelto_TextureAnimation_Tint() { m_xColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f); }
};

class Kelto_TextureAnimation_PlayState
{
public:
    Kelto_TextureAnimation_PlayState() { Reset(); }
    Kelto_TextureAnimation_PlayState(const Kelto_TextureAnimation_PlayState&) = delete;
    Kelto_TextureAnimation_PlayState& operator=(const Kelto_TextureAnimation_PlayState&) = delete;

    void Reset();
    // A new index starts the sequence from its beginning; the running one keeps its time.
    void SetSequence(u32 uSequence);
    void SetSpeed(float fSpeed) { m_fSpeed = fSpeed; }
    void SetTint(float fValue1, float fValue2, const Kelto_RGBA& rxColour);
    // Without a tint nothing happens.
    void EnableTint(bool bEnabled);

    float m_fTime = 0.0f;
    s32 m_iUnused = -1;
    u32 m_uSequence = 0;
    float m_fSpeed = 1.0f;
    std::unique_ptr<Kelto_TextureAnimation_Tint> m_pxTint;
};

struct Kelto_TextureAnimation_SampleResult
{
    float m_fOffsetU = 0.0f;
    float m_fOffsetV = 0.0f;
    u32 m_uSetFlags = 0;
    u32 m_uClearFlags = 0;
};

class Kelto_TextureAnimation
{
public:
    Kelto_TextureAnimation() = default;
    Kelto_TextureAnimation(const Kelto_TextureAnimation&) = delete;
    Kelto_TextureAnimation& operator=(const Kelto_TextureAnimation&) = delete;

    // True with a new, empty animation added to the set in the current bank; false with the
    // one already kept under the name's hash.
    static bool GetOrCreate(const char* szName, Kelto_TextureAnimation*& rpxAnimation);
    // Takes an animation the reader filled; the set owns it from here (null when the hash is
    // taken already: the caller keeps it).
    static bool Add(u32 uHash, std::unique_ptr<Kelto_TextureAnimation>& rpxAnimation);
    static Kelto_TextureAnimation* Find(u32 uHash);
    static s32 GetCount();
    static void Update();
    static void ResetAll();
    // Drops every animation (the set's banks are freed by the resource system otherwise).
    static void Clear();

    // Their entries in the engine's start-up, reset and shutdown sequences have nothing to do:
    // the animations live in their resource banks.
    static void Initialise() {}
    static void Reset() {}
    static void Shutdown() {}

    // Null for the default play state.
    bool Sample(const Kelto_TextureAnimation_PlayState* pxState, Kelto_TextureAnimation_SampleResult& rxResult);

    static bool GetTextureOffset(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, float& rfU, float& rfV);
    static u32 ApplyRenderFlags(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, u32 uFlags);
    static bool GetRenderFlags(u32 uHash, const Kelto_TextureAnimation_PlayState* pxState, u32* puSet, u32* puClear);
    static void HandleMessage(const Kelto_Message* pxMessage);
    // Forgets the per-frame query cache (a test, or a set whose animations were freed).
    static void ClearQueryCache();

    s32 GetNumberOfSequences() const { return (s32)m_axSequences.size(); }
    Kelto_TextureAnimation_PlayState& GetDefaultPlayState() { return m_xDefaultPlayState; }

    Kelto_String m_xName;
    std::vector<Kelto_TextureAnimation_Sequence> m_axSequences;
    Kelto_TextureAnimation_PlayState m_xDefaultPlayState;
};

#endif
