#ifndef TALMOR_MOVES_TURRET_H
#define TALMOR_MOVES_TURRET_H

// The moves that take a soldier onto a mounted turret, turn its body while it works the gun, and take it
// off again. The actor counts as on the turret from the middle of the mount animation to the middle of the
// dismount animation; the turret's occupier is the actor from the mount's start to the dismount's end.

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves.h"

// The local player's HUD prompts, which the mount and dismount show and take away; the dedicated server
// has none.
class Talmor_Move_TurretPrompts
{
public:
    // The dismount prompt is the one of context move 21, and its prompt is number 53.
    static constexpr u32 uDISMOUNT_MOVE_KIND = 21;
    static constexpr u32 uDISMOUNT_PROMPT = 53;

    virtual ~Talmor_Move_TurretPrompts() {}
    virtual void AddMovePrompt(u32 uMoveKind, u32 uTargetGuid) = 0;
    virtual void RemovePromptForGuid(u32 uPrompt, u32 uTargetGuid) = 0;

    static void Set(Talmor_Move_TurretPrompts* pxPrompts);
    static Talmor_Move_TurretPrompts* Get();
};

class Talmor_Move_Mount : public Talmor_Move
{
public:
    static constexpr u32 uANIMATION_KEY = 0x892B4CE9;
    // The turret's third animation is the actor's mount, the fourth its dismount.
    static constexpr u32 uTURRET_MOUNT_ANIMATION = 2;
    static constexpr u32 uTURRET_DISMOUNT_ANIMATION = 3;
    static constexpr f32 fON_TURRET_PROGRESS = 0.5f;
    static constexpr f32 fTRACK_SHARE = 0.3f;

    explicit Talmor_Move_Mount(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Mount"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Abort() override;
    void Finish() override;

    u32 GetTurretGuid() const { return m_uTurretGuid; }

private:
    u32 m_uTurretGuid;
    u32 m_uAnimationKey;
};

// Started by the body rig whenever the actor on a turret must turn with it: its start record carries the
// turn animation in place of an animation key.
class Talmor_Move_Turret_Turn : public Talmor_Move
{
public:
    static constexpr u32 uANIMATION_PRIORITY = 0x2C000;
    static constexpr f32 fTRACK_SHARE = 0.2f;

    explicit Talmor_Move_Turret_Turn(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Turret_Turn"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
};

class Talmor_Move_Dismount : public Talmor_Move
{
public:
    static constexpr u32 uANIMATION_KEY = 0x9E22DD7B;

    explicit Talmor_Move_Dismount(Kelto_Movement_System* pxMovementSystem);
    const char* GetName() const override { return "Talmor_Move_Dismount"; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override;
    Kelto_Move* Update() override;
    void Finish() override;

    u32 GetTurretGuid() const { return m_uTurretGuid; }

private:
    u32 m_uAnimationKey;
    u32 m_uTurretGuid;
};

#endif
