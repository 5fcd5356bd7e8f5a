#ifndef KELTO_SOUND_MIXER_PRESET_H
#define KELTO_SOUND_MIXER_PRESET_H

// Mixer presets: named sets of channel settings with a priority, fade times and an optional
// duration, kept in one tree by name hash. The preset stack that orders them is the mixer
// system's (kelto_sound_mixer.h).

#include <vector>

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"

class Kelto_Sound_Mixer_PresetEntry
{
public:
    Kelto_Sound_Mixer_PresetEntry() = default;
    Kelto_Sound_Mixer_PresetEntry(const Kelto_Sound_Mixer_ChannelSettings& xSettings, const char* szChannelName);

    Kelto_Sound_Mixer_ChannelSettings m_xSettings;
    u32 m_uChannelKey = 0;
    Kelto_String m_xChannelName;
};

class Kelto_Sound_Mixer_Preset
{
public:
    // A record that belongs to no tree (a reader's scratch copy).
    Kelto_Sound_Mixer_Preset() = default;
    // Registers itself in g_xMixerPresetTree.
    explicit Kelto_Sound_Mixer_Preset(const char* szName);
    ~Kelto_Sound_Mixer_Preset();
    Kelto_Sound_Mixer_Preset(const Kelto_Sound_Mixer_Preset&) = delete;
    Kelto_Sound_Mixer_Preset& operator=(const Kelto_Sound_Mixer_Preset&) = delete;

    std::vector<Kelto_Sound_Mixer_PresetEntry> m_axEntries;
    u32 m_uHashID = 0;
    Kelto_String m_xName;
    // A float the data stores ahead of the entries; nothing reads it.
    float m_fValue = 0.0f;
    u8 m_ucPriority = 1;
    float m_fFadeInTime = 1.0f;
    float m_fFadeOutTime = 1.0f;
    float m_fDuration = 0.0f;
    u32 m_uMasterDSPPreset = 0;
    bool m_bMasterDSP = true;

private:
    bool m_bInTree = false;
};

extern Kelto_TemplateTree<u32, Kelto_Sound_Mixer_Preset*> g_xMixerPresetTree;

#endif
