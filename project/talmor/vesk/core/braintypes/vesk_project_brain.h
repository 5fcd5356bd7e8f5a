#ifndef VESK_PROJECT_BRAIN_H
#define VESK_PROJECT_BRAIN_H

// The brain of every AI soldier. Over the framework brain it keeps what a
// soldier needs: its tuning read from blueprints, its squad membership, its
// alert state, the facing and movement direction that the tree's requests
// arbitrate by priority (turning an animation-driven body no faster than it
// can turn), and the state of rescues and turrets. Its knowledge system and
// obstacle set are refreshed on their own schedules.

#include <vector>

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/ai/talmor_navigation_types.h"
#include "project/talmor/vesk/core/talmor_obstacleset.h"
#include "project/talmor/vesk/core/talmor_tacticalnavigation.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"
#include "project/vesk/core/vesk_brain.h"

class Kelto_Blackboard;
class Kelto_Blueprint;
class Kelto_Bounding_Box;
class Kelto_Chunk_Stream;
class Kelto_Message;
class Kelto_ReportLimiter;
class Talmor_ClientEntity_Actor;
class Talmor_ServerEntity_Actor;
class Talmor_ServerNode_AnchorPoint;
class Talmor_ServerEntity_Squad;
class Talmor_SquadTarget;
class Talmor_Actor_BrainView;
class Vesk_Project_BrainActorView;

class Kelto_PropertySink;

// What the brain asks of its knowledge system. The game's knowledge system
// implements it; a brain without one skips every knowledge step. The queries
// answer as a knowledge system that knows nothing until it overrides them.
class Vesk_Project_BrainKnowledge
{
public:
    virtual ~Vesk_Project_BrainKnowledge() {}
    virtual void Initialise() = 0;
    virtual void Shutdown() = 0;
    virtual void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) = 0;
    virtual void PerFrameUpdate(f32 fSeconds) = 0;
    virtual void ScheduledUpdate(f32 fSeconds) = 0;
    virtual bool HandleMessage(const Kelto_Message* pxMessage) = 0;
    // Run when the brain is deactivated or suspended.
    virtual void Deactivate() = 0;
    // The knowledge block of the brain's save; false when it cannot be read in step.
    virtual void WriteToChunkStream(Kelto_Chunk_Stream&) {}
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream&) { return true; }

    // Whether the soldier sees: its client record carries its alertness only then.
    virtual bool HasVisionSense() const { return false; }
    // The entry rated as the current threat.
    virtual Vesk_Knowledge* GetCurrentThreat() { return nullptr; }
    // The best heard entry as the last threat choice saw it.
    virtual Vesk_Knowledge* GetHeardKnowledge() { return nullptr; }
    // Merged over the senses.
    virtual Vesk_Knowledge* FindKnowledge(u32) { return nullptr; }
    virtual Vesk_Knowledge* FindKnowledgeByID(u32) { return nullptr; }
    virtual Vesk_Knowledge* FindVisionKnowledge(u32) { return nullptr; }
    // The hearing system's answers: none, or 0, without a hearing system.
    virtual const Vesk_Knowledge* FindRicochet() { return nullptr; }
    virtual const Vesk_Knowledge* GetLastInterestingSound() { return nullptr; }
    virtual u32 CountSoundsHeard(u32, f32) { return 0; }
    // The newest heard sound of a type whose entry is not Don't Care: where its entity was and the
    // GUID of what made it (a grenade's projectile); false when none is heard.
    virtual bool GetMostRecentSoundOfType(u32, Kelto_Vector_3&, u32&) { return false; }
    // Merges an entry a squad mate shared.
    virtual void ShareKnowledge(const Vesk_Knowledge&) {}
    // Entries the squad hands on: a vision entry refreshed or added, a hearing entry added.
    virtual void AddSharedVisionKnowledge(u32, const Kelto_Vector_3&, const Kelto_Vector_3&) {}
    virtual void AddSharedHearingKnowledge(u32, const Kelto_Vector_3&, u32, u32) {}
    // A touch or hit of the owner (direction normalised or zero).
    virtual void NewTouchData(u32, u32, f32, const Kelto_Vector_3&, const Kelto_Vector_3&, u32, f32) {}
    // A squad target that updates what this brain knows of the entity.
    virtual void HandleSquadReport(const Talmor_SquadTarget*) {}
    // An entry about the entity as the alert state a message forced expects: heard footsteps when
    // suspicious, heard gunfire when alert, a sighting when aggressive.
    virtual void SeedThreatKnowledge(u32, s32) {}
    // The knowledge settings.
    virtual f32 GetRecentShotWindow() { return 0.0f; }
    virtual s32 GetMaxInitialAlertShots() { return 0; }
    // The senses' debug drawing.
    virtual void DebugRender() {}
    virtual f32 GetInitialAlertExitDistance() { return 20.0f; }
    virtual f32 GetInitialAlertExitProbability(u32) { return 1.0f; }
};

class Vesk_Project_Brain : public Vesk_Brain
{
public:
    enum AlertState : s32
    {
        ALERT_PASSIVE = 0,
        ALERT_SUSPICIOUS = 1,
        ALERT_ALERT = 2,
        ALERT_AGGRESSIVE = 3,
    };
    static constexpr u32 uBLACKBOARD_TEMPLATE = 0x1AE5194C;
    static constexpr u32 uTREE_REPLACED = 0x835B3095;
    static constexpr u32 uTREE_REPLACEMENT = 0x4F4A5C84;
    static constexpr u32 uTALMOR_SQUAD_ROLE = 0x443025F7;
    static constexpr u32 uROLE_NONE = 3;
    static constexpr s32 iDIALOGUE_BACK_TO_PASSIVE = 34;
    static constexpr f32 fKNOWLEDGE_PERIOD = 0.3f;
    static constexpr f32 fOBSTACLE_PERIOD = 0.5f;
    static constexpr f32 fDEFAULT_TURN_RATE = 40.0f * 3.14159265f;
    static constexpr f32 fNO_DISTANCE = 1e30f;
    // Scale of the brain's own debug lines.
    static constexpr f32 fDEBUG_TEXT_SCALE = 0.5f;
    // Traversal decorators and what derives from them.
    static constexpr u32 uMODIFY_TRAVERSAL_TYPE = 3002;
    static constexpr u32 uMOVEMENT_BEHAVIOUR_TYPE = 5;
    // "Knowledge State", keyed by the entry's unique ID.
    static constexpr u32 uPROPERTY_KNOWLEDGE_STATE = 0x44B2F565;

    // Tuning blueprint members, by hash.
    static constexpr u32 uBP_BURST_MIN_PAUSE = 0x34FDAA02;
    static constexpr u32 uBP_BURST_MAX_PAUSE = 0x9EDC4630;
    static constexpr u32 uBP_TURRET_BURST_MIN_PAUSE = 0xF5B5D312;
    static constexpr u32 uBP_TURRET_BURST_MAX_PAUSE = 0x5F946F40;
    static constexpr u32 uBP_BURST_PAUSE_CURVE = 0xF476934A;
    static constexpr u32 uBP_TURRET_BURST_PAUSE_CURVE = 0x0301183A;
    static constexpr u32 uBP_SNIPER_SKILL_LEVEL = 0xEED4BDEC;
    static constexpr u32 uBP_INITIAL_MISS_DISTANCE = 0xBAF73013;
    static constexpr u32 uBP_BLIND_OBJECT_NEAR_MISS = 0xD73226E6;
    static constexpr u32 uBP_BLIND_NEAR_MISS_COOLDOWN = 0xB664F427;
    static constexpr u32 uBP_NEAR_MISS_RADIUS = 0x5B73F3E3;
    static constexpr u32 uBP_OBJECT_NEAR_MISS = 0x90280EED;
    static constexpr u32 uBP_NEAR_MISS_COOLDOWN = 0x1C2C0D00;
    static constexpr u32 uBP_SURFACE_NEAR_MISS = 0x75139A00;
    static constexpr u32 uBP_HIT_PROBABILITY = 0xE1C21328;
    static constexpr u32 uBP_HIT_CURVE_RANGE = 0xB7943AF7;
    static constexpr u32 uBP_HIT_CHANCE_CURVE = 0x6E490E33;
    static constexpr u32 uBP_SNIPER_SHOTS_MIN = 0xBF014A11;
    static constexpr u32 uBP_SNIPER_SHOTS_MAX = 0xC4E4CFA3;
    static constexpr u32 uBP_TIME_BETWEEN_SHOTS = 0xBAF220F1;
    static constexpr u32 uBP_ENGAGEMENT_HOLD = 0x897804E0;
    static constexpr u32 uBP_ELEVATION_THRESHOLD = 0xFAE157CE;
    static constexpr u32 uBP_GLINT_INTERVAL = 0xBFA5EBBB;
    static constexpr u32 uBP_GLINT_CONE = 0x7A712C05;
    static constexpr u32 uBP_SNIPER_HIT_CHANCE_SCALE = 0x36845FD2;
    static constexpr u32 uBP_HORIZONTAL_CONE = 0x3B06A3EC;
    static constexpr u32 uBP_VERTICAL_CONE = 0x9E0C64DA;
    static constexpr u32 uBP_PATHFIND_FLAG = 0x41C7978E;
    static constexpr u32 uBLUEPRINT_TYPE_AI = 0x00000C28;

    struct BurstFireTuning
    {
        f32 m_fMinPause = 1.0f;
        f32 m_fMaxPause = 2.0f;
        f32 m_fTurretMinPause = 1.0f;
        f32 m_fTurretMaxPause = 2.0f;
        f32 m_fMaxDistance = 100.0f;
        u32 m_uPauseCurve = 0;
        f32 m_fTurretMaxDistance = 100.0f;
        u32 m_uTurretPauseCurve = 0;
    };

    struct SniperTuning
    {
        u32 m_uInitialMisses = 3;
        f32 m_fInitialMissDistance = 30.0f;
        f32 m_fBlindObjectNearMissChance = 50.0f;
        f32 m_fBlindNearMissCooldown = 10.0f;
        f32 m_fNearMissRadius = 2.0f;
        f32 m_fObjectNearMissChance = 25.0f;
        f32 m_fNearMissCooldown = 20.0f;
        f32 m_fSurfaceNearMissChance = 50.0f;
        f32 m_fHitChanceFactor = 50.0f;
        f32 m_fHitCurveRange = 250.0f;
        u32 m_uHitChanceCurve = 0;
        u32 m_uShotCountMin = 3;
        u32 m_uShotCountMax = 5;
        f32 m_fTimeBetweenShots = 3.0f;
        f32 m_fEngagementHold = 6.0f;
        f32 m_fElevationCosine = 0.9396f;
        f32 m_fGlintInterval = 15.0f;
        f32 m_fGlintTimer = 0.0f;
        f32 m_fGlintConeCosine = 0.906f;
        // Drawn at each activation between the two counts.
        u32 m_uShotCount = 0;
        // Counted down every frame the brain runs.
        f32 m_fNearMissCooldownLeft = 0.0f;
        f32 m_fShotTimerLeft = 0.0f;
    };

    // The friendly-fire test every fire behaviour reads.
    struct FriendlyFireTuning
    {
        f32 m_fRange = 16.0f;
        f32 m_fHorizontalCone = 10.0f * 3.14159265f / 180.0f;
        f32 m_fHorizontalHalfSine = 0.0871557f;
        f32 m_fVerticalCone = 10.0f * 3.14159265f / 180.0f;
        f32 m_fVerticalHalfSine = 0.0871557f;
    };

    // A waypoint a tactical search examined, with its score, for the debug text.
    struct SearchedWaypoint
    {
        u32 m_uWaypointID;
        u32 m_uScore;
    };

    struct Assignment
    {
        s32 m_iRole = uROLE_NONE;
        u32 m_uTargetGuid = KELTO_GUID_UNREGISTERED;
        Kelto_Vector_3 m_xTargetPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    };

    explicit Vesk_Project_Brain(Vesk_BrainOwner* pxOwner);
    ~Vesk_Project_Brain() override;

    // The actor brain of an owner GUID; null when it has none.
    static Vesk_Project_Brain* FindByOwnerGUID(u32 uGuid);

    // Life.
    void Initialise() override;
    void Refresh() override;
    void Shutdown() override;
    void DoPerFrameUpdate(f32 fSeconds) override;
    void ApplyBlueprintStage1(Kelto_Blueprint* pxBlueprint) override;
    void ApplyBlueprintStage2(Kelto_Blueprint* pxBlueprint) override;
    void SetupNavigationFromBlueprint(Kelto_Blueprint* pxBlueprint);
    Vesk_Behaviour* PushBehaviourTree(u32 uTreeKey, bool bStart) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnPause() override;
    void RegisterUpdateCallback() override;
    void UnregisterUpdateCallback() override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    Kelto_Blackboard* FindBlackboard(u32 uHashID) const override;
    Kelto_Any_Type* FindVariable(const Kelto_Any_BlackboardVar& xKey) override;
    bool GetVariable(const Kelto_Any_BlackboardVar& xKey, Kelto_Any_Type& rxValue) override;
    bool SetVariable(const Kelto_Any_BlackboardVar& xKey, const Kelto_Any_Type& xValue) override;
    bool GetVariableText(const Kelto_Any_BlackboardVar& xKey, Kelto_String& rsText) override;

    // The brain's variables, by ID; the key value qualifies two of them. Trees read them all the
    // time and in no order, so the read is made in line where the brain's type is known: one load
    // of the variable's slot gives both the ID to check and the reader to call. The flags that
    // copy a bool member, the most common kind, are copied here without the jump into a reader,
    // which costs more than the copy. An ID that is not its slot's goes to the base brain.
    bool GetProperty(u32 uID, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xKey) final
    {
        const VariableSlot& rxSlot =
            s_xVariableSlots.m_axSlots[VariableSlotTable::SlotOf(uID)];
        if (rxSlot.m_uID == uID) [[likely]]
        {
            if (rxSlot.m_uWhich & uBOOL_MEMBER)
            {
                rxValue = *(reinterpret_cast<const bool*>(this) + (rxSlot.m_uWhich & ~uBOOL_MEMBER));
                return true;
            }
            return rxSlot.m_pfnRead(*this, rxValue, xKey, rxSlot.m_uWhich);
        }
        return Vesk_Brain::GetProperty(uID, rxValue, xKey);
    }
    // A reader shared by several variables is told by the slot which of them it answers (for a copied
    // member, the member's place in the brain; for a bool member with uBOOL_MEMBER added, which
    // GetProperty copies itself).
    typedef bool (*VariableRead)(Vesk_Project_Brain& rxBrain, Kelto_Any_Type& rxValue, const Kelto_Any_Type& xKey,
                                 u32 uWhich);
    static constexpr u32 uBOOL_MEMBER = 0x80000000u;
    struct VariableSlot
    {
        u32 m_uID;
        u32 m_uWhich = 0;
        VariableRead m_pfnRead = nullptr;
    };
    // The table's entry of one of the brain's own variables, null for an ID the base brain answers:
    // lets a benchmark reach the same readers through another index.
    static const VariableSlot* FindVariableSlot(u32 uID)
    {
        const VariableSlot& rxSlot = s_xVariableSlots.m_axSlots[VariableSlotTable::SlotOf(uID)];
        return rxSlot.m_uID == uID ? &rxSlot : nullptr;
    }
    bool SetProperty(u32 uID, const Kelto_Any_Type& xValue, const Kelto_Any_Type& xKey) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    // A GUID of a player stands for the player's actor.
    bool HasKnowledgeOf(u32 uGuid, f32 fTime) override;

    // The behaviour factory: the game node catalogue's actor classes, every other type the base's.
    u32 GetBehaviourSize(u32 uType) override;
    Kelto_String& GetBehaviourName(Kelto_String& rsName, u32 uType) override;
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override;
    // The brain's save block (version 11) after the base's.
    static constexpr u32 uSAVE_VERSION = 11;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    // Knowledge services: null, 999 or false without a knowledge system.
    Vesk_Knowledge* FindKnowledge(u32 uEntityGuid) const;
    Vesk_Knowledge* GetCurrentThreatKnowledge() const;
    u32 GetCurrentThreatGUID() const;
    // Whether the squad lets targets expire (its keep-targets flag of the settings in use is
    // clear); false without a squad.
    bool QuerySquadFlag() const;
    void ShareKnowledge(const Vesk_Knowledge& xEntry);
    // What the squad hands on, as the owner's own knowledge.
    void AddVisionKnowledge(u32 uEntityGuid, const Kelto_Vector_3& xPerceived, const Kelto_Vector_3& xActual);
    void AddHearingKnowledge(u32 uEntityGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, u32 uExtra);
    // The owner touched or hit by an entity (a turret stands for its occupier).
    void ReportTouch(u32 uAttackerGuid, f32 fStrength, u32 uKind);
    // The knowledge records' program-wide counter, from 1.
    static u32 NewKnowledgeID();
    // The "Weapon Type" answer for an inventory item type (-1: no item).
    static s32 WeaponTypeOfItem(s32 iItemType);
    Kelto_Vector_3 GetTurretIdleAimPosition();
    void RenderDebug() override;
    // The planned route's links, those already walked greyed.
    void RenderTacticalRouteDebug();
    void UpdateKnowledge(f32 fSeconds);
    void RefreshObstacles(f32 fSeconds);
    // A driving vehicle tells the soldier it is about to sweep over it.
    void PushObstacle(const Talmor_ObstacleRecord& xRecord) { m_xObstacleSet.PushObstacle(xRecord); }
    Talmor_ObstacleSet_Actor& GetObstacleSet() { return m_xObstacleSet; }
    const Talmor_ObstacleSet_Actor& GetObstacleSet() const { return m_xObstacleSet; }
    // Null until the game's knowledge system exists; tests double it.
    virtual Vesk_Project_BrainKnowledge* CreateKnowledgeSystem();
    virtual bool UpdatePositionOnPath(f32 fDistance);
    // The brain's waypoint test, told the owner actor and its anchor point on every call.
    const Kelto_Navigation::TestParams& GetPathSearchParameters() override;

    // Fire decisions. The world a miss is placed in: the objects and surfaces near a point and
    // whether a line of fire reaches them (the server's answers, or a test's).
    struct NearMissObject
    {
        u32 m_uGuid;
        Kelto_Vector_3 m_xPoint;
        // A physics object flagged for near misses that can neither move nor take damage.
        bool m_bStaticUndamageable;
    };
    class NearMissWorld
    {
    public:
        virtual ~NearMissWorld() {}
        // The near-miss objects whose bodies meet the box, in the broadphase's order.
        virtual void FindObjects(const Kelto_Bounding_Box& xBox, u32 uIgnoreGuid, std::vector<NearMissObject>& rxOut);
        // Per polygon of the static world meeting the box that takes near misses (flag 0x1000):
        // its normal and the point of it nearest to the target.
        virtual void FindSurfacePoints(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xTarget,
                                       std::vector<Kelto_Vector_3>& rxPoints,
                                       std::vector<Kelto_Vector_3>& rxNormals);
        // The first thing a line from the start meets within the length, ignoring the owner:
        // false when nothing; the entity 999 for the static world.
        virtual bool CastLine(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength, u32 uIgnoreGuid,
                              u32& ruHitGuid, f32& rfHitDistance);
    };
    // Null restores the server's world.
    static void SetNearMissWorld(NearMissWorld* pxWorld);
    static constexpr u32 uMAX_NEAR_MISS_OBJECTS = 6;
    static constexpr u32 uMAX_NEAR_MISS_POINTS = 10;
    // The direction a shot from the muzzle goes; the owner's aim (its record's) takes it, for the
    // shot and a moment after (fSHOT_AIM_HOLD), rather than its facing.
    void GetShotDirection(const Kelto_Vector_3& xMuzzle, Kelto_Vector_3& rxDirection);
    static constexpr f32 fSHOT_AIM_HOLD = 0.5f;
    f32 GetShotAimHoldLeft() const { return m_fShotAimHoldLeft; }
    void GetBurstPause(f32& rfMinimum, f32& rfMaximum, f32 fDistance) const;
    void GetTurretBurstPause(f32& rfMinimum, f32& rfMaximum, f32 fDistance) const;
    void UseInitialMiss();
    void DrawSniperShotCount();
    void UseSniperShot();
    // A sniper's shot is due: the time between shots has passed and it has a threat to shoot at.
    bool IsSniperShotAllowed() const;
    // Counts the shot towards the sniper's next relocation and waits the time between shots; the
    // sniping action's fire behaviour pulls the trigger.
    void TakeSniperShot();
    bool HasForcedTarget() const { return m_xForcedTarget.m_uGuid != KELTO_GUID_UNREGISTERED; }
    bool IsForcedTargetAnActor() const;
    bool CanShowScopeGlint() const;
    void ShowScopeGlint();
    // Tests set the tuning a blueprint would.
    SniperTuning& EditSniperTuning() { return m_xSniper; }
    BurstFireTuning& EditBurstFireTuning() { return m_xBurstFire; }

    // Physics types applied through the brain's stack.
    void PushPhysicsType(s32 iType) override;
    bool PopPhysicsType() override;

    // Squads.
    void AddToSquad();
    void RemoveFromSquad();
    // The owner's squad, else the default squad of its allegiance; null without either.
    Talmor_ServerEntity_Squad* GetSquad() const;

    // Facing, look and movement requests.
    bool CanOverridePriority(u32 uCurrent, u32 uNew) override;
    void SetLookDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override;
    void LookAt(const Kelto_Vector_3& xPosition, const Vesk_Brain_FacingRequest& xRequest) override;
    void GetVelocity(Kelto_Vector_3& rxVelocity) override;
    void SetMovementVelocity(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override;
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override;
    void FaceDirection(const Kelto_Vector_3& xDirection, const Vesk_Brain_FacingRequest& xRequest) override;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation, const Vesk_Brain_FacingRequest& xRequest) override;
    // The owner's facing.
    void GetLookDirection(Kelto_Vector_3& rxDirection) const override { rxDirection = m_xCurrentFacing; }
    f32 GetSpeedScale();
    void UpdateFacing(f32 fSeconds);
    // The facing an animation-driven body allows: the desired facing carried along with the body
    // since its last forward axis (none: not carried), then turned towards the body's forward axis
    // by at most fMaxStep radians, as a unit vector.
    static Kelto_Vector_3 TurnFacing(const Kelto_Vector_3& xDesired, const Kelto_Vector_3* pxLastForward,
                                     const Kelto_Vector_3& xForward, f32 fMaxStep);
    void SetMovementDirection(const Kelto_Vector_3& xDirection);
    void ForceMovementDirection(const Kelto_Vector_3& xDirection);
    void SetMovementDirectionFromFacing();
    void CommitMovementDirection();
    bool IsInsideTurningCircle(const Kelto_Vector_3& xPosition);
    const Vesk_BehaviourParams* FindModifyTraversalParams(Vesk_Behaviour* pxBehaviour);
    // A move-target request of a movement behaviour, handed to the owner with a zero velocity.
    void RequestMoveTarget(const Kelto_Vector_3& xPosition);

    // Alert state and threats.
    void SetAlertState(s32 iState);
    s32 GetAlertState() const { return m_iAlertState; }
    // A game-scene actor behaviour ran when the last tree started; it decides what is saved. Kept
    // apart from the framework brain's flags, whose bit 6 keeps the saved trees.
    bool IsGS2ActorRunning() const { return m_bGS2ActorRunning; }
    bool IsInitiallyAlerted() const { return m_bInitiallyAlerted; }
    void SetInitiallyAlerted(bool b) { m_bInitiallyAlerted = b; }
    void SeedThreatKnowledge(bool bPlayersOnly);
    const Kelto_Any_Object& GetForcedTarget() const { return m_xForcedTarget; }
    void SetForcedTarget(const Kelto_Any_Object& xTarget) { m_xForcedTarget = xTarget; }

    // The tactical route the route actions plan and walk.
    Talmor_TacticalRoute& GetTacticalRoute() { return m_xTacticalRoute; }
    const Talmor_TacticalRoute& GetTacticalRoute() const { return m_xTacticalRoute; }

    // Rescue.
    u32 GetRescueActorGUID() const { return m_uRescueActorGuid; }
    void SetRescueActorGUID(u32 uGuid) { m_uRescueActorGuid = uGuid; }
    // The reward state word: 0 while a player who kills this body earns the kill reward. Nothing the
    // brain does sets it yet, so it stays at 1 and a kill earns none.
    u32 GetRewardState() const { return m_uRewardState; }
    void SetRewardState(u32 uState) { m_uRewardState = uState; }
    bool IsRescueFromLeft() const { return m_bRescueFromLeft; }
    bool ShouldResuscitateOnTheSpot() const { return m_bResuscitateOnTheSpot; }
    void TestAndSetRescuePositionAsLeftOrRight();
    Kelto_Vector_3 GetRescuePosition();
    Kelto_Vector_3 GetRescueApproachPosition();
    void DecideResuscitateOnTheSpot();
    void ReleaseRescue();
    // Ends the rescue this brain's actor is on, leaving its ally unlocked and bleeding on.
    void LetGoOfRescue();
    // False while the brain does not run: a soldier whose level switched its mind off (or never
    // started it) has no squad to come for it, and dies of a blow that would have felled it.
    bool CanBeIncapacitated() const { return IsActive(); }

    // Turrets.
    void RequestTurret(u32 uTurretGuid, bool bForced);
    void RequestTurretDismount();
    void UpdateTurretRequest();
    u32 GetRequestedTurretGuid() const { return m_uRequestedTurretGuid; }
    bool IsTurretUseForced() const { return m_bForcedTurretUse; }
    bool ShouldUseTurret() const { return m_bUseTurretBehaviour; }
    // "Should Dismount Turret".
    bool ShouldDismountTurret() const { return m_bTurretRequestAccepted; }
    void SetShouldDismountTurret(bool b) { m_bTurretRequestAccepted = b; }
    bool IsTurretRequestPending() const { return m_bTurretRequestPending; }
    void SetTurretRequestPending(bool b) { m_bTurretRequestPending = b; }

    // State the game's nodes keep on the brain.
    bool IsContentWithRole() const { return m_bContentWithRole; }
    void SetContentWithRole(bool b) { m_bContentWithRole = b; }
    const Assignment& GetCurrentAssignment() const { return m_xCurrentAssignment; }
    const Assignment& GetDesiredAssignment() const { return m_xDesiredAssignment; }
    void SetCurrentAssignment(const Assignment& x) { m_xCurrentAssignment = x; }
    void SetDesiredAssignment(const Assignment& x) { m_xDesiredAssignment = x; }
    u32 GetSniperPointInUse() const { return m_uSniperPointInUse; }
    void SetSniperPointInUse(u32 uGuid) { m_uSniperPointInUse = uGuid; }
    bool GetShotsMustMiss() const { return m_bShootingBlind; }
    void SetShotsMustMiss(bool b) { m_bShootingBlind = b; }
    bool IsReactingToGrenade() const { return m_bReactingToGrenade; }
    void SetReactingToGrenade(bool b) { m_bReactingToGrenade = b; }
    bool IsActivelyAvoiding() const { return m_bActivelyAvoiding; }
    void SetActivelyAvoiding(bool b) { m_bActivelyAvoiding = b; }
    s32 GetFidgetOverride() const { return m_iFidgetOverride; }
    void SetFidgetOverride(s32 i) { m_iFidgetOverride = i; }
    const Kelto_Any_Object& GetDesiredCoverpoint() const { return m_xDesiredCoverpoint; }
    const Kelto_Any_Object& GetCurrentCoverpoint() const { return m_xCurrentCoverpoint; }
    const Kelto_Any_Object& GetDesiredSniperPoint() const { return m_xDesiredSniperPoint; }
    const Kelto_Any_Object& GetCurrentSniperPoint() const { return m_xCurrentSniperPoint; }

    // Read by the tests and the fire decisions.
    Vesk_Project_BrainKnowledge* GetKnowledgeSystem() const { return m_pxKnowledge; }
    // What the owner's client record reads of the brain.
    const Talmor_Actor_BrainView* GetActorView() const;
    Kelto_Blackboard* GetBlackboard() const { return m_pxBlackboard; }
    const Kelto_Vector_3& GetCurrentFacing() const { return m_xCurrentFacing; }
    const Kelto_Vector_3& GetDesiredFacing() const { return m_xDesiredFacing; }
    const Kelto_Vector_3& GetCurrentMovementDirection() const { return m_xCurrentMovementDirection; }
    const Kelto_Vector_3& GetDesiredMovementDirection() const { return m_xDesiredMovementDirection; }
    f32 GetTurnRate() const { return m_fTurnRate; }
    void SetTurnRate(f32 fRadiansPerSecond) { m_fTurnRate = fRadiansPerSecond; }
    u32 GetTuningStage() const { return m_uTuningStage; }
    const BurstFireTuning& GetBurstFireTuning() const { return m_xBurstFire; }
    const SniperTuning& GetSniperTuning() const { return m_xSniper; }
    const Talmor_Navigation::WaypointTestParams& GetPathFindSettings() const { return m_xPathFind; }
    // Filled by the game's scored waypoint searches.
    Kelto_Collection_LinkedList<SearchedWaypoint>& GetSearchedWaypoints() { return m_xSearchedWaypoints; }
    s32 GetAppliedPhysicsType() const { return m_iAppliedPhysicsType; }
    s32 GetKnowledgeCallbackID() const { return m_iKnowledgeCallbackID; }
    s32 GetAvoidanceCallbackID() const { return m_iAvoidanceCallbackID; }
    Talmor_ClientEntity_Actor* GetClientActor() const { return m_pxClientActor; }
    Talmor_ServerEntity_Actor* GetServerActor() const;
    static FriendlyFireTuning& GetFriendlyFireTuning() { return s_xFriendlyFire; }

private:
    // The variables' readers, with the table a read finds them through.
    struct VariableReaders;
    // Collision-free, indexed by a multiplicative hash of the ID. The multiplier is fixed here, so
    // that a read multiplies by a constant; the table's build fails when it gives two variables
    // one slot.
    struct VariableSlotTable
    {
        static constexpr u32 uSLOT_BITS = 8;
        static constexpr u32 uNUM_SLOTS = 1u << uSLOT_BITS;
        static constexpr u32 uMULTIPLIER = 0xBAFDC6DDu;
        static constexpr u32 SlotOf(u32 uID) { return (uID * uMULTIPLIER) >> (32 - uSLOT_BITS); }

        bool m_bCollisionFree = false;
        VariableSlot m_axSlots[uNUM_SLOTS] = {};
    };
    static const VariableSlotTable s_xVariableSlots;

    void RefreshClientActor();
    s32 CurrentItemType() const;
    void ClearRoute();
    void UpdateGS2Flag();
    void ApplyTuning(Kelto_Blueprint* pxBlueprint);
    void ReadSniperTuning(const Kelto_Blueprint& xSniper);
    static void ReadFriendlyFireTuning();
    void HandleTargetingPriority(const Kelto_Message& xMessage);
    void HandleAlertStateMessage(const Kelto_Message& xMessage);
    void ReleaseInactiveReferences();
    // Moves p from the target's aim point to where a miss should land.
    void ChooseMissPoint(const Talmor_ServerEntity_Actor& xTarget, const Kelto_Vector_3& xMuzzle, Kelto_Vector_3& rxPoint);
    bool ChooseObjectNearMiss(const Kelto_Vector_3& xMuzzle, const Kelto_Bounding_Box& xBox, f32 fRadius,
                              Kelto_Vector_3& rxPoint);
    bool ChooseSurfaceNearMiss(const Kelto_Vector_3& xMuzzle, const Kelto_Bounding_Box& xBox, f32 fRadius,
                               Kelto_Vector_3& rxPoint);
    // A direction with a not-a-number component, reported; the caller keeps what it had.
    static bool IsBadVector(const Kelto_Vector_3& xDirection, const char* szReport, Kelto_ReportLimiter& rxLimiter);

    Kelto_Collection_LinkedList<SearchedWaypoint> m_xSearchedWaypoints;
    s32 m_iKnowledgeCallbackID;
    Vesk_Project_BrainKnowledge* m_pxKnowledge;
    Vesk_Project_BrainActorView* m_pxActorView;
    Kelto_Blackboard* m_pxBlackboard;
    Talmor_ClientEntity_Actor* m_pxClientActor;
    // The owner's server actor as last looked up, for that owner GUID while the actors' list kept
    // its members (GetServerActor).
    mutable Talmor_ServerEntity_Actor* m_pxServerActorFound = nullptr;
    mutable u32 m_uServerActorFoundGuid = KELTO_GUID_UNREGISTERED;
    mutable u32 m_uServerActorListVersion = ~0u;
    Talmor_Navigation::WaypointTestParams m_xPathFind;
    Kelto_Vector_3 m_xCurrentFacing;
    Kelto_Vector_3 m_xDesiredFacing;
    // How much longer the owner's aim stays the last shot's.
    f32 m_fShotAimHoldLeft = 0.0f;
    Kelto_Vector_3 m_xCurrentMovementDirection;
    Kelto_Vector_3 m_xDesiredMovementDirection;
    f32 m_fTurnRate;
    u32 m_uTuningStage;
    bool m_bTuningFlag;
    s32 m_iAlertState;
    bool m_bInitiallyAlerted;
    s32 m_iAvoidanceCallbackID;
    Talmor_TacticalRoute m_xTacticalRoute;
    Kelto_Vector_3 m_xLastOwnerForward;
    bool m_bLastForwardValid;
    bool m_bContentWithRole;
    Assignment m_xCurrentAssignment;
    Assignment m_xDesiredAssignment;
    u32 m_uRescueActorGuid;
    u32 m_uRewardState = 1;
    // The squad the actor was to join was not found (reported then): on its death it has none to leave.
    bool m_bSquadNotFound = false;
    bool m_bRescueFromLeft;
    bool m_bResuscitateOnTheSpot;
    u32 m_uRequestedTurretGuid;
    bool m_bForcedTurretUse;
    bool m_bUseTurretBehaviour;
    bool m_bTurretRequestAccepted;
    bool m_bTurretRequestPending;
    Kelto_Any_Object m_xForcedTarget;
    Kelto_Any_Object m_xDesiredCoverpoint;
    Kelto_Any_Object m_xCurrentCoverpoint;
    u32 m_uReturnToCoverAnimation;
    Kelto_Any_Object m_xDesiredSniperPoint;
    Kelto_Any_Object m_xCurrentSniperPoint;
    u32 m_uSniperPointInUse;
    bool m_bShootingBlind;
    SniperTuning m_xSniper;
    s32 m_iAppliedPhysicsType;
    BurstFireTuning m_xBurstFire;
    s32 m_iFidgetOverride;
    bool m_bReactingToGrenade;
    bool m_bActivelyAvoiding;
    bool m_bGS2ActorRunning = false;
    Talmor_ObstacleSet_Actor m_xObstacleSet;

    static FriendlyFireTuning s_xFriendlyFire;
};

#endif
