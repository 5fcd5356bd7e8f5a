#ifndef TALMOR_MOVES_PAIRED_H
#define TALMOR_MOVES_PAIRED_H

// The moves two soldiers play together, and those a soldier plays over something at its feet.
// A stealth kill, a grab and a drop start their partner's move themselves: the killer's, the
// carrier's and the dropper's Start hands the partner's client actor a move-start record of its
// own making, at once and through its message handler, so both bodies change in one frame. The
// revival chain follows the actor's resuscitation flags; the corpse search and the crate use play
// one animation each, turning the actor to what it works on.

#include "kelto/independent/animation/kelto_animation_roottransformsource.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"

class Kelto_Blueprint;

// The name the game's moves know the animation core's root-transform source by.
using Kelto_Animation_TransformSource = Kelto_Animation_RootTransformSource;

// A root transform that is known beforehand: where a body leaving its ragdoll is to be put.
class Talmor_FixedTransformSource : public Kelto_Animation_RootTransformSource
{
public:
    Talmor_FixedTransformSource(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation)
        : m_xPosition(xPosition), m_xRotation(xRotation)
    {
    }
    bool GetRootTransform(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation, const Kelto_Hierarchy_Tween&,
                          const Kelto_Animation&) override
    {
        rxPosition = m_xPosition;
        rxRotation = m_xRotation;
        return true;
    }

private:
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xRotation;
};

// What the paired moves share: the partner's start, handed over at once.
class Talmor_PairedMove : public Talmor_Move
{
public:
    Talmor_PairedMove(Kelto_Movement_System* pxMovementSystem, u32 uHash) : Talmor_Move(pxMovementSystem, uHash) {}

protected:
    // A partner named by the record must be another actor: the record may come from a player's
    // machine, and a start aimed back at this actor would re-enter its own movement system while
    // this start is still under way (the start fails: a note for a peer's record, a report for one
    // built here).
    bool IsPartnerAllowed(const Kelto_Message_MoveStart* pxRequest, u32 uPartnerGuid) const;
    // Builds the partner's start record and hands it to the partner's client actor, when it exists;
    // a message that cannot be had skips the partner's start. A record built from another machine's
    // request (this start's), or started on an actor another machine plays, goes as from that machine.
    void StartPartner(const Kelto_Message_MoveStart* pxRequest, u32 uPartnerGuid, const Talmor_MoveStartData& xRecord);
};

class Talmor_Move_StealthKill : public Talmor_PairedMove
{
public:
    static constexpr u32 uKEY_STANDING = 0x5DBB8516;
    static constexpr u32 uKEY_CROUCHED = 0x81CA4C69;
    static constexpr u32 uVICTIM_KEY_STANDING = 0x1E9B9257;
    static constexpr u32 uVICTIM_KEY_OTHER = 0x7A15D0EA;

    explicit Talmor_Move_StealthKill(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_StealthKill"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
};

class Talmor_Move_StealthKilled : public Talmor_Move
{
public:
    static constexpr u32 uPRIORITY = 256;

    explicit Talmor_Move_StealthKilled(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_StealthKilled"; }
    bool IsFinished() override;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;
};

// The grab point's blueprint keys.
struct Talmor_GrabPoint
{
    static constexpr u32 uKEY_GRAB_ANIMATION = 0x50942464;
    static constexpr u32 uKEY_GRABBED_ANIMATION = 0x1BA0DD29;
    static constexpr u32 uKEY_PICKUP_ANIMATION = 0xA89D4714;
    static constexpr u32 uKEY_PICKEDUP_ANIMATION = 0x27372727;
    static constexpr u32 uKEY_OFFSET_X = 0x4488FEC4;
    static constexpr u32 uKEY_OFFSET_Y = 0x4488FEC5;
    static constexpr u32 uKEY_OFFSET_Z = 0x4488FEC6;
    static constexpr u32 uKEY_TURN = 0x46445523;
    // The carried body's loop in its animation set; the carrier's drop in the carrier's.
    static constexpr u32 uKEY_CARRIED_LOOP = 0x1661BDB9;
    static constexpr u32 uKEY_CARRIER_DROP = 0x8E398EB5;
    static constexpr u32 uDROPPED_KEY_MATCHED = 0xDC07AA3A;
    static constexpr u32 uDROPPED_KEY_OTHER = 0x965F8A31;
    // Where the body sits on the carrier.
    static constexpr u32 uCARRY_NODE = 0x888689A5;

    static const Kelto_Blueprint* Find(u32 uHash);
};

class Talmor_Move_GrabBody : public Talmor_PairedMove
{
public:
    static constexpr f32 fTRACK_PART = 0.3f;

    explicit Talmor_Move_GrabBody(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_GrabBody"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
};

class Talmor_Move_PickupBody : public Talmor_Move
{
public:
    explicit Talmor_Move_PickupBody(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_PickupBody"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void UpdateMoveData(f32 fFrameTime) override;
    void Finish() override;

    void SetGrabPoint(u32 uHash) { m_uGrabPointHash = uHash; }
    u32 GetGrabPoint() const { return m_uGrabPointHash; }

private:
    u32 m_uGrabPointHash;
};

class Talmor_Move_Grabbed : public Talmor_Move
{
public:
    static constexpr f32 fRAGDOLL_TWEEN_IN = 0.5f;

    explicit Talmor_Move_Grabbed(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Grabbed"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_Pickedup : public Talmor_Move
{
public:
    explicit Talmor_Move_Pickedup(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Pickedup"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void Finish() override;

    void SetGrabPoint(u32 uHash) { m_uGrabPointHash = uHash; }
    u32 GetGrabPoint() const { return m_uGrabPointHash; }

private:
    u32 m_uGrabPointHash;
};

class Talmor_Move_Carried : public Talmor_Move
{
public:
    explicit Talmor_Move_Carried(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Carried"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
};

class Talmor_Move_DropBody : public Talmor_PairedMove
{
public:
    explicit Talmor_Move_DropBody(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_DropBody"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Abort() override;
    void Finish() override;

private:
    void EndDrop();
};

class Talmor_Move_Dropped : public Talmor_Move
{
public:
    explicit Talmor_Move_Dropped(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Dropped"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void UpdateMoveData(f32 fFrameTime) override;
    bool IsFinished() override;
    void Abort() override;
    void Finish() override;

    u32 GetCarrierDropAnimation() const { return m_uCarrierDropAnimation; }

private:
    void EndDropped();

    u32 m_uCarrierDropAnimation;
};

// The revival: Start, then Loop while the actor keeps reviving, then End once the revival is
// complete. A revival that stops short tweens the running move out and brings the weapon back.
// The revival's first two stages: each ends when the paired revival is over, and one that ends
// with no stage to follow puts its animation away and draws the weapon again.
class Talmor_Move_RevivalStage : public Talmor_Move
{
public:
    Talmor_Move_RevivalStage(Kelto_Movement_System* pxMovementSystem, u32 uMoveID);
    void UpdateMoveData(f32 fFrameTime) override;
    bool IsFinished() override;
    void Abort() override;
    void Finish() override;

protected:
    bool m_bDone;
};

class Talmor_Move_ResuscitationStart : public Talmor_Move_RevivalStage
{
public:
    static constexpr u32 uKEY = 0x2A6DE81B;

    explicit Talmor_Move_ResuscitationStart(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ResuscitationStart"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_ResuscitationLoop : public Talmor_Move_RevivalStage
{
public:
    static constexpr u32 uKEY = 0x35D2D7C2;
    static constexpr u32 uLOOPED = 0x10000;

    explicit Talmor_Move_ResuscitationLoop(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ResuscitationLoop"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_ResuscitationEnd : public Talmor_Move
{
public:
    static constexpr u32 uKEY = 0xCFD2237B;

    explicit Talmor_Move_ResuscitationEnd(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_ResuscitationEnd"; }
    bool CanStart() override;
    using Talmor_Move::CanStart;
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    void UpdateMoveData(f32 fFrameTime) override;
    void Abort() override;
    void Finish() override;

    bool HasDrawnWeapon() const { return m_bWeaponDrawn; }

private:
    void DrawWeaponOnce();

    bool m_bWeaponDrawn;
};

// Turns the actor to what it works on and plays the class's own animation; the key in the start
// record is not used.
class Talmor_Move_WorkAtFeet : public Talmor_Move
{
public:
    static constexpr f32 fTURN_TIME = 0.75f;

    Talmor_Move_WorkAtFeet(Kelto_Movement_System* pxMovementSystem, u32 uHash, u32 uAnimationKey);
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;

protected:
    u32 m_uAnimationKey;
};

class Talmor_Move_SearchCorpse : public Talmor_Move_WorkAtFeet
{
public:
    static constexpr u32 uKEY = 0x22330324;
    static constexpr u32 uTAG_SEARCH = 0x200;

    explicit Talmor_Move_SearchCorpse(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_SearchCorpse"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Finish() override;

    bool HasSearched() const { return m_bSearched; }

private:
    void SearchNow();

    bool m_bSearched;
};

class Talmor_Move_UseCrate : public Talmor_Move_WorkAtFeet
{
public:
    static constexpr u32 uKEY = 0xEF57FA9C;

    explicit Talmor_Move_UseCrate(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_UseCrate"; }
};

#endif
