// File search path: the ordered folders in which data files named without a
// folder are looked for.
#pragma once

#include <string>

#include "framework/core/qxlist.h"

class QXPathDirectory {
public:
    std::string name;  // folder, always ending with a backslash

    explicit QXPathDirectory(const char* folder);
    QXPathDirectory(const QXPathDirectory&) = delete;
    QXPathDirectory& operator=(const QXPathDirectory&) = delete;

    // Appends a folder to the path (a backslash is added when missing).
    // Null and empty names are ignored; duplicates are kept.
    static void add(const char* folder);

    // Full name for a file: absolute names (leading backslash or a drive
    // colon) come back unchanged; otherwise the first folder, except the last,
    // in which the entry exists, else the last folder, else (empty path) the
    // bare name. Null for a null or empty name. The result is allocated with
    // new[]; the caller frees it with delete[].
    static char* findFile(const char* fileName);

    // Empties the path and deletes its folders (the shut-down step).
    static void removeAll();
};

// The search path itself, in the order the folders were added. It owns its
// QXPathDirectory objects.
extern QXList<QXPathDirectory> searchPath;
