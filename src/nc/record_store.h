#pragma once
// Records in one block of memory mapped from the system. It grows without copying (the
// system moves the pages, not their contents), so a program of unknown length can be
// collected in one piece, and the loader hands the block of the counting pass to the
// program as it is instead of copying millions of records.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace mivora {

namespace mapped_block {
// A block of whole pages: new (old nullptr), grown or shrunk (its pages moved, not
// copied); throws std::bad_alloc when the system has no room.
void* Resize(void* old, size_t oldBytes, size_t bytes);
void Free(void* block, size_t bytes);
size_t PageRounded(size_t bytes);
}  // namespace mapped_block

template <typename Record>
class RecordStore {
public:
    RecordStore() = default;
    ~RecordStore() { Release(); }
    RecordStore(const RecordStore& other) { Append({other.begin(), other.end()}); }
    RecordStore& operator=(const RecordStore& other)
    {
        if (this != &other)
            *this = RecordStore(other);
        return *this;
    }
    RecordStore(RecordStore&& other) noexcept { Take(other); }
    RecordStore& operator=(RecordStore&& other) noexcept
    {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }

    // Room for count records in all.
    void Reserve(size_t count)
    {
        if (count <= capacity_)
            return;
        if (count > SIZE_MAX / sizeof(Record))
            throw std::bad_alloc();
        Resize(mapped_block::PageRounded(count * sizeof(Record)));
    }
    void PushBack(const Record& r)
    {
        if (size_ == capacity_)
            Reserve(std::max<size_t>(2 * capacity_, 4096));
        new (data_ + size_) Record(r);
        ++size_;
    }
    void Append(std::span<const Record> records)
    {
        static_assert(std::is_trivially_copyable_v<Record>);
        if (records.empty())
            return;
        Reserve(size_ + records.size());
        std::memcpy(static_cast<void*>(data_ + size_), records.data(), records.size_bytes());
        size_ += records.size();
    }
    // Gives the room beyond the records back.
    void ShrinkToFit()
    {
        if (size_ == 0)
            Release();
        else if (const size_t bytes = mapped_block::PageRounded(size_ * sizeof(Record)); bytes < bytes_)
            Resize(bytes);
    }

    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    const Record* begin() const { return data_; }
    const Record* end() const { return data_ + size_; }
    const Record& operator[](size_t i) const { return data_[i]; }

private:
    void Resize(size_t bytes)
    {
        data_ = static_cast<Record*>(mapped_block::Resize(data_, bytes_, bytes));
        bytes_ = bytes;
        capacity_ = bytes / sizeof(Record);
    }
    void Release()
    {
        if (data_)
            mapped_block::Free(data_, bytes_);
        data_ = nullptr;
        size_ = capacity_ = bytes_ = 0;
    }
    void Take(RecordStore& other)
    {
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
    }

    Record* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;  // records
    size_t bytes_ = 0;     // mapped, whole pages
};

}  // namespace mivora
