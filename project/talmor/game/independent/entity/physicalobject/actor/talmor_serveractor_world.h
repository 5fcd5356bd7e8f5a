#ifndef TALMOR_SERVERACTOR_WORLD_H
#define TALMOR_SERVERACTOR_WORLD_H

// What the server actor asks of the systems around it for its stance, its
// movement, its damage and its dialogue: the client twin's moves and animation,
// the body's physics handler, the world's rays, the brain's knowledge, and the
// squads, vehicles and pickups of the level. The server's answers come from
// those systems (absent ones answer "nothing there"); a test installs its own.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;
class Talmor_Inventory_Item;
class Talmor_ClientEntity_Actor;
struct Talmor_ProjectileLaunchData;
class Talmor_ServerEntity_Actor;
class Vesk_Project_Sound_Registry;
class Talmor_Inventory_System;

// What the server actor's frame update reads of its client twin.
struct Talmor_ServerActor_TwinFrame
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    u32 m_uTurretGuid = 999;
    // The current move imposes movement state 20 or 21 (mounting or leaving a turret). Asked only when
    // m_uTurretGuid differs from m_uCountedTurretGuid: the move matters only to a change of turret.
    bool m_bTurretMove = false;
    // Given by the asker and kept: the turret the server actor counts itself on.
    u32 m_uCountedTurretGuid = 999;
    // 999 unless the client asked for the body to be killed.
    u32 m_uKillRequestGuid = 999;
    bool m_bActive = true;
    bool m_bHasAnimationHandler = false;
    // The handler still plays its body animations.
    bool m_bPlayingBodyAnimations = false;
    bool m_bHasRagdoll = false;
    // Bit 0 of the ragdoll's flag word.
    bool m_bRagdollFlag0 = false;
    Kelto_Vector_3 m_xRagdollRoot = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bWeaponDropped = false;
    // The twin's model is ready: its handler has made the animation its body is posed by.
    bool m_bModelReady = false;
};

// The move the client twin plays, as the position update reads it.
struct Talmor_ServerActor_Move
{
    // Bits 13-16: the position update method; bits 9-12: nonzero when the move gives the
    // orientation; bit 1: the body is not kept upright.
    u32 m_uFlags = 0;
    Kelto_Vector_3 m_xPositionDelta = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // Where the move has the body now: what a move that places the body (method 2) hands on.
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation;

    u32 GetPositionMethod() const { return (m_uFlags >> 13) & 0xFu; }
    bool GivesOrientation() const { return ((m_uFlags >> 9) & 0xFu) != 0; }
    bool KeepsUpright() const { return (m_uFlags & 0x2u) == 0; }
};

// What a new weapon pickup is made with.
struct Talmor_ServerActor_PickupRequest
{
    u32 m_uGuid = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation;
    Kelto_Vector_3 m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xSpin = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uBlueprintHash = 0;
    s32 m_iRounds = -1;
    bool m_bFlag = false;
};

class Talmor_ServerActor_World
{
public:
    virtual ~Talmor_ServerActor_World() = default;

    // The installed world; the server's own when none is.
    static Talmor_ServerActor_World& Get();
    // Null restores the server's own.
    static void Set(Talmor_ServerActor_World* pxWorld);

    // The client twin: the client actor of the same GUID, not marked for destruction. A server
    // actor asks for its twin several times a frame (its frame, move, root motion, target point),
    // so the twin found is kept while it lives: until a client actor is created or destroyed (the
    // list's membership moves on) or this one is marked for destruction. Main thread only; other
    // threads look in the list.
    static Talmor_ClientEntity_Actor* FindTwin(u32 uGuid);
    virtual bool TwinExists(u32 uGuid);
    // Whether the twin's movement system holds the move of that hash: one its machine can start.
    virtual bool TwinHasMove(u32 uGuid, u32 uMoveHash);
    virtual void SetTwinStance(u32 uGuid, s32 iStance);
    // Starts a stance-change move on the twin, towards the target point when one is given.
    virtual void StartTwinMove(u32 uGuid, u32 uMoveId, const Kelto_Vector_3* pxTarget);
    // The two rescue offsets in the actor's frame; false when the twin gives none.
    virtual bool GetRescueOffsets(u32 uGuid, Kelto_Vector_3& rxFirst, Kelto_Vector_3& rxSecond);
    // False when the twin plays no move.
    virtual bool GetTwinMove(u32 uGuid, Talmor_ServerActor_Move& rxMove);
    // The root motion of the twin's body animation; false without a body rig or animation.
    virtual bool GetTwinRootMotion(u32 uGuid, Kelto_Vector_3& rxTranslation);
    virtual bool GetTwinRootRotation(u32 uGuid, f32& rfRate, Kelto_Vector_3& rxAxis);
    // Where the twin hangs on its parent; false without an attachment.
    virtual bool GetTwinAttachmentTransform(u32 uGuid, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    // Lets the model at a marker of the twin's animation fall away with a velocity.
    virtual void ReleaseTwinAttachment(u32 uGuid, u32 uMarkerHash, const Kelto_Vector_3& xVelocity);
    // The twin's body box (local) and velocity; false when it has no physics.
    virtual bool GetTwinBody(u32 uGuid, Kelto_Bounding_Box& rxBox, Kelto_Vector_3& rxVelocity);

    // The actor's physics-object handler, which moves its body.
    virtual bool HasPhysicsHandler(const Talmor_ServerEntity_Actor& xActor);
    // 0 no support, 1 supported, 2 supported on a body marked 0x2000.
    virtual u32 GetGroundContact(const Talmor_ServerEntity_Actor& xActor);
    virtual void NotifyStance(Talmor_ServerEntity_Actor& xActor, s32 iStance);
    virtual void SetCollisionProxies(Talmor_ServerEntity_Actor& xActor, u32 uDescriptorHash, u32 uProxyMode);
    virtual void MoveWithOrientation(Talmor_ServerEntity_Actor& xActor, const Kelto_Matrix_3x3& xOrientation,
                                     const Kelto_Vector_3& xTranslation);
    virtual void MoveWithTurn(Talmor_ServerEntity_Actor& xActor, f32 fFrameTime, const Kelto_Vector_3& xAxis,
                              f32 fRate, const Kelto_Vector_3& xTranslation, bool bKeepUpright, bool bFlag);
    // Places the body at the position, in the orientation.
    virtual void CalculateMovement(Talmor_ServerEntity_Actor& xActor, f32 fFrameTime,
                                   const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xPosition,
                                   bool bKeepUpright);

    // Rays: the distance to the first hit, or a negative value when nothing is hit.
    virtual f32 QueryWorldAndEntities(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength,
                                      u32 uIgnoreGuid);
    virtual f32 QueryWorld(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength);
    // The same against the level's geometry a player's body meets, as its physics collides with it.
    virtual f32 QueryBodyWay(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength);

    // A marker on the actor's skin; false without skin or marker.
    virtual bool GetMarkerTransform(Talmor_ServerEntity_Actor& xActor, u32 uMarkerHash, Kelto_Vector_3& rxPosition,
                                    Kelto_Matrix_3x3& rxOrientation);
    virtual void CreatePickup(const Talmor_ServerActor_PickupRequest& xRequest);

    // The actor's brain.
    virtual bool HasBrain(const Talmor_ServerEntity_Actor& xActor);
    // Whether the brain's senses hold a record of the entity.
    virtual bool BrainKnowsOf(const Talmor_ServerEntity_Actor& xActor, u32 uGuid);
    // 999 when nobody is rescuing the actor.
    virtual u32 GetRescueActorGuid(const Talmor_ServerEntity_Actor& xActor);
    // Tells the brain's touch sense that the attacker hit the actor (kind 1, "Damage") or touched it (0).
    virtual void ReportTouch(Talmor_ServerEntity_Actor& xActor, u32 uAttackerGuid, f32 fStrength, u32 uKind);
    virtual u32 GetRewardState(const Talmor_ServerEntity_Actor& xActor);

    // Whether the match is being played (players' commands count only then).
    virtual bool IsGamePlaying();
    // The transport's ping of a player's machine in milliseconds (999 until it is first measured); 0 while the
    // network is not running.
    virtual f32 GetPlayerLatency(u32 uPlayerGuid);
    virtual bool IsLocalPlayerGuid(u32 uPlayerGuid);

    // Presentation on this machine.
    virtual bool IsCameraCutscenePlaying();
    virtual bool IsBulletCameraActive();
    // While the bullet camera runs: whether it keeps this actor from harm.
    virtual bool DoesBulletCameraProtect(u32 uActorGuid);

    // The other entities of the level.
    // The member of a squad whose stored position is nearest a point; false when there is no
    // such squad. The GUID is 999 when the squad has no member.
    virtual bool FindNearestSquadMember(u32 uSquadGuid, const Kelto_Vector_3& xPosition, u32& ruMemberGuid,
                                        f32& rfDistanceSquared);
    // Whether the entity is a tank, and its flag byte.
    virtual bool IsTank(u32 uGuid, bool& rbFlag);
    // False when the entity is no server vehicle.
    virtual bool GetVehicleAllegiance(u32 uGuid, u32& ruAllegiance);
    // Every seat of a vehicle that is not destroyed dismounts.
    virtual void DismountVehicle(u32 uVehicleGuid);
    virtual Talmor_Inventory_Item* GetTurretWeapon(u32 uTurretGuid);
    // The markup volume around a point, trying the hinted one first; false outside every volume.
    virtual bool FindMarkupVolume(const Kelto_Vector_3& xPosition, u32 uHintGuid, u32& ruVolumeGuid, bool& rbFlag);
    // The lighting coefficients at a point (four rows of red, green, blue); false without lighting.
    virtual bool SampleLighting(const Kelto_Vector_3& xPosition, f32 aafCoefficients[4][3]);

    // The message table, the properties and the frame update.
    // The twin's chest (or eyes) point: the node or marker of its skin, else its model's height;
    // false without a twin.
    virtual bool GetTwinTargetPoint(u32 uGuid, bool bEyes, bool bNode, Kelto_Vector_3& rxPoint);
    // What the frame update follows of the twin; false without a twin.
    virtual bool GetTwinFrame(u32 uGuid, Talmor_ServerActor_TwinFrame& rxFrame);
    // The twin's physics handed over to the server actor for a game-scene sequence, and back.
    virtual void HandOverTwinPhysics(Talmor_ServerEntity_Actor& xActor);
    virtual void TakeBackTwinPhysics(Talmor_ServerEntity_Actor& xActor);
    // Whether an AI cover move plays on the twin.
    virtual bool IsTwinInAICover(u32 uGuid);
    // Whether the actor's brain holds a cover point (its blackboard's "Current Coverpoint" names one).
    virtual bool HoldsAICoverPoint(const Talmor_ServerEntity_Actor& xActor);
    // The noises AI hears; null without the AI system.
    virtual const Vesk_Project_Sound_Registry* GetSoundRegistry();
    // Reports a noise to the AI, under the game AI's rules of what is heard.
    virtual void RegisterProjectSound(u32 uSourceGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, f32 fRadius);
    virtual bool IsSilentFootstepsCheatOn();
    // The turrets, projectiles, traps, pickups and vehicles the messages name.
    virtual bool IsTurretActive(u32 uTurretGuid);
    virtual void BrainUseTurret(Talmor_ServerEntity_Actor& xActor, u32 uTurretGuid);
    virtual void BrainLeaveTurret(Talmor_ServerEntity_Actor& xActor);
    // A projectile made at once and launched goes ahead, and so does this machine's own; a held one
    // a client asks for needs a unit of the throwing item the holder's inventory has for it, which
    // it then spends, and no more held at once than the item holds at most.
    virtual void CreateGenericProjectile(const Kelto_Message& rxMessage, Talmor_Inventory_System* pxHolder);
    // A trap the holder's inventory lays now (its item in a use, with a unit it then spends).
    virtual void CreateTrap(const Kelto_Message& rxMessage, Talmor_Inventory_System* pxHolder);
    // Releases a projectile the actor holds; false when it does not exist, flies already or is
    // another's. The body of the ignore GUID is not collided with (999 once the actor is dead).
    virtual bool LaunchProjectile(u32 uActorGuid, const Talmor_ProjectileLaunchData& xLaunch, u32 uIgnoreGuid);
    // False when the pickup does not exist. Flag bit 0: collected already; the reward value is the
    // gold index.
    virtual bool GetPickup(u32 uPickupGuid, s32& riType, u32& ruFlags, u32& ruRewardValue);
    virtual void CollectPickup(u32 uPickupGuid, u32 uActorGuid);
    // The weapon and the item the pickup gives (0 for none, and both 0 when it does not exist).
    virtual void GetPickupItems(u32 uPickupGuid, u32& ruWeapon, u32& ruItem);
    // False when the pickup does not exist.
    virtual bool GetPickupPosition(u32 uPickupGuid, Kelto_Vector_3& rxPosition);
    // False when the GUID names no server vehicle.
    virtual bool RemoveVehiclePassenger(u32 uVehicleGuid, u32 uActorGuid);
    virtual void UpdateBrainKnowledgeNow(Talmor_ServerEntity_Actor& xActor, f32 fFrameTime);
    // The respawn request of the player's client player-info entity.
    virtual bool IsRespawnRequested(u32 uPlayerInfoGuid);
};

#endif
