#ifndef KELTO_NAMELIST_H
#define KELTO_NAMELIST_H

// A list of names at fixed indices (a cutscene's skin and animation names and their files):
// events and actors name their entries by index, so a slot keeps its index for good and an
// empty slot is a null string.

#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

class Kelto_NameList
{
public:
    static constexpr s32 INITIAL_CAPACITY = 8;
    // A stored capacity above this is refused: no authored list comes near it, and a hostile
    // one would be allocated before any entry is read.
    static constexpr s32 MAX_CAPACITY = 0x10000;

    Kelto_NameList() : m_axEntries(INITIAL_CAPACITY) {}

    // The stored count, capacity and (index, string) entries. False, with the list left as it
    // was, when the count cannot fit the bytes left or the capacity is refused.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // The entries that hold a string, each with its index.
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    // Entries stored as ".\path" (after the separators are normalised) lose the "." prefix.
    void StripCurrentFolder();
    // The index the name went to, -1 for a null name or when no slot was free.
    s32 Add(const char* szName);

    s32 GetNumEntries() const { return m_iNumEntries; }
    s32 GetCapacity() const { return (s32)m_axEntries.size(); }
    // Null past the capacity or for an empty slot.
    const char* GetName(s32 iIndex) const;
    // Puts the name into a slot within the capacity; false (reported) outside it.
    bool Set(s32 iIndex, const char* szName);
    // Empties a slot, so that the list counts one entry fewer; an index outside the capacity or
    // an empty slot is reported and changes nothing.
    void Clear(s32 iIndex);

private:
    std::vector<Kelto_String> m_axEntries;
    s32 m_iNumEntries = 0;
};

#endif
