/*
 * Fetches the update manifest and installers over HTTP, checks a download by size and SHA-256,
 * keeps per-product download folders and hands the finished file to the system. One thread runs a
 * Connection's get() or download(); both go through open(), read the reply in chunks and end in
 * closeStream(). Another thread may call cancel(): it shares only the atomic flag and the stream
 * pointer, which the lock guards. Failures come back as text or empty values. launchInstaller()
 * looks only at whether the file exists, so downloadMatches() has to have accepted the file before
 * it.
 */
#include "client/update/UpdateTransfer.h"

#include "client/update/UpdateCrypto.h"

#include <sodium.h>

#include <cstdlib>
#include <vector>

#if JUCE_WINDOWS
#include <direct.h>
#include <errno.h>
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

const juce::String cancelledText = "cancelled";
const juce::String noAnswerText = "no answer from the update server (are you online?)";
const juce::String notHttpsText = "the update address is not https";
const juce::String tooLargeText = "the reply was too large";
const juce::String replyCutText = "the reply stopped part way";
const juce::String largerText = "the download is larger than the update list says";
const juce::String diskFullText = "could not write the download (is the disk full?)";

const juce::String areaName = "Qelmora Updates";
// Also the step at which hashing notices a cancel: the flag is read once per chunk.
constexpr int hashChunkBytes = 65536;
// Bounds the retries when a random folder name is already taken.
constexpr int folderAttempts = 8;
// The longest a launch blocks its caller; a program still running after it counts as started.
constexpr int launchWaitMs = 2000;

//==============================================================================
// One open of a file for hashing. On POSIX systems links are refused and the size comes from
// the same descriptor that is hashed.
class FileReader
{
public:
    // On any failure `regular` stays false and `size` stays 0, so callers have to ask isRegular()
    // before they trust the size or call read().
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
        // fstat asks about the descriptor already open, so a file swapped in under the same path
        // afterwards changes neither the size nor the bytes hashed.
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        {
            size = static_cast<juce::int64>(info.st_size);
            regular = true;
        }
#endif
    }

    // Closes the descriptor even when the type check turned the file down, since open() may have
    // succeeded on a pipe or a folder.
    ~FileReader()
    {
#if !JUCE_WINDOWS
        if (fd >= 0)
            ::close(fd);
#endif
    }

    // A copy would close the same descriptor a second time.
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
        // The cast holds because the one caller asks for hashChunkBytes at a time.
        const auto got = stream->read(buffer, static_cast<int>(bytes));
        return stream->getStatus().failed() ? -1 : got;
#else
        // A signal can interrupt a read before any byte arrives; that is no error, so the read is
        // repeated.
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

// Gives 64 lower-case hexadecimal digits, or empty text when the file is not regular, libsodium is
// not ready, a read fails or the caller cancels. A partial hash is never returned. `cancelled` may
// be null.
juce::String hashOf(FileReader& reader, const std::atomic<bool>* cancelled)
{
    if (!reader.isRegular() || !core_detail::cryptoReady())
        return {};

    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<unsigned char> chunk(hashChunkBytes);
    for (;;)
    {
        if (cancelled != nullptr && cancelled->load())
            return {};
        const auto got = reader.read(chunk.data(), chunk.size());
        if (got < 0)
            return {};
        if (got == 0)
            break;
        // Only the bytes just read are added: with full reads, a file of 150000 bytes goes in as
        // 65536, 65536 and 18928.
        crypto_hash_sha256_update(&state, chunk.data(), static_cast<unsigned long long>(got));
    }

    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // Two digits for each of the 32 digest bytes, plus the closing zero that sodium_bin2hex
    // writes.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof(hex), digest, sizeof(digest));
    return juce::String(hex);
}

//==============================================================================
// Product ids name folders and files; only a plain name may do that.
bool isSafeName(const juce::String& name)
{
    // Without separators in the set and without a leading dot, a name such as "../x" or ".."
    // cannot lead out of the area.
    return name.isNotEmpty() && !name.startsWithChar('.') &&
           name.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
}

bool isRealDirectory(const juce::File& folder)
{
#if JUCE_WINDOWS
    return folder.isDirectory() && !folder.isSymbolicLink();
#else
    struct stat info
    {
    };
    // lstat describes the entry itself, so a link to a folder does not pass as a folder.
    return ::lstat(folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

// Broader than isRealDirectory: used for clearing up, where a link bearing a download folder's
// name is to go as well.
bool isDirectoryOrLink(const juce::File& entry)
{
#if JUCE_WINDOWS
    return entry.isDirectory() || entry.isSymbolicLink();
#else
    struct stat info
    {
    };
    return ::lstat(entry.getFullPathName().toRawUTF8(), &info) == 0 &&
           (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode));
#endif
}

// Creates the folder and fails when anything already has its name.
bool createNewFolder(const juce::File& folder)
{
#if JUCE_WINDOWS
    // Testing and creating are one step in the system, so two processes cannot both obtain the
    // same folder. On failure errno holds the reason, which makeDownloadFolderIn reads straight
    // afterwards.
    return _wmkdir(folder.getFullPathName().toWideCharPointer()) == 0;
#else
    return ::mkdir(folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0;
#endif
}

juce::File areaParent()
{
#if JUCE_LINUX || JUCE_BSD
    // The shared temporary folder is writable by everyone; the user's cache folder is not.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"))
        if (juce::File::isAbsolutePath(cache))
            return juce::File(juce::CharPointer_UTF8(cache));
    // Reached when XDG_CACHE_HOME is unset or not absolute. An unknown home gives an empty File,
    // which downloadArea() passes on as failure.
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return home == juce::File() ? juce::File() : home.getChildFile(".cache");
#else
    // Per-user on macOS and Windows.
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
#endif
}

//==============================================================================
#if JUCE_LINUX || JUCE_BSD
juce::File findOnPath(const juce::String& program)
{
    // Searches PATH in order and returns the first match, or an empty File.
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    for (const auto& folder : juce::StringArray::fromTokens(juce::CharPointer_UTF8(path), ":", ""))
    {
        // A relative entry would make the result depend on the current directory.
        if (!juce::File::isAbsolutePath(folder))
            continue;
        const auto candidate = juce::File(folder).getChildFile(program);
        // Both tests are needed: access() with X_OK also succeeds on a folder that may be entered.
        if (candidate.existsAsFile() &&
            ::access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }
    return {};
}
#endif

} // namespace

//==============================================================================
Connection::Connection(AddressPolicy policyIn) : policy(policyIn) {}

Connection::~Connection()
{
    closeStream();
}

// Sets the flag before taking the lock. If open() has already stored its stream, it is cancelled
// here; if not, open() finds the flag set once it holds the lock. Either way the connect is
// stopped.
void Connection::cancel()
{
    cancelled = true;
    const juce::ScopedLock held(lock);
    if (stream != nullptr)
        stream->cancel();
}

void Connection::closeStream()
{
    // Declared outside the locked block, so the stream is destroyed after the lock is released:
    // cancel() sees either a live stream or null, and does not wait for the teardown.
    std::unique_ptr<juce::WebInputStream> closing;
    {
        const juce::ScopedLock held(lock);
        closing = std::move(stream);
    }
}

// True only for a status of 200, with `stream` left open for the caller to read and close.
// Otherwise got.error is set and no stream remains from this call.
bool Connection::open(const juce::String& url, const juce::String& extraHeaders, Got& got)
{
    got.status = 0;
    if (cancelled)
    {
        got.error = cancelledText;
        return false;
    }
    if (!urlAllowedForManifest(url, policy))
    {
        got.error = notHttpsText;
        return false;
    }

    // Sent exactly as checked: a parsed URL would re-encode its query.
    auto fresh =
        std::make_unique<juce::WebInputStream>(juce::URL::createWithoutParsing(url), false);
    // With redirects off, a 302 comes back as a status and is refused like anything but 200.
    // Following it would reach an address urlAllowedForManifest never saw.
    fresh->withConnectionTimeout(connectTimeoutMs).withNumRedirectsToFollow(0);
    if (extraHeaders.isNotEmpty())
        fresh->withExtraHeaders(extraHeaders);

    juce::WebInputStream* opening = nullptr;
    {
        const juce::ScopedLock held(lock);
        stream = std::move(fresh);
        opening = stream.get();
        if (cancelled)
            opening->cancel();
    }

    // Outside the lock, so that cancel() can reach a blocked connect. Only this thread ever
    // deletes the stream, so `opening` stays valid.
    if (opening->connect(nullptr))
    {
        // A stream error after a status line is a reply cut short, which the reading reports;
        // only an error before it means the server never answered.
        got.status = juce::jmax(0, opening->getStatusCode());
        if (cancelled)
            got.error = cancelledText;
        else if (got.status == 0)
            got.error = noAnswerText;
        else if (got.status != 200)
            got.error = "the update server answered " + juce::String(got.status);
    }
    else
    {
        got.status = 0;
        got.error = cancelled ? cancelledText : noAnswerText;
    }

    if (got.error.isEmpty())
        return true;
    closeStream();
    return false;
}

Connection::Got Connection::get(const juce::String& url, int maxBytes)
{
    Got got;
    if (!open(url, "Cache-Control: no-cache\r\n", got))
        return got;

    // A negative maximum becomes 0; cast directly, it would turn into an enormous unsigned limit.
    const auto limit = static_cast<size_t>(juce::jmax(0, maxBytes));
    auto* reading = stream.get();
    // Negative when the server gives no length; the size check below then lets it through and the
    // running total alone enforces the limit.
    const auto announced = reading->getTotalLength();

    if (announced > static_cast<juce::int64>(limit))
        got.error = tooLargeText;
    else
    {
        std::vector<char> chunk(replyChunkBytes);
        while (!cancelled)
        {
            const int n = reading->read(chunk.data(), replyChunkBytes);
            if (n <= 0)
                break;
            got.body.append(chunk.data(), static_cast<size_t>(n));
            // Checked after each append, so the body exceeds the limit by at most one chunk before
            // reading stops.
            if (got.body.getSize() > limit)
            {
                got.error = tooLargeText;
                break;
            }
        }

        // A cut reply must not pass for a short one: it would only be refused later as a
        // manifest that cannot be verified.
        const bool cut =
            reading->isError() ||
            (announced >= 0 && static_cast<juce::int64>(got.body.getSize()) != announced);
        // With 40 bytes announced and 25 received, the reply counts as cut. An earlier error or a
        // cancel keeps its own message.
        if (got.error.isEmpty() && !cancelled && cut)
            got.error = replyCutText;
    }

    closeStream();
    if (cancelled)
        got.error = cancelledText;
    // Callers never get part of a body along with an error.
    if (got.error.isNotEmpty())
        got.body.reset();
    return got;
}

Connection::Got Connection::download(const juce::String& url, const juce::File& file,
                                     juce::int64 expectedSize,
                                     const std::function<bool(juce::int64)>& progress)
{
    Got got;
    if (!open(url, {}, got))
        return got;

    auto* reading = stream.get();
    juce::int64 total = 0;
    bool streamError = false;

    if (file.exists())
        file.deleteFile();
    // An old file that stayed would be appended to.
    std::unique_ptr<juce::FileOutputStream> out;
    if (!file.exists())
        out = std::make_unique<juce::FileOutputStream>(file, fileBufferBytes);

    if (out == nullptr || !out->openedOk())
        got.error = "could not write to " + file.getParentDirectory().getFullPathName();
    else if (reading->getTotalLength() > expectedSize)
        got.error = largerText;
    else
    {
        std::vector<char> chunk(downloadChunkBytes);
        while (!cancelled)
        {
            const int n = reading->read(chunk.data(), downloadChunkBytes);
            if (n <= 0)
                break;
            // Tested before the write, so the file never grows past expectedSize, even if no
            // length was announced.
            if (total + n > expectedSize)
            {
                got.error = largerText;
                break;
            }
            total += n;
            if (!out->write(chunk.data(), static_cast<size_t>(n)))
            {
                got.error = diskFullText;
                break;
            }
            // `progress` gets the running total; returning false cancels the whole Connection, as
            // cancel() would, and open() refuses while the flag is set.
            if (progress && !progress(total))
                cancelled = true;
        }
        // Has to be read before closeStream() destroys the stream.
        streamError = reading->isError();

        // The last bytes may still sit in the buffer, so a full disk may show only once they are
        // flushed.
        out->flush();
        if (got.error.isEmpty() && out->getStatus().failed())
            got.error = diskFullText;
    }

    closeStream();
    // A cancel outranks other errors. Otherwise a short file is an error even after a clean end:
    // 700 bytes of 1000 gives "(700 of 1000 bytes)".
    if (cancelled)
        got.error = cancelledText;
    else if (got.error.isEmpty() && (total != expectedSize || streamError))
        got.error = "the download stopped part way (" + juce::String(total) + " of " +
                    juce::String(expectedSize) + " bytes)";
    return got;
}

//==============================================================================
juce::String sha256Of(const juce::File& file, const std::atomic<bool>* cancelled)
{
    FileReader reader(file);
    return hashOf(reader, cancelled);
}

bool downloadMatches(const juce::File& file, const Installer& installer,
                     const std::atomic<bool>* cancelled)
{
    // Size and hash come from the same reader. Comparing sizes first spares hashing a file of the
    // wrong length.
    FileReader reader(file);
    if (!reader.isRegular() || reader.getSize() != installer.size)
        return false;
    const auto hash = hashOf(reader, cancelled);
    // A failed or cancelled hash is empty and must not match an entry whose sha256 is empty too.
    return hash.isNotEmpty() && hash == installer.sha256.toLowerCase();
}

juce::File downloadArea()
{
    const auto parent = areaParent();
    if (parent == juce::File() || (!parent.isDirectory() && !parent.createDirectory()))
        return {};
    const auto area = parent.getChildFile(areaName);
    return core_detail::prepareDownloadArea(area) ? area : juce::File();
}

juce::File makeDownloadFolder(const juce::String& productId)
{
    const auto area = downloadArea();
    return area == juce::File() ? juce::File() : core_detail::makeDownloadFolderIn(area, productId);
}

void removeOldDownloads(const juce::String& productId)
{
    const auto area = downloadArea();
    if (area != juce::File())
        core_detail::removeOldDownloadsIn(area, productId);
}

juce::String installerFileName(const juce::String& productId, const Version& version,
                               const juce::String& platform)
{
    // Also the suffix for a platform that starts with neither "mac" nor "linux". Id "demo" and
    // version text "1.2" give "demo-1.2.pkg" on a mac platform.
    juce::String suffix = "-Setup.exe";
    if (platform.startsWith("mac"))
        suffix = ".pkg";
    else if (platform.startsWith("linux"))
        suffix = ".tar.gz";
    return productId + "-" + version.toString() + suffix;
}

// Empty text means success; otherwise a message that can be shown.
juce::String launchInstaller(const juce::File& file)
{
#if JUCE_MAC
    const juce::StringArray arguments{"/usr/bin/open", "-b", "com.apple.installer",
                                      file.getFullPathName()};
    if (!file.existsAsFile() || !core_detail::startProgram(arguments, launchWaitMs))
        return "macOS would not open the installer";
    return {};
#elif JUCE_WINDOWS
    // The system starts the setup program itself, so an installer that asks for elevation
    // gets its prompt; nothing is passed on a command line.
    if (!file.existsAsFile() || !file.startAsProcess())
        return "Windows would not start the installer";
    return {};
#else
    // There is no system installer here: show the verified file in the file manager.
    const auto opener = findOnPath("xdg-open");
    if (!file.existsAsFile() || opener == juce::File() ||
        !core_detail::startProgram(
            {opener.getFullPathName(), file.getParentDirectory().getFullPathName()}, launchWaitMs))
        return "Linux would not open the installer's folder";
    return {};
#endif
}

//==============================================================================
namespace core_detail
{

bool prepareDownloadArea(const juce::File& area)
{
#if JUCE_WINDOWS
    return (area.isDirectory() || area.createDirectory().wasOk()) && isRealDirectory(area);
#else
    const auto* path = area.getFullPathName().toRawUTF8();
    // An area that already exists is acceptable, but only if the checks below find a real folder
    // owned by this user.
    if (::mkdir(path, S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(path, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const auto othersBits = S_IRWXG | S_IRWXO;
    // Mode 0755 leaves 0055 after the mask, so the folder is narrowed to 0700; a failed chmod
    // refuses the area.
    return (info.st_mode & othersBits) == 0 || ::chmod(path, S_IRWXU) == 0;
#endif
}

juce::File makeDownloadFolderIn(const juce::File& area, const juce::String& productId)
{
    if (!isSafeName(productId) || !prepareDownloadArea(area))
        return {};

    for (int attempt = 0; attempt < folderAttempts; ++attempt)
    {
        const auto name = randomHex(downloadFolderRandomBytes);
        if (name.isEmpty())
            return {};
        const auto folder = area.getChildFile(productId + "-" + name);
        if (createNewFolder(folder))
            return folder;
        // Only a name already taken is worth another random one; a full disk or missing permission
        // would fail again.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void removeOldDownloadsIn(const juce::File& area, const juce::String& productId)
{
    if (!isSafeName(productId) || !isRealDirectory(area))
        return;

    // Links are neither followed while listing nor while deleting, so a link is removed and its
    // target left alone.
    for (const auto& entry : area.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                 juce::File::FollowSymlinks::no))
        if (isDownloadFolderName(entry.getFileName(), productId) && isDirectoryOrLink(entry))
            entry.deleteRecursively(false);
}

bool isDownloadFolderName(const juce::String& name, const juce::String& productId)
{
    const auto prefix = productId + "-";
    if (productId.isEmpty() || !name.startsWith(prefix))
        return false;
    const auto rest = name.substring(prefix.length());
    // Each random byte is two digits. The exact length keeps products apart: for "app", the folder
    // "app-pro-" plus digits leaves "pro-" plus digits, which is too long and not hexadecimal.
    return rest.length() == downloadFolderRandomBytes * 2 && rest.containsOnly("0123456789abcdef");
}

// The absolute path keeps the system from searching for the program. True means it exited with 0
// or is still running after waitMs.
bool startProgram(const juce::StringArray& arguments, int waitMs)
{
    if (arguments.isEmpty() || !juce::File::isAbsolutePath(arguments[0]) ||
        !juce::File(arguments[0]).existsAsFile())
        return false;

    juce::ChildProcess child;
    // Flags of 0 capture no output, so the child cannot stall on a pipe nobody reads.
    if (!child.start(arguments, 0))
        return false;
    // Destroying a juce::ChildProcess does not end the process, so the program carries on after
    // this return.
    if (!child.waitForProcessToFinish(waitMs))
        return true;
    return child.getExitCode() == 0;
}

} // namespace core_detail

} // namespace qelmora::update
