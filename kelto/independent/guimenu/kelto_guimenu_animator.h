#ifndef KELTO_GUIMENU_ANIMATOR_H
#define KELTO_GUIMENU_ANIMATOR_H

// An animator plays one animator sequence for one menu object: it keeps its own time (advanced
// once per engine frame however often it is evaluated), waits out its delay, plays at its speed
// forward or in reverse, wraps looping and ping-pong sequences, eases, or takes its position from
// the sequence's driving console variable; its owner reads the value of the current frames. Trigger
// events play, pause, jump and reset it and reach the GUI's sounds, the dynamic music and the
// dialogue through a narrow hook.
//
// Threads: main thread only, inside the menu update and render.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"

class Kelto_Chunk_Stream;
class Kelto_GUIMenu_Animator_Sequence;
class Kelto_GUIMenu_Trigger_Entry;

// What the trigger actions need of other systems. Tests install a double.
class Kelto_GUIMenu_AnimatorHooks
{
public:
    virtual ~Kelto_GUIMenu_AnimatorHooks() = default;
    // The GUI's sound slots, tagged with the animator that started the sound.
    virtual void PlayTriggeredSound(u32 uSoundEventHash, const void* pxOwner);
    virtual void StopTriggeredSounds(const void* pxOwner);
    virtual void ActivateMusicTrigger(u32 uTriggerHash);
    // The dialogue event of the hash, null for none; played with no speaker and no handle.
    virtual const void* FindDialogueEvent(u32 uEventHash);
    virtual void PlayDialogueEvent(const void* pxEvent);

    // Null puts the engine's answers back.
    static void Install(Kelto_GUIMenu_AnimatorHooks* pxHooks);
    static Kelto_GUIMenu_AnimatorHooks& Get();
    // Takes a trigger action that reaches these systems (a sound, the music, the owner's
    // sounds stopped, a dialogue line, whose missing event is reported) for the owner; false
    // for the other actions, which are the animators' own.
    static bool TakeTriggerAction(u32 uAction, const Kelto_GUIMenu_Trigger_Entry* pxEntry, const void* pxOwner);
};

class Kelto_GUIMenu_Animator
{
public:
    static constexpr u32 FLAG_START_ACTIVE = 0x1;
    static constexpr u32 FLAG_CONDITIONS_MET = 0x2;
    static constexpr u32 FLAG_RESET_TO_END = 0x4;
    static constexpr u32 FLAG_PLAYING = 0x8;
    static constexpr u32 FLAG_REVERSE = 0x10;
    static constexpr u32 HIGHEST_VERSION = 4;

    Kelto_GUIMenu_Animator() = default;
    Kelto_GUIMenu_Animator(const Kelto_GUIMenu_Animator& xOther);
    Kelto_GUIMenu_Animator& operator=(const Kelto_GUIMenu_Animator& xOther);

    // The animator block (versions 0 to 4). False (the animator kept) for an unknown version or
    // a block cut short; a sequence name not loaded is reported and leaves no sequence.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // Plays the named sequence (tests and code-made objects); null name or unknown: none.
    void SetSequence(const char* szName);

    // The frame found, the next one and the fraction between them; false without a sequence.
    bool GetCurrentFrames(u32& ruFrame, u32& ruNextFrame, f32& rfFraction);
    f32 GetFloatValue();
    s32 GetIntValue();
    Kelto_Vector_2 GetVector2Value();
    Kelto_RGBA GetRGBAValue();
    // True when both UV sets and the fraction are for the owner to blend (UV cross-fade).
    bool GetUVSetValue(Kelto_GUIMenu_UV_Set& rxUVs, Kelto_GUIMenu_UV_Set* pxNextUVs, f32* pfFraction);

    void Reset(bool bByTrigger);
    void SetToFirstFrame();
    void SetToLastFrame();
    void UpdateConditions();
    void UpdateConditionTriggers();
    void FireEvent(u32 eEvent);

    Kelto_GUIMenu_Animator_Sequence* GetSequence() const { return m_pxSequence; }
    u32 GetSequenceHash() const;
    u32 GetStateMask() const;
    u32 GetModifierType() const;
    bool IsLooping() const;
    bool IsPlaying() const { return (m_uFlags & FLAG_PLAYING) != 0; }
    bool IsReversed() const { return (m_uFlags & FLAG_REVERSE) != 0; }
    bool IsStartActive() const { return (m_uFlags & FLAG_START_ACTIVE) != 0; }
    f32 GetTime() const { return m_fTime; }
    void SetTime(f32 fTime) { m_fTime = fTime; }
    f32 GetSpeed() const { return m_fSpeed; }
    void SetSpeed(f32 fSpeed) { m_fSpeed = fSpeed; }
    f32 GetStartDelay() const { return m_fStartDelay; }
    void SetStartDelay(f32 fDelay);
    f32 GetSmoothedPosition() const { return m_fSmoothedPosition; }
    u32 GetFlags() const { return m_uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags = uFlags; }
    f32 GetEndTime() const;
    bool IsAtEnd() const;
    bool IsRunningToEnd() const;
    bool IsActive(u32 uOwnerStateMask) const;
    Kelto_GUIMenu_ConditionVar_Manager& GetConditions() { return m_xConditions; }

private:
    // The position 0..1 in the sequence after wrapping, driving and easing; false without a sequence.
    bool Evaluate(f32& rfPosition);
    bool CheckDataType(u32 eDataType) const;

    Kelto_GUIMenu_ConditionVar_Manager m_xConditions;
    Kelto_String m_xSequenceName;
    Kelto_GUIMenu_Animator_Sequence* m_pxSequence = nullptr;
    f32 m_fTime = 0.0f;
    f32 m_fSpeed = 1.0f;
    s32 m_iLastFrame = -1;
    f32 m_fStartDelay = 0.0f;
    f32 m_fDelay = 0.0f;
    f32 m_fSmoothedPosition = 0.0f;
    u32 m_uConditionTriggerBits = 0;
    u32 m_uFlags = FLAG_START_ACTIVE;
};

#endif
