#include "ui/view/machined_progress.h"

namespace mivora {

void MachinedProgress::Reset(std::shared_ptr<const TGcodeData> program, const ToolpathSettings& settings)
{
    program_ = std::move(program);
    cursor_ = std::make_unique<ToolpathCursor>(settings);
    done_ = 0;
}

void MachinedProgress::Clear()
{
    program_.reset();
    cursor_.reset();
    done_ = 0;
}

// Records repeat in a program (the same retract, the same move); the neighbours of the
// listing tell most repeats apart, and the search only goes forward, as the cycle does.
bool MachinedProgress::Matches(size_t i, const RListout& listing) const
{
    const TGcodeData& data = *program_;
    if (!(data[i] == listing[1].Line))
        return false;
    if (i > 0 && !(data[i - 1] == listing[0].Line))
        return false;
    const RGcodeLine next = i + 1 < data.size() ? data[i + 1] : ClearRecord();
    return next == listing[2].Line;
}

bool MachinedProgress::Follow(const RListout& listing)
{
    if (!cursor_ || IsEmptyRecord(listing[1].Line))
        return false;
    const TGcodeData& data = *program_;
    for (size_t i = done_; i < data.size(); ++i) {
        if (!Matches(i, listing))
            continue;
        if (i == done_)
            return false;
        for (; done_ < i; ++done_)
            cursor_->Step(data[done_]);
        return true;
    }
    return false;
}

}  // namespace mivora
