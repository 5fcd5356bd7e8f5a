#ifndef KELTO_HIERARCHY_BODYPART_H
#define KELTO_HIERARCHY_BODYPART_H

// The body-part registry of the animation system: per set of skins, named sections (body
// parts) and per section keyed lists of values (death-animation indices), one of which is
// picked at random, with the tree of death-animation file names those indices count in. No
// chunk type of the loader feeds it; the two readers below take a file handle for a caller
// that has such data.
//
// The records lie back to back in their stored form; every count is checked against the bytes
// that remain before it is used.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Hierarchy;
class Kelto_NameTree;

struct Kelto_Hierarchy_BodyPart_AnimGroup
{
    bool ReadData(const u8** ppucCursor, const u8* pucEnd);
    void WriteData(u8** ppucCursor) const;
    u32 GetDataSize() const { return 8 + 4 * (u32)m_auIndices.size(); }

    s32 m_iKeyValue = 0;
    std::vector<u32> m_auIndices;
};

struct Kelto_Hierarchy_BodyPart_Section
{
    bool ReadData(const u8** ppucCursor, const u8* pucEnd);
    void WriteData(u8** ppucCursor) const;
    u32 GetDataSize() const;

    s32 m_iSectionID = 0;
    std::vector<u32> m_auNameHashes;
    std::vector<Kelto_Hierarchy_BodyPart_AnimGroup> m_axGroups;
};

struct Kelto_Hierarchy_BodyPart_Set
{
    bool ReadData(const u8** ppucCursor, const u8* pucEnd);
    void WriteData(u8** ppucCursor) const;
    u32 GetDataSize() const;

    std::vector<u32> m_auSkinHashes;
    std::vector<Kelto_Hierarchy_BodyPart_Section> m_axSections;
};

class Kelto_Hierarchy_BodyPart_System
{
public:
    // No sets and an empty file-name tree.
    static void Initialise();
    // Deletes the sets and the tree.
    static void Shutdown();
    // Deletes the sets and empties the tree.
    static void Reset();

    // Replaces the store (existing data is reported and discarded with the name tree's
    // contents). False when the data ends before its counts say; what was read stays.
    static bool ReadData(const u8** ppucCursor, const u8* pucEnd);
    static void WriteData(u8** ppucCursor);
    static u32 GetDataSize();
    // Drops the sets and the tree, as Shutdown does.
    static void Clear() { Shutdown(); }

    static u32 GetNumberOfSets() { return (u32)s_axSets.size(); }
    static const Kelto_Hierarchy_BodyPart_Set& GetSet(u32 u) { return s_axSets[u]; }
    // Made on first use when Initialise has not run.
    static Kelto_NameTree* GetAnimationTree();

    // The body-part ID of the named section in the first set listing the skin, -1 when none.
    static s32 GetBodyPartID(const Kelto_Hierarchy* pxSkin, const char* szSectionName);
    static s32 GetBodyPartID(u32 uSkinHash, const char* szSectionName);
    // One of the values listed under the key in that section, chosen by one draw of the
    // random generator; 0 without such an entry or with an empty one.
    static s32 GetRandomValue(const Kelto_Hierarchy* pxSkin, const char* szSectionName, s32 iKey);
    static s32 GetRandomValue(u32 uSkinHash, const char* szSectionName, s32 iKey);

    // Loads every file named in the tree. The names come from data: each is taken relative to
    // the data folder, and an absolute one or one climbing out with ".." is refused.
    static void LoadAnimationFiles();
    // True for a name that stays below the data folder.
    static bool IsSafeFileName(const char* szName);
    typedef bool (*FileLoader)(const char* szPath, bool bFailureHandledExternally);
    // Null restores the chunk loader.
    static void SetFileLoader(FileLoader pfnLoader);

    static void AddSet(const Kelto_Hierarchy_BodyPart_Set& xSet) { s_axSets.push_back(xSet); }

private:
    static const Kelto_Hierarchy_BodyPart_Section* FindSection(u32 uSkinHash, const char* szSectionName);
    static std::vector<Kelto_Hierarchy_BodyPart_Set> s_axSets;
};

struct Kelto_Chunk_HierarchyBodyPart
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

struct Kelto_Chunk_DeathAnimFileNames
{
    static constexpr u32 HEADER_SIZE = 20;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

#endif
