/*
 * Gives each download a randomly named folder inside one per-user area and clears out the folders
 * left by earlier runs. The public functions locate and prepare the area, then hand over to
 * core_detail functions that take the area as an argument. A claim holds a lock on a file inside a
 * folder, and the cleanup probes that same file before it deletes anything. Folder creation and
 * cleanup share one naming rule, the product id, a hyphen and 16 hexadecimal digits, so a change
 * to one must be made in the other.
 */
#include "client/update/UpdateDownloads.h"

#include "client/update/UpdateCrypto.h"

#include <cstdlib>

#if JUCE_WINDOWS
#include <direct.h>
#include <errno.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qelmora::update
{
namespace
{

const juce::String areaName = "Qelmora Updates";
const juce::String claimName = ".in-use";
constexpr int folderAttempts = 8;

// Product ids name folders and files; only a plain name may do that.
bool isSafeName(const juce::String& name)
{
    // No separator is in the set and a leading dot is refused, so neither ".." nor a path can lead
    // out of the area.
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
    // lstat describes the entry itself, so a link to a directory does not count as one.
    return ::lstat(folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}

bool isDirectoryOrLink(const juce::File& entry)
{
#if JUCE_WINDOWS
    return entry.isDirectory() || entry.isSymbolicLink();
#else
    struct stat info
    {
    };
    // A link counts even when its target is gone, so dangling links are cleared as well.
    return ::lstat(entry.getFullPathName().toRawUTF8(), &info) == 0 &&
           (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode));
#endif
}

// Creates the folder and fails when anything already has its name.
bool createNewFolder(const juce::File& folder)
{
#if JUCE_WINDOWS
    // Creation and the test for an existing entry are one step in both calls. A taken name leaves
    // EEXIST in errno, which makeDownloadFolderIn reads to choose between another attempt and
    // giving up.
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
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    return home == juce::File() ? juce::File() : home.getChildFile(".cache");
#else
    // Per-user on macOS and Windows.
    return juce::File::getSpecialLocation(juce::File::tempDirectory);
#endif
}

} // namespace

//==============================================================================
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
    // Any platform that starts with neither "mac" nor "linux" gets the Windows suffix. Product
    // "synth" at version 1.2.0 on a "mac" platform gives "synth-1.2.0.pkg".
    juce::String suffix = "-Setup.exe";
    if (platform.startsWith("mac"))
        suffix = ".pkg";
    else if (platform.startsWith("linux"))
        suffix = ".tar.gz";
    return productId + "-" + version.toString() + suffix;
}

//==============================================================================
// POSIX: an exclusive flock on a file in the folder, which conflicts between open files even
// within one process. Windows: the framework's output stream shares the file for reading only,
// so no second writer can open it.
DownloadClaim::DownloadClaim(const juce::File& folder)
{
    const auto file = folder.getChildFile(claimName);
#if JUCE_WINDOWS
    stream = std::make_unique<juce::FileOutputStream>(file);
    held = stream->openedOk();
#else
    // O_NOFOLLOW makes a link under the claim's name fail the open. O_CLOEXEC matters because a
    // child program that inherited the descriptor would keep the lock alive after this object has
    // closed it.
    fd = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                S_IRUSR | S_IWUSR);
    held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
#endif
}

DownloadClaim::~DownloadClaim()
{
#if !JUCE_WINDOWS
    // Closing the descriptor releases the lock; the claim file itself stays in the folder.
    if (fd >= 0)
        ::close(fd);
#endif
}

namespace core_detail
{

bool isClaimed(const juce::File& folder)
{
    const auto file = folder.getChildFile(claimName);
#if JUCE_WINDOWS
    // Opening an output stream creates a missing file, so an unclaimed folder has to be recognised
    // before the probe.
    if (!file.existsAsFile())
        return false;
    juce::FileOutputStream probe(file);
    return !probe.openedOk();
#else
    // Without O_CREAT the probe leaves no file behind, and a folder with no claim file counts as
    // unclaimed. O_NONBLOCK keeps a named pipe from stalling the open.
    const int fd =
        ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A lock obtained here shows that nobody held it, and the close below gives it back at once.
    // errno is read before that close, which could change it.
    const bool claimed = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return claimed;
#endif
}

bool prepareDownloadArea(const juce::File& area)
{
#if JUCE_WINDOWS
    return (area.isDirectory() || area.createDirectory().wasOk()) && isRealDirectory(area);
#else
    const auto* path = area.getFullPathName().toRawUTF8();
    // An existing entry is accepted for now; the checks below decide whether it is a directory of
    // this user.
    if (::mkdir(path, S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(path, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    const auto othersBits = S_IRWXG | S_IRWXO;
    // An area with mode 0755 has the bits 0055 set for others and is narrowed to 0700. One already
    // at 0700 is left alone.
    return (info.st_mode & othersBits) == 0 || ::chmod(path, S_IRWXU) == 0;
#endif
}

juce::File makeDownloadFolderIn(const juce::File& area, const juce::String& productId)
{
    if (!isSafeName(productId) || !prepareDownloadArea(area))
        return {};

    // A name clash leads to a new random name. Any other failure ends the loop at once, since
    // another name would not help.
    for (int attempt = 0; attempt < folderAttempts; ++attempt)
    {
        const auto name = randomHex(downloadFolderRandomBytes);
        if (name.isEmpty())
            return {};
        const auto folder = area.getChildFile(productId + "-" + name);
        if (createNewFolder(folder))
            return folder;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void removeOldDownloadsIn(const juce::File& area, const juce::String& productId)
{
    if (!isSafeName(productId) || !isRealDirectory(area))
        return;

    // The list is not recursive, so only direct children of the area are considered. A link skips
    // the claim probe, which would otherwise look inside its target, and deleteRecursively(false)
    // removes the link without following it.
    for (const auto& entry : area.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                 juce::File::FollowSymlinks::no))
        if (isDownloadFolderName(entry.getFileName(), productId) && isDirectoryOrLink(entry) &&
            !(isRealDirectory(entry) && isClaimed(entry)))
            entry.deleteRecursively(false);
}

bool isDownloadFolderName(const juce::String& name, const juce::String& productId)
{
    const auto prefix = productId + "-";
    if (productId.isEmpty() || !name.startsWith(prefix))
        return false;
    const auto rest = name.substring(prefix.length());
    // The exact length keeps products with a common prefix apart. For "synth", the folder
    // "synth-pro-0123456789abcdef" leaves "pro-0123456789abcdef", which is 20 characters instead
    // of 16, so it is not taken for one of its own.
    return rest.length() == downloadFolderRandomBytes * 2 && rest.containsOnly("0123456789abcdef");
}

} // namespace core_detail

} // namespace qelmora::update
