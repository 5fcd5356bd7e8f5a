#ifndef TALMOR_BEHAVIOUR_BTA_LOOKAT_H
#define TALMOR_BEHAVIOUR_BTA_LOOKAT_H

// The game's Look At: the framework's action, except that a target almost straight
// above or below the soldier's eyes is looked at through a point 2 units further out
// horizontally, so that the body never twists to look straight up or down. While it
// runs the owner is held in physics state 1.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_lookat.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_LookAt : public Vesk_Behaviour_BTA_LookAt
{
public:
    // Counted apart from the framework's versions, which stay below it.
    static const u32 uCHUNK_VERSION = 1000;
    static constexpr s32 iLOOKING_OWNER_STATE = 1;
    static constexpr u32 uEYES_MARKER = 0x002FBC62;
    // Squared horizontal distance from the eyes' vertical line below which a target is moved out.
    static constexpr f32 fNEAR_VERTICAL_SQUARED = 0.25f;
    static constexpr f32 fMOVED_OUT_BY = 2.0f;

    explicit Talmor_Behaviour_BTA_LookAt(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_LookAt() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool Activate() override;
    bool OnStop() override;
    void PerFrameUpdate(f32 fSeconds) override;

    // The look target for the resolved one: itself, or the point it is moved out to; false when
    // it stands on the eyes' vertical line, where no horizontal direction exists.
    bool Redirect(const Kelto_Vector_3& xTarget, Kelto_Vector_3& rxLookAt);
    bool IsRedirected() const { return m_bRedirected; }
    const Kelto_Vector_3& GetRequestedTarget() const { return m_xRequestedTarget; }
    const Kelto_Vector_3& GetRedirectedTarget() const { return m_xRedirectedTarget; }

private:
    bool LookTowardsTarget();
    void ClearRedirection();
    bool MoveOut(const Kelto_Vector_3& xTarget, const Kelto_Vector_3& xEyes);

    bool m_bRedirected;
    Kelto_Vector_3 m_xRequestedTarget;
    Kelto_Vector_3 m_xRedirectedTarget;
};

#endif
