/*
 * Works out a position and an orientation from the parameters and has the brain put the owner
 * there, all within Activate. GetTargetPosition and GetTargetOrientation serve both the activation
 * and the debug text, so the text shows where a teleport at that moment would lead. The node has
 * no state of its own, and its saved block is just a version and the base's data.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_teleportto.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_teleportto.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_TELEPORT_TO, Vesk_Behaviour_BTA_TeleportTo, Vesk_BehaviourParams_BTA_TeleportTo)

bool Vesk_Behaviour_BTA_TeleportTo::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_TELEPORT_TO || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_TeleportTo::GetTargetPosition(Kelto_Vector_3& rxPosition)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    // The kind check comes first, so the cast is reached only for parameters that fit it. Another
    // kind and an unresolved value both give false.
    return pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_TELEPORT_TO) &&
           static_cast<const Vesk_BehaviourParams_BTA_TeleportTo*>(pxBase)->m_xPosition.GetValueAs(this, rxPosition);
}

bool Vesk_Behaviour_BTA_TeleportTo::GetTargetOrientation(Kelto_Matrix_3x3& rxOrientation)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_TELEPORT_TO))
        return false;
    const Vesk_BehaviourParams_BTA_TeleportTo* pxParams = static_cast<const Vesk_BehaviourParams_BTA_TeleportTo*>(pxBase);
    // Without the flag the owner keeps the orientation it has now. If no server object is found
    // for the owner, control falls through to the orientation parameter instead of failing.
    if (!pxParams->m_bUseOrientation)
        if (Kelto_ServerEntity_PhysicalObject* pxOwner =
                Kelto_ServerEntity_PhysicalObject::FindByGUID(GetBrain()->GetOwnerGUID()))
        {
            rxOrientation = pxOwner->GetOrientation();
            return true;
        }
    Kelto_Quat xOrientation;
    if (!pxParams->m_xOrientation.GetValueAs(this, xOrientation))
        return false;
    // The parameter holds a quaternion, while the brain's teleport call takes a matrix. The output
    // is written only once the value has resolved.
    xOrientation.ToMatrix(rxOrientation);
    return true;
}

void Vesk_Behaviour_BTA_TeleportTo::Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    GetBrain()->Teleport(xPosition, xOrientation, true);
}

bool Vesk_Behaviour_BTA_TeleportTo::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
    // Both getters run before their results are combined, so the orientation is evaluated even
    // when the position has failed.
    const bool bPosition = GetTargetPosition(xPosition);
    const bool bOrientation = GetTargetOrientation(xOrientation);
    const bool bOk = bPosition && bOrientation;
    // Both have to resolve before the owner moves, so the zero position and identity matrix set
    // above never stand in for a missing value.
    if (bOk)
        Teleport(xPosition, xOrientation);
    // The node is finished either way; a failure shows in the return value, as no failed flag is
    // set here.
    SetFinished(true);
    return bOk;
}

bool Vesk_Behaviour_BTA_TeleportTo::GetDebugText(Kelto_String& rsText)
{
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = Kelto_Maths::IdentityMatrix3x3;
    // If either part is missing there is no line at all, and rsText is left as it was.
    if (!GetTargetPosition(xPosition) || !GetTargetOrientation(xOrientation))
        return false;
    // Column 2 is the forward axis, so the text gives the facing as a direction instead of nine
    // matrix entries.
    const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
    char acLine[192];
    std::snprintf(acLine, sizeof(acLine), "A: %s: Position(%.2f, %.2f, %.2f), Ori Forward(%.2f, %.2f, %.2f)", GetName(),
                  static_cast<double>(xPosition.x), static_cast<double>(xPosition.y), static_cast<double>(xPosition.z),
                  static_cast<double>(xForward.x), static_cast<double>(xForward.y), static_cast<double>(xForward.z));
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_TeleportTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The && stops at a rejected version, so the base's block is not read after one.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_TeleportTo", uVersion) &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTA_TeleportTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
