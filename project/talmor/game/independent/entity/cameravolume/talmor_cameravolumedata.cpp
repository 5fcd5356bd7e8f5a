/*
 * Holds the settings of a camera volume and turns them into chunk data and back. The stream has a
 * shared part, a counted list of GUIDs and then the values of the one type in use, which carry a
 * sub-version of their own. Reading starts from the defaults and returns to them when the body is
 * refused, so the record is never left half filled. A new value needs a place in both directions
 * and a higher version or sub-version.
 */
#include "project/talmor/game/independent/entity/cameravolume/talmor_cameravolumedata.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const float fPI = 3.14159265358979323846f;
const float fOLD_SHARED_A = 2.0f;
const float fDEFAULT_TYPE2_VALUE_A = 2.0f;
const u32 uTYPE_SUBVERSION = 0;
const u32 uTYPE2_SUBVERSION = 2;
const u32 uGUID_BYTES = 4;
} // namespace

Talmor_CameraVolumeData::Talmor_CameraVolumeData() { SetDefaults(); }

Talmor_CameraVolumeData::~Talmor_CameraVolumeData() {}

// Sets the values of all types, not just the current one, so a later read leaves nothing behind
// from an earlier record.
void Talmor_CameraVolumeData::SetDefaults()
{
    Shared& x = m_xShared;
    x.m_uType = 0;
    x.m_iFlags = 0;
    x.m_fSharedA = 1.0f;
    x.m_fSharedB = fPI / 3.0f;
    x.m_iSharedGuid = 999;
    x.m_iNumInterpolateFrom = 0;
    x.m_afType0Values[0] = 0.0f;
    x.m_afType0Values[1] = fPI / 6.0f;
    x.m_afType0Values[2] = 6.0f;
    x.m_xType1Vector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    for (Kelto_Vector_3& xVector : x.m_axType2Vectors)
        xVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    x.m_fType2ValueA = fDEFAULT_TYPE2_VALUE_A;
    x.m_fType2ValueB = 0.0f;
    for (s32& iGuid : x.m_aiInterpolateFromGuids)
        iGuid = 999;
}

void Talmor_CameraVolumeData::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    const Shared& x = m_xShared;
    xStream << uCHUNK_VERSION << x.m_uType << x.m_iFlags << x.m_fSharedA << x.m_fSharedB << x.m_iSharedGuid;
    KELTO_ASSERT(x.m_iNumInterpolateFrom <= iTALMOR_MAX_NUM_INTERPOLATION_GUIDS,
                 "Error: too many interpolation guids in camera volume");
    // The count written must match the GUIDs that follow, whatever the field holds.
    s32 iCount = x.m_iNumInterpolateFrom;
    // A negative count is written as 0, which keeps the loop below and the reader in step.
    if (iCount < 0)
        iCount = 0;
    if (iCount > iTALMOR_MAX_NUM_INTERPOLATION_GUIDS)
        iCount = iTALMOR_MAX_NUM_INTERPOLATION_GUIDS;
    xStream << static_cast<u32>(iCount);
    for (s32 i = 0; i < iCount; ++i)
        xStream << x.m_aiInterpolateFromGuids[i];
    switch (x.m_uType)
    {
    case 0:
        xStream << uTYPE_SUBVERSION << x.m_afType0Values[0] << x.m_afType0Values[1] << x.m_afType0Values[2];
        break;
    case 1:
        xStream << uTYPE_SUBVERSION << x.m_xType1Vector;
        break;
    // Types 2 and 3 share one layout and differ only in the stored type.
    case 2:
    case 3:
        xStream << uTYPE2_SUBVERSION;
        for (const Kelto_Vector_3& xVector : x.m_axType2Vectors)
            xStream << xVector;
        xStream << x.m_fType2ValueA << x.m_fType2ValueB;
        break;
    default:
        KELTO_ASSERT(false, "Error: Invalid camera volume type");
        break;
    }
}

void Talmor_CameraVolumeData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    SetDefaults();
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion == 0)
        return;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Talmor_CameraVolumeData: Unrecognised chunk version");
        return;
    }
    // The body can fail after some fields have been overwritten, so the defaults are put back.
    if (!ReadBody(xStream, uVersion))
        SetDefaults();
}

bool Talmor_CameraVolumeData::ReadBody(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    Shared& x = m_xShared;
    xStream >> x.m_uType >> x.m_iFlags >> x.m_fSharedA >> x.m_fSharedB >> x.m_iSharedGuid;
    // Version 1 has no GUID list. Its m_fSharedA is still read above to keep the stream in step,
    // then replaced by 2.0.
    if (uVersion == 1)
    {
        x.m_fSharedA = fOLD_SHARED_A;
        x.m_iNumInterpolateFrom = 0;
    }
    else
    {
        u32 uCount = 0;
        xStream >> uCount;
        // The count comes from level data: the GUIDs it names must be there.
        if (uCount > xStream.GetBytesLeft() / uGUID_BYTES)
        {
            KELTO_ASSERTF(false, "Talmor_CameraVolumeData: %u interpolation guids do not fit in the %u bytes left",
                          uCount, xStream.GetBytesLeft());
            return false;
        }
        // Too many GUIDs is not a failure: those that fit the array are kept, and the rest are
        // skipped below.
        u32 uKept = uCount;
        if (uCount > static_cast<u32>(iTALMOR_MAX_NUM_INTERPOLATION_GUIDS))
        {
            KELTO_ASSERT(false, "Warning: truncating list of interpolation guids for camera volume");
            uKept = iTALMOR_MAX_NUM_INTERPOLATION_GUIDS;
        }
        for (u32 u = 0; u < uKept; ++u)
            xStream >> x.m_aiInterpolateFromGuids[u];
        // The dropped GUIDs still stand between the count and the type's values.
        xStream.SkipBytes((uCount - uKept) * uGUID_BYTES);
        x.m_iNumInterpolateFrom = static_cast<s32>(uKept);
    }

    // The switch leaves bRead false for an unknown type and for a sub-version the type does not
    // know; both end in a refusal.
    u32 uSubVersion = 0;
    xStream >> uSubVersion;
    bool bRead = false;
    switch (x.m_uType)
    {
    case 0:
        if (uSubVersion == 0)
        {
            xStream >> x.m_afType0Values[0] >> x.m_afType0Values[1] >> x.m_afType0Values[2];
            bRead = true;
        }
        break;
    case 1:
        if (uSubVersion == 0)
        {
            xStream >> x.m_xType1Vector;
            bRead = true;
        }
        break;
    case 2:
    case 3:
        // Sub-version 0 holds the vectors alone, 1 adds m_fType2ValueA and 2 adds m_fType2ValueB.
        // A value the data lacks gets its default.
        if (uSubVersion <= uTYPE2_SUBVERSION)
        {
            for (Kelto_Vector_3& xVector : x.m_axType2Vectors)
                xStream >> xVector;
            if (uSubVersion >= 1)
                xStream >> x.m_fType2ValueA;
            else
                x.m_fType2ValueA = fDEFAULT_TYPE2_VALUE_A;
            if (uSubVersion >= 2)
                xStream >> x.m_fType2ValueB;
            else
                x.m_fType2ValueB = 0.0f;
            bRead = true;
        }
        break;
    default:
        break;
    }
    // Older data marks type 3 as type 2 plus this flag. Converting after the switch is possible
    // because both types read the same values. The flag is cleared for every type, so it is not
    // written out again.
    if (x.m_iFlags & iFLAG_LEGACY_TYPE3)
    {
        if (x.m_uType == 2)
            x.m_uType = 3;
        x.m_iFlags &= ~iFLAG_LEGACY_TYPE3;
    }
    if (!bRead)
    {
        KELTO_ASSERT(false, "Error: Invalid camera volume type.");
        return false;
    }
    return true;
}
