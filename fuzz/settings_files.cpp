// Settings files and debug options files as outside data: the INI reader
// and the "DbgParms.txt" parser must take any bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/qxpath.h"
#include "platform/ini.h"
#include "runtime/debugopts.h"
#include "runtime/scriptlookup.h"
#include "runtime/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string value;
    platform::ini::findValue(text, "Zirandola", "Path1", &value);
    platform::ini::findValue(text, "", "", &value);
    applyDbgParms(text.data(), static_cast<int64_t>(text.size()));
    QXPathDirectory::removeAll();
    ScriptFactory::destroy();
    resetDbgParms();
    clearSettings();
    return 0;
}
