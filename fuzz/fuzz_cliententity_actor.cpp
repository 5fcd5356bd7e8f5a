// The client actor fed what a server, or a client relaying through the server actor, could send it. The first
// byte chooses:
// 0: the rest is a run of 172-byte actor records applied to an AI or a player's actor, with and without the
//    position, each followed by a frame update;
// 1: the rest is a run of messages {ID choice, data length, data} handed to the actor's message switch, with a
//    frame update after each; bit 1 of the choice byte makes the actor the local player's.
// The actor has a body rig on an animation with turn animations, so the turns a message asks for
// (TALMOR_MSGID_REQUEST_TURN) are played; bit 2 of the choice byte seats it on a turret, whose turns are
// moves it starts for itself. The rig updates with every frame.
// Every object is destroyed after each input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_entity_support.h"
#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/animation/talmor_animation_bodyrig.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20001;
const u32 uRECORD = Talmor_Msg_Actor_ClientUpdate::uSIZE;

const u16 g_ausIDs[] = {
    KELTO_MSG_CLIENTUPDATE,
    KELTO_MSG_MOVE_START,
    KELTO_MSG_DEACTIVATE,
    TALMOR_MSGID_FORCE_STATE,
    TALMOR_MSGID_STOW_WEAPON,
    TALMOR_MSGID_UNSTOW_WEAPON,
    TALMOR_MSGID_BINK_STOW_WEAPON,
    TALMOR_MSGID_COMMANDER_EMERGE,
    TALMOR_MSGID_COMMANDER_UNEMERGE,
    TALMOR_MSGID_DISABLECONTROLS,
    TALMOR_MSGID_ENABLECONTROLS,
    TALMOR_MSGID_LOCKZOOM,
    TALMOR_MSGID_UNLOCKZOOM,
    TALMOR_MSGID_GIVEWEAPON,
    TALMOR_MSGID_PLAYER_INCAPACITATED,
    TALMOR_MSGID_RESUSCITATION_COMPLETE,
    TALMOR_MSGID_RESUSCITATED,
    TALMOR_MSGID_REQUEST_TURN,
    TALMOR_MSGID_ITEM_BEGIN_USING,
    TALMOR_MSGID_ITEM_BEGIN_IDLING,
    TALMOR_MSGID_PLAYSOUND_EXTENDED,
    TALMOR_MSGID_NEAR_MISS_MESSAGE,
    TALMOR_MSGID_PICKUP_ACQUIRED,
    TALMOR_MSGID_PASSENGER_DISMOUNT,
    TALMOR_MSGID_TROOPER_DISMOUNT_BACK,
    TALMOR_MSGID_TROOPER_DISMOUNT_SIDE,
    TALMOR_MSGID_SET_TANK_COMMANDER_ANIMS,
    TALMOR_MSGID_PLAY_BESPOKE_ANIM,
    TALMOR_MSGID_IS_INSIDE_EXPLODING_VEHICLE,
    TALMOR_MSGID_KILLSCORE,
    TALMOR_MSGID_SEARCHING_CORPSE,
    TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE,
    TALMOR_MSGID_STOP_DIALOGUE,
};

const char* const szRIG_SKIN = "fuzz_rig_skin";
const u32 uRIG_GROUP = 0x51A7E501;
const char* const aszTURNS[6] = {"fuzz_rig_turn45n", "fuzz_rig_turn45p", "fuzz_rig_turn90n",
                                 "fuzz_rig_turn90p", "fuzz_rig_turn180n", "fuzz_rig_turn180p"};

// The animation handler as far as the rig asks: an animation, and the group the turns play in.
class RigHandler : public Talmor_ClientActor_AnimationHandler
{
public:
    bool IsRagdoll() override { return false; }
    bool MakeRagdoll(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override { return false; }
    s32 GetRagdollID() override { return -1; }
    void SetNotRagdoll() override {}
    bool IsRagdollActive() override { return false; }
    void SetRagdollActive(bool) override {}
    bool StartRecoveryAnimation(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const void*) override
    {
        return false;
    }
    bool HasAnimation() override { return true; }
    bool IsRagdollBodyActive() override { return false; }
    u32 GetAnimationGroupHash() override { return uRIG_GROUP; }
    u32 GetControllerFlags() override { return 0; }
    u32 GetEventFlags() override { return 0; }
    void ClearRootGroupTween() override {}
    bool GetRootMotion(Kelto_Vector_3&) override { return false; }
    bool GetRootDeltaRotation(Kelto_Quat&) override { return false; }
    bool IsSkinSlotUsed(u32) override { return false; }
    void SetSkin(u32, u32) override {}
    void ClearSkin(u32) override {}
    void ResetTextureAnimation() override {}
    void CreateDeadPoseAnimation(u32) override {}
    u32 GetStateIndex() override { return 0; }
    bool GetAnimStateData(Talmor_ClientActor_AnimStateData&) override { return false; }
    void PlayDeathPair(u32, u32) override {}
    bool PlayFlinch(s32, f32, const Kelto_Vector_3&, bool, bool, bool) override { return false; }
    void StartDeathAnimation(u32) override {}
    void PlayVehicleHitReaction(u32, u32) override {}
    void StartHitBlend(s32, f32) override {}
    void SetFirstSkinHitWeight(f32) override {}
};
RigHandler g_xRigHandler;
Talmor_ClientActor_FrameServices g_xRigServices;

void MakeRigData()
{
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(szRIG_SKIN, pxSkin) && pxSkin)
    {
        pxSkin->Initialise(0, 2);
        Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
        for (s32 i = 0; i < 2; ++i)
        {
            xSkeleton.m_aiParentBones[static_cast<std::size_t>(i)] = i - 1;
            xSkeleton.m_axRestPose[static_cast<std::size_t>(i)] = Kelto_Hierarchy_RestPose{{0.5f, 0.0f, 0.0f}, {0, 0, 0, 1}};
        }
    }
    for (u32 u = 0; u < 6; ++u)
    {
        Kelto_HierarchyAnim* pxAnim = nullptr;
        if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(aszTURNS[u], pxAnim) || !pxAnim)
            continue;
        // One of them has no length.
        const f32 fLength = u == 4 ? 0.0f : 1.0f;
        pxAnim->Initialise(2, fLength, false);
        for (s32 t = 0; t < 2; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), fLength, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
}

// The rig of the fuzzed actor, on an animation of its own.
struct ActorRig
{
    Kelto_Animation* pxAnimation = nullptr;
    Talmor_Animation_BodyRig* pxRig = nullptr;

    void Make(Talmor_ClientEntity_Actor* pxActor)
    {
        pxAnimation = new Kelto_Animation(Kelto_GetHashID(szRIG_SKIN));
        pxAnimation->CreateControllerGroup(uRIG_GROUP, KAC_FLAG_ENABLED, 0x4000, nullptr, nullptr);
        pxActor->SetAnimHandler(&g_xRigHandler);
        pxActor->SetFrameServices(&g_xRigServices);
        pxActor->SetActorFlag(0x1, true);
        pxActor->CreateMovementSystem();
        pxRig = new Talmor_Animation_BodyRig(pxActor, pxAnimation);
        u32 auTurns[6];
        for (u32 u = 0; u < 6; ++u)
            auTurns[u] = Kelto_GetHashID(aszTURNS[u]);
        pxRig->SetTurnAnimations(auTurns[0], auTurns[1], auTurns[2], auTurns[3], auTurns[4], auTurns[5]);
        g_xRigServices.SetBodyRig(pxRig);
    }
    void Frame()
    {
        if (!pxRig)
            return;
        pxAnimation->Update(0.1f, true);
        pxRig->UpdateEyes();
    }
    void Destroy()
    {
        g_xRigServices.SetBodyRig(nullptr);
        delete pxRig;
        pxRig = nullptr;
        delete pxAnimation;
        pxAnimation = nullptr;
    }
};

Talmor_ClientEntity_Actor* MakeActor()
{
    Kelto_Entity_System::SetPendingCreationGuid(uGUID);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    pxActor->SetHealth(100.0f, 0.0f);
    return pxActor;
}

Talmor_Msg_Actor_ClientUpdate SeedRecord(u32 uFlags)
{
    Talmor_Msg_Actor_ClientUpdate xRecord;
    xRecord.m_xPhysicalObject.m_fHealth = 100.0f;
    xRecord.m_xPhysicalObject.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    xRecord.m_xPhysicalObject.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    xRecord.m_uActorFlags = uFlags;
    return xRecord;
}

void WriteSeeds()
{
    std::vector<u8> aucRecords = {0};
    for (u32 uFlags : {0x40u, 0x41u | 0x80u | 0x10000u | 0x200u})
    {
        const Talmor_Msg_Actor_ClientUpdate xRecord = SeedRecord(uFlags);
        const u8* puc = reinterpret_cast<const u8*>(&xRecord);
        aucRecords.push_back(1);
        aucRecords.insert(aucRecords.end(), puc, puc + uRECORD);
    }
    kelto_fuzz::WriteSeed("records", aucRecords);

    // A record, a force-state and a teleport.
    std::vector<u8> aucMessages = {1, 0, static_cast<u8>(uRECORD)};
    const Talmor_Msg_Actor_ClientUpdate xRecord = SeedRecord(0x40);
    const u8* puc = reinterpret_cast<const u8*>(&xRecord);
    aucMessages.insert(aucMessages.end(), puc, puc + uRECORD);
    aucMessages.insert(aucMessages.end(), {3, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0});
    aucMessages.insert(aucMessages.end(), {31, 28});
    const f32 afTeleport[7] = {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const u8* pucTeleport = reinterpret_cast<const u8*>(afTeleport);
    aucMessages.insert(aucMessages.end(), pucTeleport, pucTeleport + sizeof(afTeleport));
    kelto_fuzz::WriteSeed("messages", aucMessages);

    // Turns asked for by message (choice 17): small, wide, backwards, none at all, on the ground and on a turret.
    for (u8 ucChoice : {1, 5})
    {
        std::vector<u8> aucTurns = {ucChoice};
        for (f32 fAngle : {0.5f, 1.6f, 2.97f, -2.97f, -0.3f, __builtin_nanf(""), __builtin_inff()})
        {
            aucTurns.insert(aucTurns.end(), {17, 4});
            const u8* pucAngle = reinterpret_cast<const u8*>(&fAngle);
            aucTurns.insert(aucTurns.end(), pucAngle, pucAngle + 4);
        }
        kelto_fuzz::WriteSeed(ucChoice == 1 ? "turns" : "turret_turns", aucTurns);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServer(g_xClock, g_xPlatform);
    Kelto_Physics_System::Initialise();
    MakeRigData();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    Talmor_ClientEntity_Actor* pxActor = MakeActor();
    // A second actor for the messages that name another one (near misses, searchers).
    Kelto_Entity_System::SetPendingCreationGuid(uGUID + 1);
    new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    if (pucData[0] & 2)
        pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
    ActorRig xRig;
    xRig.Make(pxActor);
    if (pucData[0] & 4)
        pxActor->SetTurretGuids(uGUID + 2, uGUID + 2);
    f32 fTime = 1.0f;
    size_t u = 1;
    if (pucData[0] % 2 == 0)
    {
        // Each record: a byte of options (bit 0: apply the position; bit 1: a player's actor), then 172 bytes.
        for (u32 uCount = 0; uCount < 16 && u + 1 + uRECORD <= uSize; ++uCount)
        {
            const u8 ucOptions = pucData[u++];
            Talmor_Msg_Actor_ClientUpdate xRecord;
            std::memcpy(static_cast<void*>(&xRecord), pucData + u, uRECORD);
            u += uRECORD;
            pxActor->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_PLAYER, (ucOptions & 2) != 0);
            pxActor->ApplyReplicatedState(xRecord, fTime, (ucOptions & 1) != 0);
            fTime += 0.25f;
            pxActor->Update();
            xRig.Frame();
        }
    }
    else
    {
        for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
        {
            Kelto_Message* pxMessage = kelto_fuzz::NextRunMessage(pucData, uSize, u, g_ausIDs, uGUID, fTime);
            if (!pxMessage)
                break;
            fTime += 0.25f;
            pxActor->HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            pxActor->Update();
            xRig.Frame();
        }
    }
    xRig.Destroy();
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
