#ifndef KELTO_DYNAMICLIGHT_FADESTATE_H
#define KELTO_DYNAMICLIGHT_FADESTATE_H

// The two ways a dynamic light changes over time: a value fade that blends its
// colour, intensity and range towards requested values over a duration (on game
// time), and a graph fade that moves a position between 0 and 1 at the speed of
// the description's graph period (on real frame time). Both light halves run the
// same state with the same step. Also the two payloads that carry fades: the
// fade request and the light's client update.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_DynamicLight_Description;

// The payload of KELTO_MSG_DYNAMICLIGHT_FADE, 28 bytes on the wire.
struct Kelto_Message_DynamicLightFade
{
    static constexpr u32 uSIZE = 28;
    enum Flags : u32
    {
        FLAG_COLOUR = 0x1,
        FLAG_RANGE = 0x2,
        FLAG_INTENSITY = 0x4,
        FLAG_ACTIVATE_FIRST = 0x8,
        FLAG_DEACTIVATE_AT_END = 0x10,
    };

    f32 m_fRed = 0.0f;
    f32 m_fGreen = 0.0f;
    f32 m_fBlue = 0.0f;
    f32 m_fRange = 0.0f;
    f32 m_fIntensity = 0.0f;
    f32 m_fDuration = 0.0f;
    u32 m_uFlags = 0;

    void Serialise(u8 (&aucData)[uSIZE]) const;
    // False (and nothing read) when fewer than uSIZE bytes are given.
    bool Deserialise(const void* pData, u32 uSize);
};

class Kelto_DynamicLight_FadeState
{
public:
    enum Flags : u32
    {
        FLAG_LIT_PHASE = 0x1,
        FLAG_VALUE_FADE = 0x2,
        FLAG_FOLLOWING_PARENT = 0x4,
        FLAG_HIDDEN = 0x8,
        FLAG_GRAPH_FADE = 0x10,
    };
    enum Value
    {
        VALUE_RED,
        VALUE_GREEN,
        VALUE_BLUE,
        VALUE_INTENSITY,
        VALUE_RANGE,
        NUM_VALUES
    };
    static constexpr u32 uSTREAM_BYTES = 84;
    // Before this version a 64-byte block followed the flag word.
    static constexpr u32 uFIRST_VERSION_WITHOUT_BLOCK = 16;

    void InitialiseFromDescription(const Kelto_DynamicLight_Description& xDescription);
    void StartGraphFadeForward();
    void StartGraphFadeBackward();
    void StartFade(const Kelto_Message_DynamicLightFade& xRequest);
    // False when a fade that asked for deactivation has just finished.
    bool Step(const Kelto_DynamicLight_Description& xDescription);

    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uVersion);

    u32 m_uFlags = 0;
    f32 m_fDirection = 1.0f;
    f32 m_fGraphPosition = 0.0f;
    f32 m_fStartTime = 0.0f;
    f32 m_fDuration = 0.0f;
    u32 m_uRequestFlags = 0;
    f32 m_fGraphX = 0.0f;
    f32 m_afStart[NUM_VALUES] = {};
    f32 m_afDestination[NUM_VALUES] = {};
    f32 m_afCurrent[NUM_VALUES] = {};
};

// The data of a dynamic light's KELTO_MSG_CLIENTUPDATE, 16 bytes on the wire.
struct Kelto_Msg_DynamicLight_ClientUpdate
{
    static constexpr u32 uSIZE = 16;

    s8 m_cGraphFade = 0;
    u8 m_ucDestR = 0;
    u8 m_ucDestG = 0;
    u8 m_ucDestB = 0;
    f32 m_fDestIntensity = 0.0f;
    f32 m_fDestRange = 0.0f;
    f32 m_fFadeDuration = 0.0f;

    // A colour channel as it travels: times 255, to the nearest whole number, within 0..255.
    static u8 ToByte(f32 fChannel);

    void FromFadeState(const Kelto_DynamicLight_FadeState& xState);
    void ApplyToFadeState(Kelto_DynamicLight_FadeState& xState) const;
    void Serialise(u8 (&aucData)[uSIZE]) const;
    bool Deserialise(const void* pData, u32 uSize);
};

#endif
