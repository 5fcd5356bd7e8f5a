/*
 * Stores one point of a bullet's path and owns its optional wound record, which copies duplicate
 * so that no two entries share one.
 */
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"

#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"

Talmor_BulletPathEntry::Talmor_BulletPathEntry(const Talmor_BulletPathEntry& xOther)
    : m_xPosition(xOther.m_xPosition), m_xNormal(xOther.m_xNormal), m_uTypeAndFlags(xOther.m_uTypeAndFlags),
      m_uEntityGuid(xOther.m_uEntityGuid),
      m_pxWound(xOther.m_pxWound ? new Talmor_BulletCamVictimRecord(*xOther.m_pxWound) : nullptr)
{
}

Talmor_BulletPathEntry& Talmor_BulletPathEntry::operator=(const Talmor_BulletPathEntry& xOther)
{
    // Without this test, assigning an entry to itself would copy the record and delete the
    // original for nothing.
    if (this == &xOther)
        return *this;
    m_xPosition = xOther.m_xPosition;
    m_xNormal = xOther.m_xNormal;
    m_uTypeAndFlags = xOther.m_uTypeAndFlags;
    m_uEntityGuid = xOther.m_uEntityGuid;
    SetWoundRecord(xOther.m_pxWound ? new Talmor_BulletCamVictimRecord(*xOther.m_pxWound) : nullptr);
    return *this;
}

Talmor_BulletPathEntry::~Talmor_BulletPathEntry() { delete m_pxWound; }

void Talmor_BulletPathEntry::SetKind(u32 uKind, s32 iBone)
{
    // A negative or too large index becomes NO_BONE, so it cannot spill beyond the bone's bits.
    const u32 uBone = iBone < 0 || iBone >= static_cast<s32>(NO_BONE) ? static_cast<u32>(NO_BONE) : static_cast<u32>(iBone);
    m_uTypeAndFlags = (uKind & TYPE_MASK) | (uBone << BODYPART_SHIFT);
}

void Talmor_BulletPathEntry::Clear()
{
    m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_uTypeAndFlags = 0;
    m_uEntityGuid = 0;
    SetWoundRecord(nullptr);
}

// Takes ownership of the record and deletes the one held before; null just drops it.
void Talmor_BulletPathEntry::SetWoundRecord(Talmor_BulletCamVictimRecord* pxWound)
{
    // Setting the record already held must not delete it.
    if (pxWound == m_pxWound)
        return;
    delete m_pxWound;
    m_pxWound = pxWound;
}
