/*
 * Applies the authored settings of samples and events to the play parameters, and chooses which
 * playable of an event sounds next. The parameters pass from the outer event down to the sample:
 * volume and pitch multiply, delays add up and switches are masked, while each event overwrites
 * the pan and the distance curve. The choice follows the playback type and uses the last index and
 * shuffle state stored in the event, so whatever plays the event shares them.
 */
#include "kelto/independent/sound/kelto_soundevent.h"

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_audio_graph.h"
#include "kelto/pc/core/kelto_platformmaths.h"

// Only the fields whose defaults differ from 0 are set; the channel, the curve and the delay
// already start as null and 0.
Kelto_SoundEvent_PlayParams Kelto_SoundEvent_PlayParams::Zero()
{
    Kelto_SoundEvent_PlayParams x;
    x.m_fPanX = 0.0f;
    x.m_fPanY = 0.0f;
    x.m_fVolume = 0.0f;
    x.m_fPitch = 0.0f;
    x.m_uSwitches = 0;
    return x;
}

// ---------------------------------------------------------------------------------------------
// Samples

Kelto_SoundSample::Kelto_SoundSample(const char* szName) : m_xName(szName ? szName : "")
{
    m_uHashID = Kelto_GetHashID(szName ? szName : "");
}

void Kelto_SoundSample::ApplyPlayParams(Kelto_SoundEvent_PlayParams* pxParams) const
{
    pxParams->m_fVolume *= m_fVolumeFactor;
    pxParams->m_fPitch *= m_fPitchFactor;
}

// ---------------------------------------------------------------------------------------------
// Events

Kelto_SoundEvent::Kelto_SoundEvent(const char* szName, u32 uHashID) : m_xName(szName ? szName : ""), m_uHashID(uHashID)
{
}

// Defined here because the header only forward-declares Kelto_Audio_Graph, and destroying the
// unique_ptr to the curve needs the full type. The playables are left alone, as the storage owns
// them.
Kelto_SoundEvent::~Kelto_SoundEvent()
{
    KELTO_ASSERT(!m_uMappingCount, "Event should have all entries in sound storage system removed before being deleted");
    delete m_pxPrimeSearch;
    delete m_pxVariableParams;
}

void Kelto_SoundEvent::ApplyPlayParams(Kelto_SoundEvent_PlayParams* pxParams) const
{
    pxParams->m_fVolume *= Kelto_Random::GetFloatInRange(m_afVolumeRange[0], m_afVolumeRange[1]);
    pxParams->m_fPitch *= Kelto_Random::GetFloatInRange(m_afPitchRange[0], m_afPitchRange[1]);
    pxParams->m_fDelay += Kelto_Random::GetFloatInRange(m_afDelayRange[0], m_afDelayRange[1]);

    // An inner event can only take away what the outer ones allow.
    u32 uAllowed = m_uFlags & 0x3Eu;
    // Flag bits 0x40 and 0x80 have other meanings than the switches with those values, so these
    // two switches come from 0x200 and 0x400. With the default flags 0x434, uAllowed is 0x34 plus
    // 0x80, and the initial switches 0xFE become 0xB4.
    if (m_uFlags & 0x200u)
        uAllowed |= KELTO_SOUNDEVENT_SWITCH_PRESET_DSP;
    if (m_uFlags & 0x400u)
        uAllowed |= KELTO_SOUNDEVENT_SWITCH_NO_NEAR_FIELD_SPREAD;
    pxParams->m_uSwitches &= uAllowed | ~0xFEu;

    // The outermost event with a channel decides the channel, the innermost event the curve.
    if (!pxParams->m_pxChannel)
        pxParams->m_pxChannel = m_pxMixingChannel;
    // An event without the flag clears a curve set further out, because the pointer is overwritten
    // with null.
    pxParams->m_pxCurve = (m_uFlags & KELTO_SOUNDEVENT_FLAG_DISTANCE_CURVE) ? m_pxDistanceCurve.get() : nullptr;
    pxParams->m_fPanX = m_xPan.x;
    pxParams->m_fPanY = m_xPan.y;
}

Kelto_SoundPlayable* Kelto_SoundEvent::GetPlayable(u32 uIndex) const
{
    const u32 uNumPlayables = GetNumPlayables();
    if (uIndex >= uNumPlayables)
    {
        KELTO_ASSERT(uIndex < uNumPlayables, "invalid playable sound index");
        return nullptr;
    }
    return m_apxPlayables[uIndex];
}

bool Kelto_SoundEvent::RollProbability() const
{
    if (m_ucProbability == 100)
        return true;
    // A probability of 25 passes for rolls of 1 to 25; 0 fails every roll from 1 up.
    return m_ucProbability >= Kelto_Random::GetInt(1, 100);
}

const Kelto_SoundEvent_VariableParams* Kelto_SoundEvent::GetVariableParams() const
{
    KELTO_ASSERT(m_ePlaybackType == KELTO_PT_VARIABLE, "Only valid for variable playback type");
    return m_pxVariableParams;
}

Kelto_SoundPlayable* Kelto_SoundEvent::ChoosePlayable()
{
    const u32 uNumPlayables = GetNumPlayables();
    if (!uNumPlayables)
    {
        KELTO_ASSERTF(uNumPlayables, "Sound event '%s': no items to play", GetName());
        return nullptr;
    }
    u32 uIndex = 0;
    switch (m_ePlaybackType)
    {
    case KELTO_PT_CYCLE:
        // Wraps after the last playable: with three of them, last index 2 gives (2 + 1) % 3 = 0.
        uIndex = (m_uLastIndex + 1) % uNumPlayables;
        break;
    case KELTO_PT_RANDOM:
        uIndex = static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(uNumPlayables) - 1));
        break;
    case KELTO_PT_SHUFFLE:
        // Without a shuffle order the first playable stands in, so the event still sounds.
        if (!m_pxPrimeSearch)
        {
            KELTO_ASSERT(m_pxPrimeSearch, "no object to choose cdplayer-style random item");
            uIndex = 0;
        }
        else if (uNumPlayables == 1)
            uIndex = 0;
        else
        {
            // Every pass visits each playable once. A pass whose first pick would repeat the
            // previous pick keeps that one for its end, so no playable is left out of a pass.
            int iNext = m_pxPrimeSearch->IsDone() ? -1 : m_pxPrimeSearch->GetNext();
            if (iNext < 0 && m_iShuffleDeferred >= 0)
            {
                iNext = m_iShuffleDeferred;
                m_iShuffleDeferred = -1;
            }
            else
            {
                if (iNext < 0)
                {
                    m_pxPrimeSearch->Reset();
                    m_bShuffleFreshPass = true;
                    iNext = m_pxPrimeSearch->GetNext();
                }
                // Example with three playables and last index 2: a new pass yields 2, which is put
                // aside, and 0 plays instead; then 1 follows, and the 2 closes the pass.
                if (m_bShuffleFreshPass && iNext == static_cast<int>(m_uLastIndex))
                {
                    m_iShuffleDeferred = iNext;
                    iNext = m_pxPrimeSearch->GetNext();
                }
                m_bShuffleFreshPass = false;
            }
            uIndex = iNext < 0 ? 0u : static_cast<u32>(iNext);
        }
        break;
    case KELTO_PT_SEQUENTIAL:
        // The controller steps through the later entries itself, with its own playable index.
        uIndex = 0;
        break;
    default:
        KELTO_ASSERT(false, "function not valid for this playback type");
        uIndex = 0;
        break;
    }
    m_uLastIndex = uIndex;
    return m_apxPlayables[uIndex];
}

void Kelto_SoundEvent::SetPlaybackType(u32 eType)
{
    if (eType == m_ePlaybackType)
        return;
    if (m_ePlaybackType == KELTO_PT_SHUFFLE)
    {
        delete m_pxPrimeSearch;
        m_pxPrimeSearch = nullptr;
    }
    else if (m_ePlaybackType == KELTO_PT_VARIABLE)
    {
        delete m_pxVariableParams;
        m_pxVariableParams = nullptr;
    }
    if (eType == KELTO_PT_SHUFFLE)
    {
        KELTO_ASSERT(!m_pxPrimeSearch, "overwriting random search object");
        delete m_pxPrimeSearch;
        // The search is sized by the playables present now, so they must be added before the
        // switch to shuffle. With none there is no search, and ChoosePlayable returns before it
        // needs one.
        m_pxPrimeSearch = GetNumPlayables() ? KELTO_NEW Kelto_PrimeSearch(static_cast<int>(GetNumPlayables())) : nullptr;
        m_bShuffleFreshPass = true;
        m_iShuffleDeferred = -1;
    }
    else if (eType == KELTO_PT_VARIABLE)
    {
        KELTO_ASSERT(!m_pxVariableParams, "");
        delete m_pxVariableParams;
        m_pxVariableParams = KELTO_NEW Kelto_SoundEvent_VariableParams;
    }
    m_ePlaybackType = eType;
}
