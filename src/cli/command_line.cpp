/*
 * Sorts an argument list into options and plain arguments. TakeGlobalOption cuts one option out of
 * the list wherever it stands, and ParseCommandLine reads what is left against a command's syntax,
 * so global options must be taken first or they count as unknown. Both use SplitOption and
 * ReadOption, and stop at the first error with its reason.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace mivora::cli {
namespace {

// A single dash does not make an option, so "-5" can be a plain argument or the value after an
// option.
bool IsOption(std::string_view arg)
{
    return arg.starts_with("--");
}

// "--name=value" splits at the first "="; "--name" has no inline value.
struct OptionArg {
    std::string name;
    bool inlineValue = false;
    std::string value;
};

OptionArg SplitOption(const std::string& arg)
{
    const size_t eq = arg.find('=');
    if (eq == std::string::npos)
        return {arg, false, {}};
    // Only the first "=" splits: "--a=b=c" gives the name "--a" and the value "b=c".
    return {arg.substr(0, eq), true, arg.substr(eq + 1)};
}

// Reads the option at args[i] (advancing i past its value); false with the reason.
bool ReadOption(const Args& args, size_t& i, const OptionSpec& spec, std::string& value, std::string& error)
{
    const OptionArg opt = SplitOption(args[i]);
    if (!spec.takesValue) {
        if (opt.inlineValue) {
            error = opt.name + " takes no value";
            return false;
        }
        value.clear();
        return true;
    }
    if (opt.inlineValue) {
        // An inline value may itself begin with "--"; a value given as the next argument may not,
        // since it would be read as an option.
        value = opt.value;
    } else if (i + 1 < args.size() && !IsOption(args[i + 1])) {
        value = args[++i];
    } else {
        error = opt.name + " needs a value";
        return false;
    }
    // Refuses "--name=" and an empty next argument, so an empty string from Value() can stand for
    // an option not given.
    if (value.empty()) {
        error = opt.name + " needs a value";
        return false;
    }
    return true;
}

}  // namespace

std::string CommandLine::Value(std::string_view name, const std::string& fallback) const
{
    const auto it = given_.find(std::string(name));
    return it == given_.end() ? fallback : it->second;
}

bool ParseCommandLine(const Args& args, const Syntax& syntax, CommandLine& out, std::string& error)
{
    out = CommandLine();
    for (size_t i = 0; i < args.size(); ++i) {
        if (!IsOption(args[i])) {
            out.plain_.push_back(args[i]);
            continue;
        }
        const std::string name = SplitOption(args[i]).name;
        const auto spec = std::find_if(syntax.options.begin(), syntax.options.end(),
                                       [&](const OptionSpec& o) { return o.name == name; });
        if (spec == syntax.options.end()) {
            error = "unknown option " + name;
            return false;
        }
        // Tests for the name and not the value, because a flag is stored with an empty one.
        if (out.Has(name)) {
            error = name + " given twice";
            return false;
        }
        std::string value;
        if (!ReadOption(args, i, *spec, value, error))
            return false;
        out.given_[name] = value;
    }
    // With kAnyCount as the maximum this can't be true. Otherwise the argument named is the first
    // one too many.
    if (out.plain_.size() > syntax.maxPlain) {
        error = "unexpected argument \"" + out.plain_[syntax.maxPlain] + "\"";
        return false;
    }
    if (out.plain_.size() < syntax.minPlain) {
        error = "missing argument";
        return false;
    }
    return true;
}

bool TakeGlobalOption(Args& args, const OptionSpec& option, bool& given, std::string& value, std::string& error)
{
    given = false;
    size_t i = 0;
    while (i < args.size()) {
        if (!IsOption(args[i]) || SplitOption(args[i]).name != option.name) {
            ++i;
            continue;
        }
        if (given) {
            error = std::string(option.name) + " given twice";
            return false;
        }
        // ReadOption moves last onto a separate value while i stays on the name, so the erase
        // removes one or two arguments. The next argument then slides to i, which is why i is not
        // advanced.
        size_t last = i;
        if (!ReadOption(args, last, option, value, error))
            return false;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(last) + 1);
        given = true;
    }
    return true;
}

}  // namespace mivora::cli
