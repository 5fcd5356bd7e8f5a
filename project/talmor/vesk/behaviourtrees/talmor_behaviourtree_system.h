#ifndef TALMOR_BEHAVIOURTREE_SYSTEM_H
#define TALMOR_BEHAVIOURTREE_SYSTEM_H

// The game's two answers to the behaviour-tree system: the object that imports trees
// from a chunk that asks for an import (the framework's import, unchanged), and the
// entity classes of the game's old object-type codes, asked before the framework's own.

#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

class Talmor_BehaviourTree_System : public Vesk_BehaviourTree_System
{
public:
    ~Talmor_BehaviourTree_System() override {}

    // The tree system's importer; null when it cannot be made.
    static Vesk_BehaviourTree_System* CreateInstance();
    // True, with the class, for the game's codes 1000 (actor) and 1001 (tactical node);
    // false, leaving the class alone, for any other.
    static bool GetClassificationForObjectType(u32 uCode, u16& rusClassification);
};

#endif
