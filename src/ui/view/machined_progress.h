#pragma once
// The part of the loaded program the running cycle has machined, read from the listing
// the cycle publishes (previous, current and next record). The records before the current
// one are done; per tool and kind, their vertices are the first Drawn() of the line list.
#include <cstdint>
#include <memory>

#include "nc/gcode_line.h"
#include "nc/toolpath.h"

namespace mivora {

class MachinedProgress {
public:
    // Starts over for a program (nothing machined).
    void Reset(std::shared_ptr<const TGcodeData> program, const ToolpathSettings& settings);
    void Clear();
    bool Active() const { return cursor_ != nullptr; }

    // Moves on to the record the listing shows, searching forward from the last one
    // found. True when more of the program counts as machined.
    bool Follow(const RListout& listing);

    int64_t Drawn(int32_t tool, FeedKind kind) const { return cursor_ ? cursor_->Drawn(tool, kind) : 0; }
    size_t Done() const { return done_; }  // records machined

private:
    bool Matches(size_t i, const RListout& listing) const;

    std::shared_ptr<const TGcodeData> program_;
    std::unique_ptr<ToolpathCursor> cursor_;
    size_t done_ = 0;
};

}  // namespace mivora
