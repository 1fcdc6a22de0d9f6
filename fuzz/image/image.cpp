// Every image reader, chosen by content sniffing as a file would be.
#include "engine/platform/Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* image = new engine::Image();
    if (image->initWithImageData(data, ssize_t(size)))
    {
        // Touch every level the reader reported.
        unsigned sum = 0;
        for (int i = 0; i < image->getNumberOfMipmaps(); ++i)
        {
            const auto& level = image->getMipmaps()[i];
            for (int j = 0; j < level.len; j += 97)
                sum += level.address[j];
        }
        if (image->getDataLen() > 0)
            sum += image->getData()[image->getDataLen() - 1];
        // Keeps the reads from being optimised away.
        asm volatile("" : : "r"(sum));
    }
    image->release();
    return 0;
}
