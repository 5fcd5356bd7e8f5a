#ifndef KELTO_DIALOGUEENTITY_DIALOGUESYSTEM_H
#define KELTO_DIALOGUEENTITY_DIALOGUESYSTEM_H

// What the level's dialogue entities (controllers and graphs) need of the dialogue system:
// its events and lines by hash, and fresh dialogue flow graphs. The dialogue system installs
// itself here once it exists; until then nothing is installed, so a controller finds no
// event and a dialogue graph entity holds no graph, and both still load, relay and save.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_FlowGraph;

// The parts of a dialogue event a controller reads.
struct Kelto_DialogueEntity_Event
{
    enum PlayOrder : s32
    {
        PLAY_ORDER_SEQUENTIAL = 0,
        PLAY_ORDER_CYCLIC = 1,
        PLAY_ORDER_WEIGHTED_RANDOM = 2,
        PLAY_ORDER_SHUFFLED = 3,
    };

    s32 m_iPlayOrder = PLAY_ORDER_SEQUENTIAL;
    // Seconds after the end of a sequence before a trigger may start another.
    f32 m_fRepeatDelay = 0.0f;
    // Percent; 100 always plays.
    u8 m_ucChance = 100;
    u8 m_ucPriority = 100;
    // 0 for the default mixer.
    u32 m_uMixerHash = 0;
    // The hash of the dialogue line each of the event's line entries names.
    std::vector<u32> m_auLineHashes;
};

// The parts of a dialogue line a controller reads.
struct Kelto_DialogueEntity_Line
{
    u32 m_uHash = 0;
    // Matched against the controllers' character maps.
    u32 m_uSpeakerHash = 0;
};

class Kelto_DialogueEntity_DialogueSystem
{
public:
    virtual ~Kelto_DialogueEntity_DialogueSystem() {}

    // Null when no event has the hash. The event stays the system's and lives as long as
    // the level's dialogue data.
    virtual const Kelto_DialogueEntity_Event* FindEvent(u32 uEventHash) = 0;
    // Null when no line has the hash.
    virtual const Kelto_DialogueEntity_Line* FindLine(u32 uLineHash) = 0;
    // A new dialogue flow graph with its defaults (empty character map, default mixer,
    // priority 100), owned by the caller; null when none can be made.
    virtual Kelto_FlowGraph* CreateFlowGraph() = 0;

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_DialogueEntity_DialogueSystem* pxSystem);
    static Kelto_DialogueEntity_DialogueSystem* GetInstance();
};

#endif
