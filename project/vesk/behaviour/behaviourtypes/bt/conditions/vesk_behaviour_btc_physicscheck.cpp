/*
 * Sweeps a box between two resolved positions and holds when the movement query ends at the far
 * one. DoTest has BuildSweep gather the ends, shape, kind and handles to ignore, turns them into a
 * query with MakeQuery, and compares the end position reported with the one asked for. When an end
 * or the shape cannot be resolved the test is false and no query is made.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_physicscheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_movementquery.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_physicscheck.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_PHYSICS_CHECK, Vesk_Behaviour_BTC_PhysicsCheck,
                      Vesk_BehaviourParams_BTC_PhysicsCheck)

namespace
{
// Render-only polygons never stop a body.
const u16 usPHYSICSCHECK_FLAGS_TO_IGNORE = 4;
// Reached: the sweep ended this near the end position (squared).
const f32 fPHYSICSCHECK_REACHED = 0.000001f;

// Two steps can fail: evaluating the value for this behaviour, and converting the outcome to T.
// Callers see one false for both.
template <class T>
bool PhysicsCheckResolve(const Vesk_MetaValue& xValue, Vesk_Behaviour* pxBehaviour, T& rtOut)
{
    Kelto_Any_Type xAny;
    return xValue.GetValue(pxBehaviour, xAny, Kelto_Any_Type()) && xAny.GetValue(rtOut);
}

// The collision box of a physical object's body, false when it has none.
bool PhysicsCheckObjectBox(const Kelto_ServerEntity_PhysicalObject& xObject, Kelto_Bounding_Box& rxBox)
{
    const Kelto_Physics_Object* pxBody = xObject.GetPhysicsObject();
    if (!pxBody || !pxBody->GetCollisionProxyData())
        return false;
    rxBox = pxBody->GetCollisionProxyData()->GetBoundingBox();
    return true;
}
} // namespace

bool Vesk_Behaviour_BTC_PhysicsCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_PHYSICS_CHECK || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_PhysicsCheck::BuildSweep(const Vesk_BehaviourParams_BTC_PhysicsCheck& xParams, Sweep& rxSweep)
{
    Kelto_Vector_3 xFrom, xTo;
    if (!PhysicsCheckResolve(xParams.m_xFrom, this, xFrom) || !PhysicsCheckResolve(xParams.m_xTo, this, xTo))
        return false;
    rxSweep.m_xFrom = Kelto_AVector3(xFrom);
    rxSweep.m_xTo = Kelto_AVector3(xTo);
    // These defaults matter because the shape branches do not set all three fields: the object
    // branch, for one, leaves the kind at 0.
    rxSweep.m_iKind = 0;
    rxSweep.m_iIgnoreHandle = -1;
    rxSweep.m_iSecondIgnoreHandle = -1;
    Vesk_Brain* pxBrain = GetBrain();
    switch (xParams.m_iShapeSource)
    {
    case VESK_PHYSICSCHECK_SHAPE_OWNER:
    {
        Kelto_Bounding_Box xBox;
        // The owner's shape cannot be had without a brain that has collision bounds, whereas the
        // cube branch goes on without a brain.
        if (!pxBrain || !pxBrain->GetCollisionBounds(xBox))
            return false;
        rxSweep.m_xShape = Kelto_OBB(xBox);
        s32 iKind = 0;
        // The box is taken from the owner, so the owner's handle is ignored to keep its own body
        // from stopping the sweep. Kinds 1 and 2 are kept and other values become 0, so a kind of
        // 3 sweeps as 0.
        pxBrain->GetPhysicsIdentifiers(iKind, rxSweep.m_iIgnoreHandle);
        rxSweep.m_iKind = (iKind == 1 || iKind == 2) ? iKind : 0;
        break;
    }
    case VESK_PHYSICSCHECK_SHAPE_OBJECT:
    {
        Kelto_Any_Object xObject;
        if (!PhysicsCheckResolve(xParams.m_xShapeObject, this, xObject))
            return false;
        const Kelto_ServerEntity_PhysicalObject* pxObject = Kelto_ServerEntity_PhysicalObject::FindByGUID(xObject.m_uGuid);
        Kelto_Bounding_Box xBox;
        // Without a box there is nothing to sweep.
        if (!pxObject || !PhysicsCheckObjectBox(*pxObject, xBox))
            return false;
        rxSweep.m_xShape = Kelto_OBB(xBox);
        // The object whose box is borrowed must not block its own sweep. The owner's handle is not
        // ignored in this branch.
        rxSweep.m_iIgnoreHandle = pxObject->GetPhysicsObjectHandle();
        break;
    }
    case VESK_PHYSICSCHECK_SHAPE_CUBE:
    {
        f32 fHalfExtent = 0.0f;
        if (!PhysicsCheckResolve(xParams.m_xHalfExtent, this, fHalfExtent))
            return false;
        rxSweep.m_xShape = Kelto_OBB(fHalfExtent);
        rxSweep.m_iKind = 1;
        // This local kind is discarded, as the cube sweeps as kind 1 whatever the owner's is. The
        // call is made for the handle, so that the owner does not obstruct the cube.
        s32 iKind = 0;
        if (pxBrain)
            pxBrain->GetPhysicsIdentifiers(iKind, rxSweep.m_iIgnoreHandle);
        break;
    }
    default:
        // The parameters decide whether the unknown source is reported this time; the test is
        // false either way.
        if (xParams.TakeShapeSourceReport())
            KELTO_ASSERTF(false, "Unknown physics check type %d\n", xParams.m_iShapeSource);
        return false;
    }
    // The second exclusion is optional. If the value does not resolve, or its GUID finds no
    // physical object, the handle stays at -1 and the sweep still goes ahead.
    Kelto_Any_Object xIgnore;
    if (PhysicsCheckResolve(xParams.m_xIgnoreObject, this, xIgnore))
    {
        if (const Kelto_ServerEntity_PhysicalObject* pxIgnore = Kelto_ServerEntity_PhysicalObject::FindByGUID(xIgnore.m_uGuid))
            rxSweep.m_iSecondIgnoreHandle = pxIgnore->GetPhysicsObjectHandle();
    }
    return true;
}

Kelto_Physics_MovementQuery Vesk_Behaviour_BTC_PhysicsCheck::MakeQuery(const Vesk_BehaviourParams_BTC_PhysicsCheck& xParams,
                                                                       const Sweep& xSweep)
{
    // The query takes a start and a displacement, not two points: from (1, 0, 0) to (4, 0, 0) it
    // is given (3, 0, 0). The parameters' test switches go in here, while the two ignore handles
    // are set afterwards through setters.
    Kelto_Physics_MovementQuery xQuery(xSweep.m_xFrom, xSweep.m_xTo - xSweep.m_xFrom, xSweep.m_xShape, xSweep.m_iKind,
                                       usPHYSICSCHECK_FLAGS_TO_IGNORE, true, xParams.m_bTestObjectGrid1,
                                       xParams.m_bTestObjectGrid2, xParams.m_bTestAwakeBodies,
                                       xParams.m_bTestEnvironment, xParams.m_bTestRestingBodies, 0xFFFFFFFFu,
                                       0xFFFFFFFFu);
    xQuery.SetIgnoreHandle(xSweep.m_iIgnoreHandle);
    xQuery.SetSecondIgnoreHandle(xSweep.m_iSecondIgnoreHandle);
    return xQuery;
}

bool Vesk_Behaviour_BTC_PhysicsCheck::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_PHYSICS_CHECK))
        return false;
    const Vesk_BehaviourParams_BTC_PhysicsCheck& xParams =
        *static_cast<const Vesk_BehaviourParams_BTC_PhysicsCheck*>(pxBase);
    Sweep xSweep;
    if (!BuildSweep(xParams, xSweep))
        return false;
    const Kelto_Physics_MovementQueryResult xResult(MakeQuery(xParams, xSweep));
    // The tolerance is a squared distance, so 0.000001 stands for 0.001 units. A sweep stopped
    // 0.01 units short is off by 0.0001 squared and fails.
    return xResult.m_xEndPosition.ApproximatelyEquals(xSweep.m_xTo, fPHYSICSCHECK_REACHED);
}

bool Vesk_Behaviour_BTC_PhysicsCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version is read before the base class data, in the order WriteToChunkStream puts them;
    // if the version cannot be read, the base data is left alone.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_PhysicsCheck", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_PhysicsCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
