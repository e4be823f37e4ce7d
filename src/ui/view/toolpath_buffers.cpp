/*
 * Turns a program's line lists into vertex buffers on the GPU, spread over several calls. Begin
 * cuts the lists into chunks and queues them, Step uploads from the queue until its byte budget is
 * spent, and Free deletes the GL objects and empties the plan. The queue points into the chunk
 * vectors and into the program's lists, so both must stay in place between Begin and Free.
 */
#include "ui/view/toolpath_buffers.h"

#include <algorithm>

namespace mivora {
namespace {

// Lines a preview frame draws at most: what a software renderer turns at 20 frames a second.
constexpr int64_t kPreviewLines = 60000;

}  // namespace

ToolpathBuffers::ToolpathBuffers() : tools_(65) {}

// Deletes no GL objects, which needs a current context: Free() has to run first.
ToolpathBuffers::~ToolpathBuffers() = default;

void ToolpathBuffers::Begin(std::shared_ptr<const NcProgram> program, size_t bufferBytes)
{
    chunkVertices_ = static_cast<int64_t>(bufferBytes / (3 * sizeof(float)));
    if (!initialized_) {
        initializeOpenGLFunctions();
        initialized_ = true;
    }
    program_ = std::move(program);
    if (!program_)
        return;
    const TToolpath& toolpath = program_->Toolpath;
    int64_t lines = 0;
    int64_t longest = 0;
    for (const uint8_t t : toolpath.ToolOrder)
        for (const TLineList& list : toolpath.ToolSegmentTable[t].Lines) {
            lines += list.PtCnt / 2;
            longest = std::max(longest, list.PtCnt / 2);
        }
    // Rounds up to stay within the limit: 150000 lines give step 3, so 50000 are drawn.
    previewStep_ = std::max<int64_t>(1, (lines + kPreviewLines - 1) / kPreviewLines);
    if (previewStep_ > 1)
        MakePreviewIndices(longest);
    for (const uint8_t t : toolpath.ToolOrder)
        for (const FeedKind kind : {kWorkFeed, kRapidFeed}) {
            const TLineList& list = toolpath.ToolSegmentTable[t].Lines[kind];
            if (list.PtCnt == 0)
                continue;
            LineBuffer& buffer = tools_[t][kind];
            PlanChunks(buffer, list);
            if (previewIndices_)
                buffer.PreviewCount = 2 * ((list.LineCount() + previewStep_ - 1) / previewStep_);
            bytes_ += static_cast<size_t>(list.PtCnt) * 3 * sizeof(float);
            // Pointers are taken after PlanChunks has finished, as a growing vector would move its
            // chunks.
            for (Chunk& chunk : buffer.Chunks)
                pieces_.push_back({&chunk, &list});
        }
}

// Whole segments per buffer, so every draw call stays inside one.
void ToolpathBuffers::PlanChunks(LineBuffer& buffer, const TLineList& list)
{
    for (const TSegment& segment : list.Segment) {
        // With room for 100 vertices, segments of 60, 30 and 20 make chunks of 90 and 20. A
        // segment larger than the limit gets a chunk of its own.
        if (buffer.Chunks.empty() || buffer.Chunks.back().Vertices + segment.Count > chunkVertices_)
            buffer.Chunks.push_back({0, 0, segment.First, 0});
        buffer.Chunks.back().Vertices = segment.First + segment.Count - buffer.Chunks.back().FirstVertex;
    }
}

// Index pair j stands for line j * PreviewStep; the same pairs serve every line list, each
// drawing as many as fall inside it.
void ToolpathBuffers::MakePreviewIndices(int64_t longestList)
{
    std::vector<GLuint> indices;
    indices.reserve(static_cast<size_t>(2 * (longestList / previewStep_ + 1)));
    for (int64_t line = 0; line < longestList; line += previewStep_) {
        indices.push_back(static_cast<GLuint>(2 * line));
        indices.push_back(static_cast<GLuint>(2 * line + 1));
    }
    glGenBuffers(1, &previewIndices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, previewIndices_);
    const size_t bytes = indices.size() * sizeof(GLuint);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    bytes_ += bytes;
}

bool ToolpathBuffers::Step(size_t bytes)
{
    size_t copied = 0;
    while (next_ < pieces_.size()) {
        const Piece& piece = pieces_[next_];
        Chunk& chunk = *piece.Target;
        const size_t size = static_cast<size_t>(chunk.Vertices) * 3 * sizeof(float);
        // The first buffer goes through whatever its size, so a budget smaller than one buffer
        // still makes progress.
        if (copied > 0 && copied + size > bytes)
            break;
        ++next_;
        staging_.resize(static_cast<size_t>(chunk.Vertices) * 3);
        piece.List->CopyVertices(chunk.FirstVertex, chunk.Vertices, staging_.data());
        glGenVertexArrays(1, &chunk.Vao);
        glBindVertexArray(chunk.Vao);
        glGenBuffers(1, &chunk.Vbo);
        glBindBuffer(GL_ARRAY_BUFFER, chunk.Vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), staging_.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        // The vertex array records this binding, so it must be made while the array is bound;
        // unbinding the array afterwards keeps later index bindings out of it.
        if (previewIndices_)
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, previewIndices_);
        glBindVertexArray(0);
        copied += size;
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return Complete();
}

std::shared_ptr<const NcProgram> ToolpathBuffers::Free()
{
    for (auto& tool : tools_)
        for (LineBuffer& list : tool) {
            for (Chunk& chunk : list.Chunks) {
                if (chunk.Vao)
                    glDeleteVertexArrays(1, &chunk.Vao);
                if (chunk.Vbo)
                    glDeleteBuffers(1, &chunk.Vbo);
            }
            list = {};
        }
    if (previewIndices_)
        glDeleteBuffers(1, &previewIndices_);
    previewIndices_ = 0;
    pieces_.clear();
    staging_ = {};
    next_ = 0;
    bytes_ = 0;
    previewStep_ = 1;
    // The move leaves program_ null, so Complete() is false until another Begin.
    return std::move(program_);
}

}  // namespace mivora
