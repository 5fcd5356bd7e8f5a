/*
 * Turns the settings of named channels into one final volume each, following the outputs from
 * channel to channel. Setters and ApplySettings change the settings and mark the mixer dirty; the
 * next Update expires presets, advances fades, finds the lowest solo level, multiplies along each
 * chain and reports the result through HaveVolumesChanged. Channels are found by name hash in a
 * tree but owned through the mixer's array, so they are created after Initialise and deleted by
 * Shutdown. The last part draws the preset stack and the channel levels through replaceable hooks.
 */
#include "kelto/independent/sound/kelto_sound_mixer.h"

#include <cstdio>
#include <cstring>

#include "kelto/independent/core/kelto_commandline.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_scope.h"
#include "kelto/independent/sound/kelto_sound_mixer_preset.h"

Kelto_Sound_Mixer* Kelto_Sound_Mixer_System::s_pxInstance = nullptr;

namespace
{
// These values live outside the mixer object, so mute can be set before Initialise and the flags
// can be read without an instance.
struct MixerStatics
{
    bool bMuted = false;
    bool bShuttingDown = false;
    bool bVolumesChanged = false;
    u32 uCutsceneHash = 0;
    u32 uMusicHash = 0;
    u32 uBackgroundHash = 0;
};
MixerStatics& Statics()
{
    static MixerStatics s_x;
    return s_x;
}
Kelto_TemplateTree<u32, Kelto_Sound_Mixer_Channel*>& ChannelTree()
{
    static Kelto_TemplateTree<u32, Kelto_Sound_Mixer_Channel*> s_xTree;
    return s_xTree;
}

bool Command_Mute(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("Mute: mutes / unmutes all sound and music, independently of game options settings");
        return true;
    }
    if (Kelto_Sound_Mixer_System::IsMuted())
        Kelto_Sound_Mixer_System::UnmuteAll();
    else
        Kelto_Sound_Mixer_System::MuteAll();
    Kelto_CommandConsole::Printf("Mute %s", Kelto_Sound_Mixer_System::IsMuted() ? "on" : "off");
    return true;
}

bool DeleteChannelNode(u32, Kelto_Sound_Mixer_Channel** ppxChannel, void*)
{
    // Deletes the channel but leaves its node, so the tree must be emptied after the walk and its
    // pointers not used in between.
    delete *ppxChannel;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Channels

Kelto_Sound_Mixer_Channel::Kelto_Sound_Mixer_Channel(const char* szName)
    : m_xName(szName ? szName : ""), m_uHashID(Kelto_GetHashID(szName ? szName : ""))
{
    // A name whose hash is already in the tree leaves this channel unregistered, though it still
    // works as a channel.
    Kelto_Sound_Mixer_System::AddChannel(*this);
}

Kelto_Sound_Mixer_Channel::~Kelto_Sound_Mixer_Channel()
{
    Kelto_Sound_Mixer_System::RemoveChannel(*this);
}

void Kelto_Sound_Mixer_Channel::SetOutput(const char* szName)
{
    const char* szOutput = szName ? szName : "";
    // The name is resolved to a pointer now, so the output channel must already exist; one created
    // later under that name is not linked by itself.
    LinkOutput(Kelto_Sound_Mixer_System::FindChannel(Kelto_GetHashID(szOutput)), szOutput);
    Kelto_Sound_Mixer_System::MarkDirty();
}

// Follows the outputs from the proposed one until it meets this channel or the end. If A sends to
// B and B asks to send to A, the walk visits A, then B, and returns true. A null output gives
// false.
bool Kelto_Sound_Mixer_Channel::WouldCloseLoop(const Kelto_Sound_Mixer_Channel* pxOutput) const
{
    // Every chain already ends, since no output was ever taken that closes a loop.
    for (const Kelto_Sound_Mixer_Channel* px = pxOutput; px; px = px->m_pxOutput)
        if (px == this)
            return true;
    return false;
}

void Kelto_Sound_Mixer_Channel::LinkOutput(Kelto_Sound_Mixer_Channel* pxOutput, const char* szOutputName)
{
    const char* szOutput = szOutputName ? szOutputName : "";
    const u32 uHash = Kelto_GetHashID(szOutput);
    // A channel in its own chain would take its own result as input, and a walk down the
    // chain would never end.
    if (WouldCloseLoop(pxOutput))
    {
        // The master channel naming itself passes without a report, since it is simply the end of
        // its chain; any other loop is reported. In both cases the link becomes null.
        KELTO_ASSERTF(pxOutput == this && uHash == uMIXER_HASHID_MASTER,
                      "Mixer channel '%s' cannot send to '%s': that channel's output leads back to it",
                      m_xName.GetString() ? m_xName.GetString() : "", szOutput);
        pxOutput = nullptr;
    }
    else
        KELTO_ASSERTF(pxOutput || uHash == uMIXER_HASHID_MASTER, "Failed to found output mixer channel '%s'", szOutput);
    m_pxOutput = pxOutput;
    // The requested name is kept even when no link was made, so a stored name does not prove that
    // there is an output.
    m_xOutputName = szOutput;
}

void Kelto_Sound_Mixer_Channel::ApplySettings(const Kelto_Sound_Mixer_ChannelSettings& xSettings, float fFadeTime)
{
    // Pan and the switches copied here change at once even when a fade is asked for; only solo,
    // mute, volume and the two wet/dry levels move over the fade time.
    m_xSettings.m_xPan = xSettings.m_xPan;
    m_xSettings.m_bCarriedFlag = xSettings.m_bCarriedFlag;
    m_xSettings.m_bIgnoreTimeScale = xSettings.m_bIgnoreTimeScale;
    m_xSettings.m_bUseOcclusionFilter = xSettings.m_bUseOcclusionFilter;
    m_xSettings.m_bUseDoppler = xSettings.m_bUseDoppler;
    m_xSettings.m_bUseOcclusion = xSettings.m_bUseOcclusion;
    m_fFadeTime = fFadeTime;
    if (fFadeTime == 0.0f)
    {
        // With no fade the values go through the setters, which keep the solo count in step and
        // end a blend that is still running.
        SetSolo(xSettings.m_bSolo);
        SetMute(xSettings.m_bMute);
        SetVolume(xSettings.m_fVolume);
        SetMasterDSPWetDry(xSettings.m_fMasterDSPWetDry);
        SetReverbWetDry(xSettings.m_fReverbWetDry);
    }
    else
    {
        // Only the targets are set here. UpdateFade changes the solo and mute settings themselves
        // at the right point of the fade.
        m_bSoloTarget = xSettings.m_bSolo;
        m_bMuteTarget = xSettings.m_bMute;
        // The blend starts from the current value, not from the end of the previous fade, so a
        // fade that interrupts another does not jump.
        m_fVolumeStart = m_xSettings.m_fVolume;
        m_fVolumeEnd = xSettings.m_fVolume;
        m_fMasterDSPStart = m_xSettings.m_fMasterDSPWetDry;
        m_fMasterDSPEnd = xSettings.m_fMasterDSPWetDry;
        m_fReverbStart = m_xSettings.m_fReverbWetDry;
        m_fReverbEnd = xSettings.m_fReverbWetDry;
        m_fBlendPosition = 0.0f;
    }
    Kelto_Sound_Mixer_System::MarkDirty();
}

void Kelto_Sound_Mixer_Channel::SetVolume(float fVolume)
{
    m_xSettings.m_fVolume = fVolume;
    m_fVolumeEnd = fVolume;
    // Position 1 means the blend is finished; otherwise the next fade step would overwrite this
    // volume. The wet/dry levels share the position, so their blend ends here too.
    m_fBlendPosition = 1.0f;
    Kelto_Sound_Mixer_System::MarkDirty();
}

void Kelto_Sound_Mixer_Channel::SetMasterDSPWetDry(float fWetDry)
{
    m_xSettings.m_fMasterDSPWetDry = fWetDry;
    // The end moves as well, so that a blend still running arrives at this value.
    m_fMasterDSPEnd = fWetDry;
    Kelto_Sound_Mixer_System::MarkDirty();
}

void Kelto_Sound_Mixer_Channel::SetReverbWetDry(float fWetDry)
{
    m_xSettings.m_fReverbWetDry = fWetDry;
    m_fReverbEnd = fWetDry;
    Kelto_Sound_Mixer_System::MarkDirty();
}

void Kelto_Sound_Mixer_Channel::SetMute(bool bMute)
{
    m_xSettings.m_bMute = bMute;
    m_bMuteTarget = bMute;
    // The level goes straight to its final value, so UpdateFade finds level and target equal and
    // leaves the mute alone.
    m_fMuteFadeLevel = bMute ? 0.0f : 1.0f;
    Kelto_Sound_Mixer_System::MarkDirty();
}

void Kelto_Sound_Mixer_Channel::SetSolo(bool bSolo)
{
    // The mixer's solo count may change only when the setting does, so a repeated call must not
    // reach it.
    if (bSolo == m_xSettings.m_bSolo)
        return;
    m_xSettings.m_bSolo = bSolo;
    Kelto_Sound_Mixer* pxMixer = Kelto_Sound_Mixer_System::s_pxInstance;
    if (pxMixer)
    {
        if (bSolo)
            ++pxMixer->m_uNumSolo;
        else
        {
            KELTO_ASSERT(pxMixer->m_uNumSolo, "error: no channels are solo");
            --pxMixer->m_uNumSolo;
        }
    }
    m_bSoloTarget = bSolo;
    // The solo level is 0 when fully solo and 1 when not, which is the form ComputeFinalVolume
    // expects.
    m_fSoloFadeLevel = bSolo ? 0.0f : 1.0f;
}

// Moves solo, mute and the blend one frame towards their targets. A fade time of 2 seconds and a
// frame of 0.5 give a step of 0.25, so four calls complete a full fade.
void Kelto_Sound_Mixer_Channel::UpdateFade()
{
    if (m_fFadeTime == 0.0f)
        return;
    const float fFrameTime = Kelto_Timers::GetFrameTime();
    // A frame time of zero gives no step, but a level away from its target still counts as changed
    // below, so the fade stays pending and resumes later.
    const float fStep = fFrameTime > 0.0f ? fFrameTime / m_fFadeTime : 0.0f;
    Kelto_Sound_Mixer* pxMixer = Kelto_Sound_Mixer_System::s_pxInstance;
    bool bChanged = false;

    if (m_bSoloTarget && m_fSoloFadeLevel != 0.0f)
    {
        m_fSoloFadeLevel -= fStep;
        if (m_fSoloFadeLevel <= 0.0f)
        {
            m_fSoloFadeLevel = 0.0f;
            // The channel counts as solo only once its level has reached 0, and this test keeps it
            // from being counted twice.
            if (!m_xSettings.m_bSolo)
            {
                m_xSettings.m_bSolo = true;
                if (pxMixer)
                    ++pxMixer->m_uNumSolo;
            }
        }
        bChanged = true;
    }
    else if (!m_bSoloTarget && m_fSoloFadeLevel != 1.0f)
    {
        m_fSoloFadeLevel += fStep;
        if (m_fSoloFadeLevel > 1.0f)
            m_fSoloFadeLevel = 1.0f;
        // On the way out the setting ends with the first step above 0, so the count drops at the
        // start of the fade and not at its end.
        if (m_xSettings.m_bSolo && m_fSoloFadeLevel > 0.0f)
        {
            m_xSettings.m_bSolo = false;
            if (pxMixer)
            {
                KELTO_ASSERT(pxMixer->m_uNumSolo, "error: no channels are solo");
                --pxMixer->m_uNumSolo;
            }
        }
        bChanged = true;
    }

    if (m_bMuteTarget && m_fMuteFadeLevel != 0.0f)
    {
        m_fMuteFadeLevel -= fStep;
        if (m_fMuteFadeLevel <= 0.0f)
        {
            m_fMuteFadeLevel = 0.0f;
            // The setting is raised only at level 0, because ComputeFinalVolume silences a muted
            // channel outright and would cut the fade short.
            m_xSettings.m_bMute = true;
        }
        bChanged = true;
    }
    else if (!m_bMuteTarget && m_fMuteFadeLevel != 1.0f)
    {
        m_fMuteFadeLevel += fStep;
        if (m_fMuteFadeLevel > 1.0f)
            m_fMuteFadeLevel = 1.0f;
        // For the same reason the mute is lifted at the first step, or the rising level would not
        // be heard.
        if (m_fMuteFadeLevel > 0.0f)
            m_xSettings.m_bMute = false;
        bChanged = true;
    }

    if (m_fBlendPosition != 1.0f)
    {
        m_fBlendPosition += fStep;
        if (m_fBlendPosition > 1.0f)
            m_fBlendPosition = 1.0f;
        const float p = m_fBlendPosition;
        // Going from 1.0 to 0.5, position 0.25 gives 0.75 * 1.0 + 0.25 * 0.5 = 0.875. The clamp
        // above makes the last step land on the end value.
        m_xSettings.m_fVolume = (1.0f - p) * m_fVolumeStart + p * m_fVolumeEnd;
        m_xSettings.m_fMasterDSPWetDry = (1.0f - p) * m_fMasterDSPStart + p * m_fMasterDSPEnd;
        m_xSettings.m_fReverbWetDry = (1.0f - p) * m_fReverbStart + p * m_fReverbEnd;
        bChanged = true;
    }

    // Marking the mixer dirty is what brings the next Recompute and with it the next step. The
    // step that arrives still counts as a change; the call after it finds nothing to move and
    // clears the fade time, so later calls return at once.
    if (bChanged)
        Kelto_Sound_Mixer_System::MarkDirty();
    else
        m_fFadeTime = 0.0f;
}

void Kelto_Sound_Mixer_Channel::ComputeFinalVolume(float fLowestSolo, u32 uStamp)
{
    // The stamp lets each channel be computed once per pass, however many channels send into it
    // and whatever their order in the array. The recursion ends because LinkOutput accepts no
    // loops.
    if (m_uStamp == uStamp)
        return;
    m_uStamp = uStamp;
    if (m_xSettings.m_bMute)
    {
        // The output is not visited from here; it is computed when its own turn comes in
        // Recompute, or through another channel.
        m_fChainVolume = 0.0f;
        return;
    }
    float fVolume = m_xSettings.m_fVolume;
    if (m_pxOutput)
    {
        m_pxOutput->ComputeFinalVolume(fLowestSolo, uStamp);
        fVolume *= m_pxOutput->m_fChainVolume;
    }
    fVolume *= m_fMuteFadeLevel;
    // With nobody solo, both levels are 1 and the factor is 1. With one channel at 0.25 on its way
    // to solo, the lowest is 0.25: that channel gets 1 - 0.25 + 0.25 = 1, while the others get 1 -
    // 1 + 0.25 = 0.25 and reach 0 when the fade ends.
    fVolume *= 1.0f - m_fSoloFadeLevel + fLowestSolo;
    m_fChainVolume = fVolume;
}

// ---------------------------------------------------------------------------------------------
// The mixer object

void Kelto_Sound_Mixer::Recompute()
{
    m_bRecomputed = false;
    if (!m_bDirty)
        return;
    // Cleared before the loop because UpdateFade sets it again for a fade still running; clearing
    // it afterwards would stop every fade after one step.
    m_bDirty = false;
    // The lowest level must be known across all channels before any volume is computed, hence the
    // two separate loops.
    float fLowestSolo = 1.0f;
    for (Kelto_Sound_Mixer_Channel* pxChannel : m_xChannelsArray)
    {
        pxChannel->UpdateFade();
        if (pxChannel->GetSoloFadeLevel() < fLowestSolo)
            fLowestSolo = pxChannel->GetSoloFadeLevel();
    }
    // A new stamp makes the results of the previous pass count as stale.
    ++m_uStamp;
    const bool bMuted = Kelto_Sound_Mixer_System::IsMuted();
    for (Kelto_Sound_Mixer_Channel* pxChannel : m_xChannelsArray)
    {
        pxChannel->ComputeFinalVolume(fLowestSolo, m_uStamp);
        // The master volume is applied here and not in the chain, where it would multiply in once
        // per link. With a master of 0.5, a channel at 0.8 into an output at 0.5 has a chain
        // volume of 0.4 and a final one of 0.2.
        pxChannel->m_fFinalVolume = bMuted ? 0.0f : pxChannel->m_fChainVolume * m_fMasterVolume;
    }
    m_bRecomputed = true;
}

// ---------------------------------------------------------------------------------------------
// The system

void Kelto_Sound_Mixer_System::Initialise()
{
    if (s_pxInstance)
    {
        KELTO_ASSERT(!s_pxInstance, "already initialised");
        return;
    }
    // The instance comes first so that the mute below can mark it dirty.
    s_pxInstance = KELTO_NEW Kelto_Sound_Mixer;
    ResetPresetStack();
    if (Kelto_CommandLine::HasOption("mute"))
        MuteAll();
    RegisterPresetCommands();
    // The command may still be there when the mixer is initialised again after a Shutdown, and
    // must not be added twice.
    if (!Kelto_CommandConsole::CmdExists(u"Mute"))
    {
        Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_ALL);
        Kelto_CommandConsole::AddCmd_Void(u"Mute", &Command_Mute);
    }
}

void Kelto_Sound_Mixer_System::Shutdown()
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    if (!s_pxInstance)
        return;
    MixerStatics& s = Statics();
    // Set before any channel is deleted: the destructors call RemoveChannel, which would otherwise
    // take nodes out of the tree while Traverse is walking it.
    s.bShuttingDown = true;
    DeleteAllPresets();
    // Channels left out of the tree (a repeated name) are still the mixer's to delete.
    std::vector<Kelto_Sound_Mixer_Channel*> apxUntracked;
    // This lookup needs both a filled tree and living channels, so the list is gathered before the
    // walk deletes any.
    for (Kelto_Sound_Mixer_Channel* pxChannel : s_pxInstance->m_xChannelsArray)
        if (FindChannel(pxChannel->GetHashID()) != pxChannel)
            apxUntracked.push_back(pxChannel);
    ChannelTree().Traverse(&DeleteChannelNode, nullptr);
    ChannelTree().RemoveAll();
    for (Kelto_Sound_Mixer_Channel* pxChannel : apxUntracked)
        delete pxChannel;
    s.bShuttingDown = false;
    delete s_pxInstance;
    s_pxInstance = nullptr;
    FreeDebugChannelList();
    ResetPresetStack();
    RemovePresetCommands();
    s.bVolumesChanged = false;
    s.uCutsceneHash = s.uMusicHash = s.uBackgroundHash = 0;
}

void Kelto_Sound_Mixer_System::Update()
{
    MixerStatics& s = Statics();
    // Cleared first, so that a return without an instance does not leave the last update's answer
    // standing.
    s.bVolumesChanged = false;
    KELTO_ASSERT(s_pxInstance, "not initialised");
    if (!s_pxInstance)
        return;
    // Expiry runs before Recompute, so that whatever it marks dirty reaches the volumes in this
    // same update.
    ExpirePresets();
    s_pxInstance->Recompute();
    s.bVolumesChanged = s_pxInstance->m_bRecomputed;
}

Kelto_Sound_Mixer_Channel* Kelto_Sound_Mixer_System::FindChannel(u32 uHash)
{
    Kelto_Sound_Mixer_Channel** ppxChannel = ChannelTree().Find(uHash, false);
    return ppxChannel ? *ppxChannel : nullptr;
}

void Kelto_Sound_Mixer_System::AddChannel(Kelto_Sound_Mixer_Channel& rxChannel)
{
    // The first channel with a given hash keeps the node. A later one is reported and can be
    // reached only by its pointer; two different names with the same hash are treated alike.
    if (FindChannel(rxChannel.GetHashID()))
    {
        KELTO_ASSERT(!FindChannel(rxChannel.GetHashID()), "mixer channel already exists in tree");
        return;
    }
    ChannelTree().Add(rxChannel.GetHashID(), &rxChannel);
}

void Kelto_Sound_Mixer_System::RemoveChannel(Kelto_Sound_Mixer_Channel& rxChannel)
{
    // Comparing the pointer, and not just the hash, keeps a channel with a repeated name from
    // removing the node of the first.
    if (Statics().bShuttingDown || FindChannel(rxChannel.GetHashID()) != &rxChannel)
        return;
    const bool bOK = ChannelTree().Remove(rxChannel.GetHashID());
    KELTO_ASSERT(bOK, "failed to delete node from hash tree");
}

Kelto_Sound_Mixer_Channel* Kelto_Sound_Mixer_System::CreateChannel(const char* szName)
{
    if (!s_pxInstance)
        return nullptr;
    Kelto_Sound_Mixer_Channel* pxChannel = KELTO_NEW Kelto_Sound_Mixer_Channel(szName);
    // The constructor has already put the channel in the tree. The array is what makes the mixer
    // delete it at Shutdown and include it in Recompute.
    s_pxInstance->m_xChannelsArray.push_back(pxChannel);
    return pxChannel;
}

void Kelto_Sound_Mixer_System::MarkDirty()
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    if (s_pxInstance)
        s_pxInstance->m_bDirty = true;
}

bool Kelto_Sound_Mixer_System::IsMuted()
{
    return Statics().bMuted;
}

void Kelto_Sound_Mixer_System::MuteAll()
{
    Statics().bMuted = true;
    // Tested here because MarkDirty reports a missing instance, and muting before Initialise is
    // allowed.
    if (s_pxInstance)
        MarkDirty();
}

void Kelto_Sound_Mixer_System::UnmuteAll()
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    Statics().bMuted = false;
    if (s_pxInstance)
        MarkDirty();
}

bool Kelto_Sound_Mixer_System::HaveVolumesChanged()
{
    return Statics().bVolumesChanged;
}

bool Kelto_Sound_Mixer_System::IsShuttingDown()
{
    return Statics().bShuttingDown;
}

float Kelto_Sound_Mixer_System::GetChannelVolume(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    // This is the result of the last Recompute, so a setter's change shows only after the next
    // Update. A null channel is treated as playing straight at the master volume.
    if (pxChannel)
        return pxChannel->m_fFinalVolume;
    if (IsMuted())
        return 0.0f;
    // Callers ask only after Initialise; without the instance the default master volume answers.
    return s_pxInstance ? s_pxInstance->m_fMasterVolume : 1.0f;
}

float Kelto_Sound_Mixer_System::GetChannelReverbWetDry(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    // No channel gives 0. A channel at 0.5 into an output at 0.5 gives 0.25, read from the current
    // settings without waiting for a Recompute.
    float fProduct = pxChannel ? 1.0f : 0.0f;
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        fProduct *= px->m_xSettings.m_fReverbWetDry;
    return fProduct;
}

float Kelto_Sound_Mixer_System::GetChannelMasterDSPWetDry(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    // Follows the same rule as the reverb product, so a 0 anywhere in the chain makes the result
    // 0.
    float fProduct = pxChannel ? 1.0f : 0.0f;
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        fProduct *= px->m_xSettings.m_fMasterDSPWetDry;
    return fProduct;
}

bool Kelto_Sound_Mixer_System::GetChannelIgnorePause(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    // One channel in the chain is enough, so setting this on an output covers everything that
    // sends into it. A null channel gives false.
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        if (px->GetIgnorePause())
            return true;
    return false;
}

bool Kelto_Sound_Mixer_System::GetChannelIgnoreTimeScale(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        if (px->m_xSettings.m_bIgnoreTimeScale)
            return true;
    return false;
}

bool Kelto_Sound_Mixer_System::GetChannelUseOcclusionFilter(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    // The opposite rule to the ignore flags: every channel in the chain must allow it, so one that
    // turns it off does so for all that send into it. A null channel gives true.
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        if (!px->m_xSettings.m_bUseOcclusionFilter)
            return false;
    return true;
}

bool Kelto_Sound_Mixer_System::GetChannelUseDoppler(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        if (!px->m_xSettings.m_bUseDoppler)
            return false;
    return true;
}

bool Kelto_Sound_Mixer_System::GetChannelUseOcclusion(const Kelto_Sound_Mixer_Channel* pxChannel)
{
    KELTO_ASSERT(s_pxInstance, "not initialised");
    for (const Kelto_Sound_Mixer_Channel* px = pxChannel; px; px = px->m_pxOutput)
        if (!px->m_xSettings.m_bUseOcclusion)
            return false;
    return true;
}

void Kelto_Sound_Mixer_System::SetDefaultChannelHashes(u32 uCutscene, u32 uMusic, u32 uBackgroundSound)
{
    MixerStatics& s = Statics();
    s.uCutsceneHash = uCutscene;
    s.uMusicHash = uMusic;
    s.uBackgroundHash = uBackgroundSound;
}

u32 Kelto_Sound_Mixer_System::GetCutsceneChannelHash()
{
    // Zero stands for unset, so passing 0 to SetDefaultChannelHashes brings the built-in hash
    // back.
    return Statics().uCutsceneHash ? Statics().uCutsceneHash : 0x25C2AF8Au;
}

u32 Kelto_Sound_Mixer_System::GetMusicChannelHash()
{
    return Statics().uMusicHash ? Statics().uMusicHash : 0x0636EE25u;
}

u32 Kelto_Sound_Mixer_System::GetBackgroundSoundChannelHash()
{
    return Statics().uBackgroundHash ? Statics().uBackgroundHash : KELTO_SOUND_MIXER_DEFAULT_BACKGROUND_KEY;
}

// ---------------------------------------------------------------------------------------------
// The debug page

namespace
{
// The top byte of these colours is left at zero for the alpha that RenderDebug adds.
const u32 uDEBUG_BRIGHT = 0xFFE8D1u;
const u32 uDEBUG_GREY = 0xADA9A1u;

float NoMeasure() { return 0.0f; }
float FullOpacity() { return 1.0f; }
void NoText(float, float, u32, const char*) {}
void NoLine(float, float, float, float, u32) {}
void NoBox(float, float, float, float, u32) {}
// Filled by position, and some neighbouring hooks share a type, so a swapped pair would still
// compile. The zero measures make RenderDebug return before it draws.
const Kelto_Sound_Mixer_DebugDraw s_xPlatformDebugDraw = {&NoMeasure, &NoMeasure, &FullOpacity, &NoText, &NoLine, &NoBox};

struct DebugPage
{
    const Kelto_Sound_Mixer_DebugDraw* pxDraw = &s_xPlatformDebugDraw;
    Kelto_Sound_Mixer_Channel** ppxChannels = nullptr;
    u32 uChannelListSize = 0;
};
DebugPage& Page()
{
    static DebugPage s_x;
    return s_x;
}

struct ListFill
{
    u32 uNext;
};
bool StoreChannel(u32, Kelto_Sound_Mixer_Channel** ppxChannel, void* pData)
{
    u32* puUserData = &static_cast<ListFill*>(pData)->uNext;
    DebugPage& p = Page();
    KELTO_ASSERT(*puUserData < p.uChannelListSize, "Too many channels in tree");
    // The array is sized from the node count taken just before the walk; this test keeps a
    // mismatch from writing past its end.
    if (*puUserData < p.uChannelListSize)
        p.ppxChannels[(*puUserData)++] = *ppxChannel;
    return true;
}

bool TopPresetHasEntry(u32 uChannelHash)
{
    const Kelto_Sound_Mixer_Preset* pxTop =
        Kelto_Sound_Mixer_System::FindPreset(Kelto_Sound_Mixer_System::GetTopPresetHash());
    if (!pxTop)
        return false;
    for (const Kelto_Sound_Mixer_PresetEntry& rxEntry : pxTop->m_axEntries)
        if (rxEntry.m_uChannelKey == uChannelHash)
            return true;
    return false;
}
} // namespace

void Kelto_Sound_Mixer_System::SetDebugDrawHooks(const Kelto_Sound_Mixer_DebugDraw* pxHooks)
{
    // The pointer is kept, not a copy, so the hooks must live until they are replaced. Null brings
    // the silent defaults back.
    Page().pxDraw = pxHooks ? pxHooks : &s_xPlatformDebugDraw;
}

const Kelto_Sound_Mixer_DebugDraw& Kelto_Sound_Mixer_System::GetDebugDrawHooks() { return *Page().pxDraw; }

void Kelto_Sound_Mixer_System::FreeDebugChannelList()
{
    DebugPage& p = Page();
    // Frees the array of pointers only; the channels belong to the mixer.
    delete[] p.ppxChannels;
    p.ppxChannels = nullptr;
    p.uChannelListSize = 0;
}

void Kelto_Sound_Mixer_System::RenderDebug(float fLeft, float fTop, float fRight, float fBottom)
{
    DebugPage& p = Page();
    const Kelto_Sound_Mixer_DebugDraw& d = *p.pxDraw;
    const float fLine = d.pfGetDebugTextLineHeight();
    const float fChar = d.pfGetDebugTextCharWidth();
    // Without a measure there are no rows to lay out.
    if (!s_pxInstance || !(fLine > 0.0f) || !(fChar > 0.0f))
        return;
    float fOpacity = d.pfGetOpacity();
    // Without the clamp an opacity above 1 could exceed 255 and lose its high bits in the shift.
    // An opacity of 0.5 gives 128, so an alpha byte of 0x80.
    fOpacity = fOpacity < 0.0f ? 0.0f : (fOpacity > 1.0f ? 1.0f : fOpacity);
    const u32 uAlpha = static_cast<u32>(fOpacity * 255.0f + 0.5f) << 24;
    const u32 uBright = uAlpha | uDEBUG_BRIGHT;
    const u32 uGrey = uAlpha | uDEBUG_GREY;
    char acLine[128];

    float fY = fTop;
    d.pfText(fLeft, fY, uGrey, "Preset Queue");
    d.pfLine(fLeft, fY + 1.2f * fLine, fRight - 2.0f * fChar, fY + 1.2f * fLine, uGrey);
    fY += 2.0f * fLine;
    const u32 uTop = GetTopSlotIndex();
    std::snprintf(acLine, sizeof(acLine), "%d of %d slots free", static_cast<int>(KELTO_SOUND_MIXER_LIST_SIZE - 1 - uTop),
                  static_cast<int>(KELTO_SOUND_MIXER_LIST_SIZE));
    d.pfText(fLeft, fY, uBright, acLine);
    fY += 2.0f * fLine;

    u32 uRun = 1;
    // Goes from the top of the stack down. Decrementing inside the test lets the unsigned index
    // handle slot 0 and then stop without wrapping.
    for (u32 u = KELTO_SOUND_MIXER_LIST_SIZE; u-- > 0;)
    {
        const Kelto_Sound_Mixer_StackSlot& rxSlot = GetStackSlot(u);
        if (rxSlot.m_uPresetHash == 0)
            continue;
        const Kelto_Sound_Mixer_Preset* pxPreset = FindPreset(rxSlot.m_uPresetHash);
        if (!pxPreset)
        {
            uRun = 1;
            fY += fLine;
            continue;
        }
        const bool bTimed = pxPreset->m_fDuration > 0.0f;
        // Equal untimed neighbours share one row, printed at the lowest slot of the run: the same
        // preset in slots 5, 4 and 3 raises the count to 3 and prints "x3" at slot 3. Timed
        // presets get a row each because their expiry times differ per slot.
        if (!bTimed && u >= 1 && GetStackSlot(u - 1).m_uPresetHash == rxSlot.m_uPresetHash)
        {
            ++uRun;
            continue;
        }
        char acName[32];
        const char* szName = pxPreset->m_xName.GetString() ? pxPreset->m_xName.GetString() : "";
        // A long name is cut to 23 characters plus two dots, which fits the buffer with its
        // terminator.
        if (std::strlen(szName) >= 24)
            std::snprintf(acName, sizeof(acName), "%.23s..", szName);
        else
            std::snprintf(acName, sizeof(acName), "%s", szName);
        char acRun[16] = "";
        if (uRun > 1)
            std::snprintf(acRun, sizeof(acRun), "x%d", static_cast<int>(uRun));
        char acPriority[24];
        std::snprintf(acPriority, sizeof(acPriority), "(Priority %d)", static_cast<int>(pxPreset->m_ucPriority));
        char acTime[24] = "";
        if (bTimed)
            std::snprintf(acTime, sizeof(acTime), "%.1fs", rxSlot.m_fExpiry - Kelto_Timers::GetGameTime());
        std::snprintf(acLine, sizeof(acLine), "%s %s %s %s", acName, acRun, acPriority, acTime);
        d.pfText(fLeft, fY, uBright, acLine);
        fY += fLine;
        uRun = 1;
    }

    // The heading has a fixed place, so the channel list does not move as the queue grows and
    // shrinks.
    fY = fTop + 11.0f * fLine;
    d.pfText(fLeft, fY, uGrey, "Mixer Channels");
    d.pfLine(fLeft, fY + 1.2f * fLine, fRight - 2.0f * fChar, fY + 1.2f * fLine, uGrey);
    fY += 2.0f * fLine;
    const float fFirstRow = fY;
    const float fRows = (fBottom - fFirstRow) / fLine;
    const u32 uRowsPerColumn = fRows > 0.0f ? static_cast<u32>(fRows) : 0u;
    // The row counter is compared after it is incremented, so it would never equal zero and the
    // first column would run on without end.
    if (uRowsPerColumn == 0)
        return;

    const u32 uInTree = static_cast<u32>(ChannelTree().GetNumberOfNodes());
    // The array is replaced only when the count changes, but it is refilled on every call, so a
    // channel swapped for another is still shown correctly.
    if (p.uChannelListSize != uInTree)
    {
        FreeDebugChannelList();
        p.ppxChannels = KELTO_NEW Kelto_Sound_Mixer_Channel*[uInTree ? uInTree : 1];
        p.uChannelListSize = uInTree;
    }
    ListFill xFill = {0};
    ChannelTree().Traverse(&StoreChannel, &xFill);

    float fColumn = fLeft;
    u32 uRow = 0;
    for (u32 u = 0; u < xFill.uNext; ++u)
    {
        const Kelto_Sound_Mixer_Channel* pxChannel = p.ppxChannels[u];
        // Eleven characters at most, which leaves a gap before the meter at character 13.
        std::snprintf(acLine, sizeof(acLine), "%.11s", pxChannel->GetName().GetString() ? pxChannel->GetName().GetString() : "");
        d.pfText(fColumn, fY, TopPresetHasEntry(pxChannel->GetHashID()) ? uBright : uGrey, acLine);
        const float fBoxTop = fY + 1.0f;
        const float fBoxBottom = fY + fLine - 2.0f;
        d.pfBox(fColumn + 13.0f * fChar, fBoxTop, fColumn + 19.0f * fChar, fBoxBottom, uGrey);
        d.pfBox(fColumn + 19.0f * fChar + 1.0f, fBoxTop, fColumn + 21.0f * fChar, fBoxBottom, uGrey);
        // Volume 1 spans six characters, up to the edge between the two boxes: 0.5 ends at
        // character 16 and 1.0 at 19. A louder channel runs on into the second box.
        d.pfBox(fColumn + 13.0f * fChar, fBoxTop, fColumn + (13.0f + pxChannel->m_fFinalVolume * 6.0f) * fChar, fBoxBottom,
                uBright);
        fY += fLine;
        if (++uRow == uRowsPerColumn)
        {
            // Each column takes 23 character widths, the next one to the right of the last.
            fColumn += 23.0f * fChar;
            // Once a column would start beyond the right edge, the remaining channels are not
            // drawn.
            if (fColumn > fRight + 1.0f)
                return;
            fY = fFirstRow;
            uRow = 0;
        }
    }
}
