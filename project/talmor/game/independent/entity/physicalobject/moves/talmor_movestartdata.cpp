/*
 * Turns the payload of a move start into a typed record and back, and decides whether a move may
 * use it. The reader functions share one path: no payload gives NONE, a short one is reported and
 * refused, then the record's Read decodes the fields and the floats are tested for NaN and
 * infinity. Refusals go through one of two static limiters, chosen by whether the request came
 * from a peer. Write stores the same fields at the same offsets, so both directions have to change
 * together.
 */
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"

#include <cmath>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
using StartData = Talmor_MoveStartData;
using Transition = Talmor_MoveStartData_MovementStateTransition;
// These stop the build when an offset no longer follows from the field before it. The chain runs 8
// + 12 = 20, 32, 44, then + 4 = 48, 52, 56, then 57, and 57 + 3 = 60. Both ends of a connection
// rely on this layout, so a moved field would be read as another one.
static_assert(StartData::uOFFSET_START_POSITION == Kelto_Message_MoveStart::uSIZE, "the position follows the header");
static_assert(StartData::uOFFSET_START_DIRECTION == StartData::uOFFSET_START_POSITION + 12, "three floats");
static_assert(StartData::uOFFSET_AUXILIARY_VECTOR == StartData::uOFFSET_START_DIRECTION + 12, "three floats");
static_assert(StartData::uOFFSET_ANIMATION_KEY == StartData::uOFFSET_AUXILIARY_VECTOR + 12, "three floats");
static_assert(StartData::uOFFSET_MOVE_BLUEPRINT == StartData::uOFFSET_ANIMATION_KEY + 4, "one u32");
static_assert(StartData::uOFFSET_TARGET_GUID == StartData::uOFFSET_MOVE_BLUEPRINT + 4, "one u32");
static_assert(StartData::uOFFSET_STOW_WEAPON == StartData::uOFFSET_TARGET_GUID + 4, "one u32");
static_assert(StartData::uOFFSET_NO_VALID_PLACEMENT == StartData::uOFFSET_STOW_WEAPON + 1, "one byte");
static_assert(StartData::uSIZE == StartData::uOFFSET_NO_VALID_PLACEMENT + 3, "a byte and two empty ones end it");
static_assert(Transition::uOFFSET_ANIMATION_HASH == Kelto_Message_MoveStart::uSIZE, "the hash follows the header");
static_assert(Transition::uSIZE == Transition::uOFFSET_ANIMATION_INDEX + 4, "the index ends the record");

// Reads 12 bytes with no size test of its own; Read has to check the size before calling it.
Kelto_Vector_3 LoadVector(const u8* puc)
{
    return Kelto_Vector_3(Kelto_Endian_LoadLEF32(puc), Kelto_Endian_LoadLEF32(puc + 4),
                          Kelto_Endian_LoadLEF32(puc + 8));
}

void StoreVector(u8* puc, const Kelto_Vector_3& xVector)
{
    Kelto_Endian_StoreLEF32(puc, xVector.x);
    Kelto_Endian_StoreLEF32(puc + 4, xVector.y);
    Kelto_Endian_StoreLEF32(puc + 8, xVector.z);
}

bool IsFinite(const Kelto_Vector_3& xVector)
{
    return std::isfinite(xVector.x) && std::isfinite(xVector.y) && std::isfinite(xVector.z);
}

bool IsFinite(const Kelto_Matrix_3x3& m)
{
    const f32 af[9] = {m.e11, m.e12, m.e13, m.e21, m.e22, m.e23, m.e31, m.e32, m.e33};
    for (f32 f : af)
        if (!std::isfinite(f))
            return false;
    return true;
}

// The payload of the request, when it has one; false (reported) when it is shorter than the
// record the move reads.
bool PayloadHolds(const Kelto_Message_MoveStart& rxRequest, u32 uRecordSize)
{
    if (rxRequest.m_uPayloadSize >= uRecordSize)
        return true;
    TALMOR_MOVESTART_REFUSEDF(&rxRequest, Talmor_MoveStartData_GetReportLimiter(),
                              "Move start data for move 0x%08X is %u bytes, fewer than the %u its move reads; "
                              "the move is not started",
                              rxRequest.m_uMoveHash, rxRequest.m_uPayloadSize, uRecordSize);
    return false;
}
} // namespace

Kelto_ReportLimiter& Talmor_MoveStartData_GetReportLimiter()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

// A null request counts as local, so TALMOR_MOVESTART_REFUSEDF sends its message to the report
// limiter it was given.
bool Talmor_MoveStartData_IsFromPeer(const Kelto_Message_MoveStart* pxRequest)
{
    return pxRequest && pxRequest->m_bFromPeer;
}

// Separate from the report limiter, so that notes about peers' records do not use up the limit for
// faults in records built here.
Kelto_ReportLimiter& Talmor_MoveStartData_GetNoteLimiter()
{
    static Kelto_ReportLimiter s_xLimiter;
    return s_xLimiter;
}

// The size is tested before any byte is touched, and the base Read takes the header. Float values
// are stored as they come, NaN included; AreVectorsFinite is the separate step that judges them.
bool Talmor_MoveStartData::Read(const void* pData, u32 uSize)
{
    if (!pData || uSize < uSIZE || !Kelto_Message_MoveStart::Read(pData, uSize))
        return false;
    const u8* puc = static_cast<const u8*>(pData);
    m_xStartPosition = LoadVector(puc + uOFFSET_START_POSITION);
    m_xStartDirection = LoadVector(puc + uOFFSET_START_DIRECTION);
    m_xAuxiliaryVector = LoadVector(puc + uOFFSET_AUXILIARY_VECTOR);
    m_uAnimationKey = Kelto_Endian_LoadLE32(puc + uOFFSET_ANIMATION_KEY);
    m_uMoveBlueprintHash = Kelto_Endian_LoadLE32(puc + uOFFSET_MOVE_BLUEPRINT);
    m_uTargetGuid = Kelto_Endian_LoadLE32(puc + uOFFSET_TARGET_GUID);
    // Any non-zero byte counts as true, so a 2 is read as true and written back as 1.
    m_bStowWeapon = puc[uOFFSET_STOW_WEAPON] != 0;
    m_bNoValidPlacement = puc[uOFFSET_NO_VALID_PLACEMENT] != 0;
    return true;
}

// There is no size argument: the caller's buffer must hold uSIZE bytes.
void Talmor_MoveStartData::Write(u8* pucData) const
{
    Kelto_Message_MoveStart::Write(pucData);
    StoreVector(pucData + uOFFSET_START_POSITION, m_xStartPosition);
    StoreVector(pucData + uOFFSET_START_DIRECTION, m_xStartDirection);
    StoreVector(pucData + uOFFSET_AUXILIARY_VECTOR, m_xAuxiliaryVector);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_ANIMATION_KEY, m_uAnimationKey);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_MOVE_BLUEPRINT, m_uMoveBlueprintHash);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_TARGET_GUID, m_uTargetGuid);
    pucData[uOFFSET_STOW_WEAPON] = m_bStowWeapon ? 1 : 0;
    pucData[uOFFSET_NO_VALID_PLACEMENT] = m_bNoValidPlacement ? 1 : 0;
    // Fills the tail, bytes 58 and 59 of 60, so that leftover buffer contents are not sent and
    // equal records give equal bytes.
    pucData[58] = pucData[59] = 0;
}

bool Talmor_MoveStartData::AreVectorsFinite() const
{
    return IsFinite(m_xStartPosition) && IsFinite(m_xStartDirection) && IsFinite(m_xAuxiliaryVector);
}

bool Talmor_MoveStartData_MovementStateTransition::Read(const void* pData, u32 uSize)
{
    if (!pData || uSize < uSIZE || !Kelto_Message_MoveStart::Read(pData, uSize))
        return false;
    const u8* puc = static_cast<const u8*>(pData);
    m_uAnimationHash = Kelto_Endian_LoadLE32(puc + uOFFSET_ANIMATION_HASH);
    m_fTurnAngle = Kelto_Endian_LoadLEF32(puc + uOFFSET_TURN_ANGLE);
    // The signed fields travel as the same 32 bits unsigned: Write stores -1 as 0xFFFFFFFF, and
    // this cast turns it back into -1.
    m_iMoveSpeed = static_cast<s32>(Kelto_Endian_LoadLE32(puc + uOFFSET_MOVE_SPEED));
    m_iAimingState = static_cast<s32>(Kelto_Endian_LoadLE32(puc + uOFFSET_AIMING_STATE));
    m_iMoveState = static_cast<s32>(Kelto_Endian_LoadLE32(puc + uOFFSET_MOVE_STATE));
    m_iBlendRegion = static_cast<s32>(Kelto_Endian_LoadLE32(puc + uOFFSET_BLEND_REGION));
    m_iAnimationIndex = static_cast<s32>(Kelto_Endian_LoadLE32(puc + uOFFSET_ANIMATION_INDEX));
    return true;
}

void Talmor_MoveStartData_MovementStateTransition::Write(u8* pucData) const
{
    Kelto_Message_MoveStart::Write(pucData);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_ANIMATION_HASH, m_uAnimationHash);
    Kelto_Endian_StoreLEF32(pucData + uOFFSET_TURN_ANGLE, m_fTurnAngle);
    Kelto_Endian_StoreLE32(pucData + uOFFSET_MOVE_SPEED, static_cast<u32>(m_iMoveSpeed));
    Kelto_Endian_StoreLE32(pucData + uOFFSET_AIMING_STATE, static_cast<u32>(m_iAimingState));
    Kelto_Endian_StoreLE32(pucData + uOFFSET_MOVE_STATE, static_cast<u32>(m_iMoveState));
    Kelto_Endian_StoreLE32(pucData + uOFFSET_BLEND_REGION, static_cast<u32>(m_iBlendRegion));
    Kelto_Endian_StoreLE32(pucData + uOFFSET_ANIMATION_INDEX, static_cast<u32>(m_iAnimationIndex));
}

// A null payload is NONE whatever its size says, while a payload that is present but has size 0 is
// REFUSED. Callers may use rxData only after READ: NONE leaves it untouched, and a refusal for a
// bad vector leaves the bad values in it.
Talmor_StartDataResult Talmor_ReadMoveStartData(const Kelto_Message_MoveStart* pxRequest,
                                                Talmor_MoveStartData& rxData)
{
    if (!pxRequest || !pxRequest->m_pucPayload)
        return Talmor_StartDataResult::NONE;
    // PayloadHolds comes first because it is the one that reports a short payload; when it fails,
    // Read is not called.
    if (!PayloadHolds(*pxRequest, Talmor_MoveStartData::uSIZE) ||
        !rxData.Read(pxRequest->m_pucPayload, pxRequest->m_uPayloadSize))
        return Talmor_StartDataResult::REFUSED;
    if (!rxData.AreVectorsFinite())
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(),
                                  "Invalid start position, direction or vector for move 0x%08X", rxData.m_uMoveHash);
        return Talmor_StartDataResult::REFUSED;
    }
    return Talmor_StartDataResult::READ;
}

Talmor_StartDataResult Talmor_ReadTargetPosAndOriStartData(const Kelto_Message_MoveStart* pxRequest,
                                                           Talmor_TargetPosAndOriStartData& rxData)
{
    if (!pxRequest || !pxRequest->m_pucPayload)
        return Talmor_StartDataResult::NONE;
    if (!PayloadHolds(*pxRequest, Talmor_TargetPosAndOriStartData::uSIZE) ||
        !rxData.Read(pxRequest->m_pucPayload, pxRequest->m_uPayloadSize))
        return Talmor_StartDataResult::REFUSED;
    // Both are told when both are wrong; tracks built from either would place the body at NaN.
    bool bValid = true;
    if (!IsFinite(rxData.m_xTargetOrientation))
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(), "Invalid target orientation for move.");
        bValid = false;
    }
    if (!IsFinite(rxData.m_xTargetPosition))
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(), "Invalid target position for move 0x%08X",
                                  rxData.m_uMoveHash);
        bValid = false;
    }
    // The duration drives the tracks too, when it is not the animation's.
    if (!rxData.m_bDurationFromMove && !std::isfinite(rxData.m_fDuration))
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(), "Invalid track duration for move 0x%08X",
                                  rxData.m_uMoveHash);
        bValid = false;
    }
    return bValid ? Talmor_StartDataResult::READ : Talmor_StartDataResult::REFUSED;
}

Talmor_StartDataResult Talmor_ReadMovementStateTransitionStartData(
    const Kelto_Message_MoveStart* pxRequest, Talmor_MoveStartData_MovementStateTransition& rxData)
{
    if (!pxRequest || !pxRequest->m_pucPayload)
        return Talmor_StartDataResult::NONE;
    if (!PayloadHolds(*pxRequest, Talmor_MoveStartData_MovementStateTransition::uSIZE) ||
        !rxData.Read(pxRequest->m_pucPayload, pxRequest->m_uPayloadSize))
        return Talmor_StartDataResult::REFUSED;
    // The turn angle is the only float this record adds to the header, so it is the only field
    // here that needs the test.
    if (!std::isfinite(rxData.m_fTurnAngle))
    {
        TALMOR_MOVESTART_REFUSEDF(pxRequest, Talmor_MoveStartData_GetReportLimiter(), "Invalid turn angle for move 0x%08X",
                                  rxData.m_uMoveHash);
        return Talmor_StartDataResult::REFUSED;
    }
    return Talmor_StartDataResult::READ;
}
