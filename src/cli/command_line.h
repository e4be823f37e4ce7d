#pragma once
// The strict reading of a command's arguments: every option must be one the command
// knows, an option that takes a value must have one ("--name VALUE" or "--name=VALUE"),
// a flag takes none, no option is given twice, and the number of plain arguments (file,
// command texts) must be what the command expects.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mivora::cli {

using Args = std::vector<std::string>;

struct OptionSpec {
    std::string_view name;  // with its leading "--"
    bool takesValue;
};

// What a command accepts besides the global options.
struct Syntax {
    std::vector<OptionSpec> options;
    size_t minPlain = 0;
    size_t maxPlain = 0;
};

inline constexpr size_t kAnyCount = static_cast<size_t>(-1);

class CommandLine {
public:
    const Args& Plain() const { return plain_; }
    bool Has(std::string_view name) const { return given_.contains(std::string(name)); }
    // The option's value, or fallback when it was not given.
    std::string Value(std::string_view name, const std::string& fallback = {}) const;

private:
    friend bool ParseCommandLine(const Args&, const Syntax&, CommandLine&, std::string&);
    Args plain_;
    std::map<std::string, std::string> given_;  // flags map to ""
};

// False with the reason (one English line naming the argument) in error.
bool ParseCommandLine(const Args& args, const Syntax& syntax, CommandLine& out, std::string& error);

// Removes a global option ("--name VALUE", "--name=VALUE", or a flag) wherever it stands.
// Returns false with the reason when it is given twice, lacks its value or a flag has one.
bool TakeGlobalOption(Args& args, const OptionSpec& option, bool& given, std::string& value, std::string& error);

}  // namespace mivora::cli
