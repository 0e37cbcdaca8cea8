/*
 * Keeps mosaic tiles in a map and moves their pixels between memory and one file per tile. A tile
 * with pixels in memory is in the LRU list, and one with empty data is not; drawing, trimming and
 * reading rely on that. forDrawing() may push memory past the limit, and trim() brings it back by
 * writing dirty tiles before dropping their pixels. Read and write failures are left in m_error.
 */
#include "survey/MosaicTileStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr char kMagic[4] = {'O', 'Q', 'M', 'T'};
// Four bytes of magic, the tile size, the byte count of the pixels, and four bytes left zero.
constexpr size_t kHeaderBytes = 16;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Lowest byte first whatever the machine's order: 512 is stored as 0, 2, 0, 0.
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// At least one tile may stay in memory. A pixel takes 4 bytes plus the auxiliary ones, so 256 x
// 256 pixels with 4 auxiliary bytes make 524288 bytes.
MosaicTileStore::MosaicTileStore(int tileSize, size_t cacheTiles, int auxBytes, const std::string& folder)
    : m_size(tileSize)
    , m_cache(std::max<size_t>(cacheTiles, 1))
    , m_tileBytes(size_t(tileSize) * size_t(tileSize) * size_t(4 + std::max(0, auxBytes)))
    , m_folder(folder)
{
    std::error_code ec;
    if (m_folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "oq-mosaic-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            m_ok = false;
            m_error = "cannot make a folder for the mosaic's tiles in " + pattern + ": " + std::strerror(errno);
            return;
        }
        m_folder = name.data();
        m_ownFolder = true;
        return;
    }
    std::filesystem::create_directories(m_folder, ec);
    if (!std::filesystem::is_directory(m_folder, ec)) {
        m_ok = false;
        m_error = "cannot make the tile folder " + m_folder + (ec ? ": " + ec.message() : std::string());
    }
}

// A folder given by the caller is left alone, and dirty tiles are not written here: call flush()
// first if its files must be current.
MosaicTileStore::~MosaicTileStore()
{
    if (m_ownFolder) {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
}

// Going through 32 bits unsigned keeps a negative ty from spilling into the upper half: (-1, 2)
// gives 0xFFFFFFFF00000002. Both coordinates must fit in 32 bits signed.
uint64_t MosaicTileStore::key(int64_t tx, int64_t ty)
{
    return (uint64_t(uint32_t(int32_t(tx))) << 32) | uint64_t(uint32_t(int32_t(ty)));
}

std::string MosaicTileStore::pathOf(const Tile& t) const
{
    return m_folder + "/" + std::to_string(t.tx) + "_" + std::to_string(t.ty) + ".tile";
}

MosaicTileStore::Tile* MosaicTileStore::forDrawing(int64_t tx, int64_t ty)
{
    auto& slot = m_tiles[key(tx, ty)];
    if (!slot) {
        slot = std::make_unique<Tile>();
        slot->tx = tx;
        slot->ty = ty;
    }
    Tile* t = slot.get();
    // Empty data means the tile is not in the list, so it is filled and then inserted; otherwise
    // its node is moved, which keeps the stored iterator valid.
    if (t->data.empty()) {
        if (t->onDisk) {
            if (!load(*t, t->data)) {
                t->data.clear();
                return nullptr;
            }
            ++m_read;
        } else {
            t->data.assign(m_tileBytes, 0);
        }
        m_lru.push_front(t);
        t->lru = m_lru.begin();
    } else if (t->lru != m_lru.begin()) {
        m_lru.splice(m_lru.begin(), m_lru, t->lru);
    }
    // Marked before the caller draws, so a tile fetched here is written again even if nothing
    // changes.
    t->dirty = true;
    return t;
}

// Leaves the LRU order alone. The pointer is into the tile or into scratch, so it holds until the
// tile is trimmed or scratch is reused. failed is set on an error but not cleared, so the caller
// must start it at false.
const uint8_t* MosaicTileStore::forReading(int64_t tx, int64_t ty, std::vector<uint8_t>& scratch, bool* failed) const
{
    const auto it = m_tiles.find(key(tx, ty));
    if (it == m_tiles.end())
        return nullptr;
    const Tile& t = *it->second;
    if (!t.data.empty())
        return t.data.data();
    if (!t.onDisk || !load(t, scratch)) {
        if (failed)
            *failed = true;
        return nullptr;
    }
    ++m_read;
    return scratch.data();
}

void MosaicTileStore::trim()
{
    // A tile that cannot be written stays in memory; stop at the first such so
    // a full disk is not retried for every tile of every ping.
    while (m_lru.size() > m_cache) {
        Tile* t = m_lru.back();
        if (t->dirty && !write(*t))
            return;
        m_lru.pop_back();
        // clear() alone would keep the capacity, and the memory would not be given back.
        t->data.clear();
        t->data.shrink_to_fit();
    }
}

bool MosaicTileStore::flush()
{
    bool ok = true;
    // Goes on after a failure, so one bad tile does not keep the others from being written.
    for (Tile* t : m_lru)
        if (t->dirty && !write(*t))
            ok = false;
    return ok;
}

bool MosaicTileStore::write(Tile& t)
{
    const std::string path = pathOf(t);
    // Cleared so that an older error is not reported as the reason.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    uint8_t header[kHeaderBytes] = {};
    std::memcpy(header, kMagic, 4);
    put32(header + 4, uint32_t(m_size));
    put32(header + 8, uint32_t(m_tileBytes));
    bool good = f && std::fwrite(header, 1, kHeaderBytes, f.get()) == kHeaderBytes
                && std::fwrite(t.data.data(), 1, t.data.size(), f.get()) == t.data.size();
    good = good && std::fflush(f.get()) == 0;
    const int why = errno;
    // Closed by hand rather than by the deleter, because fclose can report a late write error. It
    // runs even when an earlier step failed; with no errno recorded, the message falls back to
    // EIO.
    if (f)
        good = std::fclose(f.release()) == 0 && good;
    if (!good) {
        m_error = "cannot write the mosaic tile " + path + ": " + std::strerror(why ? why : EIO);
        // A tile that was on disk before keeps its older copy there; the newer
        // one stays in memory.
        return false;
    }
    t.dirty = false;
    t.onDisk = true;
    ++m_written;
    return true;
}

bool MosaicTileStore::load(const Tile& t, std::vector<uint8_t>& into) const
{
    const std::string path = pathOf(t);
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    uint8_t header[kHeaderBytes];
    into.resize(m_tileBytes);
    // The size and byte count must match this store's, so a tile written with another layout is
    // refused before its pixels are read.
    const bool good = f && std::fread(header, 1, kHeaderBytes, f.get()) == kHeaderBytes
                      && std::memcmp(header, kMagic, 4) == 0 && get32(header + 4) == uint32_t(m_size)
                      && get32(header + 8) == uint32_t(m_tileBytes)
                      && std::fread(into.data(), 1, m_tileBytes, f.get()) == m_tileBytes;
    if (!good) {
        m_error = "cannot read back the mosaic tile " + path + (f ? ": damaged or cut short" : ": " + std::string(std::strerror(errno)));
        return false;
    }
    return true;
}
