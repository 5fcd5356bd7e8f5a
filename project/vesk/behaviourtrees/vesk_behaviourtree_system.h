#ifndef VESK_BEHAVIOURTREE_SYSTEM_H
#define VESK_BEHAVIOURTREE_SYSTEM_H

// Behaviour trees as levels carry them: a parameter tree under a key, and the
// registry of trees by key that brains and level nodes look their trees up in.
// Brains and behaviours never own trees: they keep the key and node IDs and
// find the parameters again through FindTree and FindNode.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Vesk_BehaviourParams;

class Vesk_BehaviourTree
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_BehaviourTree();
    ~Vesk_BehaviourTree();
    Vesk_BehaviourTree(const Vesk_BehaviourTree&) = delete;
    Vesk_BehaviourTree& operator=(const Vesk_BehaviourTree&) = delete;

    u32 GetKey() const { return m_uKey; }
    void SetKey(u32 uKey) { m_uKey = uKey; }
    u32 GetNodeCounter() const { return m_uNodeCounter; }
    Vesk_BehaviourParams* GetRootNode() const { return m_pxRoot; }
    // Takes the tree; the old root is not deleted.
    void SetRootNode(Vesk_BehaviourParams* pxRoot) { m_pxRoot = pxRoot; }

    // False (and no root) when the record or its parameter tree cannot be read.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // Takes a tree read elsewhere and numbers its nodes after the counter, so
    // node IDs stay unique inside this tree.
    void AdoptNodes(Vesk_BehaviourParams* pxRoot);
    Vesk_BehaviourParams* FindNode(u32 uNodeID) const;

private:
    u32 m_uKey;
    u32 m_uNodeCounter;
    Vesk_BehaviourParams* m_pxRoot;
};

class Vesk_BehaviourTree_System
{
public:
    static const u32 uNUM_BINS = 256;
    static const u32 uIMPORT_VERSION = 0;

    // The game's hooks: its importer object, and its mapping of old object
    // type numbers to entity classes (false for a number it does not own).
    // Null leaves the framework's own answers.
    typedef Vesk_BehaviourTree_System* (*CreateHook)();
    typedef bool (*ConvertOldObjectTypeHook)(u32 uOldType, u16& ruEntityClass);

    Vesk_BehaviourTree_System() {}
    virtual ~Vesk_BehaviourTree_System() {}
    // Reads a u32 version (0), an s32 count and that many tree records,
    // registering each tree; false at the first tree that fails.
    virtual bool ImportFromChunkStream(Kelto_Chunk_Stream& xStream);

    static void Initialise();
    static void Shutdown();
    static bool AddTree(Vesk_BehaviourTree* pxTree);
    static Vesk_BehaviourTree* FindTree(u32 uKey);
    static void RemoveTree(u32 uKey);
    static u32 GenerateUniqueKey(const char* szName);
    static u32 GetNumTrees();
    // The importer's answer; false when the system has no importer.
    static bool Import(Kelto_Chunk_Stream& xStream);
    static void ConvertOldObjectType(u32 uOldType, u16& ruEntityClass);

    // Reads an s32 count of tree records and registers each tree; the count
    // must fit the bytes left. Trees registered before a failure stay.
    static bool ReadTrees(Kelto_Chunk_Stream& xStream, const char* szCaller);

    static void SetProjectHooks(CreateHook pfnCreate, ConvertOldObjectTypeHook pfnConvert);
    static CreateHook GetCreateHook() { return s_pfnCreate; }
    static ConvertOldObjectTypeHook GetConvertHook() { return s_pfnConvert; }
    static Vesk_BehaviourTree_System* GetImporter() { return s_pxImporter; }

private:
    static Vesk_BehaviourTree_System* s_pxImporter;
    static CreateHook s_pfnCreate;
    static ConvertOldObjectTypeHook s_pfnConvert;
};

#endif
