#include "core/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileIO
{
namespace
{
// The kernel's own limit on links followed in one path.
constexpr int maxLinksFollowed = 40;

// Closes a descriptor when it goes out of scope, whatever path leaves it.
struct Descriptor
{
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    // The result of close, which on some file systems is where a failed write shows.
    bool closeChecked()
    {
        const int result = ::close (fd);
        fd = -1;
        return result == 0;
    }

    int fd;
};

bool writeAll (int fd, const void* data, size_t numBytes)
{
    const auto* next = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto written = ::write (fd, next, numBytes);
        if (written < 0 && errno == EINTR)
            continue;
        // A short write goes round again, and then fails with the reason (a full disk, a quota).
        if (written <= 0)
            return false;
        next += written;
        numBytes -= static_cast<size_t> (written);
    }
    return true;
}

// ".<name>_temp<hexadecimal><extension>" beside the target, hidden, as earlier versions named theirs.
juce::File temporarySibling (const juce::File& target)
{
    juce::Random random;
    const auto unique = juce::String::toHexString (static_cast<juce::int64> (::getpid())).paddedLeft ('0', 8) +
                        juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16);
    return target.getSiblingFile ("." + target.getFileNameWithoutExtension() + "_temp" + unique +
                                  target.getFileExtension());
}

void syncFolder (const juce::File& folder)
{
    // Makes the rename itself durable; the new content is complete either way, so a
    // file system that cannot sync a folder is no reason to report a failure.
    Descriptor dir (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0)
        ::fsync (dir.fd);
}
} // namespace

ReadResult readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return ReadResult::missing;

    // The type before opening: opening a FIFO or a device may wait or act on the device.
    struct stat info = {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::missing
               : errno == ELOOP                    ? ReadResult::notRegular
                                                   : ReadResult::failed;
    if (!S_ISREG (info.st_mode))
        return ReadResult::notRegular;

    // Without waiting, and checked again on what was opened: the path may have been swapped
    // for a FIFO since.
    Descriptor in (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.fd < 0)
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    if (::fstat (in.fd, &info) != 0)
        return ReadResult::failed;
    if (!S_ISREG (info.st_mode))
        return ReadResult::notRegular;

    // The reported size only guides the first allocation; the reads decide.
    const auto limit = static_cast<size_t> (juce::jmax<juce::int64> (0, maxBytes)) + 1;
    const auto hint = static_cast<size_t> (juce::jlimit<juce::int64> (0, maxBytes, info.st_size)) + 1;
    juce::MemoryBlock buffer;
    size_t filled = 0;
    try
    {
        buffer.setSize (juce::jmin (limit, juce::jmax<size_t> (hint, 4096)));
        while (filled < limit)
        {
            if (filled == buffer.getSize())
                buffer.setSize (juce::jmin (limit, buffer.getSize() * 2));

            const auto got = ::read (in.fd, static_cast<char*> (buffer.getData()) + filled, buffer.getSize() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return ReadResult::failed;
            if (got == 0)
                break;
            filled += static_cast<size_t> (got);
        }
    }
    catch (const std::bad_alloc&)
    {
        return ReadResult::failed;
    }

    if (filled >= limit)
        return ReadResult::tooLarge;

    buffer.setSize (filled);
    bytes = std::move (buffer);
    return ReadResult::read;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info = {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::File resolveLinks (const juce::File& file)
{
    auto current = file;
    for (int hop = 0; hop <= maxLinksFollowed; ++hop)
    {
        const auto path = current.getFullPathName();
        struct stat info = {};
        if (path.isEmpty() || ::lstat (path.toRawUTF8(), &info) != 0 || !S_ISLNK (info.st_mode))
            return current;

        char target[4096];
        const auto length = ::readlink (path.toRawUTF8(), target, sizeof (target) - 1);
        if (length <= 0 || static_cast<size_t> (length) >= sizeof (target) - 1)
            return {};

        const auto text = juce::String::fromUTF8 (target, static_cast<int> (length));
        current = text.startsWithChar ('/') ? juce::File (text) : current.getParentDirectory().getChildFile (text);
    }
    return {};
}

bool replaceWithBytes (const juce::File& resolvedTarget, const void* data, size_t numBytes,
                       const std::function<bool()>& beforeReplacing)
{
    const auto targetPath = resolvedTarget.getFullPathName();
    if (targetPath.isEmpty() || (numBytes > 0 && data == nullptr))
        return false;

    struct stat existing = {};
    const bool exists = ::lstat (targetPath.toRawUTF8(), &existing) == 0;
    if (exists && !S_ISREG (existing.st_mode))
        return false;

    juce::File temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temp = temporarySibling (resolvedTarget);
        fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    Descriptor out (fd);
    const auto tempPath = temp.getFullPathName();
    const bool complete = (!exists || ::fchmod (out.fd, existing.st_mode & 07777) == 0) &&
                          writeAll (out.fd, data, numBytes) && ::fsync (out.fd) == 0 && out.closeChecked();

    // Only a temporary file known to be whole on the disk replaces the target, and only by
    // a rename, which either happens whole or not at all.
    if (!complete || (beforeReplacing && !beforeReplacing()) ||
        ::rename (tempPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
    {
        ::unlink (tempPath.toRawUTF8());
        return false;
    }

    syncFolder (resolvedTarget.getParentDirectory());
    return true;
}

void removeStaleTemporaryFiles (const juce::File& resolvedTarget)
{
    const auto prefix = "." + resolvedTarget.getFileNameWithoutExtension() + "_temp";
    const auto extension = resolvedTarget.getFileExtension();
    const auto now = juce::Time::getCurrentTime();

    for (const auto& entry :
         juce::RangedDirectoryIterator (resolvedTarget.getParentDirectory(), false, "*", juce::File::findFiles))
    {
        const auto& file = entry.getFile();
        const auto name = file.getFileName();
        if (!name.startsWith (prefix) || !name.endsWith (extension))
            continue;

        // Hexadecimal, as this version and earlier ones name them; "(2)" was the framework's
        // way of making an earlier version's name unique.
        const auto middle = name.substring (prefix.length(), name.length() - extension.length());
        if (middle.isEmpty() || !middle.containsOnly ("0123456789abcdefABCDEF()"))
            continue;

        if ((now - file.getLastModificationTime()).inMilliseconds() >= staleTemporaryMilliseconds)
            file.deleteFile();
    }
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto fromPath = from.getFullPathName().toStdString();
    const auto toPath = to.getFullPathName().toStdString();
    if (::renameat2 (AT_FDCWD, fromPath.c_str(), AT_FDCWD, toPath.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without the atomic form: a hard link cannot overwrite either.
    if (::link (fromPath.c_str(), toPath.c_str()) == 0)
        return ::unlink (fromPath.c_str()) == 0;
    if (errno == EEXIST)
        return false;
    return !to.exists() && ::rename (fromPath.c_str(), toPath.c_str()) == 0;
}

ExclusiveFileLock::ExclusiveFileLock (const juce::File& lockFile)
{
    const auto path = lockFile.getFullPathName();
    if (path.isEmpty())
        return;

    fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    // Only a regular file: a FIFO or device put in its place must not be acted on.
    struct stat info = {};
    int result = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) ? 0 : -1;
    while (result == 0 && ::flock (fd, LOCK_EX) != 0)
        if (errno != EINTR)
            result = -1;

    if (result != 0)
    {
        ::close (fd);
        fd = -1;
    }
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    // Closing the descriptor lets the lock go.
    if (fd >= 0)
        ::close (fd);
}
} // namespace FileIO
