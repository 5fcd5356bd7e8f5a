// A client physical object's movement system, holding an anim-template move and a plain move,
// and a client actor holding the game's move set (every move class built so far), fed a run of
// move start and abort requests as peers could send them. Each request is {choice, length,
// data}: the choice picks the object or the actor, start or abort, the move hash (the template
// move's, the plain move's, or for the actor a move of its set chosen by the length byte; or
// the data's own), the payload size (8, 56 or the length byte; 8, 60 or 108 for the actor) and
// whether the server believes the sender; a frame of both runs after each request. The
// template behind the move has two entries, so the elapsed time of a request joins it anywhere.
// A request that hangs the system fails by time-out; every message must be back in the pool.
// A second actor stands by as the partner of the paired moves (stealth kill, grab, drop): the
// accept bit sends an actor's request to it instead, and the top bits of the length byte make a
// 60-byte record's target GUID name the other actor, the actor itself, or nobody. The grab point,
// the stealth kills' move blueprints and a dead actor's animation set exist, so that the paired
// moves and the revival, search and crate moves get past their data; an input of odd length keeps
// the actors alive, so that their animation sets are missing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 20001;
const u32 uACTOR_GUID = 20002;
const u32 uPARTNER_GUID = 20004;
const u32 uGRAB_POINT = 0x51A79D40;
const u32 uPLAIN_MOVE = 0x1234;
const u32 uANIM = 0x51;

void GameHandler(Kelto_Message*) {}

// An animation whose controllers play for ever and whose one hierarchy animation lasts 0.5 s.
class Animation : public Kelto_MoveAnimation
{
public:
    bool HasControllerGroup(u32) override { return false; }
    u32 AddController(u32, s32, u32, const Kelto_MoveAnimation_Blend&, u32) override { return ++m_uNext; }
    bool HasController(u32 u) override { return u != 0 && u <= m_uNext; }
    bool ControllerHasHierarchyAnim(u32) override { return true; }
    void DestroyController(u32) override {}
    u32 GetControllerFlags(u32) override { return 0; }
    void SetControllerFlags(u32, u32) override {}
    bool IsControllerFinished(u32) override { return false; }
    void SetControllerFinished(u32) override {}
    void SetControllerDuration(u32, f32) override {}
    void SetControllerRange(u32, f32, f32) override {}
    void PlayController(u32) override {}
    f32 GetControllerParametricTime(u32) override { return 0.5f; }
    void SetControllerParametricTime(u32, f32 fTime) override
    {
        if (!(fTime >= 0.0f && fTime <= 1.0f))
            __builtin_trap();
    }
    bool GetControllerBlendWeight(u32, f32& rfWeight) override
    {
        rfWeight = 1.0f;
        return true;
    }
    void StartControllerTweenOut(u32, f32, f32) override {}
    void RefreshControllerTween(u32, f32, f32) override {}
    u32 GetBlendedFromController(u32) override { return 0; }
    u32 GetControllerActiveTags(u32) override { return 0; }
    f32 GetControllerDuration(u32) override { return 0.5f; }
    f32 GetControllerRemainingTime(u32) override { return 0.25f; }
    void SetControllerTargetTimer(u32, f32) override {}
    bool GetControllerTweenOut(u32, f32& rfSeconds) override
    {
        rfSeconds = 0.0f;
        return true;
    }
    void SetControllerBlendWeight(u32, f32) override {}
    u32 GetControllerGroup(u32) override { return 0; }
    u32 AddControllerGroup(u32 uGroupHash, u32, s32, const Kelto_MoveAnimation_Blend&, u32, const char*) override
    {
        return uGroupHash;
    }
    void RefreshGroupTween(u32, f32, f32) override {}
    bool GetHierarchyAnimTagRange(u32, u32, f32&, f32&) override { return false; }
    bool HasHierarchyAnim(u32) override { return true; }
    f32 GetHierarchyAnimLength(u32) override { return 0.5f; }
    bool HasSkin() override { return true; }
    bool GetRootTransform(u32, f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation) override
    {
        if (pxPosition)
            *pxPosition = Kelto_AVector3(fTime, 0.0f, 0.0f);
        rxOrientation.FromAxisAngle(fTime, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        return true;
    }
    bool GetRootVelocity(u32, f32, f32, Kelto_AVector3& rxVelocity) override
    {
        rxVelocity = Kelto_AVector3(1.0f, 0.0f, 0.0f);
        return true;
    }
    bool GetRootAngularVelocity(u32, f32, f32, Kelto_AVector3& rxAxis, f32& rfRate) override
    {
        rxAxis = Kelto_AVector3(0.0f, 1.0f, 0.0f);
        rfRate = 1.0f;
        return true;
    }
    bool GetRootBoneOrientation(u32, f32, Kelto_Quat& rxOrientation) override
    {
        rxOrientation = Kelto_Maths::IdentityQuat;
        return true;
    }
    u32 m_uNext = 0;
};

// Two entries of 1 s and 2 s; the second loops past the end.
class Template : public Kelto_MoveAnimTemplate
{
public:
    Template()
    {
        m_axEntries[0].uBlendType = 1;
        m_axEntries[0].fBlendIn = 0.2f;
        m_axEntries[1].uBlendType = 3;
        m_axEntries[1].fBlendOut = 0.3f;
        m_axEntries[1].fFactorMin = 0.5f;
    }
    f32 GetDuration(const Kelto_MoveAnimTemplate_MetaTags&) override { return 3.0f; }
    const Kelto_MoveAnimTemplate_Entry* GetEntryAt(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags&,
                                                   f32& rfOffset) override
    {
        if (fSeconds < 1.0f)
        {
            rfOffset = fSeconds;
            return &m_axEntries[0];
        }
        rfOffset = fSeconds - 1.0f;
        return &m_axEntries[1];
    }
    u32 ChooseAnimation(const Kelto_MoveAnimTemplate_Entry&, const Kelto_MoveAnimTemplate_MetaTags&, u32) override
    {
        return uANIM;
    }
    bool GetRootTransform(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags&, Kelto_AVector3* pxPosition,
                          Kelto_Quat& rxOrientation) override
    {
        if (pxPosition)
            *pxPosition = Kelto_AVector3(0.0f, 0.0f, fSeconds);
        rxOrientation.FromAxisAngle(0.5f * fSeconds, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        return true;
    }
    bool GetRootVelocity(f32, const Kelto_MoveAnimTemplate_MetaTags&, Kelto_AVector3& rxVelocity) override
    {
        rxVelocity = Kelto_AVector3(0.0f, 0.0f, 1.0f);
        return true;
    }
    bool GetRootAngularVelocity(f32, const Kelto_MoveAnimTemplate_MetaTags&, Kelto_AVector3& rxAxis,
                                f32& rfRate) override
    {
        rxAxis = Kelto_AVector3(0.0f, 1.0f, 0.0f);
        rfRate = 0.5f;
        return true;
    }
    Kelto_MoveAnimTemplate_Entry m_axEntries[2];
};

class GameScene : public Kelto_MoveGameScene
{
public:
    Kelto_MoveAnimTemplate* FindTemplate(u32 uID) override { return uID == 7 ? &m_xTemplate : nullptr; }
    void GetMetaTags(Kelto_ClientEntity_PhysicalObject&, Kelto_MoveAnimTemplate_MetaTags&) override {}
    bool HasSequenceHandler(Kelto_ClientEntity_PhysicalObject&) override { return true; }
    bool IsSequenceHandlerFree(Kelto_ClientEntity_PhysicalObject&) override { return true; }
    u32 GetSequenceGroup(Kelto_ClientEntity_PhysicalObject&, Kelto_MoveAnimation&) override { return 0; }
    void OnTemplateMoveEnded(Kelto_ClientEntity_PhysicalObject&, f32) override {}
    void StartFaceAnimation(u32, u32) override {}
    Template m_xTemplate;
};

class Skin : public Kelto_PhysicalObject_Skin
{
public:
    bool HasAnimation() const override { return true; }
    u32 GetAnimID() const override { return 0; }
    f32 GetAnimEndTime() const override { return 0.0f; }
    void SetAnimEndTime(f32) override {}
    void SetSkin(u32, u32) override {}
    void SetAnimation(u32, s32, f32) override {}
    void Play(u32, s32, f32, f32, f32) override {}
    void PlaySimple(u32, s32, f32) override {}
    void SetOwnerGuid(u32) override {}
    void SetTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    u32 GetFlags() const override { return 0; }
    void SetFlags(u32) override {}
    void SetTextureAnimSequence(u32) override {}
    void SetTextureAnimSpeed(f32) override {}
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return nullptr;
    }
    bool AttachBoneRelative(Kelto_PhysicalObject_Skin&, const Kelto_Vector_3&, const Kelto_Quat&, u32) override
    {
        return false;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override { return false; }
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rxOrientation = Kelto_Maths::IdentityMatrix3x3;
    }
    Kelto_MoveAnimation* GetMoveAnimation() override { return &m_xAnimation; }
    Animation m_xAnimation;
};

class System : public Kelto_Movement_System
{
public:
    explicit System(Kelto_ClientEntity_PhysicalObject* pxOwner) : Kelto_Movement_System(pxOwner) {}
    bool AcceptMoveNotificationFrom(u32) override { return m_bAccept; }
    bool m_bAccept = false;
};

class Owner : public Kelto_ClientEntity_PhysicalObject
{
public:
    Owner()
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGUID),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xSkin);
        m_pxSystem = new System(this);
        SetMovementSystem(m_pxSystem);
        new Kelto_Move_AnimTemplateAnim<Kelto_Move>(m_pxSystem);
        Kelto_Move* pxPlain = new Kelto_Move(m_pxSystem, uPLAIN_MOVE);
        pxPlain->SetLooping(true);
    }
    Skin m_xSkin;
    System* m_pxSystem;
};

// A soldier's client half with the moves its factory makes.
class GameActor
{
public:
    GameActor(u32 uGuid, bool bDead)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        m_pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxActor->SetHealth(bDead ? 0.0f : 100.0f, 0.0f);
        m_pxActor->SetSkin(&m_xSkin);
        if (!m_pxActor->GetMovementSystem())
            m_pxActor->CreateMovementSystem();
    }
    ~GameActor()
    {
        m_pxActor->SetSkin(nullptr);
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
    }
    GameActor(const GameActor&) = delete;
    GameActor& operator=(const GameActor&) = delete;
    Skin m_xSkin;
    Talmor_ClientEntity_Actor* m_pxActor;
};

GameScene g_xGameScene;

void PutU32(std::vector<u8>& rauc, size_t uAt, u32 u)
{
    for (int i = 0; i < 4; ++i)
        rauc[uAt + i] = static_cast<u8>(u >> (8 * i));
}

void PutF32(std::vector<u8>& rauc, size_t uAt, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    PutU32(rauc, uAt, u);
}

// The data the paired and interaction moves read: each key of the dead actors' animation set names
// an animation of its own hash.
void AddMoveBlueprints()
{
    using kelto_attachment_test::AddBlueprint;
    using kelto_attachment_test::Param;
    std::vector<Param> axKeys;
    for (const u32 uKey : {0x5DBB8516u, 0x81CA4C69u, 0x1E9B9257u, 0x7A15D0EAu, 0x1661BDB9u, 0x8E398EB5u, 0xDC07AA3Au,
                           0x965F8A31u, 0x2A6DE81Bu, 0x35D2D7C2u, 0xCFD2237Bu, 0x22330324u, 0xEF57FA9Cu})
        axKeys.push_back(Param::HashKey(uKey, uKey));
    AddBlueprint(Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE, Talmor_Move::uDEAD_ANIMATION_SET_BLUEPRINT, axKeys);
    AddBlueprint(Talmor_Move::uMOVE_BLUEPRINT_TYPE, 0x9356C105, {Param::FloatKey(Talmor_Move::uKEY_BACK_DISTANCE, 1.0f)});
    AddBlueprint(Talmor_Move::uMOVE_BLUEPRINT_TYPE, 0x9B4A7182, {});
    AddBlueprint(Talmor_Move::uMOVE_BLUEPRINT_TYPE, uGRAB_POINT,
                 {Param::HashKey(Talmor_GrabPoint::uKEY_GRAB_ANIMATION, 0x51A79D43),
                  Param::HashKey(Talmor_GrabPoint::uKEY_GRABBED_ANIMATION, 0x51A79D44),
                  Param::HashKey(Talmor_GrabPoint::uKEY_PICKUP_ANIMATION, 0x51A79D45),
                  Param::HashKey(Talmor_GrabPoint::uKEY_PICKEDUP_ANIMATION, 0x51A79D46),
                  Param::FloatKey(Talmor_GrabPoint::uKEY_OFFSET_Z, -0.5f), Param::FloatKey(Talmor_GrabPoint::uKEY_TURN, 90.0f)});
}

void WriteSeeds()
{
    // A template start interpolating from 2.5 s in, then an abort, then a plain start.
    std::vector<u8> auc = {0x10 | 0x0, 56};
    std::vector<u8> aucPayload(56, 0);
    PutU32(aucPayload, 12, 7);
    PutF32(aucPayload, 20, 2.5f);
    PutF32(aucPayload, 24, 3.0f);
    PutF32(aucPayload, 48, 1.0f);
    aucPayload[53] = 1;
    auc.insert(auc.end(), aucPayload.begin(), aucPayload.end());
    auc.insert(auc.end(), {0x1, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    auc.insert(auc.end(), {0x2, 8, 0, 0, 0, 0, 1, 0, 0, 0});
    kelto_fuzz::WriteSeed("template_abort_plain", auc);

    // The actor: the cover enter (set index by the length byte is not used: the data's own hash)
    // with a 108-byte record 3 m ahead over 1 s, then an abort.
    std::vector<u8> aucActor = {0x8 | 0x20 | 0x4, 108};
    std::vector<u8> aucRecord(108, 0);
    PutU32(aucRecord, 0, Kelto_GetHashID("Talmor_Move_AICover_Enter"));
    PutF32(aucRecord, 16, 3.0f);
    PutF32(aucRecord, 24, 1.0f);
    PutF32(aucRecord, 40, 1.0f);
    PutF32(aucRecord, 56, 1.0f);
    PutF32(aucRecord, 104, 1.0f);
    aucActor.insert(aucActor.end(), aucRecord.begin(), aucRecord.end());
    aucActor.insert(aucActor.end(), {0x8 | 0x1 | 0x4, 8});
    aucActor.insert(aucActor.end(), aucRecord.begin(), aucRecord.begin() + 8);
    kelto_fuzz::WriteSeed("actor_cover_enter_abort", aucActor);

    // The actor's own-length records (size by the length byte): a 64-byte turn of a quarter,
    // then one with a NaN angle; a 72-byte grenade dodge from behind; a 36-byte transition.
    const f32 fNaN = __builtin_nanf("");
    std::vector<u8> aucTurns;
    for (const f32 fAngle : {1.5707964f, fNaN})
    {
        std::vector<u8> aucTurn(64, 0);
        PutU32(aucTurn, 0, Kelto_GetHashID("Talmor_Move_AITurn"));
        PutF32(aucTurn, 60, fAngle);
        aucTurns.insert(aucTurns.end(), {0x8 | 0x30 | 0x4, 64});
        aucTurns.insert(aucTurns.end(), aucTurn.begin(), aucTurn.end());
    }
    kelto_fuzz::WriteSeed("actor_turn_and_nan_turn", aucTurns);
    std::vector<u8> aucGrenade = {0x8 | 0x30 | 0x4, 72};
    std::vector<u8> aucDodge(72, 0);
    PutU32(aucDodge, 0, 0x0676FEA5);
    PutF32(aucDodge, 68, -1.0f);
    aucGrenade.insert(aucGrenade.end(), aucDodge.begin(), aucDodge.end());
    kelto_fuzz::WriteSeed("actor_grenade_reaction", aucGrenade);
    std::vector<u8> aucTransition = {0x8 | 0x30 | 0x4, 36};
    std::vector<u8> aucRecordT(36, 0);
    PutU32(aucRecordT, 0, 0xF8485345);
    PutU32(aucRecordT, 8, uANIM);
    PutF32(aucRecordT, 12, 0.5f);
    PutU32(aucRecordT, 16, 2);
    aucTransition.insert(aucTransition.end(), aucRecordT.begin(), aucRecordT.end());
    kelto_fuzz::WriteSeed("actor_movement_state_transition", aucTransition);

    // The actor's 60-byte common records: a cover entry 1 m ahead facing back, a corner turn to a
    // point 0.3 m ahead along a wall that goes on along -z, a stop 0.2 m along, an emerge over the
    // top, then a fall (no record) and a vault.
    std::vector<u8> aucCover;
    struct CommonRecord
    {
        const char* szMove;
        f32 afPosition[3];
        f32 afDirection[3];
        f32 fAuxiliaryZ;
    };
    const CommonRecord axCommon[] = {
        {"Talmor_Move_EnterCover", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 0.0f},
        {"Talmor_Move_Cover_CornerTurn", {0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, -1.0f}, 0.0f},
        {"Talmor_Move_Cover_StopAtEnd", {0.2f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.0f},
        {"Talmor_Move_CoverEmerge", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.0f},
        {"Talmor_Move_Vault", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},
    };
    for (const CommonRecord& x : axCommon)
    {
        std::vector<u8> aucCommon(60, 0);
        PutU32(aucCommon, 0, Kelto_GetHashID(x.szMove));
        for (int i = 0; i < 3; ++i)
        {
            PutF32(aucCommon, 8 + 4 * i, x.afPosition[i]);
            PutF32(aucCommon, 20 + 4 * i, x.afDirection[i]);
        }
        PutF32(aucCommon, 40, x.fAuxiliaryZ);
        aucCover.insert(aucCover.end(), {0x8 | 0x10 | 0x4, 60});
        aucCover.insert(aucCover.end(), aucCommon.begin(), aucCommon.end());
    }
    std::vector<u8> aucFall(8, 0);
    PutU32(aucFall, 0, 0x5765030D);
    aucCover.insert(aucCover.end(), {0x8 | 0x4, 8});
    aucCover.insert(aucCover.end(), aucFall.begin(), aucFall.end());
    kelto_fuzz::WriteSeed("actor_cover_fall_vault", aucCover);
    // A grab of the partner (target named by the length byte's top bits), then, to the partner,
    // a drop naming the actor; a stealth kill of the partner; and a grab aimed at the actor itself.
    auto Paired = [](const char* szMove, u32 uKey, u32 uBlueprint, u8 ucTarget, bool bToPartner) {
        std::vector<u8> aucOne = {static_cast<u8>(0x8 | 0x10 | 0x4 | (bToPartner ? 0x40 : 0)),
                                  static_cast<u8>(ucTarget << 6)};
        std::vector<u8> aucStart(60, 0);
        PutU32(aucStart, 0, Talmor_GetMoveID(szMove));
        PutF32(aucStart, 28, 1.0f);
        PutU32(aucStart, 44, uKey);
        PutU32(aucStart, 48, uBlueprint);
        aucOne.insert(aucOne.end(), aucStart.begin(), aucStart.end());
        return aucOne;
    };
    std::vector<u8> aucCarry = Paired("Talmor_Move_GrabBody", 0, uGRAB_POINT, 1, false);
    for (int i = 0; i < 12; ++i)
        aucCarry.insert(aucCarry.end(), {0x8 | 0x30 | 0x4, 0});
    const std::vector<u8> aucDrop = Paired("Talmor_Move_DropBody", 0x8E398EB5, 0, 1, true);
    aucCarry.insert(aucCarry.end(), aucDrop.begin(), aucDrop.end());
    kelto_fuzz::WriteSeed("paired_grab_then_drop", aucCarry);
    kelto_fuzz::WriteSeed("paired_stealth_kill", Paired("Talmor_Move_StealthKill", 0x5DBB8516, 0x9356C105, 1, false));
    kelto_fuzz::WriteSeed("paired_grab_self", Paired("Talmor_Move_GrabBody", 0, uGRAB_POINT, 2, false));
    // The crew and turret records, each a byte short and whole (size by the length byte): the 20-byte
    // passenger idle naming a vehicle, the 68-byte death with its idle, the 64-byte special death and the
    // 60-byte mount of a turret.
    std::vector<u8> aucCrew;
    const struct
    {
        const char* szMove;
        u32 uSize;
    } axCrew[] = {{"Talmor_Move_VehiclePassengerIdle", 20},
                  {"Talmor_Move_VehicleDeath", 68},
                  {"Talmor_Move_VehicleDeathSpecial", 64},
                  {"Talmor_Move_Mount", 60}};
    for (const auto& x : axCrew)
        for (const u32 uSize : {x.uSize - 1, x.uSize})
        {
            std::vector<u8> aucRecordC(uSize, 0);
            PutU32(aucRecordC, 0, Talmor_GetMoveID(x.szMove));
            PutU32(aucRecordC, 8, uANIM);
            PutU32(aucRecordC, 12, uGUID);
            if (uSize >= 64)
                PutU32(aucRecordC, 60, uANIM);
            if (uSize >= 68)
                PutU32(aucRecordC, 64, uANIM);
            aucCrew.insert(aucCrew.end(), {0x8 | 0x30 | 0x6, static_cast<u8>(uSize)});
            aucCrew.insert(aucCrew.end(), aucRecordC.begin(), aucRecordC.end());
        }
    kelto_fuzz::WriteSeed("actor_crew_and_turret_records", aucCrew);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_MoveData_Animation::SetGameScene(&g_xGameScene);
    Kelto_Movement_System::SetDeferUpdates(false);
    AddMoveBlueprints();
    std::atexit([] { Kelto_Blueprint_System::Shutdown(); });
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 2 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    Owner* pxOwner = new Owner();
    const bool bDead = (uSize & 1) == 0;
    GameActor* pxGame = new GameActor(uACTOR_GUID, bDead);
    GameActor* pxPartner = new GameActor(uPARTNER_GUID, bDead);
    size_t u = 0;
    for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
    {
        const u8 ucChoice = pucData[u];
        const u32 uLengthByte = pucData[u + 1];
        u += 2;
        const bool bActor = (ucChoice & 0x8) != 0;
        const u32 uObjectSizes[] = {Kelto_Message_MoveStart::uSIZE, Kelto_Message_MoveStart_AnimTemplate::uSIZE,
                                    uLengthByte, uLengthByte};
        const u32 uActorSizes[] = {Kelto_Message_MoveStart::uSIZE, 60, 108, uLengthByte};
        const u32 uLength = (bActor ? uActorSizes : uObjectSizes)[(ucChoice >> 4) & 3];
        std::vector<u8> aucPayload(uLength, 0);
        const size_t uTaken = uLength < uSize - u ? uLength : uSize - u;
        if (uTaken)
            std::memcpy(aucPayload.data(), pucData + u, uTaken);
        u += uTaken;
        const u32 uHashChoice = (ucChoice >> 1) & 3;
        if (uLength >= 4 && uHashChoice < 2)
        {
            if (bActor)
                PutU32(aucPayload, 0,
                       Talmor_ClientEntity_Actor::GetMoveSetClassHash(
                           uLengthByte % Talmor_ClientEntity_Actor::GetNumMoveSetClasses()));
            else
                PutU32(aucPayload, 0,
                       uHashChoice == 0 ? Kelto_Move_AnimTemplateAnim<Kelto_Move>::GetClassHash() : uPLAIN_MOVE);
        }
        pxOwner->m_pxSystem->m_bAccept = (ucChoice & 0x40) != 0;
        const bool bToPartner = bActor && (ucChoice & 0x40) != 0;
        // A record long enough to name a partner names the other actor, the receiver itself or nobody.
        if (bActor && uLength >= 56)
        {
            const u32 uOther = bToPartner ? uACTOR_GUID : uPARTNER_GUID;
            const u32 uSelf = bToPartner ? uPARTNER_GUID : uACTOR_GUID;
            const u32 auTargets[] = {uOther, uOther, uSelf, KELTO_GUID_UNREGISTERED};
            if ((uLengthByte >> 6) != 0 || uTaken < 56)
                PutU32(aucPayload, 52, auTargets[uLengthByte >> 6]);
        }
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage((ucChoice & 1) ? KELTO_MSG_MOVE_ABORT : KELTO_MSG_MOVE_START, uLength, 0);
        if (!pxMessage)
            break;
        if (uLength)
            std::memcpy(pxMessage->GetData(), aucPayload.data(), uLength);
        const u32 uTarget = bActor ? (bToPartner ? uPARTNER_GUID : uACTOR_GUID) : uGUID;
        pxMessage->SetFromGuid((ucChoice & 0x80) ? uTarget : uTarget + 1);
        pxMessage->SetToGuid(uTarget);
        if (bActor)
            (bToPartner ? pxPartner : pxGame)->m_pxActor->HandleMessage(pxMessage);
        else
            pxOwner->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        g_xClock.m_iNow += 125000000;
        Platform_Update();
        pxOwner->Update();
        for (GameActor* pxActor : {pxGame, pxPartner})
            if (Kelto_Movement_System* pxSystem = pxActor->m_pxActor->GetMovementSystem())
                pxSystem->Update();
    }
    delete pxPartner;
    delete pxGame;
    pxOwner->PreDestructionShutdown();
    delete pxOwner;
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Network::FlushMessageBuffers();
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
