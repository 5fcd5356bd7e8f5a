#ifndef TALMOR_LEVELDATA_FULLSCREENMOVIES_H
#define TALMOR_LEVELDATA_FULLSCREENMOVIES_H

#include "tools/leveldata/talmor_leveldata_writer.h"

// The full-screen movie level ("TestLevel57"): a movie trigger (not played at level start) and
// two action triggers. The first triggers the movie trigger, which sends its 67-byte play
// message (212) to every client machine; the second sends a play message without data to every
// client machine, the shape of a damaged message.

static const u32 TALMOR_LEVELDATA_MOVIE_TRIGGER_GUID = 11850;
static const u32 TALMOR_LEVELDATA_MOVIE_ACTION_TRIGGER_GUID = 11851;
static const u32 TALMOR_LEVELDATA_SHORT_MOVIE_ACTION_TRIGGER_GUID = 11852;
static const u32 TALMOR_LEVELDATA_MOVIE_ACTION = 0x51A7B110u;
static const u32 TALMOR_LEVELDATA_SHORT_MOVIE_ACTION = 0x51A7B111u;
static const char TALMOR_LEVELDATA_MOVIE_NAME[] = "TestMovie57";
// The level carries no level logic: its blocks after the first.
static const u16 TALMOR_LEVELDATA_MOVIE_BLOCK = 1;
static const u16 TALMOR_LEVELDATA_SHORT_MOVIE_BLOCK = 2;

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_FullscreenMovieMessageBlocks();

void Talmor_LevelData_WriteFullscreenMovieLevel(Kelto_Chunk_Stream& rxStream);

#endif
