#pragma once
// The mosaic's tiles: square blocks of pixel planes, at most `cacheTiles` of
// them in memory, the least recently used beyond that written to a folder (one
// file per tile) and read back when drawn on or read again. Plain C++, no Qt.
// Not thread-safe: the engine serialises every call.
//
// A tile holds tileSize^2 pixels as planes, one after the other:
//   grey (1 byte), count (1 byte: distinct lines), line (2 bytes: the last line
//   that drew the pixel), then `auxBytes` of the blending rule's own state.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MosaicTileStore
{
public:
    struct Tile {
        int64_t tx = 0, ty = 0;
        uint64_t serial = 0;          // the latest drawing on it
        std::vector<uint8_t> data;    // empty while on disk only
        bool dirty = false;           // changed since written
        bool onDisk = false;
        std::list<Tile*>::iterator lru;
    };

    // `folder` empty: a new folder under the system's temporary folder, removed
    // with the store.
    MosaicTileStore(int tileSize, size_t cacheTiles, int auxBytes, const std::string& folder);
    ~MosaicTileStore();

    bool ok() const { return m_ok; }
    const std::string& error() const { return m_error; }
    int tileSize() const { return m_size; }
    size_t tileBytes() const { return m_tileBytes; }
    size_t pixels() const { return size_t(m_size) * size_t(m_size); }

    // The tile to draw on, made (zeroed) or read back as needed; marked
    // dirty and moved to the front of the LRU. Null when it was on disk and could
    // not be read back (error() says why).
    Tile* forDrawing(int64_t tx, int64_t ty);
    // The tile's pixels for reading, or null when nothing was drawn on it. A
    // tile on disk only is read into `scratch` and left on disk.
    const uint8_t* forReading(int64_t tx, int64_t ty, std::vector<uint8_t>& scratch, bool* failed) const;
    // Writes the least recently used tiles out until at most cacheTiles remain.
    void trim();
    // Writes every dirty tile (they stay in memory); false when one failed.
    bool flush();

    template <class F> void forEachTile(F&& f) const
    {
        for (const auto& kv : m_tiles)
            f(*kv.second);
    }
    size_t tilesTotal() const { return m_tiles.size(); }
    size_t tilesInMemory() const { return m_lru.size(); }
    size_t memoryBytes() const { return m_lru.size() * m_tileBytes + m_tiles.size() * (sizeof(Tile) + 32); }
    int64_t tilesWritten() const { return m_written; }
    int64_t tilesRead() const { return m_read; }

private:
    static uint64_t key(int64_t tx, int64_t ty);
    std::string pathOf(const Tile& t) const;
    bool write(Tile& t);
    bool load(const Tile& t, std::vector<uint8_t>& into) const;

    int m_size;
    size_t m_cache;
    size_t m_tileBytes;
    std::string m_folder;
    bool m_ownFolder = false;
    bool m_ok = true;
    mutable std::string m_error;
    std::unordered_map<uint64_t, std::unique_ptr<Tile>> m_tiles;
    std::list<Tile*> m_lru;    // in memory, most recent first
    int64_t m_written = 0;
    mutable int64_t m_read = 0;
};
