#!/usr/bin/env bash
# The server executable itself must carry every object that registers itself
# during static initialisation (chunk readers, class-factory creators,
# built-in unit tests), and the entity class registration lists (the game's
# and the engine's): a linker that drops an unreferenced object drops its
# registration with it.
set -euo pipefail
server="$1"
# The symbol list is searched once per name: a file, as a shell string of several megabytes
# copied into each search takes minutes.
symbols="$(mktemp)"
trap 'rm -f "$symbols"' EXIT
REPORT_CHECK_TEST_DEFAULT=on
. "$(dirname "${BASH_SOURCE[0]}")/lib/server_reports.sh"
nm -C "$server" > "$symbols"
expected=(
  "Kelto_Chunk_Blueprints::Process"
  "Kelto_Chunk_MetaTag_Library_Animation::Process"
  "Kelto_Chunk_DLC_RetailUnit::Process"
  "Kelto_Chunk_HashedLocalisedText::Process"
  "Kelto_Chunk_Entity::Process"
  "Kelto_Chunk_StaticMessages::Process"
  "Kelto_Chunk_Environment_ModuleList::Process"
  "Kelto_Chunk_PhysicsEnvironment::Process"
  "Kelto_Chunk_StartPosition::Process"
  "Kelto_Chunk_Navigation::Process"
  "Kelto_Chunk_WaypointingSettings::Process"
  "Kelto_Chunk_Container::Process"
  "Kelto_Chunk_Material::Process"
  "Kelto_Chunk_MaterialNames::Process"
  "Kelto_Chunk_MaterialResponse::Process"
  "Kelto_Chunk_Hierarchy_Skin::Process"
  "Kelto_Chunk_Hierarchy_Anim::Process"
  "Kelto_Chunk_CompoundAnimation::Process"
  "Kelto_Chunk_RagdollDescription::Process"
  "Vesk_Chunk_BehaviourTrees::Process"
  "Kelto_Chunk_DSP::Process"
  "Kelto_Chunk_ReverbPresets::Process"
  "Kelto_Chunk_ReverbVolumes::Process"
  "Kelto_Chunk_ModuleReverb::Process"
  "Kelto_Chunk_SoundEvent_Mixer::Process"
  "Kelto_Chunk_Sound_Mixer_InGame::Process"
  "Kelto_Chunk_SoundEvent_Sample::Process"
  "Kelto_Chunk_SoundEvent_Event::Process"
  "Kelto_Chunk_SoundEvent_Mapping::Process"
  "Kelto_Chunk_SoundEvent_GlobalSettings::Process"
  "Kelto_Chunk_SoundEvent_Phonon::Process"
  "Kelto_Chunk_Dialogue_Line::Process"
  "Kelto_Chunk_Dialogue_Event::Process"
  "Kelto_Chunk_Dialogue_Event_Template::Process"
  "Kelto_Chunk_Dialogue_Line_Template::Process"
  "Kelto_Chunk_Dialogue_InGame::Process"
  "Kelto_Chunk_StreamingBackgroundSound::Process"
  "Kelto_Chunk_StreamingBackgroundSound_InGame::Process"
  "Kelto_Chunk_StreamingSounds::Process"
  "Kelto_Chunk_Attractors::Process"
  "Kelto_Chunk_Attractors_InGame::Process"
  "Kelto_Chunk_FileInfo::Process"
  "Kelto_Chunk_ResourceFile::Process"
  "Kelto_Chunk_ResourceFileList::Process"
  "Kelto_Chunk_GUIMenu::Process"
  "Kelto_Chunk_GUIMenu_TextPage::Process"
  "Kelto_Chunk_FSFX::Process"
  "Kelto_Chunk_FSFXOverrides::Process"
  "Kelto_Chunk_PFXOverrides::Process"
  "Kelto_Chunk_MaterialResponseOverrides::Process"
  "Kelto_Chunk_PFX_ParticleTemp::Process"
  "Kelto_Chunk_PFX_SourceTemp::Process"
  "Kelto_Chunk_PFX_EffectTemp::Process"
  "Kelto_Chunk_PFX_TrailTemp::Process"
  "Kelto_Chunk_WeatherSystem::Process"
  "Kelto_Chunk_Corona::Process"
  "Kelto_Chunk_Decals::Process"
  "Kelto_Chunk_SkyBox::Process"
  "Kelto_Chunk_SkyBox_Shader::Process"
  "Kelto_Chunk_Fog::Process"
  "Kelto_Chunk_RenderSettings::Process"
  "Kelto_Chunk_GI_Solution::Process"
  "Kelto_Chunk_Font::Process"
  "Kelto_Chunk_Font_Kerning::Process"
  "Kelto_Chunk_TextureNames::Process"
  "Kelto_Chunk_TextureFlags::Process"
  "Kelto_Chunk_Texture_Streaming::Process"
  "Kelto_Chunk_TextureAnimation::Process"
  "Kelto_Chunk_TiledTexture::Process"
  "Kelto_Chunk_VolumeTextureData::Process"
  "Kelto_Chunk_OcclusionMesh::Process"
  "Kelto_Chunk_Cutscene::Process"
  "Kelto_Chunk_Actor::Process"
  "Kelto_Chunk_CutsceneTrack::Process"
  "Kelto_Chunk_CutsceneAttachment::Process"
  "Kelto_Chunk_CutsceneEvent::Process"
  "Kelto_Chunk_FMVSubtitles::Process"
  "Kelto_ContainerRegistrar_Container<Kelto_Container_Mesh>::Create"
  "Kelto_ContainerRegistrar_Container<Kelto_Container_WaypointBlocker>::Create"
  "Kelto_ContainerRegistrar_Container<Talmor_Container_Mesh>::Create"
  "Kelto_ServerEntity_Container::Create"
  "Talmor_ServerEntity_Container::Create"
  "Kelto_ClientContainerInstance_SoundEvent::Create"
  "Kelto_ClientContainerInstance_GraphColour::Create"
  "Kelto_ClientEntity_Container::CreateFromCreateMsg"
  "Kelto_ClientEntity_Container::Create"
  "Talmor_ClientEntity_Container::Create"
  "Kelto_ClientContainerInstance_Health::Create"
  "Kelto_ClientContainerInstance_Physics::Create"
  "Kelto_ClientContainerInstance_Blueprint::Create"
  "(anonymous namespace)::ReadMusicChunk"
  "s_xCollectionRegistrar"
  "s_xCollectionCacheRegistrar"
  "s_xServerEntityEntry"
  "s_xDamageAction"
  "s_xAndRegistrar"
  "s_xOrRegistrar"
  "s_xSingleCreator"
  "s_xSingleRigCreator"
  "s_xBlendRegionsCreator"
  "s_xFirerStartPhaseCreator"
  "s_xChaseTravelPhaseCreator"
  "s_xVictimViewTravelPhaseCreator"
  "s_xCirclingHitPhaseCreator"
  "s_xVignetteHitPhaseCreator"
  "s_xMultiVictimHitPhaseCreator"
  "s_xCutsceneHitPhaseCreator"
  "s_xBlendTemplateRegistrar"
  "s_xFlinchTemplateRegistrar"
  "s_xHierarchyAnimRegistrar"
  "s_xRandomAnimRegistrar"
  "s_xHierarchyAnimForwarderRegistrar"
  "s_xLANNetLinkRegistrar"
  "s_xLANNetUtilitiesRegistrar"
  "s_xLANLobbyRegistrar"
  "s_xLANChatRegistrar"
  "s_xLANFriendsListRegistrar"
  "s_xLANLeaderboardsRegistrar"
  "s_xLANLeaderboardStatsRegistrar"
  "s_xLANGameCompletionHistoryRegistrar"
  "s_xLANSinglePlayerStatsRegistrar"
  "Talmor_AI_Navigation_System::Create"
  "Kelto_EntityClass_Registry::RegisterAll"
  "Kelto_EntityClass_Registry::Project_RegisterClasses"
  "Talmor_ServerEntity_PlayerInfo::CreateFromGuid"
  "Talmor_ClientEntity_PlayerInfo::CreateFromCreateMessage"
  "Talmor_ServerNode_OrientedNode::Create"
  "Talmor_ServerNode_GuardZone::Create"
  "Talmor_ServerNode_CoverpointNode::Create"
  "Talmor_ServerNode_SniperPoint::Create"
  "Talmor_ServerNode_AnchorPoint::Create"
  "Talmor_ServerEntity_TacticalNode::Create"
  "Talmor_ServerEntity_ShootAt::Create"
  "Talmor_ServerEntity_CameraVolume::Create"
  "Talmor_ClientEntity_CameraVolume::Create"
  "Talmor_ServerEntity_ViewPoint::Create"
  "Talmor_ClientEntity_ViewPoint::Create"
  "Talmor_ServerEntity_SoundMasker::Create"
  "Talmor_ServerEntity_MarkupVolume::Create"
  "Talmor_ServerEntity_PhysicsObject::Create"
  "Talmor_ClientEntity_PhysicsObject::CreateFromCreateMessage"
  "Talmor_Msg_PhysicsObject_ClientUpdate::RegisterUpdateMessage"
  "Talmor_ClientEntity_Actor::CreateFromCreateMessage"
  "Talmor_ServerNode_SpawnController::Create"
  "Talmor_ServerNode_SpawnPoint::Create"
  "Talmor_ServerVehicle_Truck::Create"
  "Talmor_ClientVehicle_Truck::Create"
  "Talmor_ServerVehicle_PassengerCar::Create"
  "Talmor_ClientVehicle_PassengerCar::Create"
  "Talmor_ServerVehicle_ArmouredCar::Create"
  "Talmor_ClientVehicle_ArmouredCar::Create"
  "Talmor_Turret_AnimationHandler::InstallTurretFactory"
)
missing=0
for name in "${expected[@]}"; do
  if ! grep -qF -- "$name" "$symbols"; then
    echo "missing from the server: $name"
    missing=1
  fi
done
# Every self-registering object in the tree must be on the list above.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
count=$(grep -rlE "Kelto_Chunk_ReaderRegistrar [a-zA-Z_]+\(|Kelto_ClassFactory_Registrar<|Kelto_OnlineAPI_Registrar<" "$root/kelto" "$root/project" --include=*.cpp | wc -l)
if [ "$count" -ne 55 ]; then
  echo "self-registering source files changed ($count); update this test's list"
  missing=1
fi
# Every built-in unit test registers itself the same way: each test object
# the tree declares must be in the server.
tests=$(grep -rhoE "KELTO_UNITTEST_REGISTER\([A-Za-z0-9_]+\)" "$root/kelto" "$root/project" --include=*.cpp |
  sed -E 's/.*\(([A-Za-z0-9_]+)\)/\1/' | sort -u)
if [ "$(wc -w <<<"$tests")" -lt 12 ]; then
  echo "built-in unit tests missing from the tree"
  missing=1
fi
for name in $tests; do
  if ! grep -qE "[^A-Za-z0-9_]s_x${name}\$" "$symbols"; then
    echo "built-in unit test missing from the server: $name"
    missing=1
  fi
done
# The game's behaviour-tree node classes fill their catalogue rows the same way: the class of
# every row filled in the tree must be in the server.
nodes=$(grep -rhoE "TALMOR_BT_REGISTER_[A-Z_]+\([^;]*\)" "$root/project" --include=*.cpp |
  grep -v "define" | sed -E 's/.*[(, ]([A-Za-z0-9_]+)\)$/\1/' | sort -u || true)
for name in $nodes; do
  if ! grep -qF "vtable for ${name}" "$symbols"; then
    echo "game node class missing from the server: $name"
    missing=1
  fi
done
exit $missing
