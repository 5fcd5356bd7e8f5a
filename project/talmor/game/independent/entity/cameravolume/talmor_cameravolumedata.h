#ifndef TALMOR_CAMERAVOLUMEDATA_H
#define TALMOR_CAMERAVOLUMEDATA_H

// How the game's cameras frame the view inside a camera volume: a type (0 to
// 3), shared values, the volumes to blend from, and values of the type. The
// cameras that read it do not run on the server; the server only carries the
// record through level and save data.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

static const s32 iTALMOR_MAX_NUM_INTERPOLATION_GUIDS = 4;

class Talmor_CameraVolumeData
{
public:
    static const u32 uCHUNK_VERSION = 2;
    // A type-2 record from older data with this flag is a type-3 record.
    static const s32 iFLAG_LEGACY_TYPE3 = 0x10;

    struct Shared
    {
        u32 m_uType;
        s32 m_iFlags;
        float m_fSharedA;
        float m_fSharedB;
        s32 m_iSharedGuid;
        s32 m_iNumInterpolateFrom;
        float m_afType0Values[3];
        Kelto_Vector_3 m_xType1Vector;
        Kelto_Vector_3 m_axType2Vectors[4];
        float m_fType2ValueA;
        float m_fType2ValueB;
        s32 m_aiInterpolateFromGuids[iTALMOR_MAX_NUM_INTERPOLATION_GUIDS];
    };

    Talmor_CameraVolumeData();
    virtual ~Talmor_CameraVolumeData();

    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // A record that cannot be read (an unknown version, type or layout) leaves the defaults.
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    void SetDefaults();

    Shared m_xShared;

private:
    bool ReadBody(Kelto_Chunk_Stream& xStream, u32 uVersion);
};

#endif
