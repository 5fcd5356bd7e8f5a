#ifndef TALMOR_BEHAVIOUR_BTA_TURRET_H
#define TALMOR_BEHAVIOUR_BTA_TURRET_H

// The soldier's turret actions: mount and dismount the turret the brain has been asked to use
// (by its squad or by message). The mount and dismount are moves of the actor: the nodes ask
// for them and watch which turret the actor is on; walking to the turret is left to the tree's
// movement nodes.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Project_Brain;

// What both turret actions share: the move request.
class Talmor_Behaviour_BTA_TurretBase : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uMOVE_MOUNT_TURRET = 20;
    static constexpr u32 uMOVE_DISMOUNT_TURRET = 21;

    Talmor_Behaviour_BTA_TurretBase(u32 uType, Vesk_Project_Brain* pxBrain);

protected:
    // Asks the actor's move tests handler for the move of that request kind towards the entity.
    virtual void RequestTurretMove(u32 uKind, u32 uEntityGuid);
    bool ReadBlock(Kelto_Chunk_Stream& xStream, const char* szClass);
    void WriteBlock(Kelto_Chunk_Stream& xStream);
};

class Talmor_Behaviour_BTA_MountTurret : public Talmor_Behaviour_BTA_TurretBase
{
public:
    static constexpr u32 uTYPE = 1016;
    static constexpr u32 uCHUNK_VERSION = 1;
    static constexpr s32 iSTANCE_STANDING = 2;

    explicit Talmor_Behaviour_BTA_MountTurret(Vesk_Project_Brain* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
};

class Talmor_Behaviour_BTA_DismountTurret : public Talmor_Behaviour_BTA_TurretBase
{
public:
    static constexpr u32 uTYPE = 1017;
    static constexpr u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_DismountTurret(Vesk_Project_Brain* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool CanBeInterrupted() override { return m_bDone; }

    bool IsDone() const { return m_bDone; }

private:
    bool m_bDone;
};

#endif
