/*
 * Maps, resizes and unmaps the private anonymous memory behind RecordStore.
 */
#include "nc/record_store.h"

#include <sys/mman.h>
#include <unistd.h>

namespace mivora::mapped_block {

void* Resize(void* old, size_t oldBytes, size_t bytes)
{
    // The block may move, so older pointers into it become invalid; on failure the old block stays
    // mapped.
    void* block = old ? mremap(old, oldBytes, bytes, MREMAP_MAYMOVE)
                      : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
}

void Free(void* block, size_t bytes)
{
    munmap(block, bytes);
}

size_t PageRounded(size_t bytes)
{
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 becomes 8192.
    return (bytes + page - 1) / page * page;
}

}  // namespace mivora::mapped_block
