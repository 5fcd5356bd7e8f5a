#ifndef TALMOR_ACTOR_AWARENESSMETER_H
#define TALMOR_ACTOR_AWARENESSMETER_H

// The local player's awareness meter: one entry per enemy soldier or armoured vehicle whose
// vision timer toward the local player is within its limit, run through noticing (1), unseen
// (2) and alerted (3) until it finishes (0) and is removed. An entry plays the notice sound
// when it enters state 1 and the alert sound when it enters state 3, and feeds a rotated HUD
// image through four values that the HUD page reads while that entry is drawn.
//
// One meter exists, made and destroyed by the HUD handler; a machine without a local player
// (the dedicated server) never makes one, and every entry point does nothing without it.
// Everything it reads of the game goes through Talmor_Actor_HUD_World. Main thread only.
//
// A state change is asked for by setting the pending state; it takes effect (and plays its
// sound) at the start of the entry's next update.

#include <memory>
#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Talmor_Actor_AwarenessMeterEntry
{
public:
    enum State : u32
    {
        STATE_FINISHED = 0, // removed by the next meter update
        STATE_NOTICING = 1,
        STATE_UNSEEN = 2,   // entered from noticing while the vision timer is exactly 0
        STATE_ALERTED = 3,
    };

    explicit Talmor_Actor_AwarenessMeterEntry(u32 uGuid);
    virtual ~Talmor_Actor_AwarenessMeterEntry() {}
    Talmor_Actor_AwarenessMeterEntry(const Talmor_Actor_AwarenessMeterEntry&) = delete;
    Talmor_Actor_AwarenessMeterEntry& operator=(const Talmor_Actor_AwarenessMeterEntry&) = delete;

    virtual void Update();
    virtual void Render();
    virtual void RenderOverlay() = 0;
    // Whether the watched entity is there and active.
    virtual bool IsEntityPresent() = 0;

    u32 GetGuid() const { return m_uGuid; }
    u32 GetState() const { return m_uState; }
    u32 GetPendingState() const { return m_uPendingState; }
    void SetPendingState(u32 uState) { m_uPendingState = uState; }
    f32 GetAngle() const { return m_fAngle; }
    f32 GetFadeIn() const { return m_fFadeIn; }
    f32 GetFadeOut() const { return m_fFadeOut; }
    f32 GetVisionValue() const { return m_fVisionValue; }
    f32 GetDistanceFactor() const { return m_fDistanceFactor; }

protected:
    // The four values the HUD page reads, copied just before this entry is drawn.
    void PublishValues() const;
    // The overlay's draw, shared by both kinds once the kind's own tests passed.
    void DrawOverlay();

    f32 m_fAngle;
    f32 m_fFadeIn;
    f32 m_fFadeOut;
    f32 m_fVisionValue;
    f32 m_fDistanceFactor;
    u32 m_uGuid;
    u32 m_uState;
    u32 m_uPendingState;
};

class Talmor_Actor_AwarenessMeterEntry_Actor : public Talmor_Actor_AwarenessMeterEntry
{
public:
    using Talmor_Actor_AwarenessMeterEntry::Talmor_Actor_AwarenessMeterEntry;
    void Update() override;
    void RenderOverlay() override;
    bool IsEntityPresent() override;
};

class Talmor_Actor_AwarenessMeterEntry_Vehicle : public Talmor_Actor_AwarenessMeterEntry
{
public:
    using Talmor_Actor_AwarenessMeterEntry::Talmor_Actor_AwarenessMeterEntry;
    void Update() override;
    void RenderOverlay() override;
    bool IsEntityPresent() override;
};

class Talmor_Actor_AwarenessMeter
{
public:
    static constexpr u32 HUD_BLUEPRINT_TYPE = 0x000194F7u;
    static constexpr u32 HUD_BLUEPRINT = 0x94FD5E8Fu;
    static constexpr u32 CLASS_TANK = 0x8017u;
    static constexpr u32 CLASS_ARMOUREDCAR = 0x801Eu;
    static constexpr u32 NO_SOUND = 999u;

    // The four values that the HUD page reads, bound by address when the HUD's variables are registered.
    struct Values
    {
        f32 fVisionTimer = 0.0f;
        f32 fDistance = 0.0f;
        f32 fFadeIn = 0.0f;
        f32 fFadeOut = 0.0f;
    };

    // The meter, made when there is none.
    static Talmor_Actor_AwarenessMeter* Create(u32 uOwnerGuid);
    static void Destroy();
    static Talmor_Actor_AwarenessMeter* Get();

    static void Update();
    static void Render();
    static void RenderOverlay();
    static void AddEntry(u32 uGuid, u32 uState, bool bVehicle);
    static void RemoveEntry(u32 uGuid);
    static bool HasEntry(u32 uGuid);
    // Null without a meter or an entry of that GUID.
    static Talmor_Actor_AwarenessMeterEntry* FindEntry(u32 uGuid);
    // 0.0 without a meter.
    static f32 GetMaximumDistance();
    static u32 GetNoticeSound();
    static u32 GetAlertSound();
    static Values& GetValues();
    static void RegisterConsoleVariables();

    ~Talmor_Actor_AwarenessMeter();

private:
    explicit Talmor_Actor_AwarenessMeter(u32 uOwnerGuid);

    u32 m_uOwnerGuid;
    u32 m_uNoticeSound;
    u32 m_uAlertSound;
    f32 m_fMaximumDistance;
    std::vector<std::unique_ptr<Talmor_Actor_AwarenessMeterEntry>> m_axEntries;
};

#endif
