#pragma once

#include <juce_core/juce_core.h>

// Reading and replacing whole files on POSIX calls, where every result is checked. The
// framework's streams trust the size a file system reports (0 for a device or a FIFO, whose
// reads never end), open a FIFO with a blocking call, and flush without noticing a short
// write; its move falls back to a copy that can leave the target empty.
namespace FileIO
{
enum class ReadResult
{
    read,
    missing,    // nothing there, or an empty path
    notRegular, // a directory, device, FIFO or socket, or a link that never ends (a loop)
    tooLarge,   // more than the cap
    failed      // the system refused to open or read it
};

// The whole file, when it is a regular file (a link is followed to its target) of at most
// maxBytes: at most maxBytes + 1 bytes are ever read, whatever size the file claims, and
// opening never waits.
ReadResult readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

// True for a regular file, or a link that leads to one.
bool isRegularFile (const juce::File& file);

// The path a file finally stands for once its links are followed, so that writing there
// updates what a link points to; the path itself when it is no link. An empty File for a
// loop or a chain too long to follow.
juce::File resolveLinks (const juce::File& file);

// Replaces a file that resolveLinks gave with the bytes, through a temporary sibling of this
// writer's own (the process id and a random part in its name) that is written, flushed to the
// disk and renamed over the target. Any failure (a short write, a full disk, a failed sync or
// rename) removes the temporary file and leaves the target as it was. A target that exists
// but is not a regular file is never replaced. The target keeps its permissions.
// beforeReplacing, when given, runs once the new content is safely on the disk, just before
// the rename; returning false abandons the write.
bool replaceWithBytes (const juce::File& resolvedTarget, const void* data, size_t numBytes,
                       const std::function<bool()>& beforeReplacing = {});

// Removes the temporary files that writes of this target left behind when they were killed,
// once they are older than a minute: a younger one may belong to a writer still at work.
void removeStaleTemporaryFiles (const juce::File& resolvedTarget);

// Renames a file to a name that must not exist yet, atomically: another file of that name,
// made in the meantime by another process, is never overwritten. False when it exists.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

// An advisory lock (flock) on a lock file, held from construction to destruction. Every
// holder of the same lock file, in this process or another, waits for the one before it, so
// a read-modify-write of a shared file under it sees the last one's result. The lock file is
// made when missing and left in place (removing it would let two holders lock two files).
// Never on the audio thread: taking it waits.
class ExclusiveFileLock final
{
public:
    explicit ExclusiveFileLock (const juce::File& lockFile);
    ~ExclusiveFileLock();

    ExclusiveFileLock (const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator= (const ExclusiveFileLock&) = delete;

private:
    int fd = -1;
};

// Temporary files this old or older belong to a write that will never finish.
inline constexpr juce::int64 staleTemporaryMilliseconds = 60 * 1000;
} // namespace FileIO
