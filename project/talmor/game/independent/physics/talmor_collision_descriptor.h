#ifndef TALMOR_COLLISION_DESCRIPTOR_H
#define TALMOR_COLLISION_DESCRIPTOR_H

// The shared, read-only collision proxy of a kind of physical object: the box
// and proxy kind of one collision-proxy blueprint, read once and kept for the
// whole game in one table keyed by the blueprint's hash ID. Bodies point at a
// descriptor's box object, so the table is emptied only at the game's shutdown.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_CollisionObject;
class Kelto_CollisionObject_Box;

class Talmor_CollisionDescriptor
{
public:
    static constexpr u32 uBLUEPRINT_TYPE = 0x5BCDCA76;
    // "Base": every collision-proxy blueprint derives from it.
    static constexpr u32 uBASE_BLUEPRINT = 0x002E06D1;

    typedef Kelto_TemplateTree<u32, Talmor_CollisionDescriptor> Table;

    Talmor_CollisionDescriptor() = default;
    ~Talmor_CollisionDescriptor();
    Talmor_CollisionDescriptor(const Talmor_CollisionDescriptor&) = delete;
    Talmor_CollisionDescriptor& operator=(const Talmor_CollisionDescriptor&) = delete;

    // The descriptor of a collision-proxy blueprint, made on first request; null only when the
    // table refuses a new entry. Valid until Clear.
    static Talmor_CollisionDescriptor* Get(u32 uBlueprintHash);
    // The descriptor of every collision-proxy blueprint that derives from "Base".
    static void CreateAll();
    // Deletes every descriptor and its box object.
    static void Clear();
    // The table itself, for the checks of its refusals.
    static Table& GetTable();

    Kelto_CollisionObject* GetProxyData() const;
    u32 GetCollisionProxy() const { return m_eCollisionProxy; }

private:
    void Initialise(u32 uBlueprintHash);

    Kelto_CollisionObject_Box* m_pxProxyData = nullptr;
    u32 m_eCollisionProxy = 0;
};

#endif
