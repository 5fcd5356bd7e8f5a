#ifndef KELTO_BLACKBOARD_H
#define KELTO_BLACKBOARD_H

// A named set of typed variables shared by behaviours, brains and flow graphs.
// The variables and the kind of each are fixed by the record the blackboard
// was read from (or the blackboard it was copied from): at run time a value
// can be read and assigned but never changes its kind, and no variable is
// added or removed.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Vector_2;

struct Kelto_Blackboard_Entry
{
    Kelto_Any_Type m_xValue;
    Kelto_String m_xName;
};

class Kelto_Blackboard
{
public:
    static const u32 uCHUNK_VERSION = 7;
    // The fewest bytes one record takes (version, hash, three empty strings, count)
    // and one of its entries (key, an empty value record, an empty name).
    static const u32 uMIN_RECORD_BYTES = 24;
    static const u32 uMIN_ENTRY_BYTES = 16;

    Kelto_Blackboard();
    ~Kelto_Blackboard();
    Kelto_Blackboard(const Kelto_Blackboard&) = delete;
    Kelto_Blackboard& operator=(const Kelto_Blackboard& xOther);

    // True when the record's version was known and every entry read; a record that
    // cannot be read to its end answers false.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    bool WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 GetHashID() const { return m_uHashID; }
    void SetHashID(u32 uHashID) { m_uHashID = uHashID; }
    const Kelto_String& GetPrefix() const { return m_xPrefix; }
    void SetPrefix(const Kelto_String& xPrefix) { m_xPrefix = xPrefix; }
    const Kelto_String& GetName() const { return m_xName; }
    void SetName(const Kelto_String& xName) { m_xName = xName; }
    u32 GetNumEntries() const { return static_cast<u32>(m_xEntries.GetNumberOfNodes()); }

    Kelto_Any_Type* FindValue(u32 uKey) const;
    const Kelto_String* GetValueName(u32 uKey) const;
    bool GetValue(u32 uKey, Kelto_Any_Type& rxOut) const;
    bool SetValue(u32 uKey, const Kelto_Any_Type& xValue);

    // Draws the dump at the AI framework's debug-text cursor and moves it down.
    void DebugRender(Kelto_Vector_2& rxCursor) const;

private:
    typedef Kelto_TemplateTree<u32, Kelto_Blackboard_Entry> EntryTree;

    u32 m_uHashID;
    Kelto_String m_xPrefix;
    Kelto_String m_xName;
    // Walks in key order mark the tree as traversed, also for readers.
    mutable EntryTree m_xEntries;
};

#endif
