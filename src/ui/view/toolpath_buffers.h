#pragma once
// The GPU copy of one program's line lists: per tool and kind, vertex buffers of a few
// megabytes each (whole segments), and one index buffer shared by all of them for the
// preview frames. A large program is copied some buffers at a time (Step), so no frame
// waits for the whole of it; until Complete() nothing of it may be drawn. Window thread,
// with the view's context current.
#include <QOpenGLExtraFunctions>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "nc/program_store.h"

namespace mivora {

class ToolpathBuffers : protected QOpenGLExtraFunctions {
public:
    // Vertices FirstVertex.. of a line list in one buffer.
    struct Chunk {
        GLuint Vao = 0;
        GLuint Vbo = 0;
        int64_t FirstVertex = 0;
        int64_t Vertices = 0;
    };
    struct LineBuffer {
        std::vector<Chunk> Chunks;
        int64_t PreviewCount = 0;  // indices of the preview that fall inside this list
    };

    ToolpathBuffers();
    ~ToolpathBuffers();
    ToolpathBuffers(const ToolpathBuffers&) = delete;
    ToolpathBuffers& operator=(const ToolpathBuffers&) = delete;

    // Plans the buffers of `program`, each of about `bufferBytes` (nothing copied yet); the
    // previous program must have been freed.
    void Begin(std::shared_ptr<const NcProgram> program, size_t bufferBytes);
    // Copies buffers of up to `bytes` vertices in all (at least one); true once everything
    // is on the GPU.
    bool Step(size_t bytes);
    bool Complete() const { return program_ && next_ >= pieces_.size(); }
    // Frees the buffers and hands the program back (the caller decides where it is freed).
    std::shared_ptr<const NcProgram> Free();

    const NcProgram* Program() const { return program_.get(); }
    const LineBuffer& Lines(int tool, int kind) const { return tools_[tool][kind]; }
    // Bytes the GPU holds for the toolpaths (vertices and the preview's indices).
    size_t Bytes() const { return bytes_; }
    // Every how many lines one is drawn in a preview frame (1: all of them).
    int64_t PreviewStep() const { return previewStep_; }
    GLuint PreviewIndices() const { return previewIndices_; }

private:
    // A buffer still to be copied, from its line list.
    struct Piece {
        Chunk* Target = nullptr;
        const TLineList* List = nullptr;
    };

    void MakePreviewIndices(int64_t longestList);
    void PlanChunks(LineBuffer& buffer, const TLineList& list);

    std::shared_ptr<const NcProgram> program_;
    std::vector<std::array<LineBuffer, 2>> tools_;  // by tool number 0..64, [kWorkFeed], [kRapidFeed]
    std::vector<Piece> pieces_;
    std::vector<float> staging_;  // a buffer's vertices two per line, as the GPU gets them
    size_t next_ = 0;
    int64_t chunkVertices_ = 0;
    GLuint previewIndices_ = 0;
    size_t bytes_ = 0;
    int64_t previewStep_ = 1;
    bool initialized_ = false;
};

}  // namespace mivora
