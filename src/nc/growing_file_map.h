#pragma once
// A file that grows at its end, its pages mapped into one address range reserved up front:
// the mapping never moves, so threads copy into the parts already there while it grows.
// Several threads copying into the page cache this way outrun one thread's write() calls,
// which the file system takes one at a time.
#include <cstddef>
#include <cstdint>

namespace mivora {

class GrowingFileMap {
public:
    // fd open for reading and writing; nothing is mapped until Grow.
    explicit GrowingFileMap(int fd);
    ~GrowingFileMap();
    GrowingFileMap(const GrowingFileMap&) = delete;
    GrowingFileMap& operator=(const GrowingFileMap&) = delete;

    // Whether the address range could be reserved.
    bool Reserved() const { return base_ != nullptr; }
    // Bytes of the file taken so far.
    uint64_t Size() const { return size_; }
    // Makes the file size bytes long with its blocks taken now, so that a full disk is this
    // call's error (0 or an errno) and never a fault while copying, and maps the new part
    // as far as the reserved range goes.
    int Grow(uint64_t size);
    // Where bytes at offset are mapped; nullptr when not all of them are.
    char* At(uint64_t offset, size_t bytes) const;
    // Lets go of the pages wholly within bytes at at, once copied: they stay in the page
    // cache, to be written out, but no longer count as this process's memory.
    static void Release(char* at, size_t bytes);

private:
    int fd_;
    char* base_ = nullptr;
    uint64_t size_ = 0;
    uint64_t mapped_ = 0;  // whole pages from the start
};

}  // namespace mivora
