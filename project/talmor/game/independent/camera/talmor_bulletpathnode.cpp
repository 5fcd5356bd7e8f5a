/*
 * Gives each path entry a heap copy of the victim record of its own, so that copying never leaves
 * two entries deleting the same pointer.
 */
#include "project/talmor/game/independent/camera/talmor_bulletpathnode.h"

#include "project/talmor/game/independent/inventory/items/weapons/talmor_woundrecord.h"

Talmor_BulletPathNode::Talmor_BulletPathNode(const Talmor_BulletPathNode& xOther)
    : m_xPosition(xOther.m_xPosition), m_xNormal(xOther.m_xNormal), m_uTypeAndFlags(xOther.m_uTypeAndFlags),
      m_uEntityGuid(xOther.m_uEntityGuid), m_pxWound(xOther.m_pxWound ? new Talmor_WoundRecord(*xOther.m_pxWound) : nullptr)
{
}

Talmor_BulletPathNode& Talmor_BulletPathNode::operator=(const Talmor_BulletPathNode& xOther)
{
    if (this == &xOther)
        return *this;
    m_xPosition = xOther.m_xPosition;
    m_xNormal = xOther.m_xNormal;
    m_uTypeAndFlags = xOther.m_uTypeAndFlags;
    m_uEntityGuid = xOther.m_uEntityGuid;
    // The copy is made before SetWoundRecord deletes the old record, so the entry never holds a
    // deleted one.
    SetWoundRecord(xOther.m_pxWound ? new Talmor_WoundRecord(*xOther.m_pxWound) : nullptr);
    return *this;
}

Talmor_BulletPathNode::~Talmor_BulletPathNode() { delete m_pxWound; }

void Talmor_BulletPathNode::SetWoundRecord(Talmor_WoundRecord* pxWound)
{
    // Handing back the record already held must not delete it.
    if (pxWound == m_pxWound)
        return;
    delete m_pxWound;
    m_pxWound = pxWound;
}
