/*
 * Keeps pre-painted step images keyed by their content and stamps each entry with the pass that
 * last used it. It tracks the images' total byte size, and at the start of each pass it drops
 * stale entries once that total is over budget.
 */
#include "canvas/StepImageCache.h"

namespace {


} // namespace

// Hashes every field that operator== compares, so equal keys hash alike.
size_t qHash(const StepImageKey& key, size_t seed)
{
    return qHashMulti(seed, key.kind, key.text, key.lines, key.fontKey, key.w, key.h, key.fx, key.fy, key.color,
                      key.cosmetic);
}

StepImageCache& StepImageCache::shared()
{
    static StepImageCache cache;
    // The idle releaser is made on first use; its callback empties this same static cache.
    if (!cache.idle)
        cache.idle = std::make_unique<IdleRelease>([] { cache.clear(); });
    return cache;
}

void StepImageCache::beginPass()
{
    ++pass;
    if (totalBytes > budget) {
        for (auto it = entries.begin(); it != entries.end();) {
            // pass is already the new one, so entries used in the previous pass stay; at pass 10
            // an entry last used at 8 goes and one used at 9 stays.
            if (it->lastPass + 1 < pass) {
                totalBytes -= it->picture.image.sizeInBytes();
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (idle)
        idle->notePass();
}

const StepImage* StepImageCache::find(const StepImageKey& key)
{
    const auto it = entries.find(key);
    if (it == entries.end())
        return nullptr;
    // A lookup counts as use and protects the entry from the next eviction.
    it->lastPass = pass;
    return &it->picture;
}

const StepImage& StepImageCache::insert(const StepImageKey& key, StepImage image)
{
    auto it = entries.find(key);
    // Subtracting the replaced image's bytes first keeps totalBytes equal to the sum of the stored
    // images.
    if (it != entries.end())
        totalBytes -= it->picture.image.sizeInBytes();
    totalBytes += image.image.sizeInBytes();
    it = entries.insert(key, Entry{std::move(image), pass});
    return it->picture;
}

void StepImageCache::clear()
{
    entries.clear();
    totalBytes = 0;
}
