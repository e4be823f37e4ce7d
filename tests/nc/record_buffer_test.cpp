// The counting pass's records reach readers on other threads piece by piece while the
// block that holds them grows and moves.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "nc/record_buffer.h"

namespace mivora {
namespace {

constexpr size_t kPiece = RecordBuffer::kPiece;

// Gives every fifth record a comment. A reader therefore can't use the record's index to find its
// comment and has to count the comments it has passed.
std::string CommentOf(size_t i)
{
    return i % 5 == 0 ? "c" + std::to_string(i) : "";
}

TEST(RecordBuffer, HandsFinishedPiecesToReadersWhileItGrows)
{
    constexpr size_t kPieces = 10;
    RecordBuffer buffer;
    // Done before the reader starts and before the first record is appended.
    buffer.Share();
    std::atomic<size_t> read{0};
    std::jthread reader([&] {
        std::vector<RGcodeLine> records;
        const RecordBuffer::PieceComments* comments = nullptr;
        for (size_t k = 0; buffer.ReadPiece(k, records, comments); ++k) {
            ASSERT_EQ(records.size(), kPiece);
            size_t n = 0;  // the piece's next comment
            for (size_t j = 0; j < kPiece; ++j) {
                const size_t i = k * kPiece + j;
                ASSERT_EQ(records[j].Code, static_cast<int32_t>(i));
                if (CommentOf(i).empty()) {
                    ASSERT_EQ(records[j].Comment, 0u);
                    continue;
                }
                // Ends holds running end offsets into one joined text. With "c0" and "c5" the ends
                // are 2 and 4, so the second comment starts at 2.
                const uint32_t begin = n == 0 ? 0 : comments->Ends[n - 1];
                ASSERT_EQ(comments->Text.substr(begin, comments->Ends[n] - begin), CommentOf(i));
                ++n;
            }
            ASSERT_EQ(n, comments->Ends.size());
            // Tells the writing thread how many pieces have been checked.
            read = k + 1;
        }
    });
    for (size_t i = 0; i < kPieces * kPiece + 123; ++i) {
        RGcodeLine r;
        r.Code = static_cast<int32_t>(i);
        buffer.Append(r, CommentOf(i));
    }
    // Closing waits until the reader has seen all ten pieces. A failed assertion ends the reader
    // early, so the loop must also stop on failure or it would spin forever.
    while (read < kPieces && !::testing::Test::HasFailure())
        std::this_thread::yield();
    buffer.Close();
    reader.join();
    EXPECT_EQ(read, kPieces);  // the last part piece is left to the data

    TGcodeData data;
    std::atomic<float> progress{0};
    ASSERT_TRUE(buffer.MoveInto(data, progress, std::atomic<bool>{false}));
    ASSERT_EQ(data.size(), kPieces * kPiece + 123);
    // The index is a multiple of five, so it has a comment, and it lies in the unfinished last
    // piece that the reader never got.
    EXPECT_EQ(data.Comment(data[kPieces * kPiece + 120]), "c" + std::to_string(kPieces * kPiece + 120));
}

}  // namespace
}  // namespace mivora
