#ifndef TALMOR_MOVEMENT_SYSTEM_H
#define TALMOR_MOVEMENT_SYSTEM_H

// The actors' movement system: it believes the move reports of the actors that
// players control (never those of this server's own AI actors, which it runs
// itself), treats the local player's objects as controlled here, reports chain
// ends on the server, and gives the actor's code its current move as a game
// move.

#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"

class Talmor_ClientEntity_Actor;
class Talmor_MoveData_Animation;
// A game move's animation track.
using Talmor_MoveData = Talmor_MoveData_Animation;

// What the actors' movement system and the actor reach of a game move; Talmor_Move answers it.
class Talmor_Move_GameOperations
{
public:
    virtual ~Talmor_Move_GameOperations() {}
    virtual bool GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue) = 0;
    virtual Talmor_MoveData* GetMoveData() = 0;
    virtual void PassAnimationFlags(u32 uFlags) = 0;
    // The game move's own flag word (not the engine move's).
    virtual u32 GetGameFlags() const = 0;
    virtual void SetGameFlags(u32 uFlags) = 0;
    // The move's kind number, the movement state it imposes on its actor (0: none) and its
    // permission word (bits 4, 5, 6 and 10 are the actor's: weapon use, stance change,
    // interaction, idle animations).
    virtual u32 GetMoveKind() const { return 0; }
    virtual u32 GetMovementState() const { return 0; }
    virtual u32 GetPermissions() const { return 0; }
    // The animation state entry the move's animation shows (the body rig poses by it), null when
    // none; whether its animation plays in the actor's states group, holding the locomotion.
    virtual const class Talmor_Actor_AnimStateData* GetAnimStateEntry() const { return nullptr; }
    virtual bool PlaysInStatesGroup() const { return false; }
};

class Talmor_Movement_System : public Kelto_Movement_System
{
public:
    static const u32 uGAME_MOVE_FLAG_BIT3 = 0x8;
    static const u32 uGAME_MOVE_FLAG_BIT7 = 0x80;

    // Chain ends are reported exactly when this machine runs with the game's server setting.
    Talmor_Movement_System(Kelto_ClientEntity_PhysicalObject* pxOwner, Talmor_ClientEntity_Actor* pxActor);
    ~Talmor_Movement_System() override;

    bool AcceptMoveNotificationFrom(u32 uSenderGuid) override;
    bool IsLocallyControlled(u32 uGuid) override;
    // A player's actor that another machine plays: its body goes where that machine's reports put it.
    bool IsOwnerDrivenByPeer() override;

    Talmor_ClientEntity_Actor* GetActor() const { return m_pxActor; }

    // The current move as a game move; each answers false or null, or does nothing, without one.
    bool GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue);
    Talmor_MoveData* GetCurrentMoveData();
    bool IsCurrentMoveFlagBit7Set();
    void PassAnimationFlagsToCurrentMove(u32 uFlags);
    void SetCurrentMoveFlagBit3();

    // The current move as a game move; null without one.
    Talmor_Move_GameOperations* GetCurrentGameMove() const;

private:

    Talmor_ClientEntity_Actor* m_pxActor;
    // The last move asked of GetCurrentGameMove and its game side. The system owns its moves until
    // it goes, so a move seen again is the same object, and the actor asks many times a frame.
    mutable const Kelto_Move* m_pxCastMove = nullptr;
    mutable Talmor_Move_GameOperations* m_pxCastGameMove = nullptr;
};

// Frees what the game's moves share between actors; the game core calls it when a level shuts down.
void Talmor_Moves_FreeSharedData();

#endif
