#ifndef KELTO_CHUNK_STREAMINGSOUND_H
#define KELTO_CHUNK_STREAMINGSOUND_H

// Streamed audio's chunks:
//   "SBSN" versions 0-14 (24-byte header: the 16-byte header, s32 zone count, u32 system flags):
//          the level's streaming background sound (a default sound and sound zones found
//          through a box tree);
//   "SBIG" version 0 (save blocks): the flags of every zone;
//   "ASTS" versions 0-2: streamed sound files, named byte ranges of this data file or of its
//          sibling ".klt" file.
// The streaming background sound system is reached through Kelto_Chunk_StreamingSoundSystem;
// until it is installed the zones are read, checked and dropped and nothing is registered.

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

class Kelto_SaveBlockBase;

static const u32 KELTO_CHUNK_STREAMINGBACKGROUNDSOUND_VERSION = 14;

struct Kelto_StreamingBackgroundSound_Default
{
    float m_fVolume = 0.0f;
    u32 m_uSoundKey = 0;
    u32 m_uPriority = 0;
};

struct Kelto_StreamingBackgroundSound_Zone
{
    static const u32 FLAG_VALUE_S = 0x2u;
    static const u32 FLAG_VOLUME_GROUP = 0x4u;

    u32 m_uSoundKey = 0;
    float m_fVolume = 0.0f;
    u32 m_uPriority = 0;
    s32 m_iValueS = 0;
    Kelto_Bounding_Box m_xInnerBox;
    Kelto_Bounding_Box m_xOuterBox;
    Kelto_Quat m_xOrientation = Kelto_Maths::IdentityQuat;
    float m_afRange[4] = {5.0f, 20.0f, 5.0f, 5.0f};
    Kelto_Vector_3 m_xFocusPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    s32 m_iValueT = 0;
    std::unique_ptr<Kelto_VolumeGroup> m_pxVolumeGroup;
    u32 m_uFlags = 1;
    u32 m_uControllerGuid = 0;
    u32 m_uSecondGuid = 999;
};

// What the streaming readers need of the audio systems (Kelto_StreamingBackgroundSound_System
// and Kelto_Audio_System's streamed sounds).
class Kelto_Chunk_StreamingSoundSystem
{
public:
    virtual ~Kelto_Chunk_StreamingSoundSystem() {}
    // 0 when no zones are loaded.
    virtual s32 GetNumberOfZones() = 0;
    virtual void DeleteCurrentStreams() = 0;
    virtual void SetNextControllerGuid(u32 uGuid) = 0;
    // The counter, which is then raised by one.
    virtual u32 AllocateControllerGuid() = 0;
    virtual void SetDefaultSound(const Kelto_StreamingBackgroundSound_Default& xDefault) = 0;
    virtual void SetFlags(u32 uFlags) = 0;
    // Takes the zones and their box tree.
    virtual void SetZones(std::vector<std::unique_ptr<Kelto_StreamingBackgroundSound_Zone>>& rapxZones,
                          std::unique_ptr<Kelto_AABB_Tree>& rpxTree) = 0;
    // The loaded zones in array order.
    virtual Kelto_StreamingBackgroundSound_Zone* GetZone(s32 iIndex) = 0;
    virtual void RegisterStreamedSound(const char* szName, const char* szPath, u32 uOffset, bool bFlag) = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_StreamingSoundSystem* pxSystem);
    static Kelto_Chunk_StreamingSoundSystem* GetInstance();
};

struct Kelto_Chunk_StreamingBackgroundSound
{
    Kelto_Chunk_Header m_xHeader;
    s32 m_iNumberOfSounds;
    u32 m_uFlags;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
};

struct Kelto_Chunk_StreamingBackgroundSound_InGame
{
    static const u32 VERSION = 0;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
    // Writes nothing while no zones are loaded.
    static void Write(Kelto_Chunk_Stream& rxStream);
    static bool WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock);
};

struct Kelto_Chunk_StreamingSounds
{
    static const u32 NEWEST_VERSION = 2;
    Kelto_Chunk_Header m_xHeader;
    bool Process(Kelto_Chunk_Stream& rxStream) const;
    // The sibling data file of an external sound file: the extension after the last '.' of the
    // file name becomes "klt". False, with the path unchanged, when the name has no extension.
    static bool SiblingDataFile(char* szPath, u32 uCapacity);
};

static_assert(sizeof(Kelto_Chunk_StreamingBackgroundSound) == 24, "the SBSN header record is 24 bytes");
static_assert(sizeof(Kelto_Chunk_StreamingBackgroundSound_InGame) == 16 && sizeof(Kelto_Chunk_StreamingSounds) == 16,
              "the SBIG and ASTS header records are the plain 16-byte header");

#endif
