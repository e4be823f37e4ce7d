/*
 * Installs a message presenter that writes to standard error, which leaves standard output to the
 * commands' results. Questions get their answer at once from the flag set at construction, so
 * nothing waits for a key.
 */
#include "cli/console_messages.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "core/message_port.h"

namespace mivora::cli {
namespace {

class ConsolePresenter : public MsgPresenter {
public:
    explicit ConsolePresenter(bool assumeYes) : assumeYes_(assumeYes) {}

    uint8_t ShowMsg(const MsgRequest& request) override
    {
        // Only a question without assumeYes gets Cancel; other messages return OK whatever the
        // flag says.
        const uint8_t answer = IsQuestion(request.Type) && !assumeYes_ ? kMsgCancel : kMsgOk;
        // Held over all the prints below, so messages shown from different threads don't mix their
        // lines.
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "[%s] %s\n", MsgTypeName(request.Type), Plain(request.Text).c_str());
        if (!request.HelpText.empty())
            std::fprintf(stderr, "  %s\n", request.HelpText.c_str());
        if (IsQuestion(request.Type))
            std::fprintf(stderr, "  -> %s\n", answer == kMsgOk ? "OK" : "Cancel");
        return answer;
    }

    void ShowPlain(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "%s\n", Plain(text).c_str());
    }

private:
    // The texts use CRLF line breaks; a terminal wants LF.
    static std::string Plain(const std::string& text)
    {
        std::string plain;
        for (char c : text)
            if (c != '\r')
                plain += c;
        return plain;
    }

    const bool assumeYes_;
    std::mutex mutex_;
};

}  // namespace

void InstallConsoleMessages(bool assumeYes)
{
    SetMsgPresenter(std::make_shared<ConsolePresenter>(assumeYes));
}

}  // namespace mivora::cli
