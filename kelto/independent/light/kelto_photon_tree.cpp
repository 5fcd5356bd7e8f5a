/*
 * Filters the photon table down to the usable lights and feeds them to the bounding-volume tree.
 * On a build frame, Update walks the iterator from Begin to its end, collects the photons and
 * hands them to the base tree; on other frames it only refits. The same walk sets the system's
 * sunlight photon as a side effect, so a walk that was started has to be finished.
 */
#include "kelto/independent/light/kelto_photon_tree.h"

#include <vector>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/light/kelto_photon_system.h"

// m_bSunToCache is used up by the first sun met, while m_bCacheSunRequested stays set so later
// suns can be told apart from a walk that never asked for one.
Kelto_Photon_Iterator::Kelto_Photon_Iterator(bool bCacheSun)
    : m_pxCurrent(nullptr), m_bSunToCache(bCacheSun), m_bCacheSunRequested(bCacheSun), m_bBegan(false), m_bEnded(false)
{
}

Kelto_Photon_Iterator::~Kelto_Photon_Iterator()
{
    KELTO_ASSERT(!m_bCacheSunRequested || m_bBegan == m_bEnded, "Did not iterate over all lights, Sun might vanish!");
}

// A photon with a listener counts even when too dark, since its owner is told before the light is
// used.
bool Kelto_Photon_Iterator::IsUsable(const Kelto_Photon& xPhoton)
{
    return xPhoton.IsActive() && (xPhoton.HasListener() || !xPhoton.IsTooDark());
}

void Kelto_Photon_Iterator::Begin()
{
    // Dropped before the walk, so a sun that was switched off or became too dark since the last
    // build does not linger.
    if (m_bSunToCache)
        Kelto_Photon_System::SetSunlightPhoton(nullptr);
    m_pxCurrent = nullptr;
    Kelto_HandleMemPool<Kelto_Photon>* pxTable = Kelto_Photon_System::GetTable();
    if (!pxTable)
        return;
    pxTable->GetIterator(m_xTableIterator);
    m_xTableIterator.First();
    Settle();
    // If nothing is found, Settle has already run through the whole table, so both flags stay
    // false and the destructor accepts the walk as complete.
    if (m_pxCurrent)
        m_bBegan = true;
}

void Kelto_Photon_Iterator::Next()
{
    if (!m_pxCurrent)
        return;
    m_xTableIterator.Next();
    Settle();
    if (!m_pxCurrent)
        m_bEnded = true;
}

// Tests the table's current entry before moving on, so the caller must have stepped past the
// photon it last returned; otherwise the same one comes back.
void Kelto_Photon_Iterator::Settle()
{
    m_pxCurrent = nullptr;
    for (; !m_xTableIterator.IsFinished(); m_xTableIterator.Next())
    {
        Kelto_Photon* pxPhoton = m_xTableIterator.GetCurrent();
        if (!pxPhoton || !IsUsable(*pxPhoton))
            continue;
        if (!pxPhoton->IsSunlight())
        {
            m_pxCurrent = pxPhoton;
            return;
        }
        // With two usable suns, the first is cached and the second raises the assert; neither
        // reaches the tree. An iterator made without the request passes over both silently.
        if (m_bSunToCache)
        {
            Kelto_Photon_System::SetSunlightPhoton(pxPhoton);
            m_bSunToCache = false;
        }
        else if (m_bCacheSunRequested)
        {
            KELTO_ASSERT(false, "Multiple suns active simultaneously, only one will be drawn.");
        }
    }
}

void Kelto_Photon_Tree::GetPhotonBounds(Kelto_Photon* pxPhoton, Kelto_Bounding_Box& rxBox)
{
    rxBox = pxPhoton->GetBoundingBox();
}

void Kelto_Photon_Tree::Update(Kelto_Photon_Iterator& rxIterator)
{
    // The same frame number goes to WillBuild and to the base Update, so both judge the same
    // frame.
    const u32 uFrame = GetCurrentFrame();
    if (!WillBuild(uFrame))
    {
        // A refit needs no list of photons: the leaves keep theirs.
        Kelto_DynamicBVHOf<Kelto_Photon>::Update(nullptr, 0, &GetPhotonBounds, uFrame);
        return;
    }
    // The iterator is walked to its end even when nothing is usable, so the sun
    // is cached (or dropped) at every build.
    std::vector<Kelto_Photon*> apxPhotons;
    for (rxIterator.Begin(); !rxIterator.IsEnd(); rxIterator.Next())
        apxPhotons.push_back(rxIterator.GetCurrentPointer());
    Kelto_DynamicBVHOf<Kelto_Photon>::Update(apxPhotons.data(), static_cast<u32>(apxPhotons.size()),
                                             &GetPhotonBounds, uFrame);
}
