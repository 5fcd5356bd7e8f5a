#ifndef KELTO_HIERARCHY_BODYPART_H
#define KELTO_HIERARCHY_BODYPART_H

// The body-part store of the animation system: per set of skins, named sections (body parts)
// and per section groups of death-animation indices, one of which is picked at random, with
// the tree of death-animation file names those indices count in. No chunk type of the loader
// feeds it; the two readers below take a file handle for a caller that has such data.
//
// The records lie back to back in their stored form; every count is checked against the bytes
// that remain before it is used.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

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
    // Replaces the store (existing data is reported and discarded with the name tree's
    // contents). False when the data ends before its counts say; what was read stays.
    static bool ReadData(const u8** ppucCursor, const u8* pucEnd);
    static void WriteData(u8** ppucCursor);
    static u32 GetDataSize();
    static void Clear();

    static u32 GetNumberOfSets() { return (u32)s_axSets.size(); }
    static const Kelto_Hierarchy_BodyPart_Set& GetSet(u32 u) { return s_axSets[u]; }
    static Kelto_NameTree* GetAnimationTree();
    // The section ID of the named section of the skin's set, -1 when none.
    static s32 FindSectionID(u32 uSkinHash, const char* szSectionName);
    // One index of the group with the key value in that section, chosen by the random value;
    // 0 without such a group or with an empty one.
    static u32 ChooseAnimationIndex(u32 uSkinHash, const char* szSectionName, s32 iKeyValue, u32 uRandom);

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
