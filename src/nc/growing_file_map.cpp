#include "nc/growing_file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mivora {
namespace {

// Address space only: no memory nor swap is set aside for it.
constexpr uint64_t kReserve = uint64_t{64} << 30;

uint64_t PageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

}  // namespace

GrowingFileMap::GrowingFileMap(int fd) : fd_(fd)
{
    // The range counts against a limit on the address space, which the load's own memory
    // needs: under one, nothing is mapped.
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY)
        return;
    void* range = mmap(nullptr, kReserve, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (range != MAP_FAILED)
        base_ = static_cast<char*>(range);
}

GrowingFileMap::~GrowingFileMap()
{
    if (base_)
        munmap(base_, kReserve);
}

int GrowingFileMap::Grow(uint64_t size)
{
    if (size <= size_)
        return 0;
    if (fallocate(fd_, 0, static_cast<off_t>(size_), static_cast<off_t>(size - size_)) != 0)
        return errno;
    size_ = size;
    // Whole pages of the file only: a page wholly past its end would fault when touched.
    const uint64_t page = PageSize();
    const uint64_t end = std::min(kReserve, size_ / page * page);
    if (base_ && end > mapped_) {
        void* part = mmap(base_ + mapped_, end - mapped_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd_,
                          static_cast<off_t>(mapped_));
        if (part != MAP_FAILED)
            mapped_ = end;
    }
    return 0;
}

void GrowingFileMap::Release(char* at, size_t bytes)
{
    const auto page = static_cast<uintptr_t>(PageSize());
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(at) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + bytes) / page * page;
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

char* GrowingFileMap::At(uint64_t offset, size_t bytes) const
{
    return offset + bytes <= mapped_ ? base_ + offset : nullptr;
}

}  // namespace mivora
