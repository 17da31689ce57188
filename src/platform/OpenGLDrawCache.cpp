#include "platform/OpenGLDrawCache.h"

void COpenGLDrawCache::Invalidate()
{
    std::vector<float> keep;
    keep.swap(constants);
    *this = COpenGLDrawCache();
    // The registers keep their values whatever else was touched; only the size is reset.
    constants.swap(keep);
}

void COpenGLDrawCache::InvalidateStages()
{
    for (bool& valid : stageValid) valid = false;
    activeTexture = kUnknown;
}
