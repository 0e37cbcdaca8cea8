// XTF decoder from outside bytes: the first 1024 bytes are a file header, the rest
// records walked as the loader walks them, each decoded from an exactly sized copy
// so any read past a record shows.
#include "processClass/XtfDecoder.h"

#include <QLoggingCategory>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;

    XtfDecoder decoder;
    if (!decoder.open(data, size))
        return 0;
    size_t pos = 1024;
    while (pos + 14 <= size) {
        uint32_t n;
        std::memcpy(&n, data + pos + 10, sizeof n);
        // a record claiming more than is left is decoded from what is left
        const size_t len = std::min<size_t>(n < 14 ? 14 : n, size - pos);
        std::unique_ptr<uint8_t[]> record(new uint8_t[len]);
        std::memcpy(record.get(), data + pos, len);
        const XtfResult r = decoder.decodePing(record.get(), len);
        if (r.ok && r.data.size() < 256)
            __builtin_trap();
        pos += len;
    }
    return 0;
}
