#ifndef TALMOR_BEHAVIOUR_BTA_SIDESTEP_H
#define TALMOR_BEHAVIOUR_BTA_SIDESTEP_H

// Two actions that move a soldier a short way aside with a movement child. Active Avoidance
// steps it out of the box of an object on its brain's avoidance list (a vehicle driving at it);
// Strafe steps it to the side of a target from which the target can be seen, or straight back.

#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_Behaviour_Movement;
class Vesk_Project_Brain;
namespace Kelto_Navigation
{
class NavigationFunctor;
}

class Talmor_Behaviour_BTA_ActiveAvoidance : public Vesk_Behaviour_BTA_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;
    static const u32 uSEARCH_FUNCTOR_KIND = 11;
    static const u32 uREFINE_FUNCTOR_KIND = 511;

    explicit Talmor_Behaviour_BTA_ActiveAvoidance(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_ActiveAvoidance() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    // Where the soldier at a point should stand to be out of a box: beyond the box's face on the
    // soldier's side of the object by its bounding radius. False when no such point is on the navigation.
    bool ComputeAvoidancePosition(const Kelto_OBB& xBox, u32 uObjectGuid);
    const Kelto_Vector_3& GetAvoidancePosition() const { return m_xAvoidancePosition; }
    bool HasFunctors() const { return m_pxSearch || m_pxRefine; }

private:
    void EndAvoidance();
    // False: the walk cannot go on.
    bool DriveMovement();

    Vesk_Project_Brain* m_pxProjectBrain;
    Kelto_Vector_3 m_xAvoidancePosition;
    Kelto_Navigation::NavigationFunctor* m_pxSearch;
    Kelto_Navigation::NavigationFunctor* m_pxRefine;
};

class Talmor_Behaviour_BTA_Strafe : public Vesk_Behaviour_BTA_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;
    enum State : s32
    {
        IDLE = 0,
        FINDING_ROUTE = 1,
        TRAVERSING_ROUTE = 2,
    };
    enum Side : u32
    {
        SIDE_RIGHT = 0,
        SIDE_LEFT = 1,
        SIDE_AWAY = 2,
    };

    explicit Talmor_Behaviour_BTA_Strafe(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_Strafe() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool IsDebugTextFormatted() const override { return false; }

    // The point one side away from the target; false when the way is not clear or it is off the navigation.
    bool TrySide(u32 uSide, Kelto_Vector_3& rxPosition);
    // Lower is better: 2 no line of fire between the waypoints, 1 the sight is blocked, 0 clear.
    s32 ScorePosition(const Kelto_Vector_3& xPosition);
    s32 GetStrafeState() const { return m_iState; }
    const Kelto_Vector_3& GetTarget() const { return m_xTarget; }
    const Kelto_Vector_3& GetStrafePosition() const { return m_xStrafePosition; }
    static const char* GetStateName(s32 iState);

private:
    Talmor_Behaviour_Movement* GetMovementChild() const;

    Vesk_Project_Brain* m_pxProjectBrain;
    Kelto_Vector_3 m_xTarget;
    Kelto_Vector_3 m_xStrafePosition;
    s32 m_iState;
};

#endif
