// Random bytes of document identifiers.
#include "platform/OruIds.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>

namespace
{
// Fills document identifiers with random bytes from the kernel. RandomBytes tries the getrandom
// call first and falls back to reading /dev/urandom, and NewDocumentId draws its 16 bytes through
// it. Both sources loop until the full count has arrived, so success means that the whole buffer
// was written.
bool FromGetrandom(uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n = ::getrandom(bytes + done, count - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // EINTR was retried above, so this is a real failure, such as a kernel without the call.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FromUrandom(uint8_t* bytes, size_t count)
{
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n = ::read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Breaks instead of returning so that the descriptor is still closed; the count comparison
        // below then reports the failure.
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == count;
}

class TOruLinuxIds final : public TOruIds
{
public:
    std::array<uint8_t, 16> NewDocumentId() override
    {
        std::array<uint8_t, 16> id{};
        if (RandomBytes(id.data(), id.size()))
            return id;
        // Without a system random source: capital letters from a clock-seeded generator.
        std::minstd_rand generator(
            static_cast<std::minstd_rand::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_int_distribution<int> letter(0, 25);
        for (uint8_t& b : id)
            b = static_cast<uint8_t>('A' + letter(generator));
        return id;
    }

    bool RandomBytes(uint8_t* bytes, size_t count) override
    {
        // The second source starts again at byte 0, overwriting whatever a failed first attempt
        // left.
        return FromGetrandom(bytes, count) || FromUrandom(bytes, count);
    }
};
}

std::unique_ptr<TOruIds> OruCreateLinuxIds()
{
    return std::make_unique<TOruLinuxIds>();
}
