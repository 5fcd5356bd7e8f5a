/*
 * Holds named, typed values under numeric keys, and loads, saves, copies and draws them. Entries
 * are created here only by loading or by assignment from another blackboard; SetValue just changes
 * one that exists. Reading accepts several chunk versions and brings older data into the present
 * form, while writing produces the current version, so the two must keep the same field order.
 */
#include "kelto/independent/blackboard/kelto_blackboard.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "project/vesk/core/vesk_objecttype.h"

Kelto_Blackboard::Kelto_Blackboard() : m_uHashID(0) {}

Kelto_Blackboard::~Kelto_Blackboard() { m_xEntries.RemoveAll(); }

Kelto_Blackboard& Kelto_Blackboard::operator=(const Kelto_Blackboard& xOther)
{
    // Assigning to itself must stop here, or RemoveAll would empty the source before it is copied.
    if (this == &xOther)
        return *this;
    m_uHashID = xOther.m_uHashID;
    m_xPrefix = xOther.m_xPrefix;
    m_xName = xOther.m_xName;
    m_xEntries.RemoveAll();
    xOther.m_xEntries.VisitInOrder([this](u32 uKey, const Kelto_Blackboard_Entry& xEntry) {
        m_xEntries.Add(uKey, xEntry);
        return true;
    });
    return *this;
}

bool Kelto_Blackboard::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Existing entries are not removed first, so a key already present keeps its old value. On
    // failure the header fields and the entries read so far remain.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion < 5 || uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Kelto_Blackboard::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    xStream >> m_uHashID;
    // Version 5 has one more word after the hash; it must be consumed or the strings would be read
    // from the wrong place.
    if (uVersion == 5)
    {
        u32 uIgnored = 0;
        xStream >> uIgnored;
    }
    xStream.ReadStringObject(&m_xPrefix);
    xStream.ReadStringObject(&m_xName);
    // The third string is not kept; WriteToChunkStream fills its place with a dummy.
    xStream.SkipStringObject();
    s32 iCount = 0;
    xStream >> iCount;
    // Rejects a damaged count before the loop starts, multiplying in 64 bits so that a large count
    // cannot wrap. A zero or negative count reads no entries and still succeeds.
    if (iCount > 0 && static_cast<u64>(iCount) * uMIN_ENTRY_BYTES > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_Blackboard::ReadFromChunkStream - %d entries do not fit in the %u bytes left",
                      static_cast<int>(iCount), xStream.GetBytesLeft());
        return false;
    }
    for (s32 i = 0; i < iCount; ++i)
    {
        u32 uKey = 0;
        xStream >> uKey;
        Kelto_Blackboard_Entry xEntry;
        // A refused value leaves the stream inside its record: nothing after it can be read.
        if (!xEntry.m_xValue.ReadCheckedFromChunkStream(xStream))
            return false;
        xStream.ReadStringObject(&xEntry.m_xName);
        if (uVersion < 7)
        {
            // Before version 7 objects carried an object type where a classification is now
            // expected. The object is a local one, so it has to be stored back after conversion;
            // values that do not yield an object stay as read.
            Kelto_Any_Object xObject;
            if (xEntry.m_xValue.GetValue(xObject))
            {
                Vesk_ObjectTypeToClassification(xObject.m_uClassification, xObject.m_uClassification);
                xEntry.m_xValue = xObject;
            }
        }
        // The first entry of a key stays.
        if (!m_xEntries.Find(uKey, false))
            m_xEntries.Add(uKey, xEntry);
    }
    return true;
}

bool Kelto_Blackboard::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION << m_uHashID;
    xStream.WriteStringObject(m_xPrefix);
    xStream.WriteStringObject(m_xName);
    xStream.WriteStringObject(Kelto_String("dummy"));
    // The count is written as a signed 32-bit number because that is how it is read back.
    xStream << static_cast<s32>(m_xEntries.GetNumberOfNodes());
    m_xEntries.VisitInOrder([&xStream](u32 uKey, const Kelto_Blackboard_Entry& xEntry) {
        xStream << uKey;
        xEntry.m_xValue.WriteToChunkStream(xStream);
        xStream.WriteStringObject(xEntry.m_xName);
        return true;
    });
    return true;
}

Kelto_Any_Type* Kelto_Blackboard::FindValue(u32 uKey) const
{
    // The pointer leads into the stored entry, so writing through it skips the type check in
    // SetValue. It is invalid once the entry is removed, as assignment to this blackboard does.
    Kelto_Blackboard_Entry* pxEntry = m_xEntries.Find(uKey, false);
    return pxEntry ? &pxEntry->m_xValue : nullptr;
}

const Kelto_String* Kelto_Blackboard::GetValueName(u32 uKey) const
{
    const Kelto_Blackboard_Entry* pxEntry = m_xEntries.Find(uKey, false);
    return pxEntry ? &pxEntry->m_xName : nullptr;
}

bool Kelto_Blackboard::GetValue(u32 uKey, Kelto_Any_Type& rxOut) const
{
    // When the key is missing the output is left untouched, so a caller may preset a default.
    const Kelto_Blackboard_Entry* pxEntry = m_xEntries.Find(uKey, false);
    if (!pxEntry)
        return false;
    rxOut = pxEntry->m_xValue;
    return true;
}

bool Kelto_Blackboard::SetValue(u32 uKey, const Kelto_Any_Type& xValue)
{
    // The type of an entry is fixed once it exists: a missing key or a value of another type is
    // refused and nothing changes.
    Kelto_Blackboard_Entry* pxEntry = m_xEntries.Find(uKey, false);
    if (!pxEntry || pxEntry->m_xValue.GetType() != xValue.GetType())
        return false;
    pxEntry->m_xValue = xValue;
    return true;
}

void Kelto_Blackboard::DebugRender(Kelto_Vector_2& rxCursor) const
{
    // The cursor is the caller's and ends below the last line, ready for more text. With a font
    // height of 20 the step is 10, so a heading and three entries move it down by 40.
    const f32 fLineStep = Kelto_Font_System::GetFontHeight() * 0.5f;
    Kelto_Font_System::Printf(rxCursor.x, rxCursor.y, 0.5f, 0xFFFFFFFF, 0x1002, "Blackboard '%s':", m_xName.GetString());
    rxCursor.y += fLineStep;
    m_xEntries.VisitInOrder([&rxCursor, fLineStep](u32, const Kelto_Blackboard_Entry& xEntry) {
        Kelto_String xText;
        xEntry.m_xValue.AppendToString(xText);
        Kelto_Font_System::Printf(rxCursor.x, rxCursor.y, 0.5f, 0xFFFFFFFF, 0x1002, "Value '%s': %s",
                                  xEntry.m_xName.GetString(), xText.GetString());
        rxCursor.y += fLineStep;
        return true;
    });
}
