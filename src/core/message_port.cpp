/*
 * Routes each operator message either to an installed presenter or, when there is none, to the
 * event log with a preset answer. The presenter and that preset answer share one mutex, which is
 * held just long enough to read or replace them. The answer is returned and also published in an
 * atomic, so code that did not open the message can read it.
 */
#include "core/message_port.h"

#include <mutex>

#include "core/event_log.h"
#include "core/message_texts.h"

namespace mivora {

std::atomic<uint8_t> MsgResult{0};
std::atomic<bool> MsgCloseMain{false};

namespace {

struct Port {
    std::mutex mutex;
    std::shared_ptr<MsgPresenter> presenter;
    uint8_t headlessAnswer = kMsgCancel;
};

Port& ThePort()
{
    // Built on first use, so the port also works when called during the start-up of other static
    // objects; the language makes this initialisation thread-safe.
    static Port port;
    return port;
}

// Returns a counted reference rather than a plain pointer: a presenter replaced while its dialog
// is open lives until that call returns. The mutex is free again by then, so a presenter may call
// back into the port without deadlock.
std::shared_ptr<MsgPresenter> CurrentPresenter()
{
    std::lock_guard lock(ThePort().mutex);
    return ThePort().presenter;
}

uint8_t AnswerHeadless(const MsgRequest& request)
{
    TLog::Sys("Sys:MsgDialog Text:" + request.Text);
    uint8_t answer = kMsgOk;
    if (IsQuestion(request.Type)) {
        // The lock ends with this block, before the answer is logged.
        std::lock_guard lock(ThePort().mutex);
        answer = ThePort().headlessAnswer;
    }
    TLog::Sys(answer == kMsgOk ? "Sys:MsgDialog Answer:Ok" : "Sys:MsgDialog Answer:Cancel");
    TLog::Sys("Sys:MsgDialog Close");
    return answer;
}

}  // namespace

bool IsQuestion(TMsgType type)
{
    return type == TMsgType::mtQuestion || type == TMsgType::mtSeriousQuestion;
}

const char* MsgTypeName(TMsgType type)
{
    switch (type) {
        case TMsgType::mtError:
            return "Error";
        case TMsgType::mtWarning:
            return "Warning";
        case TMsgType::mtInfo:
            return "Info";
        case TMsgType::mtQuestion:
            return "Question";
        case TMsgType::mtSeriousError:
            return "Serious error";
        case TMsgType::mtSeriousWarning:
            return "Serious warning";
        case TMsgType::mtSeriousInfo:
            return "Serious info";
        case TMsgType::mtSeriousQuestion:
            return "Serious question";
    }
    // Reached only by a value outside the enumeration, since every named type returns above.
    return "Error";
}

void SetMsgPresenter(std::shared_ptr<MsgPresenter> presenter)
{
    std::lock_guard lock(ThePort().mutex);
    ThePort().presenter = std::move(presenter);
}

void SetHeadlessMsgAnswer(uint8_t answer)
{
    std::lock_guard lock(ThePort().mutex);
    // Anything other than kMsgOk is stored as Cancel, so a stray value cannot turn into consent.
    ThePort().headlessAnswer = answer == kMsgOk ? kMsgOk : kMsgCancel;
}

uint8_t ShowMsgDialog(const std::string& Text, TMsgType MsgType, int HelpIndex)
{
    // Set before the dialog opens, so code polling MsgResult does not take the previous message's
    // OK for this one's.
    MsgResult = kMsgCancel;
    TLog::Sys(std::string("Sys:MsgDialog Open, type:") + MsgTypeName(MsgType));
    const MsgRequest request{Text, MsgType, HelpIndex, HelpText(HelpIndex)};
    const std::shared_ptr<MsgPresenter> presenter = CurrentPresenter();
    uint8_t answer = presenter ? presenter->ShowMsg(request) : AnswerHeadless(request);
    // Only a question has a Cancel button to press.
    if (!IsQuestion(MsgType))
        answer = kMsgOk;
    // Only a question can get here without OK: a warning that a presenter answers with Cancel has
    // just become OK, and its MsgCloseMain request stays set.
    if (answer != kMsgOk)
        MsgCloseMain = false;
    MsgResult = answer;
    return answer;
}

void ShowPlainMessage(const std::string& text)
{
    if (const std::shared_ptr<MsgPresenter> presenter = CurrentPresenter())
        presenter->ShowPlain(text);
    else
        TLog::Sys("Sys:Message:" + text);
}

void ResetMsgPort()
{
    {
        // The mutex covers the two port fields; the atomics below need no lock.
        std::lock_guard lock(ThePort().mutex);
        ThePort().presenter.reset();
        ThePort().headlessAnswer = kMsgCancel;
    }
    MsgResult = kMsgCancel;
    MsgCloseMain = false;
}

}  // namespace mivora
