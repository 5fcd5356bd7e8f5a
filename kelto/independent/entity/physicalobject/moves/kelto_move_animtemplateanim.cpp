/*
 * Converts the anim-template start request between its little-endian bytes and the struct's
 * fields, and instantiates the move for the engine's own base class. Read and Write share one set
 * of offsets from 8 on, so a field moved in one must move in the other.
 */
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"

#include <cmath>
#include <cstring>

namespace
{
u32 ReadU32(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

f32 ReadF32(const u8* p)
{
    const u32 u = ReadU32(p);
    f32 f;
    std::memcpy(&f, &u, sizeof(f));
    return f;
}

void WriteU32(u8* p, u32 u)
{
    p[0] = static_cast<u8>(u);
    p[1] = static_cast<u8>(u >> 8);
    p[2] = static_cast<u8>(u >> 16);
    p[3] = static_cast<u8>(u >> 24);
}

void WriteF32(u8* p, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, sizeof(u));
    WriteU32(p, u);
}
} // namespace

bool Kelto_Message_MoveStart_AnimTemplate::Read(const Kelto_Message_MoveStart& xRequest)
{
    // The size check covers the reads below, which end at p[53]. A longer payload is accepted and
    // its tail ignored.
    if (!xRequest.m_pucPayload || xRequest.m_uPayloadSize < uSIZE)
        return false;
    const u8* p = xRequest.m_pucPayload;
    f32 afValues[8];
    for (u32 u = 0; u < 8; ++u)
    {
        // Offsets run from 20 (u = 0, the elapsed time) to 48 (u = 7, the orientation's w).
        afValues[u] = ReadF32(p + 20 + u * 4);
        // Every float is checked before a field is assigned, so a refused request leaves the
        // struct as it was.
        if (!std::isfinite(afValues[u]))
            return false;
    }
    m_uControllerGroupHash = ReadU32(p + 8);
    m_uTemplateID = ReadU32(p + 12);
    m_iPriority = static_cast<s32>(ReadU32(p + 16));
    m_fElapsed = afValues[0];
    m_xFinalPosition = Kelto_Vector_3(afValues[1], afValues[2], afValues[3]);
    m_xFinalOrientation = Kelto_Quat(afValues[4], afValues[5], afValues[6], afValues[7]);
    m_bRootMotion = p[52] != 0;
    m_bInterpolate = p[53] != 0;
    return true;
}

void Kelto_Message_MoveStart_AnimTemplate::Write(u8* p) const
{
    WriteU32(p + 8, m_uControllerGroupHash);
    WriteU32(p + 12, m_uTemplateID);
    WriteU32(p + 16, static_cast<u32>(m_iPriority));
    WriteF32(p + 20, m_fElapsed);
    WriteF32(p + 24, m_xFinalPosition.x);
    WriteF32(p + 28, m_xFinalPosition.y);
    WriteF32(p + 32, m_xFinalPosition.z);
    WriteF32(p + 36, m_xFinalOrientation.x);
    WriteF32(p + 40, m_xFinalOrientation.y);
    WriteF32(p + 44, m_xFinalOrientation.z);
    WriteF32(p + 48, m_xFinalOrientation.w);
    p[52] = m_bRootMotion ? 1 : 0;
    p[53] = m_bInterpolate ? 1 : 0;
    // Read ignores these two bytes; zeroing them makes equal fields give equal bytes.
    p[54] = 0;
    p[55] = 0;
}

template class Kelto_Move_AnimTemplateAnim<Kelto_Move>;
