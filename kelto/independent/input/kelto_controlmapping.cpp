/*
 * Samples controller keys once per frame and shapes each reading into one float, keeping between
 * calls only the history that edges, taps and holds need. The key mappings read through base class
 * helpers, which take the port from the owning control map, so SetControlMap has to come before
 * Update for a port other than 0. The bActive argument and FLAG_ACTIVE are not the same: the key
 * mappings can delay the flag until a held key is let go, while the combination, cursor and null
 * mappings copy the argument straight away. Stream records are nested, with a derived mapping
 * writing its version, then the base record, then its own fields, and reading them back in that
 * order.
 */
#include "kelto/independent/input/kelto_controlmapping.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_input.h"

namespace
{
// Each level of a record starts with its own version number, so the base layout and a derived
// layout can change independently. A changed field list needs a higher number here and a matching
// branch in the reader.
const u32 BASE_RECORD_VERSION = 1;
const u32 KEY_RECORD_VERSION = 2;
const u32 TAPKEY_RECORD_VERSION = 1;
const u32 HOLDKEY_RECORD_VERSION = 1;

float Max(float a, float b)
{
    return a > b ? a : b;
}
} // namespace

// ---------------------------------------------------------------------------
// Base.

Kelto_ControlMapping::Kelto_ControlMapping(float fWeight)
    : m_fWeight(fWeight), m_pxNext(nullptr), m_pxControlMap(nullptr), m_uFlags(0)
{
}

Kelto_ControlMapping::Kelto_ControlMapping(const Kelto_ControlMapping_Params& rxParams)
    : m_fWeight(rxParams.m_fWeight), m_pxNext(nullptr), m_pxControlMap(nullptr), m_uFlags(0)
{
    // FLAG_ACTIVE is left clear, so a new mapping becomes active only through its own Update.
    if (rxParams.m_bUpdateOnlyWhenActive)
        m_uFlags |= FLAG_UPDATE_ONLY_WHEN_ACTIVE;
    if (rxParams.m_bIgnoreDeadZone)
        m_uFlags |= FLAG_IGNORE_DEAD_ZONE;
}

// Deleting a mapping also deletes everything linked after it. To remove a single mapping, take it
// out of the chain and set its next pointer to null first.
Kelto_ControlMapping::~Kelto_ControlMapping()
{
    // The rest of the chain goes one by one, not by recursion.
    Kelto_ControlMapping* pxNext = m_pxNext;
    while (pxNext)
    {
        Kelto_ControlMapping* pxAfter = pxNext->m_pxNext;
        // Unlinking before the delete keeps the nested destructor call from walking, and freeing,
        // the same remainder of the chain.
        pxNext->m_pxNext = nullptr;
        delete pxNext;
        pxNext = pxAfter;
    }
}

void Kelto_ControlMapping::SetUpdateOnlyWhenActive(bool bOn)
{
    m_uFlags = bOn ? (m_uFlags | FLAG_UPDATE_ONLY_WHEN_ACTIVE) : (m_uFlags & ~FLAG_UPDATE_ONLY_WHEN_ACTIVE);
}

void Kelto_ControlMapping::SetIgnoreDeadZone(bool bOn)
{
    m_uFlags = bOn ? (m_uFlags | FLAG_IGNORE_DEAD_ZONE) : (m_uFlags & ~FLAG_IGNORE_DEAD_ZONE);
}

// Looks the port up at each call instead of storing it, so a SetPort on the map takes effect at
// the next key read.
u32 Kelto_ControlMapping::GetPort() const
{
    return m_pxControlMap ? m_pxControlMap->GetPort() : 0;
}

float Kelto_ControlMapping::GetKeyDeadZone(s32 iKey) const
{
    if (m_uFlags & FLAG_IGNORE_DEAD_ZONE)
        return 0.0f;
    return Kelto_Input::GetDeadZone(GetPort(), static_cast<u32>(iKey));
}

float Kelto_ControlMapping::GetRawKeyValue(s32 iKey) const
{
    return Kelto_Input::GetKeyValue(GetPort(), static_cast<u32>(iKey));
}

// Rescales the travel beyond the dead zone to start at 0: with a dead zone of 0.2, raw 0.6 gives
// 0.5 and raw 1.0 gives 1.0. Raw 0.1 gives -0.125, as nothing is clamped here, so callers test for
// a level above 0 instead of a level other than 0.
float Kelto_ControlMapping::GetKeyLevel(s32 iKey) const
{
    const float fDeadZone = GetKeyDeadZone(iKey);
    // A dead zone that covers the whole travel leaves the key never held.
    if (fDeadZone >= 1.0f)
        return 0.0f;
    return (GetRawKeyValue(iKey) - fDeadZone) / (1.0f - fDeadZone);
}

// True in any state unless the mapping is marked to update only when active; then FLAG_ACTIVE
// decides. Callers that change the flag after asking see the effect one frame later.
bool Kelto_ControlMapping::UpdatesNow() const
{
    return (m_uFlags & FLAG_ACTIVE) || !(m_uFlags & FLAG_UPDATE_ONLY_WHEN_ACTIVE);
}

// The flag word is stored whole, so the active bit travels with the two option bits and reading
// replaces all three.
void Kelto_ControlMapping::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << BASE_RECORD_VERSION << m_fWeight << m_uFlags;
}

void Kelto_ControlMapping::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion >> m_fWeight >> m_uFlags;
}

// ---------------------------------------------------------------------------
// Key.

Kelto_ControlMapping_Key::Kelto_ControlMapping_Key(const Kelto_ControlMapping_Params& rxParams)
    : Kelto_ControlMapping(rxParams), m_iKeyID(rxParams.m_iKey), m_uHoldType(rxParams.m_uHoldType),
      m_fStartThreshold(rxParams.m_fStartThreshold), m_fMinThreshold(rxParams.m_fMinThreshold),
      m_fMaxThreshold(rxParams.m_fMaxThreshold), m_fPreviousRawValue(0.0f), m_fRawValue(0.0f), m_fLastOutput(0.0f)
{
    // The limit has to agree with KELTO_CONTROLMAPPING_FIRST_CHARACTER_ID, from which IDs stand
    // for characters.
    KELTO_ASSERT(m_iKeyID < 1000, "invalid controller key ID - trying to use character?");
}

// With both raw values at 0 no release edge can come from input seen before the reset.
void Kelto_ControlMapping_Key::Reset()
{
    m_uFlags &= ~FLAG_ACTIVE;
    m_fPreviousRawValue = 0.0f;
    m_fRawValue = 0.0f;
}

// Maps the raw value onto the band between the lower and upper thresholds, then applies the hold
// type. It works on the stored readings only, so Update has to shift and refresh them first.
float Kelto_ControlMapping_Key::Evaluate()
{
    float fLower = m_fMinThreshold;
    // The larger of the minimum threshold and the dead zone wins: a minimum of 0.1 with a dead
    // zone of 0.25 starts the band at 0.25.
    if (!(m_uFlags & FLAG_IGNORE_DEAD_ZONE))
        fLower = Max(fLower, Kelto_Input::GetDeadZone(GetPort(), static_cast<u32>(m_iKeyID)));
    // A maximum of 0 or less means that no maximum is set, and the band then ends at full travel.
    const float fUpper = m_fMaxThreshold > 0.0f ? m_fMaxThreshold : 1.0f;
    float fCurrent = 0.0f;
    float fPrevious = 0.0f;
    // A band of no width (or upside down) is never entered.
    if (fUpper > fLower)
    {
        fCurrent = (m_fRawValue - fLower) / (fUpper - fLower);
        fPrevious = (m_fPreviousRawValue - fLower) / (fUpper - fLower);
    }
    // Only a set maximum makes readings above the band drop out. For a band of 0.2 to 0.6, raw 0.3
    // gives 0.25, while raw 0.7 gives 1.25 and is turned into 0. Pushing the key past the top
    // therefore also produces the release edge of hold type 3.
    if (m_fMaxThreshold > 0.0f)
    {
        // Above the band counts as released.
        if (fCurrent > 1.0f)
            fCurrent = 0.0f;
        if (fPrevious > 1.0f)
            fPrevious = 0.0f;
    }
    // The key must reach the start threshold to begin; once begun it goes on.
    if (m_fRawValue < m_fStartThreshold && m_fLastOutput <= 0.0f)
        fCurrent = 0.0f;

    switch (m_uHoldType)
    {
    case 0:
        return fCurrent > 0.0f ? fCurrent : 0.0f;
    case 1:
        // The inverse covers both sides of the band: 0.25 inside it gives 0.75, and a key below or
        // above it gives 1.0.
        return fCurrent > 0.0f ? 1.0f - fCurrent : 1.0f;
    case 2:
        // An edge lasts for one Update, because the reading that caused it becomes the previous
        // reading at the next call.
        return (fPrevious <= 0.0f && fCurrent > 0.0f) ? 1.0f : 0.0f;
    case 3:
        return (fPrevious > 0.0f && fCurrent <= 0.0f) ? 1.0f : 0.0f;
    default:
        KELTO_ASSERT(false, "Unexpected key hold-type specified.");
        return 0.0f;
    }
}

void Kelto_ControlMapping_Key::Update(bool bActive, float& rfOut)
{
    // The shift happens even when no new reading is taken. Both values are then equal, so a frozen
    // mapping cannot repeat an edge.
    m_fPreviousRawValue = m_fRawValue;
    if (UpdatesNow())
        m_fRawValue = GetRawKeyValue(m_iKeyID);
    rfOut = Evaluate();
    m_fLastOutput = rfOut;

    // These two types can give output while the key is up, so waiting for a zero output, as below,
    // would hold activation back for an idle key. They follow the map's state directly.
    if (m_uHoldType == 1 || m_uHoldType == 3)
    {
        m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE);
        return;
    }
    // Activation waits for an output of 0 unless the mapping updates only when active. In that
    // mode the raw value is frozen until the flag is set, so a key frozen while down would never
    // be seen to rise and the wait would not end. The flag changes after Evaluate, so such a
    // mapping takes its first new reading in the following frame.
    if (!bActive)
        m_uFlags &= ~FLAG_ACTIVE;
    else if (!(m_uFlags & FLAG_ACTIVE) && (rfOut <= 0.0f || (m_uFlags & FLAG_UPDATE_ONLY_WHEN_ACTIVE)))
        // A key already held when the map became active counts only after its release.
        m_uFlags |= FLAG_ACTIVE;
}

void Kelto_ControlMapping_Key::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << KEY_RECORD_VERSION;
    Kelto_ControlMapping::WriteToChunkStream(xStream);
    // The raw readings and the last output are frame state and stay out of the record.
    xStream << m_iKeyID << m_uHoldType << m_fStartThreshold << m_fMinThreshold << m_fMaxThreshold;
}

void Kelto_ControlMapping_Key::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ControlMapping::ReadFromChunkStream(xStream);
    xStream >> m_iKeyID >> m_uHoldType;
    // Version 1 records have no start threshold. Reading one anyway would shift the fields after
    // it, so the mapping keeps the threshold it already has.
    if (uVersion >= 2)
        xStream >> m_fStartThreshold;
    xStream >> m_fMinThreshold >> m_fMaxThreshold;
}

// ---------------------------------------------------------------------------
// TapKey.

Kelto_ControlMapping_TapKey::Kelto_ControlMapping_TapKey(const Kelto_ControlMapping_Params& rxParams)
    : Kelto_ControlMapping(rxParams), m_iKeyID(rxParams.m_iKey), m_uNumTaps(rxParams.m_uNumTaps),
      m_uHoldType(rxParams.m_uHoldType), m_fMaxTapTime(rxParams.m_fMaxTapTime),
      m_fMaxTimeBetweenTaps(rxParams.m_fMaxTimeBetweenTaps), m_uState(STATE_IDLE), m_uTapCount(0), m_fTimer(0.0f)
{
    KELTO_ASSERT(m_iKeyID < 1000, "invalid controller key ID - trying to use character?");
}

void Kelto_ControlMapping_TapKey::Reset()
{
    m_uFlags &= ~FLAG_ACTIVE;
    m_uState = STATE_IDLE;
    m_uTapCount = 0;
    m_fTimer = 0.0f;
}

// Runs a small state machine: idle, held, released, then held again for the next tap. The timer
// measures the current phase, either the time held or the gap since release, and restarts at one
// frame time when a tap begins or ends. Hold type 0 gives 1.0 while the final tap is held, type 2
// only in its press frame, type 3 only in its release frame, and type 1 from that release until
// the next press.
void Kelto_ControlMapping_TapKey::Update(bool bActive, float& rfOut)
{
    if (!bActive)
        m_uFlags &= ~FLAG_ACTIVE;
    else if (!(m_uFlags & FLAG_ACTIVE) && m_uState != STATE_HELD)
        // A key held at activation does not start a sequence.
        m_uFlags |= FLAG_ACTIVE;

    rfOut = 0.0f;
    if (!(m_uFlags & FLAG_ACTIVE) && (m_uFlags & FLAG_UPDATE_ONLY_WHEN_ACTIVE))
        return;

    const float fFrameTime = Kelto_Timers::GetFrameTime();
    const bool bHeld = GetKeyLevel(m_iKeyID) > 0.0f;
    // Uses the tap count from before this frame. The branches that change the count compare again,
    // so that the press completing the sequence gives output in the same frame.
    const bool bEnough = m_uTapCount >= m_uNumTaps;
    switch (m_uState)
    {
    case STATE_IDLE:
        if (bHeld)
        {
            m_uState = STATE_HELD;
            m_uTapCount = 1;
            m_fTimer = fFrameTime;
            rfOut = (m_uTapCount >= m_uNumTaps && (m_uHoldType == 0 || m_uHoldType == 2)) ? 1.0f : 0.0f;
        }
        return;
    case STATE_HELD:
        // The length of a tap is judged only at release. With a maximum of 0.15 and frames of
        // 0.02, a key held for 7 frames has a timer of 0.14 and counts as a tap; 8 frames give
        // 0.16 and end the sequence. Until then, hold type 0 keeps its output however long the
        // final press lasts.
        if (bHeld)
        {
            m_fTimer += fFrameTime;
            rfOut = (bEnough && m_uHoldType == 0) ? 1.0f : 0.0f;
        }
        else if (m_fTimer <= m_fMaxTapTime)
        {
            m_uState = STATE_RELEASED;
            m_fTimer = fFrameTime;
            rfOut = (bEnough && (m_uHoldType == 1 || m_uHoldType == 3)) ? 1.0f : 0.0f;
        }
        else
        {
            // Held too long for a tap.
            m_uState = STATE_IDLE;
        }
        return;
    // There is no timeout here; the gap is checked when the next press arrives. For two taps with
    // a maximum gap of 0.3, a press after 0.2 raises the count to 2, while one after 0.4 starts a
    // new sequence at 1. A press after a completed sequence also starts again at 1.
    case STATE_RELEASED:
        if (bHeld)
        {
            if (m_fTimer <= m_fMaxTimeBetweenTaps && m_uTapCount < m_uNumTaps)
                ++m_uTapCount;
            else
                m_uTapCount = 1;
            m_uState = STATE_HELD;
            m_fTimer = fFrameTime;
            rfOut = (m_uTapCount >= m_uNumTaps && (m_uHoldType == 0 || m_uHoldType == 2)) ? 1.0f : 0.0f;
        }
        else
        {
            m_fTimer += fFrameTime;
            rfOut = (bEnough && m_uHoldType == 1) ? 1.0f : 0.0f;
        }
        return;
    default:
        KELTO_ASSERT(false, "Unexpected state found.");
        return;
    }
}

void Kelto_ControlMapping_TapKey::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << TAPKEY_RECORD_VERSION;
    Kelto_ControlMapping::WriteToChunkStream(xStream);
    // Only the settings are stored. State, tap count and timer are left out, and reading does not
    // touch them.
    xStream << m_iKeyID << m_uNumTaps << m_uHoldType << m_fMaxTapTime << m_fMaxTimeBetweenTaps;
}

void Kelto_ControlMapping_TapKey::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ControlMapping::ReadFromChunkStream(xStream);
    xStream >> m_iKeyID >> m_uNumTaps >> m_uHoldType >> m_fMaxTapTime >> m_fMaxTimeBetweenTaps;
}

// ---------------------------------------------------------------------------
// HoldKey.

Kelto_ControlMapping_HoldKey::Kelto_ControlMapping_HoldKey(const Kelto_ControlMapping_Params& rxParams)
    : Kelto_ControlMapping(rxParams), m_iKeyID(rxParams.m_iKey), m_fHoldTime(rxParams.m_fHoldTime), m_fValue(0.0f),
      m_uHoldType(rxParams.m_uHoldType), m_uRampType(rxParams.m_uRampType), m_fTimer(0.0f)
{
    KELTO_ASSERT(m_iKeyID < 1000, "invalid controller key ID - trying to use character?");
}

void Kelto_ControlMapping_HoldKey::Reset()
{
    m_uFlags &= ~FLAG_ACTIVE;
    m_fValue = 0.0f;
    m_fTimer = 0.0f;
}

// Works in three steps: advance the held time and ramp the value, settle the active flag, then let
// the hold type choose what goes out. The key level is read even when the value is frozen, because
// activation has to know whether the key is up.
void Kelto_ControlMapping_HoldKey::Update(bool bActive, float& rfOut)
{
    // Kept from before the ramp so that hold type 2 can tell the first non-zero frame from later
    // ones.
    const float fOldValue = m_fValue;
    const float fLevel = GetKeyLevel(m_iKeyID);
    const bool bHeld = fLevel > 0.0f;
    if (UpdatesNow())
    {
        if (bHeld)
        {
            m_fTimer += Kelto_Timers::GetFrameTime();
            // A hold time of 0 is reached at once.
            const bool bReached = m_fTimer >= m_fHoldTime;
            const float fRatio = (!bReached && m_fHoldTime > 0.0f) ? m_fTimer / m_fHoldTime : 1.0f;
            // With a hold time of 0.5, a timer of 0.25 and a key level of 0.8, ramp types 0 and 2
            // give 0, type 1 gives 0.5 and type 3 gives 0.4. Once the time is reached, types 0 and
            // 1 give 1.0, and types 2 and 3 follow the level at 0.8.
            switch (m_uRampType)
            {
            case 0: m_fValue = bReached ? 1.0f : 0.0f; break;
            case 1: m_fValue = bReached ? 1.0f : fRatio; break;
            case 2: m_fValue = bReached ? fLevel : 0.0f; break;
            case 3: m_fValue = bReached ? fLevel : fRatio * fLevel; break;
            default:
                KELTO_ASSERT(false, "Unexpected hold-key ramping type specified.");
                m_fValue = 0.0f;
                break;
            }
        }
        else
        {
            // The hold must be continuous: two presses of 0.3 do not add up to a hold time of 0.5.
            m_fTimer = 0.0f;
            // Hold type 3 keeps what the hold reached for its release frame.
            if (m_uHoldType != 3)
                m_fValue = 0.0f;
        }
    }

    // A key that is down at activation has to be let go before the flag is set.
    if (!bActive)
        m_uFlags &= ~FLAG_ACTIVE;
    else if (!(m_uFlags & FLAG_ACTIVE) && !bHeld)
        m_uFlags |= FLAG_ACTIVE;

    switch (m_uHoldType)
    {
    case 0:
        rfOut = m_fValue;
        return;
    // Depends on the key being up alone, so neither the hold time nor the ramp type affects this
    // output.
    case 1:
        if (bHeld)
            rfOut = 0.0f;
        else
        {
            m_fValue = 1.0f;
            rfOut = 1.0f;
        }
        return;
    case 2:
        // Passes the first value above 0 and then 0 for the rest of the hold. With ramp type 0
        // that is the frame in which the hold time is reached; with ramp type 1 it is already the
        // first partial value, such as 0.04 after 0.02 of 0.5.
        rfOut = (bHeld && fOldValue > 0.0f) ? 0.0f : m_fValue;
        return;
    case 3:
        if (bHeld)
            rfOut = 0.0f;
        else
        {
            // Clearing the value after it is handed out limits the output to the release frame.
            // With ramp type 0, a key let go too early hands out 0.
            rfOut = m_fValue;
            m_fValue = 0.0f;
        }
        return;
    default:
        KELTO_ASSERT(false, "Unexpected hold type found.");
        rfOut = 0.0f;
        return;
    }
}

void Kelto_ControlMapping_HoldKey::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << HOLDKEY_RECORD_VERSION;
    Kelto_ControlMapping::WriteToChunkStream(xStream);
    // The current value is part of the record but the timer is not, so reading leaves the timer as
    // it stands.
    xStream << m_iKeyID << m_fHoldTime << m_fValue << m_uHoldType << m_uRampType;
}

void Kelto_ControlMapping_HoldKey::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ControlMapping::ReadFromChunkStream(xStream);
    xStream >> m_iKeyID >> m_fHoldTime >> m_fValue >> m_uHoldType >> m_uRampType;
}

// ---------------------------------------------------------------------------
// Combination.

Kelto_ControlMapping_Combination::Kelto_ControlMapping_Combination(Kelto_ControlMapping* pxControlMapping1,
                                                                   Kelto_ControlMapping* pxControlMapping2,
                                                                   float fWeight, u32 uOperation)
    : Kelto_ControlMapping(fWeight), m_pxControlMapping1(pxControlMapping1), m_pxControlMapping2(pxControlMapping2),
      m_fValue(0.0f), m_uOperation(uOperation)
{
    // Both parts become owned here and are deleted with the combination, so they must be two
    // separate heap objects that no chain or other combination deletes.
    KELTO_ASSERT(pxControlMapping1 && pxControlMapping2,
                 "Error: NULL control mapping pointer passed into Kelto_ControlMapping_Combination");
}

Kelto_ControlMapping_Combination::~Kelto_ControlMapping_Combination()
{
    delete m_pxControlMapping1;
    delete m_pxControlMapping2;
}

// The parts are not in the map's own chain, so they learn their map, and through it their port,
// only from this call.
void Kelto_ControlMapping_Combination::SetControlMap(Kelto_ControlMap* pxControlMap)
{
    Kelto_ControlMapping::SetControlMap(pxControlMap);
    if (m_pxControlMapping1)
        m_pxControlMapping1->SetControlMap(pxControlMap);
    if (m_pxControlMapping2)
        m_pxControlMapping2->SetControlMap(pxControlMap);
}

void Kelto_ControlMapping_Combination::Reset()
{
    if (m_pxControlMapping1)
        m_pxControlMapping1->Reset();
    if (m_pxControlMapping2)
        m_pxControlMapping2->Reset();
    m_uFlags &= ~FLAG_ACTIVE;
    m_fValue = 0.0f;
}

// The flag is set before UpdatesNow is asked, so the parts run in the first active frame. While
// updates are off, the last value is repeated.
void Kelto_ControlMapping_Combination::Update(bool bActive, float& rfOut)
{
    m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE);
    if (UpdatesNow())
    {
        if (m_pxControlMapping1 && m_pxControlMapping2)
        {
            float fFirst = 0.0f, fSecond = 0.0f;
            m_pxControlMapping1->Update(bActive, fFirst);
            m_pxControlMapping2->Update(bActive, fSecond);
            // The parts' weights are applied here because the parts are reached only through the
            // combination. Its own weight is left to the caller.
            fFirst *= m_pxControlMapping1->GetWeight();
            fSecond *= m_pxControlMapping2->GetWeight();
            // A sum of 0.8 and 0.7 is cut to 1.0. Every operation number other than 1 multiplies,
            // so two key levels give output only while both are above 0, and the product is not
            // clamped.
            if (m_uOperation == 1)
            {
                const float fSum = fFirst + fSecond;
                m_fValue = fSum > 1.0f ? 1.0f : (fSum < -1.0f ? -1.0f : fSum);
            }
            else
                m_fValue = fFirst * fSecond;
        }
        else
            m_fValue = 0.0f;
    }
    rfOut = m_fValue;
}

// ---------------------------------------------------------------------------
// CursorPosition.

Kelto_ControlMapping_CursorPosition::Kelto_ControlMapping_CursorPosition(const float afRectangle[4], u32 uCursorType)
    : Kelto_ControlMapping(1.0f), m_uWidgetPageHash(0), m_uWidgetHash(0), m_uCursorType(uCursorType), m_bCursorEvent(0)
{
    // A null rectangle is accepted and stands for an empty one at the origin. The widget hash
    // stays 0, so Update leaves these numbers alone.
    for (u32 u = 0; u < 4; ++u)
        m_afRectangle[u] = afRectangle ? afRectangle[u] : 0.0f;
}

Kelto_ControlMapping_CursorPosition::Kelto_ControlMapping_CursorPosition(u32 uMenuPageHash, u32 uWidgetHash,
                                                                         u32 uCursorType, bool bKeepWidget)
    : Kelto_ControlMapping(1.0f), m_uWidgetPageHash(0), m_uWidgetHash(0), m_uCursorType(uCursorType), m_bCursorEvent(0)
{
    for (float& rf : m_afRectangle)
        rf = 0.0f;
    // Held until the constructor returns, as the widget pointer and the rectangle reference are
    // used up to the last copy.
    Kelto_GUIMenu_Lock xLock;
    const Kelto_GUIMenu_Root* pxWidget = Kelto_GUIMenu_System::FindMenuPageObject(uMenuPageHash, uWidgetHash);
    if (!pxWidget)
    {
        // After a failed lookup the rectangle stays empty and the hashes stay 0, so later updates
        // do not search for the widget again.
        KELTO_ASSERT(false, "Failed to find widget to use for \"Kelto_ControlMapping_CursorPosition\".");
        return;
    }
    const Kelto_Rect& rxRect = pxWidget->GetScreenRect();
    m_afRectangle[0] = rxRect.x0;
    m_afRectangle[1] = rxRect.y0;
    m_afRectangle[2] = rxRect.x1;
    m_afRectangle[3] = rxRect.y1;
    // Storing the hashes makes Update refresh the rectangle every frame. Without them the mapping
    // keeps the position the widget had at construction.
    if (bKeepWidget)
    {
        m_uWidgetPageHash = uMenuPageHash;
        m_uWidgetHash = uWidgetHash;
    }
}

// Refreshes the rectangle for readers of GetRectangle, then derives the output from the cursor
// type alone; the rectangle has no part in that number.
void Kelto_ControlMapping_CursorPosition::Update(bool bActive, float& rfOut)
{
    m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE);
    if (m_uWidgetHash)
    {
        // The widget's laid-out rectangle, none while it is hidden or its page is gone.
        Kelto_GUIMenu_Lock xLock;
        // The page is looked up by hash under the lock each time, and no pointer outlives this
        // block, so an unloaded page simply yields an empty rectangle.
        Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(m_uWidgetPageHash);
        const Kelto_GUIMenu_Root* pxWidget = pxPage ? pxPage->FindContainerPartByNameHash(m_uWidgetHash, true) : nullptr;
        const bool bHidden = !pxWidget || pxWidget->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN);
        const Kelto_Rect xRect = pxWidget ? pxWidget->GetScreenRect() : Kelto_Rect(0, 0, 0, 0);
        const Kelto_Rect& rxRect = xRect;
        m_afRectangle[0] = bHidden ? 0.0f : rxRect.x0;
        m_afRectangle[1] = bHidden ? 0.0f : rxRect.y0;
        m_afRectangle[2] = bHidden ? 0.0f : rxRect.x1;
        m_afRectangle[3] = bHidden ? 0.0f : rxRect.y1;
    }
    switch (m_uCursorType)
    {
    case 0:
    case 2:
        rfOut = 0.0f;
        break;
    case 1:
        rfOut = 1.0f;
        break;
    case 3:
        rfOut = m_bCursorEvent ? 1.0f : 0.0f;
        break;
    default:
        KELTO_ASSERT(false, "unhandled case");
        rfOut = 0.0f;
        break;
    }
    // Cleared for every cursor type, so an event is reported by at most one Update, and several
    // events between two updates count as one.
    m_bCursorEvent = 0;
}

// ---------------------------------------------------------------------------
// Null.

void Kelto_ControlMapping_Null::Update(bool bActive, float& rfOut)
{
    // The active flag is still tracked, so IsActive answers as it does for other mappings although
    // the output stays 0.
    m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE);
    rfOut = 0.0f;
}
