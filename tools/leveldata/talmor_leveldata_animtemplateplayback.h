#ifndef TALMOR_LEVELDATA_ANIMTEMPLATEPLAYBACK_H
#define TALMOR_LEVELDATA_ANIMTEMPLATEPLAYBACK_H

// The template playback level: a soldier on the animated soldiers' skin whose brain starts it at a
// first game-scene node, whose tree holds it there for a while and plays no template, then a
// straight link to a second node whose tree plays a template of the level's own ("VKAT": the
// skin's walk looped twice, so the template has an end and its root carries the soldier 3 m on from
// the node) and keeps the soldier where the template leaves it. The soldier reaches the
// template's node well after the clients have its records, so they see the template start.

#include "tools/leveldata/talmor_leveldata_animtemplates.h"
#include "tools/leveldata/talmor_leveldata_gamescene.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_PLAYBACK_SOLDIER_GUID = 9350;
static const u32 TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID = 9351;
static const u32 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID = 9352;
static const u32 TALMOR_LEVELDATA_PLAYBACK_LINK_GUID = 9353;
static const u32 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE = 0x51A79D40u;
static const f32 TALMOR_LEVELDATA_PLAYBACK_FIRST_WAIT = 3.0f;
static const f32 TALMOR_LEVELDATA_PLAYBACK_LINK_SECONDS = 2.0f;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PLAYBACK_FIRST(-20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE(-20.0f, 0.0f, 23.5f);
// The walk's loops in the template: twice its length and twice its root's distance.
static const u32 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_LOOPS = 2;

// One plain template without tags or links: an entry looping the walk a fixed number of times.
void Talmor_LevelData_WritePlaybackTemplates(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WritePlaybackLevel(Kelto_Chunk_Stream& rxStream);

#endif
