#ifndef KELTO_COLLISIONFX_SYSTEM_H
#define KELTO_COLLISIONFX_SYSTEM_H

// Physical contacts as short-lived effects. On the server every frame's contact reports are
// classified as impacts or slides, the project's CreateEffect makes the effects, and a table
// keyed by the two entity GUIDs and the contact type keeps one per touching pair until the
// contact stops. Every send tick the live effects go to the clients in message 204, and each
// decal made in message 205; a client runs the same table from those messages. The project
// supplies the effects through a subclass made by its factory; without one nothing happens.
// Main thread only.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/decals/kelto_decal_manager.h"

class Kelto_BitPacker;
class Kelto_BitUnpacker;
class Kelto_CFX_Effect;
class Kelto_Message;
class Kelto_Physics_CollisionFXReport;

struct Kelto_CollisionFX_Tuning
{
    static float m_fMinSpeed;
    static float m_fImpactCosine;
    static float m_fSlideStartTime;
    static float m_fSlideGapTime;
    static float m_fSlideStopTime;
    static float m_fSoundFadeTime;
    static bool m_bSlidesEnabled;
};

class Kelto_CollisionFX_Entry
{
public:
    // Types 0 (impact) and 1 (slide), and world contacts, are normalised so that both orders of
    // a pair give one key and the world is always GUID 2.
    Kelto_CollisionFX_Entry(u32 uGuid1, u32 uGuid2, s32 iType);
    // The same with the time already read.
    Kelto_CollisionFX_Entry(u32 uGuid1, u32 uGuid2, s32 iType, float fNow);
    Kelto_CollisionFX_Entry(const Kelto_CollisionFX_Entry& xRight);
    Kelto_CollisionFX_Entry& operator=(const Kelto_CollisionFX_Entry&) = delete;

    // Links both ways.
    void SetEffect(Kelto_CFX_Effect* pxEffect);
    void Touch(float fLingerTime);
    void Touch(float fLingerTime, float fNow);
    bool IsSameKey(const Kelto_CollisionFX_Entry& xOther) const
    {
        return m_uGuid1 == xOther.m_uGuid1 && m_uGuid2 == xOther.m_uGuid2 && m_iType == xOther.m_iType;
    }
    u32 GetRow() const { return (m_uGuid1 + 4u * m_uGuid2) & 15u; }

    u32 m_uGuid1;
    u32 m_uGuid2;
    s32 m_iType;
    float m_fStartTime;
    float m_fLastTime;
    float m_fSlideTime;
    float m_fDestroyTime;
    Kelto_CFX_Effect* m_pxEffect;
};

struct Kelto_CollisionFX_ClientUpdateEntry
{
    u32 m_uGuid1 = 999;
    u32 m_uGuid2 = 0;
    s32 m_iType = 0;
    u32 m_uFlags = 0;
    u32 m_uSoundEventID = 0;
    float m_fVolume = 1.0f;
    u32 m_uPFXEffectID = 0;
    u32 m_uPFXFlags = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);

    void Pack(Kelto_BitPacker& rxPacker) const;
    void Unpack(Kelto_BitUnpacker& rxUnpacker);
};

struct Kelto_CollisionFX_ClientUpdate
{
    static constexpr u32 uMAX_ENTRIES = 32;

    void Pack(Kelto_BitPacker& rxPacker) const;
    void Unpack(Kelto_BitUnpacker& rxUnpacker);

    u32 m_uNumEntries = 0;
    Kelto_CollisionFX_ClientUpdateEntry m_axEntries[uMAX_ENTRIES];
};

struct Kelto_CollisionFX_CreateDecal
{
    Kelto_CollisionFX_CreateDecal();
    // Normalises the tangent.
    void SetTangent(const Kelto_Vector_3& xTangent);
    void Pack(Kelto_BitPacker& rxPacker) const;
    void Unpack(Kelto_BitUnpacker& rxUnpacker);

    Kelto_DecalParameters m_xParameters;
    bool m_bCreated = false;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    bool m_bHasTangent = false;
    Kelto_Vector_3 m_xTangent = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
};

class Kelto_CollisionFX_System
{
public:
    typedef Kelto_CollisionFX_System* (*ProjectFactory)();

    static constexpr u32 uBITPACKER_SIZE = 1796;
    static constexpr float fNO_CHECK = 1e30f;

    Kelto_CollisionFX_System();
    virtual ~Kelto_CollisionFX_System();
    Kelto_CollisionFX_System(const Kelto_CollisionFX_System&) = delete;
    Kelto_CollisionFX_System& operator=(const Kelto_CollisionFX_System&) = delete;

    virtual void InitialiseInstance();
    virtual void ShutdownInstance();
    virtual void ResetInstance();
    virtual void UpdateInstance();
    virtual Kelto_CFX_Effect* CreateEffect(const Kelto_Physics_CollisionFXReport& xReport, s32 iType);
    virtual void HandleClientUpdateEntry(const Kelto_CollisionFX_ClientUpdateEntry& xRecord, bool bOlder);
    virtual void UnpackHandleClientUpdateMessage(const Kelto_Message& xMessage, bool bOlder);
    virtual void PackClientUpdate(Kelto_BitPacker& rxPacker, bool& rbSent);
    virtual void ApplySoundUpdate(const Kelto_CollisionFX_ClientUpdateEntry& xRecord, Kelto_CFX_Effect& rxEffect);
    virtual void ApplyPFXUpdate(const Kelto_CollisionFX_ClientUpdateEntry& xRecord, Kelto_CFX_Effect& rxEffect);
    virtual Kelto_CFX_Effect* CreateClientEffect(const Kelto_CollisionFX_ClientUpdateEntry& xRecord);
    virtual Kelto_BitPacker& GetBitPacker();

    // The project's way in: Initialise makes the instance with it. Null removes it.
    static void SetProjectFactory(ProjectFactory pfnFactory);

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();
    static Kelto_CollisionFX_System* GetInstance() { return s_pxCFXSystem; }

    static void SendClientUpdateMessage();
    static void HandleClientUpdateMessage(const Kelto_Message* pxMessage);
    static void HandleCreateDecalMessage(const Kelto_Message* pxMessage);
    static void SendCreateDecalMessage(const Kelto_DecalParameters& xParameters, const Kelto_Vector_3& xPosition,
                                       const Kelto_Vector_3& xNormal, const Kelto_Vector_3* pxTangent);

    static bool RemoveEntry(u32 uGuid1, u32 uGuid2, s32 iType, bool bImmediate);
    static void RemoveEntriesOfGuid(u32 uGuid, bool bImmediate);
    static void StopAllEffects(bool bImmediate);
    static Kelto_CollisionFX_Entry* AllocateEntry(const Kelto_CollisionFX_Entry& xKey);
    // The newest entry with the key, or null.
    static Kelto_CollisionFX_Entry* FindEntry(const Kelto_CollisionFX_Entry& xKey);
    static void DumpTable();

    // The table in its order (rows from 0, each from its head).
    static void GetEntries(std::vector<Kelto_CollisionFX_Entry*>& raxEntries);
    static u32 GetNumEntries();
    static void RequestCheckBy(float fTime);
    static float GetNextCheckTime();
    static float GetLastUpdateTime();

protected:
    void ProcessReports();
    void HandleReport(const Kelto_Physics_CollisionFXReport& xReport, s32 iType, bool bForceSlide);
    void RunSlideTiming(const Kelto_CollisionFX_Entry& xKey, Kelto_CollisionFX_Entry* pxEntry,
                        const Kelto_Physics_CollisionFXReport& xReport, s32 iType);
    void SlideTimeOut(Kelto_CollisionFX_Entry& rxEntry);
    void ExpireEntries();
    void RenderDebugTable();

private:
    static Kelto_CollisionFX_System* s_pxCFXSystem;
    static ProjectFactory s_pfnProjectFactory;
};

#endif
