// Images for the controls: decoded once, shared by reference count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gui {

// Pixels in premultiplied alpha, one 32-bit word per pixel with alpha in
// the top byte and blue in the bottom one (what cairo and Windows' alpha
// blending both take as they are).
struct Image {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Decodes a PNG (any bit depth and colour type) into `out`; false, and an
// empty image, when the data is not a PNG the decoder can read.
bool decodePng(const uint8_t* data, size_t size, Image& out);

// One image of the plug-in: a PNG's bytes under a numeric resource id.
struct ImageResource {
    int32_t id = 0;
    const uint8_t* data = nullptr;  // null: there is no such image
    size_t size = 0;
};

// The images of this plug-in, found by id: on Linux a table compiled into
// each plug-in library, on Windows the DLL's resources of type "PNG".
ImageResource findImageResource(int32_t id);

// The creator holds the first reference; every control that draws the image
// takes another (remember) and gives it back (forget); the last forget
// deletes it. An image that cannot be found or decoded is empty (0 by 0) and
// draws nothing.
class CBitmap {
public:
    explicit CBitmap(int32_t resourceId);
    explicit CBitmap(Image image);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    void remember() { ++references; }
    void forget()
    {
        if (--references == 0)
            delete this;
    }
    int32_t getNbReference() const { return references; }

    int32_t getWidth() const { return image.width; }
    int32_t getHeight() const { return image.height; }
    int32_t getResourceId() const { return resourceId; }
    const Image& getImage() const { return image; }

    // Bitmaps alive in this process, for tests that look for leaks.
    static int32_t liveCount();

private:
    ~CBitmap();
    int32_t resourceId = -1;
    int32_t references = 1;
    Image image;
};

// Points `slot` at `bitmap`, taking a reference to the new one and giving
// back the old one's.
inline void holdBitmap(CBitmap*& slot, CBitmap* bitmap)
{
    if (bitmap != nullptr)
        bitmap->remember();
    if (slot != nullptr)
        slot->forget();
    slot = bitmap;
}

} // namespace gui
