// Stream over one resource of a 16-bit NE library file, read straight from
// the file's bytes (the bitmap fonts live as "NFNT" resources in font.dll).
//
// The module keeps the library it opened last ("the kept library": its file,
// headers and tables) while keepLibraryOpen is on; with the switch off every
// lookup opens and parses the file again and forgets it at its end.
//
// Every offset, count and size read from the file is checked against the
// table, the name table, the file or the memory it points into: anything
// that runs off the end means "not found", and fill delivers only bytes that
// exist.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/qxstream.h"

class QXIStreamDLL16 : public QXIStream {
public:
    // Accepted with a number 1..32767, a non-empty type name, a non-empty
    // path and a block size > 0, 0 or -1; otherwise the stream is empty.
    QXIStreamDLL16(uint16_t number, const char* typeName, const char* libraryPath, int32_t blockSz = 0,
                   uint8_t* buf = nullptr);
    ~QXIStreamDLL16() override;

    const char* kindTag() const override { return "QXIStreamDLL16"; }
    int32_t fill() override;
    void close() override;
    QXIStream* clone() const override;

    struct Location {
        int32_t found = 0;   // size > 0
        int32_t size = 0;    // bytes, the alignment fill included
        int32_t offset = 0;  // file offset of the first byte
    };
    static Location locate(uint16_t number, const char* typeName, const char* libraryPath);
    // Numbers of the resources of a type (high bit cleared), module-owned
    // and replaced by the next call; null and 0 when the type is missing.
    static void enumerateNames(const char* libraryPath, const char* typeName, const uint16_t** numbers,
                               int32_t* count);
    // Type names, followed by a null entry; module-owned, replaced by the
    // next call; null when there are none.
    static void enumerateTypes(const char* libraryPath, const char* const** names, int32_t* count);

    // Keep the last library open between lookups (off at program start).
    static bool keepLibraryOpen;
    // Forgets the kept library and switches keepLibraryOpen off.
    static void dropLibrary();
    // Number of times a library was opened (file or cached memory), for tests.
    static int32_t libraryOpens;

    uint16_t number = 0;
    std::string typeName;
    std::string libraryPath;  // as given; resolved when opened
    platform::FileHandle file = platform::kInvalidFile;
    int32_t offset = 0;
    QXCachedFile* cachedFile = nullptr;  // holds one stream lock
    int32_t inMemory = 0;                // reads the cached memory in place

protected:
    QXIStreamDLL16(const QXIStreamDLL16& src);

private:
    const uint8_t* cachedMemory() const;
    int32_t borrowed_ = 0;  // `file` belongs to the kept library
};
