#include "client/update/UpdateHash.h"

#include "client/update/UpdateCrypto.h"

#include <vector>

#if JUCE_WINDOWS
#include <memory>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qelmora::update
{
namespace
{

constexpr int hashChunkBytes = 65536;

//==============================================================================
// One open of a file for hashing. On POSIX systems links are refused and the size comes from
// the same descriptor that is hashed.
class FileReader
{
public:
    explicit FileReader(const juce::File& file)
    {
#if JUCE_WINDOWS
        if (file.existsAsFile() && !file.isSymbolicLink())
        {
            stream = std::make_unique<juce::FileInputStream>(file);
            if (stream->openedOk())
            {
                size = stream->getTotalLength();
                regular = true;
            }
        }
#else
        // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come; the
        // type is checked before the first read, and only a regular file is read at all.
        fd = ::open(file.getFullPathName().toRawUTF8(),
                    O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat info
        {
        };
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            size = static_cast<juce::int64>(info.st_size);
            regular = true;
        }
#endif
    }

    ~FileReader()
    {
#if !JUCE_WINDOWS
        if (fd >= 0)
            ::close(fd);
#endif
    }

    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isRegular() const
    {
        return regular;
    }
    juce::int64 getSize() const
    {
        return size;
    }

    // Bytes read, 0 at the end, -1 on an error.
    juce::int64 read(void* buffer, size_t bytes)
    {
#if JUCE_WINDOWS
        const auto got = stream->read(buffer, static_cast<int>(bytes));
        return stream->getStatus().failed() ? -1 : got;
#else
        for (;;)
        {
            const auto got = ::read(fd, buffer, bytes);
            if (got >= 0 || errno != EINTR)
                return static_cast<juce::int64>(got);
        }
#endif
    }

private:
#if JUCE_WINDOWS
    std::unique_ptr<juce::FileInputStream> stream;
#else
    int fd = -1;
#endif
    bool regular = false;
    juce::int64 size = 0;
};

juce::String hashOf(FileReader& reader, const std::atomic<bool>* cancelled)
{
    core_detail::Sha256 hash;
    if (!reader.isRegular() || !hash.isReady())
        return {};

    std::vector<char> chunk(hashChunkBytes);
    for (;;)
    {
        if (cancelled != nullptr && cancelled->load())
            return {};
        const auto got = reader.read(chunk.data(), chunk.size());
        if (got < 0)
            return {};
        if (got == 0)
            break;
        hash.add(chunk.data(), static_cast<size_t>(got));
    }
    return hash.finish();
}

} // namespace

juce::String sha256Of(const juce::File& file, const std::atomic<bool>* cancelled)
{
    FileReader reader(file);
    return hashOf(reader, cancelled);
}

bool downloadMatches(const juce::File& file, const Installer& installer,
                     const std::atomic<bool>* cancelled)
{
    FileReader reader(file);
    if (!reader.isRegular() || reader.getSize() != installer.size)
        return false;
    const auto hash = hashOf(reader, cancelled);
    return hash.isNotEmpty() && hash == installer.sha256.toLowerCase();
}

} // namespace qelmora::update
