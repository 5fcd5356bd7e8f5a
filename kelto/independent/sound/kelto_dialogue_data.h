#ifndef KELTO_DIALOGUE_DATA_H
#define KELTO_DIALOGUE_DATA_H

// The level's dialogue records (events, lines and their templates), held by name hash in four
// maps that own them, and the character maps that give an event's characters their speakers.
// The record types are those the dialogue chunks fill (kelto_chunk_dialogue.h).

#include <utility>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"

// Pairs of (character hash, speaker GUID); the first pair of a character wins.
typedef std::vector<std::pair<u32, u32>> Kelto_Dialogue_CharacterMap;

class Kelto_Dialogue_Data
{
public:
    static constexpr u32 DEFAULT_TEMPLATE_HASH = 0x5C13D641u;

    // Find or create by name; *pbExisted is set when the record was there already.
    static Kelto_Dialogue_Event* CreateEvent(const char* szName, bool* pbExisted);
    static Kelto_Dialogue_Line* CreateLine(const char* szName, bool* pbExisted);
    static Kelto_Dialogue_EventTemplate* CreateEventTemplate(const char* szName, bool* pbExisted);
    static Kelto_Dialogue_LineTemplate* CreateLineTemplate(const char* szName, bool* pbExisted);

    static Kelto_Dialogue_Event* FindEvent(u32 uHash);
    static Kelto_Dialogue_Line* FindLine(u32 uHash);
    static Kelto_Dialogue_EventTemplate* FindEventTemplate(u32 uHash);
    static Kelto_Dialogue_LineTemplate* FindLineTemplate(u32 uHash);

    // Every event forgets its last played line and last play time.
    static void ResetPlayHistory();
    static void ClearAll();

    // 999 when the map has no pair for the character.
    static u32 LookupCharacter(const Kelto_Dialogue_CharacterMap& rxMap, u32 uCharacterHash);
    static bool ContainsSpeaker(const Kelto_Dialogue_CharacterMap& rxMap, u32 uSpeakerGuid);
    // Chunk form: u32 0, u32 pair count, the pairs. False for another first word or a count
    // the bytes left cannot hold (nothing is sized on an unchecked count).
    static bool ReadCharacterMap(Kelto_Chunk_Stream& rxStream, Kelto_Dialogue_CharacterMap& rxMap);
    static void WriteCharacterMap(Kelto_Chunk_Stream& rxStream, const Kelto_Dialogue_CharacterMap& rxMap);
};

#endif
