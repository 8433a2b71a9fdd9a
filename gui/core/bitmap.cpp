#include "gui/core/bitmap.h"

#include <atomic>
#include <utility>

namespace gui {

namespace {
std::atomic<int32_t> live{0};
} // namespace

CBitmap::CBitmap(int32_t id) : resourceId(id)
{
    const ImageResource resource = findImageResource(id);
    if (resource.data != nullptr)
        decodePng(resource.data, resource.size, image);
    ++live;
}

CBitmap::CBitmap(Image decoded) : image(std::move(decoded))
{
    ++live;
}

CBitmap::~CBitmap()
{
    --live;
}

int32_t CBitmap::liveCount()
{
    return live.load();
}

} // namespace gui
