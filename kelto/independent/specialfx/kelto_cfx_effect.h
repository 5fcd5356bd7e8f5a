/*
 * Declares the effects that a collision entry owns and the particle, sound and decal parts they
 * are built from. Each concrete effect class holds its parts by value, and the parts take the
 * effect by reference because its flags carry their change bits. Those flags, the position in the
 * base class and the IDs, volume and normal in the parts are what the replication reads. On the
 * server an effect is driven by contact reports through Start, Update and Stop; on a client by
 * StartAt, UpdateFromClient and StopForClient, which need no report.
 */
#ifndef KELTO_CFX_EFFECT_H
#define KELTO_CFX_EFFECT_H

// What one entry of the collision-effect table shows: a particle effect, a sound event and,
// for the richest kind, a decal, started from a contact report, moved while the contact lasts
// and stopped when it ends. The state bits 24 to 30 drive the replication to clients: the
// parts set the change bits and the collision-effect system clears them when it packs an
// update. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/decals/kelto_decal_manager.h"

class Kelto_CollisionFX_Entry;
class Kelto_Physics_CollisionFXReport;

enum
{
    KELTO_CFX_FOLLOW_POSITION = 1u << 0,
    KELTO_CFX_FOLLOW_NORMAL = 1u << 1,
    KELTO_CFX_RESTART_WHEN_FINISHED = 1u << 2,
    KELTO_CFX_RESTART_AFTER_DELAY = 1u << 3,
    KELTO_CFX_RESTART_ON_REQUEST = 1u << 4,
    KELTO_CFX_DECAL_ALONG_VELOCITY = 1u << 5,
    KELTO_CFX_LOCAL_ONLY = 1u << 6,
    KELTO_CFX_FIRE_AND_FORGET = 1u << 7,
    KELTO_CFX_TYPE_FLAG_MASK = 0x00FFFFFFu,

    KELTO_CFX_ACTIVE = 1u << 24,
    // Set by the slide timing on the effects it creates. The expiry walk tests it besides the
    // contact type, so a forced slide of type 0 also gets its slide timeout.
    KELTO_CFX_SLIDING = 1u << 25,
    // This bit and the next make a client record carry a full start: event ID and volume for the
    // sound, template, creation flags and normal for the particles, and the position for either.
    // The three bits after them send single fields.
    KELTO_CFX_SOUND_STARTED = 1u << 26,
    KELTO_CFX_PFX_STARTED = 1u << 27,
    KELTO_CFX_POSITION_CHANGED = 1u << 28,
    KELTO_CFX_NORMAL_CHANGED = 1u << 29,
    KELTO_CFX_VOLUME_CHANGED = 1u << 30,
    // What a client update carries and then clears.
    KELTO_CFX_CHANGE_BITS = 0x7C000000u,
    // Wider than the change bits: 0x7C000000 is bits 26 to 30, so clearing those after an update
    // leaves the active and sliding bits, 24 and 25, as they were.
    KELTO_CFX_STATE_BITS = 0xFF000000u,
};

class Kelto_CFX_Effect;

class Kelto_CFX_PFXPart
{
public:
    void StartFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport);
    void Start(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal, u32 uCreatorGuid);
    void UpdateFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport);
    // A client's move: the effect's position and the stored normal.
    void UpdateFromEffect(Kelto_CFX_Effect& rxEffect);
    void Stop(bool bImmediate);
    bool IsRunning() const;

    // This is the ID that goes to clients: the update record's m_uPFXEffectID is filled from here,
    // not from the member of that name below.
    u32 m_uTemplateID = 0;
    // The default must stay equal to the one in the message code. A record leaves the flags out
    // when they are 15, and the receiver then puts 15 back.
    u32 m_uCreationFlags = 15;
    u32 m_uPFXEffectID = 0;
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

private:
    void Move(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3* pxNormal);
};

class Kelto_CFX_SoundPart
{
public:
    explicit Kelto_CFX_SoundPart(float fVolume) : m_fVolume(fVolume) {}

    void StartFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport);
    void Start(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition);
    void UpdateFromReport(Kelto_CFX_Effect& rxEffect, const Kelto_Physics_CollisionFXReport& xReport);
    void UpdatePosition(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition);
    void Stop(bool bImmediate);
    bool IsPlaying() const;
    // The sound plays out on its own; later stops cannot cut it.
    void GiveUpHandle();
    // A negative scale is refused. The playing sound takes it only with bApplyNow.
    void SetVolume(Kelto_CFX_Effect& rxEffect, float fScale, bool bApplyNow);

    u32 m_uEventID = 0;
    s32 m_iSoundHandle = -1;
    // Sent with a starting sound or a volume change. Values of 0.99 and above are not sent as
    // numbers and arrive as 1.0; lower ones travel in 7 bits over the range 0 to 1.
    float m_fVolume;
};

class Kelto_CFX_DecalPart
{
public:
    Kelto_CFX_DecalPart();
    explicit Kelto_CFX_DecalPart(const Kelto_DecalParameters& xParameters) : m_xParameters(xParameters) {}

    void CreateFromReport(Kelto_CFX_Effect& rxEffect, Kelto_Vector_3& rxTangent, const Kelto_Physics_CollisionFXReport& xReport);
    void Create(Kelto_CFX_Effect& rxEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal,
                const Kelto_Vector_3* pxTangent);

    Kelto_DecalParameters m_xParameters;
    bool m_bCreated = false;
};

class Kelto_CFX_Effect
{
public:
    // Seconds an entry outlives its last touch. With 2.0, a contact last reported at time 10.0 is
    // due for destruction at 12.0, and a further report at 11.0 moves that to 13.0.
    static constexpr float fDEFAULT_LINGER_TIME = 2.0f;

    explicit Kelto_CFX_Effect(u32 uTypeFlags);
    virtual ~Kelto_CFX_Effect();
    // The entry deletes its effect, and the parts hold the IDs of a running particle effect and
    // sound. A copy would name the same running things and could stop them under the original.
    Kelto_CFX_Effect(const Kelto_CFX_Effect&) = delete;
    Kelto_CFX_Effect& operator=(const Kelto_CFX_Effect&) = delete;

    // On the server the effect is already tied to its entry and the entry touched when this is
    // called, so GetEntry() can be used inside.
    virtual void Start(const Kelto_Physics_CollisionFXReport& xReport) = 0;
    virtual void Update(const Kelto_Physics_CollisionFXReport& xReport) = 0;
    // Must cope with an effect that is not active: the slide timing calls it before each restart,
    // StopAllEffects calls it whatever the state, and it runs once more before deletion.
    virtual void Stop(bool bImmediate) = 0;
    virtual bool AllowsRestart(const Kelto_Physics_CollisionFXReport& xReport);
    // Null means that this kind has no such part. The replication and the debug table test for
    // null instead of asking for the kind. The pointer leads into the effect itself and dies with
    // it.
    virtual Kelto_CFX_PFXPart* GetPFXPart() { return nullptr; }
    virtual Kelto_CFX_SoundPart* GetSoundPart() { return nullptr; }
    virtual void StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal);
    // A null pointer stands for a field that the server did not send, so the value held here
    // remains in force.
    virtual void UpdateFromClient(const Kelto_Vector_3* pxPosition, const Kelto_Vector_3* pxNormal, const float* pfVolume);
    // Called on a client for effects that the newest update left out, and before a restart. A kind
    // that does not override it keeps running in both cases.
    virtual void StopForClient() {}
    virtual void ReleaseHandles() {}

    // Replaces bits 0 to 23 and keeps the state bits.
    void SetTypeFlags(u32 uFlags) { m_uFlags = (m_uFlags & ~KELTO_CFX_TYPE_FLAG_MASK) | (uFlags & KELTO_CFX_TYPE_FLAG_MASK); }
    u32 GetFlags() const { return m_uFlags; }
    // True only when every bit of the mask is set: asking for active and sliding together fails on
    // an effect that is merely active. A mask of zero gives true.
    bool HasFlags(u32 uFlags) const { return (m_uFlags & uFlags) == uFlags; }
    void SetFlags(u32 uFlags) { m_uFlags |= uFlags; }
    void ClearFlags(u32 uFlags) { m_uFlags &= ~uFlags; }
    void SetActive(bool bActive);
    bool IsActive() const { return HasFlags(KELTO_CFX_ACTIVE); }

    void SetRestartDelays(float fMin, float fMax)
    {
        m_fMinRestartDelay = fMin;
        m_fMaxRestartDelay = fMax;
    }
    float GetNextStartTime() const { return m_fNextStartTime; }
    float GetLingerTime() const { return m_fLingerTime; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    Kelto_CollisionFX_Entry* GetEntry() const { return m_pxEntry; }
    // Called by the entry's SetEffect, which keeps both pointers in step. The link back to the
    // entry does not own it.
    void SetEntry(Kelto_CollisionFX_Entry* pxEntry) { m_pxEntry = pxEntry; }

protected:
    void ScheduleNextStart();
    bool IsStartAllowed() const;
    bool ShouldRestart(bool bStillRunning) const;
    bool TryRestart(const Kelto_Physics_CollisionFXReport& xReport, bool bStillRunning);
    // Each kind's Start ends with this, each Stop with BaseStop.
    void BaseStart(const Kelto_Physics_CollisionFXReport& xReport);
    // Once inactive, the effect is skipped when an update is packed. Clients learn of the stop
    // from its absence, not from a message of its own.
    void BaseStop() { SetActive(false); }

private:
    Kelto_CollisionFX_Entry* m_pxEntry = nullptr;
    float m_fLingerTime = fDEFAULT_LINGER_TIME;
    u32 m_uFlags;
    float m_fMinRestartDelay = 0.3f;
    float m_fMaxRestartDelay = 0.5f;
    float m_fNextStartTime = 0.0f;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

class Kelto_CFX_Effect_PFX : public Kelto_CFX_Effect
{
public:
    Kelto_CFX_Effect_PFX(u32 uTemplateID, u32 uTypeFlags);
    ~Kelto_CFX_Effect_PFX() override;

    void Start(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Update(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Stop(bool bImmediate) override;
    Kelto_CFX_PFXPart* GetPFXPart() override { return &m_xPFX; }

private:
    Kelto_CFX_PFXPart m_xPFX;
};

class Kelto_CFX_Effect_SoundEvent : public Kelto_CFX_Effect
{
public:
    Kelto_CFX_Effect_SoundEvent(u32 uEventID, u32 uTypeFlags, float fVolume);
    ~Kelto_CFX_Effect_SoundEvent() override;

    void Start(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Update(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Stop(bool bImmediate) override;
    Kelto_CFX_SoundPart* GetSoundPart() override { return &m_xSound; }
    void ReleaseHandles() override { m_xSound.GiveUpHandle(); }

private:
    Kelto_CFX_SoundPart m_xSound;
};

// The kind that the system builds for clients, which is why it overrides the client calls that the
// two single-part kinds leave to the base class.
class Kelto_CFX_Effect_PFX_SoundEvent : public Kelto_CFX_Effect
{
public:
    Kelto_CFX_Effect_PFX_SoundEvent(u32 uTemplateID, u32 uEventID, u32 uTypeFlags, float fVolume);
    ~Kelto_CFX_Effect_PFX_SoundEvent() override;

    void Start(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Update(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Stop(bool bImmediate) override;
    Kelto_CFX_PFXPart* GetPFXPart() override { return &m_xPFX; }
    Kelto_CFX_SoundPart* GetSoundPart() override { return &m_xSound; }
    void StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal) override;
    void UpdateFromClient(const Kelto_Vector_3* pxPosition, const Kelto_Vector_3* pxNormal, const float* pfVolume) override;
    void StopForClient() override { Stop(false); }
    void ReleaseHandles() override { m_xSound.GiveUpHandle(); }

protected:
    Kelto_CFX_PFXPart m_xPFX;
    Kelto_CFX_SoundPart m_xSound;
};

// Overrides the two start calls alone. Update and Stop come from the parent, which knows nothing
// of the decal part, so a decal once made is neither moved nor removed through them.
class Kelto_CFX_Effect_PFX_SoundEvent_Decal : public Kelto_CFX_Effect_PFX_SoundEvent
{
public:
    // Without parameters the decal part has no decal set and makes nothing.
    Kelto_CFX_Effect_PFX_SoundEvent_Decal(u32 uTemplateID, u32 uEventID, const Kelto_DecalParameters* pxParameters,
                                          u32 uTypeFlags, float fVolume);

    void Start(const Kelto_Physics_CollisionFXReport& xReport) override;
    void StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal) override;

    Kelto_CFX_DecalPart& GetDecalPart() { return m_xDecal; }
    const Kelto_Vector_3& GetTangent() const { return m_xTangent; }

protected:
    Kelto_CFX_DecalPart m_xDecal;
    Kelto_Vector_3 m_xTangent = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

#endif
