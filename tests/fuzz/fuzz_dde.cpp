// DDE conversations arrive from any local program. The frame reader cuts any
// byte stream into frames or calls it broken; a frame it read is the frame
// that was sent.
#include "FuzzCheck.h"

#include "platform/dde/Frame.h"

#include <cstdint>

using namespace zk::dde::internal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FrameReader reader;
    // In two pieces, as a socket may deliver them.
    const qsizetype cut = bytes.isEmpty() ? 0 : qsizetype(uint8_t(bytes.at(0))) % (bytes.size() + 1);
    reader.append(bytes.left(cut));
    bool broken = false;
    int frames = 0;
    for (int round = 0; round < 2 && !broken; ++round) {
        if (round == 1)
            reader.append(bytes.mid(cut));
        while (const std::optional<Frame> frame = reader.next(broken)) {
            ++frames;
            FrameReader echo;
            echo.append(encode(*frame));
            bool echoBroken = false;
            const std::optional<Frame> back = echo.next(echoBroken);
            FUZZ_CHECK(back && !echoBroken);
            FUZZ_CHECK(back->kind == frame->kind && back->item == frame->item && back->data == frame->data);
        }
    }
    FUZZ_CHECK(frames <= int(size));
    return 0;
}
