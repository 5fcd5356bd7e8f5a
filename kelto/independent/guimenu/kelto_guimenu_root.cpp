/*
 * Implements the common base of the GUI menu tree, where each object owns its children, modifiers,
 * animators, trigger and command binding. An object is filled from a versioned chunk block and
 * joins its parent during that read. Resize then derives screen rectangles from the authored ones
 * down the tree. Each Update tests the display conditions, runs the bound commands, advances
 * condition triggers and goes on to the children, while events spread from an object to its
 * animators and descendants. While a command runs, a file-level pointer names the object it runs
 * for.
 */
#include "kelto/independent/guimenu/kelto_guimenu_root.h"

#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

namespace
{
// Name buffers of the root block.
const u32 NAME_BUFFER = 256;
// Receives texts that are read past and dropped, in versions 12 and from 13 on.
const u32 LONG_TEXT_BUFFER = 1024;
// The smallest unused record of row 17: a word and three empty strings.
const u32 UNUSED_RECORD_BYTES = 16;
// The smallest modifier or animator block: its version word.
const u32 SMALLEST_BLOCK = 4;
// Object bounds are drawn in white.
const u32 DEBUG_BOUNDS_COLOUR = 0xFFFFFFFFu;
// MoveBy ignores a move that is no larger than this on both axes.
const f32 MOVE_EPSILON = 0.01f;

// The object whose command or output callback is running. Those who set it put the previous value
// back afterwards, so nested runs work.
Kelto_GUIMenu_Root* s_pxCurrentCommandObject = nullptr;

// The first line a visibility command prints.
char s_acVisibilityOutput[8];
// Set by the first line, so that later lines cannot replace it. UpdateDisplayConditions clears it
// before each run.
bool s_bVisibilityPrinted = false;
void CaptureVisibilityOutput(const Kelto_UnicodeChar* wszLine)
{
    if (s_bVisibilityPrinted || !wszLine)
        return;
    s_bVisibilityPrinted = true;
    u32 u = 0;
    // At most seven characters and the terminator fit. Only the first character is looked at
    // later, so cutting a longer line loses nothing that matters.
    for (; u + 1 < sizeof(s_acVisibilityOutput) && wszLine[u]; ++u)
        s_acVisibilityOutput[u] = (char)wszLine[u];
    s_acVisibilityOutput[u] = 0;
}

// The GUI menu system's virtual resolution scale; false while it has none.
bool GetVirtualScale(Kelto_Vector_2& rxScale)
{
    // The scale is written even when the result is false, so callers must test the result before
    // using it.
    rxScale = Kelto_GUIMenu_System::GetVirtualScale();
    return Kelto_GUIMenu_System::HasVirtualResolution();
}

// The absolute value gives a flipped rectangle a positive size too.
f32 Width(const Kelto_Rect& x)
{
    return std::fabs(x.x1 - x.x0);
}
f32 Height(const Kelto_Rect& x)
{
    return std::fabs(x.y1 - x.y0);
}
void MoveRect(Kelto_Rect& rx, f32 fX, f32 fY)
{
    rx.x0 += fX;
    rx.x1 += fX;
    rx.y0 += fY;
    rx.y1 += fY;
}

// The page transition state's event, 0 for none.
u32 TransitionEvent(u32 uState)
{
    switch (uState)
    {
    case Kelto_GUIMenu_Root::PAGE_STATE_OPENING_FORWARDS:
        return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_FORWARDS;
    case Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_FORWARDS:
        return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSING_FORWARDS;
    case Kelto_GUIMenu_Root::PAGE_STATE_OPENING_BACKWARDS:
        return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_OPENING_BACKWARDS;
    case Kelto_GUIMenu_Root::PAGE_STATE_CLOSING_BACKWARDS:
        return KELTO_GUIMENU_TRIGGER_EVENT_PAGE_CLOSING_BACKWARDS;
    default:
        return 0;
    }
}

// The action the animator's sequence takes on the event, or -1 when it neither plays nor
// plays in reverse. Looping animators and those without a sequence take none.
s32 PlayActionOn(const Kelto_GUIMenu_Animator& rxAnimator, u32 eEvent)
{
    Kelto_GUIMenu_Animator_Sequence* pxSequence = rxAnimator.GetSequence();
    if (!pxSequence || rxAnimator.IsLooping())
        return -1;
    Kelto_GUIMenu_Trigger_Entry* pxEntry = pxSequence->GetTriggers().FindEntry(eEvent);
    if (!pxEntry)
        return -1;
    // When an entry has both bits, playing forwards wins.
    if (pxEntry->HasActionBit(KELTO_GUIMENU_TRIGGER_ACTION_PLAY))
        return KELTO_GUIMENU_TRIGGER_ACTION_PLAY;
    if (pxEntry->HasActionBit(KELTO_GUIMENU_TRIGGER_ACTION_PLAY_REVERSE))
        return KELTO_GUIMENU_TRIGGER_ACTION_PLAY_REVERSE;
    return -1;
}

// An animator ending at 0.5 with a start delay of 0.2 takes 0.7 in all.
f32 PlayLength(const Kelto_GUIMenu_Animator& rxAnimator)
{
    return rxAnimator.GetEndTime() + rxAnimator.GetStartDelay();
}

// Counts of modifiers and animators: a word for old blocks (low 8 bits), a byte from 18 on.
bool ReadSmallCount(Kelto_GUIMenu_BlockReader& rxReader, u32 uVersion, u8& ruc)
{
    if (uVersion >= 18)
        return rxReader.ReadByte(ruc);
    u32 u = 0;
    if (!rxReader.ReadU32(u))
        return false;
    // Old blocks stored a whole word, of which only the low byte counts: 0x103 means 3.
    ruc = (u8)(u & 0xFF);
    return true;
}

// Reads values that are no longer used, so that the fields after them are found at the right
// place.
bool SkipWords(Kelto_GUIMenu_BlockReader& rxReader, u32 uCount)
{
    u32 u = 0;
    for (u32 i = 0; i < uCount; ++i)
        if (!rxReader.ReadU32(u))
            return false;
    return true;
}
} // namespace

// Allocated only for objects that need commands. Without one the getters answer null, 0 or false.
struct Kelto_GUIMenu_Root::CommandBinding
{
    Kelto_GUIMenu_ConsoleCmd xUpdateCommand;
    Kelto_GUIMenu_ConsoleCmd xVisibilityCommand;
    u32 uUpdateArgument = 0;
    u32 uVisibilityArgument = 0;
    // The outcome of the latest run of the update command. It belongs to this object and is not
    // taken over by Copy.
    bool bLastUpdateResult = false;
};

Kelto_GUIMenu_Root::Kelto_GUIMenu_Root() : m_xColour(1.0f, 1.0f, 1.0f, 1.0f), m_xPivot(0.0f, 0.0f),
    m_xScreenRect(0.0f, 0.0f, 0.0f, 0.0f), m_xRect(0.0f, 0.0f, 0.0f, 0.0f)
{
}

Kelto_GUIMenu_Root::~Kelto_GUIMenu_Root()
{
    // Otherwise GetCurrentCommandObject could return a destroyed object when one is deleted from
    // within its own command.
    if (s_pxCurrentCommandObject == this)
        s_pxCurrentCommandObject = nullptr;
    // Children are owned. A destroyed object does not take itself out of its parent's array, so a
    // child deleted separately must first go through RemoveFromContainer, or the parent would
    // delete it a second time.
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        delete m_ppxContainerParts[u];
    delete[] m_ppxContainerParts;
    DeleteModifiers();
    delete[] m_ppxModifiers;
    DeleteAnimators();
    delete[] m_ppxAnimators;
    delete m_pxTrigger;
    delete m_pxCommandBinding;
}

void Kelto_GUIMenu_Root::DeleteModifiers()
{
    // The loop runs over the array's size, not the count, so every slot ends up null. The array
    // itself stays allocated, which lets CopyPart fill it again without a new allocation.
    for (u32 u = 0; u < m_ucModifierArraySize; ++u)
    {
        delete m_ppxModifiers[u];
        m_ppxModifiers[u] = nullptr;
    }
    m_ucModifierCount = 0;
}

void Kelto_GUIMenu_Root::DeleteAnimators()
{
    // As with the modifiers, the slots are emptied and the array is kept.
    for (u32 u = 0; u < m_ucAnimatorArraySize; ++u)
    {
        delete m_ppxAnimators[u];
        m_ppxAnimators[u] = nullptr;
    }
    m_ucAnimatorCount = 0;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool Kelto_GUIMenu_Root::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32)
{
    // The version word decides the layout of everything after it, so it is read and checked before
    // ReadRootBlock touches the block. The version passed in by the caller is not used here.
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ROOT");
    u32 uRootVersion = 0;
    if (!xReader.ReadU32(uRootVersion))
        return false;
    if (uRootVersion > HIGHEST_ROOT_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uRootVersion);
        // The object keeps its defaults and joins its parent; the rest of the stream cannot
        // be placed, so the read fails.
        if (pxParent)
            pxParent->AddToThisContainer(this);
        return false;
    }
    return ReadRootBlock(rxStream, pxParent, uRootVersion);
}

// The fields are read strictly in stream order, and each version test has to match what that
// version wrote. A field that is no longer used must still be skipped, since one word too many or
// too few shifts everything after it.
bool Kelto_GUIMenu_Root::ReadRootBlock(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 v)
{
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ROOT", 1);
    char acName[NAME_BUFFER];
    if (!xReader.ReadString(acName, sizeof(acName)))
        return false;
    SetName(acName);

    f32 afColour[4];
    if (!xReader.ReadFloats(afColour, 4))
        return false;
    m_xColour = Kelto_RGBA(afColour[0], afColour[1], afColour[2], afColour[3]);

    if (v < 20)
    {
        // Versions below 20 stored a position of three floats. The third is dropped, and the
        // rectangle gets no size.
        f32 afPosition[3];
        if (!xReader.ReadFloats(afPosition, 3))
            return false;
        m_xRect = Kelto_Rect(afPosition[0], afPosition[1], afPosition[0], afPosition[1]);
    }
    else
    {
        f32 af[4];
        if (!xReader.ReadFloats(af, 4))
            return false;
        // The stream holds both x values before both y values, while the constructor wants corner
        // by corner. The floats 10, 110, 20, 60 become a rectangle from (10, 20) to (110, 60).
        m_xRect = Kelto_Rect(af[0], af[2], af[1], af[3]);
    }

    if (!xReader.ReadU32(m_uPathHashID) || !xReader.ReadU32(m_uFlags))
        return false;
    // Up to version 6 the highlighted flag also stood for editing, so it sets both flags here.
    if (v <= 6 && (m_uFlags & FLAG_STATE_HIGHLIGHTED))
        m_uFlags |= FLAG_STATE_EDITING;

    if (v == 0)
    {
        if (!SkipWords(xReader, 2))
            return false;
    }
    else if (v <= 22)
    {
        u32 uCount = 0;
        if (!xReader.ReadU32(uCount))
            return false;
        // Too many conditions are reported but do not stop the read: the entries are only skipped,
        // two words each.
        KELTO_ASSERTF(uCount <= MAX_DISPLAY_CONDITIONS, "GUI Menu ROOT: %u legacy display conditions (at most %u)",
                      uCount, MAX_DISPLAY_CONDITIONS);
        if (!xReader.CheckCount(uCount, 8, "legacy display conditions") || !SkipWords(xReader, uCount * 2))
            return false;
    }

    u32 eTranslucency = 0;
    if (!xReader.ReadU32(eTranslucency))
        return false;
    // The stored value 13 is mapped to 5, and other values are kept.
    m_eTranslucencyMode = eTranslucency == 13 ? 5 : eTranslucency;

    // The ranges of these three tests overlap, so the skips add up: version 2 skips two words,
    // version 3 four, versions 4 to 8 six, versions 9 to 21 four. Version 22 and later skip none
    // here and have their own layout below.
    if (v >= 2 && v <= 8 && !SkipWords(xReader, 2))
        return false;
    if (v >= 3 && v <= 21 && !SkipWords(xReader, 2))
        return false;
    if (v >= 4 && v <= 21 && !SkipWords(xReader, 2))
        return false;
    if (v >= 22)
    {
        s32 iBytes = 0;
        if (!SkipWords(xReader, 2) || !xReader.ReadS32(iBytes))
            return false;
        // The sign is tested before the cast, because -1 would turn into 4294967295.
        if (iBytes < 0 || !xReader.CheckCount((u32)iBytes, 1, "unused bytes"))
        {
            KELTO_ASSERTF(iBytes >= 0, "GUI Menu ROOT: a byte count of %d", iBytes);
            return false;
        }
        // A skip that moves by fewer bytes than asked means the stream ended early.
        if (rxStream.Skip((u32)iBytes) != (u32)iBytes)
            return false;
    }

    // Versions 5 to 9 hold a single condition, which is taken over only when it is bound. From
    // version 10 on the whole set reads itself, and older versions have neither.
    if (v >= 5 && v <= 9)
    {
        Kelto_GUIMenu_ConditionVar xCondition;
        if (!xCondition.ReadFromChunkStream(rxStream))
            return false;
        if (xCondition.IsBound())
            m_xDisplayConditions.SetSingleCondition(xCondition);
    }
    else if (v >= 10 && !m_xDisplayConditions.ReadFromChunkStream(rxStream))
        return false;

    if (v >= 6)
    {
        u8 ucCount = 0;
        if (!ReadSmallCount(xReader, v, ucCount) || !xReader.CheckCount(ucCount, SMALLEST_BLOCK, "modifiers"))
            return false;
        // An empty count allocates nothing, and the loop below then does not run. If an array
        // already exists, the request is refused and the old size still applies.
        AllocateModifierArraySpace(ucCount);
        for (u32 u = 0; u < ucCount; ++u)
        {
            Kelto_GUIMenu_Modifier* pxModifier = KELTO_NEW Kelto_GUIMenu_Modifier;
            if (!pxModifier)
                return false;
            // The capacity test covers the case where the allocation above was refused and the
            // existing array is too small. The new modifier is not in the array yet, so it has to
            // be deleted here.
            if (!pxModifier->ReadFromChunkStream(rxStream) || m_ucModifierCount >= m_ucModifierArraySize)
            {
                delete pxModifier;
                return false;
            }
            m_ppxModifiers[m_ucModifierCount++] = pxModifier;
        }
    }

    // The position modes and the pivot are read inside this block too, so versions below 8 keep
    // the defaults for them.
    if (v >= 8)
    {
        u8 ucCount = 0;
        if (!ReadSmallCount(xReader, v, ucCount) || !xReader.CheckCount(ucCount, SMALLEST_BLOCK, "animators"))
            return false;
        AllocateAnimatorArraySpace(ucCount);
        for (u32 u = 0; u < ucCount; ++u)
        {
            Kelto_GUIMenu_Animator* pxAnimator = KELTO_NEW Kelto_GUIMenu_Animator;
            if (!pxAnimator)
                return false;
            // As with the modifiers, an animator that cannot be read or stored is still owned here
            // and must be deleted.
            if (!pxAnimator->ReadFromChunkStream(rxStream) || m_ucAnimatorCount >= m_ucAnimatorArraySize)
            {
                delete pxAnimator;
                return false;
            }
            m_ppxAnimators[m_ucAnimatorCount++] = pxAnimator;
        }

        if (v == 12)
        {
            char acLong[LONG_TEXT_BUFFER];
            // Both texts are dropped. The buffer for the name can be used again because SetName
            // has already stored the name.
            if (!xReader.ReadString(acLong, sizeof(acLong)) || !xReader.ReadString(acName, sizeof(acName)))
                return false;
        }
        if (v >= 13)
        {
            // Each record is a word and three texts, read only to get past them.
            u32 uRecords = 0;
            if (!xReader.ReadU32(uRecords) || !xReader.CheckCount(uRecords, UNUSED_RECORD_BYTES, "unused records"))
                return false;
            char acLong[LONG_TEXT_BUFFER];
            for (u32 u = 0; u < uRecords; ++u)
                if (!SkipWords(xReader, 1) || !xReader.ReadString(acLong, sizeof(acLong)) ||
                    !xReader.ReadString(acLong, sizeof(acLong)) || !xReader.ReadString(acLong, sizeof(acLong)))
                    return false;
        }
        if (v == 14)
        {
            u32 auWords[2];
            if (!xReader.ReadU32(auWords[0]) || !xReader.ReadU32(auWords[1]))
                return false;
            if (m_uFlags & FLAG_LEGACY_ANCHORS)
            {
                // The low two bits of the second word centre the object horizontally, the next two
                // vertically. A value of 0x5 has a bit in each pair and centres both axes, while
                // 0x4 centres only the vertical one. The first word is not used.
                if (auWords[1] & 0x3)
                    m_aePositionMode[0] = POSITION_CENTRE;
                if (auWords[1] & 0xC)
                    m_aePositionMode[1] = POSITION_CENTRE;
            }
        }
        // This comes after the anchors and overrides them on both axes when the scale flag is set.
        if (v <= 14 && (m_uFlags & FLAG_LEGACY_SCALE_POSITION))
            m_aePositionMode[0] = m_aePositionMode[1] = POSITION_SCALE;
        if (v >= 15)
        {
            f32 afPivot[2];
            if (!xReader.ReadU32(m_aePositionMode[0]) || !xReader.ReadU32(m_aePositionMode[1]) ||
                !xReader.ReadFloats(afPivot, 2))
                return false;
            // The pivot is a fraction of the object's own size: Resize multiplies it by the width
            // and height, so (0.5, 0.5) is the centre.
            m_xPivot = Kelto_Vector_2(afPivot[0], afPivot[1]);
        }
    }

    // The object joins its parent here, in the middle of the block. A failure above this leaves it
    // outside the tree, while a failure below leaves it as a child that the parent will delete.
    if (pxParent)
        pxParent->AddToThisContainer(this);
    // The bit is cleared only after the test above has read it to choose the position modes.
    if (v <= 14)
        m_uFlags &= ~FLAG_LEGACY_SCALE_POSITION;

    if (v >= 16)
    {
        if (v <= 22)
        {
            u32 uSizeFlags = 0;
            if (!xReader.ReadU32(uSizeFlags))
                return false;
            // The flags took a whole word up to version 22, of which the low byte is kept, and a
            // single byte from version 23 on.
            m_ucSizeFlags = (u8)(uSizeFlags & 0xFF);
        }
        else if (!xReader.ReadByte(m_ucSizeFlags))
            return false;
        if (v <= 19)
        {
            // In versions 16 to 19 the size flags also choose how the position scales. Version 16
            // does this only when bit 0x10 is set. For each axis the flag that follows the same
            // axis is tested first, so it wins if both are set.
            if (v >= 17 || (m_ucSizeFlags & 0x10))
            {
                if (m_ucSizeFlags & SIZE_WIDTH_FOLLOWS_WIDTH)
                    m_aePositionMode[0] = POSITION_SCALE;
                else if (m_ucSizeFlags & SIZE_WIDTH_FOLLOWS_HEIGHT)
                    m_aePositionMode[0] = POSITION_SCALE_OTHER_AXIS;
                if (m_ucSizeFlags & SIZE_HEIGHT_FOLLOWS_HEIGHT)
                    m_aePositionMode[1] = POSITION_SCALE;
                else if (m_ucSizeFlags & SIZE_HEIGHT_FOLLOWS_WIDTH)
                    m_aePositionMode[1] = POSITION_SCALE_OTHER_AXIS;
            }
            // Only the low four bits are size flags, so 0x1F becomes 0x0F and the marker bit does
            // not stay behind.
            m_ucSizeFlags &= 0xF;
        }
    }
    if (v >= 19 && !SkipWords(xReader, 1))
        return false;
    if (v >= 21)
    {
        u8 ucHasTrigger = 0;
        if (!xReader.ReadByte(ucHasTrigger))
            return false;
        // The byte says whether a trigger follows, so objects without one allocate nothing.
        if (ucHasTrigger && !GetOrCreateTrigger().ReadFromChunkStream(rxStream))
            return false;
    }
    if (v >= 24)
    {
        u8 ucHasBinding = 0;
        if (!xReader.ReadByte(ucHasBinding))
            return false;
        // The binding is created only when the stream holds one. The two commands come first, then
        // their two arguments.
        if (ucHasBinding)
        {
            CommandBinding& rxBinding = GetOrCreateBinding();
            if (!rxBinding.xUpdateCommand.ReadFromChunkStream(rxStream) ||
                !rxBinding.xVisibilityCommand.ReadFromChunkStream(rxStream) ||
                !xReader.ReadU32(rxBinding.uUpdateArgument) || !xReader.ReadU32(rxBinding.uVisibilityArgument))
                return false;
        }
    }
    if (v >= 27)
    {
        u8 ucFollows = 0;
        if (!xReader.ReadFloat(m_fScrollFactor) || !xReader.ReadByte(ucFollows))
            return false;
        // Blocks before version 27 leave the scroll factor and this setting at their defaults.
        m_bFollowsPageScroll = ucFollows != 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Names and IDs

void Kelto_GUIMenu_Root::SetName(const char* szName)
{
    // An empty name is reported but still stored. The name hash follows at once, but the path hash
    // of this object and its descendants does not change until UpdatePathHashID runs.
    KELTO_ASSERT(szName && *szName, "Kelto_GUIMenu_Root::SetName - an object needs a name");
    m_xName = szName ? szName : "";
    m_uNameHashID = Kelto_GetHashID(m_xName.GetString() ? m_xName.GetString() : "");
}

void Kelto_GUIMenu_Root::SetName(const Kelto_String& xName)
{
    SetName(xName.GetString());
}

Kelto_String Kelto_GUIMenu_Root::GetFullPathName() const
{
    // The ancestors from the outermost down.
    const Kelto_GUIMenu_Root* apxChain[64];
    u32 uDepth = 0;
    // At most 64 ancestors fit. In a deeper tree the nearest ones are kept and the outermost are
    // left out of the path.
    for (const Kelto_GUIMenu_Root* px = m_pxParent; px && uDepth < KELTO_ARRAY_SIZE(apxChain); px = px->m_pxParent)
        apxChain[uDepth++] = px;
    // The extra one is for the terminator here and for a slash after each ancestor below. With
    // ancestors "Page" and "Panel" and the name "OK" this is 3 + 5 + 6 = 14, which holds the 13
    // characters of "Page/Panel/OK" and the terminator.
    u32 uLength = m_xName.GetLength() + 1;
    for (u32 u = 0; u < uDepth; ++u)
        uLength += apxChain[u]->m_xName.GetLength() + 1;
    char* pcText = KELTO_NEW char[uLength];
    if (!pcText)
        return Kelto_String(m_xName);
    char* pc = pcText;
    // The chain was gathered from the parent upwards, so it is walked backwards to put the
    // outermost name first.
    for (u32 u = uDepth; u-- > 0;)
    {
        const Kelto_String& rxName = apxChain[u]->m_xName;
        std::memcpy(pc, rxName.GetString() ? rxName.GetString() : "", rxName.GetLength());
        pc += rxName.GetLength();
        *pc++ = '/';
    }
    std::memcpy(pc, m_xName.GetString() ? m_xName.GetString() : "", m_xName.GetLength());
    pc[m_xName.GetLength()] = 0;
    Kelto_String xPath(pcText);
    delete[] pcText;
    return xPath;
}

void Kelto_GUIMenu_Root::UpdatePathHashID()
{
    const Kelto_String xPath = GetFullPathName();
    const u32 uNew = Kelto_GetHashID(xPath.GetString() ? xPath.GetString() : "");
    const u32 uOld = m_uPathHashID;
    m_uPathHashID = uNew;
    // The parent hears of the change with both values, so a container that looks children up by
    // hash can move its entry. An unchanged hash is not announced.
    if (uOld != uNew && m_pxParent)
        m_pxParent->OnChildPathHashChanged(uOld, uNew);
    // The path of a descendant contains this object's name, so the whole subtree has to be hashed
    // again.
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            m_ppxContainerParts[u]->UpdatePathHashID();
}

// The base keeps no table by path hash, since FindContainerPartByPathHash walks the tree, and so
// it has nothing to update.
void Kelto_GUIMenu_Root::OnChildPathHashChanged(u32, u32)
{
}

// ---------------------------------------------------------------------------------------------
// Children

bool Kelto_GUIMenu_Root::AllocateContainerArraySpace(u32 uCount)
{
    // The array can be set up only once, because a second one would lose the children held in the
    // first. Later growth goes through GrowContainerArray.
    if (m_ppxContainerParts)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_Root::AllocateContainerArraySpace - container array is already allocated.  "
                            "Ignoring new request.");
        return false;
    }
    if (uCount == 0)
        return false;
    // The size is kept in 16 bits, so the limit is tested before the cast below.
    if (uCount > MAX_CONTAINER_PARTS)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Root::AllocateContainerArraySpace - %u children (at most %u)", uCount,
                      MAX_CONTAINER_PARTS);
        return false;
    }
    m_ppxContainerParts = KELTO_NEW Kelto_GUIMenu_Root* [uCount] {};
    if (!m_ppxContainerParts)
        return false;
    m_uContainerPartArraySize = (u16)uCount;
    return true;
}

bool Kelto_GUIMenu_Root::AllocateModifierArraySpace(u8 ucCount)
{
    if (m_ppxModifiers)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_Root::AllocateModifierArraySpace - Modifier array is already allocated.  "
                            "Ignoring new request.");
        return false;
    }
    if (ucCount == 0)
        return false;
    // The slots start as null, which DeleteModifiers needs because it deletes every slot,
    // including those not filled yet.
    m_ppxModifiers = KELTO_NEW Kelto_GUIMenu_Modifier* [ucCount] {};
    if (!m_ppxModifiers)
        return false;
    m_ucModifierArraySize = ucCount;
    return true;
}

bool Kelto_GUIMenu_Root::AllocateAnimatorArraySpace(u8 ucCount)
{
    if (m_ppxAnimators)
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_Root::AllocateAnimatorArraySpace - Animator array is already allocated.  "
                            "Ignoring new request.");
        return false;
    }
    if (ucCount == 0)
        return false;
    // Null slots are needed here as well, for DeleteAnimators and for the test of occupied slots
    // in Copy.
    m_ppxAnimators = KELTO_NEW Kelto_GUIMenu_Animator* [ucCount] {};
    if (!m_ppxAnimators)
        return false;
    m_ucAnimatorArraySize = ucCount;
    return true;
}

bool Kelto_GUIMenu_Root::GrowContainerArray()
{
    if (m_uContainerPartCount < m_uContainerPartArraySize)
        return true;
    // The sum is made in 32 bits, so it cannot wrap at 16 bits before it is compared with the
    // limit.
    const u32 uNewSize = (u32)m_uContainerPartArraySize + CONTAINER_GROWTH;
    if (uNewSize > MAX_CONTAINER_PARTS)
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_Root: '%s' cannot hold more than %u children", m_xName.GetString(),
                      (u32)m_uContainerPartArraySize);
        return false;
    }
    Kelto_GUIMenu_Root** ppxNew = KELTO_NEW Kelto_GUIMenu_Root* [uNewSize] {};
    if (!ppxNew)
    {
        KELTO_ASSERT(false, "Out of memory!");
        return false;
    }
    // Only the pointers move to the larger array. The children stay where they are, so pointers to
    // them remain valid.
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        ppxNew[u] = m_ppxContainerParts[u];
    delete[] m_ppxContainerParts;
    m_ppxContainerParts = ppxNew;
    m_uContainerPartArraySize = (u16)uNewSize;
    return true;
}

bool Kelto_GUIMenu_Root::ReserveContainerPart()
{
    GrowContainerArray();
    return false;
}

// The container takes ownership and deletes the object in its destructor. An object that already
// has a parent must be removed from it first, since nothing here does so and two containers would
// then delete it.
bool Kelto_GUIMenu_Root::AddToThisContainer(Kelto_GUIMenu_Root* pxObject)
{
    KELTO_ASSERT(pxObject, "Kelto_GUIMenu_Root::AddToThisContainer - Kelto_GUIMenu_Root* pxObject == NULL");
    if (!pxObject || !GrowContainerArray())
        return false;
    m_ppxContainerParts[m_uContainerPartCount++] = pxObject;
    pxObject->m_pxParent = this;
    // The cached page may belong to the tree the object was in before. GetMenuPage looks it up
    // again when it is next needed.
    pxObject->m_pxMenuPage = nullptr;
    return true;
}

bool Kelto_GUIMenu_Root::RemoveFromContainer(Kelto_GUIMenu_Root* pxObject)
{
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        if (m_ppxContainerParts[u] != pxObject)
            continue;
        // The later children move down one slot, which keeps their order, and the freed last slot
        // is set to null. The removed object is not deleted, so from here on this container no
        // longer takes care of that.
        for (u32 v = u + 1; v < m_uContainerPartCount; ++v)
            m_ppxContainerParts[v - 1] = m_ppxContainerParts[v];
        m_ppxContainerParts[--m_uContainerPartCount] = nullptr;
        return true;
    }
    return false;
}

bool Kelto_GUIMenu_Root::MoveContainerPart(Kelto_GUIMenu_Root* pxChild, u32 uNewIndex)
{
    if (m_uContainerPartCount == 0)
        return false;
    // An index past the end means the last place.
    if (uNewIndex >= m_uContainerPartCount)
        uNewIndex = m_uContainerPartCount - 1u;
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        if (m_ppxContainerParts[u] != pxChild)
            continue;
        // Only one of the two loops runs, depending on the direction. Moving the first of four
        // children to index 2 shifts the second and third down, and the moved one ends up between
        // the third and the fourth.
        for (; u < uNewIndex; ++u)
            m_ppxContainerParts[u] = m_ppxContainerParts[u + 1];
        for (; u > uNewIndex; --u)
            m_ppxContainerParts[u] = m_ppxContainerParts[u - 1];
        m_ppxContainerParts[uNewIndex] = pxChild;
        return true;
    }
    return false;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Root::GetContainerPart(u32 uIndex) const
{
    return uIndex < m_uContainerPartCount ? m_ppxContainerParts[uIndex] : nullptr;
}

// The search goes depth first: a child is compared before its own descendants, and those before
// the next sibling. Where names repeat, the first one met is returned. The object itself is not
// compared.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Root::FindContainerPartByNameHash(u32 uHash, bool bRecurse)
{
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u];
        if (!pxChild)
            continue;
        if (pxChild->m_uNameHashID == uHash)
            return pxChild;
        if (bRecurse)
            if (Kelto_GUIMenu_Root* pxFound = pxChild->FindContainerPartByNameHash(uHash, true))
                return pxFound;
    }
    return nullptr;
}

// Descends through the whole subtree in the same order, comparing IDs in place of names.
Kelto_GUIMenu_Root* Kelto_GUIMenu_Root::FindContainerPartByPathHash(u32 uHash)
{
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u];
        if (!pxChild)
            continue;
        if (pxChild->GetID() == uHash)
            return pxChild;
        if (Kelto_GUIMenu_Root* pxFound = pxChild->FindContainerPartByPathHash(uHash))
            return pxFound;
    }
    return nullptr;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Root::GetMenuPage()
{
    // The page is cached once it is found. If the top of the tree is not a menu page nothing is
    // cached, so an object asked before its tree is attached finds the page later.
    if (m_pxMenuPage)
        return m_pxMenuPage;
    Kelto_GUIMenu_Root* px = this;
    while (px->m_pxParent)
        px = px->m_pxParent;
    if (px->GetType() == KELTO_GUIMENU_TYPEID_MENUPAGE)
        m_pxMenuPage = px;
    return m_pxMenuPage;
}

bool Kelto_GUIMenu_Root::IsPageClosing()
{
    Kelto_GUIMenu_Root* pxPage = GetMenuPage();
    if (!pxPage)
        return false;
    const u32 uState = pxPage->GetPageTransitionState();
    return uState == PAGE_STATE_CLOSING_BACKWARDS || uState == PAGE_STATE_CLOSING_FORWARDS;
}

bool Kelto_GUIMenu_Root::GetPageDesignSize(Kelto_Vector_2& rxSize) const
{
    // The base has no design size. Resize then uses a page scale of 1 on both axes.
    rxSize = Kelto_Vector_2(0.0f, 0.0f);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Simple virtuals

bool Kelto_GUIMenu_Root::ProcessInput(Kelto_GUIMenu_InputData*)
{
    return false;
}

bool Kelto_GUIMenu_Root::HandleNotify(Kelto_Message_GUIMenu_Notify*)
{
    return false;
}

bool Kelto_GUIMenu_Root::Whisper(Kelto_Message_GUIMenu_Notify*)
{
    return false;
}

void Kelto_GUIMenu_Root::OnTextInputComplete(bool)
{
    KELTO_ASSERT(false, "Kelto_GUIMenu_Root::OnTextInputComplete should be handled by derived class");
}

void Kelto_GUIMenu_Root::RenderFunctionalInfo(u32*, s32)
{
}

Kelto_Vector_2 Kelto_GUIMenu_Root::GetScrollOffset() const
{
    return Kelto_Vector_2(0.0f, 0.0f);
}

bool Kelto_GUIMenu_Root::GetClipRect(Kelto_Rect& rxRect) const
{
    // The request climbs to the nearest ancestor that overrides this. If none does, the result is
    // false and rxRect is left unchanged.
    return m_pxParent ? m_pxParent->GetClipRect(rxRect) : false;
}

bool Kelto_GUIMenu_Root::IsInside(const Kelto_Vector_2& xPosition) const
{
    // All four edges count as inside, so a point on an edge shared by two objects is inside both.
    // A flipped rectangle contains no point.
    return xPosition.x >= m_xScreenRect.x0 && xPosition.x <= m_xScreenRect.x1 && xPosition.y >= m_xScreenRect.y0 &&
           xPosition.y <= m_xScreenRect.y1;
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Root::FindPartAt(const Kelto_Vector_2& xPosition)
{
    // Children are searched from the last to the first, so where two overlap the later one is
    // found. The object itself is not offered here, so a class that wants to be found has to
    // override this.
    for (u32 u = m_uContainerPartCount; u-- > 0;)
        if (m_ppxContainerParts[u])
            if (Kelto_GUIMenu_Root* pxFound = m_ppxContainerParts[u]->FindPartAt(xPosition))
                return pxFound;
    return nullptr;
}

void Kelto_GUIMenu_Root::SetDisplayConditionsFailed(bool bFailed)
{
    SetFlag(FLAG_DISPLAY_CONDITIONS_FAILED, bFailed);
}

void Kelto_GUIMenu_Root::SetFlag(u32 uBits, bool bSet)
{
    m_uFlags = bSet ? (m_uFlags | uBits) : (m_uFlags & ~uBits);
}

void Kelto_GUIMenu_Root::SetSizeFlag(u8 uBits, bool bSet)
{
    m_ucSizeFlags = bSet ? (u8)(m_ucSizeFlags | uBits) : (u8)(m_ucSizeFlags & ~uBits);
}

void Kelto_GUIMenu_Root::SetPositionMode(u32 uAxis, u32 eMode)
{
    if (uAxis < 2)
        m_aePositionMode[uAxis] = eMode;
}

void Kelto_GUIMenu_Root::SetPosition(const Kelto_Vector_2& xPosition)
{
    // Only the authored rectangle moves, and its size is kept. The screen rectangle follows with
    // the next Resize.
    MoveRect(m_xRect, xPosition.x - m_xRect.x0, xPosition.y - m_xRect.y0);
}

void Kelto_GUIMenu_Root::SetColour(const Kelto_RGBA* pxColour)
{
    KELTO_ASSERT(pxColour, "Kelto_GUIMenu_Root::SetColour - Kelto_RGBA* pxColour == NULL");
    if (pxColour)
        m_xColour = *pxColour;
}

void Kelto_GUIMenu_Root::SetColour(u32 uRGBA)
{
    // Red is in the top byte and alpha in the lowest: 0xFF8000FF gives 1.0, about 0.502, 0.0 and
    // 1.0.
    m_xColour = Kelto_RGBA((f32)((uRGBA >> 24) & 0xFF) / 255.0f, (f32)((uRGBA >> 16) & 0xFF) / 255.0f,
                           (f32)((uRGBA >> 8) & 0xFF) / 255.0f, (f32)(uRGBA & 0xFF) / 255.0f);
}

// ---------------------------------------------------------------------------------------------
// Layout

Kelto_Vector_2 Kelto_GUIMenu_Root::GetSizeScale(const Kelto_Vector_2& xRatio) const
{
    // An axis without a flag keeps its size. The flag for the same axis is tested first and wins
    // if both are set. For a ratio of (2, 1.5), a width that follows the height is scaled by 1.5.
    Kelto_Vector_2 xScale(1.0f, 1.0f);
    if (m_ucSizeFlags & SIZE_WIDTH_FOLLOWS_WIDTH)
        xScale.x = xRatio.x;
    else if (m_ucSizeFlags & SIZE_WIDTH_FOLLOWS_HEIGHT)
        xScale.x = xRatio.y;
    if (m_ucSizeFlags & SIZE_HEIGHT_FOLLOWS_HEIGHT)
        xScale.y = xRatio.y;
    else if (m_ucSizeFlags & SIZE_HEIGHT_FOLLOWS_WIDTH)
        xScale.y = xRatio.x;
    return xScale;
}

// The rectangle comes in before virtual scaling. Each object scales only its own m_xScreenRect,
// and the children are worked out from the unscaled xRect, since their own Resize applies the
// virtual scale again.
void Kelto_GUIMenu_Root::Resize(const Kelto_Rect& xRect)
{
    Kelto_Vector_2 xVirtual;
    const bool bVirtual = GetVirtualScale(xVirtual);
    m_xScreenRect = xRect;
    if (bVirtual)
    {
        m_xScreenRect.x0 *= xVirtual.x;
        m_xScreenRect.x1 *= xVirtual.x;
        m_xScreenRect.y0 *= xVirtual.y;
        m_xScreenRect.y1 *= xVirtual.y;
    }

    Kelto_GUIMenu_Root* pxPage = GetType() == KELTO_GUIMENU_TYPEID_MENUPAGE ? this : GetMenuPage();
    Kelto_Vector_2 xPageScale(1.0f, 1.0f);
    bool bDesignSize = false;
    Kelto_Vector_2 xScroll(0.0f, 0.0f);
    if (pxPage)
    {
        Kelto_Vector_2 xDesign;
        // A design size below 1 on either axis is taken as none, and the page scale stays at 1.
        if (pxPage->GetPageDesignSize(xDesign) && xDesign.x >= 1.0f && xDesign.y >= 1.0f)
        {
            // A page without an authored size on an axis is not scaled on it.
            const f32 fPageWidth = Width(pxPage->m_xRect);
            const f32 fPageHeight = Height(pxPage->m_xRect);
            bDesignSize = true;
            // A page authored 1000 wide with a design width of 1280 scales the authored x values
            // in its tree by 1.28.
            xPageScale.x = fPageWidth > 0.0f ? xDesign.x / fPageWidth : 1.0f;
            xPageScale.y = fPageHeight > 0.0f ? xDesign.y / fPageHeight : 1.0f;
        }
        // The page itself stays in place, and only objects inside it are moved by its scroll.
        if (m_bFollowsPageScroll && pxPage != this)
        {
            // The scroll is horizontal, so y stays 0. The children get the same shift further
            // down, so they need no setting of their own to move along with this object.
            xScroll.x = pxPage->GetPageHorizontalScroll() * m_fScrollFactor;
            if (bVirtual && xVirtual.x != 0.0f)
                xScroll.x /= xVirtual.x;
            MoveRect(m_xScreenRect, xScroll.x, xScroll.y);
        }
    }

    Kelto_Vector_2 xRatio(1.0f, 1.0f);
    const f32 afRectSize[2] = {Width(xRect), Height(xRect)};
    const f32 afAuthored[2] = {Width(m_xRect) * xPageScale.x, Height(m_xRect) * xPageScale.y};
    // The ratio says how far this object has grown from its authored size after page scaling: 200
    // laid out as 300 gives 1.5. An axis without an authored size keeps 1, which avoids dividing
    // by zero.
    if (Width(m_xRect) > 0.0f)
        xRatio.x = afRectSize[0] / afAuthored[0];
    if (Height(m_xRect) > 0.0f)
        xRatio.y = afRectSize[1] / afAuthored[1];
    const f32 afRatio[2] = {xRatio.x, xRatio.y};

    Kelto_Vector_2 xOffset = GetScrollOffset();
    // The offset is in screen units, while the children's rectangles are still unscaled. Dividing
    // here cancels the virtual scale that each child's Resize applies.
    if (bVirtual)
    {
        if (xVirtual.x != 0.0f)
            xOffset.x /= xVirtual.x;
        if (xVirtual.y != 0.0f)
            xOffset.y /= xVirtual.y;
    }

    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u];
        if (!pxChild)
        {
            KELTO_ASSERTF(false, "GUI Menu Resize(): '%s' contains NULL child object", GetFullPathName().GetString());
            continue;
        }
        // A copy is laid out, so the authored rectangle stays as it was for the next Resize.
        Kelto_Rect xChild = pxChild->m_xRect;
        if (bDesignSize)
        {
            xChild.x0 *= xPageScale.x;
            xChild.x1 *= xPageScale.x;
            xChild.y0 *= xPageScale.y;
            xChild.y1 *= xPageScale.y;
        }
        // The child is split into the place of its pivot within the parent and a rectangle around
        // that pivot. Scaling the rectangle then leaves the pivot where it is.
        f32 afPivot[2] = {xChild.x0 + pxChild->m_xPivot.x * Width(xChild), xChild.y0 + pxChild->m_xPivot.y * Height(xChild)};
        MoveRect(xChild, -afPivot[0], -afPivot[1]);
        for (u32 a = 0; a < 2; ++a)
        {
            // For a parent authored 200 wide and laid out at 300, a pivot at 50 stays at 50 with
            // POSITION_KEEP, goes to 100 with POSITION_CENTRE, to 150 with POSITION_FAR_EDGE and
            // to 75 with POSITION_SCALE.
            const f32 fChange = afRectSize[a] - afAuthored[a];
            switch (pxChild->m_aePositionMode[a])
            {
            case POSITION_KEEP:
                break;
            case POSITION_CENTRE:
                afPivot[a] += fChange * 0.5f;
                break;
            case POSITION_FAR_EDGE:
                afPivot[a] += fChange;
                break;
            case POSITION_SCALE:
                afPivot[a] *= afRatio[a];
                break;
            case POSITION_SCALE_OTHER_AXIS:
                // Index 1 - a picks the other axis, so a horizontal position can follow the growth
                // in height and the reverse.
                afPivot[a] *= afRatio[1 - a];
                break;
            default:
                // An unknown mode is reported, and the position is then treated as with
                // POSITION_KEEP.
                KELTO_ASSERTF(false, "unhandled guimenu pos mode %u", pxChild->m_aePositionMode[a]);
                break;
            }
        }
        // The child's own size flags are applied to this object's ratio. Continuing the example, a
        // child from 40 to 60 with its pivot in the middle is held as -10 to 10 and becomes -15 to
        // 15 at 1.5.
        const Kelto_Vector_2 xFactor = pxChild->GetSizeScale(xRatio);
        xChild.x0 *= xFactor.x;
        xChild.x1 *= xFactor.x;
        xChild.y0 *= xFactor.y;
        xChild.y1 *= xFactor.y;
        // The rectangle returns from its pivot to the parent's space, with the scrolling added.
        // With the pivot at 75, the child in the example runs from 60 to 90 within the parent.
        MoveRect(xChild, afPivot[0] + xRect.x0 + xOffset.x + xScroll.x, afPivot[1] + xRect.y0 + xOffset.y + xScroll.y);
        pxChild->Resize(xChild);
    }
}

void Kelto_GUIMenu_Root::MoveTo(const Kelto_Vector_2& xPosition)
{
    // The target is where the top left corner of the screen rectangle should end up.
    MoveBy(Kelto_Vector_2(xPosition.x - m_xScreenRect.x0, xPosition.y - m_xScreenRect.y0));
}

void Kelto_GUIMenu_Root::MoveBy(const Kelto_Vector_2& xOffset)
{
    // A move is skipped only when it is tiny on both axes. With (0.005, 3) the small x part is
    // applied as well.
    if (std::fabs(xOffset.x) <= MOVE_EPSILON && std::fabs(xOffset.y) <= MOVE_EPSILON)
        return;
    // Shifts screen rectangles that are already laid out, in screen units and without a new
    // layout. The authored rectangles do not change, so a later Resize from the parent works out
    // the place afresh.
    MoveRect(m_xScreenRect, xOffset.x, xOffset.y);
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        if (!m_ppxContainerParts[u])
        {
            KELTO_ASSERTF(false, "GUI Menu Resize(): '%s' contains NULL child object", GetFullPathName().GetString());
            continue;
        }
        m_ppxContainerParts[u]->MoveBy(xOffset);
    }
}

void Kelto_GUIMenu_Root::PropagateSizeFlags()
{
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u])
        {
            // Overwrites whatever flags the descendants had, down to the leaves.
            pxChild->m_ucSizeFlags = m_ucSizeFlags;
            pxChild->PropagateSizeFlags();
        }
}

void Kelto_GUIMenu_Root::PropagatePositionModes()
{
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u])
        {
            // Likewise replaces both modes in the whole subtree.
            pxChild->m_aePositionMode[0] = m_aePositionMode[0];
            pxChild->m_aePositionMode[1] = m_aePositionMode[1];
            pxChild->PropagatePositionModes();
        }
}

bool Kelto_GUIMenu_Root::HasElementWithSizeFlags() const
{
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        const Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u];
        if (!pxChild)
            continue;
        // Only descendants are tested, not the object itself. A container that is not an element
        // type does not count by its own flags but is still searched.
        if (pxChild->HasElementWithSizeFlags() ||
            (Kelto_GUIMenu_IsElementType(pxChild->GetType()) && pxChild->m_ucSizeFlags != 0))
            return true;
    }
    return false;
}

void Kelto_GUIMenu_Root::FitRectToContainerParts()
{
    if (m_uContainerPartCount == 0)
        return;
    const Kelto_Vector_2 xOffset = GetScrollOffset();
    // The bounds start from the object's own rectangle, so it can grow but not shrink.
    Kelto_Rect xBounds = m_xRect;
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
    {
        Kelto_GUIMenu_Root* pxChild = m_ppxContainerParts[u];
        if (!pxChild)
            continue;
        // The children are fitted first, because their rectangles may grow and this object has to
        // enclose the result.
        pxChild->FitRectToContainerParts();
        Kelto_Rect xChild = pxChild->m_xRect;
        // A child's rectangle is relative to this object's corner, so it is moved into the space
        // of m_xRect before the two are compared.
        MoveRect(xChild, m_xRect.x0 + xOffset.x, m_xRect.y0 + xOffset.y);
        xBounds.x0 = std::fmin(xBounds.x0, std::fmin(xChild.x0, xChild.x1));
        xBounds.y0 = std::fmin(xBounds.y0, std::fmin(xChild.y0, xChild.y1));
        xBounds.x1 = std::fmax(xBounds.x1, std::fmax(xChild.x0, xChild.x1));
        xBounds.y1 = std::fmax(xBounds.y1, std::fmax(xChild.y0, xChild.y1));
    }
    const f32 fMovedX = xBounds.x0 - m_xRect.x0;
    const f32 fMovedY = xBounds.y0 - m_xRect.y0;
    m_xRect = xBounds;
    // When the corner moves, the children are shifted the other way so that they stay in place.
    // With x0 at 100 and a child at -20, the corner moves to 80 and that child goes to 0.
    if (fMovedX != 0.0f || fMovedY != 0.0f)
        for (u32 u = 0; u < m_uContainerPartCount; ++u)
            if (m_ppxContainerParts[u])
                MoveRect(m_ppxContainerParts[u]->m_xRect, -fMovedX, -fMovedY);
}

void Kelto_GUIMenu_Root::GetScrollExtent(f32& rfMin, f32& rfMax) const
{
    // The range passed in is only widened, so the caller has to give both ends a starting value.
    if (m_bFollowsPageScroll)
    {
        rfMin = std::fmin(rfMin, m_xRect.x0);
        rfMax = std::fmax(rfMax, m_xRect.x1);
    }
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            m_ppxContainerParts[u]->GetScrollExtent(rfMin, rfMax);
}

void Kelto_GUIMenu_Root::RenderDebugBounds(bool bRecurse) const
{
    // The platform's debug line hook draws nothing on the console server.
    const Kelto_DebugDrawHooks& rxHooks = Kelto_DebugDraw_GetHooks();
    if (rxHooks.pfnLine2D)
    {
        const Kelto_Rect& r = GetScreenRect();
        // The corners go round the rectangle in order, and the modulo below joins the last one
        // back to the first.
        const Kelto_Vector_2 axCorners[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
        for (u32 u = 0; u < 4; ++u)
            rxHooks.pfnLine2D(axCorners[u], axCorners[(u + 1) % 4], DEBUG_BOUNDS_COLOUR);
    }
    if (!bRecurse)
        return;
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            m_ppxContainerParts[u]->RenderDebugBounds(true);
}

// ---------------------------------------------------------------------------------------------
// Modifiers and animators

Kelto_GUIMenu_Modifier* Kelto_GUIMenu_Root::GetModifier(u32 uIndex) const
{
    // The limit is the array's size, so an index that is allocated but not filled gives null.
    return uIndex < m_ucModifierArraySize ? m_ppxModifiers[uIndex] : nullptr;
}

Kelto_GUIMenu_Modifier* Kelto_GUIMenu_Root::FindModifier(u32 eModifyType)
{
    // The first modifier of the type is returned, whatever its state mask.
    for (u32 u = 0; u < m_ucModifierCount; ++u)
        if (m_ppxModifiers[u] && m_ppxModifiers[u]->GetModifyType() == eModifyType)
            return m_ppxModifiers[u];
    return nullptr;
}

namespace
{
// These overloads let AddModifierOf choose the setter by the type of its value, so one template
// serves every AddModifier. A new value type needs an overload here.
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, u32 u)
{
    rx.SetUIntData(u);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, s32 i)
{
    rx.SetIntData(i);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, f32 f)
{
    rx.SetFloatData(f);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, const Kelto_RGBA& x)
{
    rx.SetColourData(x);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, const Kelto_Vector_2& x)
{
    rx.SetVector2Data(x);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, const Kelto_UnicodeChar* wsz)
{
    rx.SetUnicodeCharStringData(wsz);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, const char* sz)
{
    rx.SetCharStringData(sz);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, const Kelto_GUIMenu_UV_Set& x)
{
    rx.SetUVSetData(x);
}
void SetModifierValue(Kelto_GUIMenu_Modifier& rx, const Kelto_GUIMenu_TextPageAndID& x)
{
    rx.SetTextPageAndIDData(x);
}
} // namespace

template <class T> bool Kelto_GUIMenu_Root::AddModifierOf(u32 uStateMask, u32 eModifyType, const T& xValue)
{
    // The array does not grow here. AllocateModifierArraySpace has to reserve the slots first;
    // without a free one the result is false and nothing is added.
    if (!m_ppxModifiers || m_ucModifierCount >= m_ucModifierArraySize)
        return false;
    Kelto_GUIMenu_Modifier* pxModifier = KELTO_NEW Kelto_GUIMenu_Modifier;
    if (!pxModifier)
        return false;
    pxModifier->SetStateMask(uStateMask);
    pxModifier->SetModifyType(eModifyType);
    SetModifierValue(*pxModifier, xValue);
    m_ppxModifiers[m_ucModifierCount++] = pxModifier;
    return true;
}

bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, u32 uValue)
{
    return AddModifierOf(uStateMask, eModifyType, uValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, s32 iValue)
{
    return AddModifierOf(uStateMask, eModifyType, iValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, f32 fValue)
{
    return AddModifierOf(uStateMask, eModifyType, fValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_RGBA& xValue)
{
    return AddModifierOf(uStateMask, eModifyType, xValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_Vector_2& xValue)
{
    return AddModifierOf(uStateMask, eModifyType, xValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_UnicodeChar* wszValue)
{
    return AddModifierOf(uStateMask, eModifyType, wszValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, const char* szValue)
{
    return AddModifierOf(uStateMask, eModifyType, szValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_GUIMenu_UV_Set& xValue)
{
    return AddModifierOf(uStateMask, eModifyType, xValue);
}
bool Kelto_GUIMenu_Root::AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_GUIMenu_TextPageAndID& xValue)
{
    return AddModifierOf(uStateMask, eModifyType, xValue);
}

bool Kelto_GUIMenu_Root::AddModifierCopy(const Kelto_GUIMenu_Modifier* pxModifier)
{
    // The same limit applies to copies: a free slot must have been allocated before.
    if (!pxModifier || !m_ppxModifiers || m_ucModifierCount >= m_ucModifierArraySize)
        return false;
    Kelto_GUIMenu_Modifier* pxCopy = KELTO_NEW Kelto_GUIMenu_Modifier(*pxModifier);
    if (!pxCopy)
        return false;
    m_ppxModifiers[m_ucModifierCount++] = pxCopy;
    return true;
}

Kelto_GUIMenu_Animator* Kelto_GUIMenu_Root::GetAnimator(u32 uIndex) const
{
    // An index at or past the count is reported and gives null.
    KELTO_ASSERT(uIndex < m_ucAnimatorCount, "invalid index");
    return uIndex < m_ucAnimatorCount ? m_ppxAnimators[uIndex] : nullptr;
}

Kelto_GUIMenu_Animator* Kelto_GUIMenu_Root::FindAnimator(u32 uSequenceHash) const
{
    // Animators without a sequence cannot match and are passed over.
    for (u32 u = 0; u < m_ucAnimatorCount; ++u)
        if (m_ppxAnimators[u] && m_ppxAnimators[u]->GetSequence() &&
            m_ppxAnimators[u]->GetSequence()->GetHashID() == uSequenceHash)
            return m_ppxAnimators[u];
    return nullptr;
}

bool Kelto_GUIMenu_Root::AddAnimatorCopy(const Kelto_GUIMenu_Animator* pxAnimator)
{
    // Needs a slot from AllocateAnimatorArraySpace and answers false without one.
    if (!pxAnimator || !m_ppxAnimators || m_ucAnimatorCount >= m_ucAnimatorArraySize)
        return false;
    Kelto_GUIMenu_Animator* pxCopy = KELTO_NEW Kelto_GUIMenu_Animator(*pxAnimator);
    if (!pxCopy)
        return false;
    m_ppxAnimators[m_ucAnimatorCount++] = pxCopy;
    return true;
}

Kelto_GUIMenu_Trigger& Kelto_GUIMenu_Root::GetOrCreateTrigger()
{
    // Callers that only want to look should test m_pxTrigger instead, since calling this allocates
    // a trigger for an object that had none.
    if (!m_pxTrigger)
        m_pxTrigger = KELTO_NEW Kelto_GUIMenu_Trigger;
    return *m_pxTrigger;
}

// ---------------------------------------------------------------------------------------------
// Command binding

Kelto_GUIMenu_Root::CommandBinding& Kelto_GUIMenu_Root::GetOrCreateBinding()
{
    if (!m_pxCommandBinding)
        m_pxCommandBinding = KELTO_NEW CommandBinding;
    return *m_pxCommandBinding;
}

Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Root::GetUpdateCommand() const
{
    return m_pxCommandBinding ? &m_pxCommandBinding->xUpdateCommand : nullptr;
}
Kelto_GUIMenu_ConsoleCmd* Kelto_GUIMenu_Root::GetVisibilityCommand() const
{
    return m_pxCommandBinding ? &m_pxCommandBinding->xVisibilityCommand : nullptr;
}
u32 Kelto_GUIMenu_Root::GetUpdateArgument() const
{
    return m_pxCommandBinding ? m_pxCommandBinding->uUpdateArgument : 0;
}
u32 Kelto_GUIMenu_Root::GetVisibilityArgument() const
{
    return m_pxCommandBinding ? m_pxCommandBinding->uVisibilityArgument : 0;
}
void Kelto_GUIMenu_Root::SetUpdateArgument(u32 uArgument)
{
    // Without a binding the argument is dropped, since this does not create one. SetUpdateCommand
    // therefore has to come before SetUpdateArgument.
    if (m_pxCommandBinding)
        m_pxCommandBinding->uUpdateArgument = uArgument;
}
void Kelto_GUIMenu_Root::SetVisibilityArgument(u32 uArgument)
{
    // As above, the value is kept only if a binding exists.
    if (m_pxCommandBinding)
        m_pxCommandBinding->uVisibilityArgument = uArgument;
}
bool Kelto_GUIMenu_Root::GetLastUpdateResult() const
{
    return m_pxCommandBinding ? m_pxCommandBinding->bLastUpdateResult : false;
}
void Kelto_GUIMenu_Root::SetUpdateCommand(const char* szName, const char* szArguments)
{
    // Creates the binding if necessary and leaves the visibility command and both numeric
    // arguments as they are.
    CommandBinding& rx = GetOrCreateBinding();
    rx.xUpdateCommand.SetName(Kelto_String(szName));
    rx.xUpdateCommand.SetArguments(Kelto_String(szArguments));
}
void Kelto_GUIMenu_Root::SetVisibilityCommand(const char* szName, const char* szArguments)
{
    CommandBinding& rx = GetOrCreateBinding();
    rx.xVisibilityCommand.SetName(Kelto_String(szName));
    rx.xVisibilityCommand.SetArguments(Kelto_String(szArguments));
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Root::GetCurrentCommandObject()
{
    // Lets the code behind a command find the object it was run for; null while no command is
    // running.
    return s_pxCurrentCommandObject;
}

void Kelto_GUIMenu_Root::ClearCurrentCommandObject()
{
    s_pxCurrentCommandObject = nullptr;
}

bool Kelto_GUIMenu_Root::RunCommand(Kelto_GUIMenu_ConsoleCmd& rxCommand, u32 uArgument,
                                    Kelto_CommandConsole::OutputHook pfnOutput)
{
    char acArgument[16];
    const char* szArguments = nullptr;
    // The number is passed only when the command has no arguments of its own. The buffer holds the
    // largest value, 4294967295, with its terminator.
    if (rxCommand.GetArguments().IsEmpty())
    {
        std::snprintf(acArgument, sizeof(acArgument), "%u", uArgument);
        szArguments = acArgument;
    }
    // The previous object is restored after the run, so a command that runs another object's
    // command sees itself as current again when that one returns.
    Kelto_GUIMenu_Root* pxPrevious = s_pxCurrentCommandObject;
    s_pxCurrentCommandObject = this;
    const bool bResult = rxCommand.Execute(szArguments, pfnOutput);
    s_pxCurrentCommandObject = pxPrevious;
    return bResult;
}

// ---------------------------------------------------------------------------------------------
// Update and display

void Kelto_GUIMenu_Root::Update(f32 fDeltaTime)
{
    // The conditions are tested first, because the countdown, and whether the children are updated
    // at all, depend on their result in this same frame.
    UpdateDisplayConditions(true);

    // Counts a hide transition down and hides the object at its end. With 0.25 left and frames of
    // 0.1, that is in the third frame. An object whose conditions have failed with no time left is
    // hidden at once.
    if ((IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED) && !IsFlagSet(FLAG_HIDDEN)) || m_fDisplayTransitionTime > 0.0f)
    {
        m_fDisplayTransitionTime -= fDeltaTime;
        if (m_fDisplayTransitionTime <= 0.0f)
        {
            m_fDisplayTransitionTime = 0.0f;
            SetFlag(FLAG_HIDDEN, true);
        }
    }

    if (m_pxCommandBinding && !m_pxCommandBinding->xUpdateCommand.IsBlank())
    {
        const Kelto_CommandConsole::OutputHook pfnOutput = GetCommandOutputCallback();
        // The update command needs a callback to receive its output, and it does not run while the
        // page is closing.
        if (pfnOutput && !IsPageClosing())
        {
            const bool bResult = RunCommand(m_pxCommandBinding->xUpdateCommand, m_pxCommandBinding->uUpdateArgument,
                                            pfnOutput);
            m_pxCommandBinding->bLastUpdateResult = bResult;
            // A failed command sends the callback an empty line, so that text from an earlier run
            // does not stay in use. The current object is set for this call too, since RunCommand
            // has already restored the previous one.
            if (!bResult)
            {
                static const Kelto_UnicodeChar s_wszNothing[1] = {0};
                Kelto_GUIMenu_Root* pxPrevious = s_pxCurrentCommandObject;
                s_pxCurrentCommandObject = this;
                pfnOutput(s_wszNothing);
                s_pxCurrentCommandObject = pxPrevious;
            }
        }
    }

    // This runs before the test of failed conditions below, so the object's own animators still
    // react while it is being hidden.
    for (u32 u = 0; u < m_ucAnimatorCount; ++u)
        if (m_ppxAnimators[u])
        {
            m_ppxAnimators[u]->UpdateConditions();
            m_ppxAnimators[u]->UpdateConditionTriggers();
        }

    if (m_pxTrigger)
    {
        const u32 uBits = m_pxTrigger->GetConditionBits();
        // Only bits that have just become set fire an event. With the old state 0001 and the new
        // bits 0101, the result is 0100, which fires the third condition event. A condition that
        // stays true does not fire again until it has been false.
        const u32 uRisen = uBits & ~m_uTriggerState;
        // The four condition events must have consecutive values, because the bit number is added
        // to the first one.
        for (u32 uBit = 0; uBit < 4; ++uBit)
            if (uRisen & (1u << uBit))
                TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1 + uBit, false);
        m_uTriggerState = uBits;
    }

    // The children are not updated while the conditions fail, and this includes the time of the
    // hide transition.
    if (IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return;
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            m_ppxContainerParts[u]->Update(fDeltaTime);
}

bool Kelto_GUIMenu_Root::UpdateDisplayConditions(bool bAnimate)
{
    // While the page closes the current state is kept, so nothing appears or disappears during the
    // closing transition.
    if (IsPageClosing())
        return false;
    // The command below can only add a reason to hide. If the conditions already fail, a command
    // that prints 1 does not make the object visible.
    bool bFailed = !m_xDisplayConditions.IsConditionMet();
    if (m_pxCommandBinding && !m_pxCommandBinding->xVisibilityCommand.IsBlank())
    {
        // The captured line is cleared, so a command that prints nothing is not judged by the
        // output of an earlier one.
        s_bVisibilityPrinted = false;
        s_acVisibilityOutput[0] = 0;
        const bool bRan = RunCommand(m_pxCommandBinding->xVisibilityCommand, m_pxCommandBinding->uVisibilityArgument,
                                     &CaptureVisibilityOutput);
        if (bRan)
        {
            // The first character decides: 1 shows the object and 0 hides it. Anything else, no
            // output included, is reported and hides it as well. A command that did not run leaves
            // the decision to the conditions.
            bool bVisible = false;
            if (s_acVisibilityOutput[0] == '1')
                bVisible = true;
            else if (s_acVisibilityOutput[0] != '0')
                KELTO_ASSERT(false, "unhandled data from visibility command");
            if (!bVisible)
                bFailed = true;
        }
    }
    // Only a change goes further, so the show and hide events fire once and not in every frame.
    if (bFailed == IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
        return false;
    SetDisplayConditionsFailed(bFailed);
    if (bAnimate)
        SetHidden(bFailed, false);
    return true;
}

void Kelto_GUIMenu_Root::SetHidden(bool bHide, bool bImmediate)
{
    // An immediate change sets the flag alone, without events or a transition.
    if (bImmediate)
    {
        SetFlag(FLAG_HIDDEN, bHide);
        return;
    }
    const bool bHidden = IsFlagSet(FLAG_HIDDEN);
    const bool bTransition = m_fDisplayTransitionTime > 0.0f;
    // Showing also applies halfway through a hide: the countdown is cancelled, so Update does not
    // hide the object afterwards.
    if (!bHide && (bHidden || bTransition))
    {
        m_fDisplayTransitionTime = 0.0f;
        TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_SHOWN, true);
        SetFlag(FLAG_HIDDEN, false);
    }
    else if (bHide && !bHidden && !bTransition)
    {
        // The time is measured while FLAG_HIDDEN is still clear, because GetEventDuration answers
        // 0 for a hidden object. A second hide request during the transition does not get here, so
        // it cannot restart the countdown.
        m_fDisplayTransitionTime = GetEventDuration(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN);
        TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN, true);
        // If nothing plays on the event there is no transition to wait for. Otherwise Update sets
        // the flag when the time is up.
        if (m_fDisplayTransitionTime <= 0.0f)
        {
            m_fDisplayTransitionTime = 0.0f;
            SetFlag(FLAG_HIDDEN, true);
        }
    }
}

void Kelto_GUIMenu_Root::ApplyDisplayConditions(bool bNow)
{
    // Only the display conditions are tested here; the visibility command is not run.
    const bool bFailed = !m_xDisplayConditions.IsConditionMet();
    if (bFailed != IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
    {
        SetDisplayConditionsFailed(bFailed);
        SetHidden(bFailed, false);
    }
    // Goes straight to the end of the hide transition, also for an object that was already on its
    // way there.
    if (bNow && IsFlagSet(FLAG_DISPLAY_CONDITIONS_FAILED))
    {
        SetFlag(FLAG_HIDDEN, true);
        m_fDisplayTransitionTime = 0.0f;
        for (u32 u = 0; u < m_ucAnimatorCount; ++u)
        {
            Kelto_GUIMenu_Animator* pxAnimator = m_ppxAnimators[u];
            if (!pxAnimator)
                continue;
            const s32 iAction = PlayActionOn(*pxAnimator, KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN);
            if (iAction < 0)
                continue;
            // The event is fired first and the animator then put on the frame where it would
            // finish: the last one when it plays forwards, the first one when it plays in reverse.
            pxAnimator->FireEvent(KELTO_GUIMENU_TRIGGER_EVENT_HIDDEN);
            if (iAction == KELTO_GUIMENU_TRIGGER_ACTION_PLAY)
                pxAnimator->SetToLastFrame();
            else
                pxAnimator->SetToFirstFrame();
        }
    }
    // Unlike Update, this also goes into the children of an object whose conditions fail, so the
    // whole subtree is brought up to date.
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            m_ppxContainerParts[u]->ApplyDisplayConditions(bNow);
}

void Kelto_GUIMenu_Root::RefreshDisplayConditions()
{
    ApplyDisplayConditions(false);
}

void Kelto_GUIMenu_Root::ApplyDisplayConditionsNow()
{
    ApplyDisplayConditions(true);
}

u32 Kelto_GUIMenu_Root::CountDisplayConditions() const
{
    // Adds up the object's own conditions and those of its whole subtree.
    u32 uCount = GetDisplayConditionCount();
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            uCount += m_ppxContainerParts[u]->CountDisplayConditions();
    return uCount;
}

// ---------------------------------------------------------------------------------------------
// Events and durations

void Kelto_GUIMenu_Root::TriggerEvent(u32 eEvent, bool bRecurse)
{
    if (eEvent == KELTO_GUIMENU_TRIGGER_EVENT_INVALID)
        return;
    if (m_pxTrigger)
    {
        // Each call of PopNextAction takes one action out of this local copy, and the loop ends
        // when none is left.
        u32 uActions = m_pxTrigger->GetActions(eEvent);
        Kelto_GUIMenu_Trigger_Entry* pxEntry = m_pxTrigger->FindEntry(eEvent);
        // Only the actions that reach other systems are taken here; the others are the animators'.
        for (u32 uAction = Kelto_GUIMenu_Trigger::PopNextAction(uActions); uAction != KELTO_GUIMENU_TRIGGER_ACTION_MAX;
             uAction = Kelto_GUIMenu_Trigger::PopNextAction(uActions))
            Kelto_GUIMenu_AnimatorHooks::TakeTriggerAction(uAction, pxEntry, this);
    }
    // Condition events are not passed to the animators, whose own condition triggers are handled
    // in Update. The range test relies on the four values being consecutive.
    if (eEvent < KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_1 || eEvent > KELTO_GUIMENU_TRIGGER_EVENT_CONDITION_4)
        for (u32 u = 0; u < m_ucAnimatorCount; ++u)
            if (m_ppxAnimators[u])
                m_ppxAnimators[u]->FireEvent(eEvent);
    if (bRecurse)
        for (u32 u = 0; u < m_uContainerPartCount; ++u)
            if (m_ppxContainerParts[u])
                m_ppxContainerParts[u]->TriggerEvent(eEvent, true);
}

f32 Kelto_GUIMenu_Root::GetAnimatorEventDuration(u32 eEvent) const
{
    // The animators run side by side, so the longest counts and not the sum: lengths of 0.4 and
    // 0.7 give 0.7. If none plays on the event the result is 0.
    f32 fLongest = 0.0f;
    for (u32 u = 0; u < m_ucAnimatorCount; ++u)
        if (m_ppxAnimators[u] && PlayActionOn(*m_ppxAnimators[u], eEvent) >= 0)
            fLongest = std::fmax(fLongest, PlayLength(*m_ppxAnimators[u]));
    return fLongest;
}

f32 Kelto_GUIMenu_Root::GetEventDuration(u32 eEvent)
{
    // A hidden object gives 0 for its whole subtree, since nobody would see its transition.
    if (IsFlagSet(FLAG_HIDDEN))
        return 0.0f;
    f32 fLongest = GetAnimatorEventDuration(eEvent);
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            fLongest = std::fmax(fLongest, m_ppxContainerParts[u]->GetEventDuration(eEvent));
    return fLongest;
}

f32 Kelto_GUIMenu_Root::GetTransitionDuration(u32 uState)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return 0.0f;
    const u32 eEvent = TransitionEvent(uState);
    // The state must be one of the four opening or closing states. Any other is reported and takes
    // no time.
    if (eEvent == 0)
    {
        KELTO_ASSERT(false, "Unknown Transition state passed to Kelto_GUIMenu_Root::GetTransitionDuration");
        return 0.0f;
    }
    f32 fLongest = GetAnimatorEventDuration(eEvent);
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            fLongest = std::fmax(fLongest, m_ppxContainerParts[u]->GetTransitionDuration(uState));
    return fLongest;
}

f32 Kelto_GUIMenu_Root::GetStateDuration(u32 uStateMask)
{
    f32 fLongest = 0.0f;
    for (u32 u = 0; u < m_ucAnimatorCount; ++u)
    {
        // The mask has to be equal, not just overlap: a sequence with mask 0x3 does not count for
        // 0x1. Hidden objects are included here, unlike in GetEventDuration.
        const Kelto_GUIMenu_Animator* pxAnimator = m_ppxAnimators[u];
        if (pxAnimator && pxAnimator->GetSequence() && !pxAnimator->IsLooping() &&
            pxAnimator->GetSequence()->GetStateMask() == uStateMask)
            fLongest = std::fmax(fLongest, PlayLength(*pxAnimator));
    }
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            fLongest = std::fmax(fLongest, m_ppxContainerParts[u]->GetStateDuration(uStateMask));
    return fLongest;
}

void Kelto_GUIMenu_Root::ResetRootOnly()
{
    // With the old bits forgotten, a condition that is already true counts as newly set and fires
    // its event in the next Update.
    m_uTriggerState = 0;
    for (u32 u = 0; u < m_ucAnimatorCount; ++u)
        if (m_ppxAnimators[u])
            m_ppxAnimators[u]->Reset(false);
    // In spite of the method's name, the children are reset as well.
    for (u32 u = 0; u < m_uContainerPartCount; ++u)
        if (m_ppxContainerParts[u])
            m_ppxContainerParts[u]->ResetRootOnly();
}

void Kelto_GUIMenu_Root::Reset()
{
    // In legacy state mode the animators are reset directly. Otherwise the page initialise event
    // is sent through the tree, and each animator responds as its sequence defines.
    if (Kelto_GUIMenu_Animator_Sequence::IsLegacyStateMode())
    {
        ResetRootOnly();
        return;
    }
    m_uTriggerState = 0;
    TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_PAGE_INITIALISE, true);
}

// ---------------------------------------------------------------------------------------------
// Copies

void Kelto_GUIMenu_Root::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    // Copying an object onto itself must stop here, because the animator and modifier cases delete
    // the target's entries before they read the source's.
    if (!pxSource || pxSource == this)
        return;
    switch (ePart)
    {
    case COPY_PART_ANIMATORS:
        DeleteAnimators();
        // An array that already exists is used again at its old size. If it is smaller than the
        // source's count, the surplus copies are refused, which the assertion below reports.
        if (!m_ppxAnimators && pxSource->m_ucAnimatorCount)
            AllocateAnimatorArraySpace(pxSource->m_ucAnimatorCount);
        for (u32 u = 0; u < pxSource->m_ucAnimatorCount; ++u)
            AddAnimatorCopy(pxSource->m_ppxAnimators[u]);
        KELTO_ASSERT(m_ucAnimatorCount == pxSource->m_ucAnimatorCount, "Source animator count does not match targets count");
        break;
    case COPY_PART_MODIFIERS:
        DeleteModifiers();
        // The old array is used again here too, so a smaller one takes only as many copies as it
        // has slots.
        if (!m_ppxModifiers && pxSource->m_ucModifierCount)
            AllocateModifierArraySpace(pxSource->m_ucModifierCount);
        for (u32 u = 0; u < pxSource->m_ucModifierCount; ++u)
            AddModifierCopy(pxSource->m_ppxModifiers[u]);
        break;
    case COPY_PART_DISPLAY_CONDITIONS:
        m_xDisplayConditions.Copy(pxSource->m_xDisplayConditions);
        break;
    case COPY_PART_GEOMETRY:
        m_xRect = pxSource->m_xRect;
        m_xScreenRect = pxSource->m_xScreenRect;
        // Only the bits in GEOMETRY_FLAGS come from the source. If that mask were 0x0F, own flags
        // 0xA5 and source flags 0x3C would give 0xAC.
        m_uFlags = (m_uFlags & ~GEOMETRY_FLAGS) | (pxSource->m_uFlags & GEOMETRY_FLAGS);
        m_aePositionMode[0] = pxSource->m_aePositionMode[0];
        m_aePositionMode[1] = pxSource->m_aePositionMode[1];
        m_xPivot = pxSource->m_xPivot;
        m_ucSizeFlags = pxSource->m_ucSizeFlags;
        break;
    case COPY_PART_COLOUR:
        m_xColour = pxSource->m_xColour;
        m_eTranslucencyMode = pxSource->m_eTranslucencyMode;
        break;
    case COPY_PART_TRIGGER:
        // If the source has no trigger, an existing one is emptied but stays allocated.
        if (pxSource->m_pxTrigger)
            GetOrCreateTrigger().Copy(*pxSource->m_pxTrigger);
        else if (m_pxTrigger)
            m_pxTrigger->ClearAll();
        break;
    default:
        break;
    }
}

void Kelto_GUIMenu_Root::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    // The name, the hashes, the parent and the children are not copied, so the object keeps its
    // place in the tree.
    if (!pxSource || pxSource == this)
        return;
    // A difference in type is only reported, and the common fields are still copied.
    KELTO_ASSERTF(pxSource->GetType() == GetType(), "Copy source (%u) should have the same type identifier as this (%u)",
                  pxSource->GetType(), GetType());
    m_xRect = pxSource->m_xRect;
    m_xScreenRect = pxSource->m_xScreenRect;
    m_uFlags = pxSource->m_uFlags;
    m_xColour = pxSource->m_xColour;
    m_eTranslucencyMode = pxSource->m_eTranslucencyMode;
    m_xDisplayConditions.Copy(pxSource->m_xDisplayConditions);

    // A source without modifiers leaves the target's own in place, whereas CopyPart replaces them.
    if (pxSource->m_ucModifierCount)
    {
        if (!m_ppxModifiers)
            AllocateModifierArraySpace(pxSource->m_ucModifierArraySize);
        // Slots are copied by index, nulls included, up to the size of the target's array. The
        // target is expected to be empty; a modifier found in a slot is reported and deleted
        // before its place is taken.
        for (u32 u = 0; u < pxSource->m_ucModifierCount && u < m_ucModifierArraySize; ++u)
        {
            KELTO_ASSERT(!m_ppxModifiers[u], "already got Modifier - memory leak");
            delete m_ppxModifiers[u];
            m_ppxModifiers[u] = pxSource->m_ppxModifiers[u] ? KELTO_NEW Kelto_GUIMenu_Modifier(*pxSource->m_ppxModifiers[u])
                                                            : nullptr;
        }
        // The count is limited to the array's size, so that the other loops over it stay within
        // the array.
        m_ucModifierCount = (u8)std::min<u32>(pxSource->m_ucModifierCount, m_ucModifierArraySize);
    }
    if (pxSource->m_ucAnimatorCount)
    {
        KELTO_ASSERT(m_ucAnimatorCount == 0, "already got animators - need to destroy them");
        if (!m_ppxAnimators)
            AllocateAnimatorArraySpace(pxSource->m_ucAnimatorArraySize);
        for (u32 u = 0; u < pxSource->m_ucAnimatorCount && u < m_ucAnimatorArraySize; ++u)
        {
            KELTO_ASSERT(!m_ppxAnimators[u], "already got animator - memory leak");
            delete m_ppxAnimators[u];
            m_ppxAnimators[u] = pxSource->m_ppxAnimators[u] ? KELTO_NEW Kelto_GUIMenu_Animator(*pxSource->m_ppxAnimators[u])
                                                            : nullptr;
        }
        // The same limit applies here, but a shortfall of animators is also reported.
        m_ucAnimatorCount = (u8)std::min<u32>(pxSource->m_ucAnimatorCount, m_ucAnimatorArraySize);
        KELTO_ASSERT(m_ucAnimatorCount == pxSource->m_ucAnimatorCount, "Source animator count does not match targets count");
    }

    m_aePositionMode[0] = pxSource->m_aePositionMode[0];
    m_aePositionMode[1] = pxSource->m_aePositionMode[1];
    m_xPivot = pxSource->m_xPivot;
    m_ucSizeFlags = pxSource->m_ucSizeFlags;
    // Without a trigger in the source the target's own trigger is left as it is, which differs
    // from CopyPart.
    if (pxSource->m_pxTrigger)
        GetOrCreateTrigger().Copy(*pxSource->m_pxTrigger);
    if (pxSource->m_pxCommandBinding)
    {
        // Both commands and their arguments are copied into a binding of the target's own, so the
        // two objects can be changed and destroyed independently.
        CommandBinding& rx = GetOrCreateBinding();
        rx.xUpdateCommand.Copy(&pxSource->m_pxCommandBinding->xUpdateCommand);
        rx.xVisibilityCommand.Copy(&pxSource->m_pxCommandBinding->xVisibilityCommand);
        rx.uUpdateArgument = pxSource->m_pxCommandBinding->uUpdateArgument;
        rx.uVisibilityArgument = pxSource->m_pxCommandBinding->uVisibilityArgument;
    }
    m_fScrollFactor = pxSource->m_fScrollFactor;
    m_bFollowsPageScroll = pxSource->m_bFollowsPageScroll;
}
