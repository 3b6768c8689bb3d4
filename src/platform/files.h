// Files, folders and page memory of the platform layer.
//
// The framework forms Windows-style path strings ("D:\Assets\x.grp",
// "C:\tmp\Mirevalk\", "font.dll") and keeps them as they are; this module is
// the only place that turns them into host paths:
//   - a drive table maps letters to host folders; C: is the host root "/",
//     other letters are configured (the data disc is usually D:);
//   - a path without a drive is relative to the current folder (a Windows-style
//     path kept by this module, initially the process's working folder as seen
//     through the drive table); a path starting with a backslash is rooted on
//     the current folder's drive; "D:name" counts as "D:\name";
//   - a path starting with two separators is a network path
//     ("\\server\share\x"): it keeps that form and is never mapped;
//   - backslashes and slashes both separate components, "." and ".." are
//     resolved, and a path never climbs above its drive's root;
//   - bytes 0x80-0xFF are code page 1252 and become UTF-8 on the host;
//   - each component is used as written when it exists, otherwise the first
//     entry of its folder that matches it case-insensitively is used.
//
// Files are plain descriptors (kInvalidFile when none). Every call is safe
// from any thread; the drive table and the current folder are meant to be set
// up before worker threads start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

// Sector size reported for every drive unless set otherwise.
constexpr uint32_t kDefaultSectorSize = 512;

// ---- drive table and path translation ------------------------------------

// Maps a drive letter (either case) to a host folder; an empty folder removes
// the mapping. C: maps to "/" until changed. Returns false for a non-letter.
bool setDriveRoot(char letter, const std::string& hostFolder);
// Host folder of a drive letter, empty when the letter is not mapped.
std::string driveRoot(char letter);
// Restores the default table (only C: = "/"), the default sector sizes, the
// default temp folder and the current folder of the process.
void resetFileSystemDefaults();

// Full Windows-style form of a path: drive letter, colon, backslashes, "."
// and ".." resolved, a trailing backslash kept. Empty for a null or empty
// path.
std::string fullPath(const char* path);
inline std::string fullPath(const std::string& path) { return fullPath(path.c_str()); }

// Host path for a Windows-style path, with case-insensitive matching of the
// components that do not exist as written. Empty when the drive is not
// mapped or the path is empty.
std::string hostPath(const char* path);
inline std::string hostPath(const std::string& path) { return hostPath(path.c_str()); }

// Windows-style path of a host path: the drive whose root is the longest
// prefix of it (C: = "/" at least). Folders get no trailing backslash.
std::string windowsPath(const std::string& host);

// The current folder, Windows-style, without a trailing backslash except for
// a drive root ("C:\"). Changing it affects only this module's translation.
std::string currentFolder();
bool setCurrentFolder(const char* path);  // false unless it names a folder

// ---- status --------------------------------------------------------------

struct FileStatus {
    bool exists = false;
    bool isFolder = false;
    int64_t size = 0;  // bytes, 0 for folders
};

// Status of the entry a path names. False (and a cleared status) when it does
// not exist or cannot be examined; errno tells which (ENOENT: it does not
// exist).
bool fileStatus(const char* path, FileStatus* status = nullptr);
inline bool fileStatus(const std::string& path, FileStatus* status = nullptr) {
    return fileStatus(path.c_str(), status);
}
inline bool fileExists(const char* path) { return fileStatus(path, nullptr); }
inline bool fileExists(const std::string& path) { return fileStatus(path.c_str(), nullptr); }

// ---- file operations -----------------------------------------------------

// Opens an existing file read-only; others may read it at the same time.
// With `sequential` the host is told that the file is read front to back.
// Only regular files open for reading: a pipe, device or socket in place of
// a file is refused (with a line on stderr naming it) instead of holding
// the open or reading without end.
FileHandle openRead(const char* path, bool sequential = false);
inline FileHandle openRead(const std::string& path, bool sequential = false) {
    return openRead(path.c_str(), sequential);
}
// Creates a file anew for writing. Whatever stands at the path but a folder
// is removed first (a link itself, never its target) and the file is made
// exclusively, not through a link (createRegularHost). The parent folder
// must exist.
FileHandle openWrite(const char* path);
inline FileHandle openWrite(const std::string& path) { return openWrite(path.c_str()); }
// Opens a file for reading and writing at one shared file position. With
// `create` the file is created anew as openWrite does (the parent folder
// must exist), otherwise it must exist already. On failure errno tells
// why (ENOENT for a path that does not map to the host, EISDIR for a folder,
// EINVAL for a pipe, device or socket).
FileHandle openReadWrite(const char* path, bool create = false);

// Opens a regular file of the host with these open flags (O_RDONLY by
// default; O_RDWR, O_CREAT, O_TRUNC as needed). The open does not block,
// so a named pipe cannot hold it; -1 with errno EINVAL (and a line on
// stderr) for anything but a regular file or a folder, EISDIR for a folder.
int openRegularHost(const std::string& hostPath, int flags = 0);
// Makes a new regular file of the host in place of what stands there (a
// folder stays and fails the call): the entry is unlinked, never followed,
// then the file is opened with O_CREAT | O_EXCL | O_NOFOLLOW and these access
// flags (O_WRONLY or O_RDWR). -1 with errno on failure.
int createRegularHost(const std::string& hostPath, int access);
// Reads a whole regular host file of at most `limit` bytes.
enum class ReadWhole { Ok, Missing, NotRegular, TooLarge, Failed };
ReadWhole readWholeHostFile(const std::string& hostPath, size_t limit, std::string& out);
inline FileHandle openReadWrite(const std::string& path, bool create = false) {
    return openReadWrite(path.c_str(), create);
}
void closeFile(FileHandle file);

// Reads up to `count` bytes at the file position; returns the count read
// (0 at the end of the file) or -1 on failure.
int64_t readFile(FileHandle file, void* data, size_t count);
// Writes `count` bytes; returns the count written or -1 on failure.
int64_t writeFile(FileHandle file, const void* data, size_t count);
// Sets the file position to a byte offset from the start. False on failure.
bool seekFile(FileHandle file, int64_t offset);
// Size in bytes, -1 on failure.
int64_t fileSize(FileHandle file);

// Removes the entry at the path unless it is a folder; a link is removed
// itself, never what it points to.
bool deleteFile(const char* path);
inline bool deleteFile(const std::string& path) { return deleteFile(path.c_str()); }

// Renames a file, replacing an existing file of the new name in one step
// (both in one folder or at least on one file system). False on failure.
bool renameFile(const char* from, const char* to);
inline bool renameFile(const std::string& from, const std::string& to) {
    return renameFile(from.c_str(), to.c_str());
}
// Moves a file's data to the disk before returning. False on failure.
bool flushFile(FileHandle file);
// Makes the entries of a folder (new names, renames) durable. False on
// failure.
bool flushFolder(const char* path);
inline bool flushFolder(const std::string& path) { return flushFolder(path.c_str()); }
// Deletes an entry only when it is a regular file (never through a link).
bool deleteRegularFile(const char* path);
inline bool deleteRegularFile(const std::string& path) { return deleteRegularFile(path.c_str()); }

// Test switch: the n-th call (from 1, counted from this call) of writeFile,
// flushFile, flushFolder or renameFile fails with EIO; 0 switches it off.
void failNthFileChange(int64_t n);
// Calls of those four counted since the switch was last set.
int64_t fileChangesCounted();

// ---- folders -------------------------------------------------------------

bool makeFolder(const char* path);    // true also when it exists already
bool removeFolder(const char* path);  // the folder must be empty
// Removes everything inside a folder: files, folders with their contents,
// pipes and links (a link itself, never what it points to). False when the
// folder cannot be read or an entry stays.
bool emptyFolder(const char* path);
// Makes a folder and its missing parents with the given mode bits (the
// existing ones are left as they are). True also when it exists already.
bool makeFolderPath(const char* path, unsigned mode);
inline bool makeFolderPath(const std::string& path, unsigned mode) { return makeFolderPath(path.c_str(), mode); }
// Why a folder may not hold private data: "" when it is a real folder (not a
// symbolic link) owned by this user with no access for others, else the
// reason in a few words.
std::string privateFolderProblem(const char* path);
inline std::string privateFolderProblem(const std::string& path) { return privateFolderProblem(path.c_str()); }

struct FolderEntry {
    std::string name;  // code page 1252 when it can be expressed in it
    bool isFolder = false;
    int64_t size = 0;
};

// Entries of a folder ("." and ".." left out) whose names match `pattern`
// case-insensitively; '*' matches any run of characters and '?' one, a null
// or empty pattern matches everything. Sorted by name. False when the folder
// cannot be read.
bool listFolder(const char* folder, const char* pattern, std::vector<FolderEntry>* entries);

// The temp folder, Windows-style with a trailing backslash ("C:\tmp\"): from
// TMPDIR, else /tmp, unless set.
std::string tempFolder();
void setTempFolder(const std::string& windowsFolder);

// ---- text of names ----------------------------------------------------------

// Code page 1252 text as UTF-8 (every byte converts; unassigned bytes become
// the C1 control of the same value).
std::string cp1252ToUtf8(const std::string& text);
// UTF-8 text as code page 1252; false when a character has no byte there or
// the text is not valid UTF-8.
bool utf8ToCp1252(const std::string& text, std::string* out);

// ---- drive geometry and page memory --------------------------------------

// Bytes per sector of the drive of a path's root such as "C:\" (only the
// drive letter is read). kDefaultSectorSize unless set; 0 for an unmapped
// drive.
uint32_t sectorSize(const char* root);
// Sets the sector size of one drive, or of every drive for letter 0.
void setSectorSize(char letter, uint32_t bytes);

// Size of one memory page.
size_t pageSize();
// Rounds a byte count up to whole pages.
size_t roundToPages(size_t bytes);
// Zeroed, page-aligned memory of `bytes` rounded up to whole pages (at least
// one page); null on failure. `allocated` receives the rounded size.
void* allocPages(size_t bytes, size_t* allocated = nullptr);
void freePages(void* memory);

}  // namespace platform
