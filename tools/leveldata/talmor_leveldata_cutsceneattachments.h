#ifndef TALMOR_LEVELDATA_CUTSCENEATTACHMENTS_H
#define TALMOR_LEVELDATA_CUTSCENEATTACHMENTS_H

#include "tools/leveldata/talmor_leveldata_writer.h"

// The cutscene-attachment level ("TestLevel60"): an active dynamic light (GUID 12000) with its
// client half, and a 3 s cutscene whose hierarchy actor carries an entity attachment (flag bit
// 0: attached at the start) on that light, started by an action: an action trigger's static
// message (block 1, the level has no logic) activates the cutscene's controller. The server's
// copy of the attachment asks the light's server entity to activate at the start and to
// deactivate at the end, and the light tells every client machine.

static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_LIGHT_GUID = 12000;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_CONTROLLER_GUID = 12001;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_TRIGGER_GUID = 12002;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTOR_ID = 12003;
static const u32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_ACTION = 0x51A7B144u;
static const u16 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_BLOCK = 1;
static const f32 TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_SECONDS = 3.0f;

void Talmor_LevelData_WriteCutsceneAttachmentsLevel(Kelto_Chunk_Stream& s);

// The relit light ("TestLevel68"): an active dynamic light (GUID 12450) and a 3 s cutscene
// whose hierarchy actor carries an entity attachment (ID 11, attached at the start) on it, with a
// detach event at 1 s and an attach event at 2 s, started by an action (0x51A7B1C0). The
// attachment finds the light's client half at the start; its detach puts the light out (the
// client halves go), and its attach asks the server entity to activate it again, which every
// client machine is told of with the light's create message; the cutscene's end puts it out.
static const u32 TALMOR_LEVELDATA_RELIGHT_LIGHT_GUID = 12450;
static const u32 TALMOR_LEVELDATA_RELIGHT_CONTROLLER_GUID = 12451;
static const u32 TALMOR_LEVELDATA_RELIGHT_TRIGGER_GUID = 12452;
static const u32 TALMOR_LEVELDATA_RELIGHT_ACTOR_ID = 12453;
static const u32 TALMOR_LEVELDATA_RELIGHT_ACTION = 0x51A7B1C0u;
static const u16 TALMOR_LEVELDATA_RELIGHT_BLOCK = 1;

void Talmor_LevelData_WriteCutsceneRelightLevel(Kelto_Chunk_Stream& s);

#endif
