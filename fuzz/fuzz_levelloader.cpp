// Loads arbitrary bytes the two ways a level's chunks reach the server: as a data file
// through the chunk loader (every chunk reader and entity class the server registers, the
// entities made on both sides as on a dedicated server), and as a save block through the
// save loader ("ENTI", "SMGM" and the other in-game state chunks). The first byte chooses
// the way; the rest follows the data file's magic or the save block's. The level is reset
// after every input, so nothing one input built is met by the next. A first byte of 2 or 3 modulo 4
// also installs a fresh audio system double, so the sound chunks' readers hand on and look up
// as they will with the audio systems; otherwise the audio core itself takes the DSP chains,
// reverb presets and streamed sounds, in a resource bank of the input's own that is released
// with the level (its presets and sounds must go with it), and the sound mixer, initialised for
// the input, takes the mixer data ("SDMX") and the saved preset stack ("SMXG"), and the dynamic
// music system the music chunks ("DYMU", "DYMC" with its automation presets read whole, and the
// saved "DYMG", run for two frames). The AI navigation system is installed: on every graph
// a load leaves, nearest-waypoint, update, clamp, containment, box, ray and coverage queries run
// at points taken from the input's last bytes. Seeds: the generated levels, the levels of the
// older navigation versions and one chunk of each reader per version, written by the
// level-data writer. Beside the input lies its localised
// companion, which names the input back (a cycle the loader refuses). The animation system
// keeps the skins and animations a load accepts: every skin is posed from its rest pose (bone
// and marker transforms), and every animation is played by an animation controller on a
// skin of its bone count, sampled at 0, 0.5 and 1 on every track (the bones through
// ApplyBones, the root track through the root-motion queries); both sets are emptied with
// the level. The material table and the material responses are installed: every material
// hash on the level's surfaces is looked up after the load (Update first, then each response
// with and without an override map and its polygon flags), and the level's materials,
// responses, override maps and modules go with the level. The game-scene animation template
// system keeps the templates a load's "VKAT" chunks register (seeds: every chunk version, with
// plain and fidget templates and damaged blocks), emptied with the level too. The skybox is
// installed: its "SKYB" and "SKYS" chunks (seeds: every version of each) fill the sky's statics,
// the sky is rendered after each load and reset with the level. The font system is installed:
// "FONT" and "FNTK" chunks (seeds: the default font file, with kerning) fill its six slots, and
// after each load every font measures, breaks and draws the input's own bytes as UTF-16 text at
// widths, scales and flags from the input; the fonts go with the level. "FOG " chunks set the
// level and current fog, whose density is measured after each load; the fog goes with the level.
// "WTHR" chunks fill the weather system's presets (seeds: every version), emptied with the level.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/cutscene/kelto_fmvsubtitles.h"
#include "kelto/independent/network/kelto_client.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/light/kelto_gi_solution.h"
#include "kelto/independent/rendering/kelto_fog.h"
#include "kelto/independent/specialfx/kelto_weather_system.h"
#include "kelto/independent/light/kelto_objectlighting.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_cutscene.h"
#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"
#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"
#include "kelto/independent/chunksystem/kelto_chunk_hierarchy.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/core/metaelements/kelto_metatag.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/specialfx/kelto_corona_system.h"
#include "kelto/independent/specialfx/kelto_skybox.h"
#include "kelto/independent/specialfx/kelto_staticcorona_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/core/kelto_material_system.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_texture_streaming.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/rendering/kelto_modulelist.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/sound/kelto_audio_chunkadapter.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "tests/kelto/independent/chunksystem/audio_system_double.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/fsfx/kelto_fsfx_registry.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "tools/leveldata/talmor_leveldata_levels.h"
#include "tools/leveldata/talmor_leveldata_dialoguechunks.h"
#include "tools/leveldata/talmor_leveldata_musicchunks.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"

namespace
{

char s_acPath[64];
// Beside the input: the localised companion that an information chunk in the input asks for
// ("<input>.en"), which names the input back and holds an entity.
char s_acCompanionPath[64];
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;

void IgnoreMessage(Kelto_Message*) {}

std::vector<u8> File(void (*pfnWrite)(Kelto_Chunk_Stream&, u32), u32 uVersion)
{
    Kelto_Chunk_Memory_Stream xFile(256, true);
    xFile << (u8)0;
    pfnWrite(xFile, uVersion);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

void WriteSeeds()
{
    for (const Talmor_LevelData_Level& rxLevel : Talmor_LevelData_DefaultLevels())
    {
        std::vector<u8> auc = {0};
        const std::vector<u8> aucLevel = Talmor_LevelData_BuildLevelFile(rxLevel);
        auc.insert(auc.end(), aucLevel.begin() + 8, aucLevel.end());
        kelto_fuzz::WriteSeed(("level_" + rxLevel.sMission).c_str(), auc);
    }
    {
        std::vector<u8> auc = {0};
        const std::vector<u8> aucFonts = Talmor_LevelData_BuildDefaultFontFile();
        auc.insert(auc.end(), aucFonts.begin() + 8, aucFonts.end());
        kelto_fuzz::WriteSeed("fonts_default", auc);
    }
    for (const auto& rxLevelFile : Talmor_LevelData_BuildNavigationLevelFiles())
    {
        std::vector<u8> auc = {0};
        auc.insert(auc.end(), rxLevelFile.second.begin() + 8, rxLevelFile.second.end());
        const std::string sName = rxLevelFile.first.substr(rxLevelFile.first.rfind('/') + 1);
        kelto_fuzz::WriteSeed(("level_" + sName.substr(0, sName.size() - 3)).c_str(), auc);
    }
    struct Versions
    {
        const char* szName;
        void (*pfnWrite)(Kelto_Chunk_Stream&, u32);
        std::vector<u32> auVersions;
    };
    const Versions axChunks[] = {
        {"emod", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteEnvironmentChunk(s, "Quarry", v); }, {5, 6, 7, 8}},
        {"phen", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WritePhysicsEnvironmentChunk(s, v); }, {7, 8, 9}},
        {"stps",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteEnvironmentChunk(s, "Quarry");
             Talmor_LevelData_WriteStartPositionChunk(s, 2, Kelto_Vector_3(1, 0, 0), v);
             Talmor_LevelData_WriteStartPositionChunk(s, 0, Kelto_Vector_3(2, 0, 0), v);
         },
         {1, 2, 3}},
        {"smsg",
         [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteStaticMessagesChunk(s, Talmor_LevelData_Level{}, v); },
         {8, 9, 10, 11, 12}},
        {"hskn", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSkinChunk(s, "Soldier", v); },
         {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"hcan", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteCompressedAnimChunk(s, "Walk", v); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"animation", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteAnimationChunks(s); }, {0}},
        {"vkat", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteAnimTemplates(s); }, {0}},
        {"enti",
         [](Kelto_Chunk_Stream& s, u32) {
             Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVController>(s, 2001);
             Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(s, 10000005);
         },
         {0}},
        {"nav1", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteNavigationChunk(s, Talmor_LevelData_DefaultNavigation(v)); },
         {16, 17, 18, 19, 20, 21, 22}},
        {"wpsg", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteWaypointingSettingsChunk(s, v, 12.5f); }, {0, 1, 2, 3, 4}},
        {"cona", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteContainerChunk(s, v, 1, {1, 2, 3, 4}); },
         {0x00020000u, 0x00020001u}},
        // Every container part kind at every record version, collections with event lists and machines.
        {"cona_parts", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteContainers(s); }, {0}},
        // A collection and container entities of it at the record versions exporters wrote.
        {"cona_entities", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteContainerEntities(s); }, {0}},
        {"mtrl",
         [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteMaterialChunk(s, v, Talmor_LevelData_DefaultMaterials()); },
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"mare",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteMaterialResponseChunk(s, v, Talmor_LevelData_DefaultMaterialResponses());
         },
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
        {"amro", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'M', 'R', 'O'), v, 1); },
         {0, 1, 2}},
        {"skyb", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSkyBoxChunk(s, v, false); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"skys", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSkyBoxChunk(s, v, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        // Fog on with its curve: colour, start, end, maximum density, blend factor, curve point.
        {"fog",
         [](Kelto_Chunk_Stream& s, u32 v) {
             s.BeginChunk(KELTO_CHUNK_ID('F', 'O', 'G', ' '), v, 0x3u);
             s << 0.5f << 0.6f << 0.7f << 1.0f << 10.0f << 110.0f << 0.8f << 0.6f << 0.3f << 0.4f;
             s.EndChunk();
         },
         {1, 2}},
    };
    for (const Versions& x : axChunks)
        for (u32 uVersion : x.auVersions)
            kelto_fuzz::WriteSeed((std::string(x.szName) + "_v" + std::to_string(uVersion)).c_str(), File(x.pfnWrite, uVersion));

    // Attractors of every version; files that load others: the input's companion (which names the
    // input back), resource files of every type and a menu chunk of each kind.
    for (u32 uVersion : {2u, 3u, 4u, 5u, 6u, 7u})
        kelto_fuzz::WriteSeed(("atrt_v" + std::to_string(uVersion)).c_str(), File(&Talmor_LevelData_WriteAttractorChunk, uVersion));
    kelto_fuzz::WriteSeed("nested", File([](Kelto_Chunk_Stream& s, u32) {
        s.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), 1, 1);
        s << 0u << 0u;
        s.EndChunk();
        Talmor_LevelData_WriteAttractorChunk(s, 6);
        for (u32 uType = 0; uType < 8; ++uType)
        {
            s.BeginChunk(KELTO_CHUNK_ID('R', 'S', 'C', 'F'), 0, uType == 6 ? 1 : 0);
            s << uType << 0u << 8u;
            s.WriteChunkString("textures\\rock.tga", 17);
            s << 0u << 0u;
            s.EndChunk();
        }
        s.BeginChunk(KELTO_CHUNK_ID('R', 'S', 'F', 'L'), 0, 0);
        s << 0u << 0u;
        s.EndChunk();
        for (const char* szCode : {"UIMP", "UIAU", "UIAN", "UITP"})
        {
            s.BeginChunk(KELTO_CHUNK_ID(szCode[0], szCode[1], szCode[2], szCode[3]), 0, 0);
            s << 1u << 1u;
            s.WriteChunkString("Menus", 5);
            s << 7u;
            s.EndChunk();
        }
    }, 0));
    {
        Kelto_Chunk_Memory_Stream xSave(128, true);
        xSave << (u8)1;
        xSave.BeginChunk(KELTO_CHUNK_ID('A', 'T', 'I', 'G'), 0, 0);
        xSave << (s32)0 << (s32)0;
        xSave.EndChunk();
        xSave.BeginChunk(KELTO_CHUNK_ID('A', 'T', 'I', 'G'), 0, 0);
        xSave << (s32)2 << 0u << 1u << (s32)1 << 0u;
        xSave.EndChunk();
        xSave << 0u;
        kelto_fuzz::WriteSeed("atig", Talmor_LevelData_Bytes(xSave));
    }

    // Whole cutscenes (actors of every kind with tracks, attachments and events of every kind)
    // in every version each of their readers loads; the subtitle table; and a cutscene whose
    // actors follow a nested load (the localised companion) that comes between them and it.
    for (u32 uVersion = 0; uVersion <= KELTO_CHUNK_ACTOR_VERSION + 1; ++uVersion)
        kelto_fuzz::WriteSeed(("cutscene_v" + std::to_string(uVersion)).c_str(), File([](Kelto_Chunk_Stream& s, u32 v) {
            Talmor_LevelData_WriteWholeCutscene(s, "Cutscene_" + std::to_string(v), std::min(v, 25u), v, std::min(v, 5u),
                                                std::min(v, 17u), 5 + v % 4);
        }, uVersion));
    // The game's stop-replacing event, its own version word accepted and refused (the seed's
    // word is its event chunk version times 4 plus the kind version plus 1), behind a
    // cutscene of the version that stores the game's word.
    for (s32 iKindVersion : {0, 1, -1})
        for (u32 uEventVersion : {4u, 8u, 16u})
            kelto_fuzz::WriteSeed(("stopreplacing_" + std::to_string(iKindVersion + 1) + "_v" +
                                   std::to_string(uEventVersion)).c_str(),
                                  File([](Kelto_Chunk_Stream& s, u32 v) {
                                      Talmor_LevelData_Cutscene c;
                                      c.sName = "StopReplacing";
                                      c.uVersion = 22;
                                      c.iActors = 1;
                                      c.iEvents = 2;
                                      Talmor_LevelData_WriteCutsceneChunk(s, c);
                                      Talmor_LevelData_CutsceneActor a;
                                      a.iTracks = 1;
                                      Talmor_LevelData_WriteCutsceneActorChunk(s, a);
                                      Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
                                      for (s32 i = 0; i < 2; ++i)
                                      {
                                          Talmor_LevelData_CutsceneEvent e;
                                          e.uType = 1000;
                                          e.uVersion = v / 4;
                                          e.iKindVersion = i == 0 ? (s32)(v % 4) - 1 : 0;
                                          Talmor_LevelData_WriteCutsceneEventChunk(s, e);
                                      }
                                  }, uEventVersion * 4 + (u32)(iKindVersion + 1)));
    for (u32 uVersion : {0u, 1u, 2u})
        kelto_fuzz::WriteSeed(("subt_v" + std::to_string(uVersion)).c_str(), File([](Kelto_Chunk_Stream& s, u32 v) {
            Talmor_LevelData_WriteSubtitlesChunk(s, v, {{1, 2, 1}, {1, 1, 0}, {2, 3, 2}});
        }, uVersion));
    kelto_fuzz::WriteSeed("cutscene_nested", File([](Kelto_Chunk_Stream& s, u32) {
        Talmor_LevelData_Cutscene c;
        c.sName = "Nested";
        c.iActors = 2;
        c.iEvents = 2;
        Talmor_LevelData_WriteCutsceneChunk(s, c);
        s.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), 1, 1);
        s << 0u << 0u;
        s.EndChunk();
        Talmor_LevelData_CutsceneActor a;
        a.iType = 2;
        a.iTracks = 1;
        a.iAttachments = 1;
        Talmor_LevelData_WriteCutsceneActorChunk(s, a);
        Talmor_LevelData_WriteCutsceneTrackChunk(s, Talmor_LevelData_CutsceneTrack());
        Talmor_LevelData_WriteCutsceneAttachmentChunk(s, Talmor_LevelData_CutsceneAttachment());
        Talmor_LevelData_CutsceneEvent e;
        e.uType = 5;
        e.iLoopTarget = 7;
        Talmor_LevelData_WriteCutsceneEventChunk(s, e);
        Talmor_LevelData_WriteDamagedCutsceneChunks(s);
    }, 0));

    // The sound chunks, each version without and with the audio system double (first byte 2).
    const Versions axSoundChunks[] = {
        {"adsp", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteDSPChunk(s, v, {{"All", Talmor_LevelData_AllEffects()}}); },
         {0, 1, 2}},
        {"rvbp", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteReverbPresetsChunk(s, v, {"Hall", "Hall"}); }, {0, 1}},
        {"rvbv", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteReverbVolumesChunk(s, v % 2, (s32)(v / 2), 4); },
         {0, 1, 2}},
        {"sdmx",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteMixerChunk(s, v, {{"Music", "Master"}, {"code_Voice", "Music"}, {"Lost", "Nowhere"}},
                                              {{"Default", {"Music"}}, {"Loud", {"Music", "code_Voice"}}});
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {"sdsm", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSampleChunk(s, v, "Sample"); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"sdev",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteSampleChunk(s, 6, "Sample");
             Talmor_LevelData_Event e;
             e.axPlayables = {{Kelto_GetHashID("Sample"), 0}, {0x1234u, 1}};
             e.uFlags = v >= 20 ? 0x80u : 0x100u;
             e.iPlaybackType = (s32)(v % 6);
             e.uPresetKey = v % 2;
             Talmor_LevelData_WriteEventChunk(s, v, e);
             Talmor_LevelData_WriteMappingChunk(s, 0, 0xA11A5u, Kelto_GetHashID("event"));
             Talmor_LevelData_WriteGlobalSettingsChunk(s, 0, 8);
         },
         {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
        {"sdph",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_Phonon p;
             p.uFlags = 0x1u | 0x4u | 0x10u;
             Talmor_LevelData_Phonon q = p;
             Talmor_LevelData_WritePhononChunk(s, v, v % 2, {p, q});
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"sound", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteSoundChunks(s); Talmor_LevelData_WriteDamagedSoundChunks(s); }, {0}},
        {"dymu", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteDynamicMusicChunk(s, false, v); }, {0, 1, 2}},
        {"dymc", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteDynamicMusicChunk(s, true, v); }, {0, 1, 2}},
        {"dlln", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteDialogueLine(s, v, "Line"); }, {0, 1, 2, 3, 4, 5}},
        {"dlev",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteDialogueLine(s, 4, "Line");
             Talmor_LevelData_WriteDialogueEvent(s, v, "Event", Kelto_GetHashID("Line"));
         },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"dlet", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteDialogueEventTemplate(s, v, "Template"); }, {0, 1, 2}},
        {"dllt", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteDialogueLineTemplate(s, v, "Template"); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"sbsn", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteBackgroundSoundChunk(s, v); },
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        // The sounds' offsets are file positions: these are written behind the data file's
        // magic, where the input's first chunk lies.
        {"asts",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Kelto_Chunk_Memory_Stream xFile(256, true);
             Talmor_LevelData_WriteMagic(xFile);
             Talmor_LevelData_WriteStreamedSoundsChunk(xFile, v);
             s.Write(xFile.GetPosition() - KELTO_FILE_MAGIC_SIZE, xFile.GetBuffer() + KELTO_FILE_MAGIC_SIZE);
         },
         {0, 1, 2}},
        {"dialoguestreaming",
         [](Kelto_Chunk_Stream& s, u32) {
             Kelto_Chunk_Memory_Stream xFile(4096, true);
             Talmor_LevelData_WriteMagic(xFile);
             Talmor_LevelData_WriteDialogueChunks(xFile);
             Talmor_LevelData_WriteStreamingSoundChunks(xFile);
             Talmor_LevelData_WriteDamagedDialogueAndStreamingChunks(xFile);
             s.Write(xFile.GetPosition() - KELTO_FILE_MAGIC_SIZE, xFile.GetBuffer() + KELTO_FILE_MAGIC_SIZE);
         },
         {0}},
    };
    for (const Versions& x : axSoundChunks)
        for (u32 uVersion : x.auVersions)
        {
            std::vector<u8> auc = File(x.pfnWrite, uVersion);
            kelto_fuzz::WriteSeed((std::string(x.szName) + "_v" + std::to_string(uVersion)).c_str(), auc);
            auc[0] = 2;
            kelto_fuzz::WriteSeed((std::string(x.szName) + "_audio_v" + std::to_string(uVersion)).c_str(), auc);
        }
    // A mixer in-game chunk with "Default", an empty entry and two presets, restored with the double.
    {
        Kelto_Chunk_Memory_Stream xSave(128, true);
        xSave << (u8)3;
        xSave.BeginChunk(KELTO_CHUNK_ID('S', 'M', 'X', 'G'), 0, 0);
        xSave << (u32)Kelto_GetHashID("Default") << 0u << 0x1111u << (u32)Kelto_GetHashID("Loud");
        for (u32 u = 4; u < KELTO_SOUND_MIXER_LIST_SIZE; ++u)
            xSave << 0u;
        xSave.EndChunk();
        xSave << 0u;
        kelto_fuzz::WriteSeed("smxg", Talmor_LevelData_Bytes(xSave));
        // The same stack restored by the mixer itself (which then holds no presets).
        std::vector<u8> auc = Talmor_LevelData_Bytes(xSave);
        auc[0] = 1;
        kelto_fuzz::WriteSeed("smxg_mixer", auc);
    }

    // Dynamic music in-game chunks of the state version written and of a newer one.
    for (u8 ucState : {(u8)4, (u8)5})
    {
        Kelto_Chunk_Memory_Stream xSave(64, true);
        xSave << (u8)1;
        xSave.BeginChunk(KELTO_CHUNK_ID('D', 'Y', 'M', 'G'), 0, 0);
        xSave << ucState << false << false << false << 0u << 0u << 0u;
        xSave.EndChunk();
        xSave << 0u;
        kelto_fuzz::WriteSeed(("dymg_v" + std::to_string(ucState)).c_str(), Talmor_LevelData_Bytes(xSave));
    }

    // In-game dialogue chunks: two saved lines and an event with its line and character map, and
    // one whose line record is of a version no reader knows; background sound flags of no zones
    // and of three.
    for (u32 uLineRecordVersion : {0u, 1u})
    {
        Kelto_Chunk_Memory_Stream xSave(256, true);
        xSave << (u8)1;
        xSave.BeginChunk(KELTO_CHUNK_ID('D', 'L', 'I', 'G'), 2, 0);
        xSave << (s32)2;
        for (u32 uKey : {0xA1u, 0xA2u})
        {
            Kelto_Dialogue_ActiveLine xLine;
            xLine.m_uLineKey = uKey;
            xLine.m_bSaved = true;
            Kelto_Chunk_Memory_Stream xRecord(64, true);
            xLine.WriteToChunkStream(xRecord);
            std::memcpy(xRecord.GetBuffer(), &uLineRecordVersion, 4);
            xSave.Write(xRecord.GetPosition(), xRecord.GetBuffer());
        }
        xSave << (s32)1;
        Kelto_Dialogue_ActiveEvent xEvent;
        xEvent.m_uEventKey = 0xE1u;
        xEvent.m_bActive = true;
        xEvent.m_pxLine.reset(new Kelto_Dialogue_ActiveLine);
        xEvent.m_pxCharacterMap.reset(new std::vector<std::pair<u32, u32>>{{7u, 1001u}});
        xEvent.WriteToChunkStream(xSave);
        xSave.EndChunk();
        xSave << 0u;
        kelto_fuzz::WriteSeed(("dlig_record_v" + std::to_string(uLineRecordVersion)).c_str(), Talmor_LevelData_Bytes(xSave));
    }
    for (s32 iZones : {0, 3})
    {
        Kelto_Chunk_Memory_Stream xSave(64, true);
        xSave << (u8)1;
        xSave.BeginChunk(KELTO_CHUNK_ID('S', 'B', 'I', 'G'), 0, 0);
        xSave << iZones;
        for (s32 i = 0; i < iZones; ++i)
            xSave << 1u;
        xSave.EndChunk();
        xSave << 0u;
        kelto_fuzz::WriteSeed(("sbig_" + std::to_string(iZones)).c_str(), Talmor_LevelData_Bytes(xSave));
    }

    // The render and font chunks in every version their readers load, the damaged ones, and
    // the codes no other seed carries.
    const Versions axRenderChunks[] = {
        {"wthr", &Talmor_LevelData_WriteWeatherChunk, {9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {"crna", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteCoronaChunk(s, v); }, {0, 1, 2, 3, 4}},
        {"dcal", &Talmor_LevelData_WriteDecalsChunk, {0, 1, 2, 3, 4, 5}},
        {"text",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteTextureNamesChunk(s, v);
             Talmor_LevelData_WriteTextureFlagsChunk(s, v % 2);
         },
         {0, 1, 2, 3}},
        // Resource-file texture data: a named texture's data, the same again (skipped, it is
        // loaded) and a name too short to name one.
        {"rscf_texture",
         [](Kelto_Chunk_Stream& s, u32) {
             Talmor_LevelData_WriteTextureNamesChunk(s, 3);
             for (const char* szName : {"textures\\rock.tga", "textures\\rock.tga", "short"})
             {
                 s.BeginChunk(KELTO_CHUNK_ID('R', 'S', 'C', 'F'), 0, 0);
                 s << 2u << 0x40u << 12u;
                 s.WriteChunkString(szName, (u32)std::strlen(szName));
                 for (u8 u = 0; u < 12; ++u)
                     s << u;
                 s.EndChunk();
             }
         },
         {0}},
        {"txst", &Talmor_LevelData_WriteTextureStreamingChunk, {0, 1}},
        {"txan", &Talmor_LevelData_WriteTextureAnimationChunk, {0, 1, 2, 3}},
        {"ttxt", &Talmor_LevelData_WriteTiledTextureChunk, {0, 1, 2, 3}},
        {"vtex", &Talmor_LevelData_WriteVolumeTextureChunk, {0, 1}},
        {"ocmh", &Talmor_LevelData_WriteOcclusionMeshChunk, {0, 1}},
        {"skyb", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSkyBoxChunk(s, v, false); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"skys", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteSkyBoxChunk(s, v, true); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"fog_rend",
         [](Kelto_Chunk_Stream& s, u32) {
             Talmor_LevelData_WriteFogChunk(s);
             Talmor_LevelData_WriteRenderSettingsChunk(s);
         },
         {0}},
        {"gisn", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteGISolutionChunk(s, v); }, {0, 1, 2, 3}},
        {"font",
         [](Kelto_Chunk_Stream& s, u32 v) {
             Talmor_LevelData_WriteFontChunk(s, v, "Debug.fnt");
             Talmor_LevelData_WriteFontKerningChunk(s);
         },
         {3, 4}},
        {"render_damaged", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteDamagedRenderChunks(s); }, {0}},
        {"table",
         [](Kelto_Chunk_Stream& s, u32) {
             Talmor_LevelData_WriteTableChunks(s);
             Talmor_LevelData_WriteObsoleteTableChunks(s);
         },
         {0}},
    };
    for (const Versions& x : axRenderChunks)
        for (u32 uVersion : x.auVersions)
            kelto_fuzz::WriteSeed((std::string(x.szName) + "_v" + std::to_string(uVersion)).c_str(), File(x.pfnWrite, uVersion));

    // The effect chunks: every template chunk version in each stored curve form, every version
    // of the full-screen-effect and override chunks, and the damaged ones.
    const Versions axEffectChunks[] = {
        {"pfx_curveform",
         [](Kelto_Chunk_Stream& s, u32 uForm) {
             for (u32 v : {18u, 19u})
                 Talmor_LevelData_WriteParticleTemplateChunk(s, v, TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH + v,
                                                             v == 18 ? 0x1u : 0x4u, 0.25f, uForm);
             Talmor_LevelData_WriteSourceTemplateChunk(s, 8, TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH, uForm);
             Talmor_LevelData_WriteTrailTemplateChunk(s, 8, TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH, uForm);
             for (u32 v : {19u, 20u})
                 Talmor_LevelData_WriteEffectTemplateChunk(s, v, TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH + v, uForm);
         },
         {0, 1, 2, 3, 4}},
        {"fsx2", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteFSFXChunk(s, v, TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH, "Haze"); },
         {1, 2, 3, 4}},
        {"afso", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'F', 'S', 'O'), v, 1); },
         {0}},
        {"apfo",
         [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'P', 'F', 'O'), v, v >= 2 ? 3 : 2); },
         {0, 1, 2}},
        {"amro", [](Kelto_Chunk_Stream& s, u32 v) { Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'M', 'R', 'O'), v, 1); },
         {0, 1}},
        {"effect", [](Kelto_Chunk_Stream& s, u32) { Talmor_LevelData_WriteEffectChunks(s); Talmor_LevelData_WriteDamagedEffectChunks(s); },
         {0}},
    };
    for (const Versions& x : axEffectChunks)
        for (u32 uVersion : x.auVersions)
            kelto_fuzz::WriteSeed((std::string(x.szName) + "_v" + std::to_string(uVersion)).c_str(), File(x.pfnWrite, uVersion));
    // A full-screen-effect template per component type, with a block of each version 0 to 4
    // (the accepted read, the refused skipped by their sizes), and an override map onto it.
    for (u32 uType : {0u, 1u, 2u, 4u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u})
        kelto_fuzz::WriteSeed(("fsfx_type" + std::to_string(uType)).c_str(), File([](Kelto_Chunk_Stream& s, u32 uType) {
            s.BeginChunk(KELTO_CHUNK_ID('F', 'S', 'X', '2'), 4, 0);
            s << TALMOR_LEVELDATA_FSFX_TEMPLATE_HASH + uType;
            Talmor_LevelData_WriteEffectString(s, "Typed");
            s << (s32)(uType % 3) << (uType % 2 == 0) << 0.0f << 0.0f << 1.0f << 1.0f;
            s << (s32)5;
            for (s32 iVersion = 0; iVersion <= 4; ++iVersion)
            {
                s << (s32)uType << iVersion << (s32)48 << 127u;
                for (u32 u = 0; u < 12; ++u)
                    s << 0.25f;
            }
            s.WriteAlignmentPadding();
            s.EndChunk();
            Talmor_LevelData_WriteOverrideChunk(s, KELTO_CHUNK_ID('A', 'F', 'S', 'O'), 0, 1);
        }, uType));

    // A save block of the generated level's entities with a delayed message on its way.
    Kelto_SaveBlock xBlock;
    Talmor_LevelData_Level xLevel = Talmor_LevelData_DefaultLevels()[0];
    const std::vector<u8> aucLevel = Talmor_LevelData_BuildLevelFile(xLevel);
    if (FILE* pxFile = std::fopen(s_acPath, "wb"))
    {
        std::fwrite(aucLevel.data(), 1, aucLevel.size(), pxFile);
        std::fclose(pxFile);
        Kelto_Chunk_LoadFile(s_acPath);
    }
    Kelto_StaticMessage xMessage;
    xMessage.m_usID = KELTO_MSG_LOCK;
    xMessage.m_uTargetGuid = TALMOR_LEVELDATA_CONTROLLER_GUID;
    xMessage.m_fDelay = 2.0f;
    xMessage.m_fProbability = 1.0f;
    Kelto_StaticMessage_System::GetCurrentHandler().AddDelayedMessage(xMessage, TALMOR_LEVELDATA_SPEAKER_GUID, 0, 0.0f);
    if (Kelto_LoadAndSave::Save(&xBlock))
    {
        std::vector<u8> auc = {1};
        auc.insert(auc.end(), xBlock.GetBuffer() + KELTO_SAVEBLOCK_MAGIC_SIZE, xBlock.GetBuffer() + xBlock.GetBytesWritten());
        kelto_fuzz::WriteSeed("saveblock", auc);
    }
}

// Counts what a walk delivers and traps on an item beyond the graph.
struct FuzzNavItems
{
    u32 uCount = 0;
    void VisitNode(u32 uItem)
    {
        if (uItem >= Kelto_AI_Navigation_System::GetNumberOfWaypoints())
            __builtin_trap();
        ++uCount;
    }
};

// The waypoint queries at points read from the input's tail (three floats each), on the graph
// the input left.
void QueryNavigation(const uint8_t* pucData, size_t uSize)
{
    const u16 usWaypoints = Kelto_AI_Navigation_System::GetNumberOfWaypoints();
    if (usWaypoints == 0)
        return;
    Kelto_Vector_3 axPoints[2] = {Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 1.0f)};
    for (int i = 0; i < 2; ++i)
        if (uSize >= (size_t)(12 * (i + 1)))
            std::memcpy(&axPoints[i], pucData + uSize - 12 * (i + 1), 12);
    Kelto_Navigation::TestParams xParams;
    xParams.m_bRejectFullyBlocked = (pucData[0] & 0x10) != 0;
    xParams.m_bCheckDirection = (pucData[0] & 0x20) != 0;
    xParams.m_bAllowExhaustiveSearch = (pucData[0] & 0x40) == 0;
    for (const Kelto_Vector_3& xPoint : axPoints)
    {
        const u16 usNearest = Kelto_AI_Navigation_System::GetNearestWaypointID(xPoint, xParams);
        if (usNearest != KELTO_INVALID_WAYPOINT_ID && usNearest >= usWaypoints)
            __builtin_trap();
        u16 usKept = (u16)(pucData[uSize / 2] % (usWaypoints + 1));
        Kelto_AI_Navigation_System::UpdateNearestWaypointID(xPoint, usKept, xParams);
        if (usKept != KELTO_INVALID_WAYPOINT_ID && usKept >= usWaypoints)
            __builtin_trap();
        Kelto_Vector_3 xClamped = xPoint;
        Kelto_AI_Navigation_System::ClampToNearestWaypoint(xClamped, xParams);
        Kelto_AI_Navigation_System::IsPositionInAnyWaypoint(xPoint, xParams);
        Kelto_AI_Navigation_System::IsPositionInWaypoint(xPoint, usNearest);
        Kelto_Bounding_Box xBox(xPoint);
        xBox.Grow(8.0f);
        FuzzNavItems xBoxItems;
        Kelto_AI_Navigation_System::QueryBox(xBox, xBoxItems);
    }
    Kelto_Vector_3 xDirection = axPoints[1] - axPoints[0];
    const f32 fLength = xDirection.Normalise();
    FuzzNavItems xRayItems;
    Kelto_AI_Navigation_System::QueryRay(axPoints[0], xDirection, fLength, xRayItems);
    Kelto_AI_Navigation_System::IsStraightLineCovered(axPoints[0], axPoints[1], xParams);
}

// Hands what the readers accept on to the animation system's sets and notes their names, so
// that the input's skins and animations can be played once it is loaded.
class FuzzAnimationReceiver : public Kelto_Chunk_Hierarchy_Receiver
{
public:
    Kelto_Chunk_Hierarchy_Receiver* m_pxSystem = nullptr;
    std::vector<u32> m_auSkins;
    std::vector<u32> m_auAnims;

    Kelto_Hierarchy* FindSkin(u32 uHash) override { return m_pxSystem->FindSkin(uHash); }
    void AddSkin(Kelto_Hierarchy* pxSkin) override
    {
        m_auSkins.push_back(pxSkin->GetHashID());
        m_pxSystem->AddSkin(pxSkin);
    }
    Kelto_Hierarchy* CreateHierarchy() override { return m_pxSystem->CreateHierarchy(); }
    Kelto_HierarchyAnim* FindHierarchyAnim(u32 uHash) override { return m_pxSystem->FindHierarchyAnim(uHash); }
    void AddHierarchyAnim(Kelto_HierarchyAnim* pxAnim) override
    {
        m_auAnims.push_back(pxAnim->GetHashID());
        m_pxSystem->AddHierarchyAnim(pxAnim);
    }
};
FuzzAnimationReceiver g_xAnimationReceiver;

// Every bone of the skin placed from the rest pose, in model and world space, and every marker.
void PoseFromRestPose(Kelto_Hierarchy& rxSkin)
{
    const s32 iBones = rxSkin.GetNumberOfBones();
    if (iBones <= 0 || iBones > (s32)Kelto_Hierarchy_Tween::MAX_BONES)
        return;
    Kelto_Animation xAnimation(rxSkin.GetHashID());
    xAnimation.Update(0.0f, true);
    xAnimation.GetControllerData().RefreshBoneData(xAnimation, 1);
    Kelto_Hierarchy_Tween* pxPose = xAnimation.GetPose();
    if (!pxPose)
        return;
    pxPose->Initialise((u32)iBones);
    pxPose->ResetMarks();
    pxPose->FillFromRestPose(rxSkin, 0, (u32)iBones - 1);
    xAnimation.GetModelSpaceTransforms();
    xAnimation.UpdateBoneWorkspace(*pxPose, xAnimation.GetPosition(), xAnimation.GetOrientation());
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    for (s32 i = 0; i < iBones; ++i)
    {
        xAnimation.GetBoneTransform(i, &xPosition, &xOrientation, true);
        xAnimation.GetBoneTransform(i, &xPosition, &xOrientation, false);
    }
    const s32 iMarkers = (s32)rxSkin.GetSkeleton().m_axMarkerPoints.size();
    for (s32 i = 0; i < iMarkers && i < 256; ++i)
        xAnimation.GetMarkerPointTransformByIndex(i, 0, &xPosition, &xOrientation, true);
}

// The animation played by a controller on a skin of its own bone count: every bone track
// sampled into the pose, the root track through root motion.
void SampleThroughController(Kelto_HierarchyAnim& rxAnim)
{
    const s32 iBones = rxAnim.m_iNumberOfBones;
    if (iBones <= 0 || iBones > (s32)Kelto_Hierarchy_Tween::MAX_BONES)
        return;
    const std::string sSkin = "fuzz_sampling_skin_" + std::to_string(iBones);
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin(sSkin.c_str(), pxSkin))
        pxSkin->Initialise(0, iBones);
    if (!pxSkin || pxSkin->GetNumberOfBones() != iBones)
        return;
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    const u32 uFlags = KAC_FLAG_ENABLED | KACA_FLAG_ROOT_VELOCITY | KACA_FLAG_ROOT_ANGULAR_VELOCITY |
                       KACA_FLAG_ROOT_TRANSFORM;
    Kelto_AnimationController_Animation* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
        xAnimation.CreateControllerAnimation(0xF0221157u, uFlags, 1, rxAnim.GetHashID(), new Kelto_AnimationBlend(1.0f),
                                             nullptr));
    if (!pxController)
        return;
    for (f32 fTime : {0.0f, 0.5f, 1.0f})
    {
        pxController->SetParametricTime(fTime, false);
        xAnimation.Update(0.0f, true);
        xAnimation.GetControllerData().RefreshBoneData(xAnimation, 1);
        xAnimation.GetControllerData().UpdateRootMotion(xAnimation);
        Kelto_Vector_3 xPosition, xAxis;
        Kelto_Quat xRotation;
        f32 fAngle = 0.0f;
        pxController->GetRootPosition(xPosition);
        pxController->GetRootTransform(xPosition, xRotation);
        pxController->GetRootVelocity(xPosition);
        pxController->GetRootAngularVelocity(xAxis, fAngle);
        pxController->GetEventFlags();
    }
}

void PlayAnimations()
{
    for (u32 uHash : g_xAnimationReceiver.m_auSkins)
        if (Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(uHash))
            PoseFromRestPose(*pxSkin);
    for (u32 uHash : g_xAnimationReceiver.m_auAnims)
        if (Kelto_HierarchyAnim* pxAnim = Kelto_Animation_System::FindHierarchyAnim(uHash))
            SampleThroughController(*pxAnim);
}

// The skins and animations go with the level, so that the next input's names are its own.
void ReleaseAnimations()
{
    Kelto_Animation_System::Reset();
    for (u32 u = 0; u < Kelto_Resource_System::GetNumResourceSets(); ++u)
    {
        Kelto_ResourceSet* pxSet = Kelto_Resource_System::GetResourceSet(u);
        if (pxSet && (std::strcmp(pxSet->GetName(), "AnimationSet") == 0 || std::strcmp(pxSet->GetName(), "SkinSet") == 0))
            pxSet->Clear();
    }
    g_xAnimationReceiver.m_auSkins.clear();
    g_xAnimationReceiver.m_auAnims.clear();
}

// The reverb volumes read are searched at their boxes' corners and centres and at points from
// the input, as the reverb update and the voices' occlusion search them.
void QueryReverbVolumes(const uint8_t* pucData, size_t uSize)
{
    Kelto_ReverbVolume_Controller* pxController = Kelto_ReverbVolume_System::GetController();
    if (!pxController)
        return;
    for (s32 i = 0; i < pxController->GetNumberOfZones() && i < 16; ++i)
        if (const Kelto_ReverbVolume* pxVolume = static_cast<const Kelto_ReverbVolume*>(pxController->GetZone(i)))
            for (s32 v = 0; v < pxVolume->GetNumberOfVolumes() && v < 4; ++v)
                (void)pxVolume->GetVolumePriority(v);
    for (size_t u = 0; u + 12 <= uSize && u < 96; u += 12)
    {
        Kelto_Vector_3 xPoint;
        std::memcpy(&xPoint.x, pucData + u, 4);
        std::memcpy(&xPoint.y, pucData + u + 4, 4);
        std::memcpy(&xPoint.z, pucData + u + 8, 4);
        if (const Kelto_ReverbVolume* pxFound = Kelto_ReverbVolume_System::FindReverbVolume(xPoint))
            (void)(pxFound->GetReverbHash() + pxFound->GetReverbLevel());
    }
    Kelto_ReverbVolume_System::Update();
}

// Every material hash the load left on a surface (the physics environment's polygons and the
// modules' collision meshes) and a few from the input is looked up for its response, with
// and without the current override map, and for its polygon flags; a frame's update runs
// first, so animated responses are read as the game reads them.
void QueryMaterials(const uint8_t* pucData, size_t uSize)
{
    Kelto_MaterialResponse_System::Update();
    std::vector<u32> auHashes = {0, KELTO_MATERIAL_RESPONSE_DEFAULT};
    for (u32 u = 0; u < Kelto_Physics_Environment::GetNumberOfPolygons(); ++u)
        if (const Kelto_Physics_EnvironmentPolygon* pxPolygon = Kelto_Physics_Environment::GetPolygon(u))
            auHashes.push_back(pxPolygon->m_uMaterialHash);
    Kelto_ModuleList& rxModules = Kelto_ModuleList::Get();
    for (s32 i = 0; i < rxModules.GetNumberOfModules(); ++i)
        if (const Kelto_CollisionMesh* pxMesh = rxModules.GetModule(i)->m_pxCollisionMesh)
            for (u32 u = 0; u < pxMesh->GetNumberOfPolys(); ++u)
            {
                auHashes.push_back(pxMesh->GetPolygonMaterialResponse(u));
                (void)pxMesh->GetPolygonFlags(u);
                (void)Kelto_Material_System::GetMaterial(pxMesh->GetPolygonMaterial(u));
            }
    for (size_t u = 0; u + 4 <= uSize && u < 64; u += 4)
    {
        u32 uWord = 0;
        std::memcpy(&uWord, pucData + uSize - 4 - u, 4);
        auHashes.push_back(uWord);
        (void)Kelto_Material_System::ConvertOriginalIndex((s32)(uWord % 2048) - 1);
    }
    u32 uSum = 0;
    for (u32 uHash : auHashes)
    {
        Kelto_MaterialResponse_System::SetCurrentOverrideMap(uHash);
        for (bool bConvert : {true, false})
            uSum += Talmor_GetMaterialResponseLink(Kelto_MaterialResponse_System::GetMaterialResponse(uHash, bConvert));
        uSum += Kelto_MaterialResponse_System::GetPolygonFlags(uHash);
    }
    Kelto_MaterialResponse_System::ResetCurrentOverrideMap();
    if (uSum == 0xFFFFFFFFu)
        std::fputc(' ', stderr);
}

// The resource bank of the audio core's tables while an input loads.
const u32 uAUDIO_BANK = 0x51A79E5Au;

// Every sound event the input defined is played (positioned every other one, looping ones with
// a handle), updated for a few frames and stopped; nothing may be left playing afterwards.
void PlaySoundEvents(const uint8_t* pucData, size_t uSize)
{
    if (!Kelto_SoundEvent_System::IsInitialised())
        Kelto_SoundEvent_System::Initialise();
    const Kelto_SoundEventSet& rxEvents = Kelto_SoundEvent_Storage::GetEventSet();
    s32 aiHandles[64];
    u32 uPlayed = 0;
    for (u32 u = 0; u < rxEvents.GetNumResources() && uPlayed < 64; ++u)
    {
        const Kelto_SoundEvent_Reference* pxReference = rxEvents.GetResourceByPosition(u);
        Kelto_SoundEvent* pxEvent = pxReference ? pxReference->GetEvent() : nullptr;
        if (!pxEvent)
            continue;
        const Kelto_Vector_3 xAt(static_cast<f32>(pucData[u % uSize]), 0.0f, 0.0f);
        aiHandles[uPlayed] = KELTO_INVALID_HANDLE;
        Kelto_SoundEvent_System::PlayEvent(pxEvent, &aiHandles[uPlayed], u % 2 ? &xAt : nullptr, 1.0f,
                                           static_cast<s32>(u), 1.0f);
        ++uPlayed;
    }
    for (u32 uFrame = 0; uFrame < 3; ++uFrame)
        Kelto_SoundEvent_System::Update();
    for (u32 u = 0; u < uPlayed; ++u)
        Kelto_SoundEvent_System::StopEvent(&aiHandles[u], 0.0f, true);
    Kelto_SoundEvent_System::Reset();
    u32 uActive = 0;
    Kelto_SoundEvent_System::GetActiveEventCounts(&uActive, nullptr);
    if (uActive != 0 || Kelto_SoundEvent_System::GetNumControllersAllocated() != 0)
        __builtin_trap();
}
// The lighting at points the input names, over the samples a "GISN" chunk loaded (any count,
// any axis bits), and at a point of NaN coordinates: every answer is finite or NaN, never a
// read outside the samples.
void QueryLighting(const uint8_t* pucData, size_t uSize)
{
    const Kelto_GI_Solution& rxSolution = Kelto_GI_Solution::GetGlobal();
    if (rxSolution.GetNumberOfSamples() != Kelto_Chunk_GI_Solution::GetNumberOfSamples())
        __builtin_trap();
    for (u32 uPoint = 0; uPoint < 8; ++uPoint)
    {
        f32 af[3] = {0.0f, 0.0f, 0.0f};
        for (u32 k = 0; k < 3 && uSize >= 4; ++k)
            std::memcpy(&af[k], pucData + (uPoint * 12 + k * 4) % (uSize - 3), sizeof(f32));
        Kelto_ObjectLighting xLighting;
        xLighting.SetPosition(Kelto_Vector_3(af[0], af[1], af[2]));
        Kelto_LightCoefficients xCoefficients;
        xLighting.GetLighting(xCoefficients, true, true);
    }
    const f32 fNaN = std::numeric_limits<f32>::quiet_NaN();
    Kelto_GI_Solution::GetGlobalLighting(Kelto_Vector_3(fNaN, 0.0f, fNaN));
}

// Every texture the load registered is found again by its own name.
void LookUpTextures()
{
    static const char* s_aszNames[KELTO_TEXTURE_MAX_TEXTURES];
    for (const char*& rsz : s_aszNames)
        rsz = nullptr;
    Kelto_Texture_Management::GetTextureNames(s_aszNames);
    for (s32 i = 0; i < KELTO_TEXTURE_MAX_TEXTURES; ++i)
        if (s_aszNames[i] && Kelto_TextureManager::FindTextureByName(s_aszNames[i]) != i)
            __builtin_trap();
}

// Every loaded cutscene is started through a cutscene controller's start message (162, its
// time, mask and flags from the input) on this machine's client side, played for a few frames
// and skipped through the skip request (177) that the client handler takes.
void PlayCutscenes(const uint8_t* pucData, size_t uSize)
{
    std::vector<Kelto_Cutscene*> apxCutscenes;
    Kelto_Cutscene_System::ForEachCutscene(
        [](u32, Kelto_Cutscene* px, void* p) {
            static_cast<std::vector<Kelto_Cutscene*>*>(p)->push_back(px);
            return true;
        },
        &apxCutscenes);
    size_t uAt = uSize > 16 ? uSize - 16 : 0;
    u32 uController = 11060;
    for (Kelto_Cutscene* px : apxCutscenes)
    {
        u8 aucStart[16] = {};
        std::memcpy(aucStart + 4, pucData + uAt, std::min<size_t>(12, uSize - uAt));
        const u32 uHash = px->Name.GetHashID();
        std::memcpy(aucStart, &uHash, 4);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, 16,
                                                                  KeltoEntityClass_CutsceneController, aucStart);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        pxMessage->SetFromGuid(uController++);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    for (int i = 0; i < 4; ++i)
    {
        g_xClock.m_iNow += 250000000;
        Platform_Update();
        Kelto_Entity_System::Update();
        Kelto_Cutscene_System::Update();
        Kelto_StaticMessage_System::Update();
    }
    Kelto_Message* pxSkip = Kelto_Network::AllocateMessage(KELTO_MSG_SKIP_CUTSCENES, 0, 0);
    pxSkip->SetToGuid(KELTO_GUID_OTHER_PLAYERS_CLIENTMACHINES);
    pxSkip->SetFromGuid(1001);
    Kelto_Client::HandleMessage(pxSkip);
    Kelto_Network::FreeMessage(pxSkip);
    Kelto_Cutscene_System::StopAllCutscenes();
}

// A "FOG " chunk sets the level and current fog through the installed target: the density is
// measured along the whole range, before, inside and beyond it, and the fog render step runs.
// Every loaded full-screen-effect template is driven by a handler of its own (a ramp, an
// envelope and a viewport from the input's last byte), walked, rendered (nothing is drawn) and
// its state saved and read back; then the input's own bytes are read as a saved state, and an
// override map is enabled and disabled around another walk.
const s32 FUZZ_FSFX_HANDLER = 7;
void DriveFSFXTemplates(const uint8_t* pucData, size_t uSize)
{
    Kelto_FSFX_Handler* pxHandler = Kelto_FSFX_System::AddHandler(FUZZ_FSFX_HANDLER);
    if (!pxHandler)
        __builtin_trap();
    const u8 ucLast = pucData[uSize - 1];
    Kelto_FSFX_Registry& rxRegistry = Kelto_FSFX_System::GetRegistry();
    u32 uLastID = 0;
    for (u32 u = 0; Kelto_FSFX_Template* pxTemplate = rxRegistry.GetResourceByPosition(u); ++u)
    {
        uLastID = pxTemplate->m_uTemplateHash;
        if (u % 2 == 0)
            pxHandler->SetValue(uLastID, 1.0f, (f32)(ucLast % 4) * 0.5f);
        else
            pxHandler->SetAttackSustainDecayValues(uLastID, 1.0f, (f32)(ucLast % 3) * 0.5f, 0.5f, 0.5f, 0.5f);
        pxHandler->SetViewport(uLastID, (f32)(ucLast % 5) * 0.5f - 0.5f, 0.25f, 1.0f, 1.0f);
    }
    for (u32 uFrame = 0; uFrame < 3; ++uFrame)
    {
        pxHandler->Update();
        for (const Kelto_FSFX_Handler::Visit& rxVisit : pxHandler->Walk())
        {
            f32 fValue = 0.0f;
            if (!pxHandler->GetValue(rxVisit.uID, fValue) || !(fValue == fValue))
                __builtin_trap();
        }
        pxHandler->Render();
        pxHandler->PrintRendered();
    }
    Kelto_Chunk_Memory_Stream xSaved(64, true);
    pxHandler->SaveState(xSaved);
    Kelto_FSFX_Handler xRead(FUZZ_FSFX_HANDLER + 1);
    Kelto_Chunk_Memory_Stream xBack(xSaved.GetPosition(), xSaved.GetBuffer());
    xRead.LoadState(xBack);
    Kelto_Chunk_Memory_Stream xInput((u32)uSize, static_cast<const void*>(pucData));
    xRead.LoadState(xInput);
    // The seeds' override chunk holds map 0x0A0A0000.
    rxRegistry.EnableOverrideMap(ucLast % 2 == 0 ? 0x0A0A0000u : uLastID, ucLast % 3 == 0);
    pxHandler->Walk();
    pxHandler->Update();
    rxRegistry.DisableOverrideMaps();
    Kelto_FSFX_System::RemoveHandler(pxHandler);
}

void MeasureFog()
{
    const Kelto_Fog_Parameters& x = Kelto_Fog::GetCurrent();
    volatile f32 fSum = 0.0f;
    const f32 afDistances[] = {x.GetStart() - 1.0f, x.GetStart(), (x.GetStart() + x.GetEnd()) * 0.5f, x.GetEnd(),
                               x.GetEnd() + 1.0f};
    for (f32 f : afDistances)
        fSum = fSum + Kelto_Fog::GetDensity(f) + Kelto_Fog::GetLevelFog().GetDensity(f);
    Kelto_Fog::Render();
}

// The fonts the input loaded measure, break and draw text made of the input's own bytes as
// UTF-16, at widths, scales and flags from the input, in the English and the Japanese rules.
void ExerciseFonts(const uint8_t* pucData, size_t uSize)
{
    if (!Kelto_Font_System::AreFontsAvailable() || uSize < 8)
        return;
    std::vector<Kelto_UnicodeChar> acText;
    for (size_t u = 8; u + 1 < uSize && acText.size() < 512; u += 2)
        acText.push_back((Kelto_UnicodeChar)(pucData[u] | (pucData[u + 1] << 8)));
    acText.push_back(0);
    u32 uFlags = 0;
    std::memcpy(&uFlags, pucData + 1, 4);
    // Without the format flag: the input is never a format.
    uFlags &= ~0x1000u;
    const float fWidth = (float)pucData[5] * 4.0f - 8.0f;
    const float fScale = 0.25f + (float)(pucData[6] & 15) * 0.25f;
    const Kelto_Rect xRect(pucData[7] * 2.0f, 10.0f, pucData[7] * 2.0f + fWidth, 300.0f);
    const s32 iCursor = pucData[6] >> 2;
    Kelto_LocalisedText::SetCurrentLanguage(pucData[7] & 1 ? 7 : 0);
    for (s32 iFont = 0; iFont < KELTO_MAX_FONTS; ++iFont)
    {
        if (!Kelto_Font_System::GetFont(iFont))
            continue;
        Kelto_Font_System::SelectFont(iFont);
        Kelto_Font_System::DrawText(acText.data(), &xRect, 3.0f, 4.0f, 1.5f, fScale, 0xFF804020, uFlags, &iCursor);
        Kelto_Font_System::DrawText(acText.data(), nullptr, 400.0f, 300.0f, 1.0f, fScale, 0x80FFFFFF, uFlags);
        Kelto_Font_System::GetTextWidth(acText.data(), &xRect, fScale, uFlags);
        Kelto_Font_System::GetTextHeight(acText.data(), &xRect, 1.0f, fScale, uFlags);
        for (const Kelto_UnicodeChar* pc = acText.data(); *pc;)
        {
            float fLine = 0.0f;
            s32 iWords = 0;
            bool bHyphenated = false;
            const Kelto_UnicodeChar* pcNext = Kelto_Font_System::BreakLine(pc, fWidth, fScale, &fLine, &iWords, &bHyphenated);
            // Every line takes at least one character.
            if (pcNext <= pc || pcNext > acText.data() + acText.size() - 1)
                __builtin_trap();
            pc = pcNext;
        }
    }
    Kelto_LocalisedText::SetCurrentLanguage(0);
}

void ResetLevel()
{
    Kelto_Cutscene_System::Reset();
    // The input's full-screen-effect templates and maps go with it.
    Kelto_FSFX_System::GetRegistry().Clear();
    Kelto_FSFX_System::GetRegistry().ClearOverrideMaps();
    Kelto_FMVSubtitles::Clear();
    // Fonts stay loaded beyond a level: each input's go with it, so every input finds the six slots free.
    Kelto_Font_System::DeleteAllFonts();
    Kelto_Module::Reset();
    // Override maps outlive a level; each input's go with it so the run's memory stays bounded.
    Kelto_MaterialResponse_System::Reset(false);
    Kelto_MaterialResponse_System::Shutdown();
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse_System::Mark();
    Kelto_Material_System::Reset();
    Kelto_AI_Navigation_System::Clear();
    // Container entities hold trees built from the definitions: they go first.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Entity_System::ResetRecentlyDestroyed();
    // Container definitions go with the level, so that the next input's versions are compared with nothing.
    Kelto_Container_System::GetSet().Clear();
    Kelto_StaticMessage_System::Reset();
    Kelto_Env_System::Reset();
    Kelto_Physics_Environment::Reset();
    Kelto_Blueprint_System::Reset();
    Kelto_MetaTag_Library::GetGlobal().Clear();
    Kelto_MetaTag_Library::ClearMetaTagsTable();
    Kelto_HashedLocalisedText::ReleaseAll();
    // Player-info entities keep their players' statistics beyond the level.
    Talmor_PlayerInfo_Stats::DestroyAll();
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    Kelto_Chunk_GI_Solution::FreeSamples();
    Kelto_Photon_System::Reset();
    // The level's static coronas release theirs, then every corona goes.
    Kelto_StaticCorona_System::Reset();
    Kelto_Corona_System::Reset();
    Kelto_GI_Solution::Reset();
    Kelto_Attractor_System::Reset();
    Kelto_Blackboard_System::Reset();
    Kelto_Skybox::Reset();
    Kelto_Weather_System::Reset();
    Kelto_Fog::ResetModule();
    Kelto_MetaTaggedResource_QueryCache::GetHierarchyAnimCache().Clear();
    Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache().Clear();
    ReleaseAnimations();
    // The level's tiles, then its textures, as the engine's level reset takes them.
    Kelto_TiledTextureManagement::ResetForLevel();
    Kelto_Texture_Management::ResetAll();
    // The behaviour trees a load read go with its level too (none is left for the exit).
    Vesk_BehaviourTree_System::Shutdown();
    Vesk_Gamescene_AnimTemplate_System::Shutdown();
    // IK templates are read once by name: each input's go, so that the next input reads its own.
    Kelto_Animation_IK_TemplateSystem::Reset();
}

} // namespace

// clang's AddressSanitizer poisons the element count it keeps in front of an array of
// objects until the array is deleted; the memory manager fills every released block, that
// word included, with its pattern after the delete has read it. The static-message table is
// such an array, released with every level.
extern "C" const char* __asan_default_options()
{
    return "poison_array_cookie=0";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &IgnoreMessage;
    xParams.pfnProjectClientMessageHandler = &IgnoreMessage;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_FileAccess::Initialise();
    Kelto_Resource_System::Initialise();
    Kelto_Blueprint_System::Initialise();
    Kelto_StaticMessage_System::Initialise();
    Kelto_EntityClass_Registry::RegisterAll();
    Kelto_Attractor_System::Create();
    // Blackboard templates of either chunk form go at every level's end.
    Kelto_Blackboard_System::Initialise();
    Kelto_AI_Navigation_System::Initialise();
    Kelto_Animation_System::Initialise();
    Kelto_Skybox::BuildDome();
    Kelto_Skybox::Initialise();
    // The weather readers' target: "WTHR" fills the weather presets.
    Kelto_Weather_System::Initialise();
    // The material table and the responses, as the engine's first stage makes them; every
    // response a level makes follows the mark.
    Kelto_Material_System::Initialise();
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse_System::Mark();
    // The texture table installs the texture readers' target; its streaming thread runs.
    Kelto_Texture_Management::Initialise();
    // The lights and the level's lighting samples, as the engine's start makes them.
    Kelto_Photon_System::Initialise();
    // The corona readers' target: "CRNA" fills the static coronas, each with its corona.
    Kelto_Corona_System::Initialise();
    Kelto_StaticCorona_System::Initialise();
    Kelto_GI_Solution::Initialise();
    Kelto_TiledTextureManagement::Initialise();
    // The cutscene readers' targets: records become cutscenes, "SUBT" fills the table.
    Kelto_FMVSubtitles::Initialise();
    Kelto_Cutscene_System::Initialise();
    // The full-screen-effect registry ("FSX2", "AFSO") and the component factory.
    Kelto_FSFX_System::Initialise();
    // The font readers' target: "FONT" and "FNTK" chunks fill the font table.
    Kelto_Font_System::Initialise();
    // Its shared caches come into being now, before the exit handler below, so that they are
    // still there when the handler releases the animations.
    Kelto_Animation_System::Reset();
    g_xAnimationReceiver.m_pxSystem = Kelto_Chunk_Hierarchy::GetReceiver();
    if (!g_xAnimationReceiver.m_pxSystem)
        __builtin_trap();
    Kelto_Chunk_Hierarchy::SetReceiver(&g_xAnimationReceiver);
    // Every input leaves the level empty; the classes and catalogue go at exit.
    std::atexit([] {
        Kelto_Chunk_Hierarchy::SetReceiver(g_xAnimationReceiver.m_pxSystem);
        ReleaseAnimations();
        Kelto_Animation_System::Shutdown();
        Kelto_Skybox::Shutdown();
        Kelto_Cutscene_System::Shutdown();
        Kelto_FSFX_System::Shutdown();
        Kelto_FMVSubtitles::Shutdown();
        Kelto_GI_Solution::Shutdown();
        Kelto_Photon_System::Shutdown();
        Kelto_StaticCorona_System::Shutdown();
        Kelto_Corona_System::Shutdown();
        Kelto_Font_System::Shutdown();
        Kelto_Texture_Streaming_System::StopLoadingThread();
        Kelto_TiledTextureManagement::Shutdown();
        Kelto_Texture_Management::Shutdown();
        Kelto_MaterialResponse_System::Shutdown();
        Kelto_Material_System::Shutdown();
        Kelto_AI_Navigation_System::Shutdown();
        Kelto_Attractor_System::Destroy();
        Kelto_Blackboard_System::Shutdown();
        Kelto_StaticMessage_System::Shutdown();
        Kelto_EntityClass_Registry::Shutdown();
        unlink(s_acCompanionPath);
    });
    std::snprintf(s_acPath, sizeof(s_acPath), "/dev/shm/kelto_fuzz_level_%d.klt", (int)getpid());
    std::snprintf(s_acCompanionPath, sizeof(s_acCompanionPath), "/dev/shm/kelto_fuzz_level_%d.en", (int)getpid());
    {
        Kelto_Chunk_Memory_Stream xCompanion(256, true);
        Talmor_LevelData_WriteMagic(xCompanion);
        Talmor_LevelData_WriteDataFileReference(xCompanion, s_acPath);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_Node>(xCompanion, TALMOR_LEVELDATA_COMPANION_NODE_GUID);
        Talmor_LevelData_WriteEnd(xCompanion);
        if (FILE* pxFile = std::fopen(s_acCompanionPath, "wb"))
        {
            std::fwrite(xCompanion.GetBuffer(), 1, xCompanion.GetPosition(), pxFile);
            std::fclose(pxFile);
        }
    }
    if (kelto_fuzz::WantSeeds())
    {
        WriteSeeds();
        ResetLevel();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    std::unique_ptr<AudioSystemDouble> pxAudio;
    const bool bAudioCore = pucData[0] % 4 < 2;
    if (bAudioCore)
    {
        Kelto_Resource_System::CreateResourceBank(uAUDIO_BANK, "TestLevel34", 0);
        Kelto_Audio_ChunkAdapter::Install();
        Kelto_Sound_Mixer_System::Initialise();
        Kelto_ReverbVolume_System::Initialise();
        Kelto_Dynamic_Music_System::Initialise();
    }
    else
        pxAudio.reset(new AudioSystemDouble);
    if (pucData[0] % 2 == 0)
    {
        FILE* pxFile = std::fopen(s_acPath, "wb");
        if (!pxFile)
            return 0;
        std::fwrite(g_acKeltoFileMagicPlain, 1, KELTO_FILE_MAGIC_SIZE, pxFile);
        std::fwrite(pucData + 1, 1, uSize - 1, pxFile);
        std::fclose(pxFile);
        Kelto_Chunk_LoadFile(s_acPath);
        if (bAudioCore)
            PlaySoundEvents(pucData, uSize);
        QueryNavigation(pucData, uSize);
        QueryMaterials(pucData, uSize);
        QueryReverbVolumes(pucData, uSize);
        LookUpTextures();
        QueryLighting(pucData, uSize);
        PlayAnimations();
        Kelto_Skybox::Render();
        MeasureFog();
        PlayCutscenes(pucData, uSize);
        ExerciseFonts(pucData, uSize);
        DriveFSFXTemplates(pucData, uSize);
    }
    else
    {
        Kelto_SaveBlock xBlock;
        xBlock.Reset(true);
        xBlock.Write(pucData + 1, (u32)(uSize - 1));
        Kelto_LoadAndSave::Load(&xBlock, false);
    }
    pxAudio.reset();
    ResetLevel();
    if (bAudioCore)
    {
        // The music's tracks, triggers and presets go with it; its update runs a saved state's
        // resume and any preset the state names.
        Kelto_Dynamic_Music_System::Update();
        Kelto_Dynamic_Music_System::Update();
        Kelto_Dynamic_Music_System::Shutdown();
        // Whatever the mixer's data and saved stack built goes with it.
        Kelto_Sound_Mixer_System::Shutdown();
        Kelto_ReverbVolume_System::Shutdown();
        Kelto_Audio_ChunkAdapter::Uninstall();
        Kelto_Resource_System::DestroyResourceBank(uAUDIO_BANK);
        // The sound events, samples and mappings go with the bank too.
        if (Kelto_Audio_System::GetReverbTable().GetNumResources() != 0 ||
            Kelto_Audio_System::GetStreamInfoTable().GetNumResources() != 0 ||
            Kelto_SoundEvent_Storage::GetEventSet().GetNumResources() != 0 ||
            Kelto_SoundEvent_Storage::GetSampleSet().GetNumResources() != 0)
            __builtin_trap();
        Kelto_SoundEvent_System::SetDefaultMaxInstances(0);
        // The DSP chains are kept until the audio system shuts down.
        Kelto_Audio_System::Shutdown();
    }
    return 0;
}
