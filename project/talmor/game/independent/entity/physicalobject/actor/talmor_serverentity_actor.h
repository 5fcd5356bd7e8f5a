#ifndef TALMOR_SERVERENTITY_ACTOR_H
#define TALMOR_SERVERENTITY_ACTOR_H

// The server side of every human body in a level, a player's or an AI
// soldier's: the authority for its stance, aim, health timers and control
// mode. One class serves both kinds; flag word A bit 4 says whether a player
// controls the body, and the actor switches between the two at run time.

#include <vector>

#include "kelto/independent/core/kelto_dynamicbvh.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_placehistory.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

class Kelto_CollisionObject_Box;
class Kelto_ReportLimiter;
class Talmor_Actor_GhostImageController;
class Talmor_Actor_PhysicsObjectHandler;
class Vesk_Project_Brain;
class Talmor_Inventory_System;
class Talmor_ServerEntity_PlayerInfo;
struct Talmor_Message_PlayerCommands;

// What the actor's record reads of the game AI's brain of an AI actor.
class Talmor_Actor_BrainView
{
public:
    virtual ~Talmor_Actor_BrainView() {}
    // The brain has a knowledge system with a vision sense.
    virtual bool HasVisionSense() const = 0;
    virtual u32 GetAlertState() const = 0;
    // 999 when the brain has no target.
    virtual u32 GetCurrentTargetGuid() const = 0;
    // 0xFFFFFFFF when none is forced.
    virtual u32 GetForcedFidgetTemplate() const = 0;
    // Whether the brain's target description or knowledge points at this player's actor.
    virtual bool IsInterestedIn(u32 uPlayerInfoGuid, s32 iPlayerSlot, u32 uActorGuid) const = 0;
    // The vision sense's record of an actor; false when it has none.
    virtual bool GetVisionRecord(u32 uActorGuid, s32& riState, f32& rfTimer) const = 0;
    // The knowledge of an actor; false when the brain holds none.
    virtual bool GetKnowledgeState(u32 uActorGuid, s32& riState) const = 0;
    virtual u8 GetBehaviourFlagByte() const = 0;
    // The brain's active bit.
    virtual bool IsBrainActive() const = 0;
    // False when the brain refuses to let a lethal hit fell the soldier rather than kill it.
    virtual bool CanBeIncapacitated() const = 0;
};

class Talmor_ServerEntity_Actor : public Talmor_ServerEntity_PhysicalObject, public Talmor_Inventory_Owner
{
public:
    enum Stance : s32
    {
        STANCE_CROUCHING = 0,
        STANCE_PRONE = 1,
        STANCE_STANDING = 2,
        STANCE_INCAPACITATED = 3,
    };
    // Flag word A.
    enum : u32
    {
        FLAGA_GROUND_MASK = 0xF,
        FLAGA_PLAYER = 1u << 4,
        FLAGA_CORPSE = 1u << 5,
        FLAGA_RESCUE_LEFT_FREE = 1u << 6,
        FLAGA_RESCUE_RIGHT_FREE = 1u << 7,
        FLAGA_RESCUE_LOCK = 1u << 8,
        FLAGA_PLAYER_CONVERTED_TO_AI = 1u << 9,
        FLAGA_AI_TO_PLAYER_PENDING = 1u << 10,
        FLAGA_CORPSE_SEARCHED = 1u << 11,
        FLAGA_SKIP_POSITION_CHECK = 1u << 12,
        FLAGA_BLUEPRINT_FLAG = 1u << 13,
        FLAGA_EVENT_FIRED = 1u << 14,
        FLAGA_WEAPON_DROPPED = 1u << 15,
        FLAGA_INITIAL = 0x2001,
    };
    // Flag word B.
    enum : u32
    {
        FLAGB_CLIENT_UPDATE_SENT = 1u << 0,
        FLAGB_COMMANDS_RECEIVED = 1u << 1,
        FLAGB_AIMING = 1u << 2,
        FLAGB_COMMAND_STATE_3 = 1u << 3,
        FLAGB_VISIBLE = 1u << 6,
        FLAGB_COMMAND_STATE_7 = 1u << 7,
        FLAGB_NOT_ON_TURRET = 1u << 8,
        FLAGB_ONE_SHOT = 1u << 9,
        FLAGB_INSIDE_ANCHOR = 1u << 10,
        FLAGB_INSIDE_MARKUP = 1u << 11,
        FLAGB_COMMAND_STATE_12 = 1u << 12,
        FLAGB_PICKUP_FLAG = 1u << 13,
        FLAGB_TRANSITION_SHIFT = 14,
        FLAGB_TRANSITION_MASK = 7u << FLAGB_TRANSITION_SHIFT,
        FLAGB_POSITION_INVALID = 1u << 17,
        FLAGB_INITIAL = 0x40,
    };
    static constexpr u32 uNUM_CONTROL_MODE_BITS = 13;
    static constexpr u32 uCONTROL_MODE_MASK = (1u << uNUM_CONTROL_MODE_BITS) - 1;
    static constexpr u16 usCOLLISION_FLAGS_INITIAL = 0x0104;
    static constexpr u16 usCOLLISION_FLAG_PLAYER_PHYSICS = 0x0800;
    static constexpr u32 uBLUEPRINT_TYPE_ACTOR = 0x0585A9F5; // "actor"
    static constexpr u32 uAPPEARANCE_DEFAULT = 0xC54190CB;
    static constexpr s32 iNO_DIALOGUE = 47;
    static constexpr u32 uCOLLISION_DESCRIPTOR_PLAYER = 0xD1FC336F;
    static constexpr u32 uCOLLISION_DESCRIPTOR_AI = 0x33E5E679;

    // Blueprint parameters.
    static constexpr u32 uBP_BULLETCAM_INVULNERABILITY = 0x98BEF1D6;
    static constexpr u32 uBP_PLAYER_BLEEDOUT = 0x972806B9;
    static constexpr u32 uBP_INCAPACITATION_CHANCE = 0xCA24F0ED;
    static constexpr u32 uBP_AI_BLEEDOUT = 0x05F6D915;
    static constexpr u32 uBP_TUNING = 0xB800FC3B;
    static constexpr u32 uBP_BRAIN_CHANCE = 0x16CE3877;
    static constexpr u32 uBP_REVIVE_BY_AI = 0xE639B647;
    static constexpr u32 uBP_REVIVE_BY_PLAYER = 0x19D5C472;
    static constexpr u32 uBP_POST_REVIVE_INVULNERABILITY = 0x3B6B2AA2;
    static constexpr u32 uBP_MAX_HEALTH = 0x4DB5A07C;
    static constexpr u32 uBP_APPEARANCE = 0x85595743;
    static constexpr u32 uBP_AI_IGNORED = 0xA61A6641;
    static constexpr u32 uBP_DUCK_WINDOW = 0xE8C42A11;
    static constexpr u32 uBP_DUCK_DELAY = 0xC5958D7C;
    static constexpr u32 uBP_DUCK_DURATION = 0x78270AD6;
    static constexpr u32 uBP_HEALTH_TYPE = 0xC53E9AE1;
    static constexpr u32 uBP_REGEN_DELAY = 0xBB5D2BFB;
    static constexpr u32 uBP_REGEN_RATE = 0x46384C09;
    static constexpr u32 uBP_BLUEPRINT_FLAG = 0xE1CF125A;
    static constexpr u32 uBP_LOADOUT = 0x1410F8A8;
    static constexpr u32 uBP_SURFACE_TYPE = 0xAC705D67;
    static constexpr u32 uBP_IS_ELITE = 0x7C6D93A9;
    static constexpr u32 uBP_SQUAD_FLAG = 0x0AA86375;
    static constexpr u32 uBP_DIALOGUE_SET = 0xAD80D026;

    // Stance changes.
    static constexpr u32 uCOLLISION_DESCRIPTOR_PLAYER_CROUCHING = 0x49FB7D25;
    static constexpr u32 uCOLLISION_DESCRIPTOR_AI_CROUCHING = 0x6908B903;
    static constexpr u32 uCOLLISION_DESCRIPTOR_LYING = 0xF159DCE1;
    static constexpr u32 uMOVE_STANCE_CROUCH = 10;
    static constexpr u32 uMOVE_STANCE_PRONE = 8;
    static constexpr u32 uMOVE_STANCE_STAND = 9;
    static constexpr u32 uMOVE_STANCE_INCAPACITATED = 18;
    static constexpr f32 fREVIVE_LATENCY_LIMIT = 1.0f;
    static constexpr f32 fPOST_REVIVE_DELAY = 1.0f;
    static constexpr f32 fRESCUE_CLEARANCE = 1.5f;
    static constexpr u32 uCOLLISION_CATEGORY_INCAPACITATED = 16;
    static constexpr u32 uCOLLISION_CATEGORY_UPRIGHT = 2;

    // Player commands: what a client may send.
    static constexpr u32 uMAX_MOVE_SPEED = 3;
    static constexpr u32 uNUM_MOVEMENT_STATES = 14;
    static constexpr u32 uMAX_TRANSITION_STANCE = 4;
    static constexpr f32 fCOMMAND_DELAY = 0.1f;
    // The most the command time's lead over the report's stamp follows a change of the ping, as a
    // share of the time between the two reports.
    static constexpr f32 fCOMMAND_LEAD_FOLLOW = 0.5f;
    static constexpr f32 fMILLISECONDS_TO_SECONDS = 0.001f;
    static constexpr f32 fMIN_TURN_FRAME_TIME = 0.001f;
    // How far a player's reports may carry its body. On its feet it covers at most a sprint's top
    // speed (the speed at which the actor camera shows a full sprint) for the time that passed,
    // with the travel of fMOVE_CATCH_UP_SECONDS, a dive's length and a step of slack on top while
    // reports keep coming. Reports held up by loss, or by a route that was down a while, arrive
    // together (the player's info passes them on stamped with the server's clock, which the
    // sender cannot move, so their time apart is not known): after a time in
    // which the server took no report, the report or reports that then come may carry the body as
    // far as it could have gone in that time (up to the transport's time-out, the longest a route
    // can be down while its connection lives on) on top of that room, and what they leave runs out
    // as the server's clock goes on: a route back is no jump, while a step farther than the time
    // allows is. Every step, however short, is taken only where the world leaves a way from the
    // last place (a line at the body's waist that meets nothing a body meets). A body
    // that lies down or dead does not move by its player's controls: only the slack of its
    // settling, and, for the reports its client made on its feet before it heard of the down (for
    // its ping and fDOWN_IN_FLIGHT_SECONDS after, at most fDOWN_IN_FLIGHT_MOST_SECONDS), the travel
    // on foot of that time.
    static constexpr f32 fFASTEST_ON_FOOT = 9.0f;
    static constexpr f32 fMOVE_CATCH_UP_SECONDS = 1.0f;
    static constexpr f32 fMOVE_SLACK = 1.0f;
    static constexpr f32 fDOWN_MOVE_SLACK = 0.5f;
    static constexpr f32 fDOWN_DRIFT_SPEED = 0.25f;
    static constexpr f32 fDOWN_IN_FLIGHT_SECONDS = 0.5f;
    static constexpr f32 fDOWN_IN_FLIGHT_MOST_SECONDS = 1.0f;
    // The height above the feet (the body's y grows downwards) of the line a step must find clear.
    static constexpr f32 fMAKE_UP_LINE_HEIGHT = 0.9f;
    static constexpr f32 fDIVE_LENGTH_UNLOADED = 2.1f;
    // A refused report sends the client its body's place again, at most this often.
    static constexpr f32 fMOVE_CORRECTION_INTERVAL = 0.5f;
    // A round backs the near misses of the soldiers it passes, within the shot's flight and the
    // link's delay; rounds counted at once back no more than a burst's.
    static constexpr u32 uNEAR_MISSES_PER_ROUND = 4;
    static constexpr u32 uNEAR_MISS_ROUNDS_HELD = 8;
    static constexpr f32 fNEAR_MISS_WINDOW = 2.0f;

    // Weapon drops and the swept box.
    static constexpr f32 fDROP_SPEED = 1.0f;
    static constexpr f32 fDROP_SPIN = 2.0f;
    static constexpr f32 fSWEPT_BOX_LEAD = 3.0f;
    static constexpr f32 fSWEPT_BOX_LENGTH_SCALE = 3.0f;
    static constexpr f32 fSWEPT_BOX_WIDTH_SCALE = 1.2f;
    static constexpr s32 iITEM_TYPE_NOT_RELEASED = 5;

    // Damage and dialogue.
    static constexpr u32 uBP_DAMAGE_FLAG_A = 0xE2AF55FB;
    static constexpr u32 uBP_DAMAGE_FLAG_B = 0x078D451B;
    static constexpr u32 uDAMAGE_TYPE_FROM_ANY_SIDE = 0xEE9A8F4C;
    static constexpr u32 uBLUEPRINT_TYPE_DAMAGE_SOURCE = 0x9372777F;
    static constexpr u32 uBLUEPRINT_TYPE_ITEM = 0x2D6282F8;
    static constexpr u32 uBP_ITEM_TYPE = 0x51DDE356;
    static constexpr s32 iITEM_TYPE_REWARDED_KILL = 9;
    static constexpr u32 uREWARD_AWARE_KILL = 0x22796758;
    static constexpr u32 uREWARD_RESCUER_KILL = 0x0EF70C21;
    static constexpr u32 uREWARD_KILL = 0x4BD0487B;
    static constexpr u16 EVENT_DAMAGE_FLAGGED = 10006;
    static constexpr u32 uBLUEPRINT_TYPE_DIALOGUE = 0xF20FD9D8;
    static constexpr s32 iNUM_DIALOGUE_TYPES = 47;
    static constexpr s32 iDIALOGUE_HURT = 37;
    static constexpr s32 iDIALOGUE_DEATH = 38;
    static constexpr s32 iDIALOGUE_SQUAD_MATE_DIED = 29;
    static constexpr f32 fSQUAD_REACTION_DISTANCE_SQUARED = 225.0f;
    static const u32 s_auDIALOGUE_KEYS[iNUM_DIALOGUE_TYPES];

    Talmor_ServerEntity_Actor(u16 usClassification, u32 uGuid);
    ~Talmor_ServerEntity_Actor() override;
    Talmor_ServerEntity_Actor(const Talmor_ServerEntity_Actor&) = delete;
    Talmor_ServerEntity_Actor& operator=(const Talmor_ServerEntity_Actor&) = delete;

    // The registry's create function of the actor and player classes, and the game's own
    // when it makes a player's actor; null when nothing could be made.
    static Kelto_Entity_Server* Create(u32 uGuid);
    // Null for 999 and for actors marked for destruction.
    static Talmor_ServerEntity_Actor* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Actor>& GetList();
    // Set by every construction and destruction; whoever rebuilds the actors' tree clears it.
    static bool HasActorSetChanged();
    static void ClearActorSetChanged();
    // The actor's collision box: x -0.3..0.3, y 0 (the feet) to -1.8, z -0.3..0.3.
    static const Kelto_CollisionObject_Box& GetDefaultCollisionBox();
    // The location nodes (anchor and sniper points) reach the actors through this once installed.
    static void InstallNodeActorAccess();

    // The anchor point the actor is tied to; 999 when none.
    u32 GetAnchorPointGuid() const { return m_uAnchorGuid; }
    // Kind 1 turns about its own axis and draws near misses low and close; every actor a level
    // places is of kind 0.
    s32 GetActorKind() const { return m_iActorKind; }
    void SetActorKind(s32 iKind) { m_iActorKind = iKind; }
    // Raised by the brain each time the sniper's scope glints at a player.
    bool IsShowingScopeGlint() const { return m_bShowingScopeGlint; }
    void SetShowingScopeGlint(bool bShowing) { m_bShowingScopeGlint = bShowing; }
    void SetAnchorPointGuid(u32 uAnchorGuid) { m_uAnchorGuid = uAnchorGuid; }
    // Leaves another anchor's tie alone: only the anchor the actor is tied to may untie it.
    void ClearAnchorPointGuidIf(u32 uAnchorGuid);
    // The chest point others aim at.
    void GetTargetPoint(Kelto_Vector_3& rxPoint) const;
    // The eyes point, aimed at when the chest is hidden.
    void GetSecondTargetPoint(Kelto_Vector_3& rxPoint) const;

    // Entity operations.
    void PreDestructionShutdown() override;
    void PostLoadInitialise() override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void Activate() override;
    // An actor whose saved place was blocked at activation goes on its first update.
    void Update() override;
    void Deactivate() override;
    void OnDeactivated() override;
    bool IsClassification(u16 usClassification) override;
    // The 172-byte actor record to the client entities.
    void SendClientUpdate() override;
    // The actor record now, reliably when asked (a death the clients must not miss).
    void SendClientUpdate(bool bGuaranteed);
    Kelto_PhysicalObject_Brain* CreateBrain() override;
    // The AI soldier's brain; null for a player's actor or one without a brain.
    Vesk_Project_Brain* GetProjectBrain() const;
    void SetOrientation(const Kelto_Matrix_3x3& xOrientation) override;
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bTellClients) override;
    void OnSpawned(u32 uSpawner, u32 uFlags) override;
    bool IsPlayerControlled() const override { return IsPlayer(); }
    bool IsAIControlled() const override { return !IsPlayer(); }
    // An enemy of the players: not player-controlled, with a brain, active and, when the local
    // player has an actor, of another allegiance than that actor.
    virtual bool IsHostileTarget() const;
    // A corpse is nothing the AI perceives.
    bool IsExcludedFromPerception() const override { return IsCorpse(); }
    Talmor_Inventory_System* GetInventorySystem() override { return m_pxInventory; }
    // The weapons group's current item; null without an inventory or that group.
    Talmor_Inventory_Item* GetCurrentWeapon() override;

    // Inventory owner.
    u32 GetInventoryOwnerGuid() const override { return GetGuid(); }
    Kelto_Entity_Server* GetInventoryServerEntity() override { return this; }
    bool IsInventoryOwnerActor() const override { return true; }
    bool IsInventoryOwnerPlayerControlled() const override { return IsPlayer(); }
    bool IsInventoryOwnerAIControlled() const override { return !IsPlayer(); }

    // Control.
    bool IsPlayer() const { return (m_uFlagsA & FLAGA_PLAYER) != 0; }
    bool IsCorpse() const { return (m_uFlagsA & FLAGA_CORPSE) != 0; }
    // The blueprint's flag of flag word A: the soldier's routes keep inside a restricting anchor.
    bool IsPathRestricted() const { return (m_uFlagsA & FLAGA_BLUEPRINT_FLAG) != 0; }
    // Bit 11 of flag word B: the AI may move no faster than slow here.
    bool IsMoveSpeedRestricted() const { return (m_uFlagsB & FLAGB_INSIDE_MARKUP) != 0; }
    virtual void BecomePlayer(u32 uPlayerInfoGuid);
    virtual void BecomeAI(u32 uPlayerInfoGuid);
    virtual void ClearPlayerInfo() { m_uPlayerInfoGuid = KELTO_GUID_UNREGISTERED; }
    // The player info's names for the two.
    void AttachPlayerInfo(u32 uPlayerInfoGuid) { BecomePlayer(uPlayerInfoGuid); }
    void DetachPlayerInfo() { ClearPlayerInfo(); }
    // A player-info entity exists for the stored GUID and names this actor as its own.
    virtual bool IsControlledByPlayerInfo() const;
    virtual void SetSquad(u32 uSquadGuid) { m_uSquadGuid = uSquadGuid; }
    virtual void ApplyLoadoutBlueprint(Kelto_Blueprint* pxBlueprint);
    // Whether the body fits at its saved place (always, when the check is skipped).
    bool CanPlaceAtSavedPosition() const;

    // The AI brain's view for the replicated record; null without a game AI brain.
    // The view set on the actor, else the view of its game brain; null without either.
    const Talmor_Actor_BrainView* GetBrainView() const;
    void SetBrainView(Talmor_Actor_BrainView* pxView) { m_pxBrainView = pxView; }

    // State.
    Talmor_Actor_PhysicsObjectHandler* GetPhysicsObjectHandler() const { return m_pxPhysicsObjectHandler; }
    // The ghost where the soldiers last perceived this player's actor; null for AI and until the twin animates.
    Talmor_Actor_GhostImageController* GetGhostImageController() const { return m_pxGhostImageController; }
    Talmor_Inventory_System* GetInventory() const { return m_pxInventory; }
    u32 GetFlagsA() const { return m_uFlagsA; }
    u32 GetFlagsB() const { return m_uFlagsB; }
    void SetFlagsA(u32 uFlags) { m_uFlagsA = uFlags; }
    void SetFlagsB(u32 uFlags) { m_uFlagsB = uFlags; }
    u32 GetGroundType() const { return m_uFlagsA & FLAGA_GROUND_MASK; }
    s32 GetStance() const { return m_iStance; }
    // The AI's aiming flag: an AI soldier raises its weapon while a fire behaviour runs.
    bool IsAiming() const { return (m_uFlagsB & FLAGB_AIMING) != 0; }
    void SetAiming(bool bAiming) { m_uFlagsB = bAiming ? (m_uFlagsB | FLAGB_AIMING) : (m_uFlagsB & ~static_cast<u32>(FLAGB_AIMING)); }
    // The stance an actor is made with, before anything is set up around it.
    void SetInitialStance(s32 iStance) { m_iStance = iStance; }
    bool IsIncapacitated() const { return m_iStance == STANCE_INCAPACITATED; }
    // The body is down: dead or incapacitated.
    bool IsDownForMatch() const { return IsDead() || IsIncapacitated(); }
    s32 GetMoveSpeed() const { return m_iMoveSpeed; }
    s32 GetMovementState() const { return m_iMovementState; }
    // The player's last report of its body is this actor's current state record, and the movement
    // state it gave (four bits on the wire) its state: false until a first report has arrived.
    bool GetReportedMovementState(s32& riState) const
    {
        riState = m_iMovementState;
        return (m_uFlagsB & FLAGB_COMMANDS_RECEIVED) != 0;
    }
    u32 GetPlayerInfoGuid() const { return m_uPlayerInfoGuid; }
    u32 GetSquadGuid() const { return m_uSquadGuid; }
    u32 GetCarrierGuid() const { return m_uCarrierGuid; }
    void SetCarrierGuid(u32 uGuid) { m_uCarrierGuid = uGuid; }
    // The body this actor carries (999: none), and whether this one is carried; the client actor's
    // carrying moves keep them.
    u32 GetCarryingBodyGuid() const { return m_uCarryingBodyGuid; }
    void SetCarryingBodyGuid(u32 uGuid) { m_uCarryingBodyGuid = uGuid; }
    bool IsBeingCarried() const { return m_bBeingCarried; }
    void SetBeingCarried(bool bSet) { m_bBeingCarried = bSet; }
    u32 GetSecondGuid() const { return m_uSecondGuid; }
    void SetSecondGuid(u32 uGuid) { m_uSecondGuid = uGuid; }
    u32 GetSpawnControllerGuid() const { return m_uSpawnControllerGuid; }
    // Where the actor faces and aims; clients are told it as the actor's aim direction.
    const Kelto_Vector_3& GetAimDirection() const { return m_xAimDirection; }
    Kelto_Vector_3 GetMovementDirection() const { return m_xMovementDirection; }
    // A zero vector is ignored; any other is stored as a unit vector.
    void SetAimDirection(const Kelto_Vector_3& xDirection);
    // The AI's facing, stored as the aim direction with each component clamped to -1..1.
    void SetFacingDirection(const Kelto_Vector_3& xDirection);
    // The AI's movement direction: a zero vector is ignored; any other is stored as a unit vector.
    void SetMovementDirection(const Kelto_Vector_3& xDirection);
    // The movement direction a player's commands carry, each component clamped to -1..1.
    void SetCommandedMovementDirection(const Kelto_Vector_3& xDirection);
    const Kelto_Vector_3& GetSavedPosition() const { return m_xSavedPosition; }
    const Kelto_Matrix_3x3& GetSavedOrientation() const { return m_xSavedOrientation; }
    void SetSavedTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    u32 GetControlModeFlags() const { return m_uControlModeFlags; }
    f32 GetCommandTime() const { return m_fCommandTime; }
    u16 GetCollisionFlags() const { return m_usCollisionFlags; }
    const Vesk_GS2_AnimSequenceData& GetAnimSequence() const { return m_xAnimSequence; }
    u32 GetTransitionStance() const { return (m_uFlagsB & FLAGB_TRANSITION_MASK) >> FLAGB_TRANSITION_SHIFT; }
    u32 GetReviverGuid() const { return m_uReviverGuid; }
    u32 GetReviveTargetGuid() const { return m_uReviveTargetGuid; }
    f32 GetReviveTimeLeft() const { return m_fReviveTimeLeft; }
    f32 GetPostReviveTimer() const { return m_fPostReviveTimer; }
    f32 GetBleedOutLeft() const { return m_fBleedOutLeft; }
    bool IsBeingRevived() const { return m_uReviverGuid != KELTO_GUID_UNREGISTERED || m_fPostReviveTimer > 0.0f; }
    s32 GetLastDialogueType() const { return m_iLastDialogueType; }
    u32 GetAppearanceHash() const { return m_uAppearanceHash; }
    const Talmor_Loadout& GetLoadout() const { return m_xLoadout; }
    void SetLoadout(const Talmor_Loadout& xLoadout) { m_xLoadout = xLoadout; }
    f32 GetRespawnTimer() const { return m_fRespawnTimer; }
    bool IsAIIgnored() const { return m_bAIIgnored; }
    // Set once the player's game-scene sequence has played out; never cleared.
    void SetPlayerGS2Finished() { m_bPlayerGS2Finished = true; }
    bool IsPlayerGS2Finished() const { return m_bPlayerGS2Finished; }
    // The next damage taken is applied as a forced reaction, then the mark clears.
    void ForceNextDamageReaction() { m_bForceNextDamageReaction = true; }
    bool IsNextDamageReactionForced() const { return m_bForceNextDamageReaction; }

    // Blueprint-driven values.
    f32 GetBulletCamInvulnerability() const { return m_fBulletCamInvulnerability; }
    // The bullet camera's sequence ends that many seconds from now (at most 30): the actor cannot be
    // hurt until then and for its bullet-cam invulnerability after.
    void SetBulletCamEndTime(f32 fSecondsFromNow);
    f32 GetPlayerBleedOutTime() const { return m_fPlayerBleedOutTime; }
    f32 GetAIBleedOutTime() const { return m_fAIBleedOutTime; }
    f32 GetIncapacitationChance() const { return m_fIncapacitationChance; }
    f32 GetTuningValue() const { return m_fTuningValue; }
    f32 GetBrainChance() const { return m_fBrainChance; }
    f32 GetReviveTimeByAI() const { return m_fReviveTimeByAI; }
    f32 GetReviveTimeByPlayer() const { return m_fReviveTimeByPlayer; }
    f32 GetPostReviveInvulnerability() const { return m_fPostReviveInvulnerability; }
    f32 GetDuckWindow() const { return m_fDuckWindow; }
    f32 GetDuckDelay() const { return m_fDuckDelay; }
    f32 GetDuckDuration() const { return m_fDuckDuration; }
    f32 GetRegenerationDelay() const { return m_fRegenerationDelay; }
    f32 GetRegenerationRate() const { return m_fRegenerationRate; }
    f32 GetLastHealth() const { return m_fLastHealth; }
    u8 IsBodyHeld() const { return m_ucBodyHeld; }


    // Stance, incapacitation and resuscitation.
    // Swaps the collision proxies, tells the physics handler and, for an AI actor, plays the
    // stance-change move on its client twin (towards the target point, unless bNoAnimation).
    void ChangeStance(s32 iStance, const Kelto_Vector_3* pxTarget = nullptr, bool bNoAnimation = false);
    // Whether a partner could stand at the local offset: a clear line to it and ground under
    // it and under the point beyond it.
    bool IsRescuePositionFree(const Kelto_Vector_3& xOffset);
    // The zero vector when the position was not free when the actor fell.
    void GetFirstRescuePosition(Kelto_Vector_3& rxPosition);
    void GetSecondRescuePosition(Kelto_Vector_3& rxPosition);
    void GetFirstRescueApproach(Kelto_Vector_3& rxPosition);
    void GetSecondRescueApproach(Kelto_Vector_3& rxPosition);
    bool IsImmuneToDamage() const;
    void StartBleedOut();
    void SetIncapacitatedCollision();
    void SetRevivedCollision();
    // fMessageTime: when the rescuer sent the start (synchronised clock), 0 when unknown.
    void StartResuscitation(u32 uRescuerGuid, bool bRescuerIsAI, f32 fMessageTime);
    void AbortResuscitation() { m_uReviverGuid = KELTO_GUID_UNREGISTERED; }
    bool IsBeingResuscitated() const { return IsBeingRevived(); }
    void SetReviveTargetGuid(u32 uGuid) { m_uReviveTargetGuid = uGuid; }
    // The rescue actions' names for the revive state. A rescuer's AI sets the resuscitator
    // (elapsed seconds: negative or 0 for none) and its own target directly.
    void SetResuscitator(u32 uRescuerGuid, bool bRescuerIsAI, f32 fElapsedSeconds);
    void SetResuscitationTarget(u32 uGuid) { m_uReviveTargetGuid = uGuid; }
    // Clears the resuscitation target of every actor that targets this one: called when this
    // actor is no longer incapacitated.
    void ReleaseResuscitators();
    bool IsResuscitating() const { return m_uReviveTargetGuid != KELTO_GUID_UNREGISTERED; }
    // Claimed by a rescuer: an AI soldier under the lock does not bleed out.
    // Whether two actors' bodies pass through each other (a carry, a rescuer and the mate it claimed):
    // each body's no-collision handle names the other. Letting go clears only a handle that still
    // names the other, not one another claim has set since. False when either has no body.
    static bool SetBodiesPassEachOther(Talmor_ServerEntity_Actor* pxA, Talmor_ServerEntity_Actor* pxB, bool bPass);
    bool IsRescueLocked() const { return (m_uFlagsA & FLAGA_RESCUE_LOCK) != 0; }
    void SetRescueLocked(bool bLocked)
    {
        m_uFlagsA = bLocked ? (m_uFlagsA | FLAGA_RESCUE_LOCK) : (m_uFlagsA & ~static_cast<u32>(FLAGA_RESCUE_LOCK));
    }
    // What is left of the incapacitation: a released rescue leaves the ally none.
    f32 GetIncapacitationDuration() const { return m_fBleedOutLeft; }
    void ClearIncapacitationDuration() { m_fBleedOutLeft = 0.0f; }
    // The chance (percent) that a rescuer revives this soldier where it lies.
    f32 GetResuscitateOnTheSpotChance() const { return m_fBrainChance; }
    void SetResuscitateOnTheSpotChance(f32 fPercent) { m_fBrainChance = fPercent; }
    // What the squads ask before sending a rescuer: a squad that cannot send one gives the member up.
    void SetRescuable(bool bRescuable) { m_bRescuable = bRescuable; }
    bool IsRescuable() const { return m_bRescuable; }
    bool CanBeRescued() const
    {
        return m_bRescuable && (m_uFlagsA & (FLAGA_RESCUE_LEFT_FREE | FLAGA_RESCUE_RIGHT_FREE)) != 0;
    }
    bool IsBeingRescued() const { return m_uReviverGuid != KELTO_GUID_UNREGISTERED; }
    bool IsSquadGroupMember() const { return IsElite(); }
    void FireDeathEvent() { FirePhysicalObjectEventOnce(); }
    // Ends an incapacitated actor as its bleeding out does: the last attacker's damage, down the
    // whole damage road (health 0, the died event once).
    void FinishOff();
    void OnNearMiss();
    // Each frame, the duck before the resuscitation.
    void UpdateResuscitation(f32 fFrameTime);
    void UpdateNearMissDuck(f32 fFrameTime);
    // Each frame: the post-revive protection runs out, and an incapacitated actor that nobody
    // is reviving bleeds out and dies.
    void UpdateInvulnerabilityAndBleedOut(f32 fFrameTime);
    // Back to full health at a place; an incapacitated actor gets up crouching.
    virtual void Respawn(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    // What a player's actor had of its match when its player left: the next player of that seat in
    // the same match takes it back (its place, health, down and items), never a fresh start.
    struct SeatKeep
    {
        Kelto_Vector_3 xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
        // False when the body rode a parent or a vehicle: the new body starts where a new one would.
        bool bPlaced = false;
        f32 fHealth = 0.0f;
        bool bDown = false;
        f32 fBleedOutLeft = 0.0f;
        // The game time it was kept at: a down bleeds on while its seat is empty.
        f32 fKeptAt = 0.0f;
        // The inventory's save block (its ammunition, weapons, items and choice).
        std::vector<u8> aucInventory;
    };
    // False (nothing kept) when the actor is dead: a dead player's seat starts as a respawn does.
    bool KeepForSeat(SeatKeep& rxKeep) const;
    // A new player's actor, loaded and not yet active, takes its seat's health and items.
    void TakeItemsFromSeat(const SeatKeep& rxKeep);
    // The same actor, active and not yet told to the machines, takes its seat's down.
    void TakeDownFromSeat(const SeatKeep& rxKeep);
    bool IsDucking() const { return m_ucDucking != 0; }
    f32 GetInvulnerabilityLeft() const { return m_fInvulnerabilityLeft; }
    f32 GetDuckWindowLeft() const { return m_fDuckWindowLeft; }
    f32 GetDuckDelayLeft() const { return m_fDuckDelayLeft; }
    f32 GetDuckTimeLeft() const { return m_fDuckTimeLeft; }
    f32 GetLastForcedStateTime() const { return m_fLastForcedStateTime; }
    void SetMoveSpeed(s32 iMoveSpeed) { m_iMoveSpeed = iMoveSpeed; }

    // Player commands and position.
    bool HandleMessage(Kelto_Message* pxMessage) override;
    // What its player's own client says about its own actor, from the machine that plays that player;
    // corpse searches and near misses by an actor played from the sending machine.
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    // A player's client's report of its actor, stamped fTime; refused (false, reported) when the
    // actor is no player's or the report holds values no client sends.
    bool ApplyPlayerCommands(const Talmor_Message_PlayerCommands& xCommands, f32 fTime);
    // The lead over its stamp fTime that a remote player's report's command time takes, for a ping
    // of fPing seconds.
    f32 GetCommandLead(f32 fPing, f32 fTime);
    // The travel a player's next report may still take (metres), as of now.
    f32 GetMoveAllowance();
    // The travel the reports may take at most while they keep coming (metres).
    f32 GetSteadyMoveRoom() const;
    // Where the body stood over the last moments (synced clock), as the records showed it.
    const Talmor_PlaceHistory& GetPlaceHistory() const { return m_xPlaceHistory; }
    // Notes where the body stands now in its history.
    void RecordPlace();
    // How far the newest report the server took within the last fWithinSeconds carried the body
    // (0 when none did): the other machines may still draw the body where that report found it.
    f32 GetRecentReportStep(f32 fWithinSeconds) const;
    // A client's near miss of this actor's shot at a soldier: true when a round the server's copy
    // of one of its guns fired lately, by a shot, backs it; the claim never spends one itself.
    bool TakeNearMissClaim();
    // Moves the body for the frame: with its parent, by the twin's move, or by its animation.
    virtual void UpdatePosition(f32 fFrameTime);
    bool GetRootMotionTranslation(u32 uTwinGuid, Kelto_Vector_3& rxTranslation);
    bool GetRootMotionRotation(u32 uTwinGuid, f32& rfRate, Kelto_Vector_3& rxAxis);
    f32 GetTurnRate() const { return m_fTurnRate; }
    const Kelto_Vector_3& GetTurnAxis() const { return m_xTurnAxis; }

    // Health restoration.
    void UpdateHealthRegeneration(f32 fFrameTime);
    // Mode 0 heals amount over the duration; any other adds it at once and drains it again.
    void StartRestoreHealth(u32 uMode, f32 fAmount, f32 fDuration);
    void UpdateRestoreHealth(f32 fFrameTime);
    bool IsRestoringHealth() const { return m_ucRestoreRunning != 0; }

    // Drops a weapon of the weapons group as a pickup; uMarkerIndex 0 the hand, 1 the holster.
    void DropWeapon(u32 uItemHash, bool bAddReserve, u32 uMarkerIndex);
    // Tells the player this is its actor, once.
    virtual void SendPlayerInitialise();
    bool IsPlayerInitialised() const { return m_ucPlayerInitialised != 0; }
    void RequestPlayerActor(u8 ucValue);

    // The box the body sweeps ahead of it this frame.
    virtual void UpdateSweptBox();
    virtual bool GetSweptBounds(Kelto_Bounding_Box& rxBox);
    const Kelto_OBB& GetSweptBox() const { return m_xSweptBox; }
    // The actor's own oriented box: the swept box, which reaches ahead of a moving body.
    const Kelto_OBB& GetOrientedBox() const { return m_xSweptBox; }
    const Kelto_Vector_3& GetSweptStart() const { return m_xSweptStart; }
    const Kelto_Vector_3& GetSweptEnd() const { return m_xSweptEnd; }
    f32 GetSweptLengthValue() const { return m_fSweptLengthValue; }
    void UpdateMarkupVolume();
    u32 GetMarkupVolumeGuid() const { return m_uMarkupVolumeGuid; }
    // One of three points each frame (by the frame number), averaged over the three.
    void SampleLightLevel(u32 uFrameNumber);
    f32 GetLightLevel() const { return m_fLightAverage; }
    f32 GetLightSample(u32 uIndex) const { return uIndex < 3 ? m_afLightSamples[uIndex] : 0.0f; }
    u32 GetSurfaceType() const override;

    // Smaller operations.
    s32 GetBrainCreateValue() const;
    // Returns whether the actor was on the periodic client-update list.
    bool DisableUpdates();
    void EnableUpdates();
    bool IsElite() const;
    bool GetSquadFlag() const;
    void ClearAnchor() { m_uAnchorGuid = KELTO_GUID_UNREGISTERED; }
    void SetAnchor(u32 uAnchorGuid) { m_uAnchorGuid = uAnchorGuid; }
    void ClearAnchorIf(u32 uAnchorGuid) { ClearAnchorPointGuidIf(uAnchorGuid); }
    // Every server actor's swept bounds, brought up to date at most once a frame.
    static Kelto_DynamicBVHOf<Talmor_ServerEntity_Actor>& GetActorBVH();
    static void* AllocateActorListNode();
    static void FreeActorListNode(void* pvNode);
    static void ShutdownActorStatics();
    bool HasControlMode() const { return (m_uControlModeFlags & uCONTROL_MODE_MASK) != 0; }
    void ClearControlModes() { m_uControlModeFlags &= ~uCONTROL_MODE_MASK; }
    void SetControlModeFlags(u32 uFlags) { m_uControlModeFlags = uFlags; }
    // The replicated seat bits of the wheeled vehicles: truck seat i (0 to 7) is bit 1 + i, passenger-car
    // seat i (0 to 3) bit 9 + i. A seat outside the vehicle's range changes nothing.
    void SetInTruckSeat(u32 uSeat, bool bIn)
    {
        if (uSeat < 8)
            SetControlModeBit(1u + uSeat, bIn);
    }
    void SetInPassengerCarSeat(u32 uSeat, bool bIn)
    {
        if (uSeat < 4)
            SetControlModeBit(9u + uSeat, bIn);
    }
    void SetControlModeBit(u32 uBit, bool bSet)
    {
        if (bSet)
            m_uControlModeFlags |= 1u << uBit;
        else
            m_uControlModeFlags &= ~(1u << uBit);
    }
    // The event fires at most once per actor's life.
    void FirePhysicalObjectEventOnce();
    // Whether the actor reviving this one still lives, stands and takes part.
    bool IsReviverStillAtIt() const;
    void SetMountedTurretGuid(u32 uGuid) { m_uMountedTurretGuid = uGuid; }
    bool IsMounted() const { return m_uMountedTurretGuid != KELTO_GUID_UNREGISTERED; }
    void SetVehicleGuid(u32 uGuid) { m_uVehicleGuid = uGuid; }
    void SetSpawnControllerGuid(u32 uGuid) { m_uSpawnControllerGuid = uGuid; }

    // Damage, death and dialogue.
    void ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused) override;
    bool CanBeDamagedBy(const Talmor_PhysicalObject_DamageRequest& xRequest) override { return IsDamageAllowed(xRequest); }
    bool IsDamageAllowed(const Talmor_PhysicalObject_DamageRequest& xRequest);
    // Whether friendly fire is off and uGuid (a player, an actor, or a projectile or trap one of them
    // owns) is on this player's side but not this player: such damage and such claims hurt nobody.
    bool IsSparedByFriendlyFireOf(u32 uGuid) const;
    // The player uGuid fights for, as above; null for none (a soldier, the level).
    static const Talmor_ServerEntity_PlayerInfo* FindPlayerSideOf(u32 uGuid);
    void OnKilledBy(u32 uKillerGuid) override;
    void Kill() override;
    // What the level's end counts, told to every client ahead of it (the end calls this before it goes
    // out): the health-0 record of every actor still in its death step, as a last death may end the
    // level from within that step; and the record of every living player's actor, as the fall that
    // downs the last player (a grenade may down two at once) ends the match in that frame, before the
    // ordinary records have said it.
    static void TellWhatTheLevelsEndCounts();
    // However an actor dies (shot, bled out, given up by its squad), its death is told once.
    void FireDiedEvent() override { FirePhysicalObjectEventOnce(); }
    void PlayDialogue(s32 iType);
    void ChooseDialogueBlueprint();
    u32 GetDialogueBlueprintHash() const { return m_uDialogueBlueprintHash; }
    void SetDialogueBlueprintHash(u32 uHash) { m_uDialogueBlueprintHash = uHash; }
    bool IsDeathDialogueDone() const { return m_ucDeathDialogueDone != 0; }
    void SetOneShotDamage(bool bSet) { m_ucOneShotDamage = bSet ? 1 : 0; }
    bool IsFollowingBody() const { return m_ucFollowBody != 0; }
    // The damage road's view of this actor.
    Talmor_PhysicalObject_DamageActor* GetDamageView() { return m_pxDamageView; }
    // Lets the damage road find the server actors.
    static void InstallDamageActorLookup();

    // Named properties, the message table and the frame update.
    static constexpr u32 uPROPERTY_CHEST_POSITION = 0x119E3493;
    static constexpr u32 uPROPERTY_EYES_POSITION = 0x48F62EFA;
    static constexpr u32 uPROPERTY_MUZZLE_POSITION = 0xC2631EDB;
    static constexpr u32 uPROPERTY_ACTOR_STANCE = 0xF59BE7A6;
    static constexpr u32 uPROPERTY_IS_AIMING = 0x17A2FCFC;
    static constexpr u32 uPROPERTY_IS_IN_COVER = 0xEA2890DC;
    static constexpr u32 uPROPERTY_PLAYER_GS2_NODE = 0x313E17A8;
    static constexpr u32 uPROPERTY_MOUNTED_TURRET = 0xF0226B0D;
    static constexpr u32 uPROPERTY_SQUAD = 0xBD989904;
    static constexpr u32 uPROPERTY_ANCHOR_POINT = 0xBFF55F7C;
    static constexpr u32 uPROPERTY_IS_IN_ANCHOR = 0x57692A30;
    static constexpr u32 uPROPERTY_IS_PLAYER = 0x811D042A;
    static constexpr u32 uSTANCE_ENUMERATION_TYPE = 0x3E341F83;
    static constexpr u32 uNODE_CHEST = 0xE5A85D03;
    static constexpr u32 uNODE_EYES = 0x002FBC62;
    static constexpr u32 uNODE_MUZZLE = 0x0001A7D2;
    static constexpr u32 uMOVE_VEHICLE_PASSENGER_DISMOUNT = 0x0EA857CB;
    static constexpr u32 uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND = 0x50040C36;
    static constexpr u32 uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND_SIDE = 0x5A4CDE8D;
    static constexpr u32 uMOVE_DROPPED = 0xE741BAEE;
    static constexpr u32 uBEHAVIOUR_TREE_PLAYER_AS_AI = 0x2AE83800;
    static constexpr u32 uREWARD_PICKUP = 0xFA2DB6E9;
    static constexpr u32 uDAMAGE_TYPE_DEFAULT = 0xD2C22890;
    static constexpr u16 EVENT_DISMOUNTED = 10002;
    static constexpr u16 EVENT_CORPSE_SEARCHED = 10007;
    static constexpr f32 fMAX_BULLETCAM_SECONDS = 30.0f;
    // The farthest from its actor a client takes a pickup: the pickup search box reaches under
    // 2 m in front, a large pickup adds its own size, and the actor's position here trails its
    // client's by a few frames of running.
    static constexpr f32 fMAX_PICKUP_REACH = 8.0f;
    static constexpr f32 fFOOTSTEP_INTERVAL = 0.1f;
    static constexpr f32 fFOOTSTEP_SPEED = 1.0f;
    static constexpr u32 uNOISE_WALK = 1;
    static constexpr u32 uNOISE_RUN = 0x10000;
    static constexpr u32 uNOISE_NEAR_MISS = 3;
    static constexpr f32 fNOISE_WALK_RADIUS = 10.0f;
    static constexpr f32 fNOISE_RUN_RADIUS = 20.0f;
    static constexpr f32 fNOISE_NEAR_MISS_RADIUS = 5.0f;
    // "Unknown" for any value that is not a stance.
    static const char* GetStanceName(s32 iStance);
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    // bNode: the skeleton's named node; otherwise the marker point of the same hash.
    void GetTargetPoint(Kelto_Vector_3& rxPoint, bool bNode) const;
    void GetEyesPoint(Kelto_Vector_3& rxPoint, bool bNode) const;
    virtual bool CanBeTargeted();
    bool IsInCover();
    // Whether a message that came from another machine may act on this actor.
    bool AcceptsFromMachine(const Kelto_Message& rxMessage) const;
    // Level logic or a pickup the actor took gave it the item: its client's collect of that item is
    // taken once. The oldest grant not yet collected makes room when the list is full.
    void GrantCollect(u32 uItemHash);
    // The reports of refused inventory messages from a client.
    static Kelto_ReportLimiter& GetRefusedInventoryReportLimiter();
    // The reports of move starts from a client that are dropped.
    static Kelto_ReportLimiter& GetRefusedMoveStartReportLimiter();
    // The reports of a client's grabs and searches of a body that are refused.
    static Kelto_ReportLimiter& GetRefusedBodyReportLimiter();
    static constexpr u32 uMAX_COLLECT_GRANTS = 16;
    // The end of a passenger's dismount: the brain resumes, the seats are cleared.
    void FinishDismount();
    void UpdateFootsteps(f32 fFrameTime);
    virtual void MakeFootstepNoise();
    void UpdateLoudestNoise();
    // For every player's actor at once.
    static void SetFootstepNoiseForAll(u8 ucEnabled);
    u8 GetFootstepNoiseEnabled() const { return m_ucFootstepNoiseEnabled; }
    void SetFootstepNoiseEnabled(u8 ucEnabled) { m_ucFootstepNoiseEnabled = ucEnabled; }
    u32 GetLoudestNoiseType() const { return m_uLoudestNoiseType; }
    f32 GetFootstepTimer() const { return m_fFootstepTimer; }
    u32 GetSearchingCorpseGuid() const { return m_uSearchingCorpseGuid; }
    u32 GetPlayerGameSceneNodeGuid() const { return m_uPlayerGameSceneNodeGuid; }
    u32 GetMountedTurretGuid() const { return m_uMountedTurretGuid; }
    u32 GetVehicleGuid() const { return m_uVehicleGuid; }
    void SetBodyHeld(bool bHeld) { m_ucBodyHeld = bHeld ? 1 : 0; }
    void SetFollowingBody(bool bFollow) { m_ucFollowBody = bFollow ? 1 : 0; }
    f32 GetRestoreAmount() const { return m_fRestoreAmount; }
    void SetRespawnTimer(f32 fSeconds) { m_fRespawnTimer = fSeconds; }
    // A player's body handed to the AI for a game-scene sequence, and back.
    void ConvertPlayerToAI(const Kelto_Message& rxMessage);
    void ConvertAIToPlayer();

private:
    // The bounds of a client's report of its inventory: a switch only to an item the server's copy
    // holds (or to none), a collect only of one it holds or was given. A refusal is noted.
    bool TakesClientInventoryMessage(const Kelto_Message& rxMessage);
    // Refuses (false) damage a vehicle protects against; otherwise applies it.
    bool ApplyActorDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bForceKill, bool bUnused);
    bool IsDamageFromFront(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bFlagA);
    bool StopDialogueOnDeath(const Talmor_PhysicalObject_DamageRequest& xRequest, bool bFlagA);
    void OnDeath();
    void TellClientsOfDeath();
    // Its whole record, reliably, standing for the ordinary pass it goes ahead of.
    void TellClientsReliably();
    void GetRescuePosition(bool bFirst, bool bApproach, Kelto_Vector_3& rxPosition);
    // Back on its feet after a revival or a respawn.
    void Revive();
    // An AI soldier revived crouching: the rescue lock goes, and it stands when a duck would end.
    void GetUpAsAfterADuck();
    void SendReward(u32 uToGuid, u32 uRewardHash);

    // Deletes the physics handler and forgets its body.
    void DeletePhysicsHandler();

    Talmor_Actor_PhysicsObjectHandler* m_pxPhysicsObjectHandler;
    Talmor_Inventory_System* m_pxInventory;
    Talmor_Actor_BrainView* m_pxBrainView;
    f32 m_fTurnRate;
    Kelto_Vector_3 m_xTurnAxis;
    u16 m_usCollisionFlags;
    f32 m_fCommandTime;
    u8 m_ucPlayerInitialised;
    s32 m_iMoveSpeed;
    s32 m_iStance;
    s32 m_iMovementState;
    u32 m_uSquadGuid;
    u32 m_uSecondGuid;
    u32 m_uCarrierGuid;
    u32 m_uCarryingBodyGuid = KELTO_GUID_UNREGISTERED;
    bool m_bBeingCarried = false;
    Vesk_GS2_AnimSequenceData m_xAnimSequence;
    Kelto_Vector_3 m_xMovementDirection;
    Kelto_Vector_3 m_xAimDirection;
    Kelto_Vector_3 m_xSavedPosition;
    Kelto_Matrix_3x3 m_xSavedOrientation;
    Kelto_Matrix_3x3 m_xSecondOrientation;
    u32 m_uPlayerInfoGuid;
    u32 m_uFlagsA;
    u32 m_uFlagsB;
    u32 m_uControlModeFlags;
    f32 m_fFootstepTimer;
    f32 m_fFootstepLinger;
    u32 m_uAppearanceHash;
    Talmor_Loadout m_xLoadout;
    u32 m_auSkins[4];
    f32 m_fLastHealth;
    f32 m_fRegenerationTimer;
    f32 m_fRegenerationDelay;
    f32 m_fRegenerationRate;
    f32 m_fInvulnerabilityLeft;
    f32 m_fBulletCamInvulnerability;
    f32 m_fIncapacitationChance;
    f32 m_fAIBleedOutTime;
    f32 m_fTuningValue;
    f32 m_fBrainChance;
    f32 m_fBleedOutLeft;
    f32 m_fPlayerBleedOutTime;
    u32 m_uReviveTargetGuid;
    u32 m_uReviverGuid;
    bool m_bRescuable = true;
    f32 m_fReviveTimeLeft;
    f32 m_fPostReviveTimer;
    f32 m_fReviveTimeByAI;
    f32 m_fReviveTimeByPlayer;
    f32 m_fPostReviveInvulnerability;
    u32 m_uPlayerGameSceneNodeGuid;
    bool m_bAIIgnored;
    bool m_bPlayerGS2Finished;
    bool m_bForceNextDamageReaction;
    f32 m_fDuckWindow;
    f32 m_fDuckWindowLeft;
    f32 m_fDuckDelay;
    f32 m_fDuckDelayLeft;
    f32 m_fDuckDuration;
    f32 m_fDuckTimeLeft;
    u8 m_ucDucking;
    f32 m_fLastForcedStateTime;
    // The travel a player's reports may still take and the most it may grow to, as of
    // m_fMoveAllowanceTime (synced clock; below 0 before the first report), and when the last
    // correction was sent.
    f32 m_fMoveAllowance = 0.0f;
    f32 m_fMoveAllowanceMost = 0.0f;
    f32 m_fMoveAllowanceTime = -1.0f;
    f32 m_fLastMoveCorrectionTime = -1.0f;
    // Since when the reports find the body down (synced clock: the last time they found it on its
    // feet; below 0 while it stands), and how far the reports in flight at the down carried it.
    f32 m_fDownSince = -1.0f;
    f32 m_fDownTravel = 0.0f;
    Talmor_PlaceHistory m_xPlaceHistory;
    // The travel of the newest taken report and when it was taken (synced clock; below 0: none).
    f32 m_fLastReportStep = 0.0f;
    f32 m_fLastReportStepTime = -1.0f;
    // The lead a remote player's command time takes over its report's stamp (its ping and the
    // command delay), as of the report stamped m_fCommandLeadTime (below 0: none yet).
    f32 m_fCommandLead = 0.0f;
    f32 m_fCommandLeadTime = -1.0f;
    // The rounds of its guns that near misses have counted, the near misses they still back and
    // since when (synced clock).
    u32 m_uNearMissRoundsCounted = 0;
    u32 m_uNearMissesBacked = 0;
    f32 m_fNearMissBackedTime = 0.0f;
    f32 m_fRespawnTimer;
    u32 m_uLoudestNoiseType;
    u8 m_ucFootstepNoiseEnabled;
    u32 m_uAnchorGuid;
    s32 m_iActorKind = 0;
    bool m_bShowingScopeGlint = false;
    u32 m_uMountedTurretGuid;
    u32 m_uVehicleGuid;
    u32 m_uMarkupVolumeGuid;
    u32 m_uDialogueBlueprintHash;
    u32 m_uSpawnControllerGuid;
    s32 m_iLastDialogueType;
    u32 m_uSearchingCorpseGuid;
    // Items given to the actor whose collect its client has not reported yet.
    u32 m_auCollectGrants[uMAX_COLLECT_GRANTS] = {};
    u32 m_uNumCollectGrants = 0;
    u8 m_ucFollowBody;
    u8 m_ucBodyHeld;
    u8 m_ucSavedTransformValid;
    u8 m_ucOneShotDamage;
    u8 m_ucDeathDialogueDone;
    // In its death step, the death's reliable record not yet sent.
    bool m_bDeathUntold = false;

    // Health restoration.
    u8 m_ucRestoreRunning;
    u8 m_ucRestoreFirstStep;
    u32 m_uRestoreMode;
    f32 m_fRestoreAmount;
    f32 m_fRestoreDuration;
    f32 m_fRestoreElapsed;
    f32 m_fRestoreStartHealth;

    // The swept box.
    Kelto_Vector_3 m_xSweptStart;
    Kelto_Vector_3 m_xSweptEnd;
    Kelto_OBB m_xSweptBox;
    f32 m_fSweptLengthValue;

    f32 m_afLightSamples[3];
    f32 m_fLightAverage;
    Talmor_PhysicalObject_DamageActor* m_pxDamageView;
    Talmor_Actor_GhostImageController* m_pxGhostImageController = nullptr;

    // Loadout, appearance, the saved block and the client create data.
public:
    enum SkinSlot : u32
    {
        TALMOR_SKIN_SLOT_BODY = 0,
        TALMOR_SKIN_SLOT_HEAD = 1,
        TALMOR_SKIN_SLOT_INTERNALS = 2,
        TALMOR_SKIN_SLOT_FACE = 3,
        TALMOR_NUM_SKIN_SLOTS = 4,
    };
    static constexpr u32 uCHUNK_VERSION = 26;
    static constexpr u32 uBLUEPRINT_TYPE_LOADOUT = 0x1410F8A8;
    static constexpr u32 uBLUEPRINT_TYPE_WEAPON = 0x9372777F;
    static constexpr u32 uBLUEPRINT_TYPE_SKIN_SET = 0xD26329EF;
    static constexpr u32 uBP_SKILL_BODY = 0x76B57373;
    static constexpr u32 uBP_SKILL_INTERNALS = 0x4CB25225;
    static constexpr u32 uBP_FACE = 0x8329F6FF;

    // Turns the loadout record and its blueprint into the inventory; false when the actor has
    // no inventory or no item could be made the default. Left alone while restarting from a checkpoint.
    virtual bool SetupLoadout();
    // A negative count gives infinite ammunition (AddWeapon) or an infinite item (AddItem).
    void AddWeapon(u32 uWeaponHash, s32 iAmmo);
    // The item made, or null.
    Talmor_Inventory_Item* AddItem(u32 uItemHash, s32 iCount);
    // The weapon the weapons group holds in slot 0..2; 0 when there is none.
    u32 GetWeaponHashInSlot(u32 uSlot) const;

    // Chooses the skins, head, hat and element set from the blueprint and its skin sets, by the
    // actor's GUID and its squad's, so that a reloaded level looks the same.
    virtual void ChooseSkins(const Kelto_Blueprint* pxBlueprint);
    u32 GetSkinHashIDByIndex(u32 uIndex) const { return uIndex < TALMOR_NUM_SKIN_SLOTS ? m_auSkins[uIndex] : 0; }
    void SetSkinHashIDByIndex(u32 uValue, u32 uIndex)
    {
        if (uIndex < TALMOR_NUM_SKIN_SLOTS)
            m_auSkins[uIndex] = uValue;
    }
    u32 GetHeadAttachmentHash() const { return m_uHeadAttachmentHash; }
    u32 GetElementsHash() const { return m_uElementsHash; }
    // The collision-proxy set that follows the actor's control.
    u32 GetCollisionDescriptorHash() const { return IsPlayer() ? uCOLLISION_DESCRIPTOR_PLAYER : uCOLLISION_DESCRIPTOR_AI; }
    bool IsSavedTransformValid() const { return m_ucSavedTransformValid != 0; }

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

private:
    u32 m_uHeadAttachmentHash = 0;
    u32 m_uElementsHash = 0;
};

#endif
