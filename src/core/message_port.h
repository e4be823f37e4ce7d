#pragma once
// The message port: every module tells and asks the operator through ShowMsgDialog. A
// window installs a presenter that shows the dialog; without one the port writes the
// message to the event log and answers as the headless policy says. Safe to call from
// any thread; the presenter is called outside every lock of the port.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace mivora {

enum class TMsgType : uint8_t {
    mtError = 0,
    mtWarning = 1,
    mtInfo = 2,
    mtQuestion = 3,
    mtSeriousError = 4,
    mtSeriousWarning = 5,
    mtSeriousInfo = 6,
    mtSeriousQuestion = 7,
};

// Answers as MsgResult holds them.
inline constexpr uint8_t kMsgCancel = 0;
inline constexpr uint8_t kMsgOk = 1;

// The answer of the last message: 1 OK, 0 Cancel; 0 while a message is showing.
extern std::atomic<uint8_t> MsgResult;
// When true, OK of the message also ends the program (the window acts on it); Cancel
// clears it.
extern std::atomic<bool> MsgCloseMain;

// Questions are the only messages with a Cancel button.
bool IsQuestion(TMsgType type);
// The type's name in the "Sys:MsgDialog Open, type:" log line ("Error", "Serious info"...).
const char* MsgTypeName(TMsgType type);

struct MsgRequest {
    std::string Text;
    TMsgType Type = TMsgType::mtError;
    int HelpIndex = 0;     // 0: no help
    std::string HelpText;  // the help table's text for HelpIndex, empty when it has none
};

// What shows messages to the operator (the window's message dialog, a console, a test).
class MsgPresenter {
public:
    virtual ~MsgPresenter() = default;
    // Shows the message and returns when it has been answered: kMsgOk or kMsgCancel.
    virtual uint8_t ShowMsg(const MsgRequest& request) = 0;
    // The plain message box: text and OK, nothing logged, no answer.
    virtual void ShowPlain(const std::string& text) = 0;
};

// Installs the presenter (nullptr: none, the headless policy answers).
void SetMsgPresenter(std::shared_ptr<MsgPresenter> presenter);

// Without a presenter, questions are answered with this (kMsgCancel unless set: nothing
// is started on behalf of an absent operator); other messages are always answered OK.
void SetHeadlessMsgAnswer(uint8_t answer);

// Shows a message modally: logs "Sys:MsgDialog Open, type:..." and returns the answer,
// which is also left in MsgResult. A help index without text (or outside the help table) gives an
// empty help text.
uint8_t ShowMsgDialog(const std::string& Text, TMsgType MsgType, int HelpIndex);

// The plain message box (for example the number parser's "Spatne cislo:").
void ShowPlainMessage(const std::string& text);

// Back to the process-start state: no presenter, headless answer Cancel, MsgResult 0,
// MsgCloseMain false.
void ResetMsgPort();

}  // namespace mivora
