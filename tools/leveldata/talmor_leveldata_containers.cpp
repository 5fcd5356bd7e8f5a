// Containers: their collections, parts, events, forces, brains and routes. The parts it writes,
// and the levels that hold them: Containers (TestLevel30); ContainerEntities (TestLevel33);
// ContainerMessages (TestLevel40); ContainerEvents (TestLevel48); ContainerParts (TestLevel65);
// FallingCrate (TestLevel76); ContainerPickup (TestLevel82); ContainerForces (TestLevel75);
// ContainerBrain (TestLevel85); ContainerRoute (TestLevel87).

#include "tools/leveldata/talmor_leveldata_levels.h"

namespace
{
// A collection's "CONA" chunk: the children given, the one event given (none: no events), no
// listened meshes, and a state machine of one input whose states (their hashes given) each switch
// every child on; the root part's hash last.
void WriteSwitchedCollection(Kelto_Chunk_Stream& rxStream, u32 uRoot, const std::vector<u32>& auChildren,
                             const std::vector<u32>& auStates, Kelto_Event* pxEvent = nullptr)
{
    // The body is gathered in memory first, because the chunk writer takes a finished run of
    // bytes.
    Kelto_Chunk_Memory_Stream xCollection(512, true);
    // Collection record version 4. The word after the version is one that versions 0 to 3, written
    // out further down, do not have. The child list follows as a word 1, a count and the hashes,
    // so the count must equal the number of hashes written.
    xCollection << (s32)4 << 0u << 1u << (u32)auChildren.size();
    for (u32 uChild : auChildren)
        xCollection << uChild;
    // The event list's count is 1 only when an event is given, and the event's own body must then
    // follow at once. A count that disagrees with the body would shift every field after it.
    xCollection << 1u << (pxEvent ? 1u : 0u);
    if (pxEvent)
        pxEvent->WriteToChunkStream(xCollection);
    // The listened-mesh list, written with a count of zero.
    xCollection << 1u << 0u;
    // Machine version 1: the number of states, then the one input. With no states the count is 0
    // and the loop writes nothing, which is how Talmor_LevelData_WriteContainerPair gets a
    // collection without states.
    xCollection << (s32)1 << (u32)auStates.size() << 1u;
    for (u32 uState : auStates)
    {
        // State version 2: its hash, then an entry of three words for each child, then a closing
        // list of hash and float pairs. With two children a state takes ten words: three here, two
        // times three in the loop, and the closing count.
        xCollection << (s32)2 << uState << (u32)auChildren.size();
        // Every state gets the same entries, so a change of state alters the machine's current
        // state and leaves the children switched on.
        for (u32 uChild : auChildren)
            xCollection << uChild << Kelto_ContainerState::GetOnStateHash() << 0u;
        // The count of the closing list. It is empty, unlike that of the door's "open" state in
        // Talmor_LevelData_WriteDoorMachine.
        xCollection << 0u;
    }
    // The part's common tail, the same three words Talmor_LevelData_ContainerBase writes at
    // version 1. It is written by hand because the root comes as a ready hash and not as a name.
    xCollection << (s32)1 << uRoot << 0u;
    // The upper half of the version word is the definition's version, 1 here, and the lower half
    // is the chunk format's version, 0.
    Talmor_LevelData_WriteContainerChunk(rxStream, 0x00010000u, KeltoContainerClass_Collection,
                                         Talmor_LevelData_Bytes(xCollection));
}

// A container entity of record version 11 and no blueprint: placed active (or inactive, its
// template active), with the events given (each an event's ID and the block it sends), in the
// state given, no links, no tree data, the plane (0, -1, 0) through its base, and no brain.
void WriteContainerEntity(Kelto_Chunk_Stream& rxStream, u32 uGuid, u32 uRoot, const Kelto_Vector_3& xPosition,
                          u32 uState, bool bActive = true, const std::vector<std::pair<u16, u16>>& axEvents = {})
{
    // The fields below have no tags, so their order and widths are the format. They follow the
    // version 11 path through Talmor_LevelData_ContainerEntityRecord, and a change to one usually
    // needs the same change in the other.
    Kelto_Chunk_Memory_Stream s(128, true);
    s << 11u;
    // The server entity part. The two zeros stand where a blueprint and its type would go. The
    // first byte is the entity's own active flag; the second, its template's, stays 1 even for an
    // inactive container so that a later message can activate it.
    s << (s32)6 << 0u << 0u << (u8)(bActive ? 1 : 0) << (u8)1 << true << (s32)axEvents.size();
    // Both halves are 16 bits wide: the event's ID first, then the block it sends. The messages
    // level, for example, binds event 55 to its health block here.
    for (const std::pair<u16, u16>& rxEvent : axEvents)
        s << rxEvent.first << rxEvent.second;
    s << uRoot << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // The state must be one the root collection's machine defines. The word 1 before it belongs to
    // records of version 6 and later; versions 1 to 5 hold the bare hash.
    s << 1u << uState;
    s << 1u << 0u;
    s << (s32)0;
    // The count of the link-block list. Zero means that the record itself names no blocked link,
    // which the container route level depends on.
    s << 0u;
    // The y axis points down, so a normal of (0, -1, 0) points up. The entity's own position
    // serves as the point on the plane.
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    // The first of these four flags says whether a brain's record follows directly after it.
    // Setting it here without writing a brain would make the reader take the remaining flags for
    // brain data; the brain level shows the other form.
    s << false << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, KeltoEntityClass_Container, Talmor_LevelData_Bytes(s));
}
} // namespace

// Parts refer to each other by this hash, so a name must be spelled the same wherever a part is
// written, listed or named as a child.
u32 Talmor_LevelData_ContainerHash(const char* szName)
{
    return Kelto_GetHashID(szName);
}

// Writes the tail that ends a hand-written part record. It must be called after the part's own
// fields, since the hash sits behind them in the stream.
void Talmor_LevelData_ContainerBase(Kelto_Chunk_Stream& s, const char* szName, s32 iVersion)
{
    s << iVersion << Talmor_LevelData_ContainerHash(szName);
    // Version 0 ends at the hash. Mesh0 and Mesh2 are written that way (v % 2 is 0), while Mesh1
    // and Mesh3 carry this extra word.
    if (iVersion >= 1)
        s << 0u;
}

// Writes the machine for the collection "TestLevel30.Door": two states that switch one mesh on and
// off. The caller must already have written the collection's lists, because the machine comes
// after them.
void Talmor_LevelData_WriteDoorMachine(Kelto_Chunk_Stream& s)
{
    // This has to be a child the door's collection lists, and Mesh6 is one of the two it does.
    const u32 uMesh = Talmor_LevelData_ContainerHash("TestLevel30.Mesh6");
    s << (s32)1 << 2u << 2u;
    // The "open" state's single child entry: the mesh, the on state and a word 0.
    s << (s32)2 << Kelto_GetHashID("open") << 1u << uMesh << Kelto_ContainerState::GetOnStateHash() << 0u;
    // The closing list of "open" holds one entry, a hash and a float.
    s << 1u << Kelto_GetHashID("broken") << 50.0f;
    // The two zeros at the end are different fields: the first completes the mesh's entry, the
    // second is the count of an empty closing list.
    s << (s32)2 << Kelto_GetHashID("closed") << 1u << uMesh << Kelto_ContainerState::GetOffStateHash() << 0u << 0u;
}

// Lists the names and classifications of the parts Talmor_LevelData_WriteContainers writes, in the
// order it writes them. The door and "TestLevel30.Health" are written twice there but stand here
// once, and the two damaged chunks are left out because they carry no name. A part added or
// renamed there needs the same edit here.
std::vector<Talmor_LevelData_ContainerPart> Talmor_LevelData_ContainerParts()
{
    return {
        {"TestLevel30.Mesh0", 1}, {"TestLevel30.Mesh1", 1}, {"TestLevel30.Mesh2", 1}, {"TestLevel30.Mesh3", 1},
        {"TestLevel30.Mesh4", 1}, {"TestLevel30.Mesh5", 1}, {"TestLevel30.Mesh6", 1}, {"TestLevel30.Sound0", 2},
        {"TestLevel30.Sound1", 2}, {"TestLevel30.Collection0", 3}, {"TestLevel30.Collection1", 3},
        {"TestLevel30.Collection2", 3}, {"TestLevel30.Collection3", 3}, {"TestLevel30.Door", 3},
        {"TestLevel30.Attachment0", 4}, {"TestLevel30.Attachment1", 4}, {"TestLevel30.Attachment2", 4},
        {"TestLevel30.Attachment3", 4}, {"TestLevel30.Attachment4", 4}, {"TestLevel30.PFX0", 5},
        {"TestLevel30.PFX1", 5}, {"TestLevel30.PFX2", 5}, {"TestLevel30.Corona", 6}, {"TestLevel30.LightShaft0", 7},
        {"TestLevel30.LightShaft1", 7}, {"TestLevel30.Projector0", 8}, {"TestLevel30.Projector1", 8},
        {"TestLevel30.Projector2", 8}, {"TestLevel30.Projector3", 8}, {"TestLevel30.Photon0", 9},
        {"TestLevel30.Photon1", 9}, {"TestLevel30.Strobe", 10}, {"TestLevel30.GraphColour", 11},
        {"TestLevel30.Health0", 12}, {"TestLevel30.Health", 12}, {"TestLevel30.Physics", 13},
        {"TestLevel30.Blueprint0", 14}, {"TestLevel30.Blueprint1", 14}, {"TestLevel30.Radial0", 15},
        {"TestLevel30.Radial1", 15}, {"TestLevel30.Radial2", 15}, {"TestLevel30.Radial3", 15},
        {"TestLevel30.Linear", 16}, {"TestLevel30.TwoBody", 17}, {"TestLevel30.OneBody", 18},
        {"TestLevel30.Blocker", 19},
    };
}

// Writes one chunk for each part and record version. Old layouts are spelled out field by field,
// because the parts' own writers produce just their current layout; the newest form of most parts
// goes through that writer. The order of the fields in each hand-written body is therefore the
// thing under test and must not be tidied.
void Talmor_LevelData_WriteContainers(Kelto_Chunk_Stream& s)
{
    typedef Kelto_Chunk_Stream S;
    // The version word holds two numbers: the definition's version in the upper 16 bits and the
    // chunk format's in the lower 16. 0x00010000 is definition 1 in format 0, and 0x00020000 is
    // definition 2 in format 0.
    auto Chunk = [&s](u32 uClassification, const std::function<void(S&)>& fnWrite, u32 uVersionWord = 0x00010000u) {
        Talmor_LevelData_WriteContainerChunk(s, uVersionWord, uClassification, Talmor_LevelData_BodyOf(fnWrite));
    };
    // Writes a part object through its own writer. The hash is set first because the part's record
    // contains it.
    auto Part = [&Chunk](Kelto_Container& rxPart, const char* szName, u32 uVersionWord = 0x00010000u) {
        rxPart.SetHash(Talmor_LevelData_ContainerHash(szName));
        // The classification is read back from the object, so a caller must have set it before
        // this point.
        Chunk(rxPart.GetClassification() ? rxPart.GetClassification() : 0, [&](S& x) { rxPart.WriteToChunkStream(x); },
              uVersionWord);
    };
    const u32 uSkin = Kelto_GetHashID("Crate");
    // Meshes 0 to 3 in the old layouts, 4 and 5 in the newer one, 6 through the writer.
    for (s32 v = 0; v <= 3; ++v)
        Chunk(1, [&](S& x) {
            // Each mesh version keeps the fields of the one before and appends its own: version 1
            // adds two floats, version 2 a word, version 3 two more words. Version 0 thus has six
            // words before the tail and version 3 eleven.
            x << v << uSkin << 0u << 0x203u << 0x60000000u << 0x8000u;
            if (v >= 1)
                x << 1.0f << 2.0f;
            if (v >= 2)
                x << 7u;
            if (v >= 3)
                x << 8u << 9u;
            // Alternating the tail's version tests both tails: versions 0 and 2 get tail version
            // 0, versions 1 and 3 get tail version 1.
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Mesh" + std::to_string(v)).c_str(), v % 2);
        });
    for (s32 v = 4; v <= 5; ++v)
        Chunk(1, [&](S& x) {
            // Version 4 puts two bools between the flag words and the floats, so it is not version
            // 3 with something appended. The fields that used to be optional are all present from
            // here on.
            x << v << uSkin << 0u << 0xDu << 0x60000000u << 0x8000u << true << false << 1.0f << 2.0f << 7u << 8u << 9u;
            // Version 5 adds this one float at the end.
            if (v >= 5)
                x << 0.5f;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Mesh" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_Mesh xMesh;
        xMesh.SetClassification(1);
        xMesh.m_uSkinHash = uSkin;
        // Assigned and not OR-ed, so any flags the constructor set are replaced. The levels
        // further down mostly use |= to keep them.
        xMesh.m_uMeshFlags = 0x00018000u;
        Part(xMesh, "TestLevel30.Mesh6");
    }
    Chunk(2, [](S& x) {
        // Version 0 is a version and an event hash, with none of the flags that Sound1 sets below.
        x << (s32)0 << Kelto_GetHashID("Whoosh");
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Sound0");
    });
    {
        Kelto_Container_SoundEvent xSound;
        xSound.SetClassification(2);
        xSound.m_uSoundEventHash = Kelto_GetHashID("Whoosh");
        xSound.m_uSoundFlags = 0x5;
        Part(xSound, "TestLevel30.Sound1");
    }
    // Collections: children, then the lists and machines of their versions.
    const u32 uHealth = Talmor_LevelData_ContainerHash("TestLevel30.Health");
    // The collections name their children by hash, so a collection's chunk may come before its
    // children's. Mesh6 is already written at this point, while the health part follows much
    // later.
    const u32 uMesh = Talmor_LevelData_ContainerHash("TestLevel30.Mesh6");
    // A list in the newer layout: a word 1, then the count.
    auto EmptyList = [](S& x) { x << 1u << 0u; };
    // The child list from collection version 2 on. Versions 0 and 1 write the bare count without
    // the word 1 in front, and so do not use this helper.
    auto Children = [&](S& x) { x << 1u << 2u << uHealth << uMesh; };
    Chunk(3, [&](S& x) {
        // Version 0 holds two children and nothing else: no event list and no machine.
        x << (s32)0 << 2u << uHealth << uMesh;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection0");
    });
    // Version 1 adds a machine behind the bare child list. An entry in the old state is just the
    // child and its state hash; the third word and the closing list came with later state
    // versions.
    Chunk(3, [&](S& x) {
        // A machine record of version 0 holding a state of version 0.
        x << (s32)1 << 1u << uMesh << (s32)0 << 1u << (s32)0 << Kelto_GetHashID("open") << 1u << uMesh
          << Kelto_ContainerState::GetOnStateHash();
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection1");
    });
    Chunk(3, [&](S& x) {
        // An event with neither condition nor action, and a state of version 1.
        x << (s32)2;
        Children(x);
        // The first two words open the event list, as in EmptyList but with a count of 1. The five
        // after them are the event itself.
        x << 1u << 1u << 1u << 2u << 0u << 2u << 0u;
        // One state and one input. The state "open" has no child entries, and its closing list
        // holds a single pair, "closed" with 20.
        x << (s32)1 << 1u << 1u << (s32)1 << Kelto_GetHashID("open") << 0u << 1u << Kelto_GetHashID("closed") << 20.0f;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection2");
    });
    Chunk(3, [&](S& x) {
        // Version 3 adds the listened-mesh list between the events and the machine.
        x << (s32)3;
        Children(x);
        EmptyList(x);
        // One listened mesh, which is also a child of this collection.
        x << 1u << 1u << uMesh;
        // A machine with no states, so nothing but its input count follows.
        x << (s32)1 << 0u << 1u;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Collection3");
    });
    // Kept as a lambda so that the same bytes can be written twice: the repeat has to match the
    // first in name and version.
    auto Door = [&](S& x) {
        // Version 4 puts an extra word straight after the version. The rest is the version 3
        // order: children, events, listened meshes, machine.
        x << (s32)4 << 1u;
        Children(x);
        EmptyList(x);
        EmptyList(x);
        Talmor_LevelData_WriteDoorMachine(x);
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Door");
    };
    Chunk(3, Door);
    // The door again at the same version 1: refused, once reported.
    Chunk(3, Door);
    // Attachments of every version, hanging the mesh.
    for (s32 v = 0; v <= 4; ++v)
        Chunk(4, [&](S& x) {
            // The part to hang comes by hash, then its offset and orientation. These fields are
            // the same in all five versions.
            x << v << uMesh << Kelto_Vector_3(0.0f, 1.0f, 0.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
            if (v >= 1)
                x << Kelto_GetHashID("Hinge");
            // Versions 2 and 3 carry bools, one and two of them. Version 4 drops them for a single
            // flag word, so each version must take exactly one of these branches or none.
            if (v == 2 || v == 3)
            {
                x << true;
                if (v == 3)
                    x << false;
                // The bools leave the stream off its alignment. The padding restores it before the
                // tail, and a reader has to skip the same bytes.
                x.WriteAlignmentPadding();
            }
            if (v == 4)
                x << 0x3u;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Attachment" + std::to_string(v)).c_str());
        });
    for (s32 v = 0; v <= 2; ++v)
        Chunk(5, [&](S& x) {
            x << v;
            Kelto_Entity_PFX_EffectData xEffect;
            xEffect.m_uEffectTemplateHash = Kelto_GetHashID("Sparks");
            Kelto_Matrix_3x3 xOrientation;
            xOrientation.SetIdentity();
            // The effect data is written in its current form for every part version, at no offset
            // and unrotated. Just the fields behind it depend on v.
            xEffect.Write(x, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xOrientation);
            // Version 1 appends a word and version 2 a float after it, so PFX2 carries both.
            if (v >= 1)
                x << 3u;
            if (v >= 2)
                x << 0.5f;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.PFX" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_Corona xCorona;
        xCorona.SetClassification(6);
        Part(xCorona, "TestLevel30.Corona");
    }
    Chunk(7, [](S& x) {
        // Light-shaft parameters of version 0, without floats G and H.
        x << (s32)0 << (s32)0;
        // The same run of fields twice over: two floats, a colour, a word and two floats.
        for (int i = 0; i < 2; ++i)
            x << 1.0f << 2.0f << Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f) << 0u << 3.0f << 4.0f;
        x << 150.0f << 10.0f << 0.6f;
        // The shaft nests a full set of corona parameters, here the default ones in their current
        // layout, although the record around them is an old one.
        Kelto_Container_Corona_Param().WriteToChunkStream(x);
        Talmor_LevelData_ContainerBase(x, "TestLevel30.LightShaft0");
    });
    {
        Kelto_Container_LightShaft xShaft;
        xShaft.SetClassification(7);
        Part(xShaft, "TestLevel30.LightShaft1");
    }
    // Projectors: parameters of versions 0 to 2 (old flags corrected), then the writer's.
    for (s32 v = 0; v <= 2; ++v)
        Chunk(8, [&](S& x) {
            // Two versions stand side by side, the part's and its parameters'. The pairs written
            // are 0 and 0, 1 and 1, then 1 and 2.
            x << (s32)(v == 0 ? 0 : 1) << v << 1u << 2u;
            for (int i = 0; i < 15; ++i)
                x << 0.0f;
            // One more float from parameter version 1 on. It sits before the 2.0 that all three
            // versions have.
            if (v >= 1)
                x << 1.0f;
            x << 2.0f;
            // Six words that parameter version 2 no longer has, so versions 0 and 1 need them to
            // keep the flags below in place.
            if (v <= 1)
                for (int i = 0; i < 6; ++i)
                    x << 0u;
            x << 0x0105u << 0.0f << 0.0f;
            // Version 0 ends at the two floats above. Shadow parameters follow them from version 1
            // on, written by their own writer.
            if (v >= 1)
                Kelto_ShadowParameters().WriteToChunkStream(x);
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Projector" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_Projector xProjector;
        xProjector.SetClassification(8);
        Part(xProjector, "TestLevel30.Projector3");
    }
    Chunk(9, [](S& x) {
        x << (s32)0;
        // An old part record around default photon parameters in their current layout.
        Kelto_Container_Photon_Param().WriteToChunkStream(x);
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Photon0");
    });
    {
        Kelto_Container_Photon xPhoton;
        xPhoton.SetClassification(9);
        Part(xPhoton, "TestLevel30.Photon1");
        Kelto_Container_Strobe xStrobe;
        xStrobe.SetClassification(10);
        Part(xStrobe, "TestLevel30.Strobe");
        Kelto_Container_GraphColour xGraph;
        xGraph.SetClassification(11);
        // The curves are filled in because the graph is otherwise a default object; the colour
        // runs from black to white and the scalar from 0 to 1.
        xGraph.m_xParam.m_xColourCurve.SetLinear(2, Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f), Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f),
                                                 0.0f, 1.0f);
        xGraph.m_xParam.m_xScalarCurve.SetLinear(2, 0.0f, 1.0f, 0.0f, 1.0f);
        Part(xGraph, "TestLevel30.GraphColour");
    }
    Chunk(12, [](S& x) {
        x << (s32)0 << 100.0f << 100.0f;
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Health0");
    });
    {
        // The door's health at definition version 1, then 2, which replaces it.
        Kelto_Container_Health xHealth;
        // One object is written twice. Between the two writes just the initial health and the
        // version word change, so the value that survives, 80, shows which definition won.
        xHealth.SetClassification(12);
        xHealth.m_fInitialHealth = 60.0f;
        Part(xHealth, "TestLevel30.Health");
        xHealth.m_fInitialHealth = 80.0f;
        // The higher definition version is what lets this one replace the first. The repeated door
        // above keeps its version and is refused.
        Part(xHealth, "TestLevel30.Health", 0x00020000u);
        Kelto_Container_Physics xPhysics;
        xPhysics.SetClassification(13);
        Part(xPhysics, "TestLevel30.Physics");
    }
    Chunk(14, [](S& x) {
        // Version 0 with tail version 0: a type hash, a blueprint hash and the shortest tail.
        x << (s32)0 << Kelto_GetHashID("DOOR") << Kelto_GetHashID("Door.Heavy");
        Talmor_LevelData_ContainerBase(x, "TestLevel30.Blueprint0", 0);
    });
    {
        Kelto_Container_Blueprint xBlueprint;
        xBlueprint.SetClassification(14);
        xBlueprint.m_uBlueprintTypeHash = Kelto_GetHashID("DOOR");
        Part(xBlueprint, "TestLevel30.Blueprint1");
    }
    for (s32 v = 0; v <= 2; ++v)
        Chunk(15, [&](S& x) {
            // The three versions differ in what names and sizes the force: version 0 has just the
            // hash, version 1 the hash and a float, version 2 just the float. Version 2 is
            // therefore no superset of version 1.
            x << v << 1u;
            if (v <= 1)
                x << Kelto_GetHashID("Blast");
            if (v >= 1)
                x << 2.0f;
            Talmor_LevelData_ContainerBase(x, ("TestLevel30.Radial" + std::to_string(v)).c_str());
        });
    {
        Kelto_Container_RadialForce xRadial;
        xRadial.SetClassification(15);
        Part(xRadial, "TestLevel30.Radial3");
        Kelto_Container_LinearForce xLinear;
        xLinear.SetClassification(16);
        Part(xLinear, "TestLevel30.Linear");
        Kelto_Container_TwoBodyConstraint xTwo;
        xTwo.SetClassification(17);
        // The first body is named by its part hash, that of Mesh6; the second is left as the
        // constructor sets it.
        xTwo.m_uFirstBodyHash = uMesh;
        Part(xTwo, "TestLevel30.TwoBody");
        Kelto_Container_OneBodyConstraint xOne;
        xOne.SetClassification(18);
        Part(xOne, "TestLevel30.OneBody");
        Kelto_Container_WaypointBlocker xBlocker;
        xBlocker.SetClassification(19);
        xBlocker.m_uBlockerFlags = 2;
        Part(xBlocker, "TestLevel30.Blocker");
    }
    // Damaged: a mesh record of a version no reader knows, and a chunk format version of 1.
    Chunk(1, [](S& x) { x << (s32)7; });
    // The lower half of the version word is 1 here and 0 in every other chunk this function
    // writes.
    Chunk(1, [](S& x) { x << (s32)6; }, 0x00010001u);
}

Kelto_Vector_3 Talmor_LevelData_ContainerEntityPosition(u32 uIndex)
{
    // The entities stand in a row along x, one unit apart: index 0 is at x = 10, index 3 at x =
    // 13.
    return Kelto_Vector_3(10.0f + (f32)uIndex, 0.0f, 20.0f);
}

// Writes the smallest container that can be placed: a collection and its one mesh. The
// collection's machine has no states, so it switches nothing.
void Talmor_LevelData_WriteContainerPair(Kelto_Chunk_Stream& s, u32 uCollection, u32 uMesh)
{
    // No states.
    WriteSwitchedCollection(s, uCollection, {uMesh}, {});
    // The mesh keeps its constructor's values; no skin is named here.
    Kelto_Container_Mesh xMesh;
    Talmor_LevelData_WriteContainerPart(s, xMesh, KeltoContainerClass_Mesh, uMesh);
}

void Talmor_LevelData_WriteWreckDefinition(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteContainerPair(s, TALMOR_LEVELDATA_WRECK_CONTAINER, TALMOR_LEVELDATA_WRECK_MESH);
}

// Builds the record of one container entity in the layout of the given version. The conditions
// below stand in stream order, not in order of age: the field of version 10 comes before that of
// version 3. Keep each one where it is when adding another.
std::vector<u8> Talmor_LevelData_ContainerEntityRecord(u32 uVersion, const Kelto_Vector_3& xPosition)
{
    Kelto_Chunk_Memory_Stream s(64, true);
    // The record's version varies, but the server entity part inside it is version 6 in every
    // case.
    s << uVersion;
    // The server entity part: version 6, no blueprint, active, freezable, no events.
    s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
    s << TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT << xPosition << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // Version 0 has no state at all, versions 1 to 5 a bare hash, and versions 6 and later a word
    // 1 before the hash.
    if (uVersion >= 6)
        s << 1u << Kelto_ContainerState::GetOnStateHash();
    else if (uVersion >= 1)
        s << Kelto_ContainerState::GetOnStateHash();
    // A field that just versions 2 and 3 have. Version 3 also takes the zero of the "3 and later"
    // case below, so it writes two zeros in a row and version 2 one.
    if (uVersion == 2 || uVersion == 3)
        s << (s32)0;
    // The list for the children's further data, as a word 1 and a count of zero, placed directly
    // after the state.
    if (uVersion >= 10)
        s << 1u << 0u;
    if (uVersion >= 3)
        s << (s32)0;
    // The link-block list with one entry, a pair of 16-bit numbers, 1 and 2. WriteContainerEntity
    // leaves this list empty.
    if (uVersion >= 5)
        s << 1u << (u16)1 << (u16)2;
    // The plane through the base, as its normal and a point on it.
    if (uVersion >= 7)
        s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << xPosition;
    // The flag for a brain. It is false, so no brain record may follow it.
    if (uVersion >= 8)
        s << false;
    if (uVersion >= 9)
        s << false;
    // These two flags end the record. The first is true here, whereas WriteContainerEntity writes
    // both as false.
    if (uVersion >= 11)
        s << true << false;
    return Talmor_LevelData_Bytes(s);
}

// Places one entity for each record version. All of them share the single collection and mesh
// written first, so they differ in layout, GUID and position alone.
void Talmor_LevelData_WriteContainerEntities(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteContainerPair(s, TALMOR_LEVELDATA_CONTAINER_ENTITY_ROOT, TALMOR_LEVELDATA_CONTAINER_ENTITY_MESH);
    u32 uIndex = 0;
    for (u32 uVersion : TALMOR_LEVELDATA_CONTAINER_ENTITY_VERSIONS)
    {
        // GUID and position come from the same index, so the nth version in the list is the nth
        // entity of the row. Reordering the version list therefore moves entities and changes
        // their GUIDs.
        Talmor_LevelData_WriteEntityBody(s, TALMOR_LEVELDATA_CONTAINER_ENTITY_FIRST_GUID + uIndex, KeltoEntityClass_Container,
                                         Talmor_LevelData_ContainerEntityRecord(uVersion,
                                                                                Talmor_LevelData_ContainerEntityPosition(uIndex)));
        ++uIndex;
    }
}

Kelto_Vector_3 Talmor_LevelData_ContainerMessagesPosition()
{
    return Kelto_Vector_3(12.0f, 0.0f, 24.0f);
}

// Gives the message blocks the level's sends refer to by number, so the order here must agree with
// the block constants. The action trigger sends the first, which opens the container; the
// container's own events send the other two, which mark on the clients that the events fired.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerMessageBlocks()
{
    const u32 uToAll = (u32)KELTO_GUID_ALL_CLIENTMACHINES;
    const u32 uNoSource = (u32)KELTO_GUID_UNREGISTERED;
    // An entry is the message, its target, the size of its payload in bytes and the payload's
    // words: 4 bytes for one word, 8 for two. The size must be kept in step with the words.
    return {{(u16)KELTO_MSG_CONTAINER_CHANGE_STATE, TALMOR_LEVELDATA_CMSG_CONTAINER_GUID, 4, {TALMOR_LEVELDATA_CMSG_OPEN}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_CMSG_ACTIVATED_MARK, uNoSource}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, uToAll, 8, {TALMOR_LEVELDATA_CMSG_HEALTH_MARK, uNoSource}}};
}

// Writes the container's parts, the container and the trigger that opens it. The container starts
// closed, so the state change the trigger sends is a real change.
void Talmor_LevelData_WriteContainerMessagesLevel(Kelto_Chunk_Stream& rxStream)
{
    // Two states that switch both children on.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CMSG_ROOT, {TALMOR_LEVELDATA_CMSG_HEALTH, TALMOR_LEVELDATA_CMSG_MESH},
                            {TALMOR_LEVELDATA_CMSG_CLOSED, TALMOR_LEVELDATA_CMSG_OPEN});
    Kelto_Container_Health xHealth;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CMSG_HEALTH);
    Kelto_Container_Mesh xMesh;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CMSG_MESH);
    // Closed, its events 0 and 55 bound.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CMSG_CONTAINER_GUID, TALMOR_LEVELDATA_CMSG_ROOT,
                         Talmor_LevelData_ContainerMessagesPosition(), TALMOR_LEVELDATA_CMSG_CLOSED, true,
                         {{(u16)0, TALMOR_LEVELDATA_CMSG_ACTIVATED_BLOCK}, {(u16)55, TALMOR_LEVELDATA_CMSG_HEALTH_BLOCK}});
    // The action trigger stays active, so the action can be named again.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CMSG_TRIGGER_GUID, TALMOR_LEVELDATA_CMSG_OPEN_BLOCK,
                                        TALMOR_LEVELDATA_CMSG_OPEN_ACTION, false);
}

// The two ends of a relay. The trigger sends the first block to break the container; the
// collection's event then makes the container send the second to every client machine.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerEventBlocks()
{
    return {{(u16)KELTO_MSG_CONTAINER_CHANGE_STATE, TALMOR_LEVELDATA_CEVT_CONTAINER_GUID, 4, {TALMOR_LEVELDATA_CEVT_BROKEN}},
            {(u16)KELTO_MSG_START_SHAKE_EVENT, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 8,
             {TALMOR_LEVELDATA_CEVT_RELAY_MARK, (u32)KELTO_GUID_UNREGISTERED}}};
}

// Writes a chain of steps: the named action sends a state change, the collection reaches its
// broken state, its event fires, the container raises an event of its own, and the block bound to
// that event goes to the clients. Each link is a shared constant, so changing one end alone breaks
// the chain.
void Talmor_LevelData_WriteContainerEventLevel(Kelto_Chunk_Stream& rxStream)
{
    // The shake the mark starts, so that the server's own client side finds it.
    Talmor_LevelData_WriteCameraShakeBlueprint(rxStream, TALMOR_LEVELDATA_CEVT_RELAY_MARK);
    // The event belongs to the collection and is written inside its chunk, so it must be complete
    // before WriteSwitchedCollection is called.
    Kelto_Event xEvent;
    auto* pxCondition = new Kelto_EventCondition_ContainerCollectionStateChangedTo;
    // The target has to be one of the two states given to the collection below, and not the one
    // the container starts in, or no change to it would come from the action.
    pxCondition->SetTargetState(TALMOR_LEVELDATA_CEVT_BROKEN);
    xEvent.SetCondition(pxCondition);
    auto* pxAction = new Kelto_EventAction_ContainerEntitySendMessages;
    // This ID must equal the one in the container entity's event list; that match is what ties the
    // collection's action to the relay block.
    pxAction->SetEventID(TALMOR_LEVELDATA_CEVT_EVENT_ID);
    xEvent.SetAction(pxAction);
    // Two states that switch both children on.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CEVT_ROOT, {TALMOR_LEVELDATA_CEVT_HEALTH, TALMOR_LEVELDATA_CEVT_MESH},
                            {TALMOR_LEVELDATA_CEVT_WHOLE, TALMOR_LEVELDATA_CEVT_BROKEN}, &xEvent);
    Kelto_Container_Health xHealth;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CEVT_HEALTH);
    Kelto_Container_Mesh xMesh;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CEVT_MESH);
    // Whole, its event 7 bound.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CEVT_CONTAINER_GUID, TALMOR_LEVELDATA_CEVT_ROOT,
                         Kelto_Vector_3(-12.0f, 0.0f, 24.0f), TALMOR_LEVELDATA_CEVT_WHOLE, true,
                         {{TALMOR_LEVELDATA_CEVT_EVENT_ID, TALMOR_LEVELDATA_CEVT_RELAY_BLOCK}});
    // The action trigger stays active, so the action can be named again.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CEVT_TRIGGER_GUID, TALMOR_LEVELDATA_CEVT_BREAK_BLOCK,
                                        TALMOR_LEVELDATA_CEVT_BREAK_ACTION, false);
}

// Writes one container that holds a part of nearly every kind, all on in a single state, so that
// each kind gets built and run.
void Talmor_LevelData_WriteContainerPartsLevel(Kelto_Chunk_Stream& rxStream)
{
    // The hung mesh is not in this list, because it comes in through the attachment. Every other
    // part written below is a child and needs its hash here.
    const std::vector<u32> auChildren = {TALMOR_LEVELDATA_CPRT_SOUND,     TALMOR_LEVELDATA_CPRT_EFFECT, TALMOR_LEVELDATA_CPRT_CORONA,
                              TALMOR_LEVELDATA_CPRT_SHAFT,     TALMOR_LEVELDATA_CPRT_PROJECTOR,
                              TALMOR_LEVELDATA_CPRT_PHOTON,    TALMOR_LEVELDATA_CPRT_STROBE, TALMOR_LEVELDATA_CPRT_GRAPH,
                              TALMOR_LEVELDATA_CPRT_MESH,      TALMOR_LEVELDATA_CPRT_ATTACHMENT,
                              TALMOR_LEVELDATA_CPRT_HEALTH,    TALMOR_LEVELDATA_CPRT_PHYSICS,
                              TALMOR_LEVELDATA_CPRT_BLUEPRINT, TALMOR_LEVELDATA_CPRT_RADIAL,
                              TALMOR_LEVELDATA_CPRT_LINEAR,    TALMOR_LEVELDATA_CPRT_TWOBODY,
                              TALMOR_LEVELDATA_CPRT_ONEBODY,   TALMOR_LEVELDATA_CPRT_BLOCKER};
    // One state that switches every child on.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CPRT_ROOT, auChildren, {TALMOR_LEVELDATA_CPRT_LIT});

    // No sound event and no effect template: the parts run without anything to play.
    Kelto_Container_SoundEvent xSound;
    // Set by plain assignment; the sound event's hash is left as constructed, so there is nothing
    // to play.
    xSound.m_uSoundFlags = 0x2;
    Talmor_LevelData_WriteContainerPart(rxStream, xSound, KeltoContainerClass_SoundEvent, TALMOR_LEVELDATA_CPRT_SOUND);
    Kelto_Container_PFX xEffect;
    xEffect.m_uValue = 0x4;
    xEffect.m_fValue = 0.0f;
    xEffect.m_xEffectData.m_uEffectTemplateHash = 0;
    // The delays before a restart lie between one and two seconds. They stay in the record
    // although no template is named.
    xEffect.m_xEffectData.m_fRetriggerDelayMin = 1.0f;
    xEffect.m_xEffectData.m_fRetriggerDelayMax = 2.0f;
    Talmor_LevelData_WriteContainerPart(rxStream, xEffect, KeltoContainerClass_PFX, TALMOR_LEVELDATA_CPRT_EFFECT);
    // Every light follows the strobe and the colour graph.
    Kelto_Container_Corona xCorona;
    xCorona.m_xParam.m_uMode = 0x4 | 0x18;
    Talmor_LevelData_WriteContainerPart(rxStream, xCorona, KeltoContainerClass_Corona, TALMOR_LEVELDATA_CPRT_CORONA);
    Kelto_Container_LightShaft xShaft;
    // The shaft keeps its mode in the corona parameters nested inside it, so the same bits as the
    // corona's are set one level deeper.
    xShaft.m_xParam.m_xCorona.m_uMode = 0x4 | 0x18;
    Talmor_LevelData_WriteContainerPart(rxStream, xShaft, KeltoContainerClass_LightShaft, TALMOR_LEVELDATA_CPRT_SHAFT);
    Kelto_Container_Projector xProjector;
    // The projector has its own flag layout, so its bits differ from the corona's although it is
    // meant to follow the same strobe and graph.
    xProjector.m_xParam.m_uProjectorFlags = 0x2 | 0x800 | 0x7000;
    xProjector.m_xParam.m_afValues[0] = 1.0f;
    xProjector.m_xParam.m_afValues[2] = 8.0f;
    xProjector.m_xParam.m_afValues[4] = xProjector.m_xParam.m_afValues[5] = xProjector.m_xParam.m_afValues[6] = 1.0f;
    xProjector.m_xParam.m_afValues[7] = 0.5f;
    Talmor_LevelData_WriteContainerPart(rxStream, xProjector, KeltoContainerClass_Projector, TALMOR_LEVELDATA_CPRT_PROJECTOR);
    Kelto_Container_Photon xPhoton;
    xPhoton.m_xParam.m_afValuesA[0] = xPhoton.m_xParam.m_afValuesA[1] = xPhoton.m_xParam.m_afValuesA[2] = 1.0f;
    xPhoton.m_xParam.m_afValuesA[3] = 6.0f;
    // The photon's mode word has yet another layout. Do not copy bits from one light to another.
    xPhoton.m_xParam.m_uValueE = 0x8 | 0x70;
    Talmor_LevelData_WriteContainerPart(rxStream, xPhoton, KeltoContainerClass_Photon, TALMOR_LEVELDATA_CPRT_PHOTON);
    Kelto_Container_Strobe xStrobe;
    // All four strobe values are the same quarter, so the pattern is regular.
    xStrobe.m_afValues[0] = xStrobe.m_afValues[1] = 0.25f;
    xStrobe.m_afValues[2] = xStrobe.m_afValues[3] = 0.25f;
    Talmor_LevelData_WriteContainerPart(rxStream, xStrobe, KeltoContainerClass_Strobe, TALMOR_LEVELDATA_CPRT_STROBE);
    Kelto_Container_GraphColour xGraph;
    xGraph.m_xParam.m_uValue = 0x1 | 0x2 | 0x4 | 0x8;
    xGraph.m_xParam.m_fValue = 2.0f;
    // Alpha falls from 1 to 0.5 along with the colour, so the tint changes in all four channels
    // but green, which stays at 0.5.
    xGraph.m_xParam.m_xColourCurve.SetLinear(16, Kelto_RGBA(1.0f, 0.5f, 0.0f, 1.0f), Kelto_RGBA(0.0f, 0.5f, 1.0f, 0.5f), 0.0f, 1.0f);
    xGraph.m_xParam.m_xScalarCurve.SetLinear(16, 0.2f, 0.4f, 0.0f, 1.0f);
    Talmor_LevelData_WriteContainerPart(rxStream, xGraph, KeltoContainerClass_GraphColour, TALMOR_LEVELDATA_CPRT_GRAPH);

    // The lamp's skin: one bone, no vertices, a section box 0.5 m on each side.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CPRT_SKIN, 14, 1, 0);
    // The section box is written by hand as a chunk of its own, tied to the skin by the name
    // string that both carry.
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_CPRT_SKIN);
    // Three pairs of minimum and maximum, one for each axis: 0.25 - (-0.25) gives the 0.5 m side.
    rxStream << 1u << -0.25f << 0.25f << -0.25f << 0.25f << -0.25f << 0.25f << 1u;
    rxStream.EndChunk();
    // A static lamp the colour graph tints, and a second one that the attachment hangs below it.
    Kelto_Container_Mesh xMesh;
    // The mesh finds its skin by the hash of the same name the skin chunk was written under.
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CPRT_SKIN);
    xMesh.m_uMeshFlags |= 0x200u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CPRT_MESH);
    // The same object is written again under a second hash, so the two lamps are alike in
    // everything else. A change to xMesh above affects both.
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CPRT_HUNG_MESH);
    Kelto_Container_Attachment xAttachment;
    xAttachment.m_uAttachedPartHash = TALMOR_LEVELDATA_CPRT_HUNG_MESH;
    // With y pointing down, an offset of +1 puts the second lamp one metre below the first.
    xAttachment.m_xOffset = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    Talmor_LevelData_WriteContainerPart(rxStream, xAttachment, KeltoContainerClass_Attachment,
                                        TALMOR_LEVELDATA_CPRT_ATTACHMENT);
    Kelto_Container_Health xHealth;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CPRT_HEALTH);
    // From here to the blocker the parts keep their constructor's values; they are present so that
    // each kind is read and built.
    Kelto_Container_Physics xPhysics;
    Talmor_LevelData_WriteContainerPart(rxStream, xPhysics, KeltoContainerClass_Physics, TALMOR_LEVELDATA_CPRT_PHYSICS);
    // No blueprint of the type, no force to apply and no bodies to join: the parts are built and wait.
    Kelto_Container_Blueprint xBlueprint;
    Talmor_LevelData_WriteContainerPart(rxStream, xBlueprint, KeltoContainerClass_Blueprint,
                                        TALMOR_LEVELDATA_CPRT_BLUEPRINT);
    Kelto_Container_RadialForce xRadial;
    Talmor_LevelData_WriteContainerPart(rxStream, xRadial, KeltoContainerClass_RadialForce, TALMOR_LEVELDATA_CPRT_RADIAL);
    Kelto_Container_LinearForce xLinear;
    Talmor_LevelData_WriteContainerPart(rxStream, xLinear, KeltoContainerClass_LinearForce, TALMOR_LEVELDATA_CPRT_LINEAR);
    Kelto_Container_TwoBodyConstraint xTwoBody;
    Talmor_LevelData_WriteContainerPart(rxStream, xTwoBody, KeltoContainerClass_TwoBodyConstraint,
                                        TALMOR_LEVELDATA_CPRT_TWOBODY);
    Kelto_Container_OneBodyConstraint xOneBody;
    Talmor_LevelData_WriteContainerPart(rxStream, xOneBody, KeltoContainerClass_OneBodyConstraint,
                                        TALMOR_LEVELDATA_CPRT_ONEBODY);
    Kelto_Container_WaypointBlocker xBlocker;
    Talmor_LevelData_WriteContainerPart(rxStream, xBlocker, KeltoContainerClass_WaypointBlocker,
                                        TALMOR_LEVELDATA_CPRT_BLOCKER);

    // The container entity: no events, lit.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CPRT_CONTAINER_GUID, TALMOR_LEVELDATA_CPRT_ROOT,
                         Kelto_Vector_3(8.0f, 0.0f, 16.0f), TALMOR_LEVELDATA_CPRT_LIT);
}

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_FallingCrateMessageBlocks()
{
    // The message goes to the server with two words of payload, 8 bytes: the entity that the force
    // comes from and the blueprint of its strengths.
    return {{(u16)KELTO_MSG_APPLY_RADIAL_FORCE, (u32)KELTO_GUID_SERVER, 8,
             {TALMOR_LEVELDATA_CRATE_SOURCE_GUID, TALMOR_LEVELDATA_CRATE_FORCES}}};
}

// Writes the push for the falling crate: the blueprint of forces, a second container as the place
// the force comes from, and a timer that sends the message. It names the crate's skin without
// writing it, so that skin must be written by the caller.
void Talmor_LevelData_WriteFallingCratePush(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // The last number on the next line, 6, is the count of properties and has to match the six
    // pairs in the loop.
    rxStream << (u32)3 << (s32)1 << Kelto_ApplyForceData::uFORCES_TYPE_HASH << (s32)1;
    rxStream << TALMOR_LEVELDATA_CRATE_FORCES << (u32)10 << TALMOR_LEVELDATA_CRATE_FORCES << (u32)0 << (s32)6;
    // No damage, and the same force of 6 near and far. From origin to origin the source is about
    // 4.0 from the crate's starting place (2 across, 3.5 up) and about 2.1 from where it rests (2
    // across, 0.5 down), so it is within the far distance of 6 in both.
    for (const auto& [uKey, fValue] : {std::pair<u32, f32>{Kelto_ApplyForceData::uDAMAGE_NEAR_KEY, 0.0f},
                                       {Kelto_ApplyForceData::uDAMAGE_FAR_KEY, 0.0f},
                                       {Kelto_ApplyForceData::uNEAR_DISTANCE_KEY, 3.0f},
                                       {Kelto_ApplyForceData::uFAR_DISTANCE_KEY, 6.0f},
                                       {Kelto_ApplyForceData::uFORCE_NEAR_KEY, 6.0f},
                                       {Kelto_ApplyForceData::uFORCE_FAR_KEY, 6.0f}})
    {
        u32 uBits = 0;
        // The value's slot is a 32-bit word, so the float's bits are copied unchanged: 3.0 becomes
        // 0x40400000. A cast would store the integer 3 instead.
        std::memcpy(&uBits, &fValue, 4);
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << uBits;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();

    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CRATE_SOURCE_ROOT,
                            {TALMOR_LEVELDATA_CRATE_SOURCE_MESH, TALMOR_LEVELDATA_CRATE_ATTACHMENT},
                            {TALMOR_LEVELDATA_CRATE_SOURCE_SHOWN});
    // Neither mesh has a body (option 0x10) or takes line tests (0x20): the pushed crate meets
    // nothing of them.
    Kelto_Container_Mesh xMesh;
    // The skin the falling crate itself uses, so no second skin chunk is needed.
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CRATE_SKIN);
    xMesh.m_uMeshFlags |= 0x10u | 0x20u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CRATE_SOURCE_MESH);
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CRATE_HUNG_MESH);
    Kelto_Container_Attachment xAttachment;
    // The hung mesh comes in through this hash and is not among the collection's children, as in
    // the parts level.
    xAttachment.m_uAttachedPartHash = TALMOR_LEVELDATA_CRATE_HUNG_MESH;
    xAttachment.m_uMarkerHash = TALMOR_LEVELDATA_CRATE_MISSING_MARKER;
    Talmor_LevelData_WriteContainerPart(rxStream, xAttachment, KeltoContainerClass_Attachment,
                                        TALMOR_LEVELDATA_CRATE_ATTACHMENT);

    // The container entity, as the crate's.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CRATE_SOURCE_GUID, TALMOR_LEVELDATA_CRATE_SOURCE_ROOT,
                         Kelto_Vector_3(-10.0f, -0.5f, 16.0f), TALMOR_LEVELDATA_CRATE_SOURCE_SHOWN);

    // A one-shot timer, active from the start, sending the push.
    Kelto_Chunk_Memory_Stream xTimer(64, true);
    Talmor_LevelData_WriteTriggerParts(xTimer, TALMOR_LEVELDATA_CRATE_PUSH_BLOCK);
    // The same time fills both delay fields.
    xTimer << (s32)4 << TALMOR_LEVELDATA_CRATE_PUSH_SECONDS << TALMOR_LEVELDATA_CRATE_PUSH_SECONDS << 0u;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CRATE_PUSH_TIMER_GUID, KeltoEntityClass_TimeTrigger,
                                     Talmor_LevelData_Bytes(xTimer));
}

// Writes the crate's skin and animation, its container and finally the push. The crate hangs in
// the air while its animation plays, then becomes dynamic and falls.
void Talmor_LevelData_WriteFallingCrateLevel(Kelto_Chunk_Stream& rxStream)
{
    // The skin: one bone, no vertices, and a section box 1 m on each side around the bone.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CRATE_SKIN, 14, 1, 0);
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_CRATE_SKIN, 1, Kelto_Vector_3(0.5f, 0.5f, 0.5f));
    // The animation lasts one second, which is how long the crate waits before it falls.
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_CRATE_ANIMATION, 1, 1.0f, false, 0.0f);

    // One state that shows the crate.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CRATE_ROOT, {TALMOR_LEVELDATA_CRATE_PHYSICS, TALMOR_LEVELDATA_CRATE_MESH},
                            {TALMOR_LEVELDATA_CRATE_SHOWN});
    Kelto_Container_Physics xPhysics;
    Talmor_LevelData_WriteContainerPart(rxStream, xPhysics, KeltoContainerClass_Physics, TALMOR_LEVELDATA_CRATE_PHYSICS);
    // A mesh in its collection's block that turns dynamic when its animation ends.
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CRATE_SKIN);
    // Without a finite animation the mesh would have no end to turn dynamic at, so the name must
    // match the animation chunk written above.
    xMesh.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_CRATE_ANIMATION);
    xMesh.m_uMeshFlags |= 0x40u | 0x800000u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CRATE_MESH);
    // Shown, no events. The skin's box reaches 2 m above its origin (the model's -y is up), so the
    // crate's bottom is its origin, 4 m above the floor, and it rests with its origin on the floor.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CRATE_CONTAINER_GUID, TALMOR_LEVELDATA_CRATE_ROOT,
                         Kelto_Vector_3(-8.0f, -4.0f, 16.0f), TALMOR_LEVELDATA_CRATE_SHOWN);

    // Called last because it uses the skin written at the top of this function. Its own parts,
    // container and timer have separate hashes and GUIDs.
    Talmor_LevelData_WriteFallingCratePush(rxStream);
}

// Writes the skin, the animation and the mesh that names both, then the pickup. No container
// entity is placed here: the mesh part is the container, and the pickup refers to it through its
// blueprint.
void Talmor_LevelData_WriteContainerPickupLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CONTAINER_PICKUP_SKIN, 14, 1, 0);
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_CONTAINER_PICKUP_SKIN, 1,
                                       Kelto_Vector_3(0.25f, 0.25f, 0.25f));
    // 600 seconds, the ten minutes of the animation, so it will not end during a short test.
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_CONTAINER_PICKUP_ANIMATION, 1, 600.0f, false, 0.0f);

    // The mesh ticks while its long animation plays.
    Kelto_Container_Mesh xMesh;
    // The pickup's constructor sets its skin ID from the same name, so the mesh and the pickup
    // agree on the skin.
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CONTAINER_PICKUP_SKIN);
    xMesh.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_CONTAINER_PICKUP_ANIMATION);
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CONTAINER_PICKUP_MESH);

    // Declared before the entity is made, so that it exists while the entity is constructed and
    // written.
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ContainerPickup());
}

void Talmor_LevelData_WriteForcesBlueprint(Kelto_Chunk_Stream& rxStream)
{
    // Writes one float property. The word before the value is 1 for a float, whereas the soldier's
    // blueprint in the route level has 3 there for a hash.
    const auto Float = [&](u32 uKey, f32 fValue) {
        u32 uBits = 0;
        // Copies the bits and does not convert the number: 60.0 is stored as 0x42700000.
        std::memcpy(&uBits, &fValue, 4);
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << uBits;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Kelto_ApplyForceData::uFORCES_TYPE_HASH << (s32)1;
    // The closing 6 is the count of properties, so a Float call added or removed below must change
    // it too.
    rxStream << TALMOR_LEVELDATA_CFRC_FORCES << (u32)10 << TALMOR_LEVELDATA_CFRC_FORCES << (u32)0 << (s32)6;
    // Near and far damage are equal, so the distance between them makes no difference. Against the
    // crate's health of 100 one unreduced hit leaves 40, and a second is more than what is left.
    Float(Kelto_ApplyForceData::uDAMAGE_NEAR_KEY, 60.0f);
    Float(Kelto_ApplyForceData::uDAMAGE_FAR_KEY, 60.0f);
    Float(Kelto_ApplyForceData::uNEAR_DISTANCE_KEY, 5.0f);
    Float(Kelto_ApplyForceData::uFAR_DISTANCE_KEY, 10.0f);
    Float(Kelto_ApplyForceData::uFORCE_NEAR_KEY, 3.0f);
    Float(Kelto_ApplyForceData::uFORCE_FAR_KEY, 3.0f);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes a crate that damages and pushes itself: both force parts use the one forces blueprint and
// act on the container they are part of. The health part is there to take the damage and the mesh
// to give the force a body.
void Talmor_LevelData_WriteContainerForcesLevel(Kelto_Chunk_Stream& rxStream)
{
    // The crate's skin: two bones, each with a unit section box, so that it gets a box body.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CFRC_SKIN);
    // The count of 2 must match the skin's bones. The vector holds half sizes, so 0.5 makes a box
    // one unit wide.
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_CFRC_SKIN, 2, Kelto_Vector_3(0.5f, 0.5f, 0.5f));
    Talmor_LevelData_WriteForcesBlueprint(rxStream);

    // One state that switches every child on.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CFRC_ROOT,
                            {TALMOR_LEVELDATA_CFRC_MESH, TALMOR_LEVELDATA_CFRC_HEALTH, TALMOR_LEVELDATA_CFRC_RADIAL,
                             TALMOR_LEVELDATA_CFRC_LINEAR},
                            {TALMOR_LEVELDATA_CFRC_ON});

    // A dynamic body of its own (options 0x40 and 0x100).
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CFRC_SKIN);
    // Assigned outright, so these two options are the mesh's whole set of flags.
    xMesh.m_uMeshFlags = 0x40u | 0x100u;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CFRC_MESH);
    Kelto_Container_Health xHealth;
    xHealth.m_fInitialHealth = 100.0f;
    xHealth.m_fMaximumHealth = 100.0f;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CFRC_HEALTH);
    // Aimed at its own container, from a quarter second on, every half second.
    Kelto_Container_RadialForce xRadial;
    xRadial.SetBlueprintHash(TALMOR_LEVELDATA_CFRC_FORCES);
    xRadial.m_uForceWord = 0x4;
    // The first firing and the interval: the part fires at 0.25, 0.75, 1.25 seconds and so on.
    xRadial.m_fFloatA = 0.25f;
    xRadial.m_fFloatB = 0.5f;
    Talmor_LevelData_WriteContainerPart(rxStream, xRadial, KeltoContainerClass_RadialForce, TALMOR_LEVELDATA_CFRC_RADIAL);
    // Once, at half a second, between the radial firings: it pushes its own container's bodies
    // within 5 units along its +z.
    Kelto_Container_LinearForce xLinear;
    xLinear.SetBlueprintHash(TALMOR_LEVELDATA_CFRC_FORCES);
    xLinear.m_uValue = 0x4;
    // Half a second falls midway between the radial firings at 0.25 and 0.75, so the two kinds of
    // push can be told apart.
    xLinear.m_fValueA = 0.5f;
    // No interval, which makes this a single firing.
    xLinear.m_fValueB = 0.0f;
    xLinear.m_fValueC = 5.0f;
    Talmor_LevelData_WriteContainerPart(rxStream, xLinear, KeltoContainerClass_LinearForce, TALMOR_LEVELDATA_CFRC_LINEAR);

    // The container entity, as the parts level's, on, 6 m above the floor (y points down): pushed
    // down, the crate lands and stays within the range its records carry.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CFRC_CRATE_GUID, TALMOR_LEVELDATA_CFRC_ROOT,
                         Kelto_Vector_3(8.0f, -6.0f, 16.0f), TALMOR_LEVELDATA_CFRC_ON);
}

std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_ContainerBrainMessageBlocks()
{
    // An activation carries no payload, so its size is 0 and its word list is empty.
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CBRAIN_CONTAINER_GUID, 0, {}}};
}

// Writes a container that moves itself: once the trigger activates it, its brain runs a tree whose
// first action teleports it to the target. The blueprint links the two, since the entity names the
// blueprint and the blueprint names the tree.
void Talmor_LevelData_WriteContainerBrainLevel(Kelto_Chunk_Stream& rxStream)
{
    // The collection: one child, the health part, switched on by its one state.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CBRAIN_ROOT, {TALMOR_LEVELDATA_CBRAIN_HEALTH},
                            {TALMOR_LEVELDATA_CBRAIN_STATE});
    Kelto_Container_Health xHealth;
    Talmor_LevelData_WriteContainerPart(rxStream, xHealth, KeltoContainerClass_Health, TALMOR_LEVELDATA_CBRAIN_HEALTH);

    // The brain's tree: a teleport to the target, turned a quarter about y, then a True that keeps running.
    Talmor_LevelData_WriteTreeBlueprints(rxStream, TALMOR_LEVELDATA_CBRAIN_BLUEPRINT_TYPE,
                                         {{TALMOR_LEVELDATA_CBRAIN_BLUEPRINT, TALMOR_LEVELDATA_CBRAIN_TREE}});
    // The cast is unchecked, so the class must be the one that belongs to the node type passed in.
    // Changing one means changing the other.
    auto* pxTeleport =
        static_cast<Vesk_BehaviourParams_BTA_TeleportTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_TELEPORT_TO, {}));
    pxTeleport->m_xPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_CBRAIN_TARGET));
    Kelto_Quat xQuarter;
    // Half of pi is 90 degrees. The axis is a unit vector, as an axis and angle rotation needs.
    xQuarter.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxTeleport->m_xOrientation = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xQuarter));
    // The orientation above is set together with this flag, which asks the teleport to apply it.
    pxTeleport->m_bUseOrientation = true;
    // The empty lambda is there because this tree has nothing further to write.
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CBRAIN_TREE, Talmor_LevelData_ActionSerial({pxTeleport}),
                                      [] {});

    // The container entity, record version 11, inactive (its template active, so that it can be
    // activated), of the tree's
    // blueprint: no events, the one state, no links, no tree data, the plane (0, -1, 0) through
    // its base, then its brain's record as a new brain writes it.
    Kelto_Chunk_Memory_Stream s(256, true);
    // WriteContainerEntity cannot be used here, as it writes no blueprint and no brain. The order
    // of fields is the same, so keep the two in step.
    s << 11u;
    // The blueprint comes before its type. The first byte, 0, makes the entity inactive; the
    // second, 1, is the template's active flag.
    s << (s32)6 << TALMOR_LEVELDATA_CBRAIN_BLUEPRINT << TALMOR_LEVELDATA_CBRAIN_BLUEPRINT_TYPE << (u8)0 << (u8)1 << true
      << (s32)0;
    s << TALMOR_LEVELDATA_CBRAIN_ROOT << TALMOR_LEVELDATA_CBRAIN_START << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // The same hash as the single state in the collection above.
    s << 1u << TALMOR_LEVELDATA_CBRAIN_STATE;
    s << 1u << 0u;
    s << (s32)0;
    s << 0u;
    s << Kelto_Vector_3(0.0f, -1.0f, 0.0f) << TALMOR_LEVELDATA_CBRAIN_START;
    // Announces the brain's record, which must follow directly.
    s << true;
    {
        // The owner and brain exist just to write the record of a new brain; no entity stands
        // behind them. The owner is declared first because the brain holds its address, so the
        // brain is destroyed before it.
        Kelto_Container_BrainOwner xOwner(nullptr);
        Vesk_Brain xBrain(&xOwner);
        xBrain.WriteToChunkStream(s);
    }
    // The three flags that are left. With the brain flag they make the same four that
    // WriteContainerEntity writes in one go.
    s << false << false << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_CBRAIN_CONTAINER_GUID, KeltoEntityClass_Container,
                                     Talmor_LevelData_Bytes(s));

    // The trigger's last argument is left out here. The messages and events levels pass false to
    // keep theirs active for a second use.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CBRAIN_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_CBRAIN_ACTIVATE_BLOCK, TALMOR_LEVELDATA_CBRAIN_ACTION);
}

std::vector<std::pair<u16, u32>> Talmor_LevelData_ContainerRouteMessageBlocks()
{
    // One block, number 1 in the level (TALMOR_LEVELDATA_CROUTE_FAILED_BLOCK). The paired block of
    // the next function is number 2.
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

std::vector<std::array<std::pair<u16, u32>, 2>> Talmor_LevelData_ContainerRoutePairedBlocks()
{
    // The messages are sent in this order. With the two swapped, the soldier could look for a
    // route while the middle link was still open. The brace levels are, from outside in, the
    // vector, its one array, the array's elements and the pairs.
    return {{{{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CROUTE_CONTAINER_GUID},
              {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CROUTE_SOLDIER_GUID}}}};
}

Talmor_LevelData_MovementGraph Talmor_LevelData_ContainerRouteWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    // Four waypoints in a chain make three links: 0 to 1, 1 to 2 and 2 to 3. With the middle one
    // closed, waypoints 0 and 3 are no longer connected.
    xGraph.AddChain(TALMOR_LEVELDATA_BLOCKEDROUTES_ROW, 4);
    return xGraph;
}

// Writes the graph, the barrier and its container, the soldier with his blueprint and tree, and
// the trigger. The container and the soldier wait inactive; nothing happens until the trigger
// sends its block.
void Talmor_LevelData_WriteContainerRouteLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    // The newest version keeps the waypoint tree the barrier is found in.
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_ContainerRouteWaypoints().BuildNewest());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);

    // The barrier's skin, its box centred on the bone.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN, 14, 1, 0);
    // Half sizes again: (1, 1, 0.5) gives 2 m across the row, 2 m high and 1 m along it.
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN, 1, Kelto_Vector_3(1.0f, 1.0f, 0.5f));

    // The collection: the barrier, on in its one state.
    WriteSwitchedCollection(rxStream, TALMOR_LEVELDATA_CROUTE_ROOT, {TALMOR_LEVELDATA_CROUTE_MESH},
                            {TALMOR_LEVELDATA_CROUTE_STATE});
    // A static body (the skin's box) that blocks the graph's links itself.
    Kelto_Container_Mesh xMesh;
    xMesh.m_uSkinHash = Kelto_GetHashID(TALMOR_LEVELDATA_CROUTE_BARRIER_SKIN);
    // Added to the constructor's flags. Both are needed: the first makes the mesh a blocker, and
    // the second has it find the links, as the entity's own list is empty.
    xMesh.m_uMeshFlags |=
        Kelto_Container_Mesh::MESHFLAG_BLOCKS_WAYPOINTS | Kelto_Container_Mesh::MESHFLAG_FINDS_BLOCKED_WAYPOINTS;
    Talmor_LevelData_WriteContainerPart(rxStream, xMesh, KeltoContainerClass_Mesh, TALMOR_LEVELDATA_CROUTE_MESH);

    // The container entity, inactive (its template active), between the row's second and third
    // waypoints, in the one state, with an empty link-block list.
    WriteContainerEntity(rxStream, TALMOR_LEVELDATA_CROUTE_CONTAINER_GUID, TALMOR_LEVELDATA_CROUTE_ROOT,
                         (TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[1] + TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[2]) * 0.5f,
                         TALMOR_LEVELDATA_CROUTE_STATE, false);

    // The soldier's kind: the skin as its body, the default rifle (whose states the level carries) and
    // its tree, which fails at once without a route.
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    // The blueprint's hash stands twice, as it does in the forces blueprints. The 3 that ends this
    // statement counts the properties below: body, loadout and behaviour tree.
    rxStream << TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT << (u32)0
             << (s32)3;
    // The word before the value is 3 because the value is a hash; the float properties of the
    // forces blueprints have 1 there.
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    // The hash must be that of the tree written by Talmor_LevelData_WriteWalkTree below, or the
    // soldier has no tree to run.
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_CROUTE_SOLDIER_TREE;
    rxStream << (u32)0;
    rxStream.EndChunk();
    // The goal is the last waypoint and the soldier starts at the first, so the way must lead over
    // the middle link.
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_CROUTE_SOLDIER_TREE, EXECUTE_UNTIL_SUCCESS,
                                   TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[3], TALMOR_LEVELDATA_CROUTE_FAILED_EVENT);
    {
        const Talmor_LevelData_EntityLists xLists;
        // The failed event passed here is the one the tree raises, and it is bound to block 1, the
        // message to the clients. The last argument, false, leaves the soldier inactive until the
        // trigger's block reaches him.
        Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_CROUTE_SOLDIER_GUID, TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[0],
                                              TALMOR_LEVELDATA_CROUTE_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_CROUTE_FAILED_EVENT,
                                              TALMOR_LEVELDATA_CROUTE_FAILED_BLOCK, false);
    }
    // Sends block 2, the pair of activations, when a player names the action.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_CROUTE_TRIGGER_GUID, TALMOR_LEVELDATA_CROUTE_CLOSE_BLOCK,
                                        TALMOR_LEVELDATA_CROUTE_ACTION);
}
